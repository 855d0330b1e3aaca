// The parallel OTP parts and the pulse-programmed test parts held to what
// each whole operation does against their chip model: a fixed sequence of commands on every device and
// programmer model, folded into one digest of the results, the pin and
// supply trace, the chip's array after each step and the buffer after each
// read, then a stuck bit programmed and verified. A change of the model that
// changes a single read, a refused pulse or a lock changes the digest.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

struct OtpBusRun {
    const char* device;
    int model;
    std::uint32_t first, bytes;
    std::uint64_t digest;
};

class OtpBusDigests : public FamilyBench, public ::testing::WithParamInterface<OtpBusRun> {};

TEST_P(OtpBusDigests, EveryOperationKeepsItsSteps) {
    const OtpBusRun& run = GetParam();
    const DeviceEntry* dev = FindDevice(run.device);
    ASSERT_NE(dev, nullptr) << run.device;
    ui.traceVisible = true;
    ASSERT_TRUE(Use(*dev, run.model)) << ui.LogText();
    svInsertTest.Set(0);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    ChipStart = run.first;
    ChipEnd = run.first + run.bytes - 1;
    BufStart = run.first;
    BufEnd = ChipEnd;
    for (std::uint32_t a = BufStart; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8) + 3));

    std::uint64_t h = 1469598103934665603ull;
    std::string codes;
    const auto step = [&](int command, bool buffer) {
        trace->Clear();
        const int r = Run(command);
        codes += std::to_string(r) + " ";
        MixOperation(h, r, *trace, Chip());
        if (buffer) DigestMix(h, DigestFold(BufferRangeBytes()));
    };
    for (int command : {kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdRead, kCmdBlankCheck})
        step(command, command == kCmdRead);
    // A bit stuck at 1 in the middle of the range, programmed over.
    faults->stuckBitAddr = run.first + run.bytes / 2;
    faults->stuckBitMask = 0x10;
    SetBufByte(faults->stuckBitAddr, 0x00);
    SetBufByte(faults->stuckBitAddr + 1, 0x21);
    for (int command : {kCmdProgram, kCmdVerify}) step(command, false);
    faults->stuckBitMask = 0;
    for (int command : {kCmdSecurity, kCmdVerify, kCmdRead}) step(command, command == kCmdRead);
    EXPECT_EQ(h, run.digest) << run.device << " on model " << run.model << ": results " << codes;
}

// Recorded from the rows of the table-driven 8051 model that the parallel
// memory kinds replace; OTP-191 and OTP-570 again once their Security
// secured the part (the steps before it kept their digests): the Security
// now succeeds, and the Verify and Read after it no longer see the code;
// OTP-172 again once its check after security ran in the protection mode
// (every result the same, the trace of the Security step changed).
const OtpBusRun kRuns[] = {
    {"OTP-198-256K", 0, 0x1FF80, 0x100, 14424950375689342980u},
    {"OTP-198-256K", 0, 0x0, 0x100, 1590070814620445828u},
    {"OTP-185-32K", 4, 0x0, 0x200, 11735058047556497592u},
    {"OTP-185-32K", 0, 0x100, 0x100, 4455326675349574520u},
    {"OTP-185-8K/A134", 0, 0x0, 0x100, 17954083520421165496u},
    {"OTP-184-8K", 0, 0x0, 0x200, 2155000892316500813u},
    {"OTP-184-8K", 0, 0x1F00, 0x100, 14701152542113279886u},
    {"OTP-190-8K", 0, 0x0, 0x200, 15570523372890823210u},
    {"OTP-190-8K", 0, 0x80, 0x100, 6641705055428938127u},
    {"OTP-191-8K", 0, 0x0, 0x200, 16347544719512535990u},
    {"OTP-191-8K", 0, 0x1F00, 0x100, 8872216383689387973u},
    {"OTP-158-32K", 4, 0x0, 0x200, 6612687138216916466u},
    {"OTP-158-32K", 0, 0x7F00, 0x100, 4404333883920498680u},
    {"OTP-158-32K/P32", 8, 0x0, 0x200, 2849424066711805780u},
    {"OTP-172-4K", 4, 0xF000, 0x200, 1578928629537850920u},
    {"OTP-172-4K", 0, 0xF080, 0x100, 17512341626091535164u},
    {"OTP-172-32K", 0, 0x8000, 0x200, 16989788830088855849u},
    {"OTP-172-16K", 8, 0xC000, 0x100, 9399572274297887686u},
    {"OTP-109-2K", 0, 0x0, 0x200, 12295937443426674153u},
    {"OTP-109-2K", 4, 0x700, 0x100, 12645276659853302546u},
    {"OTP-124-8K", 8, 0x900, 0x200, 814607433328165579u},
    {"OTP-124-8K", 0, 0x0, 0x100, 788107165375831018u},
    {"OTP-570-8K", 4, 0x0, 0x200, 9184623798651361516u},
    {"OTP-570-8K/L44", 8, 0x1F00, 0x100, 15196893804958816881u},
    {"PULSE-MCU-183", 0, 0x0, 0x200, 2849949766452769654u},
    {"PULSE-MCU-183", 4, 0x100, 0x100, 9840260727044547163u},
    {"PULSE-MCU-183B", 8, 0x7E00, 0x200, 16651068261491772979u},
    {"PULSE-MCU-432", 4, 0x1FE00, 0x200, 4957364871575304222u},
    {"PULSE-MCU-432M", 0, 0x0, 0x200, 6394939355470720487u},
};

INSTANTIATE_TEST_SUITE_P(Parts, OtpBusDigests, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<OtpBusRun>& info) {
                             std::string name =
                                 std::string(info.param.device) + "_on_" + std::to_string(info.param.model) + "_at_" +
                                 std::to_string(info.param.first);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace fennick::test
