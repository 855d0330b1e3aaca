// Start-up and shutdown of the whole program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/program_folders.h"

namespace fennick {

class InstanceLock;

// Runs the program from the command line to exit; returns the exit code:
// 0 after a normal run or when another instance already runs, -1 after the
// usage box and when the work areas cannot be set up, 2 when a command script
// (app/command_script.h) stopped at a line it could not carry out.
int RunApplication(int argc, char** argv);

// The arguments after the program name, joined by single blanks, as the
// command-line parser reads them.
std::string JoinArguments(const std::vector<std::string>& args);

// Chooses the data, per-user and swap folders (platform/program_folders.h)
// and sets LibraryPath, UserFolder and SwapFolder from them.
ProgramFolders UseProgramFolders(const FolderPlaces& places);

// Settings values that steer the program, checked after the settings file was
// read: a model code that no programmer has, a language choice or port index
// out of range falls back to its default, and a stored data folder that holds
// no data file of the edition gives way to the one chosen at start.
void CheckLoadedSettings(int editionModel, const std::string& dataFolder);

// After the main window exists: caption, programmer connection, the current
// device or, on a first run, the product choice and the factory values. The
// product prompt returns false when the user closed it without a choice.
void PostStartUp(const std::function<bool()>& productPrompt);

// After the message loop: editors closed, programmer released, the settings
// file written back (never by a gang child), the work areas freed and the
// instance lock given up.
void ShutDown(InstanceLock* lock);

}  // namespace fennick
