// The high-voltage serial AVR records and the 8-pin AT90S record on
// simulated programmers with the chip model in the socket: each record's own
// frames on both transports, the refusals before power-up, lock bits, fuses
// and calibration byte, the queued ready waits, and a program of our own that
// comes back unchanged.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "algo/mcu/avr_tiny_hvsp.h"
#include "buffer/data_files.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

using Frame = std::pair<int, int>;  // SDI byte, SII byte
using Frames = std::vector<Frame>;

class AvrTinyHvsp : public FamilyBench {
protected:
    void Attach(const std::string& name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
    }
    void Range(std::uint32_t first, std::uint32_t n) {
        ChipStart = first;
        ChipEnd = first + n - 1;
        BufStart = 0;
        BufEnd = n - 1;
    }
    // Pattern in flash [0, n) and in the EEPROM behind the whole flash.
    void Fill(std::uint32_t n, std::uint32_t eeprom) {
        for (std::uint32_t a = 0; a < n; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 13 + 7);
        for (std::uint32_t a = 0; a < eeprom; ++a) Buffer8[n + a] = static_cast<std::uint8_t>(0xA0 ^ a);
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0 &&
                (e.text.find("vcc") != std::string::npos || e.text.find("vpp") != std::string::npos))
                return true;
        return false;
    }
    // The 11-clock frames in the trace: SDI and SII sampled at each rising
    // edge of SCI (pulses rising edges a clock), counted from each time the
    // programming supply comes on.
    Frames HvFrames(int sci, int sdi, int sii, int pulses = 1) const {
        Frames out;
        int level[49] = {};
        int edges = 0, bit = 0, d = 0, s = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.b != 0 && e.text.find("vpp") != std::string::npos) {
                edges = bit = d = s = 0;
                continue;
            }
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int was = level[e.a];
            level[e.a] = e.b == 1 ? 1 : 0;
            if (e.a != sci || was || e.b != 1) continue;
            if (++edges % pulses != 0) continue;
            ++bit;
            if (bit >= 2 && bit <= 9) {
                d = d << 1 | level[sdi];
                s = s << 1 | level[sii];
            }
            if (bit == 11) {
                out.emplace_back(d, s);
                bit = d = s = 0;
            }
        }
        return out;
    }
    // The bytes on MOSI, clocked by SCK's rising edges, counted from the
    // first edge in the trace.
    std::vector<int> SpiBytes(int sck, int mosi) const {
        std::vector<int> out;
        int level[49] = {};
        int bits = 0, v = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            const int was = level[e.a];
            level[e.a] = e.b == 1 ? 1 : 0;
            if (e.a != sck || was || e.b != 1) continue;
            v = v << 1 | level[mosi];
            if (++bits == 8) {
                out.push_back(v);
                bits = v = 0;
            }
        }
        return out;
    }
};

