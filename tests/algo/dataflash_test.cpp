// Serial DataFlash: the page addressing, and the parallel-port family against
// the simulated programmer with a DataFlash in the socket.
#include <gmock/gmock.h>

#include "algo/serial/dataflash.h"
#include "buffer/device_buffer.h"
#include "core/services.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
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
        if (c.count) EXPECT_EQ(a.Value(), c.value) << c.address << "/" << c.page;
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
        if (e.Algo != kAlgoDataFlash || !IsDevSupportedOn(e, 0)) continue;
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
