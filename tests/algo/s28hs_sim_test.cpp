// The S28HS/S28HL octal family through the sequencer on the simulated
// programmer: the power-up interface is found and left for SPI, the
// registers go by address, the array moves in the entry's interface, the
// persistent protection bits follow the sector layout.
#include <gmock/gmock.h>

#include <algorithm>

#include "algo/serial/s28hs.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/octal_nor.h"
#include "sim/chips/s28hs_octal.h"
#include "sim/wide_bus_chip.h"

namespace fennick::test {
namespace {

constexpr int kOtp = 1, kCfr1 = 3, kCfr4 = 6, kAsp = 8, kPpb = 9, kPassword = 10,
              kAutoBoot = 11, kEfx = 12;

class S28HSSim : public FamilyBench {
protected:
    void Attach(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        ASSERT_NE(sim::OctalMode(*board->Sock().chip), -1) << "an octal flash in the socket";
        svIdCheck.Set(1);
        ui.traceVisible = true;
        Init_S28HSxxxY2_544(1);
        SetDevRange();
    }
    sim::ChipModel& Part() { return *board->Sock().chip; }
    // The Read ID command of the main window.
    int ReadIdNow() {
        auto& s = Svc();
        if (s.PreOpCheck && s.PreOpCheck() != 1) return -1;
        if (HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
        if (s.InitOpState) s.InitOpState();
        const int r = CurAlgoOps.ReadId();
        HwFunc.Reset();
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    }
    int Nv(std::uint32_t a) { return sim::S28HSRegister(Part(), a); }
    bool TraceHas(const std::string& text) const {
        return std::any_of(ui.trace.begin(), ui.trace.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    void Fill(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
        for (std::uint32_t i = first; i <= last; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 3 + (i >> 9)));
    }
    void ExpectChip(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a)
            ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 3 + (a >> 9))) << std::hex << a;
    }
};

TEST_F(S28HSSim, TheCatalogueHoldsEveryPartInEachInterface) {
    for (const char* part : {"S28HL256T", "S28HL512T", "S28HL01GT", "S28HS256T", "S28HS512T", "S28HS01GT"})
        for (const char* suffix : {" (SPI)", " (Octal I/O / SDR)", " (Octal I/O / DDR)"}) {
            const DeviceEntry* dev = FindDevice(std::string(part) + suffix);
            ASSERT_NE(dev, nullptr) << part << suffix;
            EXPECT_EQ(dev->Algo, kAlgoS28HS);
            EXPECT_EQ(dev->MfgId, 0x34);
            EXPECT_EQ(dev->Page, 512);
        }
}

// Each interface moves the array in its own mode (the range crosses 16 MB)
// and leaves the part in SPI.
TEST_F(S28HSSim, EveryEntryMovesTheArrayInItsModeAndLeavesThePartInSpi) {
    for (const char* name : {"S28HS512T (SPI)", "S28HS512T (Octal I/O / SDR)", "S28HL256T (Octal I/O / DDR)"}) {
        SCOPED_TRACE(name);
        Attach(name);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(sim::S28HSOctalEntries(Part()), 0) << "the erase runs in SPI";
        Fill(0xFFFE81, 0x1000283);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const int entries = sim::S28HSOctalEntries(Part());
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        // Only the main array moves in octal, and only on the octal rows: once a verify.
        const bool octal = std::string(name).find("Octal") != std::string::npos;
        EXPECT_EQ(entries > 0, octal);
        EXPECT_EQ(sim::S28HSOctalEntries(Part()), octal ? entries + 1 : 0);
        ExpectChip(ChipStart, ChipEnd);
        EXPECT_EQ(Chip()[ChipStart - 1], 0xFF) << "outside the range";
        EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF) << "outside the range";
        EXPECT_EQ(sim::OctalMode(Part()), sim::kFrameSpi);
        Chip()[0x1000100] ^= 0x01;
        EXPECT_EQ(Run(kCmdVerify), -1) << "a changed cell fails the verify";
    }
}

TEST_F(S28HSSim, APartLeftInAnOctalInterfaceIsFoundAndBroughtToSpi) {
    for (int mode : {sim::kFrameOctalDtr, sim::kFrameOctalStr}) {
        SCOPED_TRACE(mode);
        Attach("S28HS256T (SPI)");
        ASSERT_TRUE(sim::SetOctalPowerUpMode(Part(), mode));
        ASSERT_EQ(ReadIdNow(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x34);
        EXPECT_TRUE(ui.LogHas(mode == sim::kFrameOctalDtr ? "-Default power-up mode is \"Octa I/O DDR\"."
                                                          : "-Default power-up mode is \"Octa I/O STR\"."))
            << ui.LogText();
        Fill(0, 0x3FF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ExpectChip(0, 0x3FF);
    }
}

TEST_F(S28HSSim, AnUnidentifiedInterfaceFailsEveryEntry) {
    Attach("S28HS256T (SPI)");
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(TraceHas("IdentifyInterface() ERROR Can not identify interface")) << ui.LogText();
}

// Registers go by address; only those whose option differs from the chip are
// written, so a one-time register equal to its option is left alone.
TEST_F(S28HSSim, RegistersGoToTheChipAndBackAndOnlyChangedOnesAreWritten) {
    Attach("S28HS512T (SPI)");
    svS28HSCfr1n.Set(0x20);
    svS28HSCfr4n.Set(0x88);
    svS28HSAutoBoot.Set(0x12345601);
    svS28HSEfx1.Set(0x3F0);
    PrcStr.Mask = AreaBit(kCfr1) | AreaBit(kCfr4) | AreaBit(kAutoBoot) | AreaBit(kEfx) | AreaBit(kAsp);
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Nv(0x02), 0x20);
    EXPECT_EQ(Nv(0x05), 0x88);
    EXPECT_EQ(Nv(0x42), 0x01);
    EXPECT_EQ(Nv(0x45), 0x12);
    EXPECT_EQ(Nv(0x52), 0xF0);
    EXPECT_EQ(Nv(0x53) & 0x07, 0x03);
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

    // A one-time register the user leaves at the chip's value is not written:
    // had it been, clearing ASPO bits would have stuck.
    ASSERT_TRUE(sim::SetS28HSRegister(Part(), 0x30, 0xFE));
    svS28HSAsp.Set(0xFFFE);
    PrcStr.Mask = AreaBit(kAsp);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Nv(0x30), 0xFE);
    EXPECT_EQ(Nv(0x31), 0xFF);

    // Read stores the chip's values.
    svS28HSCfr1n.Set(0);
    PrcStr.Mask = AreaBit(kCfr1) | AreaBit(kPassword);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svS28HSCfr1n.Get(), 0x20);
    EXPECT_EQ(svS28HSPassword.Get(), ~0ull);
}

