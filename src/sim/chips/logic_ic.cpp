// Standard logic ICs of the 74 series in DIP packages: gates, inverters,
// three-state buffers and D flip-flops, one row a part with its data-sheet
// pinout. A part works from 4.5 V to 5.5 V on its VCC pin with its ground pin
// at 0 V; an open input reads high, as on TTL. Outputs follow the inputs at
// once; a flip-flop takes D on a rising clock edge while preset and clear are
// both high. Above 7 V the part is harmed. It keeps no array.
#include <algorithm>
#include <array>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

enum class Op { Nand, And, Nor, Or, Xor, Not, BufferOeLow, BufferOeHigh, DFlipFlop };

// One element of the part. Gates: inputs in[0..count), output out. Buffers:
// in[0] data, in[1] output enable. Flip-flops: in = D, clock, preset (low
// active), clear (low active); out Q, outBar Q with a bar.
struct Element {
    Op op;
    std::array<int, 4> in;
    int count;
    int out;
    int outBar = 0;
};

struct LogicPart {
    const char* name;
    int pins, vcc, gnd;
    std::span<const Element> elements;
};

constexpr Element Gate2(Op op, int a, int b, int y) { return {op, {a, b, 0, 0}, 2, y}; }

// Quad two-input gates: 1A 1B 1Y, 2A 2B 2Y, 3Y 3A 3B, 4Y 4A 4B.
constexpr Element kQuadNand[] = {Gate2(Op::Nand, 1, 2, 3), Gate2(Op::Nand, 4, 5, 6), Gate2(Op::Nand, 9, 10, 8),
                                 Gate2(Op::Nand, 12, 13, 11)};
constexpr Element kQuadAnd[] = {Gate2(Op::And, 1, 2, 3), Gate2(Op::And, 4, 5, 6), Gate2(Op::And, 9, 10, 8),
                                Gate2(Op::And, 12, 13, 11)};
constexpr Element kQuadOr[] = {Gate2(Op::Or, 1, 2, 3), Gate2(Op::Or, 4, 5, 6), Gate2(Op::Or, 9, 10, 8),
                               Gate2(Op::Or, 12, 13, 11)};
constexpr Element kQuadXor[] = {Gate2(Op::Xor, 1, 2, 3), Gate2(Op::Xor, 4, 5, 6), Gate2(Op::Xor, 9, 10, 8),
                                Gate2(Op::Xor, 12, 13, 11)};
// The NOR's outputs come first: 1Y 1A 1B, 2Y 2A 2B, 3A 3B 3Y, 4A 4B 4Y.
constexpr Element kQuadNor[] = {Gate2(Op::Nor, 2, 3, 1), Gate2(Op::Nor, 5, 6, 4), Gate2(Op::Nor, 8, 9, 10),
                                Gate2(Op::Nor, 11, 12, 13)};
// Hex inverter: 1A 1Y 2A 2Y 3A 3Y, 4Y 4A 5Y 5A 6Y 6A.
constexpr Element kHexInverter[] = {{Op::Not, {1}, 1, 2}, {Op::Not, {3}, 1, 4},   {Op::Not, {5}, 1, 6},
                                    {Op::Not, {9}, 1, 8}, {Op::Not, {11}, 1, 10}, {Op::Not, {13}, 1, 12}};
// Triple three-input gates: 1A 1B 2A 2B 2C 2Y, 3Y 3A 3B 3C 1Y 1C.
constexpr Element kTripleNand[] = {
    {Op::Nand, {1, 2, 13}, 3, 12}, {Op::Nand, {3, 4, 5}, 3, 6}, {Op::Nand, {9, 10, 11}, 3, 8}};
constexpr Element kTripleNor[] = {
    {Op::Nor, {1, 2, 13}, 3, 12}, {Op::Nor, {3, 4, 5}, 3, 6}, {Op::Nor, {9, 10, 11}, 3, 8}};
// Dual four-input NAND: 1A 1B nc 1C 1D 1Y, 2Y 2A 2B nc 2C 2D.
constexpr Element kDualNand4[] = {{Op::Nand, {1, 2, 4, 5}, 4, 6}, {Op::Nand, {9, 10, 12, 13}, 4, 8}};
// Dual D flip-flop: 1CLR 1D 1CLK 1PRE 1Q 1Q-bar, 2Q-bar 2Q 2PRE 2CLK 2D 2CLR.
constexpr Element kDualD[] = {{Op::DFlipFlop, {2, 3, 4, 1}, 4, 5, 6}, {Op::DFlipFlop, {12, 11, 10, 13}, 4, 9, 8}};
// Quad three-state buffers: 1OE 1A 1Y, 2OE 2A 2Y, 3Y 3A 3OE, 4Y 4A 4OE.
constexpr Element kQuadBufferLow[] = {{Op::BufferOeLow, {2, 1}, 2, 3},
                                      {Op::BufferOeLow, {5, 4}, 2, 6},
                                      {Op::BufferOeLow, {9, 10}, 2, 8},
                                      {Op::BufferOeLow, {12, 13}, 2, 11}};
