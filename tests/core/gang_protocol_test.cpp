#include "core/gang_protocol.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(GangProtocol, CodeAndSignedValueShareOneLParam) {
    const std::uint32_t l = GangLParam(gang::kRunEnd, -1);
    EXPECT_EQ(l, 0x0008FFFFu);
    EXPECT_EQ(GangCode(l), gang::kRunEnd);
    EXPECT_EQ(GangValue(l), -1);
    EXPECT_EQ(GangValue(GangLParam(gang::kMoveLeft, 300)), 300);
    EXPECT_EQ(GangSocketOf(0xABCD0103u), 3);
}

TEST(GangProtocol, HandleWithBit15InItsLowHalfIsRebuiltExactly) {
    for (std::uint32_t handle : {0x12348765u, 0x0000FFFFu, 0xFFFF8000u, 1u}) {
        const std::uint32_t w = GangHandleWParam(5, handle);
        const std::uint32_t l = GangLParam(gang::kGangHandle, static_cast<int>(handle & 0xFFFF));
        EXPECT_EQ(GangSocketOf(w), 5);
        EXPECT_EQ(GangHandleOf(w, l), handle) << std::hex << handle;
    }
}

TEST(GangProtocol, StepLabels) {
    struct Row {
        int op, result;
        bool memory;
        const char *starting, *after;
    };
    const Row rows[] = {
        {0, 1, false, "Blank checking...", "Blank check ok!"},
        {1, -1, false, "Programming...", "Program error!"},
        {3, 3, false, "Verifying...", "Verification"},  // a user break adds nothing
        {5, 1, true, "Erasing...", "Erase ok!"},
        {6, 1, false, "Securing...", "Security ok!"},
        {6, -1, true, "Protecting...", "Protection error!"},
        {22, 1, false, "Vector testing...", "Vector test ok!"},
        {7, 1, false, "", ""},  // no label of its own: the label stays
    };
    for (const Row& r : rows) {
        EXPECT_EQ(GangStepStartText(r.op, r.memory), r.starting) << r.op;
        EXPECT_EQ(GangStepResultText(r.op, r.result, r.memory), r.after) << r.op;
    }
    EXPECT_EQ(GangInsertionText(2), "Poor Conntact!");
    EXPECT_EQ(GangInsertionText(4), "Incorrect device ID!");
    EXPECT_EQ(GangInsertionText(5), "");
}

}  // namespace
}  // namespace fennick
