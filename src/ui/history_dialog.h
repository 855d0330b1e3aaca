// The history window: the devices selected most recently, newest first, that
// the programmer model offers.
#pragma once

#include <QDialog>
#include <vector>

#include "core/device_entry.h"

class QPushButton;
class QTableView;

namespace fennick {

class DeviceTableModel;

class TFormSelDevByHistory : public QDialog {
    Q_OBJECT

public:
    explicit TFormSelDevByHistory(QWidget* parent = nullptr);

    // The history slot of the selected row, -1 for none.
    int SelectedSlot() const;

public slots:
    void done(int result) override;

private:
    void Fill();
    void AcceptSelection();
    void ShowInfo();
    void UpdateButtons();
    const DeviceEntry* SelectedEntry() const;

    std::vector<DeviceEntry> entries_;  // copies of the slots, newest first
    QTableView* table_;
    DeviceTableModel* model_;
    QPushButton* infoButton_;
    QPushButton* okButton_;
};

int ShowSelDevByHistory(QWidget* parent = nullptr);

}  // namespace fennick
