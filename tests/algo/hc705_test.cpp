// 68HC705 loaders, bootloader feeds and the fed J1. The USB loader records
// run against a part that plays the loaded routine's part; the parallel-port
// records and the bootloader feeds have no chip behind their logic's
// registers, so their traces pin each record's own register steps.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/data_items.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

using RegWrite = std::pair<int, int>;

class Hc705 : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        svInsertTest.Set(0);
    }
    // The row of the name under the algorithm that the model offers.
    void UseOn(const std::string& name, int algo, int model, int subAlgo = -1, bool emptySocket = false) {
        const DeviceEntry* dev = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == algo && (e.Models & ModelBit(model)) &&
                (subAlgo < 0 || e.SubAlgo == subAlgo))
                dev = &e;
        ASSERT_NE(dev, nullptr) << name << " under " << algo;
        ASSERT_TRUE(Use(*dev, model, emptySocket)) << ui.LogText();
        trace->KeepRegisterAccess(true);
        trace->Clear();
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
    static void Fill(std::uint32_t seed) {
        SetBufPage(0);
        for (std::uint32_t a = 0; a < 0x10000; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 37 + seed + (a >> 8));
    }
    // Writes to the logic's registers 0-7 (waits and supplies use the
    // programmer's own registers above them).
    std::vector<RegWrite> Writes() const {
        std::vector<RegWrite> w;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write && e.a <= 7) w.emplace_back(e.a, e.b);
        return w;
    }
    bool HasRun(std::initializer_list<RegWrite> run) const {
        const auto w = Writes();

        return std::search(w.begin(), w.end(), run.begin(), run.end()) != w.end();
    }
    int CountWrites(int reg, int value) const {
        const auto w = Writes();
        return static_cast<int>(std::count(w.begin(), w.end(), RegWrite{reg, value}));
    }
    // An algorithm entry called as the sequencer would, without its
    // verify and blank passes.
    static void Prepare() {
        InitOpState();
        const int logic = static_cast<int>(CurDev.DownNo);
        if (CurLogic != logic) {
            ASSERT_EQ(HwFunc.DownLogic(logic), 1);
        }
    }
    static int Program() {
        Prepare();
        return CurAlgoOps.Program();
    }
    static int Read(int type) {
        Prepare();
        return CurAlgoOps.Read(type);
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// ---- USB loaders against the loader-playing part ----------------------------

struct UsbPart {
    const char* device;
    int algo;
    int model;
    bool eprom;  // the sub-algorithm with EPROM areas
};

class Hc705UsbLoader : public Hc705, public ::testing::WithParamInterface<UsbPart> {
protected:
    static bool Selected(std::uint32_t a, bool eprom, int algo) {
        if (a >= 0x0101 && a <= 0x01FF) return true;
        if (!eprom) return false;
        const std::uint32_t top = algo == 141 ? 0x3FF0 : 0x3FF2;
        return (a >= 0x20 && a <= 0x4F) || (a >= 0x300 && a <= 0x3DFE) || (a >= top && a <= 0x3FFF);
    }
};

TEST_P(Hc705UsbLoader, ProgramsReadsErasesAndWritesTheOptionByte) {
    const UsbPart p = GetParam();
    UseOn(p.device, p.algo, p.model);
    auto& chip = Chip();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(11);
    Buffer8[0x0100] = 0x5A;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < chip.size(); ++a) {
        const bool ee = a >= 0x100 && a <= 0x1FF;
        const std::uint8_t want = Selected(a, p.eprom, p.algo) ? Buffer8[a] : ee ? 0xFF : 0x00;
        ASSERT_EQ(chip[a], want) << std::hex << a;
    }
    // Read brings the chip back, the option byte included only as the cells
    // say; then Erase frees the EEPROM and keeps the EPROM.
    const std::vector<std::uint8_t> image(Buffer8, Buffer8 + chip.size());
    std::fill(Buffer8, Buffer8 + 0x10000, 0x77);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < chip.size(); ++a) {
        if (Selected(a, p.eprom, p.algo)) {
            ASSERT_EQ(Buffer8[a], image[a]) << std::hex << a;
        }
    }
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    for (std::uint32_t a = 0x101; a <= 0x1FF; ++a) ASSERT_EQ(chip[a], 0xFF) << std::hex << a;
    if (p.eprom) {
        EXPECT_EQ(chip[0x0400], image[0x0400]);
    }
    Buffer8[0x0100] = 0x5A;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(chip[0x0100], 0x5A);
    // The option byte with its SEC bit (bit 1) cleared secures the part:
    // nothing but the option byte reads back.
    Buffer8[0x0100] = 0x58;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(chip[0x0100], 0x58);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x77);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x0150], 0x00);
    if (p.eprom) {
        EXPECT_EQ(Buffer8[0x0400], 0x00);
    }
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_P(Hc705UsbLoader, AStuckBitFailsTheVerifyAtItsAddress) {
    const UsbPart p = GetParam();
    UseOn(p.device, p.algo, p.model);
    Fill(3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = 0x0123;
    int bit = 0;
    while (bit < 7 && ((Buffer8[0x0123] >> bit) & 1)) ++bit;
    faults->stuckBitMask = static_cast<std::uint8_t>(1 << bit);
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(ui.LogHas("Chip addr:0000123h")) << ui.LogText();
}

// The busy line that never drops is a hardware wait that runs out on the
// queued models: Program, Erase and Security fail instead of passing.
TEST_P(Hc705UsbLoader, AWriteThatNeverFinishesFails) {
    const UsbPart p = GetParam();
    UseOn(p.device, p.algo, p.model);
    Fill(5);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
}

TEST_P(Hc705UsbLoader, AnEmptySocketIsNoSync) {
    const UsbPart p = GetParam();
    UseOn(p.device, p.algo, p.model);
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Parts, Hc705UsbLoader,
                         ::testing::Values(UsbPart{"MC68HC705B16", 141, 4, true}, UsbPart{"MC68HC705B16", 141, 8, true},
                                           UsbPart{"MC68HC705B16N", 137, 6, true},
                                           UsbPart{"MC68HC05B6", 141, 5, false}));

// The two USB loaders share the command protocol but upload the routine
// their own way: 141 strobes each byte with pin 39 after pin 40 says ready,
// 137 writes it to the logic's byte port (register 11).
TEST_F(Hc705, EachUsbLoaderUploadsItsOwnWay) {
    auto count = [this](sim::TraceKind kind, int a, int b) {
        return std::count_if(trace->Events().begin(), trace->Events().end(),
                             [&](const sim::TraceEvent& e) { return e.kind == kind && e.a == a && e.b == b; });
    };
    UseOn("MC68HC705B16", 141, 4);
    Range(0x0300, 0x0300);
    ASSERT_EQ(Read(2), 1) << ui.LogText();
    // The routine's 176 strobes, besides the set-up and power-down levels.
    EXPECT_GE(count(sim::TraceKind::Pin, 39, 0), 176);
    EXPECT_LE(count(sim::TraceKind::Pin, 39, 0), 178);

    UseOn("MC68HC705B16N", 137, 6);
    Range(0x0300, 0x0300);
    ASSERT_EQ(Read(2), 1) << ui.LogText();
    EXPECT_EQ(count(sim::TraceKind::Pin, 39, 0), 0);
    int port = 0;
    for (const auto& e : trace->Events()) port += e.kind == sim::TraceKind::Register && e.a == 11 ? 1 : 0;
    EXPECT_GE(port, 1 + 176);  // FFh at set-up, then the routine
    EXPECT_LE(port, 2 + 176);
}

// Record 137's rows leave out models 8 and 9, where the selection gives it
// logic 501, the 68HC11 record's set, whose register 11 is the serial
// transmitter: the routine's 176 bytes leave as asynchronous frames on the
// shift-clock pin (46) and none reaches the byte port on pins 27-20. (The
// loader-playing part counts rising edges on pin 46 and so takes the frames'
// bit edges for upload bytes; the result of the run says nothing.)
TEST_F(Hc705, Usb137OnTheSupplyMonitorModelsSendsItsRoutineAsSerialFrames) {
    const DeviceEntry* dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == "MC68HC705B16N" && e.Algo == 137 && e.Models == 0x06) dev = &e;
    ASSERT_NE(dev, nullptr);
    for (int model : {8, 9}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(dev->Models & ModelBit(model), 0);
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        trace->KeepRegisterAccess(true);
        trace->Clear();
        Range(0x0300, 0x0300);
        Read(2);
        EXPECT_EQ(CurLogic, 501);
        EXPECT_FALSE(board->AnySupplyOn());
        int transmitted = 0, port = 0, clockRises = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Register && e.a == 11) {
                transmitted += e.text == "transmit" ? 1 : 0;
                port += e.text == "byte port" ? 1 : 0;
            }
            clockRises += e.kind == sim::TraceKind::Pin && e.a == 46 && e.b == 1 ? 1 : 0;
        }
        EXPECT_EQ(port, 0);
        EXPECT_GE(transmitted, 1 + 176);  // FFh at set-up, then the routine
        EXPECT_LE(transmitted, 2 + 176);
        EXPECT_GT(clockRises, 178);  // the frames' bits, not one pulse a byte
    }
}

