#include "ui/qt_frontend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <deque>

#include "core/messages.h"
#include "core/worker.h"
#include "ui/lang_fonts.h"
#include "ui/message_box.h"

namespace fennick {
namespace {

QPointer<QWidget> mainWindow;

// Marks the blocks of the log that hold a line.
constexpr int kLogLineState = 1;

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QTextCharFormat StyleFormat(const QTextEdit& edit, LogStyle style) {
    // Lines take the log's own look; red and fixed-pitch lines change only
    // their colour or font and leave the next plain line as before.
    QTextCharFormat fmt;
    fmt.setForeground(edit.palette().text());
    fmt.setFont(edit.font());
    switch (style) {
        case LogStyle::Red:
            fmt.setForeground(QColor(0xFF, 0, 0));
            break;
        case LogStyle::Courier:
            fmt.setFontFamilies(QtFamiliesFor("Courier"));
            break;
        case LogStyle::Normal:
            break;
    }
    return fmt;
}

QMessageBox::Icon BoxIconOf(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

// Calls handed to the user-interface thread by PostQueued, oldest first.
struct QueuedCall {
    QPointer<QObject> receiver;
    std::function<void()> call;
};
std::mutex queuedMutex;
std::deque<QueuedCall> queuedCalls;

void RunQueuedCall() {
    QueuedCall next;
    {
        std::lock_guard lock(queuedMutex);
        if (queuedCalls.empty()) return;
        next = std::move(queuedCalls.front());
        queuedCalls.pop_front();
    }
    if (next.receiver) next.call();
}

}  // namespace

QtFrontend::QtFrontend(QObject* parent) : QObject(parent) { SetFrontend(this); }

QtFrontend::~QtFrontend() {
    if (&Ui() == this) SetFrontend(nullptr);
}

void QtFrontend::AttachMainWidgets(QTextEdit* log, QProgressBar* bar, QLabel* panel0, QLabel* panel1) {
    logEdit_ = log;
    bar_ = bar;
    AttachStatusPanel(0, panel0);
    AttachStatusPanel(1, panel1);
    if (bar) bar->setRange(0, 100);
    if (log) mainWindow = log->window();
}

void QtFrontend::AttachStatusPanel(int panel, QLabel* label) {
    if (panel >= 0 && panel < kPanels) panelLabels_[static_cast<std::size_t>(panel)] = label;
}

void QtFrontend::AttachTraceWindow(QWidget* window, QPlainTextEdit* memo) {
    if (traceWindow_) traceWindow_->removeEventFilter(this);
    traceWindow_ = window;
    traceMemo_ = memo;
    if (window) window->installEventFilter(this);
    traceVisible_ = window && window->isVisible();
}

void QtFrontend::SetMenuHandler(std::function<void()> handler) { menuHandler_ = std::move(handler); }

bool QtFrontend::eventFilter(QObject* watched, QEvent* event) {
    if (watched == traceWindow_) {
        if (event->type() == QEvent::Show) traceVisible_ = true;
        if (event->type() == QEvent::Hide) traceVisible_ = false;
    }
    return QObject::eventFilter(watched, event);
}

bool QtFrontend::OnUiThread() const { return QThread::currentThread() == thread(); }

void QtFrontend::Schedule() {
    if (flushPosted_) return;
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, &QtFrontend::Flush, Qt::QueuedConnection);
}

// Each call queues its change. Off the user-interface thread the batch is
// applied at the next event-loop turn; on it (a handler, or a gang child's run)
// it is applied at once so that its order with dialogs stays as written.
template <typename Change>
void QtFrontend::Queue(Change&& change) {
    // On the user-interface thread nothing is posted unless a batch is being
    // applied right now: a long run there must not pile up events.
    const bool ui = OnUiThread();
    {
        std::lock_guard lock(mutex_);
        change();
        if (!ui || flushing_) Schedule();
    }
    if (ui) {
        Flush();
        PaintNow();
    }
}

// A run on the user-interface thread (a gang child's auto run, a load) gives
// the event loop no turn until it ends; the log, bar and panels are painted
// here instead, at most every kPaintIntervalMs so that they never slow it.
// Nothing else is processed: no command can start inside the run.
void QtFrontend::PaintNow() {
    if (flushing_ || (paintClock_.isValid() && paintClock_.elapsed() < kPaintIntervalMs)) return;
    paintClock_.start();
    if (logEdit_ && logEdit_->isVisible()) logEdit_->viewport()->repaint();
    if (bar_ && bar_->isVisible()) bar_->repaint();
    for (const auto& label : panelLabels_)
        if (label && label->isVisible()) label->repaint();
}

void QtFrontend::AppendLog(std::string_view line, LogStyle style) {
    Queue([&] { log_.push_back({LogOp::Append, style, std::string(line)}); });
}

void QtFrontend::ReplaceLastLog(std::string_view line) {
    Queue([&] { log_.push_back({LogOp::ReplaceLast, LogStyle::Normal, std::string(line)}); });
}

void QtFrontend::RemoveLastLog() {
    Queue([&] { log_.push_back({LogOp::RemoveLast, LogStyle::Normal, {}}); });
}

void QtFrontend::ReplaceLog(int index, std::string_view line) {
    Queue([&] { log_.push_back({LogOp::ReplaceAt, LogStyle::Normal, std::string(line), index}); });
}

void QtFrontend::RemoveLog(int index) {
    Queue([&] { log_.push_back({LogOp::RemoveAt, LogStyle::Normal, {}, index}); });
}

void QtFrontend::AppendTrace(std::string_view line) {
    Queue([&] { trace_.emplace_back(line); });
}

// Progress and panels keep only their latest value: a fast loop costs one
// repaint per turn.
void QtFrontend::SetProgress(int percent) {
    Queue([&] { progress_ = percent; });
}

void QtFrontend::SetStatusText(int panel, std::string_view text) {
    if (panel < 0 || panel >= kPanels) return;
    Queue([&] { panels_[static_cast<std::size_t>(panel)] = std::string(text); });
}

void QtFrontend::EnableMenus() {
    Queue([&] { menus_ = true; });
}

void QtFrontend::Beep(bool) {
    // The desktop offers one notification sound for both.
    QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void QtFrontend::Flush() {
    if (flushing_) return;  // a widget signal that logs while a batch is applied
    flushing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{flushing_};
    std::vector<LogEntry> log;
    std::vector<std::string> trace;
    std::optional<int> progress;
    std::array<std::optional<std::string>, kPanels> panels;
    bool menus;
    {
        std::lock_guard lock(mutex_);
        log.swap(log_);
        trace.swap(trace_);
        progress.swap(progress_);
        panels.swap(panels_);
        menus = std::exchange(menus_, false);
        flushPosted_ = false;
    }
    if (!log.empty()) ApplyLog(log);
    if (traceMemo_)
        for (const auto& line : trace) traceMemo_->appendPlainText(ToQ(line));
    if (progress && bar_) bar_->setValue(std::clamp(*progress, 0, 100));
    for (std::size_t i = 0; i < panels.size(); ++i)
        if (panels[i] && panelLabels_[i]) panelLabels_[i]->setText(ToQ(*panels[i]));
    if (menus && menuHandler_) menuHandler_();
}

void QtFrontend::ApplyLog(const std::vector<LogEntry>& entries) {
    if (!logEdit_) return;
    QTextDocument* doc = logEdit_->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    auto removeLast = [&] {
        // The last line goes with the line break before it.
        QTextBlock prev = doc->lastBlock().previous();
        const bool linesRemain = prev.isValid();
        cursor.setPosition(linesRemain ? prev.position() + prev.length() - 1 : 0);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // The block that remains is the line before, or no line at all.
        doc->lastBlock().setUserState(linesRemain ? kLogLineState : -1);
    };
    auto append = [&](const std::string& text, LogStyle style) {
        QTextCharFormat fmt = StyleFormat(*logEdit_, style);
        cursor.movePosition(QTextCursor::End);
        // An empty document has one block that is no line yet; an empty line
        // looks the same but counts.
        if (!doc->isEmpty() || doc->lastBlock().userState() == kLogLineState)
            cursor.insertBlock(QTextBlockFormat(), fmt);
        cursor.setBlockCharFormat(fmt);
        cursor.insertText(ToQ(text), fmt);
        cursor.block().setUserState(kLogLineState);
    };
    for (const auto& e : entries) {
        switch (e.op) {
            case LogOp::Append:
                append(e.text, e.style);
                break;
            case LogOp::ReplaceLast:
                removeLast();
                append(e.text, LogStyle::Normal);
                break;
            case LogOp::RemoveLast:
                removeLast();
                break;
            case LogOp::ReplaceAt: {
                // Each line is one block of the document.
                QTextBlock b = doc->findBlockByNumber(e.index);
                if (!b.isValid() || b.userState() != kLogLineState) break;
                cursor.setPosition(b.position());
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                cursor.insertText(ToQ(e.text), StyleFormat(*logEdit_, LogStyle::Normal));
                break;
            }
            case LogOp::RemoveAt: {
                QTextBlock b = doc->findBlockByNumber(e.index);
                if (!b.isValid() || b.userState() != kLogLineState) break;
                if (b == doc->lastBlock()) {
                    removeLast();
                    break;
                }
                // The line goes with the line break after it.
                cursor.setPosition(b.position());
                cursor.setPosition(b.next().position(), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                break;
            }
        }
    }
    cursor.endEditBlock();
    if (QScrollBar* bar = logEdit_->verticalScrollBar()) bar->setValue(bar->maximum());
}

QWidget* QtFrontend::DialogParent() const {
    if (mainWindow && mainWindow->isVisible()) return mainWindow;
    return nullptr;
}

bool QtFrontend::AskYesNo(std::string_view text, std::string_view caption) {
    bool yes = false;
    auto ask = [&] {
        Flush();  // the lines before the question are on screen when it is asked
        QMessageBox box(QMessageBox::Information, ToQ(caption), ToQ(text), QMessageBox::Yes | QMessageBox::No,
                        DialogParent());
        FitCaption(box);
        yes = box.exec() == QMessageBox::Yes;
    };
    if (OnUiThread())
        ask();
    else
        QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection);
    return yes;
}

void QtFrontend::ShowMessage(std::string_view text, std::string_view caption, BoxIcon icon) {
    auto show = [&] {
        Flush();
        QMessageBox box(BoxIconOf(icon), ToQ(caption), ToQ(text), QMessageBox::Ok, DialogParent());
        FitCaption(box);
        box.exec();
    };
    if (OnUiThread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void PostToUi(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    PostQueued(app, std::move(f));
}

void PostQueued(QObject* receiver, std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !receiver) return;
    // One event a call, each taking the oldest call. The event is posted under
    // the lock and carries nothing, so the call is taken only once it is queued.
    std::lock_guard lock(queuedMutex);
    queuedCalls.push_back({receiver, std::move(call)});
    QMetaObject::invokeMethod(app, [] { RunQueuedCall(); }, Qt::QueuedConnection);
}

void RunOnUi(QObject* receiver, std::function<void()> call) {
    if (!receiver) return;
    if (QThread::currentThread() == receiver->thread())
        call();
    else
        PostQueued(receiver, std::move(call));
}

void WaitForWorkerWithEvents() {
    while (WorkerRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    WaitForWorker();
}

// The frame's corner, in the coordinates that move() takes for a dialog.
int GetMainTop() { return mainWindow ? mainWindow->pos().y() : 0; }
int GetMainLeft() { return mainWindow ? mainWindow->pos().x() : 0; }

}  // namespace fennick
