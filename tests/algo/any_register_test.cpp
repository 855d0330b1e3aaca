#include <gtest/gtest.h>

#include <map>

#include "algo/serial/any_register.h"
#include "core/result.h"
#include "core/sv_record.h"

namespace fennick {
namespace {

// A register address space behind the read and write callbacks.
struct Space {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::vector<std::uint32_t> writes;
    int failWriteAt = -1;
    AnyRegIo Io() {
        return {[this](std::uint32_t a) { return bytes.count(a) ? int(bytes[a]) : 0xFF; },
                [this](std::uint32_t a, std::uint8_t v) {
                    if (static_cast<int>(writes.size()) == failWriteAt) return kFailure;
                    writes.push_back(a);
                    bytes[a] = v;
                    return kSuccess;
                }};
    }
};

constexpr SvField<std::uint16_t> kEfx{30000};
constexpr SvField<std::uint64_t> kPwd{30002};
constexpr AnyReg kRegs[] = {
    {"EFX1O", 0x52, 2, 0x7FF, 0x7FF, 0x7FF, Slot(kEfx)},
    {"PWDO", 0x20, 8, ~0ull, ~0ull, ~0ull, Slot(kPwd)},
};

TEST(AnyRegister, ReadsLowByteFirstMaskedToTheRegistersBits) {
    Space sp;
    sp.bytes = {{0x52, 0x34}, {0x53, 0xF2}};
    for (int i = 0; i < 8; ++i) sp.bytes[0x20 + i] = static_cast<std::uint8_t>(0x10 + i);
    std::uint64_t v[2]{};
    ASSERT_EQ(ReadAnyRegs(sp.Io(), kRegs, v), kSuccess);
    EXPECT_EQ(v[0], 0x234u);
    EXPECT_EQ(v[1], 0x1716151413121110ull);

    ASSERT_EQ(CompareAnyRegs(kRegs, v, 2), kSuccess);  // a read stores
    EXPECT_EQ(kEfx.Get(), 0x234);
    EXPECT_EQ(kPwd.Get(), 0x1716151413121110ull);
    kEfx.Set(0xF234);  // outside the register's bits: not compared
    EXPECT_EQ(CompareAnyRegs(kRegs, v, 3), kSuccess);
    kEfx.Set(0x235);
    EXPECT_EQ(CompareAnyRegs(kRegs, v, 3), kFailure);
}

TEST(AnyRegister, WritesOnlyWhatDiffersAndStopsAtTheFirstFailure) {
    Space sp;
    kEfx.Set(0x7FF);
    kPwd.Set(0x0102030405060708ull);
    const std::uint64_t chip[2] = {0x7FF, ~0ull};
    ASSERT_EQ(WriteAnyRegs(sp.Io(), kRegs, chip, true), kSuccess);
    EXPECT_EQ(sp.writes, (std::vector<std::uint32_t>{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}));
    EXPECT_EQ(sp.bytes[0x20], 0x08);

    Space bad;
    bad.failWriteAt = 1;
    EXPECT_EQ(WriteAnyRegs(bad.Io(), kRegs, chip, false), kFailure);
    EXPECT_EQ(bad.writes.size(), 1u);
}

}  // namespace
}  // namespace fennick
