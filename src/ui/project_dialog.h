// The project dialog: the author and the description that a project file
// carries. The texts are kept in the code page of the language in use, as the
// file stores them, and shown in the dialog as Unicode.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fennick {

inline constexpr int kAuthorMaxBytes = 100;
inline constexpr int kDescMaxBytes = 400;

// Stored project text <-> UTF-8. FromUtf8 drops whole characters from the end
// until the text fits maxBytes in the code page.
std::string ProjectTextToUtf8(const std::string& stored);
std::string ProjectTextFromUtf8(const std::string& utf8, int maxBytes);

class TProject : public QDialog {
    Q_OBJECT
public:
    explicit TProject(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    // Shows the dialog modally with the two texts; OK copies them back.
    static bool Edit(std::string& author, std::string& description);

private:
    void LimitDescription();
};

}  // namespace fennick
