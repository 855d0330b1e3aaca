#include "engine/bus/pic_icsp.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "buffer/algo_file_traits.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "engine/wire_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

// The frames on the pins, as the part takes them on the falling clock edges:
// "06" a command, "02:3FFF" a command with its data word. Only the commands
// with a data word need to be known.
std::vector<std::string> DecodeIcsp(const std::vector<PinRecorder::Change>& changes) {
    std::vector<std::string> out;
    int clk = 0, dat = 0, bits = 0, cmd = 0, word = 0;
    bool data = false;
    for (const auto& c : changes) {
        if (c.pin == pic.DatPin) dat = c.level == 1;
        if (c.pin != pic.ClkPin) continue;
        const bool fall = clk == 1 && c.level == 0;
        clk = c.level;
        if (!fall) continue;
        if (!data) {
            cmd |= dat << bits;
            if (++bits < 6) continue;
            bits = 0;
            if (cmd == 0x00 || cmd == 0x02 || cmd == 0x03 || cmd == 0x04 || cmd == 0x05 || cmd == 0x22) {
                data = true;
                word = 0;
                continue;
            }
            out.push_back(fmt::format("{:02X}", cmd));
            cmd = 0;
            continue;
        }
        ++bits;
        if (bits >= 2 && bits <= 15) word |= dat << (bits - 2);
        if (bits < 16) continue;
        out.push_back(fmt::format("{:02X}:{:04X}", cmd, word));
        data = false;
        bits = cmd = 0;
    }
    return out;
}

class PicFrames : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        pic = cPic{};
        pic.ClkPin = 27;
        pic.DatPin = 28;
        pic.VppPin = 19;
    }
    void TearDown() override {
        pic = cPic{};
        BufferBench::TearDown();
    }
    PinRecorder rec;
};

TEST_F(PicFrames, ConfigurationProgramVisitsTwelvePositions) {
    pic.UserIdAddr = 0x2000;
    pic.CfgAddr = {0x2007, 0x2008, 0, 0, 0};
    pic.CfgMask = {0x3FFF, 0x0003, 0, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 1));
    pic.SetBufWord(0x2007, 0x3F10);
    pic.SetBufWord(0x2008, 0x0001);
    ASSERT_EQ(pic.PgmConfig(3), 1);
    const std::vector<std::string> expected{"00:0000", "02:0001", "08", "06", "02:0002", "08", "06", "02:0003", "08",
                                            "06",      "02:0004", "08", "06", "06",      "06", "06", "02:3F10", "08",
                                            "06",      "02:3FFD", "08", "06", "06",      "06", "06"};
    EXPECT_EQ(DecodeIcsp(rec.changes), expected);
}

TEST_F(PicFrames, AnErasedDataByteIsSkippedButTheAddressMovesOn) {
    for (std::uint32_t v : {0x12u, 0xFFu, 0x34u}) {
        OpState.pgm_d = v;
        pic.PgmDataByte();
    }
    EXPECT_EQ(DecodeIcsp(rec.changes), (std::vector<std::string>{"03:0012", "08", "06", "06", "03:0034", "08", "06"}));
}

TEST_F(PicFrames, ExternallyTimedRowsAndThePcLoad) {
    pic.ExtTimed = 1;
    OpState.Page = 2;
    OpState.Cur = 0;
    OpState.BuffInc = 1;
    Buffer16[0] = 0xFFFF;
    Buffer16[1] = 0x1234;
    pic.PgmRowInc(100);
    pic.LoadPcAddr(0x2100);
    const auto frames = DecodeIcsp(rec.changes);
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 5),
              (std::vector<std::string>{"22:3FFF", "02:1234", "18", "0A", "06"}));
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[5], "1D") << "the PC load follows with 24 bits";
}

TEST_F(PicFrames, TheChecksumOfAProtectedPartStartsFromTheUserIds) {
    pic.UserIdAddr = 0x2000;
    pic.CfgAddr = {0x2007, 0, 0, 0, 0};
    pic.CfgMask = {0x3FFF, 0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x2000 + i, static_cast<std::uint16_t>(0x3FF0 + i + 1));
    pic.SetBufWord(0x2007, 0x3F00);  // code-protect bit 0x80 clear
    EXPECT_EQ(pic.Sumf(), 0x1234u + 0x3F00u);
    EXPECT_EQ(ChkSumValue, 0x1234u + 0x3F00u);
    pic.SetBufWord(0x2007, 0x3F80);
    ChipEnd = 3;
    for (std::uint32_t a = 0; a < 4; ++a) pic.SetBufWord(a, 0xFFFF);
    EXPECT_EQ(pic.Sumf(), 4u * 0x3FFF + 0x3F80u) << "program words count with 14 bits";
    ChipEnd = 0;
}

