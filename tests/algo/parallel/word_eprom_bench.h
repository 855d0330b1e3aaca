// A bench for the word-wide EPROM records: a catalogue row chosen by name and
// models, the buffer and the chip array word by word, and the round trip
// (blank check, program, verify, read back) over a range inside the part.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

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
    static constexpr std::uint32_t kErasable = 0x20;
    DeviceEntry dev;
};

}  // namespace fennick::test
