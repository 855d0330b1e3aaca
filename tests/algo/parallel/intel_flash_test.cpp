// Intel-command flash on the bus-engine programmers, against the simulated
// parts: block locks from the protection routines, the refusals before any
// supply, a part that never finishes, and the register steps of each family.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/parallel/intel_boot_block_flash.h"
#include "algo/parallel/intel_buffer_flash.h"
#include "algo/parallel/intel_commands.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/frontend.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/parallel_engine.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "options/with_programmer.h"

namespace fennick::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The register writes of the engine while it lives, as (register, value).
class RegisterLog {
public:
    RegisterLog() : saved_(HwFunc.WrReg) {
        HwFunc.WrReg = [this](int reg, int value) {
            writes.emplace_back(reg, value);
            saved_(reg, value);
        };
    }
    ~RegisterLog() { HwFunc.WrReg = saved_; }
    // The writes from the first of the given register and value on.
    std::vector<std::pair<int, int>> From(int reg, int value) const {
        for (std::size_t i = 0; i < writes.size(); ++i)
            if (writes[i] == std::make_pair(reg, value))
                return {writes.begin() + static_cast<std::ptrdiff_t>(i), writes.end()};
        return {};
    }
    std::vector<std::pair<int, int>> writes;

private:
    decltype(HwFunc.WrReg) saved_;
};

class IntelFlash : public FamilyBench {
protected:
    void Select(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = first; w <= last; ++w) Buffer16[w - first] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x0101u); }
    std::uint16_t ChipWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8);
    }
    static int Routine(const char* name) {
        for (auto& [n, r] : IntelBufferFlashOptionRoutines())
            if (std::string_view(n) == name) return WithProgrammer(r);
        return 0;
    }
    static std::vector<std::uint8_t> Marks(std::size_t n) {
        auto m = SectorProtByte.Get();
        return {m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    static void SetMarks(std::initializer_list<std::size_t> groups) {
        auto m = SectorProtByte.Get();
        std::fill(m.begin(), m.end(), 0);
        for (std::size_t g : groups) m[g] = 1;
    }
    // True when some supply was switched on since the trace was cleared.
    bool AnySupplySwitchedOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

TEST_F(IntelFlash, TheDialogLocksBlocksWhichThenRefuseProgramUntilAnEraseClearsThem) {
    // Algorithm 507 leaves the locks to the dialog: a locked block keeps its
    // data through a program, and its erase first clears every lock bit.
    Select("28F128J3");
    Range(0x10000, 0x1003F);  // block 1
    SetMarks({1, 3, 127});
    ASSERT_EQ(Routine("SectorLock28Fx00pg1Y2"), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    SetMarks({});
    ASSERT_EQ(Routine("SectorStatus28Fx00pg1Y2"), 1) << ui.LogText();
    std::vector<std::uint8_t> want(128, 0);
    want[1] = want[3] = want[127] = 1;
    EXPECT_EQ(Marks(128), want);
    EXPECT_EQ(svOtpBlockAddr[0].Get(), 0xFFFF) << "the user half of the protection register";

    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10000), 0xFFFF) << "a locked block is not programmed";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10000), Pattern(0x10000));
    ASSERT_EQ(Routine("SectorStatus28Fx00pg1Y2"), 1) << ui.LogText();
    EXPECT_EQ(Marks(128), std::vector<std::uint8_t>(128, 0));
}

TEST_F(IntelFlash, Algorithm37ReadsAndWritesTheLocksAndUnlocksBeforeProgramming) {
    Select("28F320J3");
    SetMarks({0, 31});
    ASSERT_EQ(Routine("PgmSecProtY3_37"), 1) << ui.LogText();
    SetMarks({5});
    ASSERT_EQ(Routine("RdSecProtY3_37"), 1) << ui.LogText();
    std::vector<std::uint8_t> want(32, 0);
    want[0] = want[31] = 1;
    EXPECT_EQ(Marks(32), want);
    // Program and erase clear the lock bits first.
    Range(0x1FFF0, 0x2000F);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) ASSERT_EQ(ChipWord(w), Pattern(w)) << std::hex << w;
    EXPECT_THAT(Errors(*usb), IsEmpty());
}

