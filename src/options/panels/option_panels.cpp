#include "options/panels/option_panels.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/frontend.h"
#include "core/log.h"
#include "engine/sel_input.h"

namespace fennick {
namespace {

// The wheel over a choice list scrolls what holds it instead.
class WheelEater : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::Wheel) return false;
        for (auto* w = qobject_cast<QWidget*>(obj); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), ev);
                break;
            }
        }
        return true;
    }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* TitleLabel(const std::string& text, QWidget* parent) {
    auto* l = new QLabel(Q(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QString HintOf(const std::vector<std::string>& items) {
    QStringList lines;
    for (const auto& s : items) lines << Q(s);
    return lines.join('\n');
}

std::uint32_t WidthMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

}  // namespace

void IgnoreWheel(QWidget* w) {
    w->setFocusPolicy(Qt::StrongFocus);
    w->installEventFilter(new WheelEater(w));
}

// --- ChoiceRow ---------------------------------------------------------------

ChoiceRow::ChoiceRow(const std::string& label, Store live, std::vector<std::string> items, QWidget* parent)
    : QWidget(parent), live_(std::move(live)) {
    setObjectName("TFormY3_Cb");
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(Q(label), this);
    combo_ = new QComboBox(this);
    label_->setBuddy(combo_);
    for (const auto& s : items) combo_->addItem(Q(s));
    combo_->setToolTip(HintOf(items));
    combo_->setCurrentIndex(static_cast<int>(live_.Get()));
    IgnoreWheel(combo_);
    lay->addWidget(label_, 1);
    lay->addWidget(combo_);
}

void ChoiceRow::WriteBack() const {
    if (combo_->currentIndex() >= 0) live_.Set(static_cast<std::uint32_t>(combo_->currentIndex()));
}

// --- BitFieldRow ---------------------------------------------------------------

BitFieldRow::BitFieldRow(QGridLayout* grid, int row, const BitFieldDesc& desc, std::uint32_t* value,
                         const char* regName, std::function<void()> changed, QWidget* parent)
    : QObject(parent), value_(value), mask_(FieldMask(desc)), lo_(desc.LoBit), changed_(std::move(changed)) {
    setObjectName("TFormY3_Cb32");
    name_ = new QLabel(QString::fromUtf8(desc.Text), parent);
    name_->setObjectName("LabelName");
    name_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(name_, row, 0);
    if (regName) {
        std::string reg = desc.HiBit == desc.LoBit ? FormatTemp("%s[%d]", regName, desc.LoBit)
                                                   : FormatTemp("%s[%d:%d]", regName, desc.HiBit, desc.LoBit);
        reg_ = new QLabel(Q(reg), parent);
        reg_->setObjectName("LabelReg");
        grid->addWidget(reg_, row, 1);
    }
    if (desc.ValueNames)
        SetupCombo(desc, grid, row, parent);
    else
        SetupEdit(desc, grid, row, parent);
}

void BitFieldRow::SetupCombo(const BitFieldDesc& desc, QGridLayout* grid, int row, QWidget* parent) {
    combo_ = new QComboBox(parent);
    std::vector<std::string> names;
    for (auto p = desc.ValueNames; *p; ++p) names.emplace_back(*p);
    for (const auto& n : names) combo_->addItem(Q(n));
    combo_->setToolTip(HintOf(names));
    // A stored value without a name is shown as it stands, not as item 0.
    auto f = static_cast<int>(Field());
    if (f < combo_->count())
        combo_->setCurrentIndex(f);
    else
        combo_->setCurrentIndex(-1);
    IgnoreWheel(combo_);
    name_->setBuddy(combo_);
    grid->addWidget(combo_, row, 2, Qt::AlignLeft);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        SetField(static_cast<std::uint32_t>(index));
        if (changed_) changed_();
    });
}

