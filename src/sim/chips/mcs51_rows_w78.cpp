// Parallel-mode parts of the W78E kinds, the 8748 kind and the OTP parts
// with a latched high address byte, described for the table-driven 8051
// model; and the 8051-type flash that takes write commands, which has a
// small model of its own (a command cycle and a data cycle a byte, bit-7
// polling while it is busy).
//
// - W78E5x: A0..A14 on P1 and P2, A15 (P2.7) selects the option byte and the
//   encryption seeds at FFxxh; P3.0 high selects the signature (with CE low)
//   and the erase; a low pulse on CE (P3.6) with OE (P3.7) high programs at
//   12 V on EA/VPP or erases the chip at 14.5 V; OE low reads.
// - W78E with reset entry: the mode code on P3.0..P3.3, CE (P3.4) pulses
//   program and erase without a high voltage, OE (P3.5) reads, P3.6 high
//   selects the last 4 KB, A15 the option byte.
// - W78E378: the low address byte is taken from the data bus as the latch
//   line falls, A8..A14 with it; three mode lines, CE pulses, VPP on its own
//   pin.
// - 8748 kind: the address taken from the bus (and P2) by the rising edge of
//   /RESET, T0 high reads, erased cells 00h. The 18 V kind programs while
//   PROG is raised to its high level with VDD at 21 V; the 4 KB kind with a
//   low PROG pulse and EA at the programming voltage, its security bit
//   behind cell 1Fh with P1.0 grounded.
// - OTP parts with a latched high byte: the high address byte taken from the
//   port on a latch pulse, the low byte live on the same port, a low read
//   strobe reads, ALE/PROG pulses program at EA/VPP.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/mcs51_parallel.h"

namespace fennick::sim {
namespace {

using L = Mcs51Line;
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

template <int (*P)(L)>
constexpr std::array<std::uint8_t, 8> Data() {
    return {B(P(L::P0_0)), B(P(L::P0_1)), B(P(L::P0_2)), B(P(L::P0_3)),
            B(P(L::P0_4)), B(P(L::P0_5)), B(P(L::P0_6)), B(P(L::P0_7))};
}
// A0..A14 on P1 and P2.0..P2.6.
template <int (*P)(L)>
constexpr std::array<std::uint8_t, 20> Address15() {
    return {B(P(L::P1_0)), B(P(L::P1_1)), B(P(L::P1_2)), B(P(L::P1_3)), B(P(L::P1_4)),
            B(P(L::P1_5)), B(P(L::P1_6)), B(P(L::P1_7)), B(P(L::P2_0)), B(P(L::P2_1)),
            B(P(L::P2_2)), B(P(L::P2_3)), B(P(L::P2_4)), B(P(L::P2_5)), B(P(L::P2_6))};
}

// ---- W78E5x -----------------------------------------------------------------
// Code bit 0 P3.0, 1 A15, 2 OE, 3 CE.
constexpr std::uint32_t kW78E5xEraseUs = 50000;
constexpr std::array<Mcs51Mode, 6> kW78E5xModes{{
    {0b0100, 0xF, Mcs51Act::ProgramCode},
    {0b0110, 0xF, Mcs51Act::ProgramOption, -1},
    {0b0101, 0xD, Mcs51Act::ChipErase, 0, true, kW78E5xEraseUs},
    {0b0001, 0xD, Mcs51Act::ReadSignature},
    {0b0010, 0x6, Mcs51Act::ReadOption, -1},
    {0b0000, 0x6, Mcs51Act::ReadCode},
}};
constexpr std::array<Mcs51OptionCell, 3> kW78E5xOptions{
    {{0xFFFF, 0xFF, true}, {0xFF3F, 0xFF, true}, {0xFF7F, 0xFF, true}}};
// Bit 0 of the option byte at 0 locks the code: it can no longer be read
// out or programmed, and the options register (the option byte and the
// encryption seeds) can no longer be written, until a chip erase sets the
// option byte back to FFh. The register still reads out here, so that a
// programmer can see the lock; that read is the model's own.
constexpr std::array<Mcs51OptionLock, 1> kW78ELock{{{0, 0x01, 0x01, true, true, true}}};

template <int (*P)(L)>
constexpr Mcs51Pins W78E5xPins() {
    Mcs51Pins p;
    p.address = Address15<P>();
    p.data = Data<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P2_7)), B(P(L::P3_7)), B(P(L::P3_6))};
    p.entry = {{{P(L::Rst), 1}, {P(L::Psen), 1}, {P(L::Ale), 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::P3_6);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.readsWhileStrobe = true;
    return p;
}

template <int (*P)(L) = Mcs51Dip40>
Mcs51Part W78E5x(std::uint32_t bytes, std::span<const Mcs51Byte> sig, ProbePins probe = {40, {20}, {40}}) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kW78E5xModes,
        .pins = W78E5xPins<P>(),
        .lockBits = 0,
        .options = kW78E5xOptions,
        .optionLocks = kW78ELock,
        .vppMinMv = 11500,
        .vppMaxMv = 15000,
        .probe = probe,
    };
}
constexpr std::array<Mcs51Byte, 2> kW78E52Sig{{{0x00, 0xDA}, {0x01, 0x52}}};
constexpr std::array<Mcs51Byte, 2> kW78E54Sig{{{0x00, 0xDA}, {0x01, 0x54}}};
constexpr std::array<Mcs51Byte, 2> kW78E58Sig{{{0x00, 0xDA}, {0x01, 0x58}}};

