#include "core/info_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace fennick {
namespace {

TEST(InfoFormat, FreeSpaceInGroupedKilobytes) {
    EXPECT_EQ(FormatKBytes(1023), "0 KBytes");
    EXPECT_EQ(FormatKBytes(123456789ull * 1024), "123,456,789 KBytes");
    EXPECT_EQ(FormatKBytes(1000ull * 1024), "1,000 KBytes");
}

std::vector<std::uint8_t> IdImage(std::size_t at, const char* text) {
    std::vector<std::uint8_t> id(8192, 0);
    for (std::size_t i = 0; text[i]; ++i) id[at + i] = static_cast<std::uint8_t>(text[i]);
    return id;
}

TEST(InfoFormat, HardwareRevisionAndSerialFromIdentity) {
    EXPECT_EQ(HwRevFromId(IdImage(kIdHwRevUsb, "6.0A"), false), "1.0B");
    EXPECT_EQ(HwRevFromId(IdImage(kIdHwRevUsb, "2.1C"), false), "2.1C");
    EXPECT_EQ(HwRevFromId(IdImage(kIdHwRevLpt, "3.0B"), true), "3.0B");
    EXPECT_EQ(SerialFromId(IdImage(kIdSerialUsb, "A1234567xyz"), false), "A1234567");
    EXPECT_EQ(SerialFromId(IdImage(kIdSerialLpt, "S123456789"), true), "S123456");
    // A short identity (failed read) gives empty texts, never a read past its end.
    std::vector<std::uint8_t> shortId(12, 'X');
    EXPECT_EQ(HwRevFromId(shortId, false), "");
    EXPECT_EQ(HwRevFromId(shortId, true), "X");
}

}  // namespace
}  // namespace fennick
