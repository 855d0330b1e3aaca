// The 68HC11 bootstrap loader and the 68HC705C8A resident routine on the
// simulated programmers: a part in the socket whose boot ROM takes the
// download, with the routine's side of the byte port played by the model.
// Round trips, security, a stuck bit, queued time-outs, and the refusals
// that must come before any supply is switched on.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "hw/data_items.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

class HcLoader : public NamedPartBench {
protected:
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
    void Clear() {
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x10000, 0xFF);
    }
    void Pattern(std::uint32_t lo, std::uint32_t hi, int salt) {
        for (std::uint32_t a = lo; a <= hi; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 37 + (a >> 7) + salt);
    }
    void ShortItem(int item, std::size_t size) {
        SetDataItemReader([item, size](int n) -> std::optional<std::vector<std::uint8_t>> {
            auto v = ReadDatItem(n);
            if (n == item) v.resize(size);
            if (v.size() <= 4) return std::nullopt;
            return v;
        });
    }
};

// ---- 68HC711E9 ----

TEST_P(HcLoader, Hc711E9RoundTripWithEepromEpromAndConfig) {
    Use("MC68HC711E9");
    Clear();
    Pattern(0xB600, 0xB7FF, 1);
    Pattern(0xD000, 0xFFFF, 2);
    Buffer8[0xB655] = 0xFF;  // an EEPROM byte left erased
    Buffer8[0x103F] = 0xFD;  // CONFIG with NOSEC still set
    for (int c : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify}) ASSERT_EQ(Run(c), 1) << c << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xB600, Buffer8 + 0xB800, Chip().begin() + 0xB600));
    EXPECT_TRUE(std::equal(Buffer8 + 0xD000, Buffer8 + 0x10000, Chip().begin() + 0xD000));
    EXPECT_EQ(Chip()[0x103F], 0xFD);
    Clear();
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xB600, Buffer8 + 0xB800, Chip().begin() + 0xB600));
    EXPECT_TRUE(std::equal(Buffer8 + 0xD000, Buffer8 + 0x10000, Chip().begin() + 0xD000));
    EXPECT_EQ(Buffer8[0x103F], 0xFD) << "Read stores CONFIG at its address";
    EXPECT_EQ(Buffer8[0xB800], 0x00) << "addresses outside the ranges are not read";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// The E20 layout: the command changes from EEPROM (0xA3) to EPROM (0xA2)
// at 9000h and again at D000h, each with a new timing count; the part
// takes each command only where it applies, so every byte landing shows
// the switches. A run that starts inside EPROM B still programs it.
TEST_P(HcLoader, Hc711E20SwitchesCommandsBetweenItsRanges) {
    Use("MC68HC711E20");
    Clear();
    Pattern(0xB600, 0xB7FF, 7);
    Pattern(0x9000, 0xAFFF, 8);
    Pattern(0xD000, 0xFFFF, 9);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xB600, Buffer8 + 0xB800, Chip().begin() + 0xB600));
    EXPECT_TRUE(std::equal(Buffer8 + 0x9000, Buffer8 + 0xB000, Chip().begin() + 0x9000));
    EXPECT_TRUE(std::equal(Buffer8 + 0xD000, Buffer8 + 0x10000, Chip().begin() + 0xD000));
}

TEST_P(HcLoader, Hc711E9ARunStartingInsideTheEpromProgramsIt) {
    Use("MC68HC711E9");
    Clear();
    Pattern(0xD000, 0xFFFF, 10);
    ChipStart = BufStart = 0xE010;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0xE010, Buffer8 + 0x10000, Chip().begin() + 0xE010));
    EXPECT_EQ(Chip()[0xE00F], 0xFF) << "cells before the range stay erased";
}

TEST_P(HcLoader, Hc711E9SecuredLosesItsEepromAndEraseFreesIt) {
    Use("MC68HC711E9");
    Clear();
    Pattern(0xB600, 0xB7FF, 3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x103F] & 0x08, 0) << "NOSEC programmed";
    EXPECT_EQ(Run(kCmdVerify), -1) << "the boot ROM of a secured part wipes the EEPROM";
    EXPECT_EQ(Chip()[0xB600], 0xFF);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x103F], 0xFF);
}

TEST_P(HcLoader, Hc711E9StuckBitFailsTheVerify) {
    Use("MC68HC711E9");
    faults->stuckBitAddr = 0xD123;
    faults->stuckBitMask = 0x10;
    Clear();
    Pattern(0xD000, 0xD1FF, 0);
    Buffer8[0xD123] = 0x00;
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming meets the stuck bit";
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr("Chip addr:000D123h"));
}

// A routine that never reports a byte done: the queued waits time out, and
// Program must fail rather than pass.
TEST_P(HcLoader, Hc711E9QueuedTimeOutFailsProgram) {
    Use("MC68HC711E9");
    faults->chipNeverReady = true;
    Clear();
    Buffer8[0xB600] = 0x12;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
}

