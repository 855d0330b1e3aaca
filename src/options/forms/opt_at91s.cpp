#include "options/forms/opt_at91s.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/dev_names.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "ui/lang_captions.h"

namespace fennick {
namespace {

// The lock groups by part size: boxes, words a region, and whether the
// numbers below 10 are padded with a blank (the 16-box groups).
struct LockGroup {
    const char* name;
    int boxes;
    std::uint32_t regionWords;
    const char* const* boxNames;  // check box n, for bit n of the lock word
};
constexpr const char* kBoxesAT91S32[] = {"CheckBoxAT91S32_0", "CheckBoxAT91S32_1", "CheckBoxAT91S32_2",
                                         "CheckBoxAT91S32_3", "CheckBoxAT91S32_4", "CheckBoxAT91S32_5",
                                         "CheckBoxAT91S32_6", "CheckBoxAT91S32_7"};
constexpr const char* kBoxesAT91S64[] = {
    "CheckBoxAT91S64_0",  "CheckBoxAT91S64_1",  "CheckBoxAT91S64_2",  "CheckBoxAT91S64_3",
    "CheckBoxAT91S64_4",  "CheckBoxAT91S64_5",  "CheckBoxAT91S64_6",  "CheckBoxAT91S64_7",
    "CheckBoxAT91S64_8",  "CheckBoxAT91S64_9",  "CheckBoxAT91S64_10", "CheckBoxAT91S64_11",
    "CheckBoxAT91S64_12", "CheckBoxAT91S64_13", "CheckBoxAT91S64_14", "CheckBoxAT91S64_15"};
constexpr const char* kBoxesAT91S128[] = {"CheckBoxAT91S128_0", "CheckBoxAT91S128_1", "CheckBoxAT91S128_2",
                                          "CheckBoxAT91S128_3", "CheckBoxAT91S128_4", "CheckBoxAT91S128_5",
                                          "CheckBoxAT91S128_6", "CheckBoxAT91S128_7"};
constexpr const char* kBoxesAT91S256[] = {
    "CheckBoxAT91S256_0",  "CheckBoxAT91S256_1",  "CheckBoxAT91S256_2",  "CheckBoxAT91S256_3",
    "CheckBoxAT91S256_4",  "CheckBoxAT91S256_5",  "CheckBoxAT91S256_6",  "CheckBoxAT91S256_7",
    "CheckBoxAT91S256_8",  "CheckBoxAT91S256_9",  "CheckBoxAT91S256_10", "CheckBoxAT91S256_11",
    "CheckBoxAT91S256_12", "CheckBoxAT91S256_13", "CheckBoxAT91S256_14", "CheckBoxAT91S256_15"};
constexpr std::array<LockGroup, 4> kGroups = {{
    {"GroupBoxAT91S32", 8, 0x800, kBoxesAT91S32},
    {"GroupBoxAT91S64", 16, 0x800, kBoxesAT91S64},
    {"GroupBoxAT91S128", 8, 0x2000, kBoxesAT91S128},
    {"GroupBoxAT91S256", 16, 0x2000, kBoxesAT91S256},
}};

QString HexByte(std::uint8_t v) { return QString::fromStdString(fmt::format("{:02X}", v)); }

// Two hexadecimal digits; a shorter entry takes leading zeros.
std::uint8_t EditByte(const QLineEdit* e) {
    return HexToByte(e->text().trimmed().rightJustified(2, '0').toStdString());
}

}  // namespace

std::string At91LockCaption(int subAlgo, int n) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(kGroups.size())) return {};
    const LockGroup& g = kGroups[static_cast<std::size_t>(subAlgo)];
    if (n < 0 || n >= g.boxes) return {};
    const std::uint32_t first = g.regionWords * static_cast<std::uint32_t>(n);
    const std::uint32_t last = first + g.regionWords - 1;
    if (g.boxes == 16) return fmt::format("Lock Bit {:2d} (0x{:04X}h-0x{:04X}h)", n + 1, first, last);
    return fmt::format("Lock Bit {} (0x{:04X}h-0x{:04X}h)", n + 1, first, last);
}

