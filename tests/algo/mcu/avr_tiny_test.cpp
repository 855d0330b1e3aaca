// The ATtiny, AT90 and AT90S parallel records on simulated programmers with
// the chip model in the socket: flash, EEPROM, fuses and lock bits end to
// end, the refusals before power-up, the mended ranges and waits, each
// record's own steps in the pin trace, and programs of our own that come
// back unchanged.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "algo/mcu/avr_tiny.h"
#include "buffer/data_files.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

class AvrTiny : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Attach(const std::string& name, int model) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr) << name;
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = first;
        BufEnd = last;
    }
    void Fill(std::uint32_t eeprom) {
        // Through the buffer pages: the 128 KB parts reach past the window.
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 13 + 7));
        for (std::uint32_t a = 0; a < eeprom; ++a) SetBufByte(CurDev.Size + a, static_cast<std::uint8_t>(0xA0 ^ a));
        SetBufPage(0);
    }
    static std::vector<std::uint8_t> Bytes(std::uint32_t from, std::uint32_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::uint32_t i = 0; i < n; ++i) v[i] = GetBufByte(from + i);
        SetBufPage(0);
        return v;
    }
    static void Clear(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) SetBufByte(i, 0);
        SetBufPage(0);
    }
    bool AnyVccOrVppSwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0 &&
                (e.text.find("vcc") != std::string::npos || e.text.find("vpp") != std::string::npos))
                return true;
        return false;
    }
    // Level changes of a socket pin in the trace, from the event `from` on.
    int Edges(int pin, int level, std::size_t from = 0) const {
        int n = 0, last = -1;
        const auto& ev = trace->Events();
        for (std::size_t i = 0; i < ev.size(); ++i) {
            const auto& e = ev[i];
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (i >= from && e.b == level && last != level) ++n;
            last = e.b;
        }
        return n;
    }
    // The first switch-on of the programming supply.
    std::size_t FirstVpp() const {
        const auto& ev = trace->Events();
        for (std::size_t i = 0; i < ev.size(); ++i)
            if (ev[i].kind == sim::TraceKind::Switch && ev[i].b != 0 && ev[i].text.find("vpp") != std::string::npos)
                return i;
        return ev.size();
    }
};

// A device of each record and part group, with its fuse setting and the
// fuse value the chip holds afterwards.
struct TripCase {
    const char* name;
    std::uint32_t eeprom;  // EEPROM bytes
    SvField<std::uint32_t> fuse;
    std::uint32_t fuseValue;
};

SvField<std::uint32_t> Fuse380() { return svAvrFuse28728; }
SvField<std::uint32_t> FuseTiny() { return svArTiny2xFuse; }

