// The ATmega parallel records on simulated programmers with the chip model in
// the socket: flash, EEPROM, fuses and lock bits end to end, the refusals
// before power-up, the queued ready waits, and a program of our own that
// comes back unchanged.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/mcu/avr_mega.h"
#include "buffer/data_files.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

constexpr std::int16_t kDip28 = 992;

class AvrMega : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The catalogue entry of the name in the package (0: the first one).
    const DeviceEntry* Entry(const std::string& name, std::int16_t package = 0) {
        for (const auto& e : DeviceList)
            if (e.Name == name && (package == 0 || e.PinStyle == package)) return &e;
        return nullptr;
    }
    void Attach(const std::string& name, int model, std::int16_t package = 0, bool defaults = true) {
        const DeviceEntry* dev = Entry(name, package);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        if (defaults && CurDev.Algo == kAlgoMega577) Init_ATmega328_577(1);
    }
    // The flash range of the first n bytes, buffer from 0.
    void Range(std::uint32_t n) {
        ChipStart = 0;
        ChipEnd = n - 1;
        BufStart = 0;
        BufEnd = n - 1;
    }
    // Pattern in flash [0, n) and the EEPROM behind the whole flash.
    void Fill(std::uint32_t n, std::uint32_t eeprom) {
        for (std::uint32_t a = 0; a < n; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 13 + 7);
        for (std::uint32_t a = 0; a < eeprom; ++a) Buffer8[CurDev.Size + a] = static_cast<std::uint8_t>(0xA0 ^ a);
    }
    bool AnyVccOrVppSwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b != 0 &&
                (e.text.find("vcc") != std::string::npos || e.text.find("vpp") != std::string::npos))
                return true;
        return false;
    }
};

// ATmega328P on the USB record: every area programmed, verified and read
// back; fuses and lock bits come from and go to the settings block.
TEST_F(AvrMega, TheUsbRecordProgramsVerifiesAndReadsEveryArea) {
    Attach("ATmega328P", 4, kDip28);
    PrcStr.Mask = 7;
    Range(0x1000);
    Fill(0x1000, 1024);
    svMega577Low.Set(0xE2);
    svMega577High.Set(0xD1);
    svMega577Ext.Set(0xFD);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;

    const std::vector<std::uint8_t> eeprom(Buffer8 + CurDev.Size, Buffer8 + CurDev.Size + 1024);
    std::fill(Buffer8, Buffer8 + CurDev.Size + 1024, 0);
    svMega577Low.Set(0);
    svMega577High.Set(0);
    svMega577Ext.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < 0x1000; ++a) ASSERT_EQ(Buffer8[a], static_cast<std::uint8_t>(a * 13 + 7)) << a;
    EXPECT_EQ(std::vector<std::uint8_t>(Buffer8 + CurDev.Size, Buffer8 + CurDev.Size + 1024), eeprom);
    EXPECT_EQ(svMega577Low.Get(), 0xE2);
    EXPECT_EQ(svMega577High.Get(), 0xD1);
    EXPECT_EQ(svMega577Ext.Get(), 0xFD);

    // A fuse the chip does not hold fails the verify.
    svMega577High.Set(0xD9);
    EXPECT_EQ(Run(kCmdVerify), -1);
}

// The chip answers in each package and adapter its rows name: the TQFP32
// rows' adapters lead the part's pins, supplies and RESET to other socket
// pins than the DIP's, and the power-up follows them.
TEST_F(AvrMega, EveryPackageRowProgramsAndVerifies) {
    int rows = 0;
    for (const auto& e : DeviceList) {
        if (e.Name != "ATmega328P" || e.Algo != kAlgoMega577) continue;
        for (int model : {4, 8}) {
            SCOPED_TRACE("package " + std::to_string(e.PinStyle) + " adapter " + std::to_string(e.AdtNo) + " model " +
                         std::to_string(model));
            ++rows;
            ASSERT_TRUE(Use(e, model)) << ui.LogText();
            Init_ATmega328_577(1);
            PrcStr.Mask = 1;
            Range(0x200);
            Fill(0x200, 0);
            ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
            for (std::uint32_t a = 0; a < 0x200; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
        }
    }
    EXPECT_EQ(rows, 12) << "both makers, three packages, two models";
}

// With only the fuse area chosen nothing but the fuses is touched; the erase
// puts the factory values back.
TEST_F(AvrMega, FusesAloneAndTheFactoryValuesAfterAnErase) {
    Attach("ATmega328P", 4, kDip28);
    Range(0x100);
    std::fill(Chip().begin(), Chip().begin() + 0x100, 0x55);
    PrcStr.Mask = 4;
    svMega577Low.Set(0xFF);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0x55);
    svMega577Low.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svMega577Low.Get(), 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svMega577Low.Get(), 0x62);
    EXPECT_EQ(svMega577High.Get(), 0xD9);
    EXPECT_EQ(svMega577Ext.Get(), 0xFF);
    EXPECT_EQ(Chip()[0], 0xFF);
}

