#include "engine/socket_chip.h"

#include <gtest/gtest.h>

#include "engine/op_state.h"

namespace fennick {
namespace {

TEST(SocketChip, ReadsOnFirstNeedAndKeepsPerSocketUntilForgottenOrCleared) {
    ResetOpState();
    int reads = 0;
    std::uint8_t next = 0x51;
    const SocketChip::Reader sig = [&](SocketChip::Bytes& out) {
        ++reads;
        out = {0x1E, next, 0xFF};
        return 1;
    };
    std::uint8_t b = 0;
    ASSERT_EQ(SocketChip::Byte("sig", 1, b, sig), 1);
    EXPECT_EQ(b, 0x51);
    next = 0x52;  // another chip would answer differently: the run keeps its own
    ASSERT_EQ(SocketChip::Byte("sig", 2, b, sig), 1);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(SocketChip::Byte("sig", 1, b, sig, 3), 1);  // socket 3 is read for itself
    EXPECT_EQ(b, 0x52);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(SocketChip::Byte("sig", 3, b, sig), -1);  // past the fact

    SocketChip::Forget("sig");
    ASSERT_EQ(SocketChip::Byte("sig", 1, b, sig), 1);
    EXPECT_EQ(b, 0x52);
    EXPECT_EQ(reads, 3);

    SocketChip::Clear();
    EXPECT_FALSE(SocketChip::Known("sig"));
    EXPECT_FALSE(SocketChip::Known("sig", 3));
}

TEST(SocketChip, AFailedReadKeepsNothingAndPassesItsResultOn) {
    ResetOpState();
    int result = 3;
    const SocketChip::Reader lock = [&](SocketChip::Bytes& out) {
        out = {0x00};
        return result;
    };
    SocketChip::Bytes got;
    EXPECT_EQ(SocketChip::Fact("lock", got, lock), 3);
    EXPECT_FALSE(SocketChip::Known("lock"));
    result = -1;
    EXPECT_EQ(SocketChip::Fact("lock", got, lock), -1);
    SocketChip::Note("lock", {0xC8});
    EXPECT_EQ(SocketChip::Fact("lock", got, lock), 1);
    EXPECT_EQ(got, SocketChip::Bytes{0xC8});
    ResetOpState();
    EXPECT_FALSE(SocketChip::Known("lock"));
}

}  // namespace
}  // namespace fennick