// Flash, EEPROM and fuses go in and come back; a fuse the chip does not
// hold fails the verify, which reads the chip's fuses now.
TEST_F(AvrTiny, EveryRecordRoundTripsFlashEepromAndFuses) {
    const TripCase cases[] = {
        {"ATTINY2313", 128, Fuse380(), 0xFFDFE4},   {"ATTINY26-16PU", 128, Fuse380(), 0xF7E4},
        {"ATTINY26-16MU", 128, Fuse380(), 0xF7E4},  {"ATTINY461", 256, FuseTiny(), 0xFFDFE2},
        {"ATTINY861-20MU", 512, FuseTiny(), 0xFFDE62}, {"AT90CAN128", 4096, FuseTiny(), 0xFD99E2},
        {"AT90USB1287", 4096, FuseTiny(), 0xF399DE}, {"AT90PWM3B", 512, FuseTiny(), 0xF9DFE2},
        // stand-ins: 380's groups 2-5 in both maps, 455's group 2
        {"AVR380-20P-S2", 128, Fuse380(), 0xF7E4}, {"AVR380-32P-S5", 128, Fuse380(), 0xF7E4},
        {"AVR455-32P-S2", 512, FuseTiny(), 0xFFDE62},
    };
    for (const TripCase& c : cases) {
        for (int model : {4, 0}) {
            // The 128 KB parts once: their paths are those of the smaller ones.
            if (model == 0 && std::string(c.name).starts_with("AT90") && std::string(c.name) != "AT90PWM3B") continue;
            SCOPED_TRACE(std::string(c.name) + " model " + std::to_string(model));
            Attach(c.name, model);
            Range(0, CurDev.Size - 1);
            Fill(c.eeprom);
            svAvrLockBits.Set(0xFF);
            svTiny2xLockBits.Set(0xFF);
            c.fuse.Set(c.fuseValue);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            const auto flash = Bytes(0, CurDev.Size);
            ASSERT_TRUE(std::equal(flash.begin(), flash.end(), Chip().begin()));
            const auto eeprom = Bytes(CurDev.Size, c.eeprom);
            Clear(CurDev.Size + c.eeprom);
            c.fuse.Set(0x5555);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            EXPECT_EQ(Bytes(0, CurDev.Size), flash);
            EXPECT_EQ(Bytes(CurDev.Size, c.eeprom), eeprom);
            EXPECT_EQ(c.fuse.Get() & 0xFFFF, c.fuseValue & 0xFFFF);
            c.fuse.Set(c.fuseValue ^ 0x10);
            EXPECT_EQ(Run(kCmdVerify), -1) << "a fuse the chip does not hold";
            EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
        }
    }
}

// The AT90S parts, byte-wise: flash and EEPROM, the fuse byte read back by
// the ReadId that follows its write.
TEST_F(AvrTiny, TheAt90sRecordsRoundTripByteWise) {
    const struct {
        const char* name;
        std::uint32_t eeprom;
        std::uint16_t fuse, fuseRead;  // setting, and what Read then stores
    } cases[] = {
        {"AT90S2313", 128, 0xDE, 0xDE}, {"AT90S8515", 512, 0xFF, 0xFF}, {"AT90S4433", 256, 0xD5, 0xD5},
        {"AT90S8535", 512, 0xDE, 0xDE}, {"AT90S8515-8JC", 512, 0xFF, 0xFF}, {"AT90S4433-8AC", 256, 0xD5, 0xD5},
        {"AVR117-28P", 128, 0xDE, 0xDE}, {"AVR117-44P-B", 512, 0xFF, 0xFF}};
    for (const auto& c : cases) {
        for (int model : {4, 0}) {
            SCOPED_TRACE(std::string(c.name) + " model " + std::to_string(model));
            Attach(c.name, model);
            Range(0, CurDev.Size - 1);
            Fill(c.eeprom);
            svAt90sFuse.Set(c.fuse);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
            std::fill(Buffer8, Buffer8 + CurDev.Size + c.eeprom, 0);
            svAt90sFuse.Set(0);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], static_cast<std::uint8_t>(a * 13 + 7)) << a;
            for (std::uint32_t a = 0; a < c.eeprom; ++a) ASSERT_EQ(Buffer8[CurDev.Size + a], static_cast<std::uint8_t>(0xA0 ^ a)) << a;
            EXPECT_EQ(svAt90sFuse.Get() & 0x3F, c.fuseRead & 0x3F);
            EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
        }
    }
}

// The AT90S blank check covers the EEPROM: a part with blank flash and data
// in its EEPROM is not blank until the chip erase clears both.
TEST_F(AvrTiny, TheAt90sBlankCheckSeesTheEeprom) {
    for (const char* name : {"AT90S2313", "AT90S4433"}) {
        for (int model : {4, 0}) {
            SCOPED_TRACE(std::string(name) + " model " + std::to_string(model));
            Attach(name, model);
            Range(0, CurDev.Size - 1);
            std::fill(Buffer8, Buffer8 + CurDev.Size, 0xFF);
            Buffer8[CurDev.Size + 5] = 0x3C;
            svAt90sFuse.Set(0xFF);
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ(Run(kCmdBlankCheck), -1) << "the EEPROM holds 3Ch";
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        }
    }
}

