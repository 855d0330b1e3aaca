#include "ui/ic_test_window.h"

#include <fmt/printf.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "ui/commands.h"
#include "ui/editors/cell_grid.h"
#include "ui/editors/hex_entry.h"

namespace fennick {
namespace {

constexpr int kVccMin = 20, kVccMax = 70, kVccStart = 50;
constexpr int kDelayMaxMs = 99;
constexpr const char* kTens = "000000000111111111122222222223333333333444444444";
constexpr const char* kUnits = "123456789012345678901234567890123456789012345678";
constexpr const char* kKeys = "ZGVXHLCN01.";
constexpr const char* kCaption = "IC Test";

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Box(const std::string& text, const char* caption = kCaption, BoxIcon icon = BoxIcon::Information) {
    Ui().ShowMessage(text, caption, icon);
}
void Warn(const std::string& text) { Box(text, "Warning", BoxIcon::Warning); }
void Beep(int result) {
    if (Svc().BeepResult) Svc().BeepResult(result);
}

// Holds the busy flag while a run uses the programmer, so that no operation
// starts on the worker meanwhile; taken() is false when one already runs.
class BusyHold {
public:
    BusyHold() : taken_(Busy.exchange(1) == 0) {}
    ~BusyHold() {
        if (taken_) Busy = 0;
    }
    bool taken() const { return taken_; }

private:
    bool taken_;
};

// The delay between vectors, shown "05mS".
class MsBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int v) const override { return QStringLiteral("%1mS").arg(v, 2, 10, QLatin1Char('0')); }
    int valueFromText(const QString& text) const override {
        QString digits;
        for (QChar c : text)
            if (c.isDigit()) digits += c;
        return std::clamp(digits.toInt(), 0, kDelayMaxMs);
    }
    QValidator::State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (!c.isDigit() && !QStringLiteral("mS").contains(c, Qt::CaseInsensitive)) return QValidator::Invalid;
        return QValidator::Acceptable;
    }
};

}  // namespace

TFormEditTTL::TFormEditTTL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditTTL"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    where_ = new QLabel(this);
    name_ = new QLabel(this);
    numbers_ = new CellGrid(this);
    numbers_->setFocusPolicy(Qt::NoFocus);
    numbers_->SetCellPadding(6);
    numbers_->SetHeaders({{QString()}, {QString()}});
    numbers_->SetCellSource([this](int row, int) {
        const int v = top_ + row;
        return v < VectorCapacity() ? Q(fmt::sprintf("%05ld", static_cast<long>(v + 1))) : QString();
    });
    grid_ = new CellGrid(this);
    grid_->setObjectName(QStringLiteral("EditVectors"));
    grid_->SetCellPadding(2);
    grid_->SetCellSource([this](int row, int col) {
        const QString t = RowText(row);
        return col < t.size() ? QString(t[col]) : QString();
    });
    grid_->onKey = [this](QKeyEvent* e) { return KeyDown(e); };
    grid_->onChar = [this](QKeyEvent* e) { KeyPress(e->text()); };
    grid_->onPress = [this](int col, int row, int) { MoveTo(top_ + row, col); };
    grid_->onWheel = [this](int steps) { MoveTo(CursorVector() + steps, col_); };
    grid_->SetEditMode(true);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v); });

    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    auto* f = new QFormLayout(info);
    xValue_ = new QComboBox(info);
    xValue_->setObjectName(QStringLiteral("ComboBoxXvalue"));
    xValue_->addItems({QStringLiteral("Low"), QStringLiteral("Hi")});
    xValue_->setCurrentIndex(1);
    vcc_ = new QDoubleSpinBox(info);
    vcc_->setObjectName(QStringLiteral("MaskEditVcc"));
    vcc_->setDecimals(1);
    vcc_->setRange(kVccMin / 10.0, kVccMax / 10.0);
    vcc_->setSingleStep(0.1);
    vcc_->setSuffix(QStringLiteral("V"));
    vcc_->setValue(kVccStart / 10.0);
    delay_ = new MsBox(info);
    delay_->setObjectName(QStringLiteral("MaskEditDelay"));
    delay_->setRange(0, kDelayMaxMs);
    pins_ = new QLineEdit(info);
    pins_->setObjectName(QStringLiteral("MaskEditPins"));
    MakeDecEdit(pins_, 2);
    connect(pins_, &QLineEdit::editingFinished, this,
            [this] { SetPins(static_cast<int>(DecTextValue(pins_->text()))); });
    f->addRow(QStringLiteral("X Value"), xValue_);
    f->addRow(QStringLiteral("Vcc"), vcc_);
    f->addRow(QStringLiteral("Delay"), delay_);
    f->addRow(QStringLiteral("Pins"), pins_);

    auto button = [this](const char* text, const char* name, void (TFormEditTTL::*slot)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* test = button("&Test", "ButtonTest", &TFormEditTTL::ButtonTestClick);
    auto* select = button("&Select", "ButtonFile", &TFormEditTTL::ButtonFileClick);
    auto* find = button("&Auto Find", "ButtonAutoFind", &TFormEditTTL::ButtonAutoFindClick);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(where_);
    top->addStretch();
    top->addWidget(name_);
    auto* rows = new QHBoxLayout;
    rows->setSpacing(2);
    rows->addWidget(numbers_, 0, Qt::AlignTop);
    rows->addWidget(grid_, 0, Qt::AlignTop);
    rows->addWidget(scroll_);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(rows);
    left->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(info);
    side->addWidget(test);
    side->addWidget(select);
    side->addWidget(find);
    side->addStretch();
    side->addWidget(close);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addLayout(side);
    Layout();
}

