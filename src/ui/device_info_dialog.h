// The device-information window: everything the catalogue knows about one
// device, its programmers, memory-area note, package picture and the decoding
// of its part number.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <vector>

#include "core/device_entry.h"

class QLabel;
class QTabWidget;
class QTextBrowser;

namespace fennick {

class TFormSelDevInfo : public QDialog {
    Q_OBJECT

public:
    explicit TFormSelDevInfo(const DeviceEntry& entry, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    // The text of the rich-text box of the first page.
    QString InfoText() const;
    // The note shown in place of a package picture that cannot be shown.
    QString PictureNote() const;

public slots:
    void done(int result) override;

private:
    QWidget* BuildCommonPage();
    QWidget* BuildPackagePage();
    QWidget* BuildPartNumberPage();
    void FillInfoText();

    DeviceEntry entry_;
    QTabWidget* pages_;
    QTextBrowser* info_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* pictureNote_ = nullptr;
};

// The package picture of a data-file item, or the note that says why there is
// none (item missing, damaged or no JPEG).
struct PackagePicture {
    QImage image;
    QString note;
};
PackagePicture LoadPackagePicture(int item);
PackagePicture DecodePackagePicture(int item, const std::vector<std::uint8_t>& bytes);

// Shows the window for an entry, modally.
void ShowSelDevInfo(const DeviceEntry& entry, QWidget* parent = nullptr);

}  // namespace fennick
