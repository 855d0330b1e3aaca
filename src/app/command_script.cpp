#include "app/command_script.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/log.h"
#include "core/program_state.h"
#include "platform/file_io.h"
#include "ui/commands.h"
#include "ui/file_commands.h"
#include "ui/select_device_dialog.h"
#include "ui/select_product.h"

namespace fennick {
namespace {

constexpr std::uint64_t kMaxScriptBytes = 1u << 20;
constexpr int kPollMs = 10;
constexpr int kDialogWaitMs = 10000;
constexpr int kScriptFailed = 2;

// Calls `answer` from inside the event loop of the next modal dialog that
// opens while `run` runs; false when none opened.
bool WithDialogAnswer(const std::function<void(QWidget*)>& answer, const std::function<void()>& run) {
    bool answered = false;
    int waited = 0;
    QTimer timer;
    timer.setInterval(kPollMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        waited += kPollMs;
        if (!modal && waited < kDialogWaitMs) return;
        timer.stop();
        if (!modal) return;
        answered = true;
        answer(modal);
    });
    timer.start();
    run();
    timer.stop();
    return answered;
}

// Chooses a model in the product dialog and confirms it.
bool AnswerProduct(QWidget* modal, int model) {
    auto* dialog = qobject_cast<TFormSelectProduct*>(modal);
    if (!dialog) return false;
    for (std::size_t i = 0; i < kProductChoices.size(); ++i) {
        if (kProductChoices[i].model != model) continue;
        dialog->Button(static_cast<int>(i))->setChecked(true);
        dialog->BitBtnOk->click();
        return true;
    }
    dialog->reject();
    return false;
}

// Types the device name into the selection window's search box, then, maker
// by maker of those the search found, walks the device list down to the
// device of exactly that name and confirms it.
bool AnswerSelect(QWidget* modal, const std::string& name) {
    auto* dialog = qobject_cast<TFormSelDev*>(modal);
    if (!dialog) return false;
    auto* find = dialog->findChild<QLineEdit*>(QStringLiteral("findEdit"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* makers = dialog->findChild<QListWidget*>(QStringLiteral("mfgList"));
    if (!find || !ok || !makers) {
        dialog->reject();
        return false;
    }
    find->setText(QString::fromStdString(name));
    for (int maker = 0; maker < makers->count(); ++maker) {
        makers->setCurrentRow(maker);
        int last = -2;
        for (int index = dialog->SelectedIndex(); index != last; index = dialog->SelectedIndex()) {
            if (index >= 0 && static_cast<std::size_t>(index) < DeviceList.size() && DeviceList[index].Name == name) {
                ok->click();
                return true;
            }
            last = index;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(find, &down);
        }
    }
    dialog->reject();
    return false;
}

}  // namespace

std::unique_ptr<CommandScript> CommandScript::FromEnvironment() {
    const char* path = std::getenv("FENNICK_SCRIPT");
    if (!path || !*path) return nullptr;
    std::vector<ScriptStep> steps;
    std::string error;
    IoError io;
    auto bytes = ReadWholeFile(path, kMaxScriptBytes, &io);
    if (!bytes) {
        error = io.text;
    } else {
        ParseCommandScript(std::string(bytes->begin(), bytes->end()), &steps, &error);
    }
    auto script = std::make_unique<CommandScript>(std::move(steps));
    if (!error.empty()) {
        std::fprintf(stderr, "Command script %s: %s\n", path, error.c_str());
        script->failed_ = true;
    }
    return script;
}

bool CommandScript::AnswerProductPrompt(QWidget* owner) {
    if (failed_ || next_ >= steps_.size() || steps_[next_].command != "SmSelectProduct" ||
        steps_[next_].argument.empty())
        return ShowSelectProduct(owner);
    const ScriptStep& step = steps_[next_++];
    int model = 0;
    ParseScriptModel(step.argument, &model);
    bool chosen = false;
    bool answered = WithDialogAnswer([&](QWidget* modal) { chosen = AnswerProduct(modal, model); },
                                     [&] { ShowSelectProduct(owner); });
    if (!answered || !chosen || HwModel != model) {
        Fail(step, "the product dialog did not take the model");
        return false;
    }
    return true;
}

void CommandScript::Start() {
    started_ = true;
    if (failed_) {
        QTimer::singleShot(0, [] { QApplication::exit(kScriptFailed); });
        return;
    }
    QTimer::singleShot(0, this, [this] { Next(); });
}

void CommandScript::Next() {
    if (failed_ || next_ >= steps_.size()) return;
    // Each step waits for the operation or load that the previous one started.
    if (Busy != 0) {
        QTimer::singleShot(kPollMs, this, [this] { Next(); });
        return;
    }
    const ScriptStep& step = steps_[next_];
    if (QWidget* modal = QApplication::activeModalWidget()) {
        Fail(step, "a dialog is open: " + modal->windowTitle().toStdString());
        return;
    }
    ++next_;
    if (!Run(step)) return;
    QTimer::singleShot(0, this, [this] { Next(); });
}

bool CommandScript::Run(const ScriptStep& step) {
    const std::string& arg = step.argument;
    if (arg.empty()) {
        if (!RunCommand(step.command)) {
            Fail(step, "no such command");
            return false;
        }
        return true;
    }
    if (IsScriptFileCommand(step.command)) {
        // "filter:<n> <path>" picks the dialog's n-th file type, as a user would.
        ScriptFile file;
        if (!ParseScriptFile(arg, &file)) {
            Fail(step, "a file type needs its number and a path");
            return false;
        }
        const std::string& path = file.path;
        const int filter = file.filter;
        bool asked = false;
        SetFileDialog([&](const FileDialogRequest& r) -> std::optional<FileDialogChoice> {
            asked = true;
            return FileDialogChoice{path, filter > 0 ? filter : r.filterIndex};
        });
        SetProjectDialog([](std::string&, std::string&) { return true; });
        RunCommand(step.command);
        SetFileDialog(nullptr);
        SetProjectDialog(nullptr);
        const bool done = step.command == "SmLoad"   ? CurFileName == path
                          : step.command == "SmSave" ? SavedFileName == path
                                                     : asked;
        if (!asked || !done) {
            Fail(step, asked ? "the command did not succeed" : "the command asked for no file");
            return false;
        }
        return true;
    }
    bool chosen = false;
    bool answered = false;
    if (step.command == "SmSelect") {
        answered = WithDialogAnswer([&](QWidget* modal) { chosen = AnswerSelect(modal, arg); },
                                    [&] { RunCommand(step.command); });
        chosen = chosen && CurDevName == arg;
    } else if (step.command == "SmSelectProduct") {
        int model = 0;
        ParseScriptModel(arg, &model);
        answered = WithDialogAnswer([&](QWidget* modal) { chosen = AnswerProduct(modal, model); },
                                    [&] { RunCommand(step.command); });
        chosen = chosen && HwModel == model;
    } else {
        Fail(step, "the command takes no argument");
        return false;
    }
    if (!answered || !chosen) {
        Fail(step, answered ? "the dialog did not take \"" + arg + "\"" : "the command opened no dialog");
        return false;
    }
    return true;
}

void CommandScript::Fail(const ScriptStep& step, const std::string& why) {
    failed_ = true;
    const std::string text = fmt::sprintf("Command script line %d (%s): %s", step.line, step.command, why);
    std::fprintf(stderr, "%s\n", text.c_str());
    LogPrintfRed("%s", text);
    if (started_) QTimer::singleShot(0, [] { QApplication::exit(kScriptFailed); });
}

}  // namespace fennick
