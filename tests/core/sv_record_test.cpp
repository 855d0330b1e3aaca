#include <gtest/gtest.h>

#include "core/device_entry.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

TEST(SvRecord, FieldsAreLittleEndianAtTheirOffsets) {
    SvImage img;
    svLangId.Set(0x12345678u, img);
    EXPECT_EQ(img.bytes[28764], 0x78);
    EXPECT_EQ(img.bytes[28767], 0x12);
    svGangPass[3].Set(0xBEEF, img);
    EXPECT_EQ(img.bytes[24686 + 6], 0xEF);
    EXPECT_EQ(svGangPass[3].Get(img), 0xBEEF);
    svAuthorText.Set(std::string(150, 'a'), img);
    EXPECT_EQ(svAuthorText.Get(img).size(), 99u);
}

TEST(DeviceEntry, ImageRoundTripKeepsFieldsAndPadding) {
    DeviceEntryImage raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
    DeviceEntry e = UnpackDeviceEntry(raw);
    EXPECT_EQ(e.Algo, 16 * 7 + 1 + ((17 * 7 + 1) << 8));
    EXPECT_EQ(PackDeviceEntry(e), raw);
    e.Size = 0x01000000;
    e.TestInsData = 0xFFFFFFFFFFFFull;
    auto packed = PackDeviceEntry(e);
    EXPECT_EQ(packed[43], 0x01);
    EXPECT_EQ(UnpackDeviceEntry(packed).TestInsData, 0xFFFFFFFFFFFFull);
}

}  // namespace
}  // namespace fennick
