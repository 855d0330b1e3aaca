// The current device as the data-file readers and writers see it.
#pragma once

#include "buffer/file_device.h"

namespace fennick {

// Filled from CurDev, SubAlgo, SubAlgo1, the package table, DevType and the
// current maker and device names.
FileDevice CurFileDevice();

}  // namespace fennick
