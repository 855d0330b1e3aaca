#include "ui/history_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "catalogue/device_filter.h"
#include "catalogue/device_history.h"
#include "core/messages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/device_info_dialog.h"
#include "ui/device_table_model.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

constexpr WindowBoundsFields kBounds{svHistoryTop, svHistoryLeft, svHistoryHeight, svHistoryWidth};

QString Msg(int n) { return QString::fromStdString(MsgText(n)); }

}  // namespace

TFormSelDevByHistory::TFormSelDevByHistory(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormSelDevByHistory");
    setWindowTitle(Msg(224));
    setSizeGripEnabled(true);
    ApplyLanguageFont(this);
    resize(720, 420);

    using Col = DeviceTableModel::Col;
    model_ = new DeviceTableModel({Col::Mfg, Col::Name, Col::Package, Col::Adapter},
                                  {Msg(215), Msg(216), Msg(219), Msg(220)}, this);
    table_ = new QTableView(this);
    table_->setObjectName("historyTable");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setColumnWidth(0, 180);
    table_->setColumnWidth(1, 220);
    table_->setColumnWidth(2, 100);

    infoButton_ = new QPushButton(Msg(211), this);
    infoButton_->setObjectName("infoButton");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    okButton_->setObjectName("okButton");
    okButton_->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(infoButton_);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    if (RestoreWindowBounds(this, kBounds)) RestoreColumnWidths(table_->horizontalHeader(), svHistoryColWidth);

    connect(okButton_, &QPushButton::clicked, this, [this] { AcceptSelection(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(infoButton_, &QPushButton::clicked, this, [this] { ShowInfo(); });
    connect(table_, &QTableView::doubleClicked, this, [this] { AcceptSelection(); });
    Fill();
    // A click beside the rows keeps a device chosen: the last one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!table_->selectionModel()->hasSelection() && model_->rowCount() > 0)
            table_->selectRow(model_->rowCount() - 1);
        UpdateButtons();
    });
}

void TFormSelDevByHistory::Fill() {
    entries_.clear();
    std::vector<int> slotNumbers;
    const int count = HistoryCount();
    entries_.reserve(count);
    for (int j = 0; j < count; ++j) {
        const int slot = count - 1 - j;
        DeviceEntry e = HistoryEntry(slot);
        // The same model filter as the selection window.
        if (!IsDevShown(e)) continue;
        entries_.push_back(std::move(e));
        slotNumbers.push_back(slot);
    }
    std::vector<const DeviceEntry*> rows;
    for (const DeviceEntry& e : entries_) rows.push_back(&e);
    model_->SetRows(rows, slotNumbers, HwModel);
    if (model_->rowCount() > 0) table_->selectRow(0);
    UpdateButtons();
}

void TFormSelDevByHistory::UpdateButtons() {
    const bool any = SelectedSlot() >= 0;
    okButton_->setEnabled(any);
    infoButton_->setEnabled(any);
}

int TFormSelDevByHistory::SelectedSlot() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->KeyAt(rows.front().row());
}

const DeviceEntry* TFormSelDevByHistory::SelectedEntry() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->EntryAt(rows.front().row());
}

void TFormSelDevByHistory::AcceptSelection() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    const DeviceEntry entry = *SelectedEntry();
    const int count = HistoryCount();
    DbgPrintf("svSelDevByHistoryMax:%d", count);
    SetCurDev(entry, 0);
    svVectorVcc.Set(entry.VccN);
    if (slot != count - 1) MoveHistoryToNewest(slot);
    InitOptionsOfNewDevice();
    RefreshAfterSelection();
    accept();
}

void TFormSelDevByHistory::ShowInfo() {
    if (const DeviceEntry* e = SelectedEntry()) ShowSelDevInfo(*e, this);
}

void TFormSelDevByHistory::done(int result) {
    StoreWindowBounds(this, kBounds);
    StoreColumnWidths(table_->horizontalHeader(), svHistoryColWidth);
    QDialog::done(result);
}

int ShowSelDevByHistory(QWidget* parent) {
    TFormSelDevByHistory dialog(parent);
    return dialog.exec();
}

}  // namespace fennick
