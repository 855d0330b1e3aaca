// The Qt form of Frontend. Any thread may call it; every call reaches the
// widgets on the user-interface thread. Log lines, trace lines, progress and
// panel texts are queued and applied in one batch per event-loop turn, so an
// operation never waits for a repaint; a question or a message box blocks the
// calling worker until the user has answered it. The main window attaches its
// log, progress bar and status panels; the engineering test window attaches
// its memo.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frontend.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTextEdit;
class QWidget;

namespace fennick {

class QtFrontend final : public QObject, public Frontend {
    Q_OBJECT

public:
    // Created on the user-interface thread; installs itself as the frontend.
    explicit QtFrontend(QObject* parent = nullptr);
    ~QtFrontend() override;

    void AttachMainWidgets(QTextEdit* log, QProgressBar* bar, QLabel* panel0, QLabel* panel1);
    // Status panels 0 (percent), 1 (address or time) and 2 (the ESC hint).
    void AttachStatusPanel(int panel, QLabel* label);
    // The trace is kept while window is shown; its lines go to memo.
    void AttachTraceWindow(QWidget* window, QPlainTextEdit* memo);
    // The main window's menu update: enables or disables the commands by the
    // current device and the busy flag.
    void SetMenuHandler(std::function<void()> handler);

    void AppendLog(std::string_view line, LogStyle style) override;
    void ReplaceLastLog(std::string_view line) override;
    void RemoveLastLog() override;
    void ReplaceLog(int index, std::string_view line) override;
    void RemoveLog(int index) override;
    bool TraceVisible() const override { return traceVisible_.load(std::memory_order_relaxed); }
    void AppendTrace(std::string_view line) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void ShowMessage(std::string_view text, std::string_view caption, BoxIcon icon) override;
    void SetProgress(int percent) override;
    void SetStatusText(int panel, std::string_view text) override;
    void EnableMenus() override;
    void Beep(bool success) override;

    // Applies everything queued so far (user-interface thread).
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class LogOp { Append, ReplaceLast, RemoveLast, ReplaceAt, RemoveAt };
    struct LogEntry {
        LogOp op;
        LogStyle style;
        std::string text;
        int index = -1;  // line of ReplaceAt and RemoveAt
    };
    static constexpr int kPanels = 3;

    template <typename Change>
    void Queue(Change&& change);
    void Schedule();  // the caller holds mutex_
    void PaintNow();
    bool OnUiThread() const;
    void ApplyLog(const std::vector<LogEntry>& entries);
    QWidget* DialogParent() const;

    std::mutex mutex_;
    bool flushPosted_ = false;
    std::vector<LogEntry> log_;
    std::vector<std::string> trace_;
    std::optional<int> progress_;
    std::array<std::optional<std::string>, kPanels> panels_;
    bool menus_ = false;

    static constexpr int kPaintIntervalMs = 40;

    bool flushing_ = false;  // user-interface thread only
    QElapsedTimer paintClock_;
    std::atomic<bool> traceVisible_{false};
    QPointer<QTextEdit> logEdit_;
    QPointer<QProgressBar> bar_;
    std::array<QPointer<QLabel>, kPanels> panelLabels_;
    QPointer<QWidget> traceWindow_;
    QPointer<QPlainTextEdit> traceMemo_;
    std::function<void()> menuHandler_;
};

// Runs f on the user-interface thread (at once when called there).
void PostToUi(std::function<void()> f);
// Runs call on the user-interface thread at a later event-loop turn, in order
// with the other posted events, unless receiver is gone by then. The call and
// what it holds pass under a lock of ours, so the hand-over is one that a race
// checker sees. RunOnUi runs it at once when called on that thread.
void PostQueued(QObject* receiver, std::function<void()> call);
void RunOnUi(QObject* receiver, std::function<void()> call);
// Shutdown: waits until the operation worker and background routines have
// ended, keeping events flowing so that their questions can be answered.
void WaitForWorkerWithEvents();

// The main window's position, for dialogs placed beside it.
int GetMainTop();
int GetMainLeft();

}  // namespace fennick