// ---- W78E with reset entry ----------------------------------------------------
// Code bit 0..3 P3.0..P3.3, 4 A15, 5 OE; the option byte and the two
// identifier cells.
constexpr std::array<Mcs51Mode, 7> kW78ERstModes{{
    {0b100001, 0x3F, Mcs51Act::ProgramCode},
    {0b110001, 0x3F, Mcs51Act::ProgramOption, 0},
    {0b100110, 0x2F, Mcs51Act::ChipErase},
    {0b000000, 0x3F, Mcs51Act::ReadCode},
    {0b010000, 0x3F, Mcs51Act::ReadOption, 0},
    {0b001011, 0x2F, Mcs51Act::ReadOption, 1},
    {0b001100, 0x2F, Mcs51Act::ReadOption, 2},
}};
template <int (*P)(L)>
constexpr Mcs51Pins W78ERstPins() {
    Mcs51Pins p;
    p.address = Address15<P>();
    p.data = Data<P>();
    p.mode = {B(P(L::P3_0)), B(P(L::P3_1)), B(P(L::P3_2)), B(P(L::P3_3)), B(P(L::P2_7)), B(P(L::P3_5))};
    p.entry = {{{P(L::Rst), 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::P3_4);
    p.strobeActive = 0;
    p.blockSelect = P(L::P3_6);
    p.readsWhileStrobe = true;
    return p;
}
template <std::uint32_t kBytes>
constexpr std::array<Mcs51Block, 2> kTopBlock{{{0, kBytes - 4096}, {kBytes - 4096, 4096}}};
template <std::uint8_t kId2>
constexpr std::array<Mcs51OptionCell, 3> kW78ERstCells{
    {{0xFFFF, 0xFF, true}, {0x1000, 0xDA, false}, {0x1001, kId2, false}}};

template <std::uint32_t kBytes, std::uint8_t kId2, int (*P)(L)>
Mcs51Part W78ERst(std::uint32_t eraseUs) {
    static std::array<Mcs51Mode, 7> modes = kW78ERstModes;
    modes[2].minPulseUs = eraseUs;
    return Mcs51Part{
        .bytes = kBytes,
        .signature = {},
        .modes = modes,
        .pins = W78ERstPins<P>(),
        .lockBits = 0,
        .options = kW78ERstCells<kId2>,
        .optionLocks = kW78ELock,
        .blocks = kTopBlock<kBytes>,
        .pulsesNeedVpp = false,
        .vccMinMv = 3000,
        .vccProgMinMv = 3000,
    };
}

// ---- W78E052 kind ---------------------------------------------------------------
// The same reset entry and mode code, without a block line: P3.6 is left
// floating once the part is in its programming mode. The second identifier
// byte of each part is unconfirmed.
template <std::uint32_t kBytes, std::uint8_t kId2>
Mcs51Part W78E052Kind() {
    Mcs51Part p = W78ERst<kBytes, kId2, Mcs51Dip40>(50000);
    p.pins.blockSelect = 0;
    p.blocks = {};
    return p;
}

// ---- W78E378 --------------------------------------------------------------------
constexpr std::array<std::uint8_t, 8> kW378Bus{7, 6, 43, 42, 41, 39, 38, 37};
// Code bit 0..2 M0..M2, 3 OE: with OE low the program and erase modes read
// the array too (the verify and the erase check).
constexpr std::array<Mcs51Mode, 6> kW378Modes{{
    {0b0000, 0xF, Mcs51Act::ReadCode},
    {0b0001, 0xF, Mcs51Act::ReadSignature},
    {0b1010, 0xF, Mcs51Act::ProgramCode},
    {0b0010, 0xF, Mcs51Act::ReadCode},
    {0b1100, 0xF, Mcs51Act::ChipErase, 0, true, 1000},
    {0b0100, 0xF, Mcs51Act::ReadCode},
}};
constexpr std::array<Mcs51Byte, 2> kW378Sig{{{0x00, 0xDA}, {0x01, 0x78}}};
constexpr Mcs51Pins kW378Pins = [] {
    Mcs51Pins p;
    p.data = kW378Bus;
    p.mode = {21, 20, 9, 11};
    p.entry = {{{12, 0}, {18, 1}, {17, 0}}};
    p.vcc = 46;
    p.gnd = {24, 0};
    p.strobe = 10;
    p.strobeActive = 0;
    p.vpp = 19;
    p.latch[0] = {8, 0, Mcs51LatchTo::Address, kW378Bus, 0};
    p.latch[1] = {8, 0, Mcs51LatchTo::Address, {36, 35, 34, 33, 32, 31, 30}, 8};
    return p;
}();
const Mcs51Part kW78E378{
    .bytes = 0x8000,
    .signature = kW378Sig,
    .modes = kW378Modes,
    .pins = kW378Pins,
    .lockBits = 0,
    .vppMinMv = 11500,
    .vppMaxMv = 15000,
    .probe = {44, {22}, {44}},
};

// ---- 8748 kind --------------------------------------------------------------------
constexpr std::array<std::uint8_t, 8> k48Bus{16, 17, 18, 19, 20, 21, 22, 23};
constexpr int k48T0 = 5, k48Reset = 8, k48Ea = 11, k48Psen = 13, k48Prog = 29, k48Vdd = 30, k48P10 = 31;
// Code bit 0 T0 (high reads), 1 P1.0 (grounded: the security bit).
constexpr std::array<Mcs51Mode, 2> k8748Modes{{
    {0, 0x1, Mcs51Act::ProgramCode},
    {1, 0x1, Mcs51Act::ReadCode},
}};
constexpr std::array<Mcs51Mode, 4> k8749Modes{{
    {0b10, 0x3, Mcs51Act::ProgramCode},
    {0b11, 0x3, Mcs51Act::ReadCode},
    {0b00, 0x3, Mcs51Act::ProgramOption, 0},
    {0b01, 0x3, Mcs51Act::ReadOption, 0},
}};
constexpr std::array<Mcs51OptionCell, 1> k8749Security{{{0x1F, 0x00, false}}};
// A programmed security bit keeps the code from being read out or
// programmed; only erasing the EPROM under ultraviolet light clears it.
constexpr std::array<Mcs51OptionLock, 1> k8749SecurityLock{{{0, 0xFF, 0x00, true, true}}};

template <int kHighBits>
constexpr Mcs51Pins Pins48(bool voltageProg) {
    Mcs51Pins p;
    p.data = k48Bus;
    p.mode = {B(k48T0), voltageProg ? B(0) : B(k48P10)};
    p.entry = {{{k48Ea, 1}, {k48Psen, 0}}};
    p.vcc = 44;
    p.gnd = {24, 0};
    p.strobe = k48Prog;
    p.vpp = voltageProg ? k48Vdd : k48Ea;
    p.latch[0] = {k48Reset, 1, Mcs51LatchTo::Address, k48Bus, 0};
    p.latch[1] = {k48Reset, 1, Mcs51LatchTo::Address, {25, 26, 27, kHighBits > 3 ? B(28) : B(0)}, 8};
    if (voltageProg) {
        p.strobeActive = 1;
        p.strobeMinMv = 15000;  // PROG at its 18 V or 23 V level
    } else {
        p.strobeActive = 0;
    }
    return p;
}
Mcs51Part P8748(std::uint32_t bytes, int vddMinMv, int vddMaxMv) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = {},
        .modes = k8748Modes,
        .pins = Pins48<3>(true),
        .blank = 0x00,
        .lockBits = 0,
        .vppMinMv = vddMinMv,
        .vppMaxMv = vddMaxMv,
    };
}
const Mcs51Part kEprom48_4K{
    .bytes = 0x1000,
    .signature = {},
    .modes = k8749Modes,
    .pins = Pins48<4>(false),
    .blank = 0x00,
    .lockBits = 0,
    .options = k8749Security,
    .optionLocks = k8749SecurityLock,
    .vppMinMv = 12000,
    .vppMaxMv = 13500,
};

