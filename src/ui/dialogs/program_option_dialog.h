// The program options of the block-locking parallel flash with a protection
// register: what a Program run will do (addresses, insertion test and ID
// check, the steps around programming, the device's five program steps) and
// its protection status, viewed and edited in one window.
#pragma once

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace fennick {

// Bits of the program-step byte; bit 7 marks the byte as set.
inline constexpr int kPgmOptSteps = 5;
inline constexpr std::uint8_t kPgmOptSetMark = 0x80;

class TFormPgmOption : public QDialog {
    Q_OBJECT

public:
    explicit TFormPgmOption(QWidget* parent = nullptr);

    bool EditMode() const { return editMode_; }
    QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void done(int result) override;

private:
    void Refresh();
    void SetEditMode(bool on);
    // Stores the edits; false when a value is refused (nothing is stored).
    bool OkClicked();

    QToolButton* editButton_ = nullptr;
    QGroupBox* groups_[4]{};
    QLineEdit* chipStart_ = nullptr;
    QLineEdit* chipEnd_ = nullptr;
    QLineEdit* bufStart_ = nullptr;
    QLineEdit* split_ = nullptr;
    std::array<QLineEdit*, 5> flags_{};
    std::array<QLabel*, kPgmOptSteps> steps_{};
    QTextEdit* status_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
    bool editMode_ = false;
};

int ShowPgmOption();

}  // namespace fennick
