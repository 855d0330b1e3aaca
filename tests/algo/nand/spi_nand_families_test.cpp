// Serial NAND end to end against the SPI NAND model: the multi-line family on
// the bus-engine model and the bit-clocked one on a second-generation model.
// Factory-bad blocks are planted as the chip carries them (a 00h in the first
// spare byte of a block's first page), at the start and end of the range and
// in runs of two; the model records a program or erase of one as harm.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "algo/nand/spi_nand_bitbang.h"
#include "algo/nand/spi_nand_mx35.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/bus/spi2.h"
#include "engine/nand_geometry.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

std::uint8_t Pattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 131 + (a >> 11)) ^ 0x5A); }

class SpiNandFamily : public FamilyBench {
protected:
    // Bytes of a chip page, the pages a block.
    std::uint32_t pageBytes_ = 0;
    static constexpr std::uint32_t kPages = 64;

    void Select(const char* name, int model, std::uint32_t pageBytes) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        pageBytes_ = pageBytes;
    }
    void MarkBad(std::initializer_list<int> blocks) {
        for (int b : blocks) Chip()[static_cast<std::size_t>(b) * kPages * pageBytes_ + 2048] = 0x00;
    }
    std::uint8_t ChipAt(int block, std::uint32_t offset) {
        return Chip()[static_cast<std::size_t>(block) * kPages * pageBytes_ + offset];
    }
    void PutImage(std::uint32_t bytes, std::uint32_t total) {
        for (std::uint32_t a = 0; a < total; ++a) SetBufByte(a, a < bytes ? Pattern(a) : 0xFF);
        SetBufPage(0);
    }
    // markEvery: the image's bad-block mark byte of each block (at 2048 of
    // its first page), which the program sets to FFh; 0 none.
    bool BufferHolds(std::uint32_t bytes, std::uint32_t markEvery = 0) {
        for (std::uint32_t a = 0; a < bytes; ++a)
            if (GetBufByte(a) != (markEvery && a % markEvery == 2048 ? 0xFF : Pattern(a))) {
                ADD_FAILURE() << "buffer differs at " << a;
                SetBufPage(0);
                return false;
            }
        SetBufPage(0);
        return true;
    }
    void ClearBuffer(std::uint32_t n) {
        for (std::uint32_t a = 0; a < n; ++a) SetBufByte(a, 0);
        SetBufPage(0);
    }
};

// ---- The multi-line family ------------------------------------------------------

class Mx35 : public SpiNandFamily {
protected:
    static constexpr std::uint32_t kPage = 2048 + 128;
    static constexpr std::uint32_t kBlock = kPage * kPages;
    void SetUp() override {
        FamilyBench::SetUp();
        Select("MX35LF1G24AD", 8, kPage);
        Init_SMX35xxY2_565(1);
        svNd_BlockStart.Set(0);
        svNd_BlockLast.Set(7);
        svNd_ECCAccNoErr.Set(0);  // no bit error accepted: a stuck bit must show
    }
};

// The device row's OTP description: a second area after the flash range when
// bits 8-15 of the field say 16 or more; size code 1 is 2048 bytes, other
// codes give the area without a size. The defaults set the ECC frame.
TEST_F(Mx35, TheOtpDescriptionAddsTheSecurityIdArea) {
    struct Case {
        std::uint32_t uesAddr;
        int areas;
        std::uint16_t size;
    };
    const Case cases[] = {{0, 1, 0}, {0x0F00, 1, 0}, {0x1000, 2, 2048}, {0x1F00, 2, 2048}, {0x2F00, 2, 0}};
    const std::uint32_t saved = CurDev.UesAddr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uesAddr);
        CurDev.UesAddr = c.uesAddr;
        EXPECT_EQ(Init_SMX35xxY2_565(1), c.areas);
        EXPECT_EQ(AreaCount, c.areas);
        EXPECT_EQ(AreaNames[0], "Flash");
        EXPECT_EQ(spi2.ExtSize, c.size);
        if (c.areas == 2 && c.size) {
            char name[80];
            std::snprintf(name, sizeof name, "Security ID (OTP) (Size:0x800, 0x%X-0x%X)", CurDev.Size,
                          CurDev.Size + 0x7FF);
            EXPECT_EQ(AreaNames[1], name);
        }
        EXPECT_EQ(AreaNames[static_cast<std::size_t>(c.areas)], "");
    }
    CurDev.UesAddr = saved;
    Init_SMX35xxY2_565(1);
    EXPECT_EQ(svNd_ECCFrameSize.Get(), 512);
    EXPECT_EQ(svNd_ECCAccNoErr.Get(), 8);
    EXPECT_EQ(svNd_CfgImage[3].Get(), 56);
    EXPECT_EQ(PrcStr.Mask, 1);
}