// ---- OTP parts with a latched high address byte -----------------------------------
// Code bit 0, 1 the mode lines, 2 the read strobe (low reads).
constexpr std::array<Mcs51Mode, 3> kLatchModes{{
    {0b111, 0x7, Mcs51Act::ProgramCode},
    {0b011, 0x7, Mcs51Act::ReadCode},
    {0b110, 0x7, Mcs51Act::ProgramOption, 0},
}};
constexpr std::array<Mcs51OptionCell, 1> kLockByte{{{0x00, 0xFF, false}}};
// The lock byte's two low bits give the level (11b none, 10b level 1, 01b
// level 2, 00b level 3): every level stops further programming, level 2 and
// above the read-out as well. One-time programmable: nothing clears it.
constexpr std::array<Mcs51OptionLock, 2> kLockLevels{{{0, 0x03, 0x03, true, false}, {0, 0x02, 0x02, false, true}}};
constexpr Mcs51Pins LatchPins(std::array<std::uint8_t, 8> port, std::array<std::uint8_t, 8> data, int latch,
                              int readStrobe, int mode0, int mode1, int prog, int ea, int rst, int rstLevel, int psen,
                              int vcc) {
    Mcs51Pins p;
    for (std::size_t i = 0; i < port.size(); ++i) p.address[i] = port[i];
    p.data = data;
    p.mode = {B(mode0), B(mode1), B(readStrobe)};
    p.entry = {{{rst, rstLevel}, {psen, 0}}};
    p.vcc = vcc;
    p.gnd = {24, 0};
    p.strobe = prog;
    p.strobeActive = 0;
    p.vpp = ea;
    p.latch[0] = {latch, 1, Mcs51LatchTo::Address, port, 8};
    return p;
}
const Mcs51Part kOtpLatchPlcc{
    .bytes = 0x8000,
    .signature = {},
    .modes = kLatchModes,
    .pins = LatchPins({26, 27, 28, 29, 30, 31, 32, 33}, {45, 44, 43, 42, 41, 40, 39, 38}, 18, 17, 13, 15, 35, 37, 12, 1,
                      34, 46),
    .lockBits = 0,
    .options = kLockByte,
    .optionLocks = kLockLevels,
    .vppMinMv = 12000,
    .vppMaxMv = 13500,
    .probe = {44, {22}, {44}},
};
const Mcs51Part kOtpLatchDip{
    .bytes = 0x8000,
    .signature = {},
    .modes = kLatchModes,
    .pins =
        LatchPins({5, 6, 7, 8, 9, 10, 11, 12}, {43, 42, 41, 40, 39, 38, 37, 36}, 17, 32, 14, 15, 34, 35, 13, 0, 33, 44),
    .lockBits = 0,
    .options = kLockByte,
    .optionLocks = kLockLevels,
    .vppMinMv = 12000,
    .vppMaxMv = 13500,
};

