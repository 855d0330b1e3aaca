// The PIC configuration tables: every field of the dialog rows lies inside
// the word, no bit belongs to two fields, and each value list names every
// value the field can take; the layout masks keep to their words.
#include "algo/pic/pic_tables.h"

#include <gtest/gtest.h>

#include "algo/pic/pic16f8xx.h"

namespace fennick {
namespace {

TEST(PicTables, DialogFieldsAreInRangeAndOneToOne) {
    for (std::size_t r = 0; r < OptPicDevTbl.size(); ++r) {
        const OptPicDevRow& row = OptPicDevTbl[r];
        ASSERT_EQ(row.pattern.size(), 16u) << r;
        std::uint16_t seen = 0;
        for (int k = 0; k < kPicCfgFieldCount; ++k) {
            const std::uint16_t m = PicFieldMask(row.pattern, k);
            EXPECT_EQ(seen & m, 0) << "row " << r << " field " << k;
            seen = static_cast<std::uint16_t>(seen | m);
            const int bits = __builtin_popcount(m);
            const auto& names = row.values[static_cast<std::size_t>(k)];
            // A field has names exactly when the pattern gives it bits, and
            // one name for every value.
            EXPECT_EQ(names.empty(), bits == 0) << "row " << r << " field " << k;
            if (bits) {
                EXPECT_EQ(names.size(), 1u << bits) << "row " << r << " field " << k;
            }
        }
        for (char c : row.pattern) EXPECT_TRUE(c == 'x' || (c >= '0' && c <= '=')) << r;
    }
}

TEST(PicTables, FieldValuesTakeTheirBitsFromTheLeastSignificantUp) {
    // Row 3, field 3 at bits 5:4.
    const auto& row = OptPicDevRowOf(3);
    EXPECT_EQ(PicFieldValue(row.pattern, 3, 0x0020), 2);
    EXPECT_EQ(PicSetFieldValue(row.pattern, 3, 0x3FFF, 0), 0x3FCFu);
    EXPECT_EQ(&OptPicDevRowOf(40), &OptPicDevTbl[0]);
    // Field 0 of row 16 (bit 0) and field 1 (bit 2) are split by a free bit.
    EXPECT_EQ(PicFieldMask(OptPicDevRowOf(16).pattern, 1), 0x0004);
}

TEST(PicTables, LayoutRowsAndTheirLimits) {
    for (const PicCfgLayout& l : PicCfgLayoutTbl) {
        EXPECT_EQ(l.mask1 & ~0x3FFF, 0);
        EXPECT_EQ(l.mask2 == 0, l.addr2 == 0);
    }
    EXPECT_FALSE(PicCfgLayoutRow(18));
    EXPECT_FALSE(Pic12C5xxRowOf(15));
    ASSERT_TRUE(PicCfgLayoutRow(1));
    EXPECT_EQ(PicCfgLayoutRow(1)->addr2, 0);
}

// Security of the PIC16F8xx kind: the masked word with the protection bits
// copied; a row the family lacks has no mask at all.
TEST(PicTables, ConfigurationWordOfThePic16F8xxKind) {
    EXPECT_EQ(Sec16F8xxWord(19, 0x3FCF), 0x0BCF);
    EXPECT_EQ(Sec16F8xxWord(28, 0x0000), 0x3000);
    EXPECT_EQ(Sec16F8xxWord(30, 0x1234), 0x1234);
    EXPECT_FALSE(Cfg121Mask(21));
}

}  // namespace
}  // namespace fennick
