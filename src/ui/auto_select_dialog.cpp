#include "ui/auto_select_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/device_list.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/device_info_dialog.h"
#include "ui/device_table_model.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

constexpr WindowBoundsFields kBounds{std::nullopt, std::nullopt, svAutoSelHeight, svAutoSelWidth};
// Any model but 3: the candidates always name the adapter of the single-socket table.
constexpr int kSingleSocketAdapters = 0;

QString Msg(int n) { return QString::fromStdString(MsgText(n)); }

}  // namespace

int ChooseAutoSelDev(const std::vector<int>& candidates, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("TFormSelDevAutoSelect");
    dialog.setWindowTitle(Msg(281));
    dialog.setSizeGripEnabled(true);
    ApplyLanguageFont(&dialog);
    dialog.resize(640, 300);

    using Col = DeviceTableModel::Col;
    auto* model = new DeviceTableModel({Col::Mfg, Col::Name, Col::Package, Col::Adapter},
                                       {Msg(215), Msg(216), Msg(219), Msg(220)}, &dialog);
    std::vector<const DeviceEntry*> rows;
    for (int index : candidates)
        if (index >= 0 && index < static_cast<int>(DeviceList.size())) rows.push_back(&DeviceList[index]);
    model->SetRows(rows, candidates, kSingleSocketAdapters);

    auto* table = new QTableView(&dialog);
    table->setObjectName("candidateTable");
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 160);
    table->setColumnWidth(1, 200);

    auto* info = new QPushButton(Msg(211), &dialog);
    info->setObjectName("infoButton");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(info);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table, 1);
    layout->addLayout(bottom);

    if (parent) dialog.move(parent->pos() + QPoint(100, 100));
    if (svAutoSelColWidth[0].Get() != 0) {
        RestoreWindowBounds(&dialog, kBounds);
        RestoreColumnWidths(table->horizontalHeader(), svAutoSelColWidth);
    }
    if (model->rowCount() > 0) table->selectRow(0);

    auto selectedRow = [table] {
        const QModelIndexList sel = table->selectionModel()->selectedRows();
        return sel.isEmpty() ? -1 : sel.front().row();
    };
    // A click beside the rows keeps a candidate chosen: the last one.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog, [&] {
        if (!table->selectionModel()->hasSelection() && model->rowCount() > 0) table->selectRow(model->rowCount() - 1);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (selectedRow() >= 0) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(table, &QTableView::doubleClicked, &dialog, &QDialog::accept);
    QObject::connect(info, &QPushButton::clicked, &dialog, [&] {
        if (const DeviceEntry* e = model->EntryAt(selectedRow())) ShowSelDevInfo(*e, &dialog);
    });

    const int result = dialog.exec();
    StoreWindowBounds(&dialog, kBounds);
    StoreColumnWidths(table->horizontalHeader(), svAutoSelColWidth);
    const int row = selectedRow();
    return result == QDialog::Accepted && row >= 0 ? model->KeyAt(row) : -1;
}

}  // namespace fennick
