// The flash PICs of the 8-bit ICSP command set on the simulated programmer:
// a PIC16F18855 (program memory, data EEPROM, five configuration words) and
// PIC16F152xx parts (no EEPROM, no word 3), taken through the sequencer.
#include "algo/pic/pic_icsp8.h"

#include <fmt/printf.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "buffer/algo_file_traits.h"
#include "buffer/checksums.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/bus/pic_icsp.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "support/gpasm_fixture.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

constexpr int kUsbModel = 4;
constexpr std::uint32_t kIds = 0x8000, kCfg1 = 0x8007, kData = 0xF000;

std::uint16_t Pattern(std::uint32_t a) { return static_cast<std::uint16_t>((a * 0x2B1 + 7) & 0x3FFF); }
std::uint16_t DataByte(std::uint32_t i) { return static_cast<std::uint16_t>(i == 9 ? 0xFF : (i ^ 0x5A) & 0xFF); }

struct Part {
    const char* device;
    std::uint32_t words;
    std::uint16_t devId;
    bool eeprom;
    std::uint16_t areas;               // every area of the part
    std::array<std::uint16_t, 5> cfg;  // configuration words with protection off (0: word absent)
    int clk, dat;                      // socket pins of ICSPCLK and ICSPDAT
};

const Part k18855{"PIC16F18855", 0x2000, 0x306C, true, 0x7, {0x3FEC, 0x3FDF, 0x3F9F, 0x1FFF, 0x3FFF}, 37, 38};
const Part k15223{"PIC16F15223", 0x800, 0x30E4, false, 0x3, {0x3FEC, 0x3FF7, 0, 0x1FFF, 0x3FFF}, 29, 30};
const Part k15213{"PIC16F15213", 0x800, 0x30E3, false, 0x3, {0x3FEC, 0x3FF7, 0, 0x1FFF, 0x3FFF}, 26, 27};

class PicIcsp8 : public FamilyBench, public ::testing::WithParamInterface<Part> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        const DeviceEntry* dev = FindDevice(GetParam().device);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, kUsbModel)) << ui.LogText();
        PrcStr.Mask = GetParam().areas;
    }
    void TearDown() override {
        PrcStr.Mask = 1;
        ChipStart = 0;
        ResetFileTraits();
        ResetChecksums();
        FamilyBench::TearDown();
    }
    static std::uint16_t Word(std::uint32_t a) { return pic.GetBufWord(a); }
    static void SetWord(std::uint32_t a, std::uint16_t w) { pic.SetBufWord(a, w); }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | Chip()[2 * a + 1] << 8);
    }
    void FillImage(std::uint16_t cfg5) {
        const Part& p = GetParam();
        for (std::uint32_t a = 0; a < p.words; ++a) SetWord(a, Pattern(a));
        for (std::uint32_t i = 0; i < 4; ++i) SetWord(kIds + i, static_cast<std::uint16_t>(0x30 + i));
        for (std::uint32_t k = 0; k < 5; ++k) SetWord(kCfg1 + k, p.cfg[k]);
        SetWord(kCfg1 + 4, cfg5);
        if (p.eeprom)
            for (std::uint32_t i = 0; i < 256; ++i) SetWord(kData + i, DataByte(i));
    }
    bool TraceHas(const std::string& text) const {
        return std::any_of(ui.trace.begin(), ui.trace.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Operations on their own: no identifier check, erase, blank check or
    // verify around them.
    void Bare() {
        svIdCheck.Set(0);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
    }
    void ClearImage() {
        for (std::uint32_t a = 0; a < GetParam().words; ++a) SetWord(a, 0);
        for (std::uint32_t a = kIds; a <= kCfg1 + 4; ++a) SetWord(a, 0);
        for (std::uint32_t i = 0; i < 256; ++i) SetWord(kData + i, 0);
    }

    // The 8-bit commands on the pins and the payloads that follow them (a
    // load's 22 value bits, a read's 14 data bits), in order.
    struct Frame {
        int cmd;
        std::uint32_t payload;
    };
    std::vector<Frame> Frames() const {
        std::vector<int> falls;  // data level at each falling clock edge
        int clk = 0, dat = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == GetParam().dat) dat = e.b == 1;
            if (e.a != GetParam().clk) continue;
            if (clk == 1 && e.b == 0) falls.push_back(dat);
            clk = e.b == 1;
        }
        std::vector<Frame> frames;
        for (std::size_t i = 0; i + 8 <= falls.size();) {
            int cmd = 0;
            for (int b = 0; b < 8; ++b) cmd = (cmd << 1) | falls[i + static_cast<std::size_t>(b)];
            i += 8;
            std::uint32_t payload = 0;
            if (cmd == 0x80 || cmd == 0x00 || cmd == 0x02) {
                for (int b = 1; b <= 22 && i + static_cast<std::size_t>(b) < falls.size(); ++b)
                    payload = (payload << 1) | static_cast<std::uint32_t>(falls[i + static_cast<std::size_t>(b)]);
                i += 24;
            } else if (cmd == 0xFE || cmd == 0xFC) {
                i += 24;  // the part drives these; the trace shows the programmer's side
            }
            frames.push_back({cmd, payload});
        }
        // The sequencer's identifier check comes first on a microcontroller:
        // the configuration area read from 8000h.
        const std::size_t check = 1 + 18;
        if (frames.size() >= check && frames[0].cmd == 0x80 && frames[0].payload == 0x8000 &&
            std::all_of(frames.begin() + 1, frames.begin() + check, [](const Frame& f) { return f.cmd == 0xFE; }))
            frames.erase(frames.begin(), frames.begin() + check);
        return frames;
    }
};