void BitFieldRow::SetupEdit(const BitFieldDesc& desc, QGridLayout* grid, int row, QWidget* parent) {
    int bits = desc.HiBit - desc.LoBit + 1;
    hex_ = desc.EditMode == 0;
    min_ = desc.Min;
    max_ = desc.Max;
    if (max_ == 0) {
        min_ = 0;
        max_ = WidthMask(bits);
    }
    digits_ = static_cast<int>(FormatTemp(hex_ ? "%X" : "%u", max_).size());
    edit_ = new QLineEdit(parent);
    edit_->setMaxLength(digits_);
    edit_->setToolTip(Q(hex_ ? FormatTemp("0x%X-0x%X", min_, max_) : FormatTemp("%u-%u", min_, max_)));
    QFontMetrics fm(edit_->font());
    edit_->setFixedWidth(fm.horizontalAdvance(QString(digits_ + 1, 'D')) + 16);
    lastText_ = Q(hex_ ? FormatTemp("%0*X", digits_, Field()) : FormatTemp("%u", Field()));
    // A stored value above the limit is shown whole.
    edit_->setMaxLength(std::max(digits_, static_cast<int>(lastText_.size())));
    edit_->setText(lastText_);
    name_->setBuddy(edit_);
    auto* box = new QWidget(parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(edit_);
    if (hex_) lay->addWidget(new QLabel("hex", box));
    lay->addStretch(1);
    grid->addWidget(box, row, 2);
    connect(edit_, &QLineEdit::textEdited, this, &BitFieldRow::EditChanged);
}

void BitFieldRow::EditChanged(const QString& typed) {
    QString text = typed.toUpper();
    bool keysOk = true;
    for (QChar c : text) {
        bool digit = c >= '0' && c <= '9';
        bool hexLetter = c >= 'A' && c <= 'F';
        if (!(digit || (hex_ && hexLetter))) keysOk = false;
    }
    bool ok = true;
    std::uint64_t n = text.isEmpty() ? 0 : text.toULongLong(&ok, hex_ ? 16 : 10);
    if (!keysOk || !ok || n > max_) {
        if (keysOk) DbgPrintf("*error %s", text.toStdString());
        edit_->setText(lastText_);
        edit_->selectAll();
        return;
    }
    if (text != typed) {
        int pos = edit_->cursorPosition();
        edit_->setText(text);
        edit_->setCursorPosition(pos);
    }
    SetField(static_cast<std::uint32_t>(n));
    lastText_ = text;
    if (changed_) changed_();
}

// --- RegisterPanel ---------------------------------------------------------------

RegisterPanel::RegisterPanel(const std::string& title, int widthBits, bool sharedValue, const char* regName,
                             QWidget* parent)
    : QWidget(parent), titleText_(title), width_(widthBits), shared_(sharedValue), regName_(regName) {
    setObjectName("TFormY3_Cb32n");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    title_ = TitleLabel(FormatTemp(" %s ", title), this);
    lay->addWidget(title_);
    grid_ = new QGridLayout;
    grid_->setContentsMargins(12, 0, 0, 0);
    grid_->setColumnStretch(3, 1);
    lay->addLayout(grid_);
}

void RegisterPanel::AddField(const Store& live, std::uint32_t defaultValue, const BitFieldDesc& desc) {
    if (rows_.size() >= static_cast<std::size_t>(kBitFieldMax)) return;
    std::size_t n = rows_.size();
    default_ = defaultValue;
    std::uint32_t* value = &working_[shared_ ? 0 : n];
    if (!shared_ || n == 0) *value = live.Get() & WidthMask(width_);
    auto* row = new BitFieldRow(
        grid_, static_cast<int>(n), desc, value, regName_, [this] { ShowTitle(); }, this);
    rows_.push_back(Entry{live, row});
    ShowTitle();
}

void RegisterPanel::AddFields(const Store& live, std::uint32_t defaultValue, std::span<const BitFieldDesc> list) {
    for (const auto& d : FieldList(list)) AddField(live, defaultValue, d);
}

std::uint32_t RegisterPanel::Working(int i) const { return working_[shared_ ? 0 : static_cast<std::size_t>(i)]; }

void RegisterPanel::ShowTitle() {
    // With a register name the title follows the value; otherwise it is the
    // plain title.
    if ((!regName_ && !valueTitle_) || rows_.empty()) return;
    std::uint32_t v = Working(0);
    const char* fmt = width_ == 8    ? " %s [%02Xh Default:%02Xh] "
                      : width_ == 16 ? " %s [%04Xh Default:%04Xh] "
                                     : " %s [%08Xh Default:%08Xh] ";
    title_->setText(Q(FormatTemp(fmt, titleText_, v & WidthMask(width_), default_ & WidthMask(width_))));
}

namespace {
constexpr int kValueGap = 6;
}

int RegisterPanel::RegLabelWidth() const {
    int regWidth = 0;
    for (const auto& e : rows_)
        if (QLabel* reg = e.row->RegLabel()) regWidth = std::max(regWidth, reg->sizeHint().width());
    return regWidth;
}

int RegisterPanel::NarrowestValueColumn() const {
    // The column may wrap a long name onto more lines, but it leaves room for
    // the name's widest word (a fuse name in a wide font), so that none is cut.
    int word = 0;
    for (const auto& e : rows_) {
        const QLabel* name = e.row->NameLabel();
        const QFontMetrics fm = name->fontMetrics();
        for (const QString& w : name->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w) + 2 * name->margin() + 2);
    }
    const int regWidth = RegLabelWidth();
    return grid_->contentsMargins().left() + word + kValueGap + (regWidth > 0 ? regWidth + kValueGap : 0);
}

