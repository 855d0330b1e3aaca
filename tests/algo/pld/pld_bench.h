// A simulated programmer with a fuse-map device selected: the device, its
// chip, JEDEC files written and read as fuse text, and an ESC confirmed at a
// chosen percentage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/op_inputs.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"
#include "sim/trace.h"

namespace fennick::test {

// The fuse pattern most of the fuse-map tests use: blown and intact fuses in
// every row, shifted by a seed.
inline int SeededFuse(std::uint32_t n, int seed) { return ((n * 7 + static_cast<std::uint32_t>(seed)) % 5) < 2; }

// What a JEDEC file of the tests says besides its fuses: the package pins (0
// leaves the QP field out), the fuse count, the security field (left out
// unless withSecurity) and the fuses a row.
struct JedecShape {
    int pins = 0;
    std::uint32_t fuses = 0;
    int security = 0;
    std::uint32_t rowFuses = 32;
    bool withSecurity = true;
};

// A JEDEC file of that shape, fuse n set where fuse(n) is nonzero, written to
// path. The path.
inline std::string WriteJedecFile(const std::string& path, const JedecShape& shape,
                                  const std::function<int(std::uint32_t)>& fuse) {
    std::ostringstream text;
    text << "\x02\n";
    if (shape.pins) text << "QP" << shape.pins << "*\n";
    text << "QF" << shape.fuses << "*\n";
    if (shape.withSecurity) text << "G" << shape.security << "*\n";
    text << "F0*\n";
    for (std::uint32_t first = 0; first < shape.fuses; first += shape.rowFuses) {
        const std::uint32_t end = std::min(first + shape.rowFuses, shape.fuses);
        std::string row(end - first, '0');
        for (std::uint32_t k = first; k < end; ++k)
            if (fuse(k)) row[k - first] = '1';
        text << "L" << first << " " << row << "*\n";
    }
    text << "\x03";
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
}

// The highest level a supply channel reached, in 0.1 V.
inline int HighestSupplyLevel(const sim::Trace& trace, int channel) {
    int top = 0;
    for (const auto& e : trace.Events())
        if (e.kind == sim::TraceKind::Supply && e.a == channel) top = std::max(top, e.b / 100);
    return top;
}

// A row layout reaches every one of `fuses` fuses exactly once: rows rows of
// bitsOf(row) bits, bit j of a row on fuseOf(row, j).
inline void ExpectRowsCoverFusesOnce(std::uint32_t fuses, int rows, const std::function<int(int)>& bitsOf,
                                     const std::function<int(int, int)>& fuseOf) {
    std::vector<int> hits(fuses, 0);
    for (int row = 0; row < rows; ++row)
        for (int j = 0; j < bitsOf(row); ++j) {
            const int f = fuseOf(row, j);
            ASSERT_GE(f, 0);
            ASSERT_LT(static_cast<std::uint32_t>(f), fuses) << "row " << row << " bit " << j;
            ++hits[static_cast<std::size_t>(f)];
        }
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
}

// A fuse of a row layout worked by hand.
struct RowFuseLiteral {
    int algo, row, bit, fuse;
};
inline void ExpectRowFuses(std::initializer_list<RowFuseLiteral> literals, int (*fuseOf)(int algo, int row, int bit)) {
    for (const RowFuseLiteral& l : literals)
        EXPECT_EQ(fuseOf(l.algo, l.row, l.bit), l.fuse) << l.algo << " row " << l.row << " bit " << l.bit;
}

// ESC confirmed at the first report at or past a percentage: for walks whose
// fuses need not come in order.
struct EscFromPercent : RecordingFrontend {
    explicit EscFromPercent(int percent) : at(percent) { answers.assign(8, true); }
    void SetProgress(int percent) override {
        RecordingFrontend::SetProgress(percent);
        if (percent >= at && !asked) AbortReq = 1, asked = true;
    }
    int at;
    bool asked = false;
};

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
        return JedecRoundTrip([this](const std::vector<int>& map) {
            for (std::uint32_t n = 0; n < Fuses(); ++n) EXPECT_EQ(ChipFuse(n), map[n]) << "chip fuse " << n;
        });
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