TFormOptAT91S::TFormOptAT91S(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptAT91S");
    SetLangText(this, "Option");

    auto* config = new QGroupBox(this);
    config->setObjectName("GroupBoxConfig");
    SetLangText(config, "  Configuration Bits  ");
    auto* form = new QGridLayout(config);
    LabeledEditGVE = new QLineEdit(config);
    LabeledEditNVM = new QLineEdit(config);
    LabeledEditGVE->setObjectName("LabeledEditGVE");
    LabeledEditNVM->setObjectName("LabeledEditNVM");
    int row = 0;
    for (auto [edit, caption] : {std::pair{LabeledEditGVE, "Version   "}, std::pair{LabeledEditNVM, "GP NVM   "}}) {
        auto* label = new QLabel(config);
        SetLabeledEditLangText(label, caption);
        label->setBuddy(edit);
        edit->setMaxLength(2);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("WWWW"));
        edit->installEventFilter(this);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        ++row;
    }
    LabeledEditGVE->setText(HexByte(svAt91Version.Get()));
    LabeledEditNVM->setText(HexByte(svAt91NvmBits.Get()));

    BitBtnOk = new QPushButton(this);
    BitBtnCancel = new QPushButton(this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnCancel->setObjectName("BitBtnCancel");
    SetLangText(BitBtnOk, "OK");
    SetLangText(BitBtnCancel, "Cancel");
    BitBtnOk->setDefault(true);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        BitBtnOkClick();
        accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(config);
    top->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);

    // Every group is made and hidden; the part's own is shown and filled.
    const std::uint16_t lock = svAt91LockBits.Get();
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        auto* box = new QGroupBox(this);
        box->setObjectName(kGroups[g].name);
        SetLangText(box, "Lock Bits");
        auto* grid = new QGridLayout(box);
        const int n = kGroups[g].boxes;
        for (int i = n - 1; i >= 0; --i) {
            auto* check = new QCheckBox(box);
            check->setObjectName(kGroups[g].boxNames[i]);
            check->setText(QString("Lock%1").arg(i));
            const int k = n - 1 - i;  // highest box first, eight to a column
            grid->addWidget(check, k % 8, k / 8);
            if (static_cast<int>(g) == SubAlgo) {
                SetLangText(check, At91LockCaption(SubAlgo, i));
                check->setChecked((lock >> i) & 1);
                boxes[static_cast<std::size_t>(i)] = check;
            }
        }
        box->hide();
        groups[g] = box;
        main->addWidget(box);
    }
    if (SubAlgo < kGroups.size()) {
        shown_ = SubAlgo;
        groups[SubAlgo]->show();
    }
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormOptAT91S::BitBtnOkClick() {
    svAt91Version.Set(EditByte(LabeledEditGVE));
    svAt91NvmBits.Set(EditByte(LabeledEditNVM));
    if (shown_ < 0) return;
    std::uint16_t lock = svAt91LockBits.Get();
    for (int i = 0; i < kGroups[static_cast<std::size_t>(shown_)].boxes; ++i)
        SetBitField16(lock, static_cast<std::uint16_t>(1u << i),
                      boxes[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0, i);
    svAt91LockBits.Set(lock);
}

int TFormOptAT91S::EditKeyPress(int key) {
    if (!IsHexKey(key)) return 0;
    return key >= 'a' && key <= 'f' ? key - 'a' + 'A' : key;
}

bool TFormOptAT91S::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        if (k->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        const int c = EditKeyPress(text.at(0).toLatin1());
        if (c) edit->insert(QString(QChar(c)));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RegisterAt91Options() {
    // The show function holds its dialog while it is open.
    RegisterOptionDialog("ShowOptAT91S", [] {
        auto FormOptAT91S = std::make_unique<TFormOptAT91S>();
        return FormOptAT91S;
    });
}

}  // namespace fennick