// ---- Refusals before any supply -------------------------------------------

struct Refusal {
    const char* device;
    int algo;
    int model;
    int subAlgo;     // forced after selection (-1: as the row says)
    int pinStyle;    // forced package row (-1: as the row says)
    const char* log;
};

class Hc705Refusal : public Hc705, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Hc705Refusal, NothingIsSwitchedOn) {
    const Refusal r = GetParam();
    UseOn(r.device, r.algo, r.model);
    if (r.subAlgo >= 0) SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
    if (r.pinStyle >= 0) CurDevEntry.PinStyle = static_cast<std::int16_t>(r.pinStyle);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas(r.log)) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Settings, Hc705Refusal,
                         ::testing::Values(Refusal{"MC68HC705X32", 137, 0, 2, -1, "Wrong setting!"},
                                           Refusal{"MC68HC705X32", 140, 0, 2, -1, "Wrong setting!"},
                                           Refusal{"MC68HC705P6A", 134, 0, 3, -1, "Wrong setting!"},
                                           Refusal{"MC68HC705P6A", 134, 4, 3, -1, "Wrong setting!"},
                                           Refusal{"MC68HC705JP7", 143, 0, 2, -1, "Wrong setting!"},
                                           Refusal{"MC68HC705JP7", 143, 4, -1, 4, "Wrong setting!"},
                                           Refusal{"MC68HC705J1A", 145, 4, -1, 12, "Wrong setting!"}));

