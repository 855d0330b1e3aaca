// Encryption routines that belong to an algorithm's record for the USB
// programmers where they differ from the parallel-port one (the sequencer's
// encryption step takes them first on the USB models).
#pragma once

#include "engine/operations.h"

namespace fennick {

void RegisterUsbEncryptRoutine(int algo, EncryptRoutine routine);

}  // namespace fennick
