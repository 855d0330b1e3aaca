// AT45DB-type DataFlash on the USB models against the simulated DataFlash:
// the page size as the chip reports it, the security register, sector
// protection and lockdown from the settings texts to the chip and back.
#include <gtest/gtest.h>

#include "algo/serial/dataflash_usb.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

constexpr std::uint16_t kSecurity = 1u << 1, kProtect = 1u << 2, kLockdown = 1u << 3, kConfig = 1u << 4;

class DataFlashUsb : public FamilyBench {
protected:
    void Attach(const char* name, int model, std::int16_t package = 980) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.PinStyle == package && e.Algo == kAlgoDataFlashUsb && (e.Models & 0x07)) dev = &e;
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svIdCheck.Set(1);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svEraseBeforePgm.Set(0);
        Init_S45xxY2_43(1);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        SetDevRange();
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }
    static std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 13 + (a >> 8)); }
    void Fill() {
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, Pattern(a));
    }
};

TEST_F(DataFlashUsb, PowerOfTwoPagesAreReadFromTheStatusAndEndTheDeviceEarlier) {
    for (int model : {4, 8}) {
        SCOPED_TRACE(model);
        Attach("AT45DB161D", model);
        Range(0, 0x20FFFF);
        PrcStr.Mask = kConfig;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        // From now on 512-byte pages, 2 MB: the device ends at its power-of-two size.
        Range(0x1FF000, 0x20FFFF);
        Fill();
        PrcStr.Mask = kAreaFlash;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(ChipEnd, 0x1FFFFFu);
        EXPECT_EQ(OpState.Page, 512);
        for (std::uint32_t a = 0x1FF000; a <= 0x1FFFFF; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << std::hex << a;
    }
}

TEST_F(DataFlashUsb, EPartsChooseTheirPageSizeBothWays) {
    Attach("AT45DB161E", 8);
    PrcStr.Mask = kConfig;
    for (int choice : {1, 0}) {
        svS45PageSize.Set(static_cast<std::uint8_t>(choice));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svS45PageSize.Set(static_cast<std::uint8_t>(1 - choice));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svS45PageSize.Get(), choice) << "read back from the chip";
    }
    // Back from power-of-two pages within one program: the array after the
    // switch covers the whole range asked for.
    svS45PageSize.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svS45PageSize.Set(0);
    Range(0x20F000, 0x20FFFF);
    Fill();
    PrcStr.Mask = kConfig | kAreaFlash;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipEnd, 0x20FFFFu);
    for (std::uint32_t a = 0x20F000; a <= 0x20FFFF; ++a) ASSERT_EQ(Chip()[a], Pattern(a)) << std::hex << a;
}

TEST_F(DataFlashUsb, ProtectionAndLockdownListsReachTheChipAndComeBack) {
    const struct {
        const char* device;
        const char* protect;
        const char* lockdown;
    } cases[] = {
        {"AT45DB161D", "0B,2-4", "0A,3"},
        // 16 sectors of 256 pages: sector 1 starts 1/16 into the chip, not
        // 128 pages in (which is half of sector 0).
        {"AT45DB081D", "all", "1,15"},
        {"AT45DB641E", "0", "31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 8, 948);
        svPtStr.Set(c.protect);
        svS45LockdownText.Set(c.lockdown);
        PrcStr.Mask = kProtect | kLockdown;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svPtStr.Set("");
        svS45LockdownText.Set("");
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svPtStr.Get(), std::string(c.protect) == "all" ? "0-15" : c.protect);
        EXPECT_EQ(svS45LockdownText.Get(), c.lockdown);
    }
    // A new protection list replaces the old one: the chip's register only
    // clears bits when programmed, so the erase must come first.
    svPtStr.Set("1");
    PrcStr.Mask = kProtect;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svPtStr.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "1");
}