// Skip and replace with bad blocks 0, 3, 4 and 7 in the range (and the first
// two replacement blocks bad): erase, blank check, program, verify and a read
// give the image back; bad blocks are never erased or programmed.
TEST_F(Mx35, EachPolicyGivesTheImageBack) {
    MarkBad({0, 3, 4, 7, 1004, 1005});
    struct Case {
        const char* what;
        int policy, dataBlocks;
    };
    for (const Case& c : {Case{"skip", kNdAlgoSkip, 4}, Case{"replace", kNdAlgoReplace, 8}}) {
        SCOPED_TRACE(c.what);
        svNd_Algorithm.Set(static_cast<std::uint8_t>(c.policy));
        PutImage(c.dataBlocks * kBlock, 8 * kBlock);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ClearBuffer(8 * kBlock);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(BufferHolds(c.dataBlocks * kBlock, kBlock));
        EXPECT_EQ(ChipAt(0, 2048), 0x00) << "the factory mark stays";
        EXPECT_EQ(ChipAt(1, 0), Pattern(c.policy == kNdAlgoSkip ? 0 : kBlock));
    }
    EXPECT_EQ(ChipAt(1006, 0), Pattern(0)) << "the first good replacement holds block 0's data";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// Skipped blocks push data past the range: program fails unless it is blank.
TEST_F(Mx35, DataPushedPastTheRangeFailsTheProgram) {
    MarkBad({2, 3});
    svNd_Algorithm.Set(kNdAlgoSkip);
    PutImage(7 * kBlock, 8 * kBlock);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("were not programmed")) << ui.LogText();
}

// The program unprotects, the quad mode sets the quad-enable bit, and an
// erase after another chip's table still spares this chip's marks; a stuck
// bit is reported.
TEST_F(Mx35, StuckBitAndWrongSettings) {
    svNd_Algorithm.Set(kNdAlgoSkip);
    PutImage(2 * kBlock, 8 * kBlock);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    faults->stuckBitAddr = kBlock + 17;
    faults->stuckBitMask = 0x01;
    if (Pattern(17) & 1) faults->stuckBitAddr = kBlock + 18;
    EXPECT_EQ(Run(kCmdVerify), -1);
    faults->stuckBitMask = 0;

    CurDev.UesLen = 0;  // an empty geometry row is refused before power-up
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting.")) << ui.LogText();
    CurDev.UesLen = 1;
    SubAlgo = 0x0C;  // QPI reads: no serial NAND mode
    EXPECT_EQ(Run(kCmdRead), -1);
}

// The set-up's feature steps as the chip answers them: quad enable in B0h and
// E0h for the quad modes, every block unprotected before a program, and the
// scan on a program too.
TEST_F(Mx35, TheSetUpWritesTheFeaturesBeforeTheProgram) {
    ui.traceVisible = true;
    svNd_Algorithm.Set(kNdAlgoSkip);
    PutImage(kBlock, 8 * kBlock);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ui.trace.clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::vector<std::string> steps;
    for (const auto& l : ui.trace)
        for (const char* k : {"rB0Configuration:0x01", "rE0Configuration:0x80", "rA0BlockProtection:0x00",
                              "Scanning bad block done."})
            if (l.find(k) != std::string::npos) steps.push_back(k);
    // The program's set-up (the id check and the verifies around it scan too,
    // without unprotecting).
    const std::vector<std::string> program{"rB0Configuration:0x01", "rE0Configuration:0x80",
                                           "rA0BlockProtection:0x00", "Scanning bad block done."};
    EXPECT_NE(std::search(steps.begin(), steps.end(), program.begin(), program.end()), steps.end());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "rA0BlockProtection:0x00"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Scanning bad block done."),
              std::count(steps.begin(), steps.end(), "rB0Configuration:0x01"));
}