TEST_F(IntelFlash, AnEmptySocketGivesWrongProtectionData) {
    const DeviceEntry* dev = FindDevice("28F320J3");
    ASSERT_TRUE(Use(*dev, 8, true));
    EXPECT_EQ(Routine("RdSecProtY3_37"), -1);
    EXPECT_TRUE(ui.LogHas("Wrong Protection data")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(IntelFlash, AnUnlistedVariantIsRefusedBeforeAnySupply) {
    struct Case {
        const char* device;
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"28F320J3", "a sub-algorithm without a block step", [] { SubAlgo = 7; }},
        {"28F320J3", "a 40-pin package", [] { CurDev.PinStyle = 199; }},
        {"28F128J3", "record 507 off adapter 72", [] { CurDev.AdtNo = 125; }},
        {"28F128J3", "a sub-algorithm past the layout table", [] { SubAlgo = 250; }},
        {"28F320J3", "a page size of 0", [] { pg.Page = 0; }},
        {"28F160C3B", "a block-table row that is not known", [] { SubAlgo = 12; }},
        {"28F160C3B", "a 32-pin package", [] { CurDev.PinStyle = 13; }},
        {"E28F008SA", "a 40-pin package of another kind", [] { CurDev.PinStyle = 199; }},
        {"28F010", "a sub-algorithm without a program routine", [] { SubAlgo = 5; }},
        {"28F010", "a 44-pin package", [] { CurDev.PinStyle = 236; }},
    };
    svIdCheck.Set(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.device);
        svIdCheck.Set(0);
        for (int cmd : {kCmdRead, kCmdProgram, kCmdErase}) {
            c.change();
            trace->Clear();
            EXPECT_EQ(Run(cmd), -1) << cmd;
            EXPECT_FALSE(AnySupplySwitchedOn()) << cmd;
        }
    }
}

TEST_F(IntelFlash, ABlockThatNeverFinishesFailsTheErase) {
    Select("28F320J3");
    Range(0, 0xFF);
    svIdCheck.Set(0);
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase error.")) << ui.LogText();
}

TEST_F(IntelFlash, TheWriteBufferTakesTheWordsOfItsChunkOnly) {
    // A range that starts four words before a buffer page: the first chunk
    // sends a count of 3 (a word-form cycle at the chunk: the higher address
    // lines stay as the loop set them) and four words, each at its own
    // address; record 37 also sends bits 8-15 of each word's address.
    for (const auto& [name, addrHigh] : {std::pair{"28F320J3", true}, {"TE28F320J3A", false}}) {
        SCOPED_TRACE(name);
        Select(name);
        svIdCheck.Set(0);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        Range(0x1000C, 0x1001F);
        ClearLinkFailure();
        RegisterLog log;
        int mark = LogLineCount();
        ASSERT_EQ(OpProgram(mark), 1) << ui.LogText();
        HwFunc.Reset();
        const auto w = log.From(kParRegDataLow, 0xE8);
        std::vector<std::pair<int, int>> want = {{1, 0xE8}, {122, 0}, {8, 0x0C}, {9, 0x00}, {2, 0}, {1, 3}};
        for (std::uint32_t a = 0x1000C; a <= 0x1000F; ++a) {
            want.emplace_back(8, static_cast<int>(a & 0xFF));
            if (addrHigh) want.emplace_back(9, static_cast<int>((a >> 8) & 0xFF));
            want.insert(want.end(), {{2, Pattern(a) >> 8}, {1, Pattern(a) & 0xFF}});
        }
        want.insert(want.end(), {{1, 0xD0}, {122, 0}});
        ASSERT_GE(w.size(), want.size());
        EXPECT_THAT(std::vector(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(want.size())),
                    ElementsAreArray(want));
        // The next chunk is a whole page of 16 words.
        const auto next = std::vector(w.begin() + static_cast<std::ptrdiff_t>(want.size()), w.end());
        ASSERT_GE(next.size(), 6u);
        EXPECT_EQ(next[0], std::make_pair(1, 0xE8));
        EXPECT_EQ(next[5], std::make_pair(1, 15));
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(ChipWord(a), Pattern(a)) << std::hex << a;
    }
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

TEST_F(IntelFlash, BootBlockLocksHoldUntilTheirUnlockAndRp12V) {
    // The 3 V parts power up with every block locked: without the unlock of
    // field 15 the program fails and leaves the part as it was. The 5 V part's
    // boot block takes its erase only with 12 V on RESET#.
    Select("28F160C3B");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    Range(0x0FF0, 0x100F);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1000), Pattern(0x1000));
    SubAlgo1 = 0;
    Range(0x2000, 0x200F);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(ChipWord(0x2000), 0xFFFF);

    Select("28F800B5-B");
    svIdCheck.Set(0);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0), 0xFFFF);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    SubAlgo1 = 0;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_EQ(ChipWord(0), 0x0000) << "the boot block stays";
}

