// The PIC device checksums against a second computation: the chip maker's
// rule for each kind, written here from the rule itself over a buffer of
// arbitrary words, for every variant of each kind (SubAlgo, layout row,
// part name), protected and not. The masks and rows are the tables'
// (layout, PIC12C5xx, PIC16F8xx, dsPIC30F defaults); what is summed and how
// is the rule's. The sum is taken as the checksum run takes it, through the
// slot of the algorithm.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic_checksums.h"
#include "algo/pic/pic_icsp8.h"
#include "algo/pic/pic_tables.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/bus/pic_icsp.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class PicSumRules : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        InstallPicChecksums();
        std::uint32_t x = 0x12345678;
        for (std::uint32_t a = 0; a < 0x20000; ++a) {
            x = x * 1664525u + 1013904223u;
            SetBufByte(a, static_cast<std::uint8_t>(x >> 24));
        }
    }
    void TearDown() override {
        ResetChecksums();
        FamilyBench::TearDown();
    }

    // The device as the checksum sees it.
    static void Device(std::uint32_t algo, int subAlgo, int subAlgo1, const std::string& name, std::uint32_t words) {
        CurDev.Algo = algo;
        SubAlgo = static_cast<std::uint8_t>(subAlgo);
        SubAlgo1 = static_cast<std::uint8_t>(subAlgo1);
        CurDevName = name;
        CurDev.Size = words;
        ChipStart = 0;
        ChipEnd = words - 1;
    }
    static std::uint32_t Sum() {
        const auto slot = DevSumSlotOf(CurDev.Algo);
        EXPECT_NE(slot, DevSumSlot::Count);
        SetBufPage(0);
        return DevSumSlots()[static_cast<int>(slot)]();
    }

    // ---- The rule's terms ----
    static std::uint16_t W(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(2 * a) | GetBufByte(2 * a + 1) << 8);
    }
    static void Set(std::uint32_t a, std::uint16_t w) {
        SetBufByte(2 * a, static_cast<std::uint8_t>(w));
        SetBufByte(2 * a + 1, static_cast<std::uint8_t>(w >> 8));
    }
    static void Protect(std::uint32_t a, std::uint16_t bit, bool on) {
        Set(a, static_cast<std::uint16_t>(on ? W(a) & ~bit : W(a) | bit));
    }
    static std::uint32_t P(std::uint32_t n, std::uint32_t m) {
        std::uint32_t s = 0;
        for (std::uint32_t a = 0; a <= n; ++a) s += W(a) & m;
        return s;
    }
    static std::uint32_t Joined(std::uint32_t i) {
        return (W(i) & 0xFu) << 12 | (W(i + 1) & 0xFu) << 8 | (W(i + 2) & 0xFu) << 4 | (W(i + 3) & 0xFu);
    }
    static std::uint32_t Masked(std::uint32_t i) {
        return (W(i) & 0xF000u) | (W(i + 1) & 0x0F00u) | (W(i + 2) & 0x00F0u) | (W(i + 3) & 0x000Fu);
    }
    static std::uint32_t Added(std::uint32_t i) {
        return (W(i) & 0xFu) + (W(i + 1) & 0xFu) + (W(i + 2) & 0xFu) + (W(i + 3) & 0xFu);
    }
    bool Logged(const std::string& text) const { return ui.LogHas(text); }
};

TEST_F(PicSumRules, Pic16C7xxKindBySubAlgoAndItsRefusedRows) {
    const std::uint16_t masks[] = {0x1F, 0x3F7F, 0x3F, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FBD};
    for (std::uint32_t algo : {111u, 115u, 116u, 336u})
        for (int s = 0; s < 7; ++s) {
            Device(algo, s, 0, "PIC16C74B", 0x1000);
            const std::uint32_t program = algo == 115 ? P(ChipEnd - 1, 0x3FFF) : P(ChipEnd, 0x3FFF);
            EXPECT_EQ(Sum(), program + (W(0x2007) & masks[s])) << algo << " SubAlgo " << s;
        }
    // No mask for a row past the table: the configuration word is not
    // summed under a guessed one, and the log says so.
    Device(111, 7, 0, "PIC16C74B", 0x1000);
    EXPECT_EQ(Sum(), P(ChipEnd, 0x3FFF));
    EXPECT_TRUE(Logged("Wrong setting!!"));
}