// An empty socket never gives a verified program, in either family.
TEST_F(SpiNandFamily, AnEmptySocketFailsProgramAndVerify) {
    for (const auto& [name, model] : {std::pair{"MX35LF1G24AD", 8}, std::pair{"MT29F1G01AAADD", 5}}) {
        SCOPED_TRACE(name);
        ResetSpiNand497();
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, model, true)) << ui.LogText();
        if (CurDev.Algo == 565) {
            Init_SMX35xxY2_565(1);
            svNd_BlockLast.Set(1);
        }
        PutImage(0x1000, 0x1000);
        EXPECT_NE(Run(kCmdProgram), 1);
        EXPECT_NE(Run(kCmdVerify), 1);
    }
}

// ---- The bit-clocked family -------------------------------------------------------

// The frames the programmer clocked out: the bits of register 1 between a
// chip select (register 3 254 or 252) and its release, as bytes.
std::vector<std::vector<std::uint8_t>> Frames(const sim::Trace& t) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> cur;
    int bits = 0, byte = 0;
    bool open = false;
    for (const auto& e : t.Events()) {
        if (e.kind != sim::TraceKind::Write) continue;
        if (e.a == 3 && (e.b == 254 || e.b == 252)) {
            open = true;
            cur.clear();
            bits = byte = 0;
        } else if (e.a == 3 && open) {
            frames.push_back(cur);
            open = false;
        } else if (e.a == 1 && open) {
            byte = (byte << 1) | (e.b & 1);
            if (++bits == 8) {
                cur.push_back(static_cast<std::uint8_t>(byte));
                bits = byte = 0;
            }
        }
    }
    return frames;
}

class BitBang : public SpiNandFamily {
protected:
    static constexpr std::uint32_t kPage = 2048 + 64;
    void SetUp() override {
        FamilyBench::SetUp();
        ResetSpiNand497();
        Select("MT29F1G01AAADD", 5, kPage);
    }
    void Range(int method, int start, int writeBlocks, int maxBad, int reservoir) {
        svNandAlgorithm.Set(static_cast<std::uint8_t>(method));
        svNandUserRange.Set(1);
        svNandBlockStart.Set(start);
        svNandMaxBadBlock.Set(maxBad);
        svNandBlockEnd.Set(start + writeBlocks + maxBad);
        svNandReservoirStart.Set(reservoir);
        StoreOptSpiNand_497();
    }
};

TEST_F(BitBang, SkipAndReservoirGiveTheImageBack) {
    MarkBad({0, 3, 4, 1000, 1001});
    constexpr std::uint32_t kBlock = 2048 * kPages;
    struct Case {
        const char* what;
        int method;
        int physFirst;  // physical block of logical block 0
    };
    for (const Case& c : {Case{"skip", 0, 1}, Case{"reservoir", 1, 1002}}) {
        SCOPED_TRACE(c.what);
        Range(c.method, 0, 4, 5, 1000);
        PutImage(4 * kBlock, 4 * kBlock);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ClearBuffer(4 * kBlock);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(BufferHolds(4 * kBlock));
        EXPECT_EQ(ChipAt(c.physFirst, 0), Pattern(0));
        // Skip: logical 3 follows the run 3, 4 onto block 6; reservoir: bad
        // block 3 takes the next good reservoir block, 1003.
        EXPECT_EQ(ChipAt(c.method == 0 ? 6 : 1003, 0), Pattern(3 * kBlock));
        EXPECT_EQ(ChipAt(2, 0), Pattern(c.method == 0 ? kBlock : 2 * kBlock));
        EXPECT_EQ(ChipAt(0, 2048), 0x00);
    }
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_F(BitBang, PhysicalReadAndTheBadBlockLimit) {
    MarkBad({1});
    Range(2, 0, 4, 5, 0);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(GetBufByte(2 * 64 * 2048), 0xFF);
    SetBufPage(0);
    EXPECT_EQ(Run(kCmdVerify), 3) << "physical verify is not offered";
    EXPECT_EQ(Run(kCmdProgram), 3);

    MarkBad({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
    Range(0, 0, 4, 5, 0);
    ResetSpiNand497();  // the device's own limit of 20
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("This Device have max allowable bad blocks")) << ui.LogText();
}

// A variant past the two geometry rows is refused before power-up, and the
// dialog's routines neither fill from nor store into another variant's row.
TEST_F(BitBang, AVariantPastTheTableIsRefused) {
    Range(0, 10, 4, 5, 0);
    const auto own = SubAlgo;
    SubAlgo = 2;
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    svNandBlockStart.Set(77);
    LoadOptSpiNand_497();
    EXPECT_EQ(svNandBlockStart.Get(), 77);
    svNandBlockStart.Set(300);
    StoreOptSpiNand_497();
    SubAlgo = own;
    LoadOptSpiNand_497();
    EXPECT_EQ(svNandBlockStart.Get(), 10) << "row 0 kept its range";
}

// Erase: the protection is lifted once before the loop; each block gets
// write enable, D8h with its row, write disable, and a status read; bad
// blocks are passed over.
TEST_F(BitBang, TheEraseStepsOnTheBus) {
    MarkBad({2});
    Range(0, 0, 4, 5, 0);
    trace->KeepRegisterAccess(true);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    const auto frames = Frames(*trace);
    using F = std::vector<std::uint8_t>;
    const F unprotect{0x1F, 0xA0, 0x00};
    EXPECT_EQ(std::count(frames.begin(), frames.end(), unprotect), 1);
    std::vector<std::size_t> erases;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].empty() && frames[i][0] == 0xD8) erases.push_back(i);
    ASSERT_EQ(erases.size(), 1023u) << "every block but the bad one";
    const std::size_t first = erases[0];
    EXPECT_LT(std::find(frames.begin(), frames.end(), unprotect) - frames.begin(), static_cast<std::ptrdiff_t>(first));
    EXPECT_EQ(frames[first - 1], F{0x06});
    EXPECT_EQ(frames[first], (F{0xD8, 0x00, 0x00, 0x00}));
    EXPECT_EQ(frames[first + 1], F{0x04});
    EXPECT_EQ(frames[first + 2].at(0), 0x0F);
    EXPECT_EQ(frames[erases[2]], (F{0xD8, 0x00, 0x00, 0xC0})) << "block 3: row 3 x 64";
}