TEST_F(IntelFlash, BootBlockStepsDriveTheLinesAboveThePartHighAndReadTheIdentifierTwice) {
    Select("28F800B5-B");  // 512 K words: register 10 carries F8h above A18
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = 0x10000;
    ChipEnd = 0x10001;
    BufStart = 0;
    BufEnd = 3;
    Buffer16[0] = 0xFFFF;
    Buffer16[1] = 0x1234;
    ClearLinkFailure();
    {
        RegisterLog log;
        int mark = LogLineCount();
        ASSERT_EQ(OpProgram(mark), 1) << ui.LogText();
        HwFunc.Reset();
        const auto w = log.From(kParRegAddr0, 0x01);
        const std::vector<std::pair<int, int>> want = {{8, 0x01}, {9, 0x00}, {7, 0x00}, {10, 0xF9},
                                                       {1, 0x40}, {2, 0x12}, {1, 0x34}, {122, 0}};
        ASSERT_GE(w.size(), want.size());
        EXPECT_THAT(std::vector(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(want.size())),
                    ElementsAreArray(want));
        EXPECT_EQ(ChipWord(0x10000), 0xFFFF);
        EXPECT_EQ(ChipWord(0x10001), 0x1234);
    }
    {
        RegisterLog log;
        InitOpState();
        ASSERT_EQ(CurAlgoOps.ReadId(), 1);
        HwFunc.Reset();
        EXPECT_EQ(IdRd, 0x89);
        EXPECT_EQ(IdRd2, 0x889D);
        const auto id = log.From(kParRegDataLow, 0x90);
        int commands = 0;
        for (const auto& [reg, value] : id)
            if (reg == kParRegDataLow && value == 0x90) ++commands;
        EXPECT_EQ(commands, 3) << "twice at 0, once at 1";
    }
}

// The protection write on the stand-in that takes its commands: the clear,
// then the marked blocks protected; a protected block refuses program and
// erase through later power-ups, and a write with no marks frees it.
TEST_F(IntelFlash, TheBlockProtectionWriteProtectsTheMarkedBlocksOfTheStandIn) {
    Select("FLASH16-NVPROT-B");
    ui.traceVisible = true;
    svBlankBeforePgm.Set(0);
    auto write = [this](std::initializer_list<std::size_t> marks) {
        SetMarks(marks);
        int r = 0;
        for (auto& [n, routine] : IntelBootBlockOptionRoutines())
            if (std::string_view(n) == "PgmBlockLockM28WY3") r = WithProgrammer(routine);
        EXPECT_FALSE(board->AnySupplyOn());
        return r;
    };
    ASSERT_EQ(write({1}), 1);
    EXPECT_THAT(ui.trace, ::testing::Contains("ClearAllNVMP PASS"));
    EXPECT_THAT(ui.trace, ::testing::Contains("Protected blocks :   1"));
    svEraseBeforePgm.Set(0);
    Range(0x0FF0, 0x100F);  // the end of block 0 and the start of block 1
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x0FF0), Pattern(0x0FF0));
    EXPECT_EQ(ChipWord(0x1000), 0xFFFF);
    std::fill(Chip().begin() + 0x2000, Chip().begin() + 0x4000, 0x00);  // block 1 holds data
    EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1000), 0x0000) << "the protected block keeps its data";
    ASSERT_EQ(write({}), 1);
    EXPECT_THAT(ui.trace, ::testing::Contains("Protected blocks :   0"));
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x1000), Pattern(0x1000));
}