TEST_F(DataFlashUsb, AT45DB641ERowsAreEachPackageUnderBothMakers) {
    std::vector<std::pair<int, int>> rows;  // package, maker
    for (const auto& e : DeviceList) {
        if (e.Name != "AT45DB641E") continue;
        rows.emplace_back(e.PinStyle, e.Mfg);
        EXPECT_EQ(e.Algo, kAlgoDataFlashUsb);
        EXPECT_EQ(e.Size, 0x840000u);
        EXPECT_EQ(e.Models, 0x07);
        EXPECT_EQ(e.Spare, 99);
        EXPECT_EQ(e.Tpwp, 5000) << "waited for five times over";
    }
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{948, 5}, {948, 132}, {980, 5}, {980, 132}}));
}

TEST_F(DataFlashUsb, BusEnginePowerUpSetsItsModeBeforeTheSupply) {
    Attach("AT45DB161D", 8);
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    bool mode = false;
    for (const auto& e : trace->Events()) {
        if (e.kind == sim::TraceKind::Register && e.a == 126 && e.b == 1) mode = true;
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos && e.b == 1) {
            EXPECT_TRUE(mode) << "register 126 is set before VCC";
            break;
        }
    }
    EXPECT_TRUE(mode);
}

TEST_F(DataFlashUsb, ALockedDownSectorRefusesToProgram) {
    Attach("AT45DB161D", 4);
    svS45LockdownText.Set("3");
    PrcStr.Mask = kLockdown;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const std::uint32_t sector3 = 3 * 0x21000;  // 256 pages of 528 bytes
    Range(sector3 - 528, sector3 + 527);
    Fill();
    svVfyAfterPgm.Set(1);
    PrcStr.Mask = kAreaFlash;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Chip()[sector3 - 1], Pattern(sector3 - 1)) << "the page before it is programmed";
    EXPECT_EQ(Chip()[sector3], 0xFF);
}

TEST_F(DataFlashUsb, EraseClearsBlocksOrTheWholeChip) {
    const struct {
        const char* device;
        int model;
        std::uint32_t first, last, sector2;
    } cases[] = {
        // Eight-page blocks from the range's start; sector 2 is in the
        // protection list, which must keep it from neither program nor erase.
        {"AT45DB161D", 4, 2 * 0x21000, 2 * 0x21000 + 8 * 528 * 2 - 1, 2 * 0x21000},
        {"AT45DB641E", 8, 0, 0x83FFFF, 2 * 0x42000},  // by the chip erase
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, c.model, 948);
        svPtStr.Set("2");
        PrcStr.Mask = kProtect;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        Range(c.first, c.last);
        Fill();
        PrcStr.Mask = kAreaFlash;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Chip()[c.sector2 + 1], Pattern(c.sector2 + 1));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t a = c.first; a <= c.last; a += 97) ASSERT_EQ(Chip()[a], 0xFF) << std::hex << a;
    }
}

TEST_F(DataFlashUsb, FrozenLockdownTakesNoFurtherSectors) {
    Attach("AT45DB161E", 8);
    svS45LockdownText.Set("1");
    PrcStr.Mask = kLockdown | (1u << 5);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svS45LockdownText.Set("2");
    PrcStr.Mask = kLockdown;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svS45LockdownText.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS45LockdownText.Get(), "1");
}

TEST_F(DataFlashUsb, SecurityRegisterProgramsAndVerifiesItsUserBytes) {
    Attach("AT45DB021D", 4, 948);
    constexpr std::uint32_t at = 0x42000;
    for (std::uint32_t i = 0; i < 64; ++i) SetBufByte(at + i, static_cast<std::uint8_t>(0xA0 ^ i));
    PrcStr.Mask = kSecurity;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(at + 63, 0x00);
    EXPECT_EQ(Run(kCmdVerify), -1);
}

TEST_F(DataFlashUsb, BadListsAndPackagesAreRefusedBeforeAnythingIsWritten) {
    Attach("AT45DB161D", 8);
    svS45LockdownText.Set("2,16");  // 16 sectors: 0 to 15
    PrcStr.Mask = kLockdown;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Sector Lockdown list")) << ui.LogText();
    svS45LockdownText.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS45LockdownText.Get(), "") << "nothing was locked";

    CurDev.PinStyle = 199;  // a 40-pin package
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Not support!")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
