// The handler-mode panel: the remote-control link to an automatic device
// handler on a serial port, with the function it runs, the run counters and
// the panel's own log, which echoes the main log while it is open.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <string_view>

#include "hw/service/remote_link.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

namespace fennick {

class TCommSerial : public QDialog {
public:
    explicit TCommSerial(QWidget* parent = nullptr);
    ~TCommSerial() override;

    // A line for the panel's log in black, or in green or red for an
    // operation's pass or failure; any thread may call it.
    enum class EchoStyle { Plain, Pass, Fail };
    void Echo(std::string_view text, EchoStyle style = EchoStyle::Plain);
    RemoteControl& Remote() { return remote_; }

    void ConnectClick();
    void DisConnectClick();
    void ResetClick();
    void Timer1Timer();

protected:
    void done(int r) override;

private:
    void Refresh();

    RemoteControl remote_;
    QComboBox* comPort_;
    QComboBox* baudRate_;
    QComboBox* cboFunction_;
    QPushButton* connect_;
    QPushButton* disConnect_;
    QPushButton* reset_;
    QLabel* labelCount_;
    QLabel* labelPass_;
    QLabel* labelFail_;
    QLabel* labelStatus_;
    QLineEdit* edtRemain_;
    QTextEdit* richEdit1_;
    QTimer* timer1_;
};

// The panel while it is open, else null.
TCommSerial* OpenCommSerial();

// Opens the panel modally with SerialRemote = 1 and closes it; returns 1.
int ShowCommSerial(QWidget* parent);

// The main log's echo into the open panel (nothing when none is open).
void CommSerialPrintf(std::string_view line);
// An operation's status line into the open panel: green, or red when it failed.
void CommSerialEchoStatus(std::string_view line, bool fail);

}  // namespace fennick