int TFormEditTTL::VectorCapacity() const { return static_cast<int>(kIcVectorBufSize) / std::max(IcPins, 1); }

QString TFormEditTTL::RowText(int row) const {
    const int v = top_ + row;
    if (v >= VectorCapacity()) return {};
    const auto at = static_cast<std::size_t>(v) * static_cast<std::size_t>(IcPins);
    QString t;
    for (int k = 0; k < IcPins; ++k) {
        const char c = IcVectorBuf[at + static_cast<std::size_t>(k)];
        t += c == '\0' ? QLatin1Char('.') : QLatin1Char(c);
    }
    return t;
}

void TFormEditTTL::SetPins(int pins) {
    if (pins % 2) --pins;
    IcPins = std::clamp(pins, kIcPinsMin, kIcPinsMax);
    top_ = row_ = col_ = 0;
    Layout();
}

void TFormEditTTL::Layout() {
    pins_->setText(QString::number(IcPins));
    name_->setText(Q(IcName));
    std::vector<QString> tens, units;
    for (int k = 0; k < IcPins; ++k) {
        tens.push_back(QString(QLatin1Char(kTens[k])));
        units.push_back(QString(QLatin1Char(kUnits[k])));
    }
    grid_->SetHeaders({tens, units});
    grid_->SetShape(IcPins, kIcVisibleRows, 1);
    numbers_->SetShape(1, kIcVisibleRows, 5);
    grid_->setFixedSize(grid_->sizeHint());
    numbers_->setFixedSize(numbers_->sizeHint());
    scroll_->setRange(0, VectorCapacity() - kIcVisibleRows);
    scroll_->setPageStep(kIcVisibleRows);
    scroll_->setFixedSize(scroll_->sizeHint().width(), grid_->sizeHint().height());
    adjustSize();
    resize(std::max(sizeHint().width(), IcPins * 8 + 208), sizeHint().height());
    MoveTo(top_ + row_, col_);
}

void TFormEditTTL::Redraw() {
    where_->setText(QStringLiteral("%1,%2").arg(CursorVector() + 1).arg(col_ + 1));
    grid_->Select(col_, row_);
    numbers_->Select(0, row_);
    scroll_->blockSignals(true);
    scroll_->setValue(top_);
    scroll_->blockSignals(false);
    grid_->Refresh();
    numbers_->Refresh();
}

void TFormEditTTL::ScrollTo(int top) {
    const int v = CursorVector() - top_;
    top_ = std::clamp(top, 0, VectorCapacity() - kIcVisibleRows);
    row_ = std::clamp(v, 0, kIcVisibleRows - 1);
    Redraw();
}

void TFormEditTTL::MoveTo(int vector, int col) {
    vector = std::clamp(vector, 0, VectorCapacity() - 1);
    col_ = std::clamp(col, 0, IcPins - 1);
    if (vector < top_) top_ = vector;
    if (vector >= top_ + kIcVisibleRows) top_ = vector - kIcVisibleRows + 1;
    top_ = std::clamp(top_, 0, VectorCapacity() - kIcVisibleRows);
    row_ = vector - top_;
    Redraw();
}