    // The device's JEDEC file in.jed in the bench folder, fuse n from fuse(n):
    // its security field `security`, rows of `rowFuses`.
    std::string WriteJedecOf(const std::function<int(std::uint32_t)>& fuse, int security = 0,
                             std::uint32_t rowFuses = 32) {
        return WriteJedecFile(dir.path() + "/in.jed", {CurFileDevice().pinCount, Fuses(), security, rowFuses}, fuse);
    }
    // A JEDEC file loaded, erased and programmed into the part, the map turned
    // over and read back: the saved file is the loaded one.
    void ExpectFileComesBack(const std::string& in, const std::function<int(std::uint32_t)>& fuse) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, 1 - fuse(f));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string out = dir.path() + "/out.jed";
        ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in));
    }
    // A fuse stuck at its erased level: programming a map of zeros fails at
    // its number, and the log names it in the line given.
    void ExpectStuckFuseFailsAt(std::uint32_t fuse, const char* failLine) {
        faults->stuckBitAddr = fuse / 8;
        faults->stuckBitMask = 1u << (fuse % 8);
        FillMap(0);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        EXPECT_EQ(OpState.FailAddr, fuse);
        EXPECT_TRUE(ui.LogHas(failLine)) << ui.LogText();
    }
    // Security set on a part that holds map: no check follows, the first
    // arrayFuses fuses read 1 and the rest as programmed, the part does not
    // verify, and the erase frees it (secured(): the model's security cell).
    void ExpectSecurityHoldsUntilErased(const std::vector<int>& map, std::uint32_t arrayFuses,
                                        const std::function<bool()>& secured) {
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_TRUE(secured());
        FillMap(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t n = 0; n < arrayFuses; ++n) ASSERT_EQ(GetBufBit(n), 1) << n;
        for (std::uint32_t n = arrayFuses; n < Fuses(); ++n) ASSERT_EQ(GetBufBit(n), map[n]) << n;
        for (std::uint32_t n = 0; n < Fuses(); ++n) SetBufBit(n, map[n]);
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part does not verify";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_FALSE(secured()) << "the erase frees it";
    }
    // A JEDEC file loaded into map (the fuses it set), then erase, a blank
    // check where asked, program and verify.
    void LoadAndProgram(const std::string& in, std::vector<int>& map, bool blankCheck) {
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(in, CurFileDevice(), sum, blown), 1) << ui.LogText();
        map.assign(Fuses(), 0);
        for (std::uint32_t n = 0; n < Fuses(); ++n) map[n] = GetBufBit(n);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        if (blankCheck) {
            EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        }
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    }
    // A programmed part: the blank check fails at a fuse the map programs,
    // and the part read into a map of zeros saves as the loaded file in.
    void ExpectProgrammedPartReadsBackAs(const std::string& in, const std::vector<int>& map) {
        EXPECT_EQ(Run(kCmdBlankCheck), -1);
        EXPECT_EQ(map[OpState.FailAddr], 1);
        FillMap(0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const std::string out = dir.path() + "/out.jed";
        ASSERT_EQ(SaveJedFile(out, CurFileDevice(), ""), 1);
        EXPECT_EQ(FuseText(out), FuseText(in)) << "the saved fuse map is the loaded one";
    }
    // Whether a log line from line `from` on holds the text.
    bool LoggedSince(std::size_t from, const char* text) const {
        for (std::size_t i = from; i < ui.log.size(); ++i)
            if (ui.log[i].find(text) != std::string::npos) return true;
        return false;
    }
    // Strobe pulses taken with program/verify high: their widths in
    // microseconds, in order.
    std::vector<std::uint64_t> StrobeWidthsWhileWriting(int strobe, int progVerify) const {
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
    // The trace since it was cleared as one number (events, their times,
    // pins, levels and texts): a test records it for a sequence that must
    // not change by one step.
    std::uint64_t TraceFingerprint() const {
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](std::uint64_t v) {
            for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
        };
        for (const auto& e : trace->Events()) {
            mix(e.timeUs);
            mix(static_cast<std::uint64_t>(e.kind));
            mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.a)));
            mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.b)));
            for (char c : e.text) mix(static_cast<unsigned char>(c));
        }
        return h;
    }
    // The highest level a supply channel reached in the bench's trace.
    int TopSupplyLevel(int channel) const { return HighestSupplyLevel(*trace, channel); }
};

// The bench's static helpers for code outside a bench test.
struct PldFiles : PldBench {
    using PldBench::FuseText;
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

// A chip one of whose cells never leaves the erased level: the wrapped
// model, with the fuse set again after every change of the pins. Seated in
// one socket of the eight-socket board, it fails that socket alone.
class StuckCellChip : public sim::ChipModel {
public:
    StuckCellChip(std::unique_ptr<sim::ChipModel> inner, std::uint32_t fuse) : inner_(std::move(inner)), fuse_(fuse) {}
    void PinsChanged(sim::SocketPins& s) override {
        inner_->PinsChanged(s);
        Array()[fuse_ / 8] |= static_cast<std::uint8_t>(1u << (fuse_ % 8));
    }
    std::vector<std::uint8_t>& Array() override { return inner_->Array(); }
    sim::ProbePins Probe() const override { return inner_->Probe(); }
    void SeatInSocket(int socket, int sockets) override { inner_->SeatInSocket(socket, sockets); }

private:
    std::unique_ptr<sim::ChipModel> inner_;
    std::uint32_t fuse_;
};

}  // namespace fennick::test
