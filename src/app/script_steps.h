// The text of a command script (see command_script.h): its lines read into
// steps, and the arguments that are checked before anything runs.
#pragma once

#include <string>
#include <vector>

namespace fennick {

struct ScriptStep {
    int line = 0;
    std::string command;
    std::string argument;
};

// The steps of a script text; false with a message for a line it cannot read.
// A programmer model and the argument of a file command are checked here, so
// that a script with a bad line runs no line at all.
bool ParseCommandScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// The commands whose argument answers a file dialog.
bool IsScriptFileCommand(const std::string& command);

// A programmer model code, "0".."10".
bool ParseScriptModel(const std::string& text, int* model);

// The argument of a file command: a path, or "filter:<n> <path>" for the
// dialog's n-th file type (n from 1). filter is 0 when the argument names none.
struct ScriptFile {
    std::string path;
    int filter = 0;
};
bool ParseScriptFile(const std::string& argument, ScriptFile* file);

}  // namespace fennick
