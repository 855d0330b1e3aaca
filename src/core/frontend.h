// Everything that the user sees goes through Frontend: log lines, the debug
// trace, questions, message boxes, progress and status panels. The layers below
// the user interface call it and never touch a widget. The Qt form hands each
// call to the user-interface thread; the test form records the calls and
// answers questions from a script.
#pragma once

#include <string>
#include <string_view>

namespace fennick {

enum class LogStyle { Normal, Red, Courier };
enum class BoxIcon { Information, Warning, Error };

class Frontend {
public:
    virtual ~Frontend() = default;

    // Main log.
    virtual void AppendLog(std::string_view line, LogStyle style) = 0;
    virtual void ReplaceLastLog(std::string_view line) = 0;
    virtual void RemoveLastLog() = 0;
    // Line `index` (0 = first) of the main log; a frontend that cannot reach
    // an earlier line changes the last one.
    virtual void ReplaceLog(int index, std::string_view line) {
        (void)index;
        ReplaceLastLog(line);
    }
    virtual void RemoveLog(int index) {
        (void)index;
        RemoveLastLog();
    }

    // Debug trace: lines are kept only while the trace window is visible.
    virtual bool TraceVisible() const = 0;
    virtual void AppendTrace(std::string_view line) = 0;

    // Questions and boxes. AskYesNo returns true for Yes.
    virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption, BoxIcon icon) = 0;

    // Progress bar (0..100) and the status panels (0: percent, 1: address or
    // time, 2: the ESC hint while an operation runs).
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusText(int panel, std::string_view text) = 0;

    // The menus follow the current device and the busy flag.
    virtual void EnableMenus() = 0;

    // The desktop's notification sound: the default beep for a success, the
    // exclamation sound otherwise.
    virtual void Beep(bool success) { (void)success; }
};

// The frontend in force. Until one is installed, a quiet one that answers No
// and shows nothing stands in.
Frontend& Ui();
void SetFrontend(Frontend* frontend);

}  // namespace fennick
