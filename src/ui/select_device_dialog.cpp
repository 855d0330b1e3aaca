#include "ui/select_device_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/current_device.h"
#include "catalogue/device_filter.h"
#include "catalogue/device_list.h"
#include "catalogue/device_list_file.h"
#include "catalogue/device_text.h"
#include "core/messages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "ui/auto_select_dialog.h"
#include "ui/commands.h"
#include "ui/device_info_dialog.h"
#include "ui/device_table_model.h"
#include "ui/history_dialog.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

// Sort column and direction of the device list, kept from one showing to the
// next; 255 sorts by device name.
int SortCol = 255;
int SortDir = 1;

constexpr WindowBoundsFields kBounds{svSelDevTop, svSelDevLeft, svSelDevHeight, svSelDevWidth};

// Manufacturers sort alphabetically without regard to case ("ALi" before "ALLIANCE").
class MfgItem : public QListWidgetItem {
public:
    MfgItem(const QString& name, int mfg) : QListWidgetItem(name) { setData(Qt::UserRole, mfg); }
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

constexpr const char* kTypeChoices[] = {"All device", "Flash, EEPROM, NVRAM", "Microcontroller", "PLD, FPGA", "PROM",
                                        "RAM"};

constexpr int kAlgoSelectLogic = 47;  // logic configuration of the identification on the parallel port

QString Msg(int n) { return QString::fromStdString(MsgText(n)); }

bool OnParallelPort(int model) { return model == 0 || model == 1 || model == 3; }

}  // namespace

