// The gang window: one window drives up to 16 programmers at once. It starts
// one child instance of the program per socket, each bound to one USB
// programmer and running the auto chain on the window's order, and shows each
// socket's status, step, progress and pass and fail counts. It polls every
// programmer's START key and keeps the result LEDs. A child that does not
// answer in time, or that ends while it runs, fails its own socket only.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gang_channel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProcess;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;
class QGroupBox;

namespace fennick {

inline constexpr int kGangSockets = 16;
// Set programming assigns buffer sets to the first eight sockets only.
inline constexpr int kSetProgramSockets = 8;

// What the window needs of the programmers and the program around it; app/
// fills these. An empty slot is skipped.
struct GangPorts {
    // Opens the USB programmer of that number; Close closes whichever is open.
    std::function<bool(int number)> OpenProgrammer;
    std::function<void()> CloseProgrammer;
    // The programmer's START key: 1 pressed, 0 not, -1 no answer.
    std::function<int()> StartKeyPressed;
    // Reads the programmer's status (command 56), as after loading a logic.
    std::function<int()> ReadStatus;
    std::function<void()> ResetProgrammer;
    std::function<bool()> SocketEmpty;
    std::function<void(int result)> ResultLed;
    std::function<void()> ForgetLogic;
    std::function<int(int logic)> DownLogic;
    std::function<void(int result)> Beep;
    // The main window's own programmer, opened again when the window closes.
    std::function<bool()> OpenMainProgrammer;
    // Writes the settings file the children read.
    std::function<void()> SaveSettings;
    // Writes the buffer window back to the swap file the children read.
    std::function<bool()> FlushBuffer;
    // The program a child runs; the running executable when empty.
    std::string childProgram;
    // How long a child may take to come up.
    int childStartTimeoutMs = 30000;
    // How long closing waits for the children to end before they are killed.
    int childEndTimeoutMs = 120000;
};

GangPorts& TheGangPorts();

// One child process, one socket.
class TGangModeThread {
public:
    TGangModeThread(std::string program, std::vector<std::string> arguments);
    ~TGangModeThread();

    // Starts the process with `environment` added; false when it cannot.
    bool Execute(const std::vector<std::pair<std::string, std::string>>& environment);
    bool Finished() const { return finished_; }
    std::int64_t Pid() const;
    QProcess* Process() const { return process_.get(); }
    // Waits up to timeoutMs for the process to end, then kills it.
    void EndWithin(int timeoutMs);

    std::string commandLine;   // program and arguments, as logged
    bool windowKnown = false;  // the child connected and said hello

private:
    std::string program_;
    std::vector<std::string> arguments_;
    bool finished_ = false;
    std::unique_ptr<QProcess> process_;
};

struct GangSocket {
    std::uint8_t enabled = 0;
    std::uint8_t started = 0;
    std::uint8_t busy = 0;
    std::int8_t programmer = -1;
    std::array<char, 10> serial{};
    std::int16_t step = -1;
};

class TFormGangMode : public QDialog {
    Q_OBJECT

public:
    explicit TFormGangMode(QWidget* parent = nullptr);
    ~TFormGangMode() override;

    void StartSocket(int n);
    void RunSocket(int n);
    void InitSockets();
    void PostToChild(int n, std::uint32_t lParam, std::uint32_t wParamHigh = 0);
    void OnChildMsg(int n, std::uint32_t lParam);

    void SpeedButtonEnableClick(int n);
    void ButtonSerialClick(int n);
    void ButtonStartAllClick();
    void ButtonAutoRunClick();
    void CheckBoxClick();
    void ButtonResetCounterClick();
    void ButtonSetProgramClick();
    void TimerStartKeyTimer();

    // For tests and the window's own status.
    const GangSocket& Socket(int n) const { return sockets_[static_cast<std::size_t>(n)]; }
    int LastResult(int n) const { return lastResult_[static_cast<std::size_t>(n)]; }
    TGangModeThread* Child(int n) const { return threads_[static_cast<std::size_t>(n)].get(); }
    QLabel* StatusLabel(int n) const { return rows_[static_cast<std::size_t>(n)].status; }
    QLabel* StepLabel(int n) const { return rows_[static_cast<std::size_t>(n)].step; }
    QProgressBar* Progress(int n) const { return rows_[static_cast<std::size_t>(n)].progress; }
    QTimer* StartKeyTimer() const { return timerStartKey_; }
    bool AnyBusy() const;
    std::uint32_t Handle() const { return handle_; }
    GangServer& Server() { return server_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Row {
        QToolButton* enable = nullptr;
        QPushButton* run = nullptr;
        QLabel* status = nullptr;
        QLabel* step = nullptr;
        QProgressBar* progress = nullptr;
        QLineEdit* pass = nullptr;
        QLineEdit* fail = nullptr;
        QWidget* line = nullptr;
    };

    void BuildRows(QWidget* panel);
    void BuildBottom(QWidget* panel);
    void FormActivate();
    void SetRowEnabled(int n, bool on);
    void ShowCounts();
    void SetProgramCaption();
    void AfterSocketFreed();
    void ChildGone(int n);
    void FailSocket(int n, const std::string& why);
    void StoreBounds();
    void CloseChildren();
    std::uint16_t AutoStepMask() const;
    bool StepChosen() const;

    std::array<GangSocket, kGangSockets> sockets_{};
    std::array<std::unique_ptr<TGangModeThread>, kGangSockets> threads_;
    std::array<int, kGangSockets> lastResult_{};
    std::array<Row, kGangSockets> rows_{};
    std::uint8_t autoRun_ = 0;
    int rowsShown_ = 8;
    bool activated_ = false;
    bool closing_ = false;
    int starting_ = 0;
    std::uint32_t handle_ = 0;
    GangServer server_;

    QWidget* statusPanel_ = nullptr;
    QGroupBox* panelProgramOption_ = nullptr;
    QCheckBox* checkErase_ = nullptr;
    QCheckBox* checkBlank_ = nullptr;
    QCheckBox* checkProgram_ = nullptr;
    QCheckBox* checkVerify_ = nullptr;
    QCheckBox* checkSecurity_ = nullptr;
    QCheckBox* checkVector_ = nullptr;
    QPushButton* buttonResetCounter_ = nullptr;
    QPushButton* buttonStartAll_ = nullptr;
    QPushButton* buttonAutoRun_ = nullptr;
    QPushButton* buttonSetProgram_ = nullptr;
    QPushButton* bitBtnClose_ = nullptr;
    QLineEdit* passTotal_ = nullptr;
    QLineEdit* failTotal_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QTimer* timerStartKey_ = nullptr;
};

extern TFormGangMode* FormGangMode;

}  // namespace fennick
