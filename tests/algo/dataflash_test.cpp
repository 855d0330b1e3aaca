// Serial DataFlash: the page addressing, and the parallel-port family against
// the simulated programmer with a DataFlash in the socket.
#include <gmock/gmock.h>

#include "algo/serial/dataflash.h"

#include <functional>
#include <utility>

#include "algo/serial/shift_port.h"
#include "buffer/device_buffer.h"
#include "core/services.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/wire_bench.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

TEST(DataFlashPageAddr, PageNumberAboveTheOffsetBitsOrAPlainAddress) {
    const struct {
        std::uint32_t address, page;
        bool pow2;
        int count;
        std::uint32_t value;
    } cases[] = {
        {264 * 5, 264, false, 3, 5u << 9},
        {264 * 5 + 7, 264, false, 3, 5u << 9 | 7},
        {528 * 4095, 528, false, 3, 4095u << 10},
        {1056 * 3 + 1055, 1056, false, 3, 3u << 11 | 1055},
        {256 * 9 + 1, 256, true, 3, 256 * 9 + 1},
        {100, 256, false, 0, 0},  // no DataFlash page of that length
        {100, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        const PageAddr a = DataFlashPageAddr(c.address, c.page, c.pow2);
        EXPECT_EQ(a.count, c.count) << c.address << "/" << c.page;
        if (c.count) {
            EXPECT_EQ(a.Value(), c.value) << c.address << "/" << c.page;
        }
    }
}

class DataFlashLpt : public FamilyBench {
protected:
    void Take(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(1);
        svEraseBeforePgm.Set(0);
    }
    // The Read ID command of the main window.
    int ReadIdNow() {
        auto& s = Svc();
        if (s.PreOpCheck && s.PreOpCheck() != 1) return -1;
        if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
        if (s.InitOpState) s.InitOpState();
        const int r = CurAlgoOps.ReadId ? CurAlgoOps.ReadId() : 0;
        HwFunc.Reset();
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
};

// The parallel-port DataFlash record offers no security and no option
// operation, and its device rows say so to the main window's commands.
TEST_F(DataFlashLpt, HasNoOptionOperation) {
    const AlgoRecord* r = FindAlgoRecord(AlgoTableId::Main, kAlgoDataFlash);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Option);
    EXPECT_FALSE(r->Security);
    int rows = 0;
    for (const auto& e : DeviceList) {
        if (e.Algo != kAlgoDataFlash || !IsDevShownOn(e, 0)) continue;
        ++rows;
        EXPECT_EQ(e.OpFlags & (kOpOption | kOpSecurity), 0) << e.Name;
    }
    EXPECT_GT(rows, 0);
}

TEST_F(DataFlashLpt, EachPartIsKnownByItsIdentifierOrItsDensityCode) {
    for (const char* name : {"AT45DB041B", "AT45DB161D"}) {
        SCOPED_TRACE(name);
        Take(name);
        EXPECT_EQ(ReadIdNow(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, pg.MfgId);
        EXPECT_EQ(IdRd2, pg.DevId);
    }
}

TEST_F(DataFlashLpt, ARangeInsidePagesKeepsTheirOtherCellsAndBlankPagesAreNotSent) {
    Take("AT45DB041B");
    // Old contents everywhere: a blank page of the buffer leaves them.
    for (std::uint32_t a = 0; a < 264 * 4; ++a) Chip()[a] = 0x5A;
    for (std::uint32_t a = 0; a < 264 * 4; ++a) SetBufByte(a, 0xFF);
    for (std::uint32_t a = 10; a < 264 + 20; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    ChipStart = 10;
    ChipEnd = 264 * 3 - 1;
    BufStart = 10;
    svVfyAfterPgm.Set(0);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[9], 0x5A) << "before the range, in the first page";
    EXPECT_EQ(Chip()[10], 10);
    EXPECT_EQ(Chip()[264 + 19], static_cast<std::uint8_t>(264 + 19));
    EXPECT_EQ(Chip()[264 + 20], 0xFF) << "inside the range";
    EXPECT_EQ(Chip()[264 * 2], 0x5A) << "a blank page is not sent";
    EXPECT_EQ(Chip()[264 * 3], 0x5A) << "after the range";
}

TEST_F(DataFlashLpt, EraseStepsEightPagesAndAChipThatStaysBusyFails) {
    Take("AT45DB161D");
    for (std::uint32_t a : {0u, 528u * 8 - 1, 528u * 8, 528u * 16}) Chip()[a] = 0;
    ChipStart = 0;
    ChipEnd = 528 * 16 - 1;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 528u * 8 - 1, 528u * 8}) EXPECT_EQ(Chip()[a], 0xFF) << a;
    EXPECT_EQ(Chip()[528 * 16], 0) << "the block after the range";

    faults->chipNeverReadyFrom = 528 * 2;
    for (std::uint32_t a = 0; a < 528 * 4; ++a) SetBufByte(a, 0x11);
    ChipEnd = 528 * 4 - 1;
    EXPECT_EQ(Run(kCmdProgram), -1);
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// A byte shifter that never finishes its shift: each record of the shifter
// gives up within its bound, fails and switches the socket off.
class StuckShifter : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.RdReg = [this](int reg) {
            if (reg == 7) ++busyReads;
            return reg == 7 ? 0x02 : 0xFF;
        };
        HwFunc.VccOnOff = [this](int on, int) { vccOn = on != 0; };
        pg.Page = 264;
        pg.MfgId = 0;
        pg.DevId = 0x1C;
        CurDev.Size = 0x84000;
        CurDev.OpFlags = 0x43F;
        ChipStart = 0;
        ChipEnd = 264 * 16 - 1;
        for (int i = 0; i < 264 * 16; ++i) Buffer8[i] = static_cast<std::uint8_t>(i);
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        BufferBench::TearDown();
    }
    int busyReads = 0;
    bool vccOn = false;
};

TEST_F(StuckShifter, EveryDataFlashOperationFailsWithTheSocketOff) {
    const AlgoRecord r = DataFlashClassicRecord();
    const std::pair<const char*, std::function<int()>> ops[] = {
        {"read id", r.ReadId},
        {"read", [&] { return r.Read(1); }},
        {"program", r.Program},
        {"erase", r.Erase},
    };
    for (const auto& [name, op] : ops) {
        busyReads = 0;
        EXPECT_EQ(op(), -1) << name;
        EXPECT_FALSE(vccOn) << name;
        EXPECT_GT(busyReads, 0) << name;
        EXPECT_LE(busyReads, ShifterPort::kShiftPolls + 1) << name << ": one lost shift ends the operation";
    }
}

}  // namespace
}  // namespace fennick::test