bool TFormEditTTL::KeyDown(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int v = CursorVector(), last = IcPins - 1;
    auto page = [this](int by) {
        const int row = row_;
        top_ = std::clamp(top_ + by, 0, VectorCapacity() - kIcVisibleRows);
        MoveTo(top_ + row, col_);
    };
    switch (e->key()) {
        case Qt::Key_Left:
            if (ctrl)
                page(-kIcVisibleRows);
            else if (col_ > 0)
                MoveTo(v, col_ - 1);
            else if (v > 0)
                MoveTo(v - 1, last);
            return true;
        case Qt::Key_Right:
            if (ctrl)
                page(kIcVisibleRows);
            else if (col_ < last)
                MoveTo(v, col_ + 1);
            else if (v + 1 < VectorCapacity())
                MoveTo(v + 1, 0);
            return true;
        case Qt::Key_Up:
            MoveTo(v - 1, col_);
            return true;
        case Qt::Key_Down:
            MoveTo(v + 1, col_);
            return true;
        case Qt::Key_PageUp:
            page(-kIcVisibleRows);
            return true;
        case Qt::Key_PageDown:
            page(kIcVisibleRows);
            return true;
        case Qt::Key_Home:
            if (ctrl) top_ = 0, row_ = 0;
            MoveTo(top_ + row_, 0);
            return true;
        case Qt::Key_End:
            if (ctrl) top_ = VectorCapacity() - kIcVisibleRows, row_ = kIcVisibleRows - 1;
            MoveTo(top_ + row_, last);
            return true;
        default:
            return false;
    }
}

void TFormEditTTL::KeyPress(const QString& text) {
    if (text.size() != 1) return;
    const char c = text.toUpper().at(0).toLatin1();
    if (c == '\0' || std::string_view(kKeys).find(c) == std::string_view::npos) return;
    const auto at =
        static_cast<std::size_t>(CursorVector()) * static_cast<std::size_t>(IcPins) + static_cast<std::size_t>(col_);
    if (at >= IcVectorBuf.size()) return;
    IcVectorBuf[at] = c == '.' ? '\0' : c;
    const int v = CursorVector();
    if (col_ < IcPins - 1)
        MoveTo(v, col_ + 1);
    else if (v + 1 < VectorCapacity())
        MoveTo(v + 1, 0);
    else
        Redraw();
}

IcTestJob TFormEditTTL::Job() const {
    IcTestJob j;
    j.pins = IcPins;
    j.xLevel = xValue_->currentIndex();
    j.vccTenths = std::clamp(qRound(vcc_->value() * 10), kVccMin, kVccMax);
    j.delayMs = delay_->value();
    return j;
}

void TFormEditTTL::IcTestProgress(const std::string& in, const std::string& out, int index) {
    lastIn_ = in;
    lastOut_ = out;
    lastIndex_ = index;
    const int count = std::max(runCount_, 1);
    ShowProgressBar(count < 100 ? index * (100 / count) : index / (count / 100 + 1));
}

void TFormEditTTL::ButtonTestClick() {
    const std::string vectors = WorkAreaVectors();
    if (vectors.empty()) return Box("Buffer is empty.");
    if (!Svc().IcTest) {
        LogLine(NotAvailableText("IC test"));
        return;
    }
    const BusyHold busy;
    if (!busy.taken()) return;
    IcTestJob job = Job();
    job.vectors = vectors;
    job.show = [this](const std::string& in, const std::string& out, int index) { IcTestProgress(in, out, index); };
    runCount_ = static_cast<int>(vectors.size()) / IcPins;
    lastIndex_ = -1;
    IcTestOutcome outcome;
    const int r = Svc().IcTest(job, outcome);
    // A programmer that does not answer ends the test without a box.
    if (r != 0) Beep(r);
    if (r == 1) {
        ShowProgressBar(100);
        Box("Ic Test Pass.");
    } else if (r == -1) {
        Box(fmt::sprintf("Vector Test Fail.\nLocation:%d\n Test In:%s\nTest Out:%s", lastIndex_ + 1, lastIn_,
                         lastOut_));
    }
    ResetProgress();
}

void TFormEditTTL::ButtonFileClick() {
    TEditLgFile lib(this);
    if (!lib.ReadLibrary()) return Box("Unable to open \"lg.dat\"!");
    lib.move(pos() + QPoint(10, 10));
    if (lib.exec() == QDialog::Accepted) SetPins(IcPins);
}

