// The page-latch flash 8051 parts with HSB and XAF on the simulated
// programmer: the hardware bytes that Program, Erase and Security write back
// are those of the chip in the socket, locks secure the chip until an erase
// frees it, and the failure paths end unpowered with the right result.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/chips/hsb_flash51.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// One pulse of ALE/PROG while the socket is powered: the mode code on P3.7,
// P3.6, P2.7, P2.6, P3.3 (bits 0..4), the data and the width.
struct Pulse {
    int mode = 0;
    int data = 0;
    std::uint64_t widthUs = 0;
};
std::vector<Pulse> Pulses(const sim::Trace& t, int strobe, const std::vector<int>& mode, const std::vector<int>& data) {
    std::map<int, int> level;
    auto bits = [&](const std::vector<int>& pins) {
        int v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (level.count(pins[i]) == 0 || level[pins[i]] != 0) v |= 1 << i;
        return v;
    };
    std::vector<Pulse> out;
    Pulse open;
    std::uint64_t start = 0;
    int vccOn = 0;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.text.find("vcc") != std::string::npos) vccOn += e.b ? 1 : -1;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : 2;
        level[e.a] = e.b;
        if (e.a != strobe || vccOn <= 0) continue;
        if (e.b == 0 && before != 0) {
            start = e.timeUs;
            open = {bits(mode), bits(data), 0};
        } else if (e.b != 0 && before == 0) {
            open.widthUs = e.timeUs - start;
            out.push_back(open);
        }
    }
    return out;
}
// Runs of equal mode codes: (mode, pulses).
std::vector<std::pair<int, int>> Runs(const std::vector<Pulse>& p) {
    std::vector<std::pair<int, int>> r;
    for (const auto& x : p)
        if (!r.empty() && r.back().first == x.mode)
            ++r.back().second;
        else
            r.push_back({x.mode, 1});
    return r;
}
const std::vector<int> kModePins{21, 20, 32, 31, 17};
const std::vector<int> kDataPins{43, 42, 41, 40, 39, 38, 37, 36};

class HsbFlash : public FamilyBench {
protected:
    void UseDevice(const char* name, int model, int package = 0) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (package == 0 || e.PinStyle == package)) {
                dev = &e;
                break;
            }
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr) << name;
        RegisterMcs51Families();
        svIdCheck.Set(0);
        svT89C51RBC2HSBLockBits.Set(0);
        svT89C51RD2HSBLockBits.Set(0);
        PrcStr.Mask = 7;
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 0x3FF;
        for (std::uint32_t a = 0; a <= 0x3FF; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 1));
    }
    sim::HsbFlashState& State(int socket = 0) { return dynamic_cast<sim::HsbFlashState&>(*board->Sock(socket).chip); }
    // A second chip of the same part whose own bytes differ from the first.
    void SeatOther(const char* name) {
        board->InsertChip(name, sim::MakeChipModel(name), "");
        State().SetSignature(2, 0x12);
        State().SetSignature(3, 0x34);
        State().SetRow(0x60, 0x12);
        State().SetRow(0x61, 0x34);
        State().SetRow(0x20, 0x77);  // a byte no step sets
        State().SetHsb(0xEF);        // bit 4 and the other kept bits differ
    }
};

// The XAF bytes and HSB bits that no setting names come from the chip in the
// socket during the operation, not from the ReadId of another chip before.
TEST_F(HsbFlash, HardwareBytesComeFromTheChipInTheSocket) {
    struct Case {
        const char* name;
        int model;
        int op;
    };
    for (const Case& c :
         {Case{"T89C51RC2", 0, kCmdProgram}, Case{"T89C51RC2", 0, kCmdErase}, Case{"AT89C51RC2", 4, kCmdErase},
          Case{"T89C51RD2", 0, kCmdProgram}, Case{"AT89C51ED2", 4, kCmdProgram}, Case{"T89C51CC01", 4, kCmdProgram}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model) + " op " + std::to_string(c.op));
        UseDevice(c.name, c.model);
        svT89C51RBC2HSB.Set(0xFF);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        SeatOther(c.name);
        ASSERT_EQ(Run(c.op), 1) << ui.LogText();
        EXPECT_EQ(State().Row(0x60), 0x12);
        EXPECT_EQ(State().Row(0x61), 0x34);
        if (c.op == kCmdProgram) {
            EXPECT_EQ(State().Row(0x20), 0x77);
            EXPECT_EQ(Chip()[0x10], static_cast<std::uint8_t>(0x10 * 5 + 1));
        }
        if (std::string(c.name) == "T89C51RC2" && c.op == kCmdProgram) {
            // SubAlgo 1 keeps bits 5 and 4 of the chip (here 1 and 0; the
            // first chip's are 1 and 1).
            EXPECT_EQ(State().Hsb() & 0x30, 0x20);
        }
    }
}