// Erase, blank check, program, security, verify; then every area read back
// into a cleared buffer equals what went in, an erased EEPROM byte too.
TEST_P(PicIcsp8, EveryAreaComesBack) {
    const Part& p = GetParam();
    FillImage(p.cfg[4]);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a : {0u, 0x1Fu, 0x20u, p.words - 1}) EXPECT_EQ(ChipWord(a), Pattern(a)) << a;

    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < p.words; ++a) ASSERT_EQ(Word(a), Pattern(a)) << a;
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(kIds + i), 0x30 + i);
    for (std::uint32_t k = 0; k < 5; ++k) {
        if (p.cfg[k]) {
            EXPECT_EQ(Word(kCfg1 + k), p.cfg[k]) << "word " << k + 1;
        }
    }
    if (p.eeprom) {
        for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(Word(kData + i) & 0xFF, DataByte(i)) << "EEPROM " << i;
    }
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_P(PicIcsp8, TheIdentifierComesFromThePartWithAllFourteenBits) {
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    IdRd = IdRd2 = -1;
    ASSERT_EQ(CurAlgoOps.ReadId(), 1);
    EXPECT_EQ(IdRd, 0);
    EXPECT_EQ(IdRd2, GetParam().devId);
    EXPECT_TRUE(TraceHas(fmt::sprintf(" MfgIdRd:0x0000 DevIdRd:0x%04X", GetParam().devId)));
    EXPECT_TRUE(TraceHas("    dRevID:0x"));
    EXPECT_EQ(TraceHas(" ConfigWord3:"), GetParam().cfg[2] != 0) << "word 3 is traced only where it exists";
    EXPECT_FALSE(board->AnySupplyOn());
}

