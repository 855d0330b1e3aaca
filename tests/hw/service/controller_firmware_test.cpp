#include "hw/service/controller_firmware.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "hw/sim_bench.h"
#include "sim/usb_programmer.h"

namespace fennick::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A marked firmware text: four program words and the configuration word.
std::vector<std::uint8_t> FirmwareItem(std::size_t padTo = 0) {
    std::string text =
        "FENNICK-STANDIN:item=4000;on-board controller firmware\n"
        ":080000000000000000000328CD\r\n"
        ":02400E00623F0F\r\n"
        ":00000001FF\r\n";
    std::vector<std::uint8_t> item(text.begin(), text.end());
    if (padTo > item.size()) item.resize(padTo, 0);
    return item;
}

class ControllerBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        ResetControllerPort();
        ui.traceVisible = true;
        items[kControllerFirmwareItem] = FirmwareItem();
    }
    sim::UsbProgrammer& Use(int model) {
        auto& p = Plug(model);
        CurLogic = -1;  // a fresh programmer holds no logic configuration
        HwModel = model;
        ModelName = DefaultModelName(model);
        return p;
    }
    bool Traced(const std::string& line) const {
        return std::find(ui.trace.begin(), ui.trace.end(), line) != ui.trace.end();
    }
    static void ExpectUnpowered(sim::UsbProgrammer& p) {
        EXPECT_FALSE(p.controller()->InProgramming());
        EXPECT_EQ(p.board().SupplyMillivolts(1), 0);
        EXPECT_FALSE(p.board().AnySupplyOn());
    }
};

// The whole update on both models: the controller then holds the image, each
// row had its full write time, and nothing outside the programmer changed.
TEST_F(ControllerBench, ProgramsTheImageIntoTheController) {
    for (int model : {8, 9}) {
        SCOPED_TRACE(model);
        NewBus();
        ui.trace.clear();
        auto& p = Use(model);
        const auto cwd = std::filesystem::current_path();
        const auto before = std::distance(std::filesystem::directory_iterator(cwd), {});
        ASSERT_EQ(PgmPicFw(), 1) << ::testing::PrintToString(ui.trace);
        EXPECT_TRUE(Traced("size=" + std::to_string(FirmwareItem().size())));
        for (const char* line :
             {"Device - DevId:0x1400 DevRev:0x0003", "Erase ok.", "Blank check ok.", "Program ok.", "Verification ok."})
            EXPECT_TRUE(Traced(line)) << line;
        const auto& prog = p.controller()->Program();
        EXPECT_EQ(prog[0], 0x0000);
        EXPECT_EQ(prog[3], 0x2803);
        EXPECT_EQ(prog[4], 0x3FFF);
        EXPECT_EQ(prog[4095], 0x3FFF);
        EXPECT_EQ(p.controller()->Config(), 0x3F62);
        EXPECT_EQ(p.controller()->ShortCycles(), 0);
        EXPECT_FALSE(p.controller()->OverVoltage());
        EXPECT_TRUE(Errors(p).empty()) << Errors(p).front();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd), {}), before);
        ExpectUnpowered(p);
    }
}

// The simulated controller takes its programming voltage only between 8.5 V
// and 13.5 V, as the part does: 8 V and 14 V leave it out of programming mode.
TEST_F(ControllerBench, ProgrammingVoltageWindow) {
    struct Case {
        int level;  // 100 mV
        bool programming, over;
    };
    for (const Case& c : {Case{90, true, false}, Case{80, false, false}, Case{140, false, true}}) {
        SCOPED_TRACE(c.level);
        NewBus();
        auto& p = Use(8);
        ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1);
        ASSERT_EQ(HwFunc.DownLogic(47), 1);
        UsbWrReg(38, 15);
        HwFunc.SetLevel(1, c.level);
        UsbWrReg(30, 0);  // a port write: the controller looks at its supply
        ASSERT_EQ(UsbFlush(), 1);
        EXPECT_EQ(p.controller()->InProgramming(), c.programming);
        EXPECT_EQ(p.controller()->OverVoltage(), c.over);
        UsbWrReg(38, 7);
        HwFunc.SetLevel(1, 0);
        UsbFlush();
    }
}