// Locked, the chip no longer reads back; the erase frees it. A lock byte of
// FFh asks for no security and touches nothing.
TEST_F(AvrMega, ALockedChipNoLongerReadsBackUntilErased) {
    Attach("ATmega328P", 4, kDip28);
    PrcStr.Mask = 1;
    Range(0x200);
    Fill(0x200, 0);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto switches = trace->Events().size();
    svMega577Lock.Set(0xFF);
    ASSERT_EQ(CurAlgoOps.Security(), 1);
    EXPECT_EQ(trace->Events().size(), switches);
    svMega577Lock.Set(0xFC);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1);
    // Bits 7 and 6 of the setting have no lock bit behind them.
    svMega577Lock.Set(0x3C);
    EXPECT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// The classic record: flash, EEPROM after the flash and the fuse record of the
// part group; Verify and Program leave the lock setting alone, Read stores it.
TEST_F(AvrMega, TheClassicRecordKeepsTheLockSettingOutsideRead) {
    for (int model : {4, 0}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Attach("ATMEGA8", model);
        Range(0x400);
        Fill(0x400, 512);
        svAvrFuse28716.Set(0xD9E1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        svAvrLockBits.Set(0x3C);
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_EQ(svAvrLockBits.Get(), 0x3C);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << "a locked chip verified";
        svAvrLockBits.Set(0);
        svAvrFuse28716.Set(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svAvrLockBits.Get(), 0xFC);
        EXPECT_EQ(svAvrFuse28716.Get(), 0xD9E1u);
    }
}

// The DIP40 parts: an erase writes the factory fuses back on the parts that
// need it (ATmega32), and leaves them on the others (ATmega16).
TEST_F(AvrMega, EraseWritesTheFactoryFusesBackOnlyWhereThePartNeedsIt) {
    for (const auto& [name, after] : {std::pair{"ATMEGA32", 0x99E1u}, std::pair{"ATMEGA16", 0x1234u}}) {
        SCOPED_TRACE(name);
        Attach(name, 4);
        Range(0x200);
        svAvrFuse28720.Set(0x1234);
        PrcStr.Mask = 1;
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // writes 0x1234
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        svAvrFuse28720.Set(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(svAvrFuse28720.Get(), after);
    }
}

// A settings record that never held the USB record's defaults programs the
// part's factory fuses, not bytes of 0, and keeps the areas chosen.
TEST_F(AvrMega, AFreshSettingsRecordProgramsFactoryFusesNotZeros) {
    Attach("ATmega328P", 4, kDip28, false);
    ASSERT_EQ(svMega577LowFactory.Get(), 0);
    Range(0x100);
    PrcStr.Mask = 4;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(PrcStr.Mask, 4);
    svMega577Low.Set(0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svMega577Low.Get(), 0x62);
}

// The classic record on a settings record never set up for the part (fuse
// setting and lock setting 0): Program and Security leave the factory fuses
// and an unlocked chip. Settings the user chose are kept, a full lock too.
TEST_F(AvrMega, TheClassicRecordTakesTheFactoryFusesWhenNeverSetUp) {
    struct Case {
        const char* name;
        SvField<std::uint32_t> field;
        std::uint32_t fuses, lock;  // the settings before the run
        std::uint32_t fusesAfter;
        bool locked;
    };
    const Case cases[] = {
        {"ATMEGA8", svAvrFuse28716, 0, 0, 0xD9E1, false},
        {"ATMEGA32", svAvrFuse28720, 0, 0, 0x99E1, false},
        {"ATMEGA16", svAvrFuse28720, 0, 0x3C, 0x99E1, true},
        {"ATMEGA8", svAvrFuse28716, 0xD9E4, 0, 0xD9E4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " fuses " + std::to_string(c.fuses));
        Attach(c.name, 4);
        Range(0x100);
        Fill(0x100, 0);
        c.field.Set(c.fuses);
        svAvrLockBits.Set(static_cast<std::uint16_t>(c.lock));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), c.locked ? -1 : 1) << ui.LogText();
        if (c.locked) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();  // frees it, fuses kept
        }
        c.field.Set(0x5555);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(c.field.Get(), c.fusesAfter);
        EXPECT_EQ(svAvrLockBits.Get() & 0x3F, 0x3F);
    }
    // A group without known factory fuses is not programmed with fuses of 0.
    Attach("ATMEGA8", 4);
    SubAlgo = 4;
    svAvrFuse28724.Set(0);
    trace->Clear();
    InitOpState();
    EXPECT_EQ(CurAlgoOps.Program(), -1);
    EXPECT_TRUE(ui.LogHas("not set up")) << ui.LogText();
    EXPECT_FALSE(AnyVccOrVppSwitched());
}