constexpr Element kQuadBufferHigh[] = {{Op::BufferOeHigh, {2, 1}, 2, 3},
                                       {Op::BufferOeHigh, {5, 4}, 2, 6},
                                       {Op::BufferOeHigh, {9, 10}, 2, 8},
                                       {Op::BufferOeHigh, {12, 13}, 2, 11}};
// Octal buffer in two groups of four: 1OE on pin 1 drives 1Y1..1Y4 (pins
// 18, 16, 14, 12) from 1A1..1A4 (2, 4, 6, 8); 2OE on pin 19 drives 2Y1..2Y4
// (9, 7, 5, 3) from 2A1..2A4 (11, 13, 15, 17).
constexpr Element kOctalBuffer[] = {{Op::BufferOeLow, {2, 1}, 2, 18},  {Op::BufferOeLow, {4, 1}, 2, 16},
                                    {Op::BufferOeLow, {6, 1}, 2, 14},  {Op::BufferOeLow, {8, 1}, 2, 12},
                                    {Op::BufferOeLow, {11, 19}, 2, 9}, {Op::BufferOeLow, {13, 19}, 2, 7},
                                    {Op::BufferOeLow, {15, 19}, 2, 5}, {Op::BufferOeLow, {17, 19}, 2, 3}};

constexpr LogicPart kParts[] = {
    {"74LS00", 14, 14, 7, kQuadNand},       {"74LS02", 14, 14, 7, kQuadNor},
    {"74LS04", 14, 14, 7, kHexInverter},    {"74LS08", 14, 14, 7, kQuadAnd},
    {"74LS10", 14, 14, 7, kTripleNand},     {"74LS20", 14, 14, 7, kDualNand4},
    {"74LS27", 14, 14, 7, kTripleNor},      {"74LS32", 14, 14, 7, kQuadOr},
    {"74LS74", 14, 14, 7, kDualD},          {"74LS86", 14, 14, 7, kQuadXor},
    {"74LS125", 14, 14, 7, kQuadBufferLow}, {"74LS126", 14, 14, 7, kQuadBufferHigh},
    {"74LS244", 20, 20, 10, kOctalBuffer},
};

constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccHarmMv = 7000;

class LogicIc : public ChipModel {
public:
    explicit LogicIc(const LogicPart& part) : part_(part) {}

    std::vector<std::uint8_t>& Array() override { return none_; }
    ProbePins Probe() const override { return {part_.pins, {part_.gnd}, {part_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(part_.vcc));
        if (vcc > kVccHarmMv && !harmed_) {
            harmed_ = true;
            s.Damage(std::string(part_.name) + ": VCC above 7 V");
        }
        const bool powered = s.Millivolts(Sock(part_.gnd)) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        for (std::size_t i = 0; i < part_.elements.size(); ++i) {
            const Element& e = part_.elements[i];
            if (!powered) {
                s.Drive(Sock(e.out), -1);
                if (e.outBar) s.Drive(Sock(e.outBar), -1);
                lastClock_[i] = -1;
                continue;
            }
            if (e.op == Op::DFlipFlop) {
                FlipFlop(s, e, i);
                continue;
            }
            s.Drive(Sock(e.out), Output(s, e));
        }
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, part_.pins); }
    int In(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }

    int Output(SocketPins& s, const Element& e) const {
        int all = 1, any = 0, parity = 0;
        for (int k = 0; k < e.count; ++k) {
            const int v = In(s, e.in[static_cast<std::size_t>(k)]);
            all &= v;
            any |= v;
            parity ^= v;
        }
        switch (e.op) {
            case Op::Nand:
                return !all;
            case Op::And:
                return all;
            case Op::Nor:
                return !any;
            case Op::Or:
                return any;
            case Op::Xor:
                return parity;
            case Op::Not:
                return !In(s, e.in[0]);
            case Op::BufferOeLow:
                return In(s, e.in[1]) == 0 ? In(s, e.in[0]) : -1;
            case Op::BufferOeHigh:
                return In(s, e.in[1]) == 1 ? In(s, e.in[0]) : -1;
            case Op::DFlipFlop:
                break;
        }
        return -1;
    }

    void FlipFlop(SocketPins& s, const Element& e, std::size_t i) {
        const int d = In(s, e.in[0]), clock = In(s, e.in[1]), preset = In(s, e.in[2]), clear = In(s, e.in[3]);
        int& q = state_[i];
        if (preset == 0 || clear == 0) {
            // Both low holds both outputs high; the state after is the one
            // the input released last leaves.
            q = preset == 0 ? 1 : 0;
            s.Drive(Sock(e.out), preset == 0 ? 1 : 0);
            s.Drive(Sock(e.outBar), clear == 0 ? 1 : 0);
        } else {
            if (clock == 1 && lastClock_[i] == 0) q = d;
            s.Drive(Sock(e.out), q);
            s.Drive(Sock(e.outBar), !q);
        }
        lastClock_[i] = clock;
    }

    const LogicPart& part_;
    std::vector<std::uint8_t> none_;
    std::array<int, 8> state_{};
    std::array<int, 8> lastClock_ = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool harmed_ = false;
};

struct Registrars {
    Registrars() {
        for (const LogicPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<LogicIc>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
