// The ATF750C record on simulated programmers with the long-row model in the
// socket: a JEDEC file to the chip and back, security refusing every entry
// but the erase that frees it, the signature text deciding refusals and
// widths, the buffer clearing by variant, a stuck fuse, the user's break,
// the record's own pulse sequence and the fuse map.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/pld/atf750c.h"
#include "buffer/data_files.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chips/atf_long_row.h"

namespace fennick::test {
namespace {

constexpr int kStrobe24 = 25, kProgVerify24 = 15;
constexpr std::uint32_t kNoCell = 14394;

class Atf750Bench : public FamilyBench {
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
    void Seat(const char* chip, const char* text) {
        sim::AtfLongRowChip row = *sim::FindAtfLongRowChip(chip);
        row.signature = text;
        board->Sock().chip = sim::MakeAtfLongRowChip(row);
    }

    std::uint32_t Fuses() const { return CurDev.Size; }
    int ChipFuse(std::uint32_t n) { return (Chip()[n / 8] >> (n % 8)) & 1; }
    bool Secured() { return Chip().back() != 0xFF; }

    // Fuse 14394 lies between the two architecture runs and has no cell: the
    // files keep it 0.
    static int Pattern(std::uint32_t n, int seed) {
        return n != kNoCell && ((n * 7 + static_cast<std::uint32_t>(seed)) % 5) < 2;
    }

    std::string WriteJedec(int seed) {
        std::ostringstream t;
        t << "\x02\nQP" << CurFileDevice().pinCount << "*\nQF" << Fuses() << "*\nG0*\nF0*\n";
        for (std::uint32_t row = 0; row < Fuses(); row += 32) {
            t << "L" << row << " ";
            for (std::uint32_t k = row; k < std::min(row + 32, Fuses()); ++k) t << (Pattern(k, seed) ? '1' : '0');
            t << "*\n";
        }
        t << "\x03";
        const std::string path = dir.path() + "/in.jed";
        std::ofstream(path, std::ios::binary) << t.str();
        return path;
    }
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

    // Strobe pulses taken with program/verify high: their widths in microseconds.
    std::vector<std::uint64_t> WritePulses(int strobe, int progVerify) const {
        std::vector<std::uint64_t> out;
        std::uint64_t fell = 0;
        bool low = false, writing = false;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == progVerify) writing = e.b == 1;
            if (e.a != strobe) continue;
            if (e.b == 0 && !low) fell = e.timeUs, low = writing;
            if (e.b == 1 && low) out.push_back(e.timeUs - fell), low = false;
        }
        return out;
    }
    int HighestSupply(int channel) const {
        int top = 0;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Supply && e.a == channel) top = std::max(top, e.b / 100);
        return top;
    }
};

struct Atf750Case {
    const char* device;
    int model;
};

class Atf750RoundTrip : public Atf750Bench, public ::testing::WithParamInterface<Atf750Case> {};