TEST_F(PicFrames, TheHexExportWritesTheAreasBesideProgramMemory) {
    const std::string path = dir.path() + "/extras.hex";
    pic.DataSize = 2;
    pic.UserIdAddr = 0x2000;
    pic.CfgAddr = {0x2007, 0x2008, 0, 0, 0};
    pic.CfgMask = {0x3FFF, 0x0003, 0, 0, 0};
    pic.SetBufWord(0x2100, 0x1AB);
    pic.SetBufWord(0x2101, 0x0CD);
    auto text = [&] {
        TextFileOut out;
        EXPECT_TRUE(out.Open(path));
        EXPECT_TRUE(pic.SaveIntelHex(out));
        EXPECT_TRUE(out.Finish());
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    const std::string low = text();
    EXPECT_EQ(low.rfind(":04420000AB00CD00", 0), 0u) << low;
    EXPECT_EQ(low.find(":02000004"), std::string::npos);
    EXPECT_NE(low.find(":08400000"), std::string::npos) << "the user IDs";
    EXPECT_NE(low.find(":04400E00"), std::string::npos) << "configuration words 1 and 2";

    pic.DataAddr = 0xF000;
    const std::string high = text();
    EXPECT_EQ(high.rfind(":020000040001F9\r\n:04E00000", 0), 0u) << high;
}

TEST_F(PicFrames, TheChecksumAndTheHexExportAreReachedThroughTheBufferHooks) {
    InstallPicHooks();
    BufHooks().CurrentDevice = [] {
        FileDevice d;
        d.algo = 480;
        return d;
    };
    pic.UserIdAddr = 0x2000;
    pic.CpMask = 0x80;
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x2000 + i, static_cast<std::uint16_t>(i + 5));
    pic.SetBufWord(0x2007, 0);  // protected: the user IDs make the sum
    EXPECT_EQ(CalcDevSum(), kSuccess);
    EXPECT_EQ(ChkSumValue, 0x5678u);
    for (std::uint32_t algo : {399u, 480u, 484u, 486u, 487u}) {
        SCOPED_TRACE(algo);
        const AlgoFileTraits* traits = FindFileTraits(algo);
        ASSERT_NE(traits, nullptr);
        EXPECT_STREQ(traits->hexHookName, "PicSaveIntelHex");
        EXPECT_TRUE(traits->hexHook);
    }
    EXPECT_FALSE(FindFileTraits(485) && FindFileTraits(485)->hexHook) << "the PIC18 family has its own export";
    BufHooks() = {};
    ResetChecksums();
    ResetFileTraits();
}