TFormSelDev::TFormSelDev(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormSelDev");
    setWindowTitle(Msg(223));
    setSizeGripEnabled(true);
    ApplyLanguageFont(this);
    resize(820, 560);

    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName("findEdit");
    findEdit_->setClearButtonEnabled(true);
    auto* findLabel = new QLabel(Msg(221), this);
    findLabel->setBuddy(findEdit_);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName("typeCombo");
    for (int i = 0; i < DeviceTypeChoiceCount(HwModel); ++i) typeCombo_->addItem(kTypeChoices[i]);
    auto* typeLabel = new QLabel(Msg(222), this);
    typeLabel->setBuddy(typeCombo_);

    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(findEdit_, 3);
    top->addSpacing(12);
    top->addWidget(typeLabel);
    top->addWidget(typeCombo_, 1);

    mfgList_ = new QListWidget(this);
    mfgList_->setObjectName("mfgList");
    mfgList_->setSortingEnabled(true);
    auto* mfgLabel = new QLabel(Msg(215), this);
    mfgLabel->setBuddy(mfgList_);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName("countLabel");
    auto* mfgBox = new QWidget(this);
    auto* mfgLayout = new QVBoxLayout(mfgBox);
    mfgLayout->setContentsMargins(0, 0, 0, 0);
    mfgLayout->addWidget(mfgLabel);
    mfgLayout->addWidget(mfgList_);
    mfgLayout->addWidget(countLabel_);

    model_ = new DeviceTableModel(
        {DeviceTableModel::Col::Name, DeviceTableModel::Col::Package, DeviceTableModel::Col::Adapter},
        {Msg(216), Msg(219), Msg(220)}, this);
    deviceTable_ = new QTableView(this);
    deviceTable_->setObjectName("deviceTable");
    deviceTable_->setModel(model_);
    deviceTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    deviceTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    deviceTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    deviceTable_->setAlternatingRowColors(true);
    deviceTable_->setShowGrid(false);
    deviceTable_->setWordWrap(false);
    deviceTable_->verticalHeader()->hide();
    deviceTable_->verticalHeader()->setDefaultSectionSize(deviceTable_->fontMetrics().height() + 6);
    deviceTable_->horizontalHeader()->setStretchLastSection(true);
    deviceTable_->horizontalHeader()->setSectionsClickable(true);
    deviceTable_->horizontalHeader()->setHighlightSections(false);
    deviceTable_->setColumnWidth(0, 240);
    deviceTable_->setColumnWidth(1, 110);
    localCountLabel_ = new QLabel(this);
    localCountLabel_->setObjectName("localCountLabel");
    auto* devBox = new QWidget(this);
    auto* devLayout = new QVBoxLayout(devBox);
    devLayout->setContentsMargins(0, 0, 0, 0);
    // Names the manufacturer whose devices are listed.
    devicesLabel_ = new QLabel(this);
    devicesLabel_->setObjectName("devicesLabel");
    devicesLabel_->setBuddy(deviceTable_);
    devLayout->addWidget(devicesLabel_);
    devLayout->addWidget(deviceTable_);
    devLayout->addWidget(localCountLabel_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(mfgBox);
    splitter->addWidget(devBox);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setChildrenCollapsible(false);

    description_ = new QPlainTextEdit(this);
    description_->setObjectName("description");
    description_->setReadOnly(true);
    description_->setMaximumHeight(description_->fontMetrics().height() * 4 + 12);

    autoButton_ = new QPushButton(Msg(281), this);
    autoButton_->setObjectName("autoButton");
    infoButton_ = new QPushButton(Msg(211), this);
    infoButton_->setObjectName("infoButton");
    printButton_ = new QPushButton(Msg(233), this);
    printButton_->setObjectName("printButton");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    okButton_->setObjectName("okButton");
    okButton_->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(autoButton_);
    bottom->addWidget(infoButton_);
    bottom->addWidget(printButton_);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(description_);
    layout->addLayout(bottom);

    // Remembered bounds, column widths and sorting.
    if (RestoreWindowBounds(this, kBounds)) {
        RestoreColumnWidths(deviceTable_->horizontalHeader(), svSelDevColWidth);
        SortCol = svSelDevSortCol.Get();
        SortDir = svSelDevSortDir.Get() < 0 ? -1 : 1;
    } else {
        SortCol = 255;
        SortDir = 1;
    }
    const int type = svSelDevType.Get();
    typeCombo_->setCurrentIndex(type < typeCombo_->count() ? type : 0);

    autoButton_->setVisible(HwModel != 3);
    autoButton_->setEnabled(!DemoMode);
    const bool eng = SelEngMode();
    countLabel_->setVisible(eng);
    localCountLabel_->setVisible(eng);
    printButton_->setVisible(eng);

    search_ = std::make_unique<CatalogueSearch>(DeviceList, HwModel);

    connect(findEdit_, &QLineEdit::textChanged, this, [this] { ApplySearch(true); });
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] { ApplySearch(true, true); });
    connect(mfgList_, &QListWidget::currentRowChanged, this, [this] { ManufacturerChosen(); });
    connect(deviceTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RefreshDescription(); });
    // A click beside the rows keeps a device chosen: the last one.
    connect(deviceTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!filling_ && !deviceTable_->selectionModel()->hasSelection() && model_->rowCount() > 0)
            SelectDeviceRow(model_->rowCount() - 1);
    });
    findEdit_->installEventFilter(this);
    connect(deviceTable_, &QTableView::doubleClicked, this, [this] {
        if (model_->rowCount() > 0 && SelectedIndex() >= 0) AcceptSelection();
    });
    connect(deviceTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    connect(okButton_, &QPushButton::clicked, this, [this] { AcceptSelection(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(infoButton_, &QPushButton::clicked, this, [this] { ShowInfo(); });
    connect(autoButton_, &QPushButton::clicked, this, [this] { AutoSelect(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintDeviceList(); });
}

TFormSelDev::~TFormSelDev() = default;

void TFormSelDev::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    {
        const QSignalBlocker block(findEdit_);
        findEdit_->setText(QString::fromStdString(svSelDevFindText.Get()));
    }
    ApplySearch(false, true);
    const int mfgRow = svSelDevMfgIdx.Get();
    if (mfgList_->count() > 0) {
        mfgList_->setCurrentRow(mfgRow >= 0 && mfgRow < mfgList_->count() ? mfgRow : 0);
        ManufacturerChosen();
        const int devRow = svSelDevDevIdx.Get();
        SelectDeviceRow(devRow >= 0 && devRow < model_->rowCount() ? devRow : 0);
        mfgList_->scrollToItem(mfgList_->currentItem());
    }
    findEdit_->setFocus();
    RefreshDescription();
}

int TFormSelDev::SelectedIndex() const {
    const QModelIndex current = deviceTable_->selectionModel()->currentIndex();
    if (!current.isValid() || !deviceTable_->selectionModel()->isRowSelected(current.row(), {})) return -1;
    return model_->KeyAt(current.row());
}

void TFormSelDev::ApplySearch(bool refreshDescription, bool force) {
    const std::string text = findEdit_->text().toStdString();
    if (text == appliedText_ && !force) return;
    appliedText_ = text;
    const CatalogueSearch::Found found = search_->Manufacturers(text, typeCombo_->currentIndex());
    {
        const QSignalBlocker block(mfgList_);
        mfgList_->clear();
        for (int mfg : found.mfgs) {
            mfgList_->addItem(new MfgItem(QString::fromStdString(MfgNameText(mfg)), mfg));
        }
    }
    countLabel_->setText(QString::fromStdString(fmt::sprintf("%d(%d) found", found.matched, found.scanned)));
    okButton_->setEnabled(found.matched != 0);
    infoButton_->setEnabled(found.matched != 0);
    shownMfg_ = -1;
    if (mfgList_->count() > 0) {
        {
            const QSignalBlocker block(mfgList_);
            mfgList_->setCurrentRow(0);
        }
        FillDevices(mfgList_->item(0)->data(Qt::UserRole).toInt());
        SelectDeviceRow(0);
    } else {
        const QScopedValueRollback guard(filling_, true);
        model_->Clear();
        devicesLabel_->clear();
        localCountLabel_->setText(QString::fromStdString(fmt::sprintf("%d found(Local)", 0)));
    }
    if (refreshDescription) RefreshDescription();
}

bool TFormSelDev::eventFilter(QObject* watched, QEvent* event) {
    // Up and down in the search box walk the device list.
    if (watched == findEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && model_->rowCount() > 0) {
            const QModelIndex current = deviceTable_->selectionModel()->currentIndex();
            const int row = current.isValid() ? current.row() + (key == Qt::Key_Down ? 1 : -1) : 0;
            SelectDeviceRow(std::clamp(row, 0, model_->rowCount() - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSelDev::FillDevices(int mfg) {
    const QScopedValueRollback guard(filling_, true);
    shownMfg_ = mfg;
    devicesLabel_->setText(QString::fromStdString(MfgNameText(mfg)));
    const std::vector<int> rows = search_->Devices(mfg, appliedText_, typeCombo_->currentIndex());
    std::vector<const DeviceEntry*> entries;
    entries.reserve(rows.size());
    for (int index : rows) entries.push_back(&DeviceList[index]);
    model_->SetRows(entries, rows, HwModel);
    // A filled list is ordered by device name in the current direction; only a
    // header click orders it by another column.
    model_->SortBy(0, SortDir);
    deviceTable_->horizontalHeader()->setSortIndicatorShown(true);
    deviceTable_->horizontalHeader()->setSortIndicator(0, SortDir > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    localCountLabel_->setText(QString::fromStdString(fmt::sprintf("%d found(Local)", model_->rowCount())));
}

void TFormSelDev::SelectDeviceRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, 0);
    deviceTable_->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    deviceTable_->scrollTo(index);
}

void TFormSelDev::ManufacturerChosen() {
    if (mfgList_->count() == 0) return;
    if (!mfgList_->currentItem()) {
        const QSignalBlocker block(mfgList_);
        mfgList_->setCurrentRow(mfgList_->count() - 1);
    }
    const int mfg = mfgList_->currentItem()->data(Qt::UserRole).toInt();
    if (mfg == shownMfg_) return;
    FillDevices(mfg);
    SelectDeviceRow(0);
    RefreshDescription();
}

void TFormSelDev::RefreshDescription() {
    const int index = SelectedIndex();
    if (index < 0) {
        description_->clear();
        return;
    }
    description_->setPlainText(QString::fromStdString(DeviceDescription(DeviceList[index])));
    description_->moveCursor(QTextCursor::Start);
}

void TFormSelDev::HeaderClicked(int column) {
    SortDir = column == SortCol ? -SortDir : 1;
    SortCol = column;
    const int keep = SelectedIndex();
    model_->SortBy(column, SortDir);
    deviceTable_->horizontalHeader()->setSortIndicatorShown(true);
    deviceTable_->horizontalHeader()->setSortIndicator(column, SortDir > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (keep >= 0) SelectDeviceRow(model_->RowOfKey(keep));
}

void TFormSelDev::AcceptSelection() {
    const int index = SelectedIndex();
    if (index < 0) return;
    const DeviceEntry entry = DeviceList[index];
    SetCurDev(entry, kSelAddHistory);
    svVectorVcc.Set(entry.VccN);
    svVectorVccIO.Set(entry.Algo == 326 || entry.Algo == 327 ? 33 : entry.VccN);
    RefreshAfterSelection();
    for (std::uint32_t s = 0; s < 8; ++s) {
        svGangSetNo[s].Set(static_cast<std::uint8_t>(s));
        svGangSetStart[s].Set(s * CurDev.Size);
    }
    InitOptionsOfNewDevice();
    accept();
}

void TFormSelDev::ShowInfo() {
    const int index = SelectedIndex();
    if (index >= 0) ShowSelDevInfo(DeviceList[index], this);
}

void TFormSelDev::AutoSelect() {
    if (!Ui().AskYesNo(MsgText(288), MsgText(284))) return;
    SelectionHooks& hooks = SelHooks();
    if (!hooks.ModelTest) {
        LogPrintf("-%s", NotAvailableText("ModelTest"));
        return;
    }
    const bool lpt = OnParallelPort(HwModel);
    if (lpt && Svc().DownLogic) Svc().DownLogic(kAlgoSelectLogic);
    ChipIdentity id;
    int r = hooks.ModelTest(id);
    if (lpt && Svc().DownLogic) Svc().DownLogic(static_cast<int>(CurDev.DownNo));

    std::string text;
    switch (r) {
        case -2:
            text = "Auto Device Select is an optional feature.\nThis option support only RE-R48 adapter.";
            break;
        case -3:
            text = MsgText(285);
            break;
        case -4:
            text = MsgText(197);
            break;
        case -5:
            return;
        default:
            if (Svc().BeepResult) Svc().BeepResult(r);
            if (r == -1) text = MsgText(282);
            break;
    }
    if (r == 1 && (id.mfgId == 0 || id.mfgId == 0xFF || id.devId == 0 || id.devId == 0xFF)) {
        r = -1;
        text = MsgText(282);
    }
    std::vector<int> candidates;
    if (r == 1) {
        for (std::size_t i = 0; i < DeviceList.size(); ++i) {
            const DeviceEntry& e = DeviceList[i];
            if (e.Kind == kKindEndMark) break;
            if (e.Kind != kKindMemory || !IsDevShown(e) || e.MfgId != id.mfgId || e.DevId != id.devId) continue;
            candidates.push_back(static_cast<int>(i));
            DbgPrintf("%s", e.Name);
        }
        if (candidates.empty()) {
            r = -1;
            text = MsgText(286);
        }
    }
    if (r != 1) {
        Ui().ShowMessage(text, MsgText(283), BoxIcon::Warning);
        return;
    }
    DbgPrintf("%dpin device found.", id.pins);
    DbgPrintf(" Manufactorer ID\t: %02X", id.mfgId);
    DbgPrintf(" Device ID\t\t: %02X", id.devId);
    int chosen = candidates.front();
    if (candidates.size() > 1) {
        chosen = ChooseAutoSelDev(candidates, this);
        if (chosen < 0) return;
    }
    SetCurDev(DeviceList[chosen], kSelAddHistory);
    RefreshAfterSelection();
    accept();
}

void TFormSelDev::PrintDeviceList() {
    const std::vector<std::string> lines = DeviceListLines(DeviceList, HwModel);
    const std::string modelName = SelModelName(HwModel);
    const std::string date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    const std::string text = DeviceListText(lines, modelName, date);
    const std::string name = DeviceListFileName(modelName);
    const std::string path = JoinPath(QDir::currentPath().toStdString(), name);
    IoError error;
    if (!WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &error)) {
        Ui().ShowMessage(error.text, MsgText(283), BoxIcon::Error);
        return;
    }
    DbgPrintf("Device Count:%d", static_cast<int>(lines.size()));
    DbgPrintf("Done %s", name);
}

void TFormSelDev::StoreSettings() {
    StoreWindowBounds(this, kBounds);
    StoreColumnWidths(deviceTable_->horizontalHeader(), svSelDevColWidth);
    svSelDevSortCol.Set(static_cast<std::uint8_t>(SortCol));
    svSelDevSortDir.Set(static_cast<std::int8_t>(SortDir));
    svSelDevFindText.Set(findEdit_->text().toStdString());
    if (mfgList_->currentRow() >= 0) svSelDevMfgIdx.Set(static_cast<std::int16_t>(mfgList_->currentRow()));
    const QModelIndex current = deviceTable_->selectionModel()->currentIndex();
    if (current.isValid()) svSelDevDevIdx.Set(static_cast<std::int16_t>(current.row()));
    svSelDevType.Set(static_cast<std::uint8_t>(typeCombo_->currentIndex()));
}

void TFormSelDev::done(int result) {
    StoreSettings();
    model_->Clear();
    mfgList_->clear();
    QDialog::done(result);
}

int ShowSelDev(QWidget* parent) {
    TFormSelDev dialog(parent);
    return dialog.exec();
}

void RegisterSelectionCommands() {
    RegisterCommand("SmSelect", [] { ShowSelDev(); });
    RegisterCommand("SmSelectByHistory", [] { ShowSelDevByHistory(); });
    RegisterCommand("SmDeviceInfo", [] { ShowSelDevInfo(CurDevEntry); });
}

}  // namespace fennick
