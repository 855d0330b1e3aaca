// A script of main-window commands, for driving the whole program from a test:
// FENNICK_SCRIPT names a text file of lines "<command> [argument]", run in
// order through the ordinary command registry once start-up has ended. An
// argument answers the dialog that the command opens: a path for the file,
// project and log dialogs (written "filter:<n> <path>" to pick the dialog's n-th
// file type), a device name for "SmSelect", a programmer model code
// for "SmSelectProduct" (also the first-run choice when it is the first line).
// A line that cannot be carried out stops the script and ends the program
// with exit code 2. Blank lines and lines starting with '#' are skipped.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/script_steps.h"

class QWidget;

namespace fennick {

class CommandScript : public QObject {
public:
    // The script that FENNICK_SCRIPT names, or null when it is not set. A
    // script that cannot be read is reported and gives an empty script that
    // ends the program at once.
    static std::unique_ptr<CommandScript> FromEnvironment();
    explicit CommandScript(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

    // The first-run product prompt: when the script opens with
    // "SmSelectProduct <model>", the dialog is answered with that model.
    bool AnswerProductPrompt(QWidget* owner);
    // Runs the remaining steps from the event loop, each after the previous
    // one and any operation it started have ended.
    void Start();

private:
    void Next();
    bool Run(const ScriptStep& step);
    void Fail(const ScriptStep& step, const std::string& why);

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
    bool started_ = false;
};

}  // namespace fennick