void TFormEditTTL::ButtonAutoFindClick() {
    const auto lib = ReadLgLibrary(LgFilePath());
    if (!lib) return Box("Unable to open \"lg.dat\"!");
    if (!Svc().IcAutoFind) {
        LogLine(NotAvailableText("IC test"));
        return;
    }
    std::vector<IcTestJob> jobs;
    for (const LgEntry& e : lib->entries) {
        IcTestJob j;
        j.pins = e.pins;
        j.vectors = e.vectors;
        jobs.push_back(std::move(j));
    }
    const BusyHold busy;
    if (!busy.taken()) return;
    std::vector<int> matched;
    std::string why;
    if (!Svc().IcAutoFind(jobs, Job(), matched, why)) return;
    std::string answer;
    for (int i : matched) {
        answer += lib->entries[static_cast<std::size_t>(i)].name + ",";
        Beep(1);
    }
    ShowProgressBar(100);
    if (matched.empty()) {
        Beep(-1);
        Box("Device not found!");
    } else {
        Box(answer);
    }
    ResetProgress();
}

void TFormEditTTL::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    grid_->setFocus();
}

TEditLgFile::TEditLgFile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditLgFile"));
    setWindowTitle(QStringLiteral("Library"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Pins")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { ButtonLoadClick(); });
    auto button = [this](const char* text, const char* name, void (TEditLgFile::*slot)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(button("&Load", "ButtonLoad", &TEditLgFile::ButtonLoadClick));
    side->addWidget(button("&Save", "ButtonSave", &TEditLgFile::ButtonSaveClick));
    side->addWidget(button("&Delete", "ButtonDelete", &TEditLgFile::ButtonDeleteClick));
    side->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    side->addWidget(cancel);
    auto* all = new QHBoxLayout(this);
    all->addWidget(list_, 1);
    all->addLayout(side);
    resize(320, 360);
    askName = [this](const std::string& proposal) -> std::optional<std::string> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Message"), QStringLiteral("Device Name"),
                                                   QLineEdit::Normal, Q(proposal), &ok);
        if (!ok) return std::nullopt;
        return name.toStdString();
    };
}

bool TEditLgFile::ReadLibrary() {
    auto lib = ReadLgLibrary(LgFilePath());
    if (!lib) return false;
    lib_ = std::move(*lib);
    Fill();
    return true;
}

void TEditLgFile::Fill() {
    list_->clear();
    for (const LgEntry& e : lib_.entries)
        list_->addTopLevelItem(new QTreeWidgetItem({Q(e.name), QString::number(e.pins)}));
    const int i = lib_.Find(IcName);
    Select(i >= 0 ? i : 0);
}

void TEditLgFile::Select(int index) {
    if (index >= 0 && index < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(index));
}

int TEditLgFile::Selected() const {
    const auto* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void TEditLgFile::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The index is read once a showing: another window may have changed
    // the file since.
    ReadLibrary();
}

void TEditLgFile::ButtonLoadClick() {
    const int i = Selected();
    if (i < 0) return;
    LoadLgEntry(lib_.entries[static_cast<std::size_t>(i)]);
    accept();
}

bool TEditLgFile::Replace(const std::string& text) {
    std::string why;
    if (WriteLgLibrary(LgUserFilePath(), text, &why)) return true;
    Warn("Can not open File!\n" + why);
    return false;
}

void TEditLgFile::ButtonSaveClick() {
    const std::string vectors = WorkAreaVectors();
    if (vectors.empty()) return Warn("Buffer is empty!");
    const int i = Selected();
    const auto name = askName(i >= 0 ? lib_.entries[static_cast<std::size_t>(i)].name : IcName);
    if (!name) return;
    // A blank or a "." in the name, or an empty position in a vector, would
    // break the file for every later reader.
    if (const std::string why = CheckLgName(*name); !why.empty()) return Warn(why);
    if (const std::string why = CheckLgVectors(vectors, IcPins); !why.empty()) return Warn(why);
    if (lib_.Find(*name) >= 0 && !Ui().AskYesNo("Name is already existed. Overwrite?", "Warning")) return;
    if (!Replace(LgTextWith(lib_, *name, IcPins, vectors))) return;
    IcName = *name;
    accept();
}

void TEditLgFile::ButtonDeleteClick() {
    const int i = Selected();
    if (i < 0) return;
    if (!Ui().AskYesNo("Are you sure?", "Warning")) return;
    if (!Replace(LgTextWithout(lib_, i))) return;
    accept();
}

void ShowFormEditTTL(QWidget* parent) {
    TFormEditTTL form(parent);
    form.exec();
}

void RegisterIcTestCommands() {
    RegisterCommand("SmIcTest", [] { ShowFormEditTTL(QApplication::activeWindow()); });
}

}  // namespace fennick
