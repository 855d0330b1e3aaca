// The T87C5111 protocol as the pins carry it, on both kinds of programmer:
// the decoded trace shows the mode entries and the clocked frames (address
// high at a block and at the range's first byte, address low, data, blank
// bytes skipped), the configuration byte written only after a good loop,
// reads decoded through the encryption table, and the refusals that power
// nothing.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "sim/chip_model.h"
#include "sim/trace.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// The DIP24 wiring.
constexpr int kRst = 20, kDoA = 31, kDoB = 32, kClock = 22, kStrobe = 25, kFrame = 15;
constexpr std::array<int, 2> kOps{29, 28};
constexpr std::array<int, 5> kModes{28, 15, 13, 34, 33};

struct Frame {
    char kind;  // 'W' a written byte, 'R' a read frame
    int op, value;
    bool operator==(const Frame&) const = default;
};
struct Decoded {
    std::vector<int> entries;  // mode codes of the entries in order
    std::vector<Frame> frames;
    int pulses = 0;  // programming strobes
};

// Decodes the pin events: an entry's mode is on the mode lines when reset
// falls the second time; a frame starts as the frame line falls, its op is
// taken at the first clock, its bit pairs at clocks 3 to 6 (bit i of each
// half at clock 3 + i); a frame whose line is back high by then was written.
Decoded Decode(const sim::Trace& t) {
    std::map<int, int> level;
    Decoded d;
    bool inFrame = false, marker = false;
    int edges = 0, op = 0, value = 0;
    auto lv = [&](int pin) { return level.count(pin) && level[pin] == 1 ? 1 : 0; };
    bool vpp = false;
    for (const auto& e : t.Events()) {
        if (e.kind == sim::TraceKind::Switch && e.a == kRst && e.text == "vpp") vpp = e.b != 0;
        if (e.kind != sim::TraceKind::Pin) continue;
        const int before = level.count(e.a) ? level[e.a] : -1;
        level[e.a] = e.b;
        if (e.a == kRst && before == 1 && e.b == 0) {
            int mode = 0;
            for (std::size_t i = 0; i < kModes.size(); ++i) mode |= lv(kModes[i]) << i;
            if (mode == 0x0A) {
                marker = true;
            } else if (marker) {
                d.entries.push_back(mode);
                marker = false;
            }
        }
        if (e.a == kStrobe && before == 0 && e.b == 1 && vpp) ++d.pulses;
        if (e.a == kFrame && before == 1 && e.b == 0) {
            inFrame = true;
            edges = op = value = 0;
        }
        if (e.a == kClock && before == 0 && e.b == 1 && inFrame) {
            ++edges;
            if (edges == 1) op = lv(kOps[0]) | lv(kOps[1]) << 1;
            if (edges >= 3 && edges <= 6) {
                const int i = edges - 3;
                value |= lv(kDoA) << (i + 4) | lv(kDoB) << i;
            }
            if (edges == 6) {
                d.frames.push_back({lv(kFrame) ? 'W' : 'R', op, lv(kFrame) ? value : 0});
                inFrame = false;
            }
        }
    }
    return d;
}

bool Contains(const std::vector<Frame>& all, const std::vector<Frame>& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

bool AnySwitchOn(const sim::Trace& t) {
    return std::any_of(t.Events().begin(), t.Events().end(),
                       [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
}

// A part in the socket that answers every read frame with one fixed byte on
// the data-in pin, most significant bit first: a bit after each of the
// frame's clocks 2 to 9 (the first carries the op).
class Answerer : public sim::ChipModel {
public:
    explicit Answerer(std::uint8_t answer) : answer_(answer) {}
    void PinsChanged(sim::SocketPins& s) override {
        const int frame = s.DrivenLevel(kFrame) == 0 ? 0 : 1;
        const int clock = s.DrivenLevel(kClock) == 1 ? 1 : 0;
        if (frame == 0 && lastFrame_ == 1) edges_ = 0;
        if (frame == 0 && clock == 1 && lastClock_ == 0) ++edges_;
        lastFrame_ = frame;
        lastClock_ = clock;
        const bool readFrame = frame == 0 && s.DrivenLevel(kOps[0]) == 0 && s.DrivenLevel(kOps[1]) == 0;
        int level = -1;
        if (Powered(s) && readFrame && edges_ >= 2 && edges_ <= 9) level = (answer_ >> (9 - edges_)) & 1;
        s.Drive(kDi, level);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    static bool Powered(sim::SocketPins& s) {
        for (int p = 2; p <= 48; ++p)
            if (s.Millivolts(p) >= 4000 && s.Millivolts(p) <= 6000) return true;
        return false;
    }
    static constexpr int kDi = 33;
    std::uint8_t answer_;
    int edges_ = 0, lastFrame_ = 1, lastClock_ = 0;
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(16, 0xFF);
};

class T87c5111 : public FamilyBench {
protected:
    void Use(int model) {
        for (const DeviceEntry& dev : DeviceList)
            if (dev.Name == "T87C5111" && dev.PinStyle == 6) {
                ASSERT_TRUE(FamilyBench::Use(dev, model, true)) << ui.LogText();
                svInsertTest.Set(0);
                svIdCheck.Set(0);
                // The socket is empty: no blank check or verify around the steps.
                svBlankBeforePgm.Set(0);
                svVfyAfterPgm.Set(0);
                svVfyAfterRd.Set(0);
                svEncMode.Set(0);
                svT87C5111Cfg.Set(0xFF);
                return;
            }
        FAIL() << "no T87C5111 row in DIP24";
    }
};

// Program over a block boundary from inside a block: the code entry, address
// high at the first byte and at 200h, each byte as address low and data with
// one strobe, a blank byte skipped; then the configuration entry with its
// one byte (fixed bits set), only when an option is requested.
TEST_F(T87c5111, ProgramFramesAndTheConfigurationByteAfterAGoodLoop) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        FillBuf(0, 0x7FF, 0xFF);
        SetBufByte(0x1FE, 0x11);
        SetBufByte(0x200, 0x22);
        SetBufByte(0x201, 0x33);
        ChipStart = BufStart = 0x1FE;
        ChipEnd = BufEnd = 0x201;
        svT87C5111Cfg.Set(0xFD);  // OSCC_OFF programmed
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const Decoded d = Decode(*trace);
        EXPECT_EQ(d.entries, (std::vector<int>{1, 27}));
        EXPECT_TRUE(Contains(d.frames, {{'W', 1, 0x01},
                                        {'W', 2, 0xFE},
                                        {'W', 0, 0x11},
                                        {'W', 1, 0x02},
                                        {'W', 2, 0x00},
                                        {'W', 0, 0x22},
                                        {'W', 2, 0x01},
                                        {'W', 0, 0x33}}));
        EXPECT_EQ(d.frames.back(), (Frame{'W', 0, 0xFD}));
        EXPECT_EQ(d.pulses, 4);
        // No option requested: no configuration entry.
        svT87C5111Cfg.Set(0xFF);
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(Decode(*trace).entries, (std::vector<int>{1}));
    }
}

// A loop the user stops writes no configuration byte.
TEST_F(T87c5111, AnAbortedLoopWritesNoConfigurationByte) {
    Use(4);
    FillBuf(0, 0x7FF, 0x5A);
    svT87C5111Cfg.Set(0xFD);
    EscOnProgress esc;
    SetFrontend(&esc);
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), kUserBreak) << esc.LogText();
    SetFrontend(&ui);
    EXPECT_EQ(Decode(*trace).entries, (std::vector<int>{1}));
}

