// The device-selection window: the manufacturers and devices the programmer
// offers, narrowed by a search text and a device type, with the automatic
// selection by the chip's identifiers and the printable device list.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "catalogue/catalogue_search.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace fennick {

class DeviceTableModel;

class TFormSelDev : public QDialog {
    Q_OBJECT

public:
    explicit TFormSelDev(QWidget* parent = nullptr);
    ~TFormSelDev() override;

    // The catalogue index of the selected device row, -1 for none.
    int SelectedIndex() const;

    // Automatic selection by the identifiers of the chip in the socket.
    void AutoSelect();
    // Writes the device list of the programmer model into the working folder.
    void PrintDeviceList();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySearch(bool refreshDescription, bool force = false);
    void FillDevices(int mfg);
    void SelectDeviceRow(int row);
    void ManufacturerChosen();
    void RefreshDescription();
    void HeaderClicked(int column);
    void AcceptSelection();
    void ShowInfo();
    void StoreSettings();

    std::unique_ptr<CatalogueSearch> search_;
    std::string appliedText_;
    int shownMfg_ = -1;
    bool activated_ = false;
    bool filling_ = false;

    QLineEdit* findEdit_;
    QComboBox* typeCombo_;
    QListWidget* mfgList_;
    QTableView* deviceTable_;
    QLabel* devicesLabel_;
    DeviceTableModel* model_;
    QPlainTextEdit* description_;
    QLabel* countLabel_;
    QLabel* localCountLabel_;
    QPushButton* autoButton_;
    QPushButton* infoButton_;
    QPushButton* printButton_;
    QPushButton* okButton_;
};

// Opens the selection window modally; returns its result.
int ShowSelDev(QWidget* parent = nullptr);

// The main window's commands of the selection windows.
void RegisterSelectionCommands();

}  // namespace fennick
