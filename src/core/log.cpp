#include "core/log.h"

#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/services.h"

namespace fennick {

namespace {
int lineCount = 0;
int& Count() { return lineCount; }
}  // namespace

void ResetLogLineCount() { lineCount = 0; }

// Lines are kept whole, however long: nothing downstream has a fixed size. A
// text of several lines (a device's note) goes in line by line, so that the
// count stays the window's and a result line set at a mark lands on its own.
void LogLineUnechoed(std::string_view text, LogStyle style) {
    for (;;) {
        const std::size_t end = text.find('\n');
        Ui().AppendLog(text.substr(0, end), style);
        ++Count();
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void LogLine(std::string_view text, LogStyle style) {
    LogLineUnechoed(text, style);
    if (SerialRemote == 1 && Svc().SerialEcho) Svc().SerialEcho(text);
}

void LogReplaceLine(std::string_view text) { Ui().ReplaceLastLog(text); }

int RemoveLogLines(int n) {
    for (int i = 0; i < n; ++i) Ui().RemoveLastLog();
    int& count = Count();
    count = n >= count ? 0 : count - n;
    return n;
}

int LogLineCount() { return Count(); }

void LogSetLineAt(int index, std::string_view text) {
    const int lineCount = Count();
    if (index < 0 || index >= lineCount) {
        LogLine(text);
    } else if (index == lineCount - 1) {
        Ui().ReplaceLastLog(text);
    } else {
        Ui().ReplaceLog(index, text);
    }
}

void LogRemoveLineAt(int index) {
    int& lineCount = Count();
    if (index < 0 || index >= lineCount) return;
    if (index == lineCount - 1) {
        Ui().RemoveLastLog();
    } else {
        Ui().RemoveLog(index);
    }
    --lineCount;
}

bool TraceActive() { return !AutoMode && Ui().TraceVisible(); }

void TraceLine(std::string_view text) {
    if (!TraceActive()) return;
    Ui().AppendTrace(text);
}

int AskYesNo(std::string_view text) {
    if (AutoMode) {
        LogPrintf("%s", std::string(text.substr(0, text.find('\n'))));
        return 1;
    }
    return Ui().AskYesNo(text, "Warning") ? 1 : -1;
}

void LogIdCompare(int chipMfgId, int chipDevId) {
    LogPrintf("Chip Mfg Id:%04Xh, Dev Id:%04Xh", chipMfgId, chipDevId);
    LogPrintf("Data Mfg Id:%04Xh, Dev Id:%04Xh", *OpIn().MfgId, *OpIn().DevId);
    LogPrintf("%s", std::string(43, '-'));
}

void EnableMainMenus() { Ui().EnableMenus(); }

bool IsHexKey(int key) {
    return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F') || key == 8;
}

}  // namespace fennick
