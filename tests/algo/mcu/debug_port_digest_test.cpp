// The parts behind a debug port (Z8F, C2, the pulse-width single-wire
// parts, HCS08 background debug, STM8 SWIM) held to what each whole
// operation does: a fixed sequence of commands on every device and
// programmer model, folded into one digest of the results, the pin and
// supply trace, the chip's array after each step and the buffer after
// each read. A change of the target or of its wire decoders that changes
// a single answer, a busy time or a protection rule changes the digest.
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

struct DebugPortRun {
    const char* device;
    int model;
    std::uint64_t digest;
};

class DebugPortDigests : public FamilyBench, public ::testing::WithParamInterface<DebugPortRun> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
};

TEST_P(DebugPortDigests, EveryOperationKeepsItsSteps) {
    const DebugPortRun& run = GetParam();
    const DeviceEntry* dev = FindDevice(run.device);
    ASSERT_NE(dev, nullptr) << run.device;
    ASSERT_TRUE(Use(*dev, run.model)) << ui.LogText();
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    for (std::uint32_t a = BufStart; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8) + 3));

    std::uint64_t h = 1469598103934665603ull;
    std::string codes;
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdRead, kCmdSecurity, kCmdVerify,
                        kCmdRead, kCmdErase, kCmdBlankCheck}) {
        trace->Clear();
        const int r = Run(command);
        codes += std::to_string(r) + " ";
        MixOperation(h, r, *trace, Chip());
        if (command == kCmdRead) DigestMix(h, DigestFold(BufferRangeBytes()));
    }
    // A bit stuck at 1 in the middle of the range: where the part shows it.
    faults->stuckBitAddr = BufStart + (BufEnd - BufStart) / 2;
    faults->stuckBitMask = 0x10;
    SetBufByte(faults->stuckBitAddr, 0x00);
    for (int command : {kCmdProgram, kCmdVerify}) {
        trace->Clear();
        const int r = Run(command);
        codes += std::to_string(r) + " ";
        MixOperation(h, r, *trace, Chip(), false);
    }
    EXPECT_EQ(h, run.digest) << run.device << " on model " << run.model << ": results " << codes;
}

// Recorded from the separate models that the target and its decoders
// replace; the C8051F300's since its lock byte moved to 1DFFh, where the
// buffer's byte there secures it at Program.
const DebugPortRun kRuns[] = {
    {"Z8F0213", 4, 5761575849474622142u},        {"Z8F0213", 8, 17814930247343152974u},
    {"Z8F0413", 4, 2210691303585490547u},        {"Z8F0823", 8, 5139305870400339735u},
    {"C8051F300", 4, 1801004206594928741u},      {"C8051F310", 8, 12083475347775509633u},
    {"WIRE-FLASH-1K", 4, 6702670343256935816u},  {"WIRE-FLASH-1K", 8, 6909335854716129178u},
    {"WIRE-FLASH-2K", 4, 12209003710804366095u}, {"MC9S08QD4", 4, 5602722020639292723u},
    {"MC9S08QD2", 8, 2653088360708870701u},      {"MC9S08AW16", 4, 17827097872063285417u},
    {"MC9S08GT16CFB", 4, 10663346462097782023u}, {"MC9S08GT8ACFB", 8, 7383519040477866574u},
    {"MC9S08GT16ACFB", 4, 5254348655694321001u}, {"MC9S08GT32ACFB", 8, 1947268971154967964u},
    {"STM8S103F3", 4, 4719825421386866114u},     {"STM8S103F2", 8, 196719422595650655u},
    {"STM8L152C6", 4, 1401847151008691858u},     {"STM8L152C6", 8, 17546945388984687650u},
};

INSTANTIATE_TEST_SUITE_P(Parts, DebugPortDigests, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<DebugPortRun>& info) {
                             std::string name =
                                 std::string(info.param.device) + "_on_" + std::to_string(info.param.model);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace fennick::test
