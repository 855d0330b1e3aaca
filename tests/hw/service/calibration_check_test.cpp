#include "hw/service/calibration_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/connection.h"

namespace fennick::test {
namespace {

// Rising tables on every channel; entry j of channel c is at 5888 + 256c + 2j.
std::vector<std::uint8_t> RisingTables() {
    std::vector<std::uint8_t> id(kIdBufSize, 0);
    for (int c = 1; c <= 5; ++c)
        for (int j = 0; j < 128; ++j) {
            const int v = 100 + 7 * j;
            const std::size_t at = kCalibrationOffset + 256 * c + 2 * j;
            id[at] = static_cast<std::uint8_t>(v);
            id[at + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    return id;
}

void Dip(std::vector<std::uint8_t>& id, int c, int j) {
    const std::size_t at = kCalibrationOffset + 256 * c + 2 * j;
    id[at] = 0;
    id[at + 1] = 0;
}

TEST(CalibrationCheck, UsbTablesMustRiseFromTheirFirstCheckedEntry) {
    struct Case {
        int model, channel, entry;
        bool ok;
    } cases[] = {
        {5, 3, 4, true},     // entries 3 -> 4 are below the checked range
        {5, 3, 5, false},    // 4 -> 5 dips
        {5, 1, 7, true},     // channel 1 starts at 7: 6 -> 7 is not checked
        {5, 1, 8, false},
        {5, 1, 117, false},  // 116 -> 117 is the last pair
        {5, 1, 118, true},
        {5, 5, 50, true},    // model 5 has four channels
        {4, 5, 50, false},   // model 4 checks channel 5 too
    };
    for (const Case& c : cases) {
        auto id = RisingTables();
        Dip(id, c.channel, c.entry);
        EXPECT_EQ(UsbTablesRise(id, c.model), c.ok) << c.model << " " << c.channel << " " << c.entry;
    }
    EXPECT_TRUE(UsbTablesRise(RisingTables(), 4));
}

TEST(CalibrationCheck, RecordSumComparedWithoutCase) {
    std::vector<std::uint8_t> record(kIdRecordSize, 0);
    for (int i = 0; i < kIdRecordSize; ++i) record[i] = static_cast<std::uint8_t>(i * 3);
    const std::string sum = IdentityRecordCheck(record);
    for (int i = 0; i < 4; ++i) record[24 + i] = static_cast<std::uint8_t>(sum[i]);
    EXPECT_TRUE(RecordSumMatches(record));
    for (int i = 0; i < 4; ++i) record[24 + i] = static_cast<std::uint8_t>(std::toupper(sum[i]));
    EXPECT_TRUE(RecordSumMatches(record));
    record[3] ^= 1;
    EXPECT_FALSE(RecordSumMatches(record));
}

}  // namespace
}  // namespace fennick::test
