// Registers the algorithm records and device rows of the simple PLDs (GAL and PAL kinds).
#pragma once

namespace fennick {

void RegisterPldFamilies();

}  // namespace fennick
