// Option dialogs and routines of the CPLDs.
#include "options/forms/family_options.h"

namespace fennick {

void RegisterCpldOptions() {}

}  // namespace fennick
