// The about box: edition title, program version, rights notice and the web
// address, which opens in the browser.
#pragma once

#include <QDialog>

class QLabel;

namespace fennick {

// Rights notice and web address of an edition: the main edition's own, or the
// partner firm's for every other edition.
struct AboutVariant {
    const char* rights1;
    const char* rights2;
    const char* web;
};
const AboutVariant& AboutVariantFor(const std::string& appTitle);

class TAboutYv : public QDialog {
    Q_OBJECT
public:
    explicit TAboutYv(QWidget* parent = nullptr);

    QLabel* LabelTitle = nullptr;
    QLabel* LabelRev = nullptr;
    QLabel* LabelRights1 = nullptr;
    QLabel* LabelRights2 = nullptr;
    QLabel* LabelWebCp = nullptr;
    QLabel* LabelWeb = nullptr;

    void LabelWebClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows the box modally, centred on the owner.
void ShowAboutYv(QWidget* owner);

}  // namespace fennick
