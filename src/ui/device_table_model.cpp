#include "ui/device_table_model.h"

#include <algorithm>

namespace fennick {

DeviceTableModel::DeviceTableModel(std::vector<Col> columns, QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), captions_(std::move(captions)) {}

void DeviceTableModel::SetRows(const std::vector<const DeviceEntry*>& entries, const std::vector<int>& keys,
                               int model) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        rows_.push_back({entries[i], i < keys.size() ? keys[i] : -1, DeviceRow(*entries[i], model)});
    endResetModel();
}

void DeviceTableModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

const DeviceEntry* DeviceTableModel::EntryAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].entry : nullptr;
}

int DeviceTableModel::KeyAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].key : -1;
}

int DeviceTableModel::RowOfKey(int key) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) return static_cast<int>(i);
    return -1;
}

const std::string& DeviceTableModel::Text(const Row& row, int column) const {
    switch (columns_[column]) {
        case Col::Mfg:
            return row.text.mfg;
        case Col::Name:
            return row.text.name;
        case Col::Package:
            return row.text.package;
        case Col::Adapter:
            return row.text.adapter;
    }
    return row.text.name;
}

void DeviceTableModel::SortBy(int column, int dir) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    emit layoutAboutToBeChanged();
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const int c = Text(a, column).compare(Text(b, column));
        return dir < 0 ? c > 0 : c < 0;
    });
    emit layoutChanged();
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    return QString::fromStdString(Text(rows_[index.row()], index.column()));
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= captions_.size()) return {};
    return captions_[section];
}

}  // namespace fennick
