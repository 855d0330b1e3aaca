#include "core/sv_record.h"

namespace fennick {

SvImage SvRecord;

}  // namespace fennick
