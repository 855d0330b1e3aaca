// PIC device checksums and hex extras over a buffer: the program term or the
// ID term by the protection bit, the configuration terms under their masks,
// and the extra records in Intel hex only.
#include "algo/pic/pic_checksums.h"

#include <gtest/gtest.h>

#include <string>

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic_hex_extras.h"
#include "algo/pic/pic_tables.h"
#include "buffer/checksums.h"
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

// A configuration row the sum has no mask for adds no guessed term: the
// program alone, and the log says why.
TEST_F(PicSums, AnUnlistedRowSumsOnlyTheProgram) {
    Select("PIC16F877A");
    EXPECT_EQ(SumPIC16F8xx_121(), 8192u * 0x3FFF + (0x3FFF & 0x2FCF));
    SubAlgo1 = 21;
    EXPECT_EQ(SumPIC16F8xx_121(), 8192u * 0x3FFF);
    EXPECT_TRUE(ui.LogHas("Wrong setting!!"));
    ui.log.clear();
    CurDev.Algo = 111;  // the OTP and EPROM kind, masks for sub-algorithms 0 to 6
    SubAlgo = 6;
    EXPECT_EQ(SumPIC16C7xx_111(), 8192u * 0x3FFF + (0x3FFF & 0x3FBD));
    EXPECT_FALSE(ui.LogHas("Wrong setting!!"));
    SubAlgo = 7;
    EXPECT_EQ(SumPIC16C7xx_111(), 8192u * 0x3FFF);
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

// The dsPIC30F sum: three bytes an instruction, the fourth left out, and each
// configuration register under its erased value, byte by byte.
class DsPic30Sums : public PicSums {
protected:
    void Erased(std::uint16_t cfg) {
        Select("dsPIC30F2010");
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) SetBufByte(a, 0xFF);
        for (std::uint32_t i = 0; i < 7; ++i) {
            const std::uint32_t at = kPic30FCfgBuf + 4 * i;
            SetBufByte(at, cfg & 0xFF);
            SetBufByte(at + 1, cfg >> 8);
            SetBufByte(at + 2, 0xFF);
            SetBufByte(at + 3, 0xFF);
        }
        SetBufPage(0);
    }
};

TEST_F(DsPic30Sums, ShownSumCountsThreeBytesAnInstructionAndTheMaskedRegisters) {
    Erased(0xFFFF);
    std::uint32_t cfg = 0;
    for (std::uint16_t d : Pic30FCfgDefaults) cfg += (d & 0xFFu) + (d >> 8);
    const std::uint32_t program = CurDev.Size / 4 * 3 * 0xFF;
    // The buffer sees the selected device as the main window shows it.
    const auto saved = BufHooks().CurrentDevice;
    BufHooks().CurrentDevice = [] { return CurFileDevice(); };
    const int r = CalcChecksum(0, CurDev.Size - 1);
    BufHooks().CurrentDevice = saved;
    ASSERT_EQ(r, 1) << ui.LogText();
    EXPECT_EQ(ChkSumValue, program + cfg);
    EXPECT_EQ(BufPage, 0);
    // A changed fourth byte never counts; a cleared register adds nothing.
    Erased(0x0000);
    SetBufByte(3, 0x00);
    SetBufByte(7, 0x12);
    EXPECT_EQ(SumDsPIC30F_450(), program);
    SetBufByte(0, 0xFE);
    EXPECT_EQ(SumDsPIC30F_450(), program - 1);
}

TEST_F(DsPic30Sums, IntelSaveCarriesEepromUnitIdAndConfigurationRecords) {
    Erased(0x0000);
    for (std::uint32_t i = 0; i < 7; ++i) {
        SetBufByte(kPic30FCfgBuf + 4 * i, static_cast<std::uint8_t>(0x10 + i));
        SetBufByte(kPic30FCfgBuf + 4 * i + 1, 0xA0);
    }
    SetBufByte(kPic30FUnitIdBuf, 0x5A);
    const auto ee = DsPic30FEeprom(SubAlgo);
    ASSERT_TRUE(ee && ee->bytes) << SubAlgo;
    for (std::uint32_t a = 0; a < 2 * ee->bytes; ++a) SetBufByte(2 * ee->base + a, 0xFF);
    SetBufByte(2 * ee->base + 2 * ee->bytes - 1, 0x33);
    SetBufPage(0);
    const std::string intel = Saved(1);
    EXPECT_NE(intel.find(":0200000400FFFB\r\n:10F80000"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":020000040100F9\r\n:100B80005A"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":0200000401F009\r\n"
                         ":1000000010A0FFFF11A0FFFF12A0FFFF13A0FFFF"), std::string::npos) << intel;
    EXPECT_NE(intel.find(":0C00100014A0FFFF15A0FFFF16A0FFFF"), std::string::npos) << intel;
    EXPECT_NE(intel.find("\r\n:00000001FF"), std::string::npos) << intel;
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto p = intel.find(what); p != std::string::npos; p = intel.find(what, p + 1)) ++n;
        return n;
    };
    // 2048 EEPROM bytes and 128 unit-ID bytes in records of 16.
    EXPECT_EQ(count("\r\n:10F"), 128u);
    EXPECT_EQ(count("\r\n:100B"), 8u);
    EXPECT_NE(intel.find(":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF33"), std::string::npos) << intel;
    EXPECT_EQ(Saved(2).find(':'), std::string::npos);

    // Without data EEPROM only its address record remains.
    SubAlgo = 0;
    const std::string bare = Saved(1);
    EXPECT_NE(bare.find(":020000040000FA\r\n:020000040100F9\r\n"), std::string::npos) << bare;
    EXPECT_EQ(bare.find(":10F8"), std::string::npos);
    EXPECT_NE(bare.find(":0C001000"), std::string::npos);
}

}  // namespace
}  // namespace fennick::test