void RegisterPanel::SetValueColumn(int x) {
    grid_->setHorizontalSpacing(kValueGap);
    const int regWidth = RegLabelWidth();
    if (regWidth > 0) grid_->setColumnMinimumWidth(1, regWidth);
    const int names =
        std::max(x - grid_->contentsMargins().left() - kValueGap - (regWidth > 0 ? regWidth + kValueGap : 0), 0);
    grid_->setColumnMinimumWidth(0, names);
    // A label longer than its room takes a second line rather than moving
    // the column.
    for (const auto& e : rows_) {
        e.row->NameLabel()->setWordWrap(true);
        e.row->NameLabel()->setMaximumWidth(names);
    }
}

void RegisterPanel::WriteBack() const {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].live.Set(Working(static_cast<int>(i)) & WidthMask(width_));
}

// --- StatusRegPanel ---------------------------------------------------------------

StatusRegPanel::StatusRegPanel(const std::string& title, const BitNames8& names, std::uint8_t defaultValue,
                               std::uint8_t editMask, Store live, QWidget* parent)
    : QWidget(parent), titleText_(title), default_(defaultValue), mask_(editMask), live_(std::move(live)) {
    setObjectName("TFormY3_SR8");
    value_ = static_cast<std::uint8_t>(live_.Get());
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    title_ = TitleLabel("", this);
    lay->addWidget(title_);
    grid_ = new QTableWidget(2, 8, this);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFontMetrics fm(grid_->font());
    int colWidth = fm.horizontalAdvance("WWWWWW");
    for (int c = 0; c < 8; ++c) {
        colWidth = std::max(colWidth, fm.horizontalAdvance(Q(names[static_cast<std::size_t>(c)])) + 10);
    }
    for (int c = 0; c < 8; ++c) {
        grid_->setColumnWidth(c, colWidth);
        auto* name = new QTableWidgetItem(Q(names[static_cast<std::size_t>(c)]));
        name->setTextAlignment(Qt::AlignCenter);
        name->setBackground(QColor(Qt::lightGray));
        name->setFlags(Qt::ItemIsEnabled);
        grid_->setItem(0, c, name);
        auto* bit = new QTableWidgetItem;
        bit->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(1, c, bit);
    }
    int rowHeight = fm.height() + 6;
    grid_->setRowHeight(0, rowHeight);
    grid_->setRowHeight(1, rowHeight);
    grid_->setFixedSize(colWidth * 8 + 2 * grid_->frameWidth(), rowHeight * 2 + 2 * grid_->frameWidth());
    grid_->installEventFilter(this);
    lay->addWidget(grid_, 0, Qt::AlignLeft);
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { SgU8SelectCell(row, col); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        SgU8SelectCell(row, col);
        SgU8DblClick();
    });
    Refresh();
}

void StatusRegPanel::SgU8SelectCell(int row, int column) {
    selRow_ = row;
    selCol_ = column;
}

void StatusRegPanel::SgU8DblClick() { EditSelBit(2); }

void StatusRegPanel::EditSelBit(int mode) { EditBit(selCol_, mode); }

bool StatusRegPanel::SgU8KeyDown(const QKeyEvent& key) {
    if (selRow_ == 0) return false;
    switch (key.key()) {
        case Qt::Key_Space: EditSelBit(2); return true;
        case Qt::Key_1: EditSelBit(1); return true;
        case Qt::Key_0: EditSelBit(0); return true;
        default: return false;
    }
}

void StatusRegPanel::EditBit(int column, int mode) {
    if (column < 0 || column > 7) return;
    auto bit = static_cast<std::uint8_t>(1u << (7 - column));
    if ((mask_ & bit) == 0) return;
    if (mode == 2) value_ ^= bit;
    if (mode == 1) value_ |= bit;
    if (mode == 0) value_ &= static_cast<std::uint8_t>(~bit);
    Refresh();
}

bool StatusRegPanel::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == grid_ && ev->type() == QEvent::KeyPress && SgU8KeyDown(*static_cast<QKeyEvent*>(ev))) return true;
    return QWidget::eventFilter(obj, ev);
}

void StatusRegPanel::SetDefaultText(const std::string& text) {
    defaultText_ = text;
    Refresh();
}

void StatusRegPanel::SetLabelFormat(const std::string& format) {
    labelFormat_ = format;
    Refresh();
}

void StatusRegPanel::Refresh() {
    if (!labelFormat_.empty())
        title_->setText(Q(FormatTemp(labelFormat_, value_, default_)));
    else if (defaultText_.empty())
        title_->setText(Q(FormatTemp(" %s [%02Xh Default:%02Xh] ", titleText_, value_, default_)));
    else
        title_->setText(Q(FormatTemp(" %s [%02Xh Default:%s] ", titleText_, value_, defaultText_)));
    ShowBits();
}

