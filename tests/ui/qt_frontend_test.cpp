#include "ui/qt_frontend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "ui/lang_captions.h"

namespace fennick {
namespace {

// Runs the event loop until done() holds or two seconds have passed.
template <typename Done>
bool PumpUntil(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QMessageBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

class QtFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        SvRecord.Clear();
        ui.AttachMainWidgets(&log, &bar, &panel0, &panel1);
    }
    void TearDown() override {
        ResetProgramState();
        SvRecord.Clear();
    }
    QStringList Lines() const {
        QStringList lines;
        for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next()) lines << b.text();
        if (log.document()->isEmpty()) lines.clear();
        return lines;
    }

    QtFrontend ui;
    QTextEdit log;
    QProgressBar bar;
    QLabel panel0, panel1;
};

TEST_F(QtFrontendTest, WorkerLinesArriveInOrderWithTheirStyles) {
    constexpr int kLines = 2000;
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i) {
            LogPrintf("line %d", i);
            ShowProgress(i % 100);
        }
        LogPrintfRed("red %s", "line");
        LogPrintfCourier("%-4s|", "ab");
        LogPrintf("Programming...");
        LogReplaceLast("-Program ok.");
        LogPrintf("gone");
        RemoveLogLines(1);
    });
    worker.join();
    EXPECT_TRUE(Lines().isEmpty());  // nothing touched the widgets off their thread
    ASSERT_TRUE(PumpUntil([&] { return Lines().size() == kLines + 3; })) << Lines().size();
    const QStringList lines = Lines();
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(lines[i], QString("line %1").arg(i));
    EXPECT_EQ(lines[kLines], "red line");
    EXPECT_EQ(lines[kLines + 1], "ab  |");
    EXPECT_EQ(lines[kLines + 2], "-Program ok.");
    EXPECT_EQ(bar.value(), 99);
    EXPECT_EQ(panel0.text(), "99%");

    QTextBlock red = log.document()->findBlockByNumber(kLines);
    EXPECT_EQ(red.begin().fragment().charFormat().foreground().color(), QColor(0xFF, 0, 0));
    QTextBlock plain = log.document()->findBlockByNumber(kLines + 2);
    EXPECT_NE(plain.begin().fragment().charFormat().foreground().color(), QColor(0xFF, 0, 0));
    QTextBlock fixed = log.document()->findBlockByNumber(kLines + 1);
    EXPECT_TRUE(fixed.begin().fragment().charFormat().fontFamilies().toStringList().contains("Courier"));
}