TEST_F(S28HSSim, SecureSiliconSkipsItsFactoryBytes) {
    Attach("S28HL512T (SPI)");
    auto otp = sim::S28HSSecureSilicon(Part());
    ASSERT_EQ(otp.size(), 1024u);
    const std::vector<std::uint8_t> factory(otp.begin(), otp.begin() + 32);
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(i ^ 0x3C));
    PrcStr.Mask = AreaBit(kOtp);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), otp.begin())) << "factory bytes untouched";
    EXPECT_EQ(otp[32], static_cast<std::uint8_t>(32 ^ 0x3C));
    EXPECT_EQ(otp[1023], static_cast<std::uint8_t>(1023 ^ 0x3C));
    ASSERT_EQ(Run(kCmdVerify), 1) << "the factory bytes are not compared: " << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(CurDev.Size), factory[0]) << "a read fills them in the buffer";
}

// The protection walk follows the layout: uniform (CFR3N bit 3) uses the
// part's first map, the 4 KB layouts the next ones. A protected sector
// refuses to program; the PPB erase opens it.
TEST_F(S28HSSim, ProtectionBitsFollowTheSectorLayout) {
    Attach("S28HS256T (SPI)");
    svPtStr.Set("0,33");
    PrcStr.Mask = AreaBit(kPpb);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("Sector type idx:1")) << "hybrid layout, 4 KB sectors at the bottom";
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x0000), 1);
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x1000), 0);
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x20000), 0) << "sector 32 is the 128 KB one";
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x40000 + 0x3FFFF), 1) << "sector 33 is the first 256 KB one";
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x80000), 0);
    svPtStr.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "0,33");

    PrcStr.Mask = kAreaFlash;
    Fill(0x40000, 0x400FF);
    EXPECT_EQ(Run(kCmdProgram), -1) << "a protected sector refuses to program";

    PrcStr.Mask = AreaBit(kPpb) | kAreaFlash;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0), 0);

    // Uniform sectors: sector 1 is the second 256 KB.
    ASSERT_TRUE(sim::SetS28HSRegister(Part(), 0x04, 0x08));
    svPtStr.Set("1");
    PrcStr.Mask = AreaBit(kPpb);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("Sector type idx:0"));
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x40000), 1);
    EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0x3FFFF), 0);
}

// Each sector layout the configuration registers select: sectors 1 and 17
// land where the chip has them.
TEST_F(S28HSSim, EachSectorLayoutHasItsOwnMap) {
    struct Case {
        std::uint8_t cfr1, cfr3;
        int index;
        std::uint32_t sector1, sector17;
    };
    const Case cases[] = {
        {0x00, 0x08, 0, 0x40000, 0x440000},  // uniform 256 KB
        {0x00, 0x00, 1, 0x1000, 0x11000},    // 4 KB sectors at the bottom
        {0x04, 0x00, 2, 0x40000, 0x440000},  // at the top
        {0x40, 0x00, 3, 0x1000, 0x40000},    // 16 at each end, then a 192 KB sector
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Attach("S28HL256T (SPI)");
        ASSERT_TRUE(sim::SetS28HSRegister(Part(), 0x02, c.cfr1));
        ASSERT_TRUE(sim::SetS28HSRegister(Part(), 0x04, c.cfr3));
        svPtStr.Set("1,17");
        PrcStr.Mask = AreaBit(kPpb);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(TraceHas("Sector type idx:" + std::to_string(c.index)));
        EXPECT_EQ(sim::S28HSSectorProtected(Part(), c.sector1), 1);
        EXPECT_EQ(sim::S28HSSectorProtected(Part(), c.sector17), 1);
        EXPECT_EQ(sim::S28HSSectorProtected(Part(), 0), 0);
        EXPECT_EQ(sim::S28HSSectorProtected(Part(), c.sector17 - 1), 0);
        svPtStr.Set("");
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svPtStr.Get(), "1,17");
    }
}

TEST_F(S28HSSim, BlockProtectionIsClearedBeforeProgram) {
    Attach("S28HS256T (Octal I/O / DDR)");
    ASSERT_TRUE(sim::SetS28HSRegister(Part(), 0x00, 0x1C));  // every block protected at power-up
    Fill(0x100, 0x2FF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ExpectChip(0x100, 0x2FF);
    EXPECT_EQ(Nv(0x00), 0x1C) << "only the volatile copy is opened";
}

}  // namespace
}  // namespace fennick::test