void StatusRegPanel::ShowBits() {
    for (int c = 0; c < 8; ++c) {
        auto bit = static_cast<std::uint8_t>(1u << (7 - c));
        grid_->item(1, c)->setText((mask_ & bit) == 0 ? "x" : (value_ & bit) ? "1" : "0");
    }
}

void StatusRegPanel::WriteBack() const { live_.Set(value_); }

// --- Value64Panel ---------------------------------------------------------------

Value64Panel::Value64Panel(const std::string& title, const std::string& regLabel, std::function<std::uint64_t()> get,
                           std::function<void(std::uint64_t)> set, QWidget* parent)
    : QWidget(parent), set_(std::move(set)) {
    setObjectName("TFormY3_Edit64");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(TitleLabel(FormatTemp(" %s ", title), this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 0, 0);
    auto* label = new QLabel(Q(regLabel), this);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(16);
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), edit_));
    edit_->setText(Q(FormatTemp("%016llX", static_cast<unsigned long long>(get ? get() : 0))));
    QFontMetrics fm(edit_->font());
    edit_->setFixedWidth(fm.horizontalAdvance(QString(17, 'D')) + 16);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        int pos = edit_->cursorPosition();
        edit_->setText(t.toUpper());
        edit_->setCursorPosition(pos);
    });
    label->setBuddy(edit_);
    row->addWidget(label, 1, Qt::AlignRight);
    row->addWidget(edit_);
    row->addWidget(new QLabel("hex", this));
    lay->addLayout(row);
}

void Value64Panel::WriteBack() const {
    QString t = edit_->text();
    std::uint64_t v = t.isEmpty() ? 0 : t.toULongLong(nullptr, 16);
    if (set_) set_(v);
}

// --- SectorListPanel ---------------------------------------------------------------

SectorListPanel::SectorListPanel(const std::string& title, const std::string& label, int count, TextStore live,
                                 QWidget* parent)
    : QWidget(parent), count_(count < 0 ? 999 : count), live_(std::move(live)) {
    setObjectName("TFormY3_EditBp");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(TitleLabel(FormatTemp(" %s ", title), this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 0, 0);
    auto* text = new QLabel(Q(label.empty() ? "Sector(s) to protect (ex:0,1,3-5,... or \"all\")" : label), this);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(static_cast<int>(CSelInput::kMaxText));
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9,\\-aAlL]*"), edit_));
    if (count >= 0) edit_->setToolTip(Q(FormatTemp("0-%d(max.)", count - 1)));
    edit_->setText(Q(live_.get ? live_.get() : std::string()));
    edit_->setMinimumWidth(QFontMetrics(edit_->font()).horizontalAdvance(QString(20, '0')));
    text->setBuddy(edit_);
    row->addWidget(text);
    row->addWidget(edit_, 1);
    lay->addLayout(row);
}

int SectorListPanel::Validate() {
    std::string text = edit_->text().toStdString();
    std::string normal;
    bool good = selin.Parse(text, count_) == 1;
    if (good) {
        normal = selin.ToText(count_);
        // The normalised list must fit the field whole; a cut list would
        // protect other sectors than the ones typed.
        std::size_t room = std::min(live_.capacity ? live_.capacity : CSelInput::kMaxText, CSelInput::kMaxText);
        if (normal.size() > room) {
            Ui().ShowMessage(FormatTemp("The list is too long (%d characters, at most %d). Please use ranges.",
                                        static_cast<int>(normal.size()), static_cast<int>(room)),
                             "Option", BoxIcon::Warning);
            edit_->selectAll();
            edit_->setFocus();
            return -1;
        }
    }
    if (!good) {
        Ui().ShowMessage("Wrong data input", "Option", BoxIcon::Warning);
        edit_->selectAll();
        edit_->setFocus();
        return -1;
    }
    edit_->setText(QString::fromStdString(normal));
    return 1;
}

void SectorListPanel::WriteBack() const {
    if (live_.set) live_.set(edit_->text().toStdString());
}

// --- NotePanel ---------------------------------------------------------------

NotePanel::NotePanel(const std::string& title, QWidget* parent) : QWidget(parent) {
    setObjectName("TFormY3_Note");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(TitleLabel(FormatTemp(" %s ", title.empty() ? std::string("Note") : title), this));
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setContentsMargins(12, 0, 0, 0);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(text_);
    text_->hide();
}

void NotePanel::AddLine(const std::string& text) {
    QString t = text_->text();
    if (lines_ > 0) t += '\n';
    t += Q(text);
    text_->setText(t);
    text_->show();
    ++lines_;
}

}  // namespace fennick