// A worker that goes on running hands calls to the user-interface thread: they
// run there in order, with what they hold, and one whose receiver has gone by
// then is dropped. Nothing else orders the two threads here, so under
// ThreadSanitizer the hand-over itself must be seen.
TEST_F(QtFrontendTest, QueuedCallsRunInOrderWhileTheirReceiverLives) {
    auto gone = std::make_unique<QObject>();
    QObject* receiverGone = gone.get();
    std::vector<std::string> ran;
    std::atomic<bool> done{false};
    const auto uiThread = QThread::currentThread();
    std::thread worker([&] {
        std::string first = "first";
        PostQueued(&log, [&ran, &gone, first, uiThread] {
            EXPECT_EQ(QThread::currentThread(), uiThread);
            ran.push_back(first);
            gone.reset();
        });
        PostQueued(receiverGone, [&ran] { ran.push_back("dropped"); });
        PostQueued(&log, [&ran, &done] {
            ran.push_back("third");
            done = true;
        });
        first = "changed";
        while (!done) std::this_thread::yield();
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
}

TEST_F(QtFrontendTest, ReplacingTheOnlyLineLeavesOneLine) {
    LogPrintf("first");  // on the user-interface thread: applied at once
    EXPECT_EQ(Lines(), QStringList{"first"});
    LogReplaceLast("second");
    EXPECT_EQ(Lines(), QStringList{"second"});
    RemoveLogLines(1);
    EXPECT_TRUE(Lines().isEmpty());
    LogPrintf("again");
    EXPECT_EQ(Lines(), QStringList{"again"});
}

TEST_F(QtFrontendTest, AnEarlierLineCanBeReplacedOrRemoved) {
    const int mark = LogLineCount();
    LogPrintf("Programming...");
    LogPrintf("detail");
    LogSetLineAt(mark, "Program ok.");
    EXPECT_EQ(Lines(), (QStringList{"Program ok.", "detail"}));
    LogRemoveLineAt(mark);
    EXPECT_EQ(Lines(), QStringList{"detail"});
    LogRemoveLineAt(mark);
    EXPECT_TRUE(Lines().isEmpty());
}

// A text of several lines (a device's note on selection) counts as that many
// lines: a result line set at a later mark still lands on its own line.
TEST_F(QtFrontendTest, ATextOfSeveralLinesCountsEachLine) {
    LogPrintfRed("%s", "This device contains a note.\nIt has a second line.");
    LogPrintf("Program ok.");
    const int mark = LogLineCount();
    LogPrintf("Verifying...");
    LogPrintf(" VCCL(4.5V) Verification ok.");
    LogSetLineAt(mark, "Verification ok.");
    EXPECT_EQ(Lines(), (QStringList{"This device contains a note.", "It has a second line.", "Program ok.",
                                    "Verification ok.", " VCCL(4.5V) Verification ok."}));
    EXPECT_EQ(LogLineCount(), 5);
}

TEST_F(QtFrontendTest, EmptyLinesAreLinesToo) {
    auto blocks = [&] {
        QStringList all;
        for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next()) all << b.text();
        return all;
    };
    LogPrintf("");
    LogPrintf("a");
    EXPECT_EQ(blocks(), (QStringList{"", "a"}));
    RemoveLogLines(1);
    LogPrintf("b");
    EXPECT_EQ(blocks(), (QStringList{"", "b"}));
    RemoveLogLines(2);
    LogPrintf("c");
    EXPECT_EQ(blocks(), QStringList{"c"});
}

// A run on the user-interface thread gives the event loop no turn: what it
// shows must be painted without one.
TEST_F(QtFrontendTest, RunOnTheUiThreadPaintsItsProgress) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    QProgressBar shownBar;
    QLabel shownPanel;
    box->addWidget(&shownBar);
    box->addWidget(&shownPanel);
    window.show();
    ui.AttachMainWidgets(&log, &shownBar, &shownPanel, &panel1);
    QApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    shownPanel.installEventFilter(&counter);
    ShowProgress(42);  // no event is processed from here on
    EXPECT_EQ(shownPanel.text(), "42%");
    EXPECT_GE(counter.paints, 1);
}

TEST_F(QtFrontendTest, QuestionBlocksTheWorkerUntilAnswered) {
    // The box runs its own event loop; the answer is given from inside it,
    // once the box has been open for a while.
    struct Seen {
        QString text, caption;
        QStringList lines;
        int answerWhileOpen = -2;
    } seen;
    std::atomic<int> answer{0};
    int ticks = 0;
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox();
        if (!box) return;
        if (++ticks < 20) return;  // about 200 ms with the worker held
        seen = {box->text(), box->windowTitle(), Lines(), answer};
        ticks = 0;
        box->button(reply)->click();
    });
    answerer.start(10);

    std::thread worker([&] {
        LogPrintf("before the question");
        answer = AskYesNo("Abort?");
    });
    ASSERT_TRUE(PumpUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(seen.text, "Abort?");
    EXPECT_EQ(seen.caption, "Warning");
    EXPECT_EQ(seen.lines, QStringList{"before the question"});  // shown before the box
    EXPECT_EQ(seen.answerWhileOpen, 0);

    answer = 0;
    reply = QMessageBox::No;
    std::thread second([&] { answer = AskYesNo("Continue?"); });
    ASSERT_TRUE(PumpUntil([&] { return answer != 0; }));
    second.join();
    EXPECT_EQ(answer, -1);
}

