#include "app/script_steps.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "core/log.h"

namespace fennick {
namespace {

constexpr const char* kBlanks = " \t";

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// A decimal number of digits only that fits an int.
bool ParseCount(const std::string& text, long low, long high, int* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool IsScriptFileCommand(const std::string& c) {
    return c == "SmLoad" || c == "SmSave" || c == "SmLoadProject" || c == "SmSaveProject" || c == "SmLogSave" ||
           c == "SmAllMessageSave";
}

bool ParseScriptModel(const std::string& text, int* model) { return ParseCount(text, 0, 10, model); }

bool ParseScriptFile(const std::string& argument, ScriptFile* file) {
    static constexpr std::string_view kFilter = "filter:";
    if (argument.rfind(kFilter, 0) != 0) {
        file->path = argument;
        file->filter = 0;
        return !argument.empty();
    }
    const auto blank = argument.find_first_of(kBlanks);
    if (blank == std::string::npos) return false;
    int filter = 0;
    if (!ParseCount(argument.substr(kFilter.size(), blank - kFilter.size()), 1, INT_MAX, &filter)) return false;
    std::string path = Trimmed(argument.substr(blank));
    if (path.empty()) return false;
    file->path = std::move(path);
    file->filter = filter;
    return true;
}

bool ParseCommandScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
    steps->clear();
    std::size_t pos = 0;
    for (int line = 1; pos <= text.size(); ++line) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string s = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (s.empty() || s[0] == '#') continue;
        ScriptStep step;
        step.line = line;
        const auto blank = s.find_first_of(kBlanks);
        step.command = s.substr(0, blank);
        if (blank != std::string::npos) step.argument = Trimmed(s.substr(blank));
        if (step.command == "SmSelectProduct" && !step.argument.empty()) {
            int model = 0;
            if (!ParseScriptModel(step.argument, &model)) {
                *error = fmt::sprintf("line %d: \"%s\" is no programmer model", line, step.argument);
                return false;
            }
        }
        if (IsScriptFileCommand(step.command) && !step.argument.empty()) {
            ScriptFile file;
            if (!ParseScriptFile(step.argument, &file)) {
                *error = fmt::sprintf("line %d: \"%s\": a file type needs its number and a path", line,
                                      step.argument);
                return false;
            }
        }
        steps->push_back(std::move(step));
    }
    return true;
}

}  // namespace fennick