template <typename T>
bool Contains(const std::vector<T>& all, const std::vector<T>& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

std::string Show(const Frames& f) {
    std::string s;
    char b[16];
    for (const auto& [d, i] : f) {
        std::snprintf(b, sizeof b, " %02X/%02X", d, i);
        s += b;
    }
    return s;
}

// Each record's own frames survive the shared frame engine, on the queued
// and the direct programmers: the signature read, and one programmed cell.
TEST_F(AvrTinyHvsp, EachRecordSendsItsOwnFrames) {
    const Frames sig454 = {{0x08, 0x4C}, {0x00, 0x0C}, {0x00, 0x68}, {0x00, 0x6C}, {0x01, 0x0C},
                           {0x00, 0x68}, {0x00, 0x6C}, {0x02, 0x0C}, {0x00, 0x68}, {0x00, 0x6C}};
    Frames sig154 = sig454;
    sig154.insert(sig154.end(), {{0x04, 0x4C}, {0x00, 0x78}, {0x00, 0x7C}, {0x08, 0x4C}, {0x00, 0x0C}, {0x00, 0x78},
                                 {0x00, 0x7C}});
    // 119: the byte comes out in a frame of its own between the read and
    // the idle instruction.
    const Frames sig119 = {{0x08, 0x4C}, {0x00, 0x0C}, {0x00, 0x68}, {0x00, 0x00}, {0x00, 0x6C},
                           {0x01, 0x0C}, {0x00, 0x68}, {0x00, 0x00}, {0x00, 0x6C}, {0x02, 0x0C},
                           {0x00, 0x68}, {0x00, 0x00}, {0x00, 0x6C}, {0x04, 0x4C}, {0x00, 0x78},
                           {0x00, 0x00}, {0x00, 0x7C}};
    // One word 0x1234 at byte 0x40 (word 0x20), or byte 0x5A at 0x41.
    const Frames page454 = {{0x10, 0x4C}, {0x20, 0x0C}, {0x34, 0x2C}, {0x00, 0x6D}, {0x00, 0x6C}, {0x12, 0x3C},
                            {0x00, 0x7D}, {0x00, 0x7C}, {0x00, 0x1C}, {0x00, 0x64}, {0x00, 0x6C}};
    const Frames page152 = {{0x20, 0x0C}, {0x34, 0x2C}, {0x12, 0x3C}, {0x00, 0x7D},
                            {0x00, 0x7C}, {0x00, 0x1C}, {0x00, 0x64}, {0x00, 0x6C}};
    const Frames byte154 = {{0x10, 0x4C}, {0x00, 0x1C}, {0x20, 0x0C}, {0x10, 0x4C}, {0x00, 0x1C},
                            {0x20, 0x0C}, {0x5A, 0x3C}, {0x00, 0x74}, {0x00, 0x7C}};
    struct Case {
        const char* device;
        int sci, sdi, sii;
        Frames id, cell;
        bool word;
    };
    const Case cases[] = {
        {"ATTINY85", 22, 25, 26, sig454, page454, true},
        {"ATTINY84", 19, 24, 25, sig454, page454, true},
        {"ATTINY12", 22, 25, 26, sig154, byte154, false},
        {"ATTINY13", 22, 25, 26, sig454, page152, true},
        {"AT90S2343", 22, 25, 26, sig119, {}, false},
    };
    for (const Case& c : cases)
        for (int model : {4, 0}) {
            SCOPED_TRACE(std::string(c.device) + " model " + std::to_string(model));
            Attach(c.device, model);
            trace->Clear();
            InitOpState();
            ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
            EXPECT_EQ(IdRd, 0x1E);
            const Frames id = HvFrames(c.sci, c.sdi, c.sii);
            EXPECT_TRUE(Contains(id, c.id)) << Show(id);
            if (c.cell.empty()) continue;
            std::fill(Buffer8, Buffer8 + CurDev.Size + 512, 0xFF);
            if (c.word) {
                Range(0x40, 2);
                Buffer8[0] = 0x34;
                Buffer8[1] = 0x12;
            } else {
                Range(0x41, 1);
                Buffer8[0] = 0x5A;
            }
            trace->Clear();
            InitOpState();
            ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
            const Frames pgm = HvFrames(c.sci, c.sdi, c.sii);
            EXPECT_TRUE(Contains(pgm, c.cell)) << Show(pgm);
            EXPECT_EQ(Chip()[0x40], c.word ? 0x34 : 0xFF);
            EXPECT_EQ(Chip()[0x41], c.word ? 0x12 : 0x5A);
        }
}

// The 8-pin AT90S record writes flash through the serial instructions:
// programming enable twice, the high-byte write of an odd address, and on
// the direct models its read-back.
TEST_F(AvrTinyHvsp, TheAt90sRecordWritesBytesThroughTheSerialInstructions) {
    for (int model : {4, 0}) {
        SCOPED_TRACE(model);
        Attach("AT90S2343", model);
        std::fill(Buffer8, Buffer8 + 0x900, 0xFF);
        Range(0x41, 1);
        Buffer8[0] = 0x5A;
        trace->Clear();
        InitOpState();
        ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        const std::vector<int> bytes = SpiBytes(27, 25);
        std::vector<int> want = {0xAC, 0x53, 0x00, 0x00, 0xAC, 0x53, 0x00, 0x00, 0x48, 0x00, 0x20, 0x5A};
        if (model == 0) want.insert(want.end(), {0x28, 0x00, 0x20});
        EXPECT_TRUE(Contains(bytes, want));
        EXPECT_EQ(Chip()[0x41], 0x5A);
    }
}

// A range over part of the flash: the EEPROM still comes from, and goes to,
// its own buffer cells behind the whole flash.
TEST_F(AvrTinyHvsp, TheAt90sEepromKeepsItsBufferCellsWhateverTheRange) {
    for (int model : {4, 0}) {
        SCOPED_TRACE(model);
        Attach("AT90S2343", model);
        const std::uint32_t size = CurDev.Size;
        Range(0, size);
        Fill(size, 128);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(0, 0x100);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        Range(0, size);
        std::fill(Buffer8, Buffer8 + size + 128, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 128; ++a)
            ASSERT_EQ(Buffer8[size + a], static_cast<std::uint8_t>(0xA0 ^ a)) << "EEPROM " << a;
        Range(0, 0x100);
        std::fill(Buffer8 + 0x100, Buffer8 + size + 128, 0x11);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = 0x100; a < size; ++a) ASSERT_EQ(Buffer8[a], 0x11) << a;
        for (std::uint32_t a = 0; a < 128; ++a)
            ASSERT_EQ(Buffer8[size + a], static_cast<std::uint8_t>(0xA0 ^ a)) << "EEPROM " << a;
    }
}

