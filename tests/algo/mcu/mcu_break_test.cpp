// A confirmed ESC in the middle of a long operation (Program; the RAM test
// for the RAM), for one part of each family of the loader, AVR, ISSP,
// ST6/ST7, ARM flash, flash 8051 and RAM test records (the PSD parts have a
// break test of their own): the operation ends with 3, the log says "User break."
// and the socket is left unpowered (the bench checks that after every run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

struct BreakCase {
    const char* device;
    int model;
    int command = kCmdProgram;
};

class McuBreak : public FamilyBench, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(McuBreak, AConfirmedBreakEndsTheOperationWithThree) {
    const BreakCase c = GetParam();
    const DeviceEntry* dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == c.device && (e.Models & ModelBit(c.model)) && IsDevSupportedOn(e, c.model)) {
            dev = &e;
            break;
        }
    ASSERT_NE(dev, nullptr) << c.device << " is not offered on model " << c.model;
    ASSERT_TRUE(Use(*dev, c.model)) << ui.LogText();
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x10000, 0x5A);
    EscOnProgress esc;
    EXPECT_EQ(Run(c.command), 3) << esc.LogText();
    EXPECT_NE(esc.LogText().find("User break."), std::string::npos) << esc.LogText();
    AbortReq = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Families, McuBreak,
    ::testing::Values(BreakCase{"ATTINY85", 4}, BreakCase{"AT90S2313", 0}, BreakCase{"AT91SAM7S64", 4},
                      BreakCase{"W78E052D", 4}, BreakCase{"MC68HC711E9", 4}, BreakCase{"MC68HC705C8A", 8},
                      BreakCase{"MC68HC705C12", 0}, BreakCase{"MC68HC705B16", 8}, BreakCase{"MC68HC705JJ7", 4},
                      BreakCase{"MC68HC908QB8", 4}, BreakCase{"CY8C27443", 4}, BreakCase{"CY7C63803", 8},
                      BreakCase{"ST62T20", 4}, BreakCase{"ST72F264G2", 8}, BreakCase{"6264", 4, kCmdMemTest}),
    [](const auto& info) {
        std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
        std::replace_if(
            n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return n;
    });

}  // namespace
}  // namespace fennick::test