// A chip that stays busy fails the program at its first page and the erase
// at its first block.
TEST_F(BitBang, AFailedStatusFailsTheProgramAndTheErase) {
    Range(0, 0, 2, 5, 0);
    PutImage(2 * 2048 * kPages, 2 * 2048 * kPages);
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program failed at block 0 page 0")) << ui.LogText();
    ui.log.clear();
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(ui.LogHas("Erase failed at block 0 page 0")) << ui.LogText();
}

// An auto run without an erase step scans in its first step: the table left
// by start-up (or another chip) is not used, so the program steps over this
// chip's bad block (the model records a program of it as harm).
TEST_F(BitBang, AnAutoRunWithoutEraseScansInItsFirstStep) {
    MarkBad({1});
    Range(0, 0, 3, 5, 0);
    ResetSpiNand497();  // no table: as after start-up
    Range(0, 0, 3, 5, 0);
    constexpr std::uint32_t kBlock = 2048 * kPages;
    PutImage(3 * kBlock, 3 * kBlock);
    AutoMask.Set(kAutoWordSet | kAutoProgram | kAutoVerify);
    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_EQ(ChipAt(1, 2048), 0x00) << "the factory mark stays";
    EXPECT_EQ(ChipAt(2, 0), Pattern(kBlock)) << "logical block 1 lies on block 2";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A sub-algorithm without a geometry row or a package other than the 8-pin
// one is refused before any supply is switched on, whichever operation asks.
TEST_F(BitBang, UnlistedRowOrPackageIsRefusedUnpowered) {
    constexpr std::int16_t kDip28 = 198;
    const std::int16_t own = CurDev.PinStyle;
    struct Case {
        int subAlgo;
        std::int16_t pinStyle;
        const char* log;
    } cases[] = {{2, own, "Wrong setting."}, {0xFF, own, "Wrong setting."}, {0, kDip28, "-Package not supported"}};
    const auto switchedOn = [this] {
        return std::count_if(trace->Events().begin(), trace->Events().end(),
                             [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b == 1; });
    };
    for (const Case& c : cases)
        for (const int op : {kCmdRead, kCmdProgram, kCmdErase}) {
            SubAlgo = static_cast<std::uint8_t>(c.subAlgo);
            CurDev.PinStyle = c.pinStyle;
            ui.log.clear();
            const auto before = switchedOn();
            EXPECT_EQ(Run(op), -1) << c.subAlgo << " op " << op;
            EXPECT_TRUE(ui.LogHas(c.log)) << ui.LogText();
            EXPECT_EQ(switchedOn(), before) << c.subAlgo << " op " << op;
        }
}

}  // namespace
}  // namespace fennick::test