// A range over part of the flash: the EEPROM still comes from, and goes to,
// its own buffer cells behind the whole flash, and no flash cell outside the
// range is written by Read.
TEST_F(AvrTiny, TheEepromKeepsItsBufferCellsWhateverTheRange) {
    const struct {
        const char* name;
        std::uint32_t eeprom;
        std::function<void()> fuses;
    } cases[] = {
        {"ATTINY2313", 128, [] { svAvrFuse28728.Set(0xFFDFE4); }},
        {"ATTINY461", 256, [] { svArTiny2xFuse.Set(0xFFDFE2); }},
        {"AT90PWM3B", 512, [] { svArTiny2xFuse.Set(0xF9DFE2); }},
        {"AT90S2313", 128, [] { svAt90sFuse.Set(0xDE); }},
        {"AT90S4433", 256, [] { svAt90sFuse.Set(0xD5); }},
    };
    constexpr std::uint32_t kLast = 0x3FF;
    for (const auto& c : cases) {
        for (int model : {4, 0}) {
            SCOPED_TRACE(std::string(c.name) + " model " + std::to_string(model));
            Attach(c.name, model);
            Range(0, CurDev.Size - 1);
            Fill(c.eeprom);
            svAvrLockBits.Set(0xFF);
            svTiny2xLockBits.Set(0xFF);
            c.fuses();
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
            Range(0, kLast);
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            Range(0, CurDev.Size - 1);
            std::fill(Buffer8, Buffer8 + CurDev.Size + c.eeprom, 0);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < c.eeprom; ++a)
                ASSERT_EQ(Buffer8[CurDev.Size + a], static_cast<std::uint8_t>(0xA0 ^ a)) << "EEPROM " << a;
            Range(0, kLast);
            std::fill(Buffer8 + kLast + 1, Buffer8 + CurDev.Size + c.eeprom, 0x11);
            ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
            for (std::uint32_t a = kLast + 1; a < CurDev.Size; ++a) ASSERT_EQ(Buffer8[a], 0x11) << a;
            for (std::uint32_t a = 0; a < c.eeprom; ++a)
                ASSERT_EQ(Buffer8[CurDev.Size + a], static_cast<std::uint8_t>(0xA0 ^ a)) << "EEPROM " << a;
        }
    }
}