// CP clear: program memory reads 0 and a verify fails; the bulk erase from
// the configuration area frees the part.
TEST_P(PicIcsp8, ACodeProtectedPartNoLongerReadsBackUntilErased) {
    const Part& p = GetParam();
    FillImage(static_cast<std::uint16_t>(p.cfg[4] & ~0x1));
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_NE(Run(kCmdVerify), 1) << "program memory of a protected part reads 0";
    ClearImage();
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdRead), 1);
    EXPECT_EQ(Word(0x10), 0);
    EXPECT_EQ(Word(kCfg1 + 4), p.cfg[4] & ~0x1) << "the configuration still reads";

    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees the part: " << ui.LogText();
    PrcStr.Mask = p.areas;
    FillImage(p.cfg[4]);
    ASSERT_EQ(Run(kCmdProgram), 1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// A stuck bit fails the verify at its address.
TEST_P(PicIcsp8, AStuckBitFailsTheVerifyAtItsAddress) {
    FillImage(GetParam().cfg[4]);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = 0x123;
    const std::uint16_t w = Pattern(0x123);
    faults->stuckBitMask = static_cast<std::uint16_t>(~w & (w + 1) & 0x3FFF);  // its lowest clear bit
    ASSERT_NE(faults->stuckBitMask, 0);
    ASSERT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// A page of erased words is not sent; the next page loads its own address,
// fills its latches with Load and Increment, the last word with Load, then
// programs and steps on. The user IDs follow from 8000h.
TEST_P(PicIcsp8, ProgramSendsOnlyUnerasedPagesEachFromItsOwnAddress) {
    const Part& p = GetParam();
    for (std::uint32_t a = 0; a < p.words; ++a) SetWord(a, 0x3FFF);
    for (std::uint32_t a = 0x20; a < 0x40; ++a) SetWord(a, Pattern(a));
    for (std::uint32_t i = 0; i < 4; ++i) SetWord(kIds + i, static_cast<std::uint16_t>(0x30 + i));
    PrcStr.Mask = GetParam().eeprom ? 0x5 : 0x3;  // program memory and user IDs
    Bare();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<Frame> expected{{0x80, 0x20}};
    for (std::uint32_t a = 0x20; a < 0x3F; ++a) expected.push_back({0x02, Pattern(a)});
    expected.push_back({0x00, Pattern(0x3F)});
    expected.push_back({0xE0, 0});
    expected.push_back({0xF8, 0});
    expected.push_back({0x80, 0x8000});
    for (std::uint32_t i = 0; i < 12; ++i) {
        if (i < 4) expected.insert(expected.end(), {{0x00, 0x30 + i}, {0xE0, 0}});
        expected.push_back({0xF8, 0});
    }
    const auto got = Frames();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, expected[i].cmd) << i;
        EXPECT_EQ(got[i].payload, expected[i].payload) << i;
    }
    EXPECT_FALSE(board->AnySupplyOn());
}

// Erase: from 8000h, then from F000h, each a bulk erase; Security writes
// the words that exist, every bit outside a word's mask set (the two bits
// above the 14 data bits included).
TEST_P(PicIcsp8, EraseAndSecurityFrames) {
    const Part& p = GetParam();
    FillImage(p.cfg[4]);
    for (std::uint32_t k = 0; k < 5; ++k) SetWord(kCfg1 + k, 0);
    Bare();
    trace->Clear();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    auto got = Frames();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].cmd, 0x80);
    EXPECT_EQ(got[0].payload, 0x8000u);
    EXPECT_EQ(got[1].cmd, 0x18);
    EXPECT_EQ(got[2].payload, 0xF000u);
    EXPECT_EQ(got[3].cmd, 0x18);

    trace->Clear();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    got = Frames();
    std::vector<std::uint32_t> written;
    for (const auto& f : got)
        if (f.cmd == 0x00) written.push_back(f.payload);
    const std::uint16_t masks[5] = {
        static_cast<std::uint16_t>(p.eeprom ? 0x2977 : 0x1133), static_cast<std::uint16_t>(p.eeprom ? 0x3EE3 : 0x3ADF),
        static_cast<std::uint16_t>(p.eeprom ? 0x3F7F : 0), static_cast<std::uint16_t>(p.eeprom ? 0x3003 : 0x2B9F),
        static_cast<std::uint16_t>(p.eeprom ? 0x0003 : 0x0001)};
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = 0; k < 5; ++k)
        if (k == 0 || masks[k]) expected.push_back(static_cast<std::uint16_t>(~masks[k]));  // all 16 bits
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(board->AnySupplyOn());
}

// A range that starts inside program memory is read from its own address.
TEST_P(PicIcsp8, AReadStartingInsideTheMemoryComesFromItsAddresses) {
    const Part& p = GetParam();
    FillImage(p.cfg[4]);
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ClearImage();
    ChipStart = 0x105;
    ChipEnd = 0x1F0;
    const int r = Run(kCmdRead);
    ChipStart = 0;
    ChipEnd = p.words - 1;
    ASSERT_EQ(r, 1) << ui.LogText();
    // The buffer start holds the range's first cell.
    EXPECT_EQ(Word(0), Pattern(0x105));
    EXPECT_EQ(Word(0x1F0 - 0x105), Pattern(0x1F0));
}

