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

// A name with rows of several loader records gets the model of one record's
// target only on that record's rows; a row not known, or a model that does
// not look at the record, seats as before.
TEST(SimRegistry, ARecordsTargetSeatsOnlyOnItsRecordsRows) {
    struct Case {
        const char* name;
        int algo;
        bool seated;
    };
    const Case cases[] = {
        {"MC68HC705C4A", 130, true}, {"MC68HC705C4A", 135, false}, {"MC68HC705C8", 130, true},
        {"MC68HC705C8", 139, false}, {"MC68HC705C9A", 130, true},  {"MC68HC705C9A", 143, false},
        {"MC68HC705C8A", 142, false}, {"MC68HC705C8", 0, true},    {"AT28C256", 139, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSeatedChip(c.name, 0, c.algo) != nullptr, c.seated) << c.name << " on record " << c.algo;
}

}  // namespace
}  // namespace fennick::sim
