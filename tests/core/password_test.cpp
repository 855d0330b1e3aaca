#include "core/password.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/sv_fields.h"

namespace fennick {
namespace {

TEST(Password, DigestIsCheckedExactlyAndNeverHoldsTheText) {
    SvImage img;
    EXPECT_FALSE(HasPassword(img));
    EXPECT_FALSE(CheckPassword("", img));
    ASSERT_TRUE(SetPassword("Opal-2025", img));
    EXPECT_TRUE(HasPassword(img));
    EXPECT_FALSE(PasswordIsPlainText(img));
    EXPECT_TRUE(CheckPassword("Opal-2025", img));
    EXPECT_FALSE(CheckPassword("opal-2025", img));
    EXPECT_FALSE(CheckPassword("Opal-202", img));
    EXPECT_FALSE(CheckPassword("", img));
    auto slot = svPassword.Get(img);
    EXPECT_EQ(std::search(slot.begin(), slot.end(), "Opal", "Opal" + 4), slot.end());
    // A fresh salt each time: the same password gives another slot.
    std::vector<std::uint8_t> first(slot.begin(), slot.end());
    ASSERT_TRUE(SetPassword("Opal-2025", img));
    EXPECT_FALSE(std::equal(first.begin(), first.end(), svPassword.Get(img).begin()));
    // Only the slot is touched.
    EXPECT_EQ(img.bytes[17382], 0);
    EXPECT_EQ(img.bytes[17404], 0);

    ASSERT_TRUE(SetPassword("", img));
    EXPECT_FALSE(HasPassword(img));
}

TEST(Password, PlainTextOfAnOlderFileIsAcceptedAndConverted) {
    SvImage img;
    std::memcpy(img.bytes.data() + 17383, "twentycharacterslong", 20);
    EXPECT_TRUE(PasswordIsPlainText(img));
    EXPECT_TRUE(CheckPassword("twentycharacterslong", img));
    EXPECT_FALSE(CheckPassword("twentycharacterslon", img));
    ConvertPlainPassword(img);
    EXPECT_FALSE(PasswordIsPlainText(img));
    EXPECT_TRUE(CheckPassword("twentycharacterslong", img));
}

}  // namespace
}  // namespace fennick