TEST_P(Atf750RoundTrip, AJedecFileGoesToTheChipAndBackAndSecurityHoldsUntilErased) {
    Attach(GetParam().device, GetParam().model);
    const std::string in = WriteJedec(3);
    std::uint32_t sum = 0, blown = 0;
    ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
    std::vector<int> map(Fuses());
    for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t n = 0; n < Fuses(); ++n)
        if (n != kNoCell) {
            ASSERT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
        }

    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n == kNoCell ? 0 : 1 - map[n]);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string out = dir.path() + "/out.jed";
    ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
    EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_TRUE(Secured());
    for (int command : {kCmdRead, kCmdProgram, kCmdSecurity}) {
        const std::vector<std::uint8_t> before = Chip();
        ui.log.clear();
        EXPECT_EQ(Run(command), -1) << "a secured part is refused: " << command;
        EXPECT_TRUE(ui.LogHas("Device is secured.")) << ui.LogText();
        EXPECT_EQ(Chip(), before);
    }
    for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << "the refused read left the map";

    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    EXPECT_FALSE(Secured()) << "the erase frees it";
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, Atf750RoundTrip,
                         ::testing::Values(Atf750Case{"ATF750C", 0}, Atf750Case{"ATF750C", 8},
                                           Atf750Case{"ATF750C(PLCC28)", 0}, Atf750Case{"ATF750C(PLCC28)", 4},
                                           Atf750Case{"ATF750CL", 1}, Atf750Case{"ATF750LVC", 5},
                                           Atf750Case{"ATF750LVCL", 6}),
                         [](const auto& info) {
                             std::string n =
                                 std::string(info.param.device) + "_model" + std::to_string(info.param.model);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(Atf750Bench, TheSignatureTextDecidesRefusalsAndWidths) {
    struct Row {
        const char* text;
        int subAlgo;
        int command, result;
        std::uint64_t firstPulseMs = 0;  // 0: not checked
    };
    const Row rows[] = {
        {"001FV750C000", 3, kCmdProgram, 1, 10},  {"001FV750LVZ3", 3, kCmdProgram, 1, 20},
        {"001FV750LVZ3", 3, kCmdErase, 1, 100},   {"001FV750CL03", 3, kCmdErase, 1, 100},
        {"001FV750LVC0", 3, kCmdErase, 1, 50},    {"001FV750CL00", 2, kCmdRead, -1},
        {"001FV750CL00", 2, kCmdErase, -1},       {"001FV750C000", 2, kCmdProgram, 1, 10},
        {"001FV750C001", 3, kCmdRead, -1},        {"001FV22VC000", 3, kCmdErase, -1},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 3, kCmdRead, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " SubAlgo " + std::to_string(r.subAlgo));
        Attach("ATF750C", 0);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        Seat("ATF750C", r.text);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, Pattern(n, 1));
        const std::vector<std::uint8_t> before = Chip();
        trace->Clear();
        ui.log.clear();
        EXPECT_EQ(Run(r.command), r.result) << ui.LogText();
        EXPECT_EQ(ui.LogHas("Incorrect device ID."), r.result == -1) << ui.LogText();
        if (r.result == -1) {
            EXPECT_EQ(Chip(), before) << "a refused chip is not touched";
        }
        if (r.firstPulseMs) {
            const auto pulses = WritePulses(kStrobe24, kProgVerify24);
            ASSERT_FALSE(pulses.empty());
            EXPECT_GE(pulses.front(), r.firstPulseMs * 1000);
            EXPECT_LT(pulses.front(), r.firstPulseMs * 1000 + 1500);
        }
    }
}

// Pulses per operation on a parallel and a USB model: 85 array rows, the
// single fuses at 0 in the buffer, seven architecture rows; the erase's three
// pulses around two zero passes; the edit level raised only to write.
TEST_F(Atf750Bench, TheRecordKeepsItsOwnPulseSequence) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ATF750C", model);
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        trace->Clear();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(WritePulses(kStrobe24, kProgVerify24).size(), 3u + 2u * (85u + 7u));
        EXPECT_EQ(HighestSupply(2), 125);
        for (const auto& [f14499, f14500, pulses] : {std::tuple{1, 1, 92u}, std::tuple{0, 1, 93u},
                                                     std::tuple{1, 0, 93u}, std::tuple{0, 0, 94u}}) {
            SetBufBit(14499, f14499);
            SetBufBit(14500, f14500);
            trace->Clear();
            ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
            EXPECT_EQ(WritePulses(kStrobe24, kProgVerify24).size(), pulses);
            EXPECT_EQ(ChipFuse(14499), f14499);
            EXPECT_EQ(ChipFuse(14500), f14500);
        }
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_TRUE(WritePulses(kStrobe24, kProgVerify24).empty());
        EXPECT_EQ(HighestSupply(2), 110) << "reading stays at the edit level";
        trace->Clear();
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(WritePulses(kStrobe24, kProgVerify24).size(), 1u);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
}

TEST_F(Atf750Bench, AStuckFuseFailsTheVerifyAtItsJedecNumber) {
    Attach("ATF750C", 0);
    ASSERT_EQ(Run(kCmdErase), 1);
    for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
    faults->stuckBitAddr = 8825 / 8;  // bit 105 of row 5: column 85
    faults->stuckBitMask = 1u << (8825 % 8);
    EXPECT_EQ(Run(kCmdProgram), -1) << "the verify after programming finds it";
    EXPECT_EQ(OpState.FailAddr, 8825u);
}