TEST_P(HcLoader, Hc711EmptySocketGivesSyncFail) {
    const DeviceEntry* dev = FindDevice("MC68HC711E9");
    ASSERT_TRUE(FamilyBench::Use(*dev, GetParam(), true));
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
}

// ---- 68HC705C8A ----

TEST_P(HcLoader, Hc705C8aRoundTripAndSecurity) {
    Use("MC68HC705C8A");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    Pattern(0x0020, 0x004F, 4);
    Pattern(0x0100, 0x1EFF, 5);
    Pattern(0x1FF0, 0x1FFF, 6);
    Buffer8[0x0200] = 0x00;  // blank bytes are skipped
    for (int c : {kCmdBlankCheck, kCmdProgram, kCmdVerify}) ASSERT_EQ(Run(c), 1) << c << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0x0100, Buffer8 + 0x1F00, Chip().begin() + 0x0100));
    EXPECT_TRUE(std::equal(Buffer8 + 0x1FF0, Buffer8 + 0x2000, Chip().begin() + 0x1FF0));
    std::vector<std::uint8_t> kept(Buffer8, Buffer8 + 0x2000);
    std::fill(Buffer8, Buffer8 + 0x2000, 0x5A);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(std::equal(Buffer8 + 0x0020, Buffer8 + 0x0050, kept.begin() + 0x0020));
    EXPECT_TRUE(std::equal(Buffer8 + 0x0100, Buffer8 + 0x1F00, kept.begin() + 0x0100));
    EXPECT_EQ(Buffer8[0x0050], 0x5A) << "addresses outside the ranges are not read";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x1FDF], 0x0A);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
}

// The C8A's QFP44 form: the record switches the programming supply to socket
// pin 7, while the package's IRQ/VPP is pin 6, which keeps the bootstrap
// level. The part enters its mode and reads, but no cell programs, and the
// verify of the Program names the first one.
TEST_P(HcLoader, Hc705C8afbProgrammingSupplyGoesToPin7) {
    Use("MC68HC705C8AFB");
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    Buffer8[0x0100] = 0x42;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Chip addr:0000100h")) << ui.LogText();
    bool pin7 = false, pin6 = false;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Switch && e.b == 1 && e.text.rfind("vpp", 0) == 0) {
            pin7 = pin7 || e.a == 7;
            pin6 = pin6 || e.a == 6;
        }
    EXPECT_TRUE(pin7) << "the programming supply goes to pin 7";
    EXPECT_TRUE(pin6) << "the bootstrap level goes to IRQ/VPP";
    EXPECT_EQ(Chip()[0x0100], 0x00);
}

TEST_P(HcLoader, Hc705C8aQueuedTimeOutFailsProgram) {
    Use("MC68HC705C8A");
    faults->chipNeverReady = true;
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x00);
    Buffer8[0x0100] = 0x42;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
}

// ---- refusals before any supply ----

struct Refusal {
    const char* device;
    int command;
    int subAlgo;  // -1: the row's own
    int shortItem, itemSize;
    const char* text;
    int result;
};

class HcLoaderRefusal : public FamilyBench, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HcLoaderRefusal, FailsUnpowered) {
    const Refusal r = GetParam();
    ASSERT_TRUE(Use(*FindDevice(r.device), 4)) << ui.LogText();
    if (r.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
    if (r.shortItem) {
        SetDataItemReader([r](int n) -> std::optional<std::vector<std::uint8_t>> {
            auto v = ReadDatItem(n);
            if (n == r.shortItem) v.resize(static_cast<std::size_t>(r.itemSize));
            if (v.size() <= 4) return std::nullopt;
            return v;
        });
    }
    trace->Clear();
    ClearLinkFailure();
    ui.answers.assign(64, true);
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, r.command), r.result) << ui.LogText();
    EXPECT_THAT(ui.LogText(), ::testing::HasSubstr(r.text));
    for (const auto& e : trace->Events())
        EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "a supply was switched on: " << e.text;
}

const Refusal kRefusals[] = {
    {"MC68HC711E9", kCmdRead, 8, 0, 0, "Wrong setting!", -1},
    {"MC68HC711E9", kCmdProgram, 17, 0, 0, "Wrong setting!", -1},
    {"MC68HC11EA9", kCmdRead, 4, 0, 0, "Wrong setting!", -1},  // no 64-pin layout for that SubAlgo
    {"MC68HC705C8A", kCmdRead, 9, 0, 0, "Wrong setting!", -1},
    {"MC68HC711E9", kCmdProgram, -1, 160, 300, "item 160", -1},
    {"MC68HC705C8A", kCmdProgram, -1, 170, 100, "item 170", -1},
    {"MC68HC711D3", kCmdSecurity, -1, 0, 0, "not available", 0},
    {"MC68HC705C9A", kCmdSecurity, -1, 0, 0, "not available", 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, HcLoaderRefusal, ::testing::ValuesIn(kRefusals));

INSTANTIATE_TEST_SUITE_P(Models, HcLoader, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