TEST_F(Hc705, AShortLoaderRoutineIsRefusedUnpowered) {
    for (int model : {0, 4}) {
        UseOn("MC68HC705B16", 141, model);
        SetDataItemReader([](int item) -> std::optional<std::vector<std::uint8_t>> {
            if (item == 193 || item == 169) return std::vector<std::uint8_t>(100, 0x9D);
            auto v = ReadDatItem(item);
            if (v.size() <= 4) return std::nullopt;
            return v;
        });
        EXPECT_EQ(Program(), -1) << model;
        EXPECT_TRUE(ui.LogHas("shorter than 176 bytes")) << ui.LogText();
        EXPECT_FALSE(AnySupplySwitched()) << model;
    }
}

// ---- Parallel register handshake: each member's own steps -------------------

struct HandshakeCell {
    const char* device;
    int algo;
    std::uint32_t address;
    std::uint8_t value;
    std::vector<RegWrite> steps;  // address high, address low and data out, with their strobes
};

class Hc705Handshake : public Hc705, public ::testing::WithParamInterface<HandshakeCell> {};

TEST_P(Hc705Handshake, ProgramsOneCellThroughItsRegisters) {
    const HandshakeCell c = GetParam();
    UseOn(c.device, c.algo, 0);
    Range(c.address, c.address);
    SetBufPage(0);
    Buffer8[c.address] = c.value;
    EXPECT_EQ(Program(), 1) << ui.LogText();
    const auto w = Writes();
    EXPECT_NE(std::search(w.begin(), w.end(), c.steps.begin(), c.steps.end()), w.end());
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(
    Members, Hc705Handshake,
    ::testing::Values(
        // 139: address bytes both on register 1, data on 5 after 2 = CFh, strobe 20.
        HandshakeCell{"MC68HC705C8", 139, 0x0800, 0x00, {{1, 0x08}, {3, 0}, {3, 1}, {1, 0x00}, {3, 0}, {3, 1},
                                                         {2, 0xCF}, {5, 0x00}, {3, 0}, {3, 1}}},
        // 141: high on 6, low on 2, data on 7 after 4 = 0.
        HandshakeCell{"MC68HC705B16", 141, 0x0320, 0x5A, {{6, 0x03}, {3, 0}, {3, 1}, {2, 0x20}, {3, 0}, {3, 1},
                                                         {4, 0}, {7, 0x5A}, {3, 0}, {3, 1}}},
        // 137 and 140: data on 5.
        HandshakeCell{"MC68HC705X32", 137, 0x0150, 0x12, {{6, 0x01}, {3, 0}, {3, 1}, {2, 0x50}, {3, 0}, {3, 1},
                                                         {4, 0}, {5, 0x12}, {3, 0}, {3, 1}}},
        HandshakeCell{"MC68HC705X32", 140, 0x7FDE, 0x34, {{6, 0x7F}, {3, 0}, {3, 1}, {2, 0xDE}, {3, 0}, {3, 1},
                                                         {4, 0}, {5, 0x34}, {3, 0}, {3, 1}}}));

TEST_F(Hc705, TheRoutineGoesUpByteByByteOnEachMembersRegister) {
    struct Upload {
        const char* device;
        int algo;
        int reg;
        int count;
    };
    for (const Upload u : {Upload{"MC68HC705C8", 139, 1, 176}, Upload{"MC68HC705B16", 141, 2, 176},
                           Upload{"MC68HC705X32", 137, 1, 176}, Upload{"MC68HC705X32", 140, 1, 176}}) {
        UseOn(u.device, u.algo, 0);
        Range(0, 0);  // below every map: set-up, upload and power-off only
        ASSERT_EQ(Read(2), 1) << ui.LogText();
        int uploads = 0;
        for (const auto& [reg, value] : Writes()) uploads += reg == u.reg ? 1 : 0;
        EXPECT_GE(uploads, u.count) << u.algo;
        EXPECT_FALSE(board->AnySupplyOn()) << u.algo;
    }
}

TEST_F(Hc705, Member139SendsBlankBytesAnd141WithoutEpromOnlyTheEeprom) {
    UseOn("MC68HC705C8", 139, 0);
    Range(0x0800, 0x0803);
    SetBufPage(0);
    Buffer8[0x800] = 0x00;
    Buffer8[0x801] = 0xFF;
    Buffer8[0x802] = 0x00;
    Buffer8[0x803] = 0x11;
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_EQ(CountWrites(2, 0xCF), 4);

    UseOn("MC68HC05B6", 141, 0);
    Range(0x0000, 0x01FF);
    std::fill(Buffer8, Buffer8 + 0x200, 0x33);
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_EQ(CountWrites(7, 0x33), 0x1FF - 0x101 + 1);
}

TEST_F(Hc705, AParallelLoaderThatNeverGetsReadyFails) {
    UseOn("MC68HC705B16", 141, 0, -1, true);
    Range(0x0300, 0x0300);
    Buffer8[0x300] = 0x01;
    EXPECT_EQ(Program(), -1);
    EXPECT_FALSE(board->AnySupplyOn());

}

// ---- Bootloader feeds ----------------------------------------------------------

TEST_F(Hc705, Feed134LeavesAZeroAt0020AloneAndWalksTheWholeCounter) {
    UseOn("MC68HC705P6A", 134, 0);
    Range(0x0100, 0x0100);  // Program walks the counter whatever the range
    Fill(1);
    Buffer8[0x0020] = 0x00;
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_EQ(CountWrites(2, 1), 0x2000 - 1);
    // 001Fh presents the byte at 0020h (a zero); 0021h follows at once.
    EXPECT_TRUE(HasRun({{4, 0}, {2, 1}, {2, 0}, {4, Buffer8[0x21]}, {2, 1}, {2, 0}}));
}

TEST_F(Hc705, Feed133PresentsTheFirstByteOfTheNextArea) {
    UseOn("MC68HC705P9", 133, 0);
    Range(0x06FE, 0x0701);
    SetBufPage(0);
    Buffer8[0x0700] = 0xA5;
    Buffer8[0x0701] = 0x5A;
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_TRUE(HasRun({{4, 0xA5}, {2, 1}, {2, 0}, {4, 0xA5}, {2, 1}, {2, 0}, {4, 0xA5}, {2, 1}, {2, 0}, {4, 0x5A},
                        {2, 1}, {2, 0}}));
    EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
}

TEST_F(Hc705, Feed147ClocksBeforeItPresents) {
    UseOn("MC68HC705P6", 147, 0);
    Fill(9);
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_TRUE(HasRun({{2, 1}, {2, 0}, {4, Buffer8[0x100]}, {2, 1}, {2, 0}, {4, Buffer8[0x100]}}));
    EXPECT_EQ(CountWrites(2, 1), 0x1000);
}

TEST_F(Hc705, PortBootloaderVerifiesByItsStatusBit) {
    UseOn("MC68HC705C9A", 143, 0);
    Range(0, 0x3F);
    Fill(2);
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_EQ(CountWrites(3, Buffer8[0x3F]), 2 + 2 * std::count(Buffer8, Buffer8 + 0x3F, Buffer8[0x3F]));
    UseOn("MC68HC705C9A", 143, 0, -1, true);
    Range(0, 0x3F);
    EXPECT_EQ(Program(), -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(Hc705, UsbBootloadersWithoutAnAnsweringChipAreNoSync) {
    UseOn("MC68HC705P6A", 134, 4);
    EXPECT_EQ(Program(), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    UseOn("MC68HC705C9A", 143, 4);
    Range(0, 0xFF);
    EXPECT_EQ(Read(2), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
}

// ---- J1 and the RAM download ----------------------------------------------------

// A fed part for the record's 16-pin map, just enough to follow a run: it
// enters the fed mode when pin C rises with VPP on, shows the four program
// counter values of the synchronisation at the fetches, the cell addressed
// by LDA extended at the step after it, and stores the byte of the last LDA
// immediate at the address of STA extended.
class FedJ1 : public sim::ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return cells_; }
    sim::ProbePins Probe() const override { return {16, {7}, {16}}; }

    void PinsChanged(sim::SocketPins& s) override {
        if (s.Millivolts(kVdd) < 4000) {
            if (mode_) Release(s);
            mode_ = false;
            return;
        }
        if (!mode_) {
            if (s.DrivenLevel(kPinC) != 1 || s.Millivolts(kVpp) < 6000) return;
            mode_ = true;
            sync_ = 0;
            fed_.clear();
            Show(s, kSync[sync_++]);
        }
        bool any = false, all = true;
        for (int p : kPort) {
            const bool d = s.DrivenLevel(p) != -1;
            any = any || d;
            all = all && d;
        }
        // A byte driven while the clock is high is taken as the clock falls.
        const bool clock = s.DrivenLevel(kClock) == 1;
        if (all && !hostAll_ && clock) driven_ = true;
        if (!clock && clockWas_ && driven_ && all) {
            int v = 0;
            for (int bit = 0; bit < 8; ++bit) v |= (s.DrivenLevel(kPort[bit]) & 1) << bit;
            Fed(static_cast<std::uint8_t>(v));
            driven_ = false;
        }
        clockWas_ = clock;
        if (any && !hostAny_) Release(s);
        if (!any && hostAny_) Show(s, Next());
        hostAny_ = any;
        hostAll_ = all;
    }

private:
    static constexpr int kVdd = 32, kVpp = 19, kPinC = 17, kClock = 18;
    static constexpr std::array<int, 8> kPort{31, 30, 29, 28, 27, 26, 25, 24};
    static constexpr std::array<std::uint8_t, 4> kSync{0xFE, 0xFF, 0xFF, 0xC0};

    std::uint8_t Next() {
        if (sync_ < kSync.size()) return kSync[sync_++];
        if (fed_.size() == 3 && fed_[0] == 0xC6) {
            const std::uint8_t v = cells_[(fed_[1] << 8 | fed_[2]) & 0x7FF];
            fed_.clear();
            return v;
        }
        return 0;
    }
    // The synchronisation's four bytes start nothing; then the opcodes of
    // the fed sequences with their operand counts.
    void Fed(std::uint8_t b) {
        if (++count_ <= kSync.size()) return;
        if (!fed_.empty() && fed_.size() > Operands(fed_[0])) fed_.clear();
        fed_.push_back(b);
        if (fed_.size() == 2 && fed_[0] == 0xA6) acc_ = b;
        if (fed_.size() == 3 && fed_[0] == 0xC7) cells_[(fed_[1] << 8 | fed_[2]) & 0x7FF] |= acc_;
    }
    static std::size_t Operands(std::uint8_t opcode) {
        if (opcode == 0xC6 || opcode == 0xC7 || opcode == 0xCC) return 2;
        return opcode == 0xA6 || opcode == 0xB7 || (opcode >= 0x10 && opcode <= 0x1F) ? 1 : 0;
    }
    void Show(sim::SocketPins& s, std::uint8_t v) {
        for (int bit = 0; bit < 8; ++bit) s.Drive(kPort[bit], (v >> bit) & 1);
    }
    static void Release(sim::SocketPins& s) {
        for (int p : kPort) s.Drive(p, -1);
    }

    std::vector<std::uint8_t> cells_ = std::vector<std::uint8_t>(0x800, 0);
    bool mode_ = false, hostAny_ = false, hostAll_ = false, clockWas_ = false, driven_ = false;
    std::size_t sync_ = 0, count_ = 0;
    std::uint8_t acc_ = 0;
    std::vector<std::uint8_t> fed_;
};
const sim::ChipModelRegistrar kFedJ1("HC145-16P", [] { return std::make_unique<FedJ1>(); });

// The 16-pin map: mode entry (VPP on, then pin C high), one cell programmed
// and read back through the fed sequences, and the socket unpowered after.
TEST_F(Hc705, J1In16PinsProgramsAndReadsBackACell) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        UseOn("HC145-16P", 145, model);
        SetBufPage(0);
        std::fill(Buffer8, Buffer8 + 0x800, 0);
        Buffer8[0x0300] = 0x5A;
        Range(0x0300, 0x0300);
        ASSERT_EQ(Program(), 1) << ui.LogText();
        EXPECT_EQ(Chip()[0x0300], 0x5A);
        EXPECT_FALSE(board->AnySupplyOn());
        bool vppOn = false, entered = false;
        for (const auto& e : trace->Events()) {
            if (e.kind == sim::TraceKind::Switch && e.text.find("vpp") != std::string::npos && e.b) vppOn = true;
            if (e.kind == sim::TraceKind::Pin && e.a == 17 && e.b == 1 && vppOn) entered = true;
        }
        EXPECT_TRUE(entered);
        Buffer8[0x0300] = 0;
        trace->Clear();
        ASSERT_EQ(Read(2), 1) << ui.LogText();
        EXPECT_EQ(Buffer8[0x0300], 0x5A);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

TEST_F(Hc705, J1WithoutAFedChipIsNoSync) {
    for (int model : {0, 4}) {
        UseOn("MC68HC705J1A", 145, model);
        EXPECT_EQ(Run(kCmdRead), -1) << model;
        EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    }
}

TEST_F(Hc705, DownloadVerifiesTheImageAndWatchesTheChip) {
    UseOn("MC68HC705C8A", 142, 0);
    Fill(4);
    ASSERT_EQ(Program(), 1) << ui.LogText();
    int written = 0;
    for (const auto& [reg, value] : Writes()) written += reg == 4 && value == 4 ? 1 : 0;
    EXPECT_EQ(written, 0x4000);
    UseOn("MC68HC705C8A", 142, 0, -1, true);
    EXPECT_EQ(Program(), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas(" Time out!")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
