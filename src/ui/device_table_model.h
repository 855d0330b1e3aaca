// The device tables of the selection, history and candidate windows: rows of
// catalogue entries shown as manufacturer, device name, package and adapter,
// sorted by the text of a column.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "catalogue/device_text.h"
#include "core/device_entry.h"

namespace fennick {

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Col { Mfg, Name, Package, Adapter };

    // The columns in order and their captions.
    DeviceTableModel(std::vector<Col> columns, QStringList captions, QObject* parent = nullptr);

    // One row per entry; `keys` identify the rows to their owner (catalogue
    // index, history slot). The entries must outlive the rows.
    void SetRows(const std::vector<const DeviceEntry*>& entries, const std::vector<int>& keys, int model);
    void Clear();

    const DeviceEntry* EntryAt(int row) const;
    int KeyAt(int row) const;  // -1 outside
    // The row that shows a key, -1 when none does.
    int RowOfKey(int key) const;

    // Sorts by a column's text, byte by byte; dir 1 ascending, -1 descending.
    void SortBy(int column, int dir);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        const DeviceEntry* entry;
        int key;
        DeviceRowText text;
    };
    const std::string& Text(const Row& row, int column) const;

    std::vector<Col> columns_;
    QStringList captions_;
    std::vector<Row> rows_;
};

}  // namespace fennick
