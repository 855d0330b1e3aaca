#include <gtest/gtest.h>

#include "platform/os_platform.h"
#include "platform/stand_in.h"

namespace fennick {
namespace {

TEST(OsPlatform, ClassificationTable) {
    struct Case {
        OsVersionFacts facts;
        int code;
    } cases[] = {
        {{false, true, 6, 0, CpuArch::Bits64}, 0}, {{true, false, 6, 0, CpuArch::Bits64}, 0},
        {{true, true, 4, 0, CpuArch::Bits32}, 0},  {{true, true, 5, 0, CpuArch::Bits32}, 1},
        {{true, true, 5, 1, CpuArch::Bits64}, 4},  {{true, true, 5, 2, CpuArch::Bits32}, 4},
        {{true, true, 5, 2, CpuArch::Bits64}, 5},  {{true, true, 5, 2, CpuArch::Other}, 0},
        {{true, true, 6, 1, CpuArch::Bits32}, 2},  {{true, true, 10, 0, CpuArch::Bits64}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyOsPlatform(c.facts), c.code) << c.facts.major << "." << c.facts.minor;
    for (int code = 0; code <= 5; ++code) EXPECT_EQ(PlatformUsesVendorClassDriver(code), code == 3 || code == 5);
}

TEST(OsPlatform, ThisSystemTakesTheVendorClassSetOnSixtyFourBits) {
    if (sizeof(void*) == 8) {
        EXPECT_EQ(GetOsPlatform(), 3);
    }
}

TEST(StandIn, MarkNamesItsItem) {
    auto image = MakeStandIn(3034, "USB controller firmware", 8192);
    ASSERT_EQ(image.size(), 8192u);
    auto mark = ReadStandInMark(image);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->item, 3034);
    EXPECT_EQ(mark->description, "USB controller firmware");

    std::vector<std::uint8_t> real(8192, 0x02);
    EXPECT_FALSE(IsStandIn(real));
    EXPECT_FALSE(IsStandIn(std::vector<std::uint8_t>(image.begin(), image.begin() + 10)));
}

}  // namespace
}  // namespace fennick
