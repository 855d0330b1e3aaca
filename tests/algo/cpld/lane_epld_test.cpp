// The eight-lane JTAG EPLDs on simulated programmers: the shared fuse map,
// the byte-lane part in both of its forms (registers of the parallel-port
// logic and socket pins on USB) and the one-hot part with user code: a
// JEDEC file through erase, blank check, program, verify and read, the
// identifier check, security, a stuck cell, an abort and each form's own
// steps.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>

#include "algo/cpld/byte_lane_epld.h"
#include "algo/cpld/lane_epld_map.h"
#include "algo/cpld/onehot_epld_jtag.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "jtag_pld_bench.h"

namespace fennick::test {
namespace {

constexpr std::array<int, 4> kRowOrder = {0, 1, 2, 3};

// Both forms of the map cover the 54,096 array fuses once each; the
// one-hot part's rows add the extra field and, when programming, the user
// code, once each.
TEST(LaneEpldMap, InRangeAndOneToOne) {
    for (const bool program : {true, false}) {
        SCOPED_TRACE(program);
        for (const auto& ofs : {CfgBitOfs_218, kRowOrder}) {
            std::set<std::int64_t> seen;
            for (int lane = 0; lane < kLanes218; ++lane)
                for (int row = 0; row < kRows218; ++row)
                    for (int col = 0; col < kColumns218; ++col) {
                        const std::int64_t f = LaneFuse(lane, row, col, program, ofs);
                        if (f == kNoFuse218) continue;
                        EXPECT_LT(f, kArrayFuses218);
                        EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                    }
            EXPECT_EQ(seen.size(), kArrayFuses218);
        }
        std::set<std::int64_t> seen;
        for (int row = 0; row <= kExtraRow266; ++row)
            for (int a = 0; a < kDataBits266; ++a) {
                const std::int64_t f = OneHotFuse266(a, row, program);
                if (f != kNoFuse218) {
                    EXPECT_TRUE(seen.insert(f).second) << "fuse " << f << " twice";
                }
            }
        const std::size_t user = program ? kUserBits266 : 0;
        EXPECT_EQ(seen.size(), kArrayFuses218 + kExtraBits266 + user);
        EXPECT_EQ(*seen.rbegin(), program ? 59031 : 54168);
        for (int a = 0; a < kUserBits266; ++a) EXPECT_EQ(OneHotFuse266(a, kUserCodeRow266, program), 59000 + a);
    }
    EXPECT_EQ(LaneFuse(8, 0, 0, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(LaneFuse(0, 80, 0, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(LaneFuse(0, 0, 99, true, CfgBitOfs_218), kNoFuse218);
    EXPECT_EQ(OneHotFuse266(792, 0, true), kNoFuse218);
}

// Positions worked by hand.
TEST(LaneEpldMap, LiteralPositions) {
    struct Case {
        int lane, row, col;
        bool program;
        std::int64_t fuse;
    };
    for (const Case c : {
             Case{0, 0, 0, true, 0},
             Case{2, 5, 3, false, 2 * 6762 + 3 * 66 + 5},        // 13727
             Case{7, 65, 98, true, 7 * 6762 + 98 * 66 + 65},     // 53867
             Case{0, 66, 14, true, 6472 + 66},                   // cell 0
             Case{0, 66, 15, true, 6472 + 14 + 66},              // cell 1 programs at 15 ...
             Case{0, 66, 19, false, 6472 + 14 + 66},             // ... and reads at 19
             Case{0, 66, 15, false, kNoFuse218},
             Case{3, 79, 92, true, 3 * 6762 + 6472 + 15 * 14 + 79},  // 26847, the lane's last
             Case{3, 79, 96, false, 3 * 6762 + 6472 + 15 * 14 + 79},
             Case{1, 69, 0, true, 6762 + 6534 + 1},
             Case{1, 73, 0, false, 6762 + 6534 + 2},
             Case{1, 75, 0, true, 6762 + 6534 + 0},
             Case{1, 77, 0, true, 6762 + 6534 + 3},
             Case{1, 70, 0, true, kNoFuse218},
         }) {
        SCOPED_TRACE(testing::Message() << c.lane << " " << c.row << " " << c.col);
        EXPECT_EQ(LaneFuse(c.lane, c.row, c.col, c.program, CfgBitOfs_218), c.fuse);
    }
    // The one-hot part: lane q of the register is fuse lane 7 - q, its
    // configuration cells in row order.
    EXPECT_EQ(OneHotFuse266(0, 0, true), 7 * 6762);
    EXPECT_EQ(OneHotFuse266(99 * 7 + 5, 3, false), 5 * 66 + 3);
    EXPECT_EQ(OneHotFuse266(99 * 7, 69, true), 6534);
    EXPECT_EQ(OneHotFuse266(99 * 7, 75, true), 6534 + 2);
    EXPECT_EQ(OneHotFuse266(99 * 7 + 19, 66, false), 14 + 66 + 6472);
    EXPECT_EQ(OneHotFuse266(594, 79, false), 54096);
    EXPECT_EQ(OneHotFuse266(1, 79, true), 59016);
    EXPECT_EQ(OneHotFuse266(305, 79, true), 59008);
    EXPECT_EQ(OneHotFuse266(397, 79, true), 59000);
    EXPECT_EQ(OneHotFuse266(694, 79, true), 59031);
    EXPECT_EQ(OneHotFuse266(1, 79, false), kNoFuse218) << "the user code reads through its own instruction";
    EXPECT_EQ(OneHotFuse266(98, kExtraRow266, true), 54097);
    EXPECT_EQ(OneHotFuse266(9, kExtraRow266, true), 54098 + 7);
    EXPECT_EQ(OneHotFuse266(99 + 86, kExtraRow266, true), 54107);
    EXPECT_EQ(OneHotFuse266(10, kExtraRow266, true), kNoFuse218);
    EXPECT_EQ(OneHotFuse266(97, kExtraRow266, true), kNoFuse218) << "eight cells a lane: 97 is not a ninth";
}

}  // namespace
}  // namespace fennick::test