// Locked, each part reads back FFh and no longer verifies; the erase frees
// it.
TEST_F(AvrTiny, ALockedPartReadsFFhUntilErased) {
    const struct {
        const char* name;
        void (*lock)();
    } cases[] = {
        {"ATTINY2313", [] { svAvrLockBits.Set(0xFC); }},
        {"ATTINY461", [] { svTiny2xLockBits.Set(0xFC); }},
        {"AT90CAN128", [] { svTiny2xLockBits.Set(0xFC); }},
        {"AT90S2313", [] { svAt90sLock117.Set(2); }},
        {"AT90S4433", [] { svAt90sLock125.Set(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.name, 4);
        Range(0, 0xFF);
        Fill(0);
        svAvrLockBits.Set(0xFF);
        svTiny2xLockBits.Set(0xFF);
        svAt90sLock117.Set(0);
        svAt90sLock125.Set(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        c.lock();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        Clear(0x100);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const auto read = Bytes(0, 0x100);
        EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](std::uint8_t b) { return b == 0xFF; }));
        Fill(0);
        EXPECT_EQ(Run(kCmdVerify), -1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        svAvrLockBits.Set(0xFF);
        svTiny2xLockBits.Set(0xFF);
        svAt90sLock117.Set(0);
        svAt90sLock125.Set(0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
}

// A stuck bit is reported at its address.
TEST_F(AvrTiny, AStuckBitFailsTheVerifyAtItsAddress) {
    for (const char* name : {"ATTINY2313", "AT90CAN128", "AT90S2313"}) {
        SCOPED_TRACE(name);
        Attach(name, 4);
        Range(0, 0x1FF);
        Fill(0);
        Buffer8[0x123] = 0x00;
        faults->stuckBitAddr = 0x123;
        faults->stuckBitMask = 0x08;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1);
        EXPECT_EQ(OpState.CurAddr, 0x123u) << ui.LogText();
        faults->stuckBitMask = 0;
    }
}

// A part whose package, EEPROM size, part group or lock selection has no
// row is refused before any supply is switched.
TEST_F(AvrTiny, APartWithoutARowIsRefusedBeforePowerUp) {
    const struct {
        const char* name;
        void (*spoil)();
    } cases[] = {
        {"ATTINY2313", [] { CurDev.PinStyle = 992; }},  // a 28-pin package
        {"ATTINY461", [] { SubAlgo1 = 3; }},            // no EEPROM size
        {"ATTINY461", [] { SubAlgo = 5; }},             // no part group
        {"AT90CAN128", [] { CurDev.PinStyle = 994; }},  // a 20-pin package
        {"AT90CAN128", [] { SubAlgo1 = 6; }},
        {"AT90S2313", [] { CurDev.PinStyle = 991; }},   // a 32-pin package
        {"AT90S4433", [] { SubAlgo1 = 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.name, 4);
        c.spoil();
        trace->Clear();
        ui.log.clear();
        for (int op : {kCmdProgram, kCmdRead, kCmdErase}) {
            InitOpState();
            const int r = op == kCmdProgram ? CurAlgoOps.Program() : op == kCmdErase ? CurAlgoOps.Erase() : CurAlgoOps.Read(2);
            EXPECT_EQ(r, -1);
        }
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        EXPECT_FALSE(AnyVccOrVppSwitched());
    }
    // A lock selection without a lock value.
    Attach("AT90S2313", 4);
    svAt90sLock117.Set(3);
    trace->Clear();
    EXPECT_EQ(CurAlgoOps.Security(), -1);
    EXPECT_FALSE(AnyVccOrVppSwitched());
}

// Record 380 writes from the range's first word, and writes the last page
// where the range ends inside it; the cells outside stay erased.
TEST_F(AvrTiny, Record380WritesFromTheRangeStartThroughItsLastPartialPage) {
    for (int model : {4, 0}) {
        SCOPED_TRACE(model);
        Attach("ATTINY2313", model);
        Fill(128);
        svAvrLockBits.Set(0xFF);
        Range(0, CurDev.Size - 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Range(0x100, 0x10F);  // half of a 32-byte page
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = 0; a < 0x200; ++a)
            ASSERT_EQ(Chip()[a], a >= 0x100 && a <= 0x10F ? Buffer8[a] : 0xFF) << a;
    }
}

// Read stores the fuses of the chip in the socket, not those an earlier
// operation left: a fresh part in place of a programmed one.
TEST_F(AvrTiny, ReadStoresTheFusesOfTheChipInTheSocket) {
    const struct {
        const char* name;
        SvField<std::uint32_t> fuse;
        std::uint32_t programmed, factory;
    } cases[] = {{"ATTINY2313", svAvrFuse28728, 0xFFDFE4, 0xFFDF64}, {"ATTINY461", svArTiny2xFuse, 0xFFDFE2, 0xFFDF62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.name, 4);
        Range(0, 0xFF);
        Fill(0);
        c.fuse.Set(c.programmed);
        svAvrLockBits.Set(0xFF);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        Attach(c.name, 4);  // another part, as shipped
        Range(0, 0xFF);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(c.fuse.Get() & 0xFFFF, c.factory & 0xFFFF);
    }
}

// Record 456 writes its part group's factory fuses back after an erase.
TEST_F(AvrTiny, Record456RestoresTheFactoryFusesAfterAnErase) {
    Attach("AT90CAN128", 0);
    Range(0, 0xFF);
    svArTiny2xFuse.Set(0xFD99E2);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    svArTiny2xFuse.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svArTiny2xFuse.Get() & 0xFFFFF, 0xFF9962u & 0xFFFFF);
}

// A ready wait that times out (the last pages, the erase) fails the
// operation on the USB models and leaves the socket unpowered.
TEST_F(AvrTiny, AQueuedReadyTimeOutFailsTheOperation) {
    for (const char* name : {"ATTINY2313", "ATTINY461", "AT90CAN128", "AT90S2313"}) {
        SCOPED_TRACE(name);
        Attach(name, 4);
        Range(0, 0x3FF);
        Fill(0);
        faults->chipNeverReadyFrom = 0x300;  // the last pages of the range
        InitOpState();
        EXPECT_EQ(CurAlgoOps.Program(), -1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->chipNeverReadyFrom = -1;
        if (std::string(name) != "AT90S2313") {  // whose erase does not wait for RDY
            faults->chipNeverReady = true;
            InitOpState();
            EXPECT_EQ(CurAlgoOps.Erase(), -1) << ui.LogText();
            EXPECT_FALSE(board->AnySupplyOn());
            faults->chipNeverReady = false;
        }
    }
}

// Each record's own steps survive the shared engine: the XTAL1 clocks
// before the 12 V, the EEPROM's WR strobes (380: one per four bytes) and
// the AT90S byte writes (none for a byte of FFh).
TEST_F(AvrTiny, EachRecordKeepsItsOwnSteps) {
    struct Case {
        const char* name;
        int xtal1, wr;  // socket pins
        int clocks;     // XTAL1 pulses before VPP
    };
    for (const Case& c : {Case{"ATTINY2313", 19, 21, 10}, Case{"ATTINY461", 21, 15, 10}, Case{"AT90CAN128", 16, 19, 20},
                          Case{"AT90S2313", 19, 21, 0}, Case{"AT90S4433", 19, 15, 0},
                          // the other package maps of 117 and 125
                          Case{"AT90S8515", 23, 17, 0}, Case{"AT90S8535", 17, 21, 0},
                          Case{"AT90S8515-8JC", 23, 17, 0}, Case{"AT90S4433-8AC", 18, 12, 0},
                          Case{"AVR117-28P", 19, 15, 0}, Case{"AVR117-44P-B", 16, 20, 0}}) {
        for (int model : {4, 0}) {
            SCOPED_TRACE(std::string(c.name) + " model " + std::to_string(model));
            Attach(c.name, model);
            trace->Clear();
            InitOpState();
            ASSERT_EQ(CurAlgoOps.ReadId(), 1) << ui.LogText();
            EXPECT_FALSE(board->AnySupplyOn());
            EXPECT_EQ(Edges(c.xtal1, 1) - Edges(c.xtal1, 1, FirstVpp()), c.clocks);
        }
    }
    // Only the part named exactly ATTINY26 is read at 4.0 V.
    for (const char* name : {"ATTINY26", "ATTINY26-16PU"}) {
        Attach("ATTINY26-16PU", 4);
        CurDevName = name;
        trace->Clear();
        InitOpState();
        CurAlgoOps.ReadId();
        bool at4V = false;
        for (const auto& e : trace->Events()) at4V = at4V || (e.kind == sim::TraceKind::Supply && e.b == 4000);
        if (std::string(name) == "ATTINY26") {
            EXPECT_TRUE(at4V);
        }
    }
    // 380's EEPROM: 128 bytes, a WR strobe a group of four.
    Attach("ATTINY2313", 4);
    Range(0, 0x1F);
    Fill(128);
    trace->Clear();
    OpState.Cur = BufStartCell();  // as the sequencer starts a step
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    // One page of flash, 32 EEPROM groups, three fuse bytes, and the
    // programmer's release of the pins at the power-down.
    EXPECT_EQ(Edges(21, 0, FirstVpp()), 1 + 32 + 3 + 1);
    // AT90S: one WR pulse a byte that is not FFh, odd bytes included.
    Attach("AT90S2313", 4);
    Range(0, 0x0F);
    std::fill(Buffer8, Buffer8 + CurDev.Size + 128, 0xFF);
    Buffer8[0] = 0x12;
    Buffer8[3] = 0x34;
    Buffer8[CurDev.Size + 5] = 0x56;
    trace->Clear();
    OpState.Cur = BufStartCell();  // as the sequencer starts a step
    svAt90sFuse.Set(0xFF);
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    // Three bytes (two of flash, the EEPROM byte behind the whole flash),
    // then the fuse write in its own power cycle and the ReadId that checks
    // it; the pins' release gives one more at each of the three power-downs
    // and at the two later power-ups.
    EXPECT_EQ(Edges(21, 0, FirstVpp()), 3 + 1 + 3 + 2);
    // 380's groups 2-5 give PAGEL (socket pin 18, shared with BS1) one more
    // strobe a flash word, after its low byte: 16 words, 16 more rises than
    // the ATtiny26's group 6. 455's group 1 writes no fuse byte: after the
    // one page of flash and 32 EEPROM pages, the release at the power-down.
    int pagel[2] = {};
    for (int i = 0; i < 2; ++i) {
        Attach(i ? "AVR380-20P-S2" : "ATTINY26-16PU", 4);
        Range(0, 0x1F);
        Fill(0);
        svAvrFuse28728.Set(0xF7E1);
        trace->Clear();
        OpState.Cur = BufStartCell();  // as the sequencer starts a step
        ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
        pagel[i] = Edges(18, 1, FirstVpp());
    }
    EXPECT_EQ(pagel[1] - pagel[0], 16);
    Attach("AVR455-20P-S1", 4);
    Range(0, 0x1F);
    Fill(128);
    trace->Clear();
    OpState.Cur = BufStartCell();  // as the sequencer starts a step
    ASSERT_EQ(CurAlgoOps.Program(), 1) << ui.LogText();
    EXPECT_EQ(Edges(15, 0, FirstVpp()), 1 + 32 + 1);
}

// avr-gcc programs for the ATtiny2313 and the AT90S2313, with their EEPROM
// and (ATtiny2313) fuse sections: in from the hex file, programmed, read
// into a cleared buffer and saved, they come back byte for byte.
TEST_F(AvrTiny, ProgramsOfOurOwnComeBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/avr/";
    for (const auto& [device, mcu] : {std::pair{"ATTINY2313", "attiny2313"}, std::pair{"AT90S2313", "at90s2313"}}) {
        SCOPED_TRACE(device);
        const std::string base = fixtures + "tiny_" + mcu;
        const auto flash = ReadWholeFile(base + ".bin", 1 << 20);
        const auto eeprom = ReadWholeFile(base + "_eeprom.bin", 1 << 20);
        ASSERT_TRUE(flash && eeprom);
        Attach(device, 4);
        std::fill(Buffer8, Buffer8 + CurDev.Size + 128, 0xFF);
        ASSERT_EQ(LoadHexFile(base + ".hex", 0, 0), 1);
        std::copy(eeprom->begin(), eeprom->end(), Buffer8 + CurDev.Size);
        std::uint32_t fuses = 0;
        if (CurDev.Algo == kAlgoTiny380) {
            const auto f = ReadWholeFile(base + "_fuse.bin", 16);
            ASSERT_TRUE(f && f->size() == 3);
            fuses = (*f)[0] | (*f)[1] << 8 | (*f)[2] << 16;
            svAvrFuse28728.Set(fuses);
            svAvrLockBits.Set(0xFF);
        }
        Range(0, CurDev.Size - 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        std::fill(Buffer8, Buffer8 + CurDev.Size + 128, 0);
        svAvrFuse28728.Set(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string saved = dir.path() + "/read.bin";
        ASSERT_EQ(SaveBinFile(saved, 0, static_cast<std::uint32_t>(flash->size()) - 1), 1);
        EXPECT_EQ(ReadWholeFile(saved, 1 << 20), flash);
        EXPECT_TRUE(std::equal(eeprom->begin(), eeprom->end(), Buffer8 + CurDev.Size));
        if (fuses) {
            EXPECT_EQ(svAvrFuse28728.Get(), fuses);
        }
    }
}

}  // namespace
}  // namespace fennick::test
