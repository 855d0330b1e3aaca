// Each logic number and each chip-model prefix is registered once: a second
// registration would silently replace the first in an order set by the link.
#include <gtest/gtest.h>

#include "sim/chip_model.h"
#include "sim/latch_logic.h"
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

TEST(SimRegistry, NoNumberOrPrefixIsRegisteredTwice) {
    // The registrars of every family are linked in.
    ASSERT_NE(MakeChipModel("AT28C256"), nullptr);
    ASSERT_NE(MakeLatchLogic(40), nullptr);
    for (const auto& [generation, number] : RepeatedLogicNumbers())
        ADD_FAILURE() << "logic " << number << " of generation " << generation << " registered twice";
    for (int number : RepeatedLatchLogicNumbers()) ADD_FAILURE() << "latch logic " << number << " registered twice";
    for (const auto& prefix : RepeatedChipModelPrefixes())
        ADD_FAILURE() << "chip model prefix \"" << prefix << "\" registered twice";
}

}  // namespace
}  // namespace fennick::sim
