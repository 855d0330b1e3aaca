// The parallel-mode 8051 families on the simulated programmer: a program of
// our own built with sdcc goes in and comes back unchanged, lock bits secure
// the chip, the encryption table decodes reads, erase frees a flash part,
// and the programming voltage follows the chip in the socket.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_families.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "platform/file_io.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

const std::string kFixtures = std::string(FENNICK_TEST_SOURCE_DIR) + "/tests/fixtures/mcs51/";

struct Part {
    const char* name;
    int model;
};

class Mcs51Parallel : public FamilyBench, public ::testing::WithParamInterface<Part> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice(GetParam().name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, GetParam().model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svAT89Protect.Set(0);
    }
    bool Flash() const { return std::string(GetParam().name).rfind("AT89", 0) == 0; }
    std::vector<std::uint8_t> BufferBytes() {
        std::vector<std::uint8_t> v(0x1000);
        for (std::uint32_t a = 0; a < v.size(); ++a) v[a] = GetBufByte(a);
        return v;
    }
};

// The sdcc-built program: loaded from its hex file, programmed and read back
// into a cleared buffer, saved again: binary and hex both as they were.
TEST_P(Mcs51Parallel, AToolBuiltProgramComesBackUnchanged) {
    FillBuf(0, 0xFFF, 0xFF);
    ASSERT_EQ(LoadHexFile(kFixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
    const auto image = ReadWholeFile(kFixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    ASSERT_EQ(BufferBytes(), *image);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string bin = dir.path() + "/read.bin", hex = dir.path() + "/read.hex";
    ASSERT_EQ(SaveBinFile(bin, 0, 0xFFF), 1);
    EXPECT_EQ(ReadWholeFile(bin, 1 << 16), image);
    ASSERT_EQ(SaveBufHex(hex, 0, 0xFFF, 1, CurFileDevice()), 1);
    FillBuf(0, 0xFFF, 0x00);
    ASSERT_EQ(LoadHexFile(hex, 0, 0), 1);
    EXPECT_EQ(BufferBytes(), *image);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A chip locked with two lock bits no longer reads back; the flash part's
// erase frees it again.
TEST_P(Mcs51Parallel, ASecuredChipNoLongerReadsBackUntilErased) {
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 3));
    if (Flash()) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svSecMode.Set(1);
    svAT89Protect.Set(1);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    if (!Flash()) return;
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
}

// Level 0 writes lock bit 1 alone: the chip still verifies but takes no
// further programming (a wrong first lock step would stop the verify).
TEST_P(Mcs51Parallel, OneLockBitStillVerifiesButStopsProgramming) {
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 1));
    if (Flash()) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    svSecMode.Set(0);
    svAT89Protect.Set(0);
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    SetBufByte(0x40, static_cast<std::uint8_t>(GetBufByte(0x40) & 0x0F));
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_NE(Chip()[0x40], GetBufByte(0x40));
}

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

class Mcs51Single : public FamilyBench {
protected:
    void Use(const char* name, int model = 4) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(FamilyBench::Use(*dev, model)) << ui.LogText();
        svEncMode.Set(0);
        svSecMode.Set(0);
        svAT89Protect.Set(0);
        // The bench's sequencer reset drops the encryption entries the families registered.
        RegisterMcs51Families();
    }
};

// The table goes into the chip; reads decoded with it give the program back,
// undecoded ones NOT(byte XOR key) of the key at address mod the table size.
TEST_F(Mcs51Single, TheEncryptionTableDecodesReads) {
    Use("87C51");
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a ^ 0x5A));
    pg.EncSize = 64;
    for (int i = 0; i < 64; ++i) EncTable[i] = static_cast<std::uint8_t>(0x11 * (i % 15));
    EncTable[5] = 0xFF;  // a blank key byte is left as it is and passes the byte through
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
    svEncMode.Set(1);
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svEncMode.Set(0);
    FillBuf(0, 0xFFF, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0x000u, 0x005u, 0x123u, 0xFFFu}) {
        const std::uint8_t d = static_cast<std::uint8_t>(a ^ 0x5A), key = EncTable[a % 64];
        EXPECT_EQ(GetBufByte(a), static_cast<std::uint8_t>(~(d ^ key))) << a;
    }
}

// The sdcc-built program with an encryption table and lock bit 1: read back
// decoded it is the program, byte for byte; lock bits 1 and 2 then stop the
// verify.
TEST_F(Mcs51Single, AToolBuiltProgramWithEncryptionAndLocksReadsBackDecoded) {
    const auto image = ReadWholeFile(kFixtures + "blink.bin", 1 << 16);
    ASSERT_TRUE(image);
    for (int model : {0, 4}) {
        Use("87C51", model);
        FillBuf(0, 0xFFF, 0xFF);
        ASSERT_EQ(LoadHexFile(kFixtures + "blink.ihx", 0, 0), 1) << ui.LogText();
        pg.EncSize = 64;
        for (int i = 0; i < 64; ++i) EncTable[i] = static_cast<std::uint8_t>(0x5C ^ (i * 11));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdEncrypt), 1) << ui.LogText();
        svSecMode.Set(0);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        svEncMode.Set(1);
        FillBuf(0, 0xFFF, 0x00);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::vector<std::uint8_t> back(0x1000);
        for (std::uint32_t a = 0; a < back.size(); ++a) back[a] = GetBufByte(a);
        EXPECT_EQ(back, *image) << model;
        svSecMode.Set(1);
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << ui.LogText();
    }
}

// No identifier was read: the flash part's programming voltage still comes
// from its own signature, so the 12 V part is programmed with 12 V.
TEST_F(Mcs51Single, TheProgrammingVoltageComesFromTheChipInTheSocket) {
    Use("AT89C51");
    for (std::uint32_t a = 0; a < 0x1000; ++a) SetBufByte(a, static_cast<std::uint8_t>(a));
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    const auto& ev = trace->Events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const sim::TraceEvent& e) {
        return e.kind == sim::TraceKind::Switch && e.a == 35 && e.b && e.text.find("vpp") != std::string::npos;
    }));
    EXPECT_EQ(Chip()[0x123], 0x23);
}

// A lock write whose ready line never returns fails Security; a package
// without the 8051 wiring is refused before any supply.
TEST_F(Mcs51Single, ATimedOutLockWriteAndAForeignPackageFail) {
    Use("AT89C51");
    faults->chipNeverReady = true;
    svAT89Protect.Set(2);
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
    faults->chipNeverReady = false;
    CurDev.PinStyle = 13;  // DIP32
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_TRUE(ui.LogHas("no 8051 pin map for a 32-pin package")) << ui.LogText();
}

// The encryption dialog's option-register buttons: programmed at FCh, read
// back from the signature row at 61h with the identifiers logged.
TEST_F(Mcs51Single, TheOptionRegisterIsProgrammedAndReadBack) {
    Use("87C51");
    ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
    InitOpState();
    OptionRegValue = 0xA5;
    ASSERT_EQ(PgmOptionReg_100(), 1);
    EXPECT_FALSE(board->AnySupplyOn());
    OptionRegValue = 0;
    ASSERT_EQ(RdOptionReg(), 1);
    EXPECT_EQ(OptionRegValue, 0xA5);
    EXPECT_TRUE(ui.LogHas("Option Register : A5")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Manufacturer    : 89")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Mcs51Parallel,
                         ::testing::Values(Part{"87C51", 0}, Part{"87C51", 4}, Part{"87C51", 8}, Part{"AT89C51", 0},
                                           Part{"AT89C51", 4}, Part{"AT89C51", 8}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.name) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace fennick::test