TEST_F(PicSumRules, Pic112KindBySubAlgo) {
    const std::uint16_t masks[] = {0x1F, 0x3FFF, 0x3FFF, 0x0BFF, 0x5F, 0, 0};
    for (int s = 0; s < 7; ++s) {
        Device(112, s, 0, "PIC14000", 0x1000);
        EXPECT_EQ(Sum(), P(ChipEnd, 0x3FFF) + (W(0x2007) & masks[s])) << s;
    }
}

TEST_F(PicSumRules, Pic17KindBySubAlgo) {
    const std::uint16_t masks[] = {0xFFFF, 0x015F, 0xC05F, 0x015F};
    for (int s = 0; s < 4; ++s) {
        Device(113, s, 0, "PIC17C44", 0x2000);
        EXPECT_EQ(Sum(), P(ChipEnd, 0xFFFF) + (W(0xFE00) & masks[s])) << s;
    }
}

TEST_F(PicSumRules, Pic12C5xxKindEveryRowProtectedAndNot) {
    for (int s = 0; s < 64; ++s) {
        const auto row = Pic12C5xxRowOf(s);
        if (!row) break;
        for (bool on : {false, true}) {
            Device(114, s, 0, "PIC12C508", 0x200);
            Protect(row->cfgAddr, row->cpBit, on);
            const std::uint16_t c = W(row->cfgAddr);
            const std::uint32_t term =
                on ? P(63, 0xFFF) + Joined(row->idAddr) : P(CurDev.Size - 2, 0xFFF);  // the calibration word left out
            EXPECT_EQ(Sum(), term + (c & row->cfgMask)) << "row " << s << (on ? " protected" : "");
        }
    }
}

TEST_F(PicSumRules, Pic16F8xxKindByItsRowsAndUnlistedOnes) {
    for (int s1 = 0; s1 < 40; ++s1) {
        std::uint16_t bit = 0;
        if (s1 == 19 || s1 == 20 || s1 == 24) bit = 0x30;
        if (s1 == 26 || s1 == 27 || s1 == 30 || s1 == 31) bit = 0x2000;
        if (s1 == 28) bit = 0x80;
        if (s1 == 32) bit = 0x40;
        for (bool on : {false, true}) {
            Device(121, 0, s1, "PIC16F877A", 0x2000);
            if (!bit) {
                EXPECT_EQ(Sum(), P(ChipEnd, 0x3FFF)) << "unlisted row " << s1;
                EXPECT_TRUE(Logged("Wrong setting!!"));
                continue;
            }
            Protect(0x2007, bit, on);
            const std::uint16_t c = W(0x2007);
            const bool isProtected = (c & bit) == 0;  // a two-bit field counts as protected only when all clear
            const std::uint32_t term = isProtected ? Masked(0x2000) : P(ChipEnd, 0x3FFF);
            EXPECT_EQ(Sum(), term + (c & Cfg121Mask(s1).value_or(0))) << s1 << (on ? " protected" : "");
        }
    }
}

// The kinds whose masks come from the configuration-layout rows.
TEST_F(PicSumRules, LayoutKindsEveryRowProtectedAndNot) {
    struct Kind {
        std::uint32_t algo;
        std::uint16_t cpBit;
        bool second;  // word 2 summed too
        std::uint32_t (*ids)(std::uint32_t);
    };
    const Kind kinds[] = {{395, 0x2000, true, Masked}, {403, 0x2000, false, Masked}, {463, 0x40, true, Added}};
    for (const Kind& k : kinds)
        for (int s1 = 0; s1 < static_cast<int>(PicCfgLayoutTbl.size()); ++s1) {
            const auto row = PicCfgLayoutTbl[static_cast<std::size_t>(s1)];
            for (bool on : {false, true}) {
                Device(k.algo, 0, s1, "PIC16F628A", 0x800);
                Protect(row.addr1, k.cpBit, on);
                const std::uint16_t c = W(row.addr1);
                std::uint32_t sum = (c & k.cpBit) == 0 ? k.ids(row.idAddr) : P(ChipEnd, 0x3FFF);
                sum += c & row.mask1;
                if (k.second && row.addr2) sum += W(row.addr2) & row.mask2;
                EXPECT_EQ(Sum(), sum) << k.algo << " row " << s1 << (on ? " protected" : "");
            }
        }
}