// ---- 8051-type flash with write commands --------------------------------------------
// DIP40: A0..A13 on P1 and P2.0..P2.5, A14 and A15 on P3.4 and P3.5, data on
// P0, CE on P3.3, OE on P2.7, the write strobe on ALE/PROG, the programming
// voltage on EA/VPP. A byte is the cycle 40h, then the cycle of its inverted
// value; two 30h cycles erase the chip. While busy bit 7 reads inverted.
struct CmdFlashPins {
    std::array<int, 8> data;
    std::array<int, 16> addr;
    int ce, oe, ale, ea, vcc, gnd;
    ProbePins probe;
};
template <int (*P)(L)>
CmdFlashPins CmdPins(ProbePins probe) {
    return {{P(L::P0_0), P(L::P0_1), P(L::P0_2), P(L::P0_3), P(L::P0_4), P(L::P0_5), P(L::P0_6), P(L::P0_7)},
            {P(L::P1_0), P(L::P1_1), P(L::P1_2), P(L::P1_3), P(L::P1_4), P(L::P1_5), P(L::P1_6), P(L::P1_7), P(L::P2_0),
             P(L::P2_1), P(L::P2_2), P(L::P2_3), P(L::P2_4), P(L::P2_5), P(L::P3_4), P(L::P3_5)},
            P(L::P3_3),
            P(L::P2_7),
            P(L::Ale),
            P(L::Ea),
            P(L::Vcc),
            P(L::Vss),
            probe};
}