TEST_F(ControllerBench, ImageSizeLimit) {
    ControllerImage image;
    EXPECT_EQ(PicLoadHex(FirmwareItem(2999), image), 1);
    EXPECT_EQ(image.words[3], 0x2803);
    EXPECT_EQ(image.words[0x2007], 0x3F62);
    EXPECT_EQ(image.words[5], 0xFFFF);
    EXPECT_EQ(PicLoadHex(FirmwareItem(3000), image), -1);
    EXPECT_TRUE(Traced("PicDn3.hex file too big"));
    std::string bad = "FENNICK-STANDIN:item=4000;x\n:0800000000000000000003280D\n";
    EXPECT_EQ(PicLoadHex({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()}, image), -1);
}

TEST_F(ControllerBench, WordJudgement) {
    ControllerImage image;
    image.words[0x10] = 0x1234;
    image.words[0x2007] = 0x3F62;
    image.words[0x2100] = 0x0055;
    struct Case {
        int addr;
        std::uint16_t data;
        int mode;
        int result;
    } cases[] = {
        {0x10, 0x3FFF, 0, 1},  {0x10, 0x3FFE, 0, -1},  {0x2100, 0x00FF, 0, 1},  {0x10, 0x1234, 3, 1},
        {0x10, 0x1235, 3, -1}, {0x2007, 0x7F62, 3, 1}, {0x2007, 0x3F63, 3, -1}, {0x2100, 0x3F55, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicCheckWord(c.addr, c.data, c.mode, image), c.result) << std::hex << c.addr << " " << c.data;
    EXPECT_EQ(PicCheckWord(0x20, 0x0ABC, 2, image), 1);
    EXPECT_EQ(image.words[0x20], 0x0ABC);
}

TEST_F(ControllerBench, DeviceIdentifier) {
    struct Case {
        std::uint16_t word;
        int result;
    } cases[] = {{0x1403, 1}, {0x1400, 1}, {0x141F, 1}, {0x1420, -1}, {0x3FFF, -1}};
    for (const Case& c : cases) {
        NewBus();
        auto& p = Use(9);
        p.controller()->SetDeviceIdWord(c.word);
        ASSERT_EQ(ConnectProgrammer(kConnectCheck), 1);
        ASSERT_EQ(HwFunc.DownLogic(47), 1);
        EXPECT_EQ(PicReadIds(), c.result) << std::hex << c.word;
        ExpectUnpowered(p);
    }
    ui.trace.clear();
    NewBus();
    auto& p = Use(8);
    p.controller()->SetDeviceIdWord(0x1420);
    const auto old = p.controller()->Program();
    EXPECT_EQ(PgmPicFw(), -1);
    EXPECT_TRUE(Traced("Wrong device ID."));
    EXPECT_FALSE(Traced("Erasing..."));
    EXPECT_EQ(p.controller()->Program(), old);
}

// A stand-in never reaches real hardware; the controller keeps its firmware.
TEST_F(ControllerBench, StandInRefusedOnRealHardware) {
    auto& p = Use(8);
    UsePort(true);
    const auto old = p.controller()->Program();
    EXPECT_EQ(PgmPicFw(), -1);
    EXPECT_TRUE(ui.LogHas("stand-in"));
    EXPECT_EQ(p.controller()->Program(), old);
}

TEST_F(ControllerBench, OtherModelsAndMissingImage) {
    Use(5);
    EXPECT_EQ(PgmPicFw(), -1);
    NewBus();
    auto& p = Use(8);
    items.erase(kControllerFirmwareItem);
    const auto old = p.controller()->Program();
    EXPECT_EQ(PgmPicFw(), -1);
    EXPECT_EQ(p.controller()->Program(), old);
}

}  // namespace
}  // namespace fennick::test
