// PIC device checksums and hex extras over a buffer: the program term or the
// ID term by the protection bit, the configuration terms under their masks,
// and the extra records in Intel hex only.
#include "algo/pic/pic_checksums.h"

#include <gtest/gtest.h>

#include <string>

#include "algo/pic/pic_hex_extras.h"
#include "algo/pic/pic_tables.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "hw/family_bench.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

class PicSums : public FamilyBench {
protected:
    void Select(const std::string& name) {
        const DeviceEntry* d = FindDevice(name);
        ASSERT_NE(d, nullptr) << name;
        SetCurDev(*d, 0);
        for (std::uint32_t a = 0; a < 0x20000; a += 2) {
            SetBufByte(a, 0xFF);
            SetBufByte(a + 1, 0x3F);
        }
    }
    std::string Saved(int kind) {
        const std::string f = dir.path() + "/x.hex";
        EXPECT_EQ(SaveBufHex(f, 0, 0x1F, kind, CurFileDevice()), 1) << ui.LogText();
        const auto v = ReadWholeFile(f, 1 << 20);
        return v ? std::string(v->begin(), v->end()) : "";
    }
};

TEST_F(PicSums, ProtectionChoosesTheProgramOrTheIdTerm) {
    Select("PIC16F886");
    SetPicBufWord(0x2007, 0x3FFF);
    SetPicBufWord(0x2008, 0x3FFF);
    // 8192 blank words, configuration 3FFFh and 0700h.
    EXPECT_EQ(SumPIC16F88x_460(), 8192u * 0x3FFF + 0x3FFF + 0x0700);
    for (std::uint32_t i = 0; i < 4; ++i) SetPicBufWord(0x2000 + i, static_cast<std::uint16_t>(0x1111 * (i + 1)));
    SetPicBufWord(0x2007, 0x3FBF);  // CP
    EXPECT_EQ(SumPIC16F88x_460(), (0x1000u | 0x0200 | 0x0030 | 0x0004) + 0x3FBF + 0x0700);
}

// The PIC16F182x kind sums word 2 under the mask it is programmed with, and
// always all 4096 words.
TEST_F(PicSums, SecondWordOfThePic16F182xKindUnderItsOwnMask) {
    Select("PIC16F1823");
    SetPicBufWord(0x8007, 0x3FFF);
    SetPicBufWord(0x8008, 0x3FFF);
    EXPECT_EQ(SumPIC16F193x_470(), 4096u * 0x3FFF + 0x3FFF + 0x3713);
}

TEST_F(PicSums, PIC16F8xxKindWithAnUnlistedRowSumsOnlyTheProgram) {
    Select("PIC16F877A");
    EXPECT_EQ(SumPIC16F8xx_121(), 8192u * 0x3FFF + (0x3FFF & 0x2FCF));
    SubAlgo1 = 21;
    EXPECT_EQ(SumPIC16F8xx_121(), 8192u * 0x3FFF);
    EXPECT_TRUE(ui.LogHas("Wrong setting!!"));
}

TEST_F(PicSums, ExtrasFollowTheDataOfAnIntelFileOnly) {
    Select("PIC16F886");
    SetPicBufWord(0x2000, 0x0001);
    SetPicBufWord(0x2007, 0x2FE4);
    SetBufPage(0);
    const std::string intel = Saved(1);
    EXPECT_NE(intel.find(":084000000100FF3FFF3FFF3F"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":02400E00E42F9D\r\n:02401000FF3F70\r\n:00000001FF"), std::string::npos) << intel;
    const std::string srec = Saved(2);
    EXPECT_EQ(srec.find(":02400E"), std::string::npos) << srec;
    EXPECT_EQ(srec.find(':'), std::string::npos) << srec;
}

}  // namespace
}  // namespace fennick::test