// The device entry's variant clears fuses of the buffer before every operation.
TEST_F(Atf750Bench, TheVariantClearsItsFusesOfTheBuffer) {
    struct Row {
        int subAlgo;
        std::uint32_t first, last;  // cleared; first 0: none
    };
    const Row rows[] = {{0, 14395, 14500}, {4, 14395, 14500}, {1, 14435, 14500}, {5, 14435, 14500},
                        {2, 14499, 14499}, {6, 14499, 14499}, {3, 0, 0},         {7, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subAlgo);
        Attach("ATF750C", 8);
        SubAlgo = static_cast<std::uint8_t>(r.subAlgo);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t n = 14300; n < Fuses(); ++n) {
            const int expected = r.first && n >= r.first && n <= r.last ? 0 : 1;
            ASSERT_EQ(GetBufBit(n), expected) << "buffer " << n;
            ASSERT_EQ(ChipFuse(n), expected) << "chip " << n;
        }
    }
}

// ESC confirmed once the bar reaches a percentage.
struct Atf750AbortAt : RecordingFrontend {
    explicit Atf750AbortAt(int percent) : at(percent) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent == at) AbortReq = 1;
    }
    int at;
};

TEST_F(Atf750Bench, AnAbortStopsReadAndProgramAndARefusedReadLeavesTheMap) {
    for (int model : {0, 8}) {
        SCOPED_TRACE(model);
        Attach("ATF750C", model);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 0);
        {
            Atf750AbortAt esc(30);
            EXPECT_EQ(Run(kCmdProgram), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        // 30 % falls inside row 0, whose bits reach columns up to 170.
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(ChipFuse(n), 1) << "no pulse came: " << n;
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();  // every fuse 0 on the chip
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, 1);
        {
            Atf750AbortAt esc(30);
            EXPECT_EQ(Run(kCmdRead), 3) << esc.LogText();
            EXPECT_TRUE(esc.LogHas("User break.")) << esc.LogText();
        }
        EXPECT_EQ(GetBufBit(0), 0) << "row 0 was read";
        EXPECT_EQ(GetBufBit(83), 1) << "row 83 was not: the map keeps its fuse";
        EXPECT_EQ(GetBufBit(14500), 1);

        faults->wrongId = true;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, n % 3 == 0);
        EXPECT_EQ(Run(kCmdRead), -1);
        for (std::uint32_t n = 0; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), n % 3 == 0 ? 1 : 0) << n;
        faults->wrongId = false;
    }
}

// Rows 0 .. 84, the single fuses and the architecture rows reach every fuse
// 0 .. 14500 once but 14394; positions worked by hand from the row table.
TEST(Atf750Rows, TheRowsCoverTheFuseMapOnce) {
    std::vector<int> hits(14501, 0);
    for (int r = 0; r <= 84; ++r)
        for (int m = 0; m < 171; ++m)
            if (const auto f = Atf750CRowFuse(r, m)) {
                ASSERT_LT(*f, hits.size()) << r << " " << m;
                ++hits[*f];
            }
    for (int i = 0; i < 7; ++i)
        for (int v = 0; v < 10; ++v) {
            ASSERT_LT(Atf750CArchFuse(i, v), hits.size());
            ++hits[Atf750CArchFuse(i, v)];
        }
    ++hits[14499];
    ++hits[14500];
    for (std::size_t n = 0; n < hits.size(); ++n) EXPECT_EQ(hits[n], n == kNoCell ? 0 : 1) << n;
    EXPECT_EQ(Atf750CRowFuse(5, 84), 84u * 84 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 85), 84u * 105 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 105), 84u * 85 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 106), 84u * 124 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 157), 84u * 169 + 5);
    EXPECT_EQ(Atf750CRowFuse(5, 170), 84u * 170 + 5);
    EXPECT_EQ(Atf750CRowFuse(83, 170), 14363u);
    EXPECT_FALSE(Atf750CRowFuse(84, 106));
    EXPECT_EQ(Atf750CRowFuse(84, 107), 14435u);
    EXPECT_EQ(Atf750CRowFuse(84, 170), 14498u);
    EXPECT_EQ(Atf750CArchFuse(0, 0), 14364u);
    EXPECT_EQ(Atf750CArchFuse(2, 9), 14393u);
    EXPECT_EQ(Atf750CArchFuse(3, 0), 14395u);
    EXPECT_EQ(Atf750CArchFuse(6, 9), 14434u);
}

}  // namespace
}  // namespace fennick::test