TEST(PicPins, ThePinMapByPackageAndNoGuessForTheRest) {
    test::RecordingFrontend ui;
    struct Case {
        int row;
        const char* name;
        int clk, dat, vpp, vdd, vss;
    };
    const Case cases[] = {
        {3, "PIC16F628A", 27, 28, 19, 29, 20},   {110, "PIC12F675", 26, 27, 24, 21, 28},
        {125, "PIC16F630", 29, 30, 21, 18, 31},  {22, "PIC16F877A", 43, 44, 5, 15, 16},
        {532, "PIC16F886", 38, 11, 12, 30, 29},  {467, "PIC16F886", 37, 38, 11, 30, 29},
        {718, "PIC16F690", 32, 33, 18, 15, 34},  {346, "PIC16F877A", 24, 25, 26, 15, 14},
        {717, "PIC16F1847", 27, 28, 18, 29, 20}, {532, "PIC16LF1847", 29, 30, 15, 30, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " " << c.name);
        CurDev.PinStyle = c.row;
        CurDevEntry.Name = c.name;
        ASSERT_EQ(pic.SetPinMap(), 1);
        EXPECT_EQ(pic.ClkPin, c.clk);
        EXPECT_EQ(pic.DatPin, c.dat);
        EXPECT_EQ(pic.VppPin, c.vpp);
        EXPECT_EQ(pic.VddPin, c.vdd);
        EXPECT_EQ(pic.VssPin, c.vss);
    }
    CurDev.PinStyle = 853;  // a 16-pin SOIC
    EXPECT_EQ(pic.SetPinMap(), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
    EXPECT_EQ(pic.ClkPin, 0) << "no pins of the previous device are kept";
    ResetHwFunc();
    bool anySupply = false;
    HwFunc.VccOnOff = [&](int, int) { anySupply = true; };
    HwFunc.GndOnOff = [&](int) { anySupply = true; };
    HwFunc.VppOnOff = [&](int, int) { anySupply = true; };
    EXPECT_EQ(pic.Init(1), -1);
    EXPECT_FALSE(anySupply);
    ResetHwFunc();
    ResetCurrentDevice();
    pic = cPic{};
}

class PicChip : public WireBench {
protected:
    void SetUp() override {
        WireBench::SetUp();
        Seat("PIC16F628A");
        CurDevEntry.Name = "PIC16F628A";
        CurDev.PinStyle = 3;
        CurDev.Size = 2048;
        pg.Vccp = 500;
        pg.Vpp = 1250;
        pg.Page = 1;
        pic = cPic{};
        ASSERT_EQ(pic.SetPinMap(), 1);
        pic.Tpwpflash = 5000;
        pic.Tpwpdata = 5000;
        pic.Tpwpconfig = 5000;
        pic.Teraflash = 8000;
        pic.Teradata = 8000;
        pic.DataSize = 128;
        pic.CfgWords = 12;
        pic.UserIdAddr = 0x2000;
        pic.CfgAddr = {0x2007, 0, 0, 0, 0};
        pic.CfgMask = {0x3FFF, 0, 0, 0, 0};
        pic.CpAddr = 0x2007;
        pic.CpMask = 0x2000;
    }
    void TearDown() override {
        pic = cPic{};
        WireBench::TearDown();
    }
    std::vector<std::uint16_t> ReadProgram(std::uint32_t words) {
        std::vector<std::uint16_t> got;
        for (std::uint32_t a = 0; a < words; ++a) pic.RdPgmInc();
        if (UsbExecute() != 1) return got;
        for (std::uint32_t a = 0; a < words; ++a) got.push_back(static_cast<std::uint16_t>(USB_Func.ReadFunc()));
        return got;
    }
};

TEST_F(PicChip, ErasesProgramsAndVerifiesEveryArea) {
    constexpr std::uint32_t kWords = 64;
    for (std::uint32_t a = 0; a < kWords; ++a) pic.SetBufWord(a, static_cast<std::uint16_t>((a * 0x135) & 0x3FFF));
    for (std::uint32_t i = 0; i < 4; ++i) pic.SetBufWord(0x2000 + i, static_cast<std::uint16_t>(0xA0 + i));
    pic.SetBufWord(0x2007, 0x3F31);  // CP bit 13 set: not protected
    for (std::uint32_t i = 0; i < 128; ++i)
        pic.SetBufWord(0x2100 + i, static_cast<std::uint16_t>(i == 5 ? 0xFF : i ^ 0x40));

    ASSERT_EQ(pic.Init(5), 1) << ui.LogText();
    pic.BulkErase();
    pic.PowerOff();
    ASSERT_EQ(pic.Init(1), 1);
    SetBufPage(0);
    for (std::uint32_t a = 0; a < kWords; ++a) {
        OpState.Cur = static_cast<int>(a);
        ASSERT_EQ(pic.PgmPage(), 1);
    }
    pic.PowerOff();
    ASSERT_EQ(pic.Init(1), 1);
    ASSERT_EQ(pic.EepromLoop(1), 1);
    pic.PowerOff();
    ASSERT_EQ(pic.Init(1), 1);
    ASSERT_EQ(pic.PgmConfig(3), 1);
    pic.PowerOff();
    ASSERT_EQ(UsbFlush(), 1);
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t a = 0; a < kWords; ++a)
        ASSERT_EQ(Chip()[2 * a] | (Chip()[2 * a + 1] << 8), (a * 0x135) & 0x3FFF) << a;
    EXPECT_EQ(Chip()[2 * kWords] | (Chip()[2 * kWords + 1] << 8), 0x3FFF);

    ASSERT_EQ(pic.Init(2), 1);
    const auto got = ReadProgram(kWords);
    ASSERT_EQ(got.size(), kWords);
    for (std::uint32_t a = 0; a < kWords; ++a) EXPECT_EQ(got[a], (a * 0x135) & 0x3FFF) << a;
    pic.PowerOff();

    ASSERT_EQ(pic.Init(3), 1);
    EXPECT_EQ(pic.RdCmpConfig(3, 3), 1);
    EXPECT_EQ(pic.CfgRd[0], 0x3F31);
    EXPECT_EQ(pic.UserIdRd[3], 0xA3);
    pic.PowerOff();
    ASSERT_EQ(pic.Init(3), 1);
    EXPECT_EQ(pic.EepromLoop(3), 1);
    pic.PowerOff();
    ASSERT_EQ(pic.Init(20), 1);
    ASSERT_EQ(pic.RdId(), 1);
    EXPECT_EQ(IdRd2, 0x1066);
    pic.PowerOff();

    pic.SetBufWord(0x2003, 0xA7);
    ASSERT_EQ(pic.Init(3), 1);
    EXPECT_EQ(pic.RdCmpConfig(3, 1), -1) << "a user ID that differs";
    pic.PowerOff();
    UsbFlush();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(PicChip, ALostReadBackFailsTheConfigurationRead) {
    ASSERT_EQ(pic.Init(2), 1);
    prog->faults().failTransferAt = prog->Transfers() + 1;
    EXPECT_EQ(pic.RdConfigArea(), -1);
    EXPECT_EQ(pic.EepromLoop(3), -1) << "the failure holds for the rest of the step";
}

}  // namespace
}  // namespace fennick::test
