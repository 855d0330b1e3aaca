// The Block Protect list of a 25-series part against the simulated chip:
// each choice of the list, programmed into the status register, protects
// exactly the addresses the choice names.
#include <gtest/gtest.h>

#include <string>

#include "algo/serial/spi25.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/forms/opt25xxx_lists.h"

namespace fennick::test {
namespace {

class Opt25xxxRun : public FamilyBench {
protected:
    // A button of the dialog: the main window loads the device's logic
    // first and resets the programmer after.
    int Button(int (*routine)()) {
        auto& s = Svc();
        if (s.PreOpCheck && s.PreOpCheck() != 1) return -1;
        if (CurLogic != static_cast<int>(CurDev.DownNo) && HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1)
            return -1;
        if (s.InitOpState) s.InitOpState();
        const int r = routine();
        HwFunc.Reset();
        if (s.UsbClose) s.UsbClose();
        return r;
    }
    // Programs one byte at the address; the result of the operation.
    int ProgramAt(std::uint32_t address) {
        SetBufByte(address, 0x12);
        ChipStart = ChipEnd = BufStart = BufEnd = address;
        return Run(kCmdProgram);
    }
};

TEST_F(Opt25xxxRun, EachChoiceProtectsTheAddressesItNames) {
    const DeviceEntry* dev = FindDevice("MX25L8005");
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->Algo, 13u);
    ASSERT_TRUE(Use(*dev, 4)) << ui.LogText();
    svBlankBeforePgm.Set(0);
    svEraseBeforePgm.Set(0);
    svVfyAfterPgm.Set(1);
    const auto items = Opt25xxxProtectItems(Opt25xxxListNumber(SubAlgo1, CurDev.Size, CurMfgNo, CurDevName));
    // None, then the upper 1/16, 1/8, 1/4 and 1/2 and the whole array.
    ASSERT_EQ(items.size(), 6u);
    for (std::size_t level = 1; level < items.size(); ++level) {
        SCOPED_TRACE(items[level]);
        const auto at = items[level].find("Protect ");
        ASSERT_NE(at, std::string::npos);
        const auto first = static_cast<std::uint32_t>(std::stoul(items[level].substr(at + 8), nullptr, 16));
        EXPECT_EQ(items[level].substr(items[level].size() - 6), "FFFFFh");
        sv25xxxProtLevel.Set(static_cast<std::uint8_t>(level));
        sv25xxxProtBit.Set(0);
        ASSERT_EQ(Button(Opt25xxxPgmStatusReg), 1) << ui.LogText();
        EXPECT_EQ(ProgramAt(first), -1) << ui.LogText();
        EXPECT_EQ(Chip()[first], 0xFF);
        if (first > 0) {
            EXPECT_EQ(ProgramAt(first - 1), 1) << ui.LogText();
            EXPECT_EQ(Chip()[first - 1], 0x12);
        }
        Chip()[first - (first > 0 ? 1 : 0)] = 0xFF;
    }
}

}  // namespace
}  // namespace fennick::test