class CmdFlash51 : public ChipModel {
public:
    explicit CmdFlash51(const CmdFlashPins& pins)
        : data_(pins.data),
          addr_(pins.addr),
          ce_(pins.ce),
          oe_(pins.oe),
          ale_(pins.ale),
          ea_(pins.ea),
          vcc_(pins.vcc),
          gnd_(pins.gnd),
          probe_(pins.probe) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return probe_; }

    void PinsChanged(SocketPins& s) override {
        if (s.Millivolts(ea_) > kVppMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("FLASH51-CMD: EA/VPP above its programming maximum");
        }
        const int vcc = s.Millivolts(vcc_);
        if (s.Millivolts(gnd_) != 0 || vcc < 4500 || vcc > 5500) {
            Release(s);
            state_ = State::Idle;
            lastAle_ = 1;
            return;
        }
        const int ale = Level(s, ale_);
        if (ale == 1 && lastAle_ == 0 && Level(s, ce_) == 0) Cycle(s);
        lastAle_ = ale;
        if (Level(s, ce_) == 0 && Level(s, oe_) == 0 && ale == 1) {
            int v = array_[Address(s)];
            if (s.NowUs() < busyUntil_) v = busyValue_;
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && Address(s) == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
            for (std::size_t i = 0; i < data_.size(); ++i) s.Drive(data_[i], (v >> i) & 1);
        } else {
            Release(s);
        }
    }