// The SCI clock of the second ATtiny1x pin map is sixteen pulses on pin 23:
// a part clocked there answers and takes a byte; one clocked on pin 22 does
// not answer.
TEST_F(AvrTinyHvsp, TheSecondAttiny1xClockIsSixteenPulsesOnPin23) {
    Attach("ATTINY12", 4);
    SubAlgo1 = 1;
    trace->Clear();
    InitOpState();
    CurAlgoOps.ReadId();
    EXPECT_NE(IdRd2, 0x90);
    const Frames id = HvFrames(23, 25, 26, 16);
    EXPECT_TRUE(Contains(id, {{0x08, 0x4C}, {0x00, 0x0C}, {0x00, 0x68}, {0x00, 0x6C}})) << Show(id);
    EXPECT_FALSE(board->AnySupplyOn());

    for (int model : {4, 0}) {
        SCOPED_TRACE(model);
        Attach("AVR154-8P-C1", model);
        trace->Clear();
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
        EXPECT_EQ(IdRd, 0x1E);
        EXPECT_TRUE(Contains(HvFrames(23, 25, 26, 16), {{0x08, 0x4C}, {0x00, 0x0C}, {0x00, 0x68}, {0x00, 0x6C}}));
        std::fill(Buffer8, Buffer8 + CurDev.Size + 512, 0xFF);
        Range(0x41, 1);
        Buffer8[0] = 0x5A;
        InitOpState();
        ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x41], 0x5A);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// A package, sub-algorithm or clock pin without a row is refused before any
// supply is switched.
TEST_F(AvrTinyHvsp, AVariantWithoutARowIsRefusedBeforePowerUp) {
    struct Case {
        const char* device;
        void (*spoil)();
    };
    const Case cases[] = {
        {"ATTINY85", [] { SubAlgo = 0; }},        // the 14-pin map on an 8-pin package
        {"ATTINY84", [] { SubAlgo = 1; }},        // the 8-pin map on a 14-pin package
        {"ATTINY12", [] { SubAlgo = 4; }},        // no part group
        {"ATTINY12", [] { SubAlgo1 = 2; }},       // no clock pin
        {"ATTINY13", [] { CurDev.PinStyle = 976; }},
        {"AT90S2343", [] { SubAlgo = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 4);
        c.spoil();
        trace->Clear();
        ui.log.clear();
        for (const auto& op : std::vector<std::function<int()>>{CurAlgoOps.ReadId, CurAlgoOps.Program, CurAlgoOps.Erase,
                                                                [] { return CurAlgoOps.Read(2); }}) {
            InitOpState();
            EXPECT_EQ(op(), -1);
        }
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnySupplySwitched());
    }
}

