#include "ui/window_links.h"

namespace fennick {
namespace {

WindowLinks links;

// English texts of the messages that the main window, start-up and the
// product selection show on their own, for a build without the message table.
struct OwnText {
    int n;
    const char* text;
};
constexpr OwnText kOwnTexts[] = {
    {35, "Sec&urity"},
    {76, "Data protect"},
    {80, "Enter supervisor &mode"},
    {81, "Enter production &mode"},
    {180, "START button pressed."},
    {274, "You are in Demo Mode"},
    {275, "DEMO mode"},
    {301, "Select product"},
    {302, "Programmer list"},
};

}  // namespace

WindowLinks& Links() { return links; }
void ResetLinks() { links = WindowLinks{}; }

std::string Msg(int n) {
    if (links.MsgText) return links.MsgText(n);
    for (const OwnText& t : kOwnTexts)
        if (t.n == n) return t.text;
    return {};
}

}  // namespace fennick