// A range inside rows, from the buffer start: every word at its own
// address, the words beside it erased, and the verify passes.
TEST_P(PicIcsp8, AProgramInsideRowsLandsAtItsAddresses) {
    const Part& p = GetParam();
    PrcStr.Mask = 1;
    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t i = 0; i < 0x100; ++i) SetWord(i, Pattern(i));
    ChipStart = 0x105;
    ChipEnd = 0x1F3;
    const int programmed = Run(kCmdProgram);
    const int verified = Run(kCmdVerify);
    ChipStart = 0;
    ChipEnd = p.words - 1;
    ASSERT_EQ(programmed, 1) << ui.LogText();
    EXPECT_EQ(verified, 1) << ui.LogText();
    for (std::uint32_t a = 0x100; a < 0x200; ++a)
        EXPECT_EQ(ChipWord(a), a >= 0x105 && a <= 0x1F3 ? Pattern(a - 0x105) : 0x3FFF) << std::hex << "word " << a;
}

TEST_P(PicIcsp8, APackageWithoutPinsIsRefusedUnpowered) {
    CurDev.PinStyle = 6;  // a 24-pin memory socket row: no ICSP pins
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    trace->Clear();
    for (const auto& op : {CurAlgoOps.Program, CurAlgoOps.Erase, CurAlgoOps.Security, CurAlgoOps.ReadId})
        EXPECT_EQ(op(), -1);
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched on: " << e.text << " " << e.a;
}

INSTANTIATE_TEST_SUITE_P(Parts, PicIcsp8, ::testing::Values(k18855, k15223, k15213),
                         [](const auto& info) { return std::string(info.param.device); });

// ---- PIC16F18855 only: the data EEPROM and the assembled program ----

class Pic18855 : public PicIcsp8 {};

// With the Data EEPROM area alone, Read stores the EEPROM and the
// configuration words but leaves program memory; CPD clear makes the EEPROM
// read 0 until the erase.
TEST_P(Pic18855, TheDataEepromAloneAndItsProtection) {
    FillImage(0x3FFF);
    ASSERT_EQ(Run(kCmdErase), 1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearImage();
    PrcStr.Mask = 0x2;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Word(0x10), 0) << "program memory is not read";
    EXPECT_EQ(Word(kData + 3), DataByte(3));
    EXPECT_EQ(Word(kData + 9), 0xFF);
    EXPECT_EQ(Word(kCfg1 + 2), 0x3F9F);
    EXPECT_EQ(Word(kIds), 0) << "the user IDs are not read";

    FillImage(0x3FFD);  // CPD clear
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << "the EEPROM reads 0";
    ASSERT_EQ(Run(kCmdErase), 1);
    PrcStr.Mask = 0x7;
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

// Program with the Data EEPROM area alone: the PC to F000h (twice, the
// buffer page chosen between), then every byte loaded, written and stepped
// over, an erased byte too.
TEST_P(Pic18855, TheDataEepromLoopWritesEveryByte) {
    FillImage(0x3FFF);
    PrcStr.Mask = 0x2;
    Bare();
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<Frame> expected{{0x80, kData}, {0x80, kData}};
    for (std::uint32_t i = 0; i < 256; ++i)
        expected.insert(expected.end(), {{0x00, DataByte(i)}, {0xE0, 0}, {0xF8, 0}});
    const auto got = Frames();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, expected[i].cmd) << i;
        EXPECT_EQ(got[i].payload, expected[i].payload) << i;
    }
}

