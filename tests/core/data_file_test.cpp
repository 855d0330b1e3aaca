#include "core/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/program_state.h"
#include "core/sv_record.h"
#include "support/device_list_fixture.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

using test::Bytes;
using test::InstallDataFile;
using test::TempDir;

class DataFileTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseDatFile();
        ResetProgramState();
        DatFileName = "fq.dat";
    }
    TempDir dir;
};

std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 251);
    return v;
}

TEST_F(DataFileTest, BytesComeThroughTheWindowAndStopAtTheItemsEnd) {
    const auto big = Pattern(25000, 3);
    InstallDataFile(dir.path(), {{7, big}, {8, Bytes("next item")}});
    ASSERT_EQ(OpenDatItem(7), 25000);
    for (std::uint32_t i : {0u, 9999u, 10000u, 24999u, 12345u, 3u}) EXPECT_EQ(GetDatByte(i), big[i]) << i;
    EXPECT_EQ(GetDatByte(25000), 0);  // past the item, not the next item's bytes
    EXPECT_EQ(GetDatWord(5), big[10] | (big[11] << 8));
    EXPECT_EQ(ReadDatItem(8), Bytes("next item"));
}

TEST_F(DataFileTest, OpeningAnotherItemReloadsTheWindow) {
    InstallDataFile(dir.path(), {{1, Bytes("first")}, {2, Bytes("SECOND")}});
    ASSERT_EQ(OpenDatItem(1), 5);
    EXPECT_EQ(GetDatByte(0), 'f');
    ASSERT_EQ(OpenDatItem(2), 6);
    EXPECT_EQ(GetDatByte(0), 'S');  // same window number, other item
}

TEST_F(DataFileTest, TokensSkipBlanksAndEndAtTheItem) {
    InstallDataFile(dir.path(), {{3, Bytes("  ABC DEF")}});
    ASSERT_GT(OpenDatItem(3), 0);
    std::string t;
    std::uint32_t pos = GetDatToken(0, t);
    EXPECT_EQ(t, "ABC");
    EXPECT_EQ(pos, 6u);
    pos = GetDatToken(pos, t);
    EXPECT_EQ(t, "DEF");
    EXPECT_EQ(pos, 9u);
    t = "kept";
    EXPECT_EQ(GetDatToken(pos, t), 9u);
    EXPECT_EQ(t, "kept");
}

TEST_F(DataFileTest, MissingFileAndMissingItemsReadAsAbsent) {
    LibraryPath = dir.path();
    DatFileName = "none.dat";
    EXPECT_EQ(OpenDatItem(451), 0);
    EXPECT_EQ(LastDatStatus(), DatStatus::NoFile);
    EXPECT_NE(DatFileError().find("none.dat"), std::string::npos);
    EXPECT_EQ(GetDatByte(0), 0);
    EXPECT_TRUE(ReadDatItem(451).empty());

    InstallDataFile(dir.path(), {{2, Bytes("abcdef")}});
    EXPECT_EQ(OpenDatItem(1), 0);  // inside the directory, empty
    EXPECT_EQ(OpenDatItem(3), 0);  // beyond the directory
    EXPECT_EQ(OpenDatItem(-1), 0);
    EXPECT_EQ(LastDatStatus(), DatStatus::NoItem);
}

// Damaged files: the reader refuses items that point outside the file and
// never reads beyond it, whatever the directory holds.
TEST_F(DataFileTest, DamagedFilesAreRefusedNotRead) {
    auto image = PackDataFile({{0, Pattern(100, 1)}, {1, Pattern(30000, 2)}});
    const std::string path = dir.File("damaged.dat");
    LibraryPath = dir.path();
    DatFileName = "damaged.dat";
    auto write = [&](const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };

    // Truncated in the middle of item 1.
    write(std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2)));
    EXPECT_EQ(OpenDatItem(1), 0);
    EXPECT_EQ(LastDatStatus(), DatStatus::Damaged);
    EXPECT_EQ(OpenDatItem(0), 100);  // what the file still holds stays readable

    // A directory entry with a huge length.
    auto bad = image;
    bad[2 + 8 + 4] = bad[2 + 8 + 5] = bad[2 + 8 + 6] = bad[2 + 8 + 7] = 0xFF;
    write(bad);
    EXPECT_EQ(OpenDatItem(1), 0);
    EXPECT_EQ(LastDatStatus(), DatStatus::Damaged);

    // Garbage: every item is either refused or lies wholly inside the file.
    std::vector<std::uint8_t> garbage(50000);
    std::uint32_t x = 12345;
    for (auto& b : garbage) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    write(garbage);
    for (int n = 0; n < 7000; n += 13) {
        const int len = OpenDatItem(n);
        EXPECT_LE(static_cast<std::uint64_t>(DatItemOffset) * (len > 0) + static_cast<std::uint64_t>(len),
                  garbage.size());
        GetDatByte(static_cast<std::uint32_t>(len / 2));
    }

    // An item larger than any the program reads whole.
    auto huge = PackDataFile({{0, Bytes("x")}});
    StoreLe(huge.data() + 2 + 4, kDatWholeItemMax + 1);
    write(huge);
    std::filesystem::resize_file(path, kDatWholeItemMax + 64);  // sparse
    EXPECT_TRUE(ReadDatItem(0).empty());
    EXPECT_EQ(LastDatStatus(), DatStatus::Damaged);

    write({});  // empty file
    EXPECT_EQ(OpenDatItem(0), 0);
}

}  // namespace
}  // namespace fennick