private:
    enum class State { Idle, Data, Erase };
    static constexpr int kVppMinMv = 11500, kVppMaxMv = 13000;
    static constexpr std::uint64_t kByteUs = 30, kEraseUs = 300000;

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 ? 1 : 0;
    }
    std::size_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < addr_.size(); ++i) a |= static_cast<std::uint32_t>(Level(s, addr_[i])) << i;
        return a % array_.size();
    }
    std::uint8_t DataIn(SocketPins& s) const {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < data_.size(); ++i)
            if (Level(s, data_[i])) d = static_cast<std::uint8_t>(d | 1u << i);
        return d;
    }
    void Cycle(SocketPins& s) {
        const std::uint8_t d = DataIn(s);
        const bool vpp = s.Millivolts(ea_) >= kVppMinMv;
        const bool busy = s.NowUs() < busyUntil_;
        switch (state_) {
            case State::Idle:
                state_ = d == 0x40 ? State::Data : d == 0x30 ? State::Erase : State::Idle;
                return;
            case State::Data: {
                state_ = State::Idle;
                if (!vpp || busy) return;
                const std::size_t a = Address(s);
                const auto value = static_cast<std::uint8_t>(~d);
                array_[a] = static_cast<std::uint8_t>(array_[a] | value);  // erased cells read 00h
                busyValue_ = static_cast<std::uint8_t>(value ^ 0x80);
                busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + kByteUs;
                return;
            }
            case State::Erase:
                state_ = State::Idle;
                if (d != 0x30 || !vpp || busy) return;
                std::fill(array_.begin(), array_.end(), 0x00);
                busyValue_ = 0x80;
                busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + kEraseUs;
                return;
        }
    }
    void Release(SocketPins& s) {
        for (int p : data_) s.Drive(p, -1);
    }

    const std::array<int, 8> data_;
    const std::array<int, 16> addr_;
    const int ce_, oe_, ale_, ea_, vcc_, gnd_;
    const ProbePins probe_;
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(0x8000, 0x00);
    State state_ = State::Idle;
    int lastAle_ = 1;
    std::uint64_t busyUntil_ = 0;
    std::uint8_t busyValue_ = 0;
    bool damaged_ = false;
};

const Mcs51PartRegistrar kRegW78E52("W78E52B", W78E5x(0x2000, kW78E52Sig));
const Mcs51PartRegistrar kRegW78E52P("W78E52BP", W78E5x<Mcs51Plcc44>(0x2000, kW78E52Sig, {44, {22}, {44}}));
const Mcs51PartRegistrar kRegW78E54("W78E54B", W78E5x(0x4000, kW78E54Sig));
const Mcs51PartRegistrar kRegW78E58("W78E58B", W78E5x(0x8000, kW78E58Sig));
const Mcs51PartRegistrar kRegW78ERst8("W78E-RST-8K", W78ERst<0x2000, 0x62, Mcs51Dip40>(50000));
const Mcs51PartRegistrar kRegW78ERst16("W78E-RST-16K", W78ERst<0x4000, 0x64, Mcs51Plcc44>(1500000));
const Mcs51PartRegistrar kRegW78E378("W78E378", kW78E378);
const Mcs51PartRegistrar kRegW78E052("W78E052D", W78E052Kind<0x2000, 0x52>());
const Mcs51PartRegistrar kRegW78E054("W78E054D", W78E052Kind<0x4000, 0x54>());
const Mcs51PartRegistrar kRegW78E058("W78E058D", W78E052Kind<0x8000, 0x58>());
const Mcs51PartRegistrar kReg8748H("8748H", P8748(0x400, 20000, 22000));
const Mcs51PartRegistrar kReg8749H("8749H", P8748(0x800, 20000, 22000));
const Mcs51PartRegistrar kReg8748("8748", P8748(0x400, 24000, 26000));
const Mcs51PartRegistrar kRegEprom48("EPROM48-4K", kEprom48_4K);
const Mcs51PartRegistrar kRegOtpPlcc("OTP51-LATCH-PLCC44", kOtpLatchPlcc);
const Mcs51PartRegistrar kRegOtpDip("OTP51-LATCH-DIP40", kOtpLatchDip);
const ChipModelRegistrar kRegCmdFlash("FLASH51-CMD", [] {
    return std::make_unique<CmdFlash51>(CmdPins<Mcs51Dip40>({40, {20}, {40}}));
});
const ChipModelRegistrar kRegCmdFlashPlcc("FLASH51-CMD-PLCC44", [] {
    return std::make_unique<CmdFlash51>(CmdPins<Mcs51Plcc44>({44, {22}, {44}}));
});

}  // namespace
}  // namespace fennick::sim
