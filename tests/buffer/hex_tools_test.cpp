// Our hex files against two independent converters: what we write they read
// to the same binary, and what they write we read to the same binary.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "buffer/hex_files.h"
#include "buffer/image_io.h"
#include "data_file_fixture.h"

namespace fennick {
namespace {

using test::DataFileTest;

bool HaveTool(const char* name) { return std::system(fmt::format("command -v {} >/dev/null 2>&1", name).c_str()) == 0; }

struct Format {
    const char* name;
    int kind;
    const char* tool;
    const char* toBinary;    // {in} {out}
    const char* fromBinary;  // {in} {out}
};

// objcopy's "tekhex" is another format than Tektronix hex, so only the
// first converter covers that one.
constexpr Format kFormats[] = {
    {"intel/objcopy", 1, "objcopy", "objcopy -I ihex -O binary {} {}", "objcopy -I binary -O ihex {} {}"},
    {"srec/objcopy", 2, "objcopy", "objcopy -I srec -O binary {} {}", "objcopy -I binary -O srec {} {}"},
    {"intel/srec_cat", 1, "srec_cat", "srec_cat {} -intel -o {} -binary", "srec_cat {} -binary -o {} -intel"},
    {"srec/srec_cat", 2, "srec_cat", "srec_cat {} -motorola -o {} -binary", "srec_cat {} -binary -o {} -motorola"},
    {"tek/srec_cat", 3, "srec_cat", "srec_cat {} -tektronix -o {} -binary", "srec_cat {} -binary -o {} -tektronix"},
};

class HexTools : public DataFileTest {
protected:
    std::string Binary(std::size_t size) {
        std::mt19937 rng(7);
        std::string bin(size, '\0');
        for (char& c : bin) c = static_cast<char>(rng());
        return bin;
    }
};

TEST_F(HexTools, OurFilesReadByThemGiveTheBinary) {
    int ran = 0;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        if (!HaveTool(f.tool)) continue;
        ++ran;
        const std::size_t size = f.kind == 3 ? 0x10000 : 0x23456;
        std::string bin = Binary(size);
        FlatImage src(size);
        std::copy(bin.begin(), bin.end(), src.bytes.begin());
        std::string hex = dir.File("ours.hex"), out = dir.File("theirs.bin");
        ASSERT_EQ(SaveHexImage(hex, src, 0, static_cast<std::uint32_t>(size - 1), f.kind, {}), 1);
        ASSERT_EQ(std::system(fmt::format(fmt::runtime(f.toBinary), hex, out).c_str()), 0);
        EXPECT_TRUE(Read(out) == bin);

        // A start off the record grid: records end at the 64 KB boundaries.
        // One converter writes the bytes before the start as zeros, the other
        // leaves them out; the rest must sit at its place from the end.
        constexpr std::uint32_t kStart = 0x10;
        ASSERT_EQ(SaveHexImage(hex, src, kStart, static_cast<std::uint32_t>(size - 1), f.kind, {}), 1);
        ASSERT_EQ(std::system(fmt::format(fmt::runtime(f.toBinary), hex, out).c_str()), 0);
        std::string back = Read(out);
        ASSERT_GE(back.size(), size - kStart);
        EXPECT_TRUE(back.substr(back.size() - (size - kStart)) == bin.substr(kStart));
    }
    if (ran == 0) GTEST_SKIP() << "neither srec_cat nor objcopy is installed";
}

TEST_F(HexTools, TheirFilesReadByUsGiveTheBinary) {
    int ran = 0;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        if (!HaveTool(f.tool)) continue;
        ++ran;
        const std::size_t size = f.kind == 3 ? 0xFFFF : 0x23456;
        std::string bin = Binary(size);
        std::string in = Write("in.bin", bin), hex = dir.File("theirs.hex");
        ASSERT_EQ(std::system(fmt::format(fmt::runtime(f.fromBinary), in, hex).c_str()), 0);
        FlatImage back(size + 16, 0);
        ui.log.clear();
        ui.logStyles.clear();
        ASSERT_EQ(LoadHexImage(hex, 0, 0, true, back), 1) << ui.LogText();
        EXPECT_TRUE(std::string(back.bytes.begin(), back.bytes.begin() + static_cast<long>(size)) == bin);
        EXPECT_EQ(RedLines(), 0) << ui.LogText();
    }
    if (ran == 0) GTEST_SKIP() << "neither srec_cat nor objcopy is installed";
}

}  // namespace
}  // namespace fennick
