// A bench for the word-wide EPROM records: a catalogue row chosen by name and
// models, the buffer and the chip array word by word, and the round trip
// (blank check, program, verify, read back) over a range inside the part.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"

namespace fennick::test {

inline std::uint16_t WordPattern(std::uint32_t a) {
    return static_cast<std::uint16_t>((a * 0x9E37u + (a >> 5)) ^ 0x5AA5u);
}

class WordEpromBench : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    // The first row of that name on the models of the mask, on the model;
    // erasable: the row as an electrically erasable part (erase offered).
    void UseRow(const std::string& name, unsigned models, int model, bool erasable) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && (e.Models & models) != 0 && !found) found = &e;
        ASSERT_NE(found, nullptr) << name;
        dev = *found;
        if (erasable) dev.OpFlags |= kErasable;
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }
    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8));
    }
    static void SetWord(std::uint32_t a, std::uint16_t v) {
        SetBufByte(2 * a, static_cast<std::uint8_t>(v));
        SetBufByte(2 * a + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Word(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(2 * a) | (GetBufByte(2 * a + 1) << 8));
    }
    // ChipStart..ChipEnd from buffer word 0.
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (last - first) + 1;
    }
    // The round trip over first..last with one blank word in the data:
    // nothing outside the range is programmed, the read gives the chip back,
    // and the programmed part no longer reads blank.
    void RoundTrip(std::uint32_t first, std::uint32_t last) {
        Range(first, last);
        const std::uint32_t n = last - first + 1;
        for (std::uint32_t i = 0; i < n; ++i) SetWord(i, WordPattern(first + i));
        SetWord(3, 0xFFFF);
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(ChipWord(first + i), i == 3 ? 0xFFFF : WordPattern(first + i)) << std::hex << first + i;
        EXPECT_EQ(ChipWord(first - 1), 0xFFFF);
        if (last + 1 < CurDev.Size) {
            EXPECT_EQ(ChipWord(last + 1), 0xFFFF);
        }
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n; ++i) SetWord(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(Word(i), ChipWord(first + i)) << std::hex << first + i;
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "programmed words are not blank";
        EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
    }
    // The round trip on each socket scheme's part: the range starts inside
    // the part and past a 64 K-word boundary.
    void RoundTripEachScheme() {
        struct Case {
            const char* name;
            std::uint32_t first, last;
        };
        const Case cases[] = {
            {"M27C1024", 0x0FF3, 0x1105},
            {"M27C4096", 0x2FFF0, 0x30123},   // A17 on the former PGM# pin
            {"M27C160", 0xEFFF8, 0xF0103},    // VPP on BYTE#/VPP, A19
            {"M27C322", 0x1FFF80, 0x1FFFFF},  // VPP on OE#, switched for each word, A20
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            UseRow(c.name, rowModels, model, false);
            RoundTrip(c.first, c.last);
        }
    }
    // The signature checked at the start of Auto, and a wrong one stopping it.
    void SignatureAtAuto() {
        for (const char* name : {"M27C1024", "M27C160"}) {
            SCOPED_TRACE(name);
            UseRow(name, rowModels, model, false);
            svIdCheck.Set(1);
            Range(0, 0xFF);
            for (std::uint32_t a = 0; a <= 0xFF; ++a) SetWord(a, WordPattern(a));
            IdRd = IdRd2 = 0;
            ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
            EXPECT_EQ(IdRd, pg.MfgId);
            EXPECT_EQ(IdRd2, pg.DevId);
            faults->wrongId = true;
            EXPECT_NE(Run(kCmdAuto), 1);
            EXPECT_EQ(IdRd2, pg.DevId ^ 0xFF);
            faults->wrongId = false;
        }
    }
    static constexpr std::uint32_t kErasable = 0x20;
    DeviceEntry dev;
    // The rows' model mask and the model of the shared runs.
    unsigned rowModels = 0;
    int model = 0;
};

}  // namespace fennick::test
