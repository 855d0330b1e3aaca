// The calibration window of the service bench: supply calibration and its
// verify run against a DC voltmeter on a serial port, the programmer's serial
// number and hardware revision, the identity dumps and the bench tests. The
// long jobs run in the background under the busy flag while the window stays
// responsive; ESC or Close stops a run at its next measurement.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "hw/service/calibration.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fennick {

class TFqThread;

class TFormCalY2 : public QDialog {
public:
    explicit TFormCalY2(QWidget* parent = nullptr);
    ~TFormCalY2() override;

    Calibration& Cal() { return cal_; }
    // True while a background job runs.
    bool Running() const;
    // Waits for the background job (tests).
    void WaitIdle();

    void ButtonRunClick(bool verify);
    void ButtonSerialNoReadClick();
    void ButtonSerialNoWriteClick();
    void ButtonOscTestClick();
    void ButtonLogicTestClick();
    void ButtonLedTestClick();
    void ButtonClsClick();
    void ComboBoxProgrammerListChange(int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void Start(std::function<int()> job);
    void Finished();
    void Append(const QString& line);
    void ShowFields(const std::string& rev, const std::string& serial);

    Calibration cal_;
    std::unique_ptr<TFqThread> job_;
    QPlainTextEdit* memo1_;
    QComboBox* comPort_;
    QComboBox* baud_;
    QComboBox* parity_;
    QLineEdit* serialNo_;
    QLineEdit* hwRev_;
    QComboBox* programmers_;
    QPushButton* close_;
    QPushButton* run_;
    QPushButton* verify_;
};

// Opens the window modally with the main window's timer held off; returns 1.
int ShowCalY2(QWidget* parent);

}  // namespace fennick
