// Option dialogs and routines of the simple PLDs.
#include "app/family_options.h"

namespace fennick {

void RegisterPldOptions() {}

}  // namespace fennick
