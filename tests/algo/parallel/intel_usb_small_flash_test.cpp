// The small Intel-command families of the USB models against the simulated
// parts: the two-die part across its middle, the 64 KB-block part, and the
// register steps of the 32-bit pair's set-up and identifier read.
#include "algo/parallel/intel_usb_small_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/bus_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "algo/parallel/intel_usb_bench.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

using IntelUsbSmall = IntelUsbBench;

// Auto over a range round the middle of the two-die part (and over the
// first blocks of the single part): the blocks of the range erased, the bytes
// programmed into the right die, verified and read back; a stuck bit fails.
class IntelUsbSmallRoundTrip : public IntelUsbSmall,
                               public ::testing::WithParamInterface<std::pair<const char*, std::uint32_t>> {};

TEST_P(IntelUsbSmallRoundTrip, TheRangeGoesToTheRightDieAndBack) {
    const auto [name, first] = GetParam();
    const DeviceEntry* dev = FindDeviceOn(name, 4);
    ASSERT_NE(dev, nullptr) << name;
    SelectEntry(*dev);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    const std::uint32_t last = first + 0x1FFFF;
    ChipStart = first;
    ChipEnd = last;
    BufStart = 0;
    BufEnd = last - first;
    for (std::uint32_t a = first; a <= last; ++a) SetBufByte(a - first, BytePattern(a));
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t a : {first, first + 0xFFFF, first + 0x10000, last}) EXPECT_EQ(Chip()[a], BytePattern(a)) << a;
    EXPECT_EQ(Chip()[first - 1], 0x00) << "outside the range";
    for (std::uint32_t a = 0; a <= last - first; ++a) SetBufByte(a, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(0x10000), BytePattern(first + 0x10000));
    faults->stuckBitAddr = first + 0x10010;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x10010, 0xFE);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Parts, IntelUsbSmallRoundTrip,
                         ::testing::Values(std::pair{"DT28F032SA", 0x1F0000u}, std::pair{"DA28F016SA", 0x10000u}));

// The pair on the 32-bit bus, by its catalogue row (no simulated part: its
// register writes are the check): set-up at 3.0 V with the adapter's sequence on register 15
// between scheme 96 and 0, read array to both parts as 00FF00FFh and the
// identifier command as 00900090h. Program and erase are not offered and
// touch nothing.
TEST_F(IntelUsbSmall, ThePairKeepsItsSetUpAndCommandCycles) {
    const DeviceEntry* dev = FindDeviceOn("28F320J3x2(BUS32)", 4);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->Algo, static_cast<std::uint32_t>(kAlgoIntelUsbPair32));
    SelectEntry(*dev);
    Steps steps;
    const auto saved = HwFunc.WrReg;
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg == 1 || reg == 2 || reg == 7 || reg == 10 || reg == 14 || reg == 15)
            steps.push_back("r" + std::to_string(reg) + "=" + std::to_string(value));
        saved(reg, value);
    };
    const AlgoRecord* r = FindAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbPair32);
    ASSERT_NE(r, nullptr);
    InitOpState();
    r->ReadId();
    HwFunc.WrReg = saved;
    Steps cfg{"r14=96"};
    for (int v : {4, 12, 0, 8, 4, 12, 4, 12, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 2, 10, 0, 8, 0, 8, 4, 12, 4, 12, 0, 8, 0, 8,
                  0, 8})
        cfg.push_back("r15=" + std::to_string(v));
    cfg.push_back("r14=0");
    EXPECT_TRUE(HasRun(steps, cfg)) << Join(steps);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r10=0", "r7=0", "r10=255", "r2=0", "r1=255"},
                                       {"r10=0", "r7=0", "r10=144", "r2=0", "r1=144"}}))
        << Join(steps);
    EXPECT_EQ(OpState.VCCP, 30);
    EXPECT_FALSE(board->AnySupplyOn());
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), 0);
    EXPECT_EQ(Run(kCmdErase), 0);
    for (const auto& e : trace->Events()) EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1);
}

// The pair's Read over a range inside two 4096-word blocks: at 3.0 V, the
// set-up's read array, register 4 = 111, and each block's address through
// registers 8, 10 and 9 in that order (bits 0-7, 16-23, 8-15); the read
// stops at the range's end inside the second block, unpowered. (The record
// has no program, so no cell of ours can be read back: the steps are the
// check.)
TEST_F(IntelUsbSmall, ThePairReadsBlockByBlockAndPowersDown) {
    const DeviceEntry* dev = FindDeviceOn("28F320J3x2(BUS32)", 4);
    ASSERT_NE(dev, nullptr);
    SelectEntry(*dev);
    const AlgoRecord* r = FindAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbPair32);
    ASSERT_NE(r, nullptr);
    InitOpState();
    ChipStart = 0x10FF0;
    ChipEnd = 0x12010;
    BufStart = 0;
    BufEnd = 4 * (ChipEnd - ChipStart) + 3;
    Steps steps;
    const auto saved = HwFunc.WrReg;
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg == 4 || reg == 8 || reg == 9 || reg == 10)
            steps.push_back("r" + std::to_string(reg) + "=" + std::to_string(value));
        saved(reg, value);
    };
    const int result = r->Read(2);  // the read type: into the buffer
    HwFunc.WrReg = saved;
    EXPECT_EQ(result, 1) << ui.LogText();
    EXPECT_EQ(OpState.VCCP, 30);
    EXPECT_TRUE(HasRunsInOrder(steps, {{"r4=111", "r8=240", "r10=1", "r9=15"}, {"r8=240", "r10=1", "r9=31"}}))
        << Join(steps);
    EXPECT_FALSE(HasRun(steps, {"r8=240", "r10=1", "r9=47"})) << "a third block was read";
    EXPECT_FALSE(board->AnySupplyOn());
}

// The single part reads its identifier in the set-up's stream mode: the
// set-up selects the part and sets register 4 to 127, and the read changes
// neither.
TEST_F(IntelUsbSmall, TheSinglePartReadsItsIdInTheSetUpMode) {
    Select("DA28F016SA");
    Steps steps;
    const auto saved = HwFunc.WrReg;
    HwFunc.WrReg = [&](int reg, int value) {
        if (reg == 1 || reg == 3 || reg == 4) steps.push_back("r" + std::to_string(reg) + "=" + std::to_string(value));
        saved(reg, value);
    };
    const AlgoRecord* r = FindAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBlock64K);
    ASSERT_NE(r, nullptr);
    InitOpState();
    const int result = r->ReadId();
    HwFunc.WrReg = saved;
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(HasRun(steps, {"r3=252", "r4=127", "r1=144"})) << Join(steps);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "r4=111"), 0) << Join(steps);
}

}  // namespace
}  // namespace fennick::test
