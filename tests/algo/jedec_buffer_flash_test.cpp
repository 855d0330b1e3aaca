// The byte-wide write-buffer JEDEC flash of the USB register models: Auto and
// Read end to end in both packages, a range that starts inside a buffer
// page, the reset-pin protection of the sector-protection dialog against the
// chip model, and the refusals before any supply.
#include "algo/parallel/jedec_buffer_flash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "algo/usb_nor_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class JedecBufferFlash : public UsbNorBench {
protected:
    int Routine(const char* name) { return UsbNorBench::Routine(JedecBufferFlashOptionRoutines(), name); }
};

TEST_F(JedecBufferFlash, AutoThenReadGiveBackTheInputInBothPackages) {
    struct Case {
        const char* name;
        int model;
        std::uint32_t first, last;
    };
    // The 40-pin part from inside a buffer page across a 64 K boundary; the
    // 48-pin part near its top.
    const Case cases[] = {{"S29GL032A(x8)", 6, 0xFFF5, 0x1002A}, {"S29GL064A(x8)", 5, 0x7FFF00, 0x7FFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name, c.model);
        std::fill(Chip().begin(), Chip().end(), 0x00);
        RangeBytes(c.first, c.last);
        SetBufByte(0x20, 0xFF);  // a blank byte inside a page
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a)
            ASSERT_EQ(Chip()[a], GetBufByte(a - c.first)) << std::hex << a;
        for (std::uint32_t a = c.first; a <= c.last; ++a) SetBufByte(a - c.first, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; ++a) ASSERT_EQ(GetBufByte(a - c.first), Chip()[a]);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

TEST_F(JedecBufferFlash, AStuckBitFailsTheVerifyAtItsAddress) {
    Select("S29GL032A(x8)", 6);
    RangeBytes(0x100, 0x17F);
    faults->stuckBitAddr = 0x123;
    faults->stuckBitMask = 0x01;
    SetBufByte(0x23, GetBufByte(0x23) & 0xFE);
    EXPECT_EQ(Run(kCmdAuto), -1);
    EXPECT_TRUE(ui.LogHas("Verification error.")) << ui.LogText();
    EXPECT_EQ(OpState.CurAddr, 0x123u);
}

TEST_F(JedecBufferFlash, TheMarkedGroupsEndProtectedAndRefuseWork) {
    Select("S29GL032A(x8)", 6);
    auto marks = SectorProtByte.Get();
    std::fill(marks.begin(), marks.end(), 0);
    marks[2] = 1;
    ASSERT_EQ(Routine("PgmSecProtY2_420"), 1) << ui.LogText();
    std::fill(marks.begin(), marks.end(), 0);
    ASSERT_EQ(Routine("RdSecProtY2_420"), 1) << ui.LogText();
    for (int g = 0; g < 6; ++g) EXPECT_EQ(marks[static_cast<std::size_t>(g)], g == 2 ? 1 : 0) << g;
    // The 40-pin package's reset line is socket pin 14.
    const auto& ev = trace->Events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.a == 14 && e.b && e.text.find("vpp") != std::string::npos;
    }));
}

TEST_F(JedecBufferFlash, APackageWithoutResetPinOrAPageOfNoBytesTouchesNothing) {
    Select("S29GL032A(x8)", 6);
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    RangeBytes(0, 0x3F);
    CurDev.PinStyle = 229;  // 44 pins
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySwitchOn());
    // Pages of no bytes refuse the program; the chip erase needs no page.
    Select("S29GL032A(x8)", 6);
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    RangeBytes(0, 0x3F);
    pg.Page = 0;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn());
    EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