// The program built by gputils: loaded, put in with Auto, read back into a
// cleared buffer and saved, it gives the same words again (the device ID,
// which the saved file carries, aside).
TEST_P(Pic18855, TheAssembledProgramComesBackUnchanged) {
    const auto src = GpasmHex("count18855");
    if (!std::filesystem::exists(src)) GTEST_SKIP() << "gpasm did not assemble " << src;
    ClearImage();
    for (std::uint32_t a = 0; a < 0x2000; ++a) SetWord(a, 0x3FFF);
    for (std::uint32_t a = kIds; a <= kCfg1 + 4; ++a) SetWord(a, 0x3FFF);
    for (std::uint32_t i = 0; i < 256; ++i) SetWord(kData + i, 0xFF);
    ASSERT_EQ(LoadHexFile(src.string(), 0, 0), 1);
    auto image = [] {
        std::vector<std::uint16_t> v;
        for (std::uint32_t a = 0; a < 0x2000; ++a) v.push_back(Word(a));
        for (std::uint32_t a : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 10u, 11u}) v.push_back(Word(kIds + a));
        for (std::uint32_t i = 0; i < 256; ++i) v.push_back(Word(kData + i) & 0xFF);
        return v;
    };
    const auto loaded = image();
    ASSERT_EQ(Word(kCfg1 + 2), 0x3F9F);
    ASSERT_EQ(Word(kIds + 1), 0x0855);
    ASSERT_EQ(Word(kData + 7), 0x80);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ClearImage();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(image(), loaded);
    InstallPicHooks();  // as start-up does: the areas beside program memory go into the file
    const std::string out = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBufHex(out, 0, 2 * 0x2000 - 1, 1, CurFileDevice()), 1);
    ClearImage();
    ASSERT_EQ(LoadHexFile(out, 0, 0), 1);
    EXPECT_EQ(image(), loaded);
    EXPECT_EQ(Word(kIds + 6), 0x306C) << "the device ID goes into the file";
}

INSTANTIATE_TEST_SUITE_P(Part, Pic18855, ::testing::Values(k18855),
                         [](const auto& info) { return std::string(info.param.device); });

// ---- Set-up and rows ----

TEST(PicIcsp8Rows, EveryVariantGivesOneEntryAndTheFamilyRegistersIts152xx) {
    DeviceList.clear();
    cSelDevSetup setup;
    setup.AddPic(Icsp8Rows(483)[5], 483, 850, 2800, 32);  // PIC16F18857, variants 0x78000
    EXPECT_EQ(DeviceList.size(), 4u) << "DIP28, SOIC28, SSOP28, QFN28";
    DeviceList.clear();
    setup.AddPic(Icsp8Rows(487)[0], 487, 850, 2800, 32);  // PIC16F15213, variants 0x108
    ASSERT_EQ(DeviceList.size(), 1u) << "SOIC8 only; bit 8 adds none";
    EXPECT_EQ(DeviceList[0].AdtNo, 532);
    DeviceList.clear();
    EXPECT_EQ(Icsp8Rows(483).size(), 14u);
    EXPECT_GE(Icsp8Rows(487).size(), 1u);
}

// The PIC16F188xx erase time follows the memory size; a SubAlgo the family
// does not list keeps the time it had.
TEST(PicIcsp8SetUp, EraseTimeBySubAlgo) {
    RecordingFrontend ui;
    ui.traceVisible = true;
    const std::pair<int, std::uint32_t> cases[] = {{1, 5600}, {2, 5600}, {3, 8400}, {4, 14000}};
    for (const auto& [sub, time] : cases) {
        SubAlgo = static_cast<std::uint8_t>(sub);
        EXPECT_EQ(InitIcsp8(483, 2), 1);
        EXPECT_EQ(pic.Teraflash, time) << sub;
    }
    SubAlgo = 5;
    EXPECT_EQ(InitIcsp8(483, 2), -1);
    EXPECT_EQ(pic.Teraflash, 14000u);
    EXPECT_NE(std::find(ui.trace.begin(), ui.trace.end(), "***Wrong setting"), ui.trace.end());
    EXPECT_NE(std::find(ui.trace.begin(), ui.trace.end(), "__Init_P16F188xx_483()"), ui.trace.end());
    EXPECT_EQ(InitIcsp8(487, 2), 1);
    EXPECT_EQ(pic.Teraflash, 8400u);
    EXPECT_EQ(pic.WordMask, 0x3FFF) << "the whole identifier is compared";
    EXPECT_EQ(pic.DataSize, 0);
    SubAlgo = 0;
    pic = cPic{};
}

}  // namespace
}  // namespace fennick::test