TEST_F(IntelFlash, TheBlockProtectionWriteFailsWhenItsClearFails) {
    // The parts the rows name have no non-volatile block protection: the
    // clear never reads ready, so the write reports the failure and protects
    // nothing.
    Select("28F160C3B");
    ui.traceVisible = true;
    SetMarks({0});
    int r = 0;
    for (auto& [n, routine] : IntelBootBlockOptionRoutines())
        if (std::string_view(n) == "PgmBlockLockM28WY3") r = WithProgrammer(routine);
    EXPECT_EQ(r, -1);
    EXPECT_THAT(ui.trace, ::testing::Contains(" ---------------> ClearAllNVMP FAIL"));
    EXPECT_THAT(ui.trace, ::testing::Contains("Status            Error - i: 100"));
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(IntelFlash, TheEngineErasesByPassesAfterProgrammingEveryByteToZero) {
    // Sub-algorithm 0: every byte of the range through the engine's byte
    // program with 00h, the erase range in register 125 (three bytes), then
    // passes of register 124 until the error latch stays clear.
    Select("28F010");
    svIdCheck.Set(0);
    ChipStart = 0;
    ChipEnd = 0x1FF;
    BufStart = 0;
    BufEnd = 0x1FF;
    std::fill(Chip().begin(), Chip().end(), 0x5A);
    ClearLinkFailure();
    RegisterLog log;
    int mark = LogLineCount();
    ASSERT_EQ(OpErase(mark), 1) << ui.LogText();
    HwFunc.Reset();
    int zeros = 0, passes = 0;
    std::vector<int> last;
    for (const auto& [reg, value] : log.writes) {
        if (reg == kParRegBytePgm) {
            EXPECT_EQ(value, 0);
            ++zeros;
        }
        if (reg == kParRegEraseLast) last.push_back(value);
        if (reg == kParRegErasePass) ++passes;
    }
    EXPECT_EQ(zeros, 0x200);
    EXPECT_EQ(last, (std::vector<int>{0xFF, 0xFF, 0x01}));
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// Sub-algorithm 3, the part with embedded algorithms: the erase is two 30h
// cycles, the program 40h then the byte at its address and the engine's
// poll, and the socket ends unpowered either way.
TEST_F(IntelFlash, TheToggleKindErasesByTwo30hCyclesAndProgramsAfter40h) {
    Select("AM28F020A");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    Range(0, 0xFF);
    {
        RegisterLog log;
        int mark = LogLineCount();
        std::fill(Chip().begin(), Chip().end(), 0x00);
        EXPECT_EQ(OpErase(mark), 1) << ui.LogText();
        HwFunc.Reset();
        EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
        const auto w = log.From(kParRegDataLow, kIntelChipEraseSetup);
        ASSERT_GE(w.size(), 2u) << ui.LogText();
        EXPECT_EQ(w[1], std::make_pair(kParRegDataLow, static_cast<int>(kIntelChipEraseSetup)));
        EXPECT_FALSE(board->AnySupplyOn());
    }
    FillBuf(0, 0xFF, 0xFF);
    SetBufByte(0x10, 0x5A);
    RegisterLog log;
    int mark = LogLineCount();
    EXPECT_EQ(OpProgram(mark), 1) << ui.LogText();
    HwFunc.Reset();
    EXPECT_EQ(Chip()[0x10], 0x5A);
    EXPECT_EQ(Chip()[0x11], 0xFF);
    const auto w = log.From(kParRegDataLow, kIntelProgram);
    ASSERT_FALSE(w.empty()) << ui.LogText();
    const auto data = std::find_if(w.begin() + 1, w.end(), [](const auto& rv) { return rv.first == kParRegDataLow; });
    ASSERT_NE(data, w.end());
    EXPECT_EQ(data->second, 0x5A);
    EXPECT_NE(std::find(data, w.end(), std::make_pair(kParRegOverPgm, 0)), w.end());
    EXPECT_FALSE(board->AnySupplyOn());
}

TEST_F(IntelFlash, TheBootBlockPartTakes12VOnResetForWritingAnd5VForReading) {
    Select("28F001BX-B");
    svIdCheck.Set(0);
    Range(0, 0x0F);
    for (std::uint32_t i = 0; i < 0x10; ++i) Buffer8[i] = static_cast<std::uint8_t>(0xC3 ^ i);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0], 0xC3) << "the boot block took the byte";
    // Pin 30 of the DIP (socket pin 38) carries RESET#: the programming
    // supply is switched onto it while writing; while reading it is switched
    // on too, but no channel goes above 5.5 V.
    auto resetSwitched = [this] {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.a == 38 && e.b == 1) return true;
        return false;
    };
    EXPECT_TRUE(resetSwitched());
    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(resetSwitched());
    int highest = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Supply) highest = std::max(highest, e.b);
    EXPECT_LE(highest, 5500) << "no 12 V while reading";
    EXPECT_EQ(Buffer8[1], 0xC2);
}