TEST_F(PicSumRules, Pic16F8x406KindEveryRow) {
    for (int s1 = 0; s1 < static_cast<int>(PicCfgLayoutTbl.size()); ++s1) {
        const auto row = PicCfgLayoutTbl[static_cast<std::size_t>(s1)];
        for (bool on : {false, true}) {
            Device(406, 0, s1, "PIC16F1827", 0x1000);
            Protect(0x8007, 0x80, on);
            const std::uint16_t c = W(0x8007);
            const std::uint32_t term = on ? Joined(0x8000) : P(ChipEnd, 0x3FFF);
            EXPECT_EQ(Sum(), term + (c & row.mask1) + (W(0x8008) & row.mask2)) << "406 row " << s1;
        }
    }
}

// The two kinds whose rule names word 2's mask itself (0700h, 3713h): each
// device row of the catalogue, its own layout row and size.
TEST_F(PicSumRules, Pic16F88xAndPic16F193xKindsOverTheirDeviceRows) {
    struct Kind {
        std::uint32_t algo, cfg1, cfg2, ids;
        std::uint16_t cpBit, mask2;
    };
    const Kind kinds[] = {{460, 0x2007, 0x2008, 0x2000, 0x40, 0x0700}, {470, 0x8007, 0x8008, 0x8000, 0x80, 0x3713}};
    for (const Kind& k : kinds) {
        int rows = 0;
        for (const DeviceEntry& e : DeviceList) {
            if (e.Algo != k.algo) continue;
            ++rows;
            for (bool on : {false, true}) {
                SetCurDev(e, 0);
                Protect(k.cfg1, k.cpBit, on);
                const std::uint16_t c = W(k.cfg1);
                std::uint32_t sum = 0;
                if (k.algo == 460)
                    sum = on ? Masked(k.ids) : P(ChipEnd, 0x3FFF);
                else
                    sum = on ? Added(k.ids) : P(4095, 0x3FFF);  // always 4096 words
                sum += (c & 0x3FFF) + (W(k.cfg2) & k.mask2);
                EXPECT_EQ(Sum(), sum) << e.Name << " SubAlgo1 " << int(e.SubAlgo1) << (on ? " protected" : "");
            }
        }
        EXPECT_GT(rows, 0) << k.algo;
    }
}

TEST_F(PicSumRules, BaselineFlashKindEveryRow) {
    for (int s1 = 0; s1 < static_cast<int>(PicCfgLayoutTbl.size()); ++s1) {
        const auto row = PicCfgLayoutTbl[static_cast<std::size_t>(s1)];
        for (bool on : {false, true}) {
            Device(404, 0, s1, "PIC16F57", 0x800);
            Protect(row.addr1, 0x08, on);
            const std::uint16_t c = W(row.addr1);
            const std::uint32_t term = on ? P(63, 0xFFF) + Joined(row.idAddr) : P(ChipEnd, 0xFFF);
            EXPECT_EQ(Sum(), term + (c & row.mask1) + 0xFF0) << "row " << s1;
        }
    }
}

