#include "ui/window_links.h"

namespace fennick {
namespace {

WindowLinks links;

}  // namespace

WindowLinks& Links() { return links; }
void ResetLinks() { links = WindowLinks{}; }

}  // namespace fennick