TEST_F(IntelFlash, ByteProgramStepsAndTheDieSwitchAtHalfTheSize) {
    // Per byte 40h and the byte at its address, then the engine's poll; the
    // second die is selected before the first byte of its half, and a blank
    // byte gets no cycle at all.
    Select("DD28F032SA");
    svIdCheck.Set(0);
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    svVfyAfterPgm.Set(0);
    ChipStart = 0x1FFFFE;
    ChipEnd = 0x200000;
    BufStart = 0;
    BufEnd = 2;
    Buffer8[0] = 0xFF;
    Buffer8[1] = 0x5A;
    Buffer8[2] = 0xA5;
    ClearLinkFailure();
    RegisterLog log;
    int mark = LogLineCount();
    ASSERT_EQ(OpProgram(mark), 1) << ui.LogText();
    HwFunc.Reset();
    const auto w = log.From(kParRegDataLow, 0x40);
    const std::vector<std::pair<int, int>> want = {
        {1, 0x40}, {8, 0xFF}, {9, 0xFF},  {1, 0x5A}, {122, 0},  // 1FFFFFh, after its address
        {8, 0x00}, {9, 0x00}, {10, 0x20}, {7, 0x00},            // the next 64 K
        {112, 9},  {113, 1},  {112, 8},   {113, 0},             // die selects 10 and 9
        {8, 0x00}, {9, 0x00}, {1, 0x40},  {8, 0x00}, {9, 0x00}, {1, 0xA5}, {122, 0}};
    ASSERT_GE(w.size(), want.size());
    EXPECT_THAT(std::vector(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(want.size())), ElementsAreArray(want));
    EXPECT_EQ(Chip()[0x1FFFFF], 0x5A);
    EXPECT_EQ(Chip()[0x200000], 0xA5);
    EXPECT_EQ(Chip()[0], 0xFF) << "nothing went to the first die's start";
}

TEST_F(IntelFlash, AnEraseThePartReportsFailedIsAFailure) {
    // Without 12 V the part ends the erase at once with its error bits set:
    // the status is read every 100 ms and the erase-error bit fails it.
    Select("E28F008SA");
    svIdCheck.Set(0);
    ChipStart = 0x18000;  // inside block 1: the whole block is erased
    ChipEnd = 0x1FFFF;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x10000], 0xFF);
    EXPECT_EQ(Chip()[0xFFFF], 0x00);
    ui.traceVisible = true;
    pg.Vpp = 500;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase error.")) << ui.LogText();
    // Ready, erase error and the programming supply too low.
    EXPECT_THAT(ui.trace, ::testing::Contains("addr:10000, i=0, data=00a8"));
    EXPECT_EQ(Chip()[0x10000], 0x00);

    // The block erase of the 12 V boot-block part reads its status the same
    // way: ready with the erase-error bit set ends the erase with -1 at the
    // first block.
    Select("28F001BX-B");
    svIdCheck.Set(0);
    Range(0, 0x0F);
    pg.Vpp = 500;
    std::fill(Chip().begin(), Chip().end(), 0x00);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase error.")) << ui.LogText();
    EXPECT_THAT(ui.trace, ::testing::Contains(::testing::StartsWith("Erase error Addr:0 Status:")));
    EXPECT_EQ(Chip()[0], 0x00);
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