// The PIC16C5x kind goes by the part's name.
TEST_F(PicSumRules, Pic16C5xKindByName) {
    auto nibbles = [](std::uint32_t last) {
        std::uint32_t s = 0;
        for (std::uint32_t a = 0; a <= last; ++a) s += ((W(a) >> 8) ^ (W(a) >> 4) ^ W(a)) & 0xFu;
        return s;
    };
    struct Case {
        const char* name;
        std::uint32_t words;
    };
    const Case cases[] = {{"PIC16C52", 0x180},  {"PIC16F54", 0x200},  {"PIC16C54", 0x200},  {"PIC16C57", 0x800},
                          {"PIC16C56A", 0x400}, {"PIC16C58B", 0x800}, {"PIC16C54C", 0x200}, {"PIC16CR57A", 0x800}};
    for (const Case& k : cases)
        for (bool on : {false, true}) {
            Device(110, 0, 0, k.name, k.words);
            Protect(0xFFF, 0x08, on);
            const std::uint16_t c = W(0xFFF);
            const std::string n = k.name;
            std::uint32_t sum = 0;
            if (!on) {
                sum = P(ChipEnd, 0xFFF);
                if (n == "PIC16C52")
                    sum += c & 0x0B;
                else if (n == "PIC16F54" || n == "PIC16C54" || n == "PIC16C57" || n == "PIC16CR57A")
                    sum += (c & 0xF) + 0xFF0;
                else
                    sum += c & 0xFFF;
            } else {
                if (n == "PIC16C52" || n == "PIC16C54" || n == "PIC16C57" || n == "PIC16CR57A")
                    sum = nibbles(ChipEnd);
                else if (n == "PIC16C56A")
                    sum = nibbles(63);
                else if (n == "PIC16C58B")
                    sum = P(ChipEnd, 0xFFF);
                else
                    sum = P(63, 0xFFF);
                if (n == "PIC16C52")
                    sum += c & 0x0B;
                else if (n == "PIC16C54" || n == "PIC16C57")
                    sum += c & 0xF;
                else if (n == "PIC16C56A")
                    sum += (c & 0xF) + Joined(ChipEnd + 1);
                else if (n == "PIC16F54")
                    sum += (c & 0xF) + 0xFF0 + Joined(0x200);
                else
                    sum += (c & 0xFFF) + Joined(ChipEnd + 1);
            }
            EXPECT_EQ(Sum(), sum) << n << (on ? " protected" : "");
        }
}

TEST_F(PicSumRules, DsPic30FKind) {
    Device(450, 0, 0, "dsPIC30F2010", 0x1800);
    CurDev.Size = 0x3000;
    for (std::uint32_t i = 0; i < Pic30FCfgDefaults.size(); ++i) {
        SetBufByte(kPic30FCfgBuf + 4 * i, static_cast<std::uint8_t>(0x5A + i));
        SetBufByte(kPic30FCfgBuf + 4 * i + 1, static_cast<std::uint8_t>(0xC3 - i));
    }
    SetBufPage(0);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < CurDev.Size; ++i)
        if (i % 4 != 3) sum += GetBufByte(i);
    for (std::uint32_t i = 0; i < Pic30FCfgDefaults.size(); ++i) {
        const std::uint16_t v = static_cast<std::uint16_t>(((0xC3 - i) << 8 | (0x5A + i)) & Pic30FCfgDefaults[i]);
        sum += (v & 0xFF) + (v >> 8);
    }
    EXPECT_EQ(Sum(), sum);
}

// The third-generation kind: program words or joined ID nibbles by the
// code-protect bit, plus every configuration word under its mask.
TEST_F(PicSumRules, ThirdGenerationKindOfThe8BitCommandFamilies) {
    struct Kind {
        const char* device;
        std::uint32_t algo, words;
        std::uint16_t masks[5];
    };
    const Kind kinds[] = {{"PIC16F18855", 483, 0x2000, {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003}},
                          {"PIC16F15213", 487, 0x800, {0x1133, 0x3ADF, 0, 0x2B9F, 0x0001}}};
    for (const Kind& k : kinds)
        for (bool on : {false, true}) {
            const DeviceEntry* d = FindDevice(k.device);
            ASSERT_NE(d, nullptr);
            SetCurDev(*d, 0);
            InstallPicHooks();
            ASSERT_EQ(InitIcsp8(k.algo, 2), 1);  // the family set-up, as start-up runs it
            Protect(0x800B, 0x01, on);
            std::uint32_t sum = 0;
            if (on)
                for (std::uint32_t i = 0; i < 4; ++i) sum = sum << 4 | (W(0x8000 + i) & 0xF);
            else
                sum = P(k.words - 1, 0x3FFF);
            for (std::uint32_t i = 0; i < 5; ++i) sum += W(0x8007 + i) & k.masks[i];
            EXPECT_EQ(Sum(), sum) << k.device << (on ? " protected" : "");
        }
}

}  // namespace
}  // namespace fennick::test
