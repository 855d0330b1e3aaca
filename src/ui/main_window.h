// The main window: menus and two tool bars for every command, the information
// panel, the counters, the checksum box, the main log, the progress bar with
// its three status panels, and the 100 ms timer that polls the programmer's
// START key and refreshes the result LEDs on the USB models. Menus, tool
// buttons and keys run commands by the names of the menu items (ui/commands.h).
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QAction;
class QActionGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolBar;
class QToolButton;

namespace fennick {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Widgets that the frontend writes to.
    QTextEdit* LogPane() const { return richEdit_; }
    QProgressBar* ProgressBar() const { return progressBar1_; }
    QLabel* StatusPanel(int i) const { return statusPanels_.at(static_cast<std::size_t>(i)); }

    // Components by their names ("SmProgram", "ToolButtonRead", "LabelDeviceName").
    QAction* Item(std::string_view name) const;
    QToolButton* Tool(std::string_view name) const;
    QLabel* Label(std::string_view name) const;
    QGroupBox* Box(std::string_view name) const;
    QMenu* Menu(std::string_view name) const;
    QPushButton* CalcChecksumButton() const { return buttonCalcChecksum_; }
    QTimer* Timer1() const { return timer1_; }

    // Menus follow the running operation (all off) and the current device.
    // UpdateMenus sets them from the busy flag and the current device as they
    // stand when it runs on the window's thread. DisableMenus and EnableMenus
    // set them at once on that thread; called from a worker, each becomes an
    // UpdateMenus, so that no order of the worker's calls can leave them
    // wrong. The refreshes below may also be called from a worker: they then
    // run on the window's thread, in the order they were called.
    void UpdateMenus();
    void DisableMenus();
    void EnableMenus(std::uint32_t opFlags);

    // Counters of the production run (Counters).
    void ShowCounters();
    // Checksum labels: kind 0 the sum, 1..5 the CRCs; and the CRC captions.
    void SetChecksumLabel(int kind, const std::string& text);
    void ShowCrcCaptions(bool visible);

    // The information panel: device, file, programmer and checksums.
    void ShowDeviceInfo();
    // Editor windows after the buffer or the device changed.
    void RefreshEditors();
    // After a device selection or a product change: lay the editors out anew.
    void AfterDeviceChange();

    // The recent data files of the reload menus, from the settings record.
    void RebuildRecentMenus();

    // Command handlers that belong to the window itself.
    void ProgramActionClick(int opCode);
    void SmPgmOptionClick();
    void SmReadIDClick();
    void SmExitClick();
    void SmAboutClick();
    void SmSelectProductClick();
    void SmTestForm1Click();
    void LanguageClick(int choice);
    void ButtonCalcChecksumClick();
    void Timer1Timer();

    // Window position and size: restored from the settings record when it was
    // read, stored back at close.
    void RestoreBounds();
    void StoreBounds();

signals:
    void raiseRequested();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // True when the call was handed to the window's thread.
    bool Requeued(std::function<void()> call);
    void BuildMenus();
    void BuildToolBars();
    void BuildPanels();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
    QToolButton* AddTool(QToolBar* bar, const char* name, const char* caption, int icon, const char* command,
                         const char* hint);
    void SetItem(const char* name, bool enabled, bool visible);
    void EnableOp(const char* item, const char* tool);
    bool IsOurShortcut(const QKeyEvent* key) const;
    void LayOut();

    std::map<std::string, QAction*, std::less<>> items_;
    std::map<std::string, QToolButton*, std::less<>> tools_;
    std::map<std::string, QLabel*, std::less<>> labels_;
    std::map<std::string, QGroupBox*, std::less<>> boxes_;
    std::map<std::string, QMenu*, std::less<>> menus_;
    QActionGroup* languageGroup_ = nullptr;
    QToolBar* toolBarSelect_ = nullptr;
    QToolBar* toolBarFile_ = nullptr;
    QFrame* systemInfoBevel_ = nullptr;
    QTextEdit* richEdit_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QWidget* statusBar1_ = nullptr;
    std::array<QLabel*, 3> statusPanels_{};
    QPushButton* buttonCalcChecksum_ = nullptr;
    QTimer* timer1_ = nullptr;
    bool shownOnce_ = false;
};

// The main window; null before start-up creates it and after it is gone.
extern TForm1* Form1;

class QtFrontend;
// Gives the frontend the window's log, progress bar, status panels and menu update.
void AttachMainWindow(QtFrontend& frontend, TForm1& form);

}  // namespace fennick
