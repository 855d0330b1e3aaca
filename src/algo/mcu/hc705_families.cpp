#include "algo/mcu/hc705_families.h"

#include "algo/mcu/hc705_feed.h"
#include "algo/mcu/hc705_j1.h"
#include "algo/mcu/hc705_loader.h"

namespace fennick {

void RegisterHc705Families() {
    RegisterHc705Loaders();
    RegisterHc705Feed();
    RegisterHc705J1();
}

}  // namespace fennick