// Reads: address frames then a read frame a byte; with encryption mode on,
// each byte comes back as NOT(raw XOR key) by its own address (an all-FFh
// table gives the raw bytes); a read of type 2 reads the configuration byte
// of the chip being read in its own entry.
TEST_F(T87c5111, ReadsAreDecodedThroughTheTableOnBothTransports) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        ChipStart = BufStart = 0x0FE;
        ChipEnd = BufEnd = 0x101;
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        const Decoded d = Decode(*trace);
        EXPECT_EQ(d.entries, (std::vector<int>{1, 23, 7}));
        EXPECT_TRUE(Contains(d.frames, {{'W', 1, 0x00},
                                        {'W', 2, 0xFE},
                                        {'R', 0, 0},
                                        {'W', 2, 0xFF},
                                        {'R', 0, 0},
                                        {'W', 1, 0x01},
                                        {'W', 2, 0x00},
                                        {'R', 0, 0}}));
        std::array<std::uint8_t, 4> raw{};
        for (std::uint32_t i = 0; i < raw.size(); ++i) raw[i] = GetBufByte(0x0FE + i);
        std::fill(std::begin(EncTable), std::end(EncTable), 0xFF);
        svEncMode.Set(1);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t i = 0; i < raw.size(); ++i) EXPECT_EQ(GetBufByte(0x0FE + i), raw[i]);
        EncTable[0x0FF % pg.EncSize] = 0x3C;
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(GetBufByte(0x0FF), static_cast<std::uint8_t>(~(raw[1] ^ 0x3C)));
        EXPECT_EQ(GetBufByte(0x0FE), raw[0]);
    }
}

// One cell programmed and read back through a part that answers with it:
// the code entry for both, the byte stored at its own address, the socket
// unpowered after each.
TEST_F(T87c5111, AProgrammedCellReadsBack) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        Use(model);
        faults->emptySocket = false;
        board->InsertChip(CurDevName, std::make_unique<Answerer>(0xA7), "");
        FillBuf(0, 0x7FF, 0xFF);
        SetBufByte(0x123, 0xA7);
        ChipStart = BufStart = 0x123;
        ChipEnd = BufEnd = 0x123;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_TRUE(Contains(Decode(*trace).frames, {{'W', 1, 0x01}, {'W', 2, 0x23}, {'W', 0, 0xA7}}));
        EXPECT_FALSE(board->AnySupplyOn());
        SetBufByte(0x123, 0);
        trace->Clear();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        EXPECT_EQ(Decode(*trace).entries.front(), 1);
        EXPECT_EQ(GetBufByte(0x123), 0xA7);
        EXPECT_FALSE(board->AnySupplyOn());
    }
}

// Security with no lock bit requested powers nothing; a level that does not
// read back fails; a package without a wiring is refused before any supply.
TEST_F(T87c5111, SecurityAndRefusals) {
    Use(0);
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), 1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    svT87C5111Cfg.Set(0x7F);  // security level 1
    trace->Clear();
    EXPECT_EQ(Run(kCmdSecurity), -1) << ui.LogText();
    EXPECT_EQ(Decode(*trace).entries, (std::vector<int>{3, 23, 7}));
    CurDev.PinStyle = 21;
    trace->Clear();
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_FALSE(AnySwitchOn(*trace));
    EXPECT_TRUE(ui.LogHas("no pin map for a 40-pin package")) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
