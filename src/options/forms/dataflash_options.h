// The USB DataFlash family's part of the common option dialog.
#pragma once

namespace fennick {

void RegisterDataFlashOptions();

}  // namespace fennick
