#include "support/recording_frontend.h"

namespace fennick::test {

void RecordingFrontend::AppendLog(std::string_view line, LogStyle style) {
    std::lock_guard lock(mutex);
    log.emplace_back(line);
    logStyles.push_back(style);
}

void RecordingFrontend::ReplaceLastLog(std::string_view line) {
    std::lock_guard lock(mutex);
    if (!log.empty()) {
        log.pop_back();
        logStyles.pop_back();
    }
    log.emplace_back(line);
    logStyles.push_back(LogStyle::Normal);
}

void RecordingFrontend::Beep(bool success) {
    std::lock_guard lock(mutex);
    beeps.push_back(success);
}

void RecordingFrontend::RemoveLastLog() {
    std::lock_guard lock(mutex);
    if (!log.empty()) {
        log.pop_back();
        logStyles.pop_back();
    }
}

void RecordingFrontend::ReplaceLog(int index, std::string_view line) {
    std::lock_guard lock(mutex);
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= log.size()) return;
    log[i] = std::string(line);
    logStyles[i] = LogStyle::Normal;
}

void RecordingFrontend::RemoveLog(int index) {
    std::lock_guard lock(mutex);
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= log.size()) return;
    log.erase(log.begin() + index);
    logStyles.erase(logStyles.begin() + index);
}

void RecordingFrontend::AppendTrace(std::string_view line) {
    std::lock_guard lock(mutex);
    trace.emplace_back(line);
}

bool RecordingFrontend::AskYesNo(std::string_view text, std::string_view) {
    std::lock_guard lock(mutex);
    questions.emplace_back(text);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingFrontend::ShowMessage(std::string_view text, std::string_view caption, BoxIcon icon) {
    std::lock_guard lock(mutex);
    boxes.push_back({std::string(text), std::string(caption), icon});
}

void RecordingFrontend::SetProgress(int percent) {
    std::lock_guard lock(mutex);
    progress.push_back(percent);
}

void RecordingFrontend::SetStatusText(int panel, std::string_view text) {
    std::lock_guard lock(mutex);
    if (panel == 0 || panel == 1) status[panel] = std::string(text);
}

bool RecordingFrontend::LogHas(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& l : log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string RecordingFrontend::LogText() const {
    std::lock_guard lock(mutex);
    std::string all;
    for (const auto& l : log) all += l + "\n";
    return all;
}

}  // namespace fennick::test
