// A simulated programmer with a fuse-map device selected: the device, its
// chip, JEDEC files written and read as fuse text, and an ESC confirmed at a
// chosen percentage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"

namespace fennick::test {

class PldBench : public FamilyBench {
protected:
    // The progress display counts fuses against the device's size, as the
    // program wires it.
    void SetUp() override {
        FamilyBench::SetUp();
        savedSize = OpIn().DevSize;
        OpIn().DevSize = &CurDev.Size;
    }
    void TearDown() override {
        OpIn().DevSize = savedSize;
        FamilyBench::TearDown();
    }

    void Attach(const char* device, int model) {
        const DeviceEntry* dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        ASSERT_NE(board->Sock().chip, nullptr);
        svBlankBeforePgm.Set(0);
    }
    std::uint32_t Fuses() const { return CurDev.Size; }
    int ChipFuse(std::uint32_t n) { return (Chip()[n / 8] >> (n % 8)) & 1; }
    void FillMap(int value) {
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, value);
    }

    // A JEDEC file of the device with blown and intact fuses in every row.
    std::string WriteJedec() {
        std::ostringstream t;
        t << "\x02\nQP" << CurFileDevice().pinCount << "*\nQF" << Fuses() << "*\nG0*\nF0*\n";
        for (std::uint32_t row = 0; row < Fuses(); row += 32) {
            t << "L" << row << " ";
            for (std::uint32_t k = row; k < std::min(row + 32, Fuses()); ++k) t << ((k * 7 + 3) % 5 < 2 ? '1' : '0');
            t << "*\n";
        }
        t << "\x03";
        const std::string path = dir.path() + "/in.jed";
        std::ofstream(path, std::ios::binary) << t.str();
        return path;
    }
    // The fuse map of a JEDEC file as one text, whatever its row length.
    static std::string FuseText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string fuses;
        for (std::size_t at = 0; (at = all.find('L', at)) != std::string::npos;) {
            const std::size_t space = all.find(' ', at), star = all.find('*', at);
            if (space == std::string::npos || star == std::string::npos) break;
            for (std::size_t i = space; i < star; ++i)
                if (all[i] == '0' || all[i] == '1') fuses.push_back(all[i]);
            at = star;
        }
        return fuses;
    }
    // A JEDEC file loaded, then erase, blank check, program and verify; the
    // chip holds the map, a read into a map of zeros brings it back and the
    // saved file is the loaded one. The map loaded.
    std::vector<int> JedecRoundTrip() {
        const std::string in = WriteJedec();
        std::uint32_t sum = 0, blown = 0;
        EXPECT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        std::vector<int> map(Fuses());
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) EXPECT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
        FillMap(0);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) EXPECT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
        const std::string out = dir.path() + "/out.jed";
        EXPECT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";
        return map;
    }

    // The same round trip for a chip whose array is not the fuse map:
    // chipHolds checks the chip against the map loaded.
    std::vector<int> JedecRoundTrip(const std::function<void(const std::vector<int>&)>& chipHolds) {
        const std::string in = WriteJedec();
        std::uint32_t sum = 0, blown = 0;
        EXPECT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        std::vector<int> map(Fuses());
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
        EXPECT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        chipHolds(map);
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed part is not blank";
        FillMap(0);
        EXPECT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < Fuses(); ++n) EXPECT_EQ(GetBufBit(n), map[n]) << "read fuse " << n;
        const std::string out = dir.path() + "/out.jed";
        EXPECT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";
        return map;
    }

    // No supply switch closed since the trace was cleared.
    void ExpectNothingSwitchedOn() const {
        for (const auto& e : trace->Events())
            ASSERT_FALSE(e.kind == sim::TraceKind::Switch && e.b) << "a supply was switched on: " << e.text;
    }

    const std::uint32_t* savedSize = nullptr;
};

// ESC confirmed once the bar reaches a percentage.
struct EscAtPercent : RecordingFrontend {
    explicit EscAtPercent(int percent) : at(percent) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent == at) AbortReq = 1;
    }
    int at;
};

}  // namespace fennick::test
