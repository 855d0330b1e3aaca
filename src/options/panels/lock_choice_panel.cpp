#include "options/panels/lock_choice_panel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fennick {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* MaskEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setEnabled(false);
    e->setMaxLength(8);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    return e;
}

QComboBox* Combo(const std::vector<std::string>& items, QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (const auto& s : items) c->addItem(Q(s));
    IgnoreWheel(c);
    return c;
}

std::uint8_t SetBit(std::uint8_t v, int bit, bool on) {
    const auto m = static_cast<std::uint8_t>(1u << bit);
    return on ? static_cast<std::uint8_t>(v | m) : static_cast<std::uint8_t>(v & ~m);
}

}  // namespace

std::string RegMaskText(std::uint8_t value, std::uint8_t mask) {
    std::string s;
    for (int b = 7; b >= 0; --b) s += ((mask >> b) & 1) == 0 ? 'x' : (((value >> b) & 1) != 0 ? '1' : '0');
    return s;
}

int MatchChoice(std::span<const ProtectChoice> choices, std::uint8_t field, std::uint8_t status, int unmatched) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::uint8_t care = choices[i].care != 0 ? choices[i].care : field;
        if ((status & care) == (choices[i].bits & care)) return static_cast<int>(i);
    }
    return unmatched;
}

std::uint8_t ApplyChoice(std::uint8_t status, std::uint8_t field, const ProtectChoice& choice) {
    return static_cast<std::uint8_t>((status & ~field) | (choice.bits & field));
}

LockChoicePanel::LockChoicePanel(LockChoiceDesc desc, QWidget* parent)
    : QWidget(parent),
      desc_(std::move(desc)),
      status_(static_cast<std::uint8_t>(desc_.status.Get())),
      second_(desc_.hasSecond ? static_cast<std::uint8_t>(desc_.second.Get()) : 0) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new QLabel(Q(desc_.statusLabel), this));
    statusText_ = MaskEdit(this);
    statusText_->setObjectName("MaskEditStatus");
    lay->addWidget(statusText_);

    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& l : desc_.locks) {
        auto* label = new QLabel(Q(l.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* c = Combo(l.items, this);
        label->setBuddy(c);
        grid->addWidget(label, row, 0);
        grid->addWidget(c, row, 1);
        const int bit = l.bit;
        connect(c, &QComboBox::currentIndexChanged, this, [this, bit](int i) {
            if (loading_ || i < 0) return;
            status_ = SetBit(status_, bit, i != 0);
            Refresh();
        });
        locks_.push_back(c);
        ++row;
    }
    choiceLabel_ = new QLabel(Q(desc_.choiceLabel), this);
    choiceLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    choice_ = new QComboBox(this);
    choice_->setObjectName("CbBP");
    IgnoreWheel(choice_);
    choiceLabel_->setBuddy(choice_);
    grid->addWidget(choiceLabel_, row, 0);
    grid->addWidget(choice_, row, 1);
    connect(choice_, &QComboBox::currentIndexChanged, this, &LockChoicePanel::ChoiceChanged);
    lay->addLayout(grid);

    if (desc_.hasSecond) {
        secondPanel_ = new QWidget(this);
        auto* sl = new QGridLayout(secondPanel_);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(new QLabel(Q(desc_.secondLabel), secondPanel_), 0, 0, 1, 2);
        secondText_ = MaskEdit(secondPanel_);
        secondText_->setObjectName("MaskEditConfig");
        sl->addWidget(secondText_, 1, 0, 1, 2);
        auto* label = new QLabel(Q(desc_.secondRow.label), secondPanel_);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        secondCombo_ = Combo(desc_.secondRow.items, secondPanel_);
        label->setBuddy(secondCombo_);
        sl->addWidget(label, 2, 0);
        sl->addWidget(secondCombo_, 2, 1);
        const int bit = desc_.secondRow.bit;
        connect(secondCombo_, &QComboBox::currentIndexChanged, this, [this, bit](int i) {
            if (loading_ || i < 0) return;
            second_ = SetBit(second_, bit, i != 0);
            Show();  // the choice texts count from the other end now
        });
        lay->addWidget(secondPanel_);
    }
    Show();
}

void LockChoicePanel::Show() {
    loading_ = true;
    for (std::size_t i = 0; i < locks_.size(); ++i) locks_[i]->setCurrentIndex((status_ >> desc_.locks[i].bit) & 1);
    list_ = desc_.choices ? desc_.choices(second_) : std::vector<ProtectChoice>{};
    choice_->clear();
    for (const auto& c : list_) choice_->addItem(Q(c.text));
    const int index = desc_.indexOf ? desc_.indexOf(status_)
                                    : MatchChoice(list_, desc_.choiceField, status_, desc_.unmatched);
    choice_->setCurrentIndex(index >= 0 && index < static_cast<int>(list_.size()) ? index : -1);
    if (secondCombo_) secondCombo_->setCurrentIndex((second_ >> desc_.secondRow.bit) & 1);
    loading_ = false;
    Refresh();
}

void LockChoicePanel::Refresh() {
    statusText_->setText(Q(RegMaskText(status_, desc_.displayMask)));
    if (secondText_) secondText_->setText(Q(RegMaskText(second_, desc_.secondMask)));
}

void LockChoicePanel::ChoiceChanged(int index) {
    if (loading_ || index < 0 || index >= static_cast<int>(list_.size())) return;
    status_ = ApplyChoice(status_, desc_.choiceField, list_[static_cast<std::size_t>(index)]);
    Refresh();
}

void LockChoicePanel::WriteBack() const {
    desc_.status.Set(status_);
    if (desc_.hasSecond) desc_.second.Set(second_);
}

LockChoiceContainer::LockChoiceContainer(LockChoiceDesc desc) : box_(new QGroupBox(Q(desc.title))) {
    box_->setObjectName("GbOption");
    auto* lay = new QVBoxLayout(box_);
    panel_ = new LockChoicePanel(std::move(desc), box_);
    lay->addWidget(panel_);
    lay->addStretch(1);
}

LockChoiceContainer::~LockChoiceContainer() {
    if (box_ && !box_->parent()) delete box_;
}

void LockChoiceContainer::Ok(std::uint8_t&) { panel_->WriteBack(); }

}  // namespace fennick
