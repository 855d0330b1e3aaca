// The captions of the main window in the current language: menu titles, menu
// items, panel captions and tool-button hints, by the object names of the
// window's items. The window applies them after it is built and after every
// language change.
#pragma once

#include <span>
#include <string>

class QObject;

namespace fennick {

enum class CaptionKind {
    Text,  // menu title, item text, group-box title or label text
    Hint,  // tool tip of a tool button
};

// Stands for the supervisor item, whose message follows the production mode.
inline constexpr int kMsgSupervisorItem = -1;

struct MainCaption {
    const char* object;  // object name of the menu, action, box, label or button
    int msgNo;
    CaptionKind kind;
    const char* format;  // "%s" or a hint with its shortcut key, "%s (F7)"
};

std::span<const MainCaption> MainCaptions();
// The caption's text in the current language.
std::string MainCaptionText(const MainCaption& caption);
// Captions every named object below root (menus, actions, group boxes, labels,
// buttons); names that root does not hold are passed over.
void ApplyMainMenuCaptions(QObject* root);

}  // namespace fennick
