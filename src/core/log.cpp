#include "core/log.h"

#include "core/program_state.h"

namespace fennick {
namespace {

constexpr std::size_t kLogLineMax = 9999;
constexpr std::size_t kTraceLineMax = 999;

std::string_view Cut(std::string_view text, std::size_t max) { return text.substr(0, std::min(text.size(), max)); }

}  // namespace

void LogLine(std::string_view text, LogStyle style) { Ui().AppendLog(Cut(text, kLogLineMax), style); }

void LogReplaceLine(std::string_view text) { Ui().ReplaceLastLog(Cut(text, kLogLineMax)); }

int RemoveLogLines(int n) {
    for (int i = 0; i < n; ++i) Ui().RemoveLastLog();
    return n;
}

void TraceLine(std::string_view text) {
    if (AutoMode || !Ui().TraceVisible()) return;
    Ui().AppendTrace(Cut(text, kTraceLineMax));
}

int AskYesNo(std::string_view text) {
    if (AutoMode) {
        LogPrintf("%s", std::string(text.substr(0, text.find('\n'))));
        return 1;
    }
    return Ui().AskYesNo(text, "Warning") ? 1 : -1;
}

}  // namespace fennick