// Locked, each part no longer reads back (the ATtiny2x and ATtiny1x records
// refuse it with the lock text; the AT90S record reports it and fails its
// compare); an erase frees it.
TEST_F(AvrTinyHvsp, ALockedPartNoLongerReadsBackUntilErased) {
    struct Case {
        const char* device;
        int model;
        void (*lockBoth)();
        bool refused;  // refused with the text, else reported and failing
    };
    const Case cases[] = {
        {"ATTINY85", 4, [] { svTiny2xLockBits.Set(0); }, true},
        {"ATTINY84", 0, [] { svTiny2xLockBits.Set(0); }, true},
        {"ATTINY12", 4, [] { svTiny1xSecurity.Set(2); }, true},
        {"ATTINY22", 0, [] { svTiny1xSecurity.Set(2); }, true},
        {"ATTINY13", 4,
         [] {
             svAvrFuse28732.Set(0x1F6A);
             svAvrLockBits.Set(0);
         },
         false},
        {"AT90S2343", 4, [] { svAt90sLock117.Set(2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Attach(c.device, c.model);
        Range(0, 0x100);
        Fill(0x100, 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        c.lockBoth();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        ui.log.clear();
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
        if (c.refused || std::string(c.device) == "AT90S2343") {
            EXPECT_TRUE(ui.LogHas(" Device Secured!(Lock bit 1 and 2)")) << ui.LogText();
        }
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// Lock bit 1 alone: writes stop, the lock text names it.
TEST_F(AvrTinyHvsp, LockBitOneAloneStopsWritesAndIsNamed) {
    Attach("ATTINY45", 4);
    Range(0, 0x40);
    Fill(0x40, 0);
    svTiny2xLockBits.Set(2);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(" Device Secured!(Lock bit 1)")) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xFF);
}

// Security with nothing to lock goes through its own power-down and leaves
// the chip as it was.
TEST_F(AvrTinyHvsp, SecurityWithNothingToLockPowersDown) {
    Attach("ATTINY85", 0);
    svTiny2xLockBits.Set(3);
    InitOpState();
    EXPECT_EQ(CurAlgoOps.Security(), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    svTiny2xLockBits.Set(3);
    EXPECT_EQ(Run(kCmdSecurity), 1);
}

// The fuse settings reach the chip and come back: the ATtiny2x fuses with
// Program, the ATtiny13 and ATtiny1x fuses with Security, the AT90S fuse
// byte with Program; Read stores what the chip holds.
TEST_F(AvrTinyHvsp, FuseSettingsReachTheChipAndReadStoresThem) {
    Attach("ATTINY85", 4);
    Range(0, 0x40);
    Fill(0x40, 0);
    svArTiny2xFuse.Set(0xFEDDE2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svArTiny2xFuse.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svArTiny2xFuse.Get(), 0xFEDDE2u);
    EXPECT_EQ(svTiny2xLockBits.Get(), 3);
    EXPECT_EQ(svTiny2xCalByte.Get(), 0x5C);

    Attach("ATTINY13", 0);
    svAvrFuse28732.Set(0x1B7A);
    svAvrLockBits.Set(3);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svAvrFuse28732.Set(0);
    InitOpState();
    ASSERT_EQ(RdFuseAtMega_152(), 1);
    EXPECT_EQ(svAvrFuse28732.Get(), 0xFB7Au);  // the high fuse's unused bits read 1
    EXPECT_EQ(OptBuf8[0], 0x52);

    // A fresh part reads the fuse byte it is shipped with.
    struct Tiny1x {
        const char* device;
        std::uint8_t shipped, setting, chip;
    };
    for (const Tiny1x& t : {Tiny1x{"ATTINY12", 0x52, 0x5A, 0x5A}, Tiny1x{"ATTINY15", 0xDC, 0x51, 0x5D},
                            Tiny1x{"ATTINY11", 0xFC, 0x03, 0xE3}, Tiny1x{"ATTINY22", 0xDF, 0x00, 0xDE}}) {
        SCOPED_TRACE(t.device);
        Attach(t.device, 4);
        Range(0, 0x10);
        svTiny1xFuse.Set(0x77);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svTiny1xFuse.Get(), t.shipped);
        svTiny1xFuse.Set(t.setting);
        svTiny1xSecurity.Set(0);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svTiny1xFuse.Set(0x77);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svTiny1xFuse.Get(), t.chip);
    }

    Attach("AT90S2323", 0);
    Range(0, 0x10);
    Fill(0x10, 0);
    svAt90sFuse.Set(0x01);  // FSTRT unprogrammed, SPIEN programmed
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(At90sFuseLockRead() & 0x21, 0x01);
    svAt90sFuse.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svAt90sFuse.Get() & 0x21, 0x01);
}

// The ATtiny1x lock check and calibration byte come from the chip in the
// socket: a lock state kept from another chip (an erase since) does not let
// a locked one through, and with the calibration option the chip's byte
// takes its place in the flash image.
TEST_F(AvrTinyHvsp, TheAttiny1xRecordReadsLockAndCalibrationFromTheChip) {
    Attach("ATTINY12", 4);
    Range(0, 0x400);
    Fill(0x400, 64);
    svTiny1xSecurity.Set(1);
    svTiny1xFuse.Set(0x52);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    svTiny1xLockRead.Set(0xFF);  // what an erase of another part leaves
    ui.log.clear();
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Device Secured!(Lock bit 1)")) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();

    svTiny1xCalInFlash.Set(1);
    svTiny1xCalAddress.Set(0x3FF);
    Buffer8[0x3FF] = 0x00;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x3FF], 0x50);
    EXPECT_EQ(Chip()[0x3FF], 0x50);
    Chip()[0x3FF] = 0x11;  // whatever the chip holds there, the read shows the byte
    std::fill(Buffer8, Buffer8 + 0x440, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x3FF], 0x50);
    EXPECT_EQ(Buffer8[0x3FE], static_cast<std::uint8_t>(0x3FE * 13 + 7));
}

