// Command scripts (FENNICK_SCRIPT): the whole text through the script reader.
// What it accepts must read exactly as the text's lines say, and written back
// it must read the same; a refusal names the first line it cannot carry out,
// and every line before that one reads on its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_steps.h"
#include "fuzz_input.h"

using namespace fennick;

namespace {

[[noreturn]] void Fail(const char* what, int line) {
    std::fprintf(stderr, "%s (line %d)\n", what, line);
    std::abort();
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0;;) {
        const std::size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) return lines;
        pos = end + 1;
    }
}

std::string_view Trim(std::string_view s, std::string_view blanks = " \t\r") {
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool Same(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || a[i].command != b[i].command || a[i].argument != b[i].argument) return false;
    return true;
}

void CheckStep(const ScriptStep& step, std::string_view line) {
    const std::string_view s = Trim(line);
    if (step.command.empty() || step.command.find_first_of(" \t\n") != std::string::npos || step.command[0] == '#')
        Fail("a command that is no word", step.line);
    if (s.substr(0, step.command.size()) != step.command) Fail("the command is not the line's first word", step.line);
    const std::string_view rest = s.substr(step.command.size());
    if (step.argument.empty()) {
        if (!Trim(rest).empty()) Fail("a line's argument was lost", step.line);
    } else {
        if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) Fail("no blank before the argument", step.line);
        if (Trim(rest) != step.argument) Fail("the argument is not the rest of the line", step.line);
    }
    if (step.command == "SmSelectProduct" && !step.argument.empty()) {
        // Digits only, naming 0..10.
        int model = -1;
        long value = 0;
        const bool digits = step.argument.find_first_not_of("0123456789") == std::string::npos;
        for (char c : step.argument)
            if (digits && value <= 10) value = value * 10 + (c - '0');
        if (!ParseScriptModel(step.argument, &model) || !digits || value != model || model > 10)
            Fail("an accepted model is not the number the line names", step.line);
    }
    if (IsScriptFileCommand(step.command) && !step.argument.empty()) {
        ScriptFile file;
        if (!ParseScriptFile(step.argument, &file)) Fail("an accepted file argument does not read", step.line);
        if (file.path.empty() || file.filter < 0) Fail("a file argument without a path", step.line);
        if (file.filter == 0 && file.path != step.argument) Fail("a plain path was altered", step.line);
        if (file.filter > 0) {
            if (step.argument.rfind("filter:", 0) != 0) Fail("a file type from nowhere", step.line);
            ScriptFile again;
            if (!ParseScriptFile("filter:" + std::to_string(file.filter) + " " + file.path, &again) ||
                again.filter != file.filter || again.path != file.path)
                Fail("a file type and path written back read differently", step.line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = Lines(text);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ParseCommandScript(text, &steps, &error)) {
        int line = 0;
        if (std::sscanf(error.c_str(), "line %d:", &line) != 1 || line < 1 ||
            static_cast<std::size_t>(line) > lines.size())
            Fail("a refusal that names no line of the text", line);
        // The lines before the refused one read; the refused one alone does not.
        std::size_t start = 0;
        for (int i = 1; i < line; ++i) start += lines[static_cast<std::size_t>(i - 1)].size() + 1;
        std::vector<ScriptStep> before;
        std::string why;
        if (!ParseCommandScript(text.substr(0, start), &before, &why)) Fail("the refusal is not the first bad line", line);
        if (ParseCommandScript(std::string(lines[static_cast<std::size_t>(line - 1)]), &before, &why))
            Fail("the refused line reads on its own", line);
        return 0;
    }

    int last = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        if (next < steps.size() && steps[next].line == number) {
            CheckStep(steps[next], lines[i]);
            last = number;
            ++next;
            continue;
        }
        const std::string_view s = Trim(lines[i]);
        if (!s.empty() && s[0] != '#') Fail("a line that is neither a step nor blank nor a comment", number);
    }
    if (next != steps.size()) Fail("steps out of order or past the text", last);

    // Written back one step a line, at the line it came from.
    std::string back;
    int at = 1;
    for (const ScriptStep& step : steps) {
        for (; at < step.line; ++at) back += '\n';
        back += step.command;
        if (!step.argument.empty()) back += " " + step.argument;
    }
    std::vector<ScriptStep> again;
    if (!ParseCommandScript(back, &again, &error) || !Same(steps, again)) Fail("a script written back reads differently", 0);
    return 0;
}
