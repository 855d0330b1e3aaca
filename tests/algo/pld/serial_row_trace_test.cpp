// The steps of the GAL6001/6002 and ATF1500 records, held to the digests of
// their traces on the port and the queued transport, and what their chip
// models keep of a programmed file: reworking the models behind them must
// change neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pld_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

std::uint64_t ImageDigest(const std::vector<std::uint8_t>& image) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t b : image) h = (h ^ b) * 1099511628211ull;
    return h;
}

struct HeldRun {
    const char* device;
    int model;
    OperationDigests steps;
    std::uint64_t programmed;  // the chip's image after the file's program
};

class SerialRowTraces : public PldBench, public ::testing::WithParamInterface<HeldRun> {};

TEST_P(SerialRowTraces, StepsAndImageAreHeld) {
    const HeldRun& r = GetParam();
    svInsertTest.Set(0);
    Attach(r.device, r.model);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(WriteJedec(), CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::uint64_t programmed = 0;
    const OperationDigests d = DigestOperations(*trace, *board, [&](int command) {
        const int result = Run(command);
        if (command == kCmdProgram) programmed = ImageDigest(Chip());
        return result;
    });
    EXPECT_EQ(d, r.steps) << ui.LogText();
    EXPECT_EQ(programmed, r.programmed);
}

const HeldRun kHeldRuns[] = {
    {"GAL6001",
     0,
     {11640371346390281018u, 16298610839957536809u, 16040821321810043792u, 4764722976853000681u},
     10588177841035337957u},
    {"GAL6001",
     8,
     {6116150193365495700u, 13148354694255842168u, 16368782757710776528u, 17657474334818048422u},
     10588177841035337957u},
    {"GAL6002(PLCC28)",
     5,
     {17459878443821891221u, 6946532893842822897u, 6384235251101419901u, 13353018404357203363u},
     8478828490764068044u},
    {"ATF1500",
     0,
     {8512998876939538726u, 6619793496773139244u, 951145260796654793u, 8030874946894075037u},
     1272297446048734565u},
    {"ATF1500A",
     8,
     {12311522288807949536u, 3951541628473141929u, 6081410800286445788u, 10850566470738478304u},
     1926447968058804132u},
};

INSTANTIATE_TEST_SUITE_P(Records, SerialRowTraces, ::testing::ValuesIn(kHeldRuns), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
