// The debug-port target core on its own: the three unlock-key policies, the
// protection byte in either sense, and programming and erasing by regions.
#include "sim/chips/debug_port_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

DebugPortKind TwoRegionKind() {
    DebugPortKind k;
    k.regions = {
        {.start = 0x1000, .size = 0x100, .image = 0, .kind = DebugMemory::Flash, .eraseBlock = 0x40},
        {.start = 0x4800, .size = 0x10, .image = 0x100, .kind = DebugMemory::Option, .openWhenProtected = true}};
    k.imageSize = 0x110;
    k.readLock = {.taken = DebugSecurity::Taken::Always, .at = 0x4800, .mask = 0x03, .open = 0x02, .reads = 0x5A};
    k.keys = {{.keys = {0x11, 0x22}, .count = 2, .policy = DebugKey::Policy::Restart},
              {.keys = {0x11, 0x22}, .count = 2, .policy = DebugKey::Policy::Strict},
              {.keys = {0x11, 0x22}, .count = 2, .policy = DebugKey::Policy::Once}};
    return k;
}

// Each write sequence and whether the key of each policy is unlocked after it.
TEST(DebugPortCore, KeyPoliciesDifferOnlyWhereTheyShould) {
    struct Case {
        std::vector<std::uint8_t> writes;
        bool restart, strict, once;
    };
    const Case cases[] = {
        {{0x11, 0x22}, true, true, true},         {{0x22}, false, false, false},
        {{0x11, 0x11, 0x22}, true, false, false},  // the first key again starts a new try, or ends it
        {{0x11, 0x22, 0x11}, true, false, true},   // a key past the sequence: only the strict one drops
        {{0x11, 0x22, 0x33}, false, false, true},  // a wrong one: the once-key holds until reset
        {{0x33, 0x11, 0x22}, true, true, false},   // a wrong first key locks the once-key
    };
    for (const Case& c : cases) {
        DebugPortTarget t(TwoRegionKind());
        for (std::size_t i = 0; i < 3; ++i)
            for (std::uint8_t w : c.writes) t.Key(i, w);
        const std::string what = ::testing::PrintToString(c.writes);
        EXPECT_EQ(t.Unlocked(0), c.restart) << what;
        EXPECT_EQ(t.Unlocked(1), c.strict) << what;
        EXPECT_EQ(t.Unlocked(2), c.once) << what;
        t.LockAll();
        t.Key(2, 0x11);
        t.Key(2, 0x22);
        EXPECT_TRUE(t.Unlocked(2)) << "a reset lets the once-key start again after " << what;
    }
}

TEST(DebugPortCore, ProtectionHidesAndRefusesAllButTheOpenRegion) {
    DebugPortTarget t(TwoRegionKind());
    EXPECT_TRUE(t.ReadProtected()) << "an erased protection byte protects in this sense";
    t.ProgramCell(0x4800, 0x02, nullptr, DebugProgram::Replace);
    ASSERT_TRUE(t.ProgramCell(0x1010, 0x0F, nullptr));
    EXPECT_EQ(t.ReadMemory(0x1010, nullptr), 0x0F) << "programming clears bits of the erased FFh";
    EXPECT_FALSE(t.ReadProtected());

    t.ProgramCell(0x4800, 0x00, nullptr);  // the low bits no longer 10b
    EXPECT_TRUE(t.ReadProtected());
    EXPECT_EQ(t.ReadMemory(0x1010, nullptr), 0x5A);
    EXPECT_FALSE(t.ProgramCell(0x1011, 0x00, nullptr));
    EXPECT_EQ(t.ReadMemory(0x4800, nullptr), 0x00) << "the option region stays open";
    EXPECT_EQ(t.ReadMemory(0x2000, nullptr), 0x00) << "outside every region";

    // The sense turned round: the same byte now leaves the part open.
    DebugPortKind inverted = TwoRegionKind();
    inverted.readLock.openUnlessEqual = true;
    DebugPortTarget u(inverted);
    u.ProgramCell(0x4800, 0x00, nullptr);
    EXPECT_FALSE(u.ReadProtected());
}

TEST(DebugPortCore, EraseByBlockOrKindAndTheStuckBit) {
    DebugPortTarget t(TwoRegionKind());
    t.ProgramCell(0x4800, 0x02, nullptr, DebugProgram::Replace);  // open
    for (std::uint32_t a = 0x1000; a < 0x1100; ++a) t.ProgramCell(a, 0x00, nullptr);
    t.ProgramCell(0x4801, 0x00, nullptr);
    t.EraseBlockAt(0x1045);
    EXPECT_EQ(t.Array()[0x3F], 0x00);
    EXPECT_EQ(t.Array()[0x40], 0xFF);
    EXPECT_EQ(t.Array()[0x7F], 0xFF);
    EXPECT_EQ(t.Array()[0x80], 0x00);
    EXPECT_FALSE(t.Blank(DebugMemory::Flash));
    t.EraseAll({DebugMemory::Flash});
    EXPECT_TRUE(t.Blank(DebugMemory::Flash));
    EXPECT_EQ(t.Array()[0x101], 0x00) << "the option region is another kind";

    DebugPortKind stuck = TwoRegionKind();
    stuck.stuckBitOnWrite = true;
    DebugPortTarget s(stuck);
    s.ProgramCell(0x4800, 0x02, nullptr, DebugProgram::Replace);
    Faults f;
    f.stuckBitAddr = 0x1020;
    f.stuckBitMask = 0x80;
    s.ProgramCell(0x1020, 0x00, &f);
    s.ProgramCell(0x1021, 0x00, &f);
    EXPECT_EQ(s.Array()[0x20], 0x80);
    EXPECT_EQ(s.Array()[0x21], 0x00);
}

}  // namespace
}  // namespace fennick::sim