// A ready wait that times out, in the last flash page or in an erase, a fuse
// or lock write, fails the operation on the USB models.
TEST_F(AvrTinyHvsp, AQueuedReadyTimeOutFailsTheOperation) {
    struct Case {
        const char* device;
        std::int64_t lastPage;
    };
    for (const Case& c : {Case{"ATTINY85", 0x3C0}, Case{"ATTINY13", 0x3E0}, Case{"ATTINY12", 0x3FF}}) {
        SCOPED_TRACE(c.device);
        Attach(c.device, 4);
        Range(0, 0x400);
        Fill(0x400, 0);
        faults->chipNeverReadyFrom = c.lastPage;
        InitOpState();
        EXPECT_EQ(CurAlgoOps.Program(), -1) << ui.LogText();
        faults->chipNeverReadyFrom = -1;
        faults->chipNeverReady = true;
        for (const auto& op : {CurAlgoOps.Erase, CurAlgoOps.Security}) {
            svTiny2xLockBits.Set(0);
            svTiny1xSecurity.Set(2);
            svAvrLockBits.Set(0);
            InitOpState();
            EXPECT_EQ(op(), -1) << ui.LogText();
            EXPECT_FALSE(board->AnySupplyOn());
        }
        faults->chipNeverReady = false;
    }
}

// An avr-gcc program for the ATtiny85 with its EEPROM and fuse sections:
// loaded from its hex file, programmed, read into a cleared buffer and
// saved, it comes back byte for byte, and so do EEPROM and fuses.
TEST_F(AvrTinyHvsp, AProgramOfOurOwnComesBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/attiny85/";
    const auto flash = ReadWholeFile(fixtures + "blink85.bin", 1 << 20);
    const auto eeprom = ReadWholeFile(fixtures + "blink85_eeprom.bin", 1 << 20);
    const auto fuses = ReadWholeFile(fixtures + "blink85_fuse.bin", 1 << 20);
    ASSERT_TRUE(flash && eeprom && fuses);
    ASSERT_EQ(fuses->size(), 3u);
    for (int model : {4, 0}) {
        SCOPED_TRACE(model);
        Attach("ATTINY85", model);
        std::fill(Buffer8, Buffer8 + CurDev.Size + 512, 0xFF);
        ASSERT_EQ(LoadHexFile(fixtures + "blink85.hex", 0, 0), 1);
        std::copy(eeprom->begin(), eeprom->end(), Buffer8 + CurDev.Size);
        svArTiny2xFuse.Set((*fuses)[0] | (*fuses)[1] << 8 | (*fuses)[2] << 16);
        Range(0, CurDev.Size);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::fill(Buffer8, Buffer8 + CurDev.Size + 512, 0);
        svArTiny2xFuse.Set(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string saved = dir.path() + "/read.bin";
        ASSERT_EQ(SaveBinFile(saved, 0, static_cast<std::uint32_t>(flash->size()) - 1), 1);
        EXPECT_EQ(ReadWholeFile(saved, 1 << 20), flash);
        EXPECT_TRUE(std::equal(eeprom->begin(), eeprom->end(), Buffer8 + CurDev.Size));
        EXPECT_EQ(svArTiny2xFuse.Get(), 0xFFDDE2u);
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace fennick::test
