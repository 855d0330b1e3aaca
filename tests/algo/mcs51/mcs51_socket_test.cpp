// The shared pieces of the parallel-mode 8051 families: socket placement by
// package, the read decoding of the encryption table, cumulative lock steps.
#include "algo/mcs51/mcs51_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

TEST(Mcs51Socket, PackagesTakeTheDipOrThePlccPlacement) {
    constexpr std::array<int, 3> dip{40, 52, 68};
    const M51LayoutRule rule{dip, true};
    struct Case {
        int pins;
        M51Layout layout;
    };
    for (const Case& c : {Case{40, M51Layout::Dip40}, Case{52, M51Layout::Dip40}, Case{68, M51Layout::Dip40},
                          Case{44, M51Layout::Plcc44}, Case{48, M51Layout::Plcc44}}) {
        M51Layout got{};
        ASSERT_TRUE(M51LayoutOf(c.pins, rule, got)) << c.pins;
        EXPECT_EQ(got, c.layout) << c.pins;
    }
    M51Layout got{};
    EXPECT_FALSE(M51LayoutOf(44, {std::span<const int>(dip.data(), 1), false}, got));

    // (line, DIP socket pin, PLCC socket pin): the PLCC gaps sit before P3.1,
    // P2.0 and EA/VPP.
    struct Pin {
        M51 line;
        int dip, plcc;
    };
    for (const Pin& p : {Pin{M51::P1_0, 5, 4}, Pin{M51::Rst, 13, 12}, Pin{M51::P3_0, 14, 13}, Pin{M51::P3_1, 15, 15},
                         Pin{M51::P3_7, 21, 21}, Pin{M51::Xtal1, 23, 23}, Pin{M51::P2_0, 25, 26},
                         Pin{M51::P2_7, 32, 33}, Pin{M51::Psen, 33, 34}, Pin{M51::Ale, 34, 35}, Pin{M51::Ea, 35, 37},
                         Pin{M51::P0_7, 36, 38}, Pin{M51::P0_0, 43, 45}}) {
        EXPECT_EQ(M51Pin(p.line, M51Layout::Dip40), p.dip);
        EXPECT_EQ(M51Pin(p.line, M51Layout::Plcc44), p.plcc);
    }
}

TEST(Mcs51Socket, ReadsAreDecodedWithTheKeyAtAddressModSize) {
    svEncMode.Set(1);
    pg.EncSize = 16;
    for (int i = 0; i < 16; ++i) EncTable[i] = static_cast<std::uint8_t>(0x10 + i);
    EncTable[3] = 0xFF;
    EncTable[4] = 0x00;
    EXPECT_EQ(M51DecodeRead(0xA5, 0x123), 0xA5);  // key 3 is FFh: the byte as read
    EXPECT_EQ(M51DecodeRead(0xA5, 0x124), 0x5A);  // key 00h: inverted
    EXPECT_EQ(M51DecodeRead(0xA5, 0x10), static_cast<std::uint8_t>(~(0xA5 ^ 0x10)));
    svEncMode.Set(0);
    EXPECT_EQ(M51DecodeRead(0xA5, 0x124), 0xA5);

    std::vector<int> written;
    EXPECT_EQ(M51WriteEncTable([&](int i, std::uint8_t) { written.push_back(i); }), 15);
    EXPECT_EQ(written.size(), 15u);
    EXPECT_EQ(written[3], 4);  // the blank key byte 3 is left out
    std::fill(std::begin(EncTable), std::end(EncTable), 0xFF);
}

TEST(Mcs51Socket, LockStepsAddUpToTheLevel) {
    for (int level : {0, 1, 2, 3}) {
        std::vector<int> steps;
        EXPECT_EQ(M51LockSteps(level, 3,
                               [&](int s) {
                                   steps.push_back(s);
                                   return 1;
                               }),
                  1);
        EXPECT_EQ(static_cast<int>(steps.size()), level == 3 ? 0 : level + 1) << level;
    }
    int runs = 0;
    EXPECT_EQ(M51LockSteps(2, 3, [&](int) { return ++runs == 2 ? -1 : 1; }), -1);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace fennick
