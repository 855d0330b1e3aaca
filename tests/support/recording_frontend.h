// A frontend for tests: records log lines, trace lines, boxes, progress and
// result sounds, and answers Yes/No questions from a script (No once the
// script runs out).
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/frontend.h"
#include "core/progress.h"

namespace fennick::test {

class RecordingFrontend : public Frontend {
public:
    RecordingFrontend() { SetFrontend(this); }
    ~RecordingFrontend() override { SetFrontend(nullptr); }

    void AppendLog(std::string_view line, LogStyle style) override;
    void ReplaceLastLog(std::string_view line) override;
    void RemoveLastLog() override;
    void ReplaceLog(int index, std::string_view line) override;
    void RemoveLog(int index) override;
    bool TraceVisible() const override { return traceVisible; }
    void AppendTrace(std::string_view line) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void ShowMessage(std::string_view text, std::string_view caption, BoxIcon icon) override;
    void SetProgress(int percent) override;
    void SetStatusText(int panel, std::string_view text) override;
    void EnableMenus() override { ++enableMenusCalls; }
    void Beep(bool success) override;

    // True when some log line contains the text.
    bool LogHas(std::string_view text) const;
    std::string LogText() const;

    struct Box {
        std::string text, caption;
        BoxIcon icon;
    };
    mutable std::mutex mutex;
    std::vector<std::string> log;
    std::vector<LogStyle> logStyles;
    std::vector<std::string> trace;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // popped by AskYesNo
    std::vector<Box> boxes;
    std::vector<int> progress;
    std::string status[2];
    std::vector<bool> beeps;  // true for the success sound
    bool traceVisible = false;
    int enableMenusCalls = 0;
};

// Presses ESC when a trace line starting with `prefix` appears, and answers
// Yes to the questions that follow ("Abort?").
struct EscOnTrace : RecordingFrontend {
    explicit EscOnTrace(std::string prefix) : prefix(std::move(prefix)) {
        traceVisible = true;
        answers.assign(8, true);
    }
    void AppendTrace(std::string_view line) override {
        RecordingFrontend::AppendTrace(line);
        if (line.starts_with(prefix)) AbortReq = 1;
    }
    std::string prefix;
};

// Presses ESC at the first progress above `above` % (0 unless given), and
// answers Yes to the questions that follow.
struct EscOnProgress : RecordingFrontend {
    explicit EscOnProgress(int above = 0) : above(above) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent > above && !pressed) AbortReq = pressed = 1;
    }
    int above;
    int pressed = 0;
};

}  // namespace fennick::test