// Security with a second chip seated after the ReadId of the first: the
// HSB bits that no setting names are the second chip's (bits 5..4 here 1
// and 0, the first chip's 1 and 1), its extra row is left as it is, and the
// lock reaches it. Record 128 writes F8h with the lock code and reads
// nothing from the chip.
TEST_F(HsbFlash, SecurityTakesTheKeptBitsOfTheChipInTheSocket) {
    struct Case {
        const char* name;
        int model;
        int keptMask;  // HSB bits Security takes from the chip
    };
    for (const Case& c : {Case{"T89C51RC2", 0, 0x30}, Case{"T89C51RD2", 0, 0}, Case{"AT89C51ED2", 4, 0x30},
                          Case{"AT89C51RD2", 0, 0x30}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        UseDevice(c.name, c.model);
        svT89C51RBC2HSB.Set(0xFF);
        svT89C51RBC2HSBLockBits.Set(2);
        svT89C51RD2HSBLockBits.Set(2);
        svAT89C51xD2Hsb.Set(0xFD);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(State().Hsb() & 0x30, 0x30) << "the first chip";
        SeatOther(c.name);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_NE(State().Hsb() & 0x07, 0x07) << "the lock reached the second chip";
        if (c.keptMask) {
            EXPECT_EQ(State().Hsb() & c.keptMask, 0x20);
        } else {
            EXPECT_EQ(State().Hsb() & 0xF8, 0xF8);
        }
        EXPECT_EQ(State().Row(0x60), 0x12);
        EXPECT_EQ(State().Row(0x61), 0x34);
        EXPECT_EQ(State().Row(0x20), 0x77);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// A lock level secures the part: code no longer reads back, an erase frees
// it and restores the identification bytes of the extra row.
TEST_F(HsbFlash, LocksSecureThePartUntilErased) {
    struct Case {
        const char* name;
        int model;
        void (*level)();
    };
    for (const Case& c : {Case{"T89C51RC2", 0, [] { svT89C51RBC2HSBLockBits.Set(2); }},
                          Case{"AT89C51RC2", 4, [] { svAT89C51RC2_388HSB.Set(0xBD); }},
                          Case{"T89C51RD2", 0, [] { svT89C51RD2HSBLockBits.Set(3); }},
                          Case{"AT89C51RD2", 0, [] { svAT89C51xD2Hsb.Set(0xBB); }}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        UseDevice(c.name, c.model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        c.level();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_NE(State().Hsb() & 0x07, 0x07);
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        // No level above the first takes code any more.
        const std::uint8_t kept = Chip()[0x10];
        SetBufByte(0x10, 0x00);
        Run(kCmdProgram);
        EXPECT_EQ(Chip()[0x10], kept);
        SetBufByte(0x10, kept);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Hsb() & 0x07, 0x07);
        EXPECT_EQ(State().Row(0x30), pg.MfgId & 0xFF);
        EXPECT_EQ(State().Row(0x31), pg.DevId & 0xFF);
        // 375 writes the row back as it was read (its BSB included).
        if (CurDev.Algo != 375) {
            EXPECT_EQ(State().Row(0), 0xFF);
        }
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// Read of type 2 stores the chip's hardware bytes; a Verify compares them
// under the part's mask; a blank check wants SSB, SBV, BSB and EDB at FFh.
TEST_F(HsbFlash, HardwareBytesAreStoredAndCompared) {
    UseDevice("T89C51RC2", 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    svT89C51RBC2SBV.Set(0xF0);
    svT89C51RBC2HSB.Set(0x7F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Row(1), 0xF0);
    EXPECT_EQ(State().Row(4), State().Hsb());
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svT89C51RBC2SBV.Set(0);
    svT89C51RBC2HSB.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svT89C51RBC2SBV.Get(), 0xF0);
    EXPECT_EQ(svT89C51RBC2HSB.Get() & 0xC8, 0x48);
    svT89C51RBC2SBV.Set(0xF1);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    // The blank check fails on the programmed SBV even with blank code.
    std::fill(Chip().begin(), Chip().end(), 0xFF);
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << ui.LogText();
}

// The data EEPROM of the ED2 goes in and comes back with the code; with it
// disabled it is not touched.
TEST_F(HsbFlash, TheDataEepromFollowsTheCode) {
    UseDevice("AT89C51ED2", 0);
    svAT89C51xD2EepromEn.Set(1);
    ChipEnd = BufEnd = 0xFFFF;
    for (std::uint32_t a = 0; a < 0x10800; ++a) SetBufByte(a, 0xFF);
    SetBufByte(0x100, 0x42);
    SetBufByte(0x10000, 0x11);
    SetBufByte(0x107FF, 0x22);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(State().Eeprom(0), 0x11);
    EXPECT_EQ(State().Eeprom(0x7FF), 0x22);
    EXPECT_EQ(Chip()[0x100], 0x42);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x107FF, 0x23);
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    svAT89C51xD2EepromEn.Set(0);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// An unlisted package is refused before any supply, a ready time-out fails
// with -1 and a confirmed stop gives 3; the socket ends unpowered each time.
TEST_F(HsbFlash, FailurePaths) {
    for (const char* name : {"T89C51RC2", "T89C51RD2", "AT89C51ED2"}) {
        SCOPED_TRACE(name);
        UseDevice(name, 0);
        CurDev.PinStyle = 4;  // a 20-pin DIP
        trace->Clear();
        for (int op : {kCmdProgram, kCmdRead, kCmdErase}) EXPECT_EQ(Run(op), -1) << ui.LogText();
        EXPECT_TRUE(std::none_of(trace->Events().begin(), trace->Events().end(),
                                 [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; }));
    }
    UseDevice("T89C51RD2", 0);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    faults->chipNeverReady = false;

    UseDevice("AT89C51RC2", 4);
    EscOnTrace esc("*HSB:");
    EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
    EXPECT_TRUE(esc.LogHas("User break")) << esc.LogText();
}

// The lock level of the chip is logged by ReadId, the lowest level only,
// and not inside an erase or an Auto.
TEST_F(HsbFlash, ReadIdLogsTheLockLevel) {
    for (int op : {kCmdRead, kCmdErase, kCmdAuto}) {
        SCOPED_TRACE(op);
        UseDevice("T89C51RC2", 0);
        State().SetHsb(0xB8);
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
        ui.log.clear();
        CurOp = op;
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(ui.LogHas("(Lebel 2)"), op == kCmdRead) << ui.LogText();
        EXPECT_FALSE(ui.LogHas("(Lebel 3)")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// The steps of each record's Program survive the shared protocol, on the
// parallel-port and on a USB programmer: entry and unlock bytes, the page
// loads, the program pulses and their widths, the HSB write, the XAF page
// and the end code, in the record's own order.
TEST_F(HsbFlash, EachRecordKeepsItsOwnProgramSteps) {
    using R = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int model;
        R runs;
        std::uint64_t pageUs;  // width of the first code-program pulse
        std::uint64_t loadUs;  // width of a byte load
    };
    const R main388{{28, 2}, {10, 2}, {5, 128}, {7, 2}, {12, 1}, {29, 2}, {5, 128}, {13, 2}, {26, 1}};
    const R usb388{{28, 2}, {10, 2}, {5, 128}, {7, 2}, {5, 128}, {13, 2}, {12, 1}, {29, 2}, {26, 1}};
    const R rd128{{10, 2}, {5, 128}, {7, 1}, {12, 1}, {29, 128}, {13, 1}, {26, 1}};
    const R xd375{{28, 2}, {10, 2}, {30, 1}, {26, 1}, {10, 2}, {5, 128}, {7, 2}, {5, 128}, {13, 2}, {26, 1}};
    for (const Case& c : {Case{"T89C51RC2", 0, main388, 10000, 20}, Case{"T89C51RC2", 4, usb388, 10000, 20},
                          Case{"T89C51RD2", 0, rd128, 20, 20}, Case{"T89C51RD2", 4, rd128, 20, 20},
                          Case{"AT89C51ED2", 0, xd375, 10000, 12}, Case{"AT89C51ED2", 4, xd375, 10000, 12}}) {
        SCOPED_TRACE(std::string(c.name) + " on model " + std::to_string(c.model));
        UseDevice(c.name, c.model);
        ChipEnd = BufEnd = 0x7F;
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto p = Pulses(*trace, 34, kModePins, kDataPins);
        EXPECT_EQ(Runs(p), c.runs);
        const auto load = std::find_if(p.begin(), p.end(), [](const Pulse& x) { return x.mode == 5; });
        ASSERT_NE(load, p.end());
        EXPECT_EQ(load->data, 1);  // buffer byte 0
        EXPECT_EQ((load + 1)->data, 6);
        // The parallel port adds its own access time to a short pulse.
        if (c.model == 4) {
            EXPECT_EQ(load->widthUs, c.loadUs);
        } else {
            EXPECT_GE(load->widthUs, c.loadUs);
        }
        const auto pgm = std::find_if(p.begin(), p.end(), [](const Pulse& x) { return x.mode == 7; });
        ASSERT_NE(pgm, p.end());
        // The parallel port's waits add up to a millisecond.
        EXPECT_GE(pgm->widthUs, c.pageUs);
        EXPECT_LE(pgm->widthUs, c.pageUs + c.pageUs / 5 + 1100);
        EXPECT_EQ(Chip()[0x7F], static_cast<std::uint8_t>(0x7F * 5 + 1));
    }
}

// The CC01 kind's steps on its own 44-pin map, by trace on an empty socket:
// mode entry by unlock, a page loaded and programmed, the areas with P3.0
// low, the socket unpowered at the end.
TEST_F(HsbFlash, TheCc01KindByTrace) {
    const DeviceEntry* dev = FindDevice("T89C51CC01");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, 0, true)) << ui.LogText();
    RegisterMcs51Families();
    svT89C51CC0xDataEn.Set(1);
    svT89C51CC0xBootEn.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0x7F;
    for (std::uint32_t a = 0; a <= 0x7F; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    trace->Clear();
    // The ready line of the empty socket reads high through its pull-up.
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto p = Pulses(*trace, 41, {21, 20, 24, 25, 17}, {32, 33, 34, 35, 36, 37, 38, 39});
    ASSERT_GE(p.size(), 2u + 128 + 1);
    EXPECT_EQ(p[0].mode, 10);
    EXPECT_EQ(p[0].data, 0x55);
    EXPECT_EQ(p[1].data, 0xAA);
    EXPECT_EQ(p[2].mode, 5);
    EXPECT_EQ(p[3].data, 1);
    EXPECT_EQ(p[2 + 128].mode, 7);
    EXPECT_EQ(p.back().mode, 26);
    // P3.0 (socket pin 14) goes low for the data area.
    EXPECT_TRUE(std::any_of(trace->Events().begin(), trace->Events().end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Pin && e.a == 14 && e.b == 0;
    }));
    EXPECT_FALSE(board->AnySupplyOn());
}

// The CC01 kind on its own map: the data and boot areas go in with the code
// from their places in the buffer (8000h and F800h for the 32 KB part) and
// come back, a byte that differs in an area fails Verify, a disabled area is
// left alone, and the erase clears both.
TEST_F(HsbFlash, TheCc01AreasFollowTheCode) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseDevice("T89C51CC01", model);
        svT89C51CC0xDataEn.Set(1);
        svT89C51CC0xBootEn.Set(1);
        for (std::uint32_t a = 0; a < 0x800; ++a) {
            SetBufByte(0x8000 + a, static_cast<std::uint8_t>(a * 3 + 7));
            SetBufByte(0xF800 + a, static_cast<std::uint8_t>(a ^ 0x5A));
        }
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a : {0u, 0x7Fu, 0x80u, 0x7FFu}) {
            EXPECT_EQ(State().Area(true, a), GetBufByte(0x8000 + a)) << a;
            EXPECT_EQ(State().Area(false, a), GetBufByte(0xF800 + a)) << a;
        }
        EXPECT_EQ(Chip()[0x3FF], GetBufByte(0x3FF));
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        SetBufByte(0xF9FF, static_cast<std::uint8_t>(~GetBufByte(0xF9FF)));
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        svT89C51CC0xBootEn.Set(0);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        svT89C51CC0xBootEn.Set(1);
        for (std::uint32_t a = 0; a < 0x800; ++a) SetBufByte(0xF800 + a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x800; ++a) ASSERT_EQ(GetBufByte(0xF800 + a), State().Area(false, a)) << a;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(State().Area(true, 0), 0xFF);
        EXPECT_EQ(State().Area(false, 0x7FF), 0xFF);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// A program built with sdcc goes in with Auto and comes back unchanged.
TEST_F(HsbFlash, AToolBuiltProgramComesBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";
    const auto image = ReadWholeFile(fixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    for (auto [name, model] : {std::pair{"T89C51RC2", 0}, std::pair{"AT89C51ED2", 4}}) {
        SCOPED_TRACE(name);
        UseDevice(name, model);
        svAT89C51xD2Hsb.Set(0xFF);  // no lock level for Auto's security step
        ChipEnd = BufEnd = 0xFFF;
        for (std::uint32_t a = 0; a <= 0xFFF; ++a) SetBufByte(a, 0xFF);
        ASSERT_EQ(LoadHexFile(fixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
        for (std::uint32_t a = 0; a <= 0xFFF; ++a) SetBufByte(a, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::vector<std::uint8_t> back(image->size());
        for (std::uint32_t a = 0; a < back.size(); ++a) back[a] = GetBufByte(a);
        EXPECT_EQ(back, *image);
        EXPECT_TRUE(std::equal(image->begin(), image->end(), Chip().begin()));
    }
}

}  // namespace
}  // namespace fennick::test
