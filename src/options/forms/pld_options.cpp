// Option dialogs and routines of the simple PLDs.
#include "options/forms/family_options.h"

namespace fennick {

void RegisterPldOptions() {}

}  // namespace fennick