// A part whose package, adapter or group has no row is refused before any
// supply is switched.
TEST_F(AvrMega, APartWithoutARowIsRefusedBeforePowerUp) {
    struct Case {
        const char* name;
        int model;
        void (*spoil)();
    };
    const Case cases[] = {
        {"ATMEGA16", 4, [] { SubAlgo = 2; }},         // a 40-pin part of a group without a pin map
        {"ATMEGA8", 4, [] { SubAlgo1 = 9; }},         // no EEPROM size
        {"ATMEGA8", 4, [] { SubAlgo = 7; }},          // no fuse record
        {"ATmega328P", 4, [] { CurDev.AdtNo = 5; }},  // a DIP with an adapter
        {"ATmega328P", 4, [] { SubAlgo = 4; }},       // no part group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.name, c.model, std::string(c.name) == "ATmega328P" ? kDip28 : 0);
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
}

// A ready wait that times out in the last page of the flash, in a fuse write
// or in the erase fails the operation on the USB models.
TEST_F(AvrMega, AQueuedReadyTimeOutFailsTheOperation) {
    // The last page the chip writes: 64 bytes on the ATmega8, 128 on the
    // ATmega328P (whose record writes it in two halves).
    for (const auto& [name, lastPage] : {std::pair{"ATMEGA8", 0x3C0}, std::pair{"ATmega328P", 0x380}}) {
        SCOPED_TRACE(name);
        Attach(name, 4, kDip28);
        PrcStr.Mask = 1;
        Range(0x400);
        Fill(0x400, 0);
        // The entries alone: no verify afterwards that would find the page.
        faults->chipNeverReadyFrom = lastPage;
        InitOpState();
        EXPECT_EQ(CurAlgoOps.Program(), -1) << ui.LogText();
        faults->chipNeverReadyFrom = -1;
        faults->chipNeverReady = true;
        InitOpState();
        EXPECT_EQ(CurAlgoOps.Erase(), -1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        faults->chipNeverReady = false;
    }
}

// An avr-gcc program: loaded from its hex file, programmed, read into a
// cleared buffer and saved, it comes back byte for byte; so does its EEPROM.
TEST_F(AvrMega, AProgramOfOurOwnComesBackUnchanged) {
    const std::string fixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/avr/";
    const auto flash = ReadWholeFile(fixtures + "blink.bin", 1 << 20);
    const auto eeprom = ReadWholeFile(fixtures + "blink_eeprom.bin", 1 << 20);
    ASSERT_TRUE(flash && eeprom);
    Attach("ATmega328P", 4, kDip28);
    PrcStr.Mask = 3;
    std::fill(Buffer8, Buffer8 + CurDev.Size + 1024, 0xFF);
    ASSERT_EQ(LoadHexFile(fixtures + "blink.hex", 0, 0), 1);
    std::copy(eeprom->begin(), eeprom->end(), Buffer8 + CurDev.Size);
    Range(CurDev.Size);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::fill(Buffer8, Buffer8 + CurDev.Size + 1024, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string saved = dir.path() + "/read.bin";
    ASSERT_EQ(SaveBinFile(saved, 0, static_cast<std::uint32_t>(flash->size()) - 1), 1);
    EXPECT_EQ(ReadWholeFile(saved, 1 << 20), flash);
    EXPECT_EQ(Buffer8[CurDev.Size], (*eeprom)[0]);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}


// Each fuse record compares only bits of the fuse bytes its parts have, and
// the groups without a record are refused (see above).
TEST(AvrMegaFuseRecords, MasksStayInsideTheBytesOfTheRecord) {
    int records = 0;
    for (int sub = 0; sub < 32; ++sub) {
        const auto r = MegaFuseRecordOf(sub);
        if (!r) continue;
        ++records;
        const int bytes = 1 + (r->high ? 1 : 0) + (r->ext ? 1 : 0);
        EXPECT_EQ(r->mask >> (8 * bytes), 0u) << sub;
        EXPECT_TRUE(!r->ext || r->high) << sub;
        EXPECT_EQ(r->wide, sub >= 2) << sub;
    }
    EXPECT_EQ(records, 12);
}

}  // namespace
}  // namespace fennick::test