// The protection-register record's Option is the program-option dialog, from
// which the sector-protection dialog opens, on the bus engine and on the USB
// models alike.
TEST_F(IntelFlash, TheOtpRecordsOptionOpensTheProgramOptionDialog) {
    for (const AlgoTableId table : {AlgoTableId::Bus, AlgoTableId::Usb}) {
        const AlgoRecord* r = FindAlgoRecord(table, kAlgoIntelBufferFlashOtp);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(r->Option);
        int shown = 0;
        const auto saved = Svc().ShowPgmOption;
        Svc().ShowPgmOption = [&shown] {
            ++shown;
            return 1;
        };
        EXPECT_EQ(r->Option(), 1);
        Svc().ShowPgmOption = saved;
        EXPECT_EQ(shown, 1) << static_cast<int>(table);
    }
}

TEST_F(IntelFlash, TheOtpRecordErasesEachBlockWithByteFormCycles) {
    // 20h and D0h each go out with the low address bits of the block, after
    // the block's full address.
    Select("28F128J3");
    svIdCheck.Set(0);
    Range(0, 0xFF);
    ClearLinkFailure();
    RegisterLog log;
    int mark = LogLineCount();
    ASSERT_EQ(OpErase(mark), 1) << ui.LogText();
    HwFunc.Reset();
    const auto& w = log.writes;
    int blocks = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != std::make_pair(kParRegDataLow, 0x20)) continue;
        ASSERT_GE(i, 6u);
        ASSERT_LT(i + 3, w.size());
        const int a16 = w[i - 4].second;
        const std::vector<std::pair<int, int>> got(w.begin() + static_cast<std::ptrdiff_t>(i - 6),
                                                   w.begin() + static_cast<std::ptrdiff_t>(i + 4));
        const std::vector<std::pair<int, int>> want = {{8, 0}, {9, 0}, {10, a16}, {7, 0},   {8, 0},
                                                       {9, 0}, {1, 0x20}, {8, 0},  {9, 0}, {1, 0xD0}};
        EXPECT_THAT(got, ElementsAreArray(want)) << "block " << blocks;
        EXPECT_EQ(a16, blocks) << "block " << blocks;
        ++blocks;
    }
    EXPECT_EQ(blocks, 128);
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

