// The GAL records with a shifted row address on simulated programmers with
// the chip model in the socket: a JEDEC file to the chip and back, security
// and the erase that frees it, a stuck fuse, the signature's refusals, and
// fuse positions worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

struct ShiftedCase {
    const char* device;
    int model;
    std::uint32_t array;  // fuses of the AND array: a secured part reads them as 1
};

class ShiftedGalBench : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        savedSize = OpIn().DevSize;
        OpIn().DevSize = &CurDev.Size;
    }
    void TearDown() override {
        OpIn().DevSize = savedSize;
        FamilyBench::TearDown();
    }
    const std::uint32_t* savedSize = nullptr;

    void Attach(const char* device, int model) {
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svBlankBeforePgm.Set(0);
    }
    std::uint32_t Fuses() const { return CurDev.Size; }
    int ChipFuse(std::uint32_t n) { return (Chip()[n / 8] >> (n % 8)) & 1; }
    void Fill(int (*f)(std::uint32_t)) {
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, f(n));
    }
    static int Pattern(std::uint32_t n) { return ((n * 7 + 3) % 5) < 2; }

    std::string WriteJedec() {
        std::ostringstream t;
        t << "\x02\nQP" << CurFileDevice().pinCount << "*\nQF" << Fuses() << "*\nG1*\nF0*\n";
        for (std::uint32_t row = 0; row < Fuses(); row += 32) {
            t << "L" << row << " ";
            for (std::uint32_t k = row; k < std::min(row + 32, Fuses()); ++k) t << (Pattern(k) ? '1' : '0');
            t << "*\n";
        }
        t << "\x03";
        const std::string path = dir.path() + "/in.jed";
        std::ofstream(path, std::ios::binary) << t.str();
        return path;
    }
    // The fuse map of a JEDEC file as one text.
    static std::string FuseText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), fuses;
        std::size_t at = 0;
        while ((at = all.find('L', at)) != std::string::npos) {
            const std::size_t space = all.find(' ', at), star = all.find('*', at);
            if (space == std::string::npos || star == std::string::npos) break;
            for (std::size_t i = space; i < star; ++i)
                if (all[i] == '0' || all[i] == '1') fuses.push_back(all[i]);
            at = star;
        }
        return fuses;
    }
};

class ShiftedGalRoundTrip : public ShiftedGalBench, public ::testing::WithParamInterface<ShiftedCase> {};

TEST_P(ShiftedGalRoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec();
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), Pattern(n)) << "chip fuse " << n;
    EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";

    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), Pattern(n)) << "read fuse " << n;
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::uint32_t array = GetParam().array;
    for (std::uint32_t n = 0; n < array; ++n) ASSERT_EQ(GetBufBit(n), 1) << "a secured array reads 1 at " << n;
    for (std::uint32_t n = array; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), Pattern(n)) << "still readable: " << n;
    Fill(Pattern);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << "the erase frees it";
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Devices, ShiftedGalRoundTrip,
                         ::testing::Values(ShiftedCase{"GAL22V10D", 0, 5808}, ShiftedCase{"GAL22V10D", 8, 5808},
                                           ShiftedCase{"GAL22V10D(PLCC28)", 4, 5808},
                                           ShiftedCase{"GAL20RA10", 0, 3200}, ShiftedCase{"GAL20RA10", 8, 3200},
                                           ShiftedCase{"GAL18V10", 0, 3456}, ShiftedCase{"GAL18V10", 8, 3456},
                                           ShiftedCase{"GAL26CV12", 0, 6344}, ShiftedCase{"GAL26CV12", 5, 6344}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// One fuse cleared in an otherwise intact map lands where the records'
// tables put it.
TEST_F(ShiftedGalBench, SingleFusesLandAtTheirJedecNumbers) {
    struct Row {
        const char* device;
        std::uint32_t fuse;
    };
    // 22V10: row 1 bit 2 is fuse 1 + 44 x 2; the architecture register swaps
    // pairs (its bit 0 is fuse 5809). 20RA10: architecture bits count down
    // from 3209. 18V10: row 35 bit 95 is 35 + 36 x 95.
    const Row rows[] = {{"GAL22V10D", 89},   {"GAL22V10D", 5809}, {"GAL22V10D", 5828}, {"GAL20RA10", 3209},
                        {"GAL20RA10", 3273}, {"GAL18V10", 3455},  {"GAL26CV12", 6367}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.device) + " fuse " + std::to_string(r.fuse));
        Attach(r.device, 0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        Fill([](std::uint32_t) { return 1; });
        SetBufBit(r.fuse, 0);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), n == r.fuse ? 0 : 1) << n;
    }
}

TEST_F(ShiftedGalBench, AStuckFuseFailsAtItsAddress) {
    for (int model : {0, 8}) {
        Attach("GAL22V10D", model);
        ASSERT_EQ(Run(kCmdErase), 1);
        Fill([](std::uint32_t) { return 0; });
        faults->stuckBitAddr = 100;  // fuse 803 stays intact
        faults->stuckBitMask = 0x08;
        EXPECT_EQ(Run(kCmdProgram), model == 0 ? -1 : 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1);
        EXPECT_EQ(OpState.FailAddr, 803u) << "model " << model;
    }
}

TEST_F(ShiftedGalBench, ARefusedSignatureLeavesTheMapAndTheChipAlone) {
    Attach("GAL22V10D", 8);
    faults->wrongId = true;
    Fill([](std::uint32_t n) { return static_cast<int>(n % 3 == 0); });
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Incorrect device ID.")) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(std::all_of(Chip().begin(), Chip().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(ShiftedGalBench, The20RA10WithoutItsUserSignatureLeavesThoseFusesAlone) {
    Attach("GAL20RA10", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    Fill([](std::uint32_t) { return 0; });
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    SubAlgo = 1;
    Fill([](std::uint32_t) { return 1; });
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < 3210; ++n) ASSERT_EQ(GetBufBit(n), 0) << n;
    for (std::uint32_t n = 3210; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), 1) << "not read: " << n;
    SubAlgo = 0;
}

}  // namespace
}  // namespace fennick::test
