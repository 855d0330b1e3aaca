// The main window's commands by the names of their menu items ("SmLoad",
// "SmSelect", ...). The window's menus, tool buttons and shortcut keys run a
// command by name; the module that implements a command registers it at
// start-up. A command that nobody registered reports "not available".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fennick {

using CommandHandler = std::function<void()>;

void RegisterCommand(std::string_view name, CommandHandler handler);
bool HasCommand(std::string_view name);
// Runs the command; logs "<name> not available" and returns false when no
// handler is registered.
bool RunCommand(std::string_view name);
// Removes every registration (tests).
void ClearCommands();

}  // namespace fennick
