// The logic-IC library text: how entries are found, what a change writes,
// and the checks that keep a saved file readable.
#include "buffer/logic_library.h"

#include <gmock/gmock.h>

#include "core/program_state.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kTwo = ".AB 08\r\n0101HLGV\r\n1010LHGV\r\n.CD 08\r\n11111111\r\n";

TEST(LogicLibrary, EntriesAreFoundByTheirDotAndKeepTheirVectorsWithoutLineEnds) {
    const LgLibrary lib = ParseLgLibrary(kTwo);
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[0].name, "AB");
    EXPECT_EQ(lib.entries[0].pins, 8);
    EXPECT_EQ(lib.entries[0].vectors, "0101HLGV1010LHGV");
    EXPECT_EQ(lib.entries[1].vectors, "11111111");
    EXPECT_EQ(lib.Find("CD"), 1);
    EXPECT_EQ(lib.Find("XY"), -1);
}

TEST(LogicLibrary, HeadersThatAreNoNameAndPinCountAreSkipped) {
    struct Case {
        const char* text;
        std::size_t entries;
    };
    for (const Case& c : {Case{".AB 8\r\n00000000\r\n", 1u}, Case{".AB\r\n0000\r\n", 0u}, Case{". 08\r\n0000\r\n", 0u},
                          Case{".AB 07\r\n0000000\r\n", 0u}, Case{".AB 50\r\n", 0u}, Case{".AB x8\r\n", 0u},
                          Case{"", 0u}, Case{"junk\r\n.AB 08\r\n00000000", 1u}})
        EXPECT_EQ(ParseLgLibrary(c.text).entries.size(), c.entries) << c.text;
}

TEST(LogicLibrary, ALargeLibraryIsIndexedWhole) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += ".P" + std::to_string(i) + " 48\r\n" + std::string(48, 'X') + "\r\n";
    ASSERT_GT(text.size(), kIcVectorBufSize / 2);
    const LgLibrary lib = ParseLgLibrary(text);
    EXPECT_EQ(lib.entries.size(), 600u);
    EXPECT_EQ(lib.entries.back().name, "P599");
}

TEST(LogicLibrary, ASavedEntryKeepsItsPlaceAndANewOneGoesAtTheEnd) {
    const LgLibrary lib = ParseLgLibrary(kTwo);
    EXPECT_EQ(LgTextWith(lib, "AB", 8, "00000000"), ".AB 08\r\n00000000\r\n.CD 08\r\n11111111\r\n");
    EXPECT_EQ(LgTextWith(lib, "EF", 8, "0000000011111111"), std::string(kTwo) + ".EF 08\r\n00000000\r\n11111111\r\n");
    // A file that does not end its last line gets the line end first.
    EXPECT_EQ(LgTextWith(ParseLgLibrary(".AB 08\r\n00000000"), "EF", 8, "11111111"),
              ".AB 08\r\n00000000\r\n.EF 08\r\n11111111\r\n");
    EXPECT_EQ(LgTextWithout(lib, 0), ".CD 08\r\n11111111\r\n");
    EXPECT_EQ(LgTextWithout(lib, 5), kTwo);
}

TEST(LogicLibrary, NamesAndVectorsAreCheckedBeforeTheyAreWritten) {
    EXPECT_EQ(CheckLgName("74HC00"), "");
    EXPECT_EQ(CheckLgName("123456789"), "");
    for (const char* bad : {"", "1234567890", "74 00", "74.00", "A\tB"}) EXPECT_NE(CheckLgName(bad), "") << bad;
    EXPECT_EQ(CheckLgVectors("01CKXNHLZVGv", 12), "");
    EXPECT_THAT(CheckLgVectors("0101010", 8), HasSubstr("whole lines"));
    EXPECT_THAT(CheckLgVectors("", 8), HasSubstr("whole lines"));
    EXPECT_EQ(CheckLgVectors(std::string("0101010") + '\0', 8), "Vector 1 has an empty position at pin 8.");
    EXPECT_EQ(CheckLgVectors("00000000000.0000", 8), "Vector 2 has \".\" at pin 4.");
    EXPECT_THAT(CheckLgVectors("000000", 6), HasSubstr("no pin count"));
}

TEST(LogicLibrary, LoadingFillsTheWorkAreaAsFarAsItGoes) {
    ResetIcWorkArea();
    LgEntry big{"BIG", 48, std::string(kIcVectorBufSize + 480, 'H')};
    LoadLgEntry(big);
    EXPECT_EQ(IcPins, 48);
    EXPECT_EQ(IcName, "BIG");
    EXPECT_EQ(IcVectorBuf.size(), kIcVectorBufSize);
    EXPECT_EQ(WorkAreaVectors().size(), kIcVectorBufSize / 48 * 48);
    LoadLgEntry(LgEntry{"AB", 8, "0101HLGV"});
    EXPECT_EQ(WorkAreaVectors(), "0101HLGV") << "cleared before";
    ResetIcWorkArea();
}

TEST(LogicLibrary, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("lg.dat");
    std::string why;
    ASSERT_TRUE(WriteLgLibrary(path, kTwo, &why)) << why;
    EXPECT_EQ(ReadLgLibrary(path)->entries.size(), 2u);
    EXPECT_FALSE(WriteLgLibrary(dir.File("no/such/folder/lg.dat"), kTwo, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(ReadLgLibrary(dir.File("missing.dat")));
}

}  // namespace
}  // namespace fennick::test
