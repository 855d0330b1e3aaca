// Production mode: an operator without the supervisor password may only run
// the auto chain, load projects, save logs and use gang mode. This module
// holds the rules that the main window applies to its menus, the switch
// between the modes, and the counters' reset.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace fennick {

bool InProductionMode();

// What the main window's EnableMenus turns off in production mode (menu
// items by name, tool buttons by name) and what it hides.
std::span<const char* const> ProductionDisabledItems();
std::span<const char* const> ProductionDisabledTools();
std::span<const char* const> ProductionHiddenItems();

// The supervisor-mode item: its caption (message number) and whether it is
// enabled; and whether "Set password" is enabled.
struct SupervisorItemState {
    int captionMsg;
    bool enabled;
    bool setPasswordEnabled;
};
SupervisorItemState SupervisorItems();

// Switches between production and supervisor mode with the password typed
// into the supervisor-mode dialog, which shows the two refusals.
enum class ModeSwitch { EmptyPassword, WrongPassword, Switched };
ModeSwitch SwitchProductionMode(std::string_view password);

// The two dialogs are opened through these; empty slots report "not available".
void SetSupervisorDialogs(std::function<void()> supervisorMode, std::function<void()> setPassword);

void SmSupervisorModeClick();
void SmSetPasswordClick();
// The counters' reset button.
void SpeedButtonCounterClick();
void RegisterProductionCommands();

}  // namespace fennick