// A short message under a long caption: the box is wide enough that its
// title bar shows the whole caption.
TEST_F(QtFrontendTest, MessageBoxesHoldTheirWholeCaption) {
    int width = 0, needed = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox();
        if (!box) return;
        width = box->width();
        needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100;
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    ui.ShowMessage("Done.", "Serial Communication with the handler", BoxIcon::Information);
    EXPECT_GE(width, needed);
}

TEST_F(QtFrontendTest, TraceFollowsItsWindow) {
    QWidget window;
    QPlainTextEdit memo(&window);
    ui.AttachTraceWindow(&window, &memo);
    DbgPrintf("hidden");
    EXPECT_FALSE(ui.TraceVisible());
    window.show();
    EXPECT_TRUE(ui.TraceVisible());
    std::thread([] { DbgPrintf("shown %d", 1); }).join();
    ASSERT_TRUE(PumpUntil([&] { return !memo.toPlainText().isEmpty(); }));
    EXPECT_EQ(memo.toPlainText(), "shown 1");
    window.hide();
    EXPECT_FALSE(ui.TraceVisible());
}

TEST_F(QtFrontendTest, MenusFollowTheHandlerOnTheUiThread) {
    std::atomic<bool> onUi{false};
    int calls = 0;
    ui.SetMenuHandler([&] {
        ++calls;
        onUi = QThread::currentThread() == qApp->thread();
    });
    std::thread([] {
        Ui().EnableMenus();
        Ui().SetStatusText(2, "Press ESC to Cancel");
    }).join();
    QLabel panel2;
    ui.AttachStatusPanel(2, &panel2);
    ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
    EXPECT_TRUE(onUi);
    EXPECT_EQ(panel2.text(), "Press ESC to Cancel");
}

TEST(LangCaptions, CaptionsTakeTheLanguagesSizeAndScript) {
    SvRecord.Clear();
    QGroupBox box;
    QCheckBox check;
    SetGroupBoxMsg(&box, 60);
    SetCheckBoxMsg(&check, 130);
    EXPECT_EQ(box.title(), " Counter ");
    EXPECT_EQ(check.text(), "&Sound");
    EXPECT_EQ(box.font().pointSize(), 8);

    svLangId.Set(1042);
    SetGroupBoxMsg(&box, 60);
    EXPECT_EQ(box.title(), QString::fromUtf8(" 카운터 "));
    EXPECT_EQ(box.font().pointSize(), 9);
    EXPECT_TRUE(box.font().families().contains("Noto Sans CJK KR"));

    // Japanese from the shipped message file; the Korean fallbacks go.
    svLangId.Set(1041);
    LibraryPath = (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data").string();
    FreeLngFile();
    SetGroupBoxMsg(&box, 60);
    EXPECT_EQ(box.title(), QString::fromUtf8(" カウンタ "));
    EXPECT_TRUE(box.font().families().contains("Noto Sans CJK JP"));
    EXPECT_FALSE(box.font().families().contains("Noto Sans CJK KR"));

    svLangId.Set(1033);
    SetGroupBoxMsg(&box, 60);
    EXPECT_FALSE(box.font().families().contains("Noto Sans CJK JP"));
    EXPECT_EQ(box.font().pointSize(), 8);
    FreeLngFile();
    ResetProgramState();
    SvRecord.Clear();
}

TEST(LangCaptions, SettersReachEveryKindOfControl) {
    SvRecord.Clear();
    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(page, "x");
    SetTabSheetMsg(page, 212);
    EXPECT_EQ(tabs.tabText(0), "Common information");
    QLabel label;
    SetLabelMsg(&label, 54);
    EXPECT_EQ(label.text(), "Device Name :");
    QWidget dialog;
    SetLangText(&dialog, "Device information");
    EXPECT_EQ(dialog.windowTitle(), "Device information");
}

}  // namespace
}  // namespace fennick
