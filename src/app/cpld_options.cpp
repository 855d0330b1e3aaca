// Option dialogs and routines of the CPLDs.
#include "app/family_options.h"

namespace fennick {

void RegisterCpldOptions() {}

}  // namespace fennick