TEST_F(IntelFlash, LockBitsThatSurvivePowerNeedTheProgrammingSupply) {
    // Without VPEN the part refuses both the clear and the set of its lock
    // bits: the dialog's write fails and the blocks stay as they were.
    Select("28F320J3");
    SetMarks({0});
    ASSERT_EQ(Routine("PgmSecProtY3_37"), 1) << ui.LogText();
    const int vpp = pg.Vpp;
    pg.Vpp = 0;
    SetMarks({4});
    EXPECT_EQ(Routine("PgmSecProtY3_37"), -1) << ui.LogText();
    pg.Vpp = vpp;
    SetMarks({});
    ASSERT_EQ(Routine("RdSecProtY3_37"), 1) << ui.LogText();
    std::vector<std::uint8_t> want(32, 0);
    want[0] = 1;
    EXPECT_EQ(Marks(32), want);
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

TEST_F(IntelFlash, ARangeStartingInsideABlockErasesEveryBlockItTouches) {
    // 28F320J3: 64 K-word blocks; the range ends 16 words into block 2.
    Select("28F320J3");
    svIdCheck.Set(0);
    Range(0x1FFF0, 0x2000F);
    std::fill(Chip().begin(), Chip().end(), 0x00);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(ChipWord(0x10000), 0xFFFF);
    EXPECT_EQ(ChipWord(0x2000F), 0xFFFF);
    EXPECT_EQ(ChipWord(0x2FFFF), 0xFFFF);
    EXPECT_EQ(ChipWord(0x30000), 0x0000) << "the block past the range keeps its data";
    EXPECT_EQ(ChipWord(0xFFFF), 0x0000);
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

// The protection register's user words, programmed on a USB model, read on
// the bus engine from the same chip: the dialog's status read brings words
// 85h-88h (not the factory words before them) into the settings, and the
// part's lock bits as they stand.
TEST_F(IntelFlash, TheOtpRecordsStatusReadTakesTheChipsProtectionWords) {
    const DeviceEntry* usbRow = FindDeviceOn("TE28F320J3A", 4);
    ASSERT_NE(usbRow, nullptr);
    ASSERT_TRUE(Use(*usbRow, 4)) << ui.LogText();
    svEraseBeforePgm.Set(0);
    svBlankBeforePgm.Set(0);
    const std::uint16_t words[] = {0xC3A5, 0x0F0F, 0x8001, 0x7E57};
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(words[i]);
    svProtOpt507.Set(0x80 | 0x04 | 0x08);  // the protection words, then the marked blocks locked
    SetMarks({0, 31});
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    auto chip = std::move(board->Sock().chip);

    Select("TE28F320J3A");
    board->Sock().chip = std::move(chip);
    for (std::uint32_t i = 0; i < 4; ++i) svOtpBlockAddr[i].Set(0);
    SetMarks({});
    ASSERT_EQ(Routine("SectorStatus28Fx00pg1Y2"), 1) << ui.LogText();
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(svOtpBlockAddr[i].Get(), words[i]) << i;
    std::vector<std::uint8_t> want(32, 0);
    want[0] = want[31] = 1;
    EXPECT_EQ(Marks(32), want);
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

// A block lock that never finishes ends the lock pass at once: -1, no
// further lock-status read, the array mode back and the socket unpowered.
TEST_F(IntelFlash, TheOtpRecordsLockPassEndsAtALockThatNeverFinishes) {
    Select("TE28F320J3A");
    SetMarks({0, 1});
    faults->chipNeverReady = true;
    ClearLinkFailure();
    RegisterLog log;
    EXPECT_EQ(Routine("SectorLock28Fx00pg1Y2"), -1) << ui.LogText();
    const auto after = log.From(kParRegDataLow, 0x01);
    ASSERT_FALSE(after.empty()) << "no lock command";
    EXPECT_EQ(std::count(after.begin(), after.end(), std::make_pair(kParRegDataLow, 0x90)), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), std::make_pair(kParRegDataLow, 0x01)), 1) << "one block only";
    EXPECT_EQ(std::count(after.begin(), after.end(), std::make_pair(kParRegDataLow, 0xFF)), 1) << "the array mode";
    EXPECT_FALSE(board->AnySupplyOn());
}

}  // namespace
}  // namespace fennick::test
namespace fennick::test {
namespace {

// ESC confirmed once the bar reaches a percentage.
struct AbortAt : RecordingFrontend {
    explicit AbortAt(int percent) : at(percent) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent >= at && !pressed) pressed = true, AbortReq = 1;
    }
    int at;
    bool pressed = false;
};

// A confirmed break during the protection-register part's write-buffer
// program ends it with 3 ("User break."), the socket unpowered and the end of
// the range unwritten, on the USB register logic and on the bus engine.
TEST_F(IntelFlash, AConfirmedBreakEndsTheOtpRecordsProgramWithThree) {
    for (const int model : {4, 8}) {
        SCOPED_TRACE(model);
        const DeviceEntry* dev = FindDeviceOn("TE28F320J3A", model);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svIdCheck.Set(0);
        svEraseBeforePgm.Set(0);
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        Range(0, 0x7FFF);
        {
            AbortAt esc(20);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        SetFrontend(&ui);
        AbortReq = 0;
        EXPECT_EQ(ChipWord(0x7FFF), 0xFFFF) << "the program went on after the break";
        EXPECT_EQ(ChipWord(0), Pattern(0));
    }
}

}  // namespace
}  // namespace fennick::test
