// The two dialogs that guard production mode: switching between production
// and supervisor mode with the password, and setting or changing it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace fennick {

class TFormSupervisorMode : public QDialog {
    Q_OBJECT

public:
    explicit TFormSupervisorMode(QWidget* parent = nullptr);

private:
    void OkClicked();
    QLineEdit* password_ = nullptr;
};

class TFormSetPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFormSetPassword(QWidget* parent = nullptr);

private:
    void OkClicked();
    QLineEdit* current_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* verify_ = nullptr;
};

void ShowSupervisorMode();
void ShowSetPassword();

}  // namespace fennick
