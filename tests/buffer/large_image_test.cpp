// Whole-image work on a large image (load, checksum, save) keeps only its
// blocks in memory. FENNICK_LARGE_IMAGE_MB sets the size (24 MiB by default;
// 1024 for the figure of a 1 GiB image).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buffer/buffer_fixture.h"
#include "buffer/checksums.h"
#include "core/sv_fields.h"

namespace fennick::test {
namespace {

// kB of a line of /proc/self/status or smaps_rollup.
std::uint64_t ProcKb(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream fields(line.substr(key.size()));
        std::uint64_t kb = 0;
        fields >> kb;
        return kb;
    }
    return 0;
}

std::uint64_t PrivateKb() {
    return ProcKb("/proc/self/smaps_rollup", "Private_Clean:") + ProcKb("/proc/self/smaps_rollup", "Private_Dirty:");
}

std::uint8_t PatternByte(std::uint64_t i) { return static_cast<std::uint8_t>(i * 7 + (i >> 16)); }

TEST_F(BufferTest, LargeImageWorkStaysInSmallMemory) {
    const char* env = std::getenv("FENNICK_LARGE_IMAGE_MB");
    const std::uint64_t size = (env ? std::strtoull(env, nullptr, 10) : 24) << 20;
    ASSERT_GT(size, 0u);
    ASSERT_LE(size, kBufAddressLimit);

    std::string in = dir.File("image.bin"), out = dir.File("saved.bin");
    std::uint32_t sum = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    {
        std::ofstream f(in, std::ios::binary);
        std::vector<std::uint8_t> block(1 << 20);
        for (std::uint64_t at = 0; at < size; at += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i) sum += block[i] = PatternByte(at + i);
            crc = crc32(crc, block.data(), static_cast<uInt>(block.size()));
            f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        }
    }
    const std::uint64_t before = ProcKb("/proc/self/status", "VmRSS:");

    ASSERT_EQ(LoadBinFile(in, 0, 0), 1);
    svCrcMask.Set(0x3F);  // every CRC: each walks the whole image
    const auto last = static_cast<std::uint32_t>(size - 1);
    ASSERT_EQ(CalcChecksum(0, last), 1);
    EXPECT_EQ(ChkSumValue, sum);
    EXPECT_EQ(Crc32Value, static_cast<std::uint32_t>(crc));
    ASSERT_EQ(SaveBinFile(out, 0, last), 1);

    const std::uint64_t peak = ProcKb("/proc/self/status", "VmHWM:");
    const std::uint64_t privateKb = PrivateKb();
    std::printf("image %llu MiB: VmRSS before %llu kB, VmHWM %llu kB, private now %llu kB\n",
                static_cast<unsigned long long>(size >> 20), static_cast<unsigned long long>(before),
                static_cast<unsigned long long>(peak), static_cast<unsigned long long>(privateKb));
    EXPECT_LT(peak, before + 16 * 1024);
    EXPECT_LT(privateKb, 150u * 1024);

    std::ifstream a(in, std::ios::binary), b(out, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    for (std::uint64_t at = 0; at < size; at += x.size()) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        ASSERT_EQ(x, y) << "at " << at;
    }
    EXPECT_EQ(b.peek(), EOF);
}

}  // namespace
}  // namespace fennick::test
