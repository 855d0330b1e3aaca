// COP8 OTP microcontrollers (COP8SAx kind) in their serial programming
// mode. The programming voltage rising while DI and the mode pin are high
// starts the mode; it takes transfers once the mode pin is low again. A
// transfer is ten rising CK edges: the first opens it, the next eight take
// bit 0 to 7 of DI (data) and RI (register address), the last closes it;
// during a transfer the part shifts out bit k on DO after the (k + 3)th
// edge. What it shifts out is decided when the transfer opens: a code byte
// (the part steps its code address by one after each transfer not followed
// by a program pulse, starting at 0 with the first code byte after a
// transfer that only opened the read), or, with the register-select pin
// high, the register addressed in the transfer before. A program pulse
// (pin high, then low) with the programming voltage on sets the bits of the
// last transfer's data in the addressed byte (cells start at 00h) and drives
// DO high when the byte holds them; the code address then moves on.
//
// Registers: 30 and 31 the identifier bytes, 32 ECON, 0 to 7 the further
// bytes. With ECON bit 5 (security) set the code is neither read nor
// written: it reads FFh, and a program pulse leaves the byte as it is and DO
// low. The part is one-time programmable, so nothing clears the bit again;
// ECON and the registers stay readable and programmable. Array: the code
// bytes (ECON and the registers are kept beside it). Supply and
// programming windows are the model's own (VCC 5 V, VPP 12.75 V).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct Cop8Part {
    const char* name;
    std::uint32_t codeBytes;
    int packagePins;
    std::uint8_t devId;
};

constexpr Cop8Part kParts[] = {
    {"COP8SAA7", 0x400, 20, 0xA7},
    {"COP8SAB7", 0x800, 28, 0xB7},
    {"COP8SAC7", 0x1000, 28, 0xC7},
};

struct Cop8Wiring {
    int pins, regSelect, vpp, di, ck, dout, ri, pgm, mode, vcc, gnd;
};
constexpr std::array<Cop8Wiring, 2> kWiring = {{
    {20, 15, 17, 18, 19, 31, 32, 33, 34, 20, 24},
    {28, 11, 13, 14, 15, 35, 36, 37, 38, 16, 24},
}};

constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13500, kVppDamageMv = 14500;
constexpr std::uint8_t kMfgId = 0x20, kSecurity = 0x20;
constexpr int kEdges = 10;

class Cop8Chip : public ChipModel {
public:
    explicit Cop8Chip(const Cop8Part& p) : part_(p), code_(p.codeBytes, 0x00) {
        for (const Cop8Wiring& w : kWiring)
            if (w.pins == p.packagePins) w_ = w;
    }

    std::vector<std::uint8_t>& Array() override { return code_; }
    ProbePins Probe() const override {
        const int ofs = 24 - part_.packagePins / 2;
        return {part_.packagePins, {w_.gnd - ofs}, {w_.vcc - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(w_.vcc), vpp = s.Millivolts(w_.vpp);
        if (vcc > kVccDamageMv) Harm(s, "VCC above 7 V");
        if (vpp > kVppDamageMv) Harm(s, "VPP above 14.5 V");
        const bool powered = s.Millivolts(w_.gnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            state_ = State::Off;
            vppOn_ = false;
            lastCk_ = lastPgm_ = -1;
            s.Drive(w_.dout, -1);
            return;
        }
        const bool vppOn = vpp >= kVppMinMv && vpp <= kVppMaxMv;
        if (vppOn && !vppOn_) {
            const bool entry = s.DrivenLevel(w_.di) == 1 && s.DrivenLevel(w_.mode) == 1;
            state_ = entry ? State::Entering : State::Off;
        }
        if (!vppOn) state_ = State::Off;
        vppOn_ = vppOn;
        if (state_ == State::Entering && s.DrivenLevel(w_.mode) == 0) {
            state_ = State::Ready;
            edge_ = 0;
            ptr_ = 0;
            last_ = Frame{};
        }
        const int ck = s.DrivenLevel(w_.ck), pgm = s.DrivenLevel(w_.pgm);
        if (state_ == State::Ready) {
            if (ck == 1 && lastCk_ == 0) Rising(s);
            if (pgm == 0 && lastPgm_ == 1) Pulse(s);
        }
        lastCk_ = ck;
        lastPgm_ = pgm;
    }

private:
    enum class State { Off, Entering, Ready };
    struct Frame {
        bool valid = false, registers = false, pulsed = false;
        std::uint8_t data = 0, reg = 0;
    };

    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(part_.name) + ": " + what);
    }

    bool RegisterMode(const SocketPins& s) const { return s.DrivenLevel(w_.regSelect) == 1; }

    void Rising(SocketPins& s) {
        ++edge_;
        if (edge_ == 1) Open(s);
        if (edge_ >= 2 && edge_ <= 9) {
            const int k = edge_ - 2;
            if (s.DrivenLevel(w_.di) == 1) data_ = static_cast<std::uint8_t>(data_ | (1u << k));
            if (s.DrivenLevel(w_.ri) == 1) reg_ = static_cast<std::uint8_t>(reg_ | (1u << k));
        }
        if (edge_ >= 3) s.Drive(w_.dout, (out_ >> (edge_ - 3)) & 1);
        if (edge_ == kEdges) {
            edge_ = 0;
            last_ = Frame{true, registers_, false, data_, reg_};
        }
    }

    // What this transfer shifts out, from the transfer before it: a code
    // transfer without a program pulse fetched the byte at the code address
    // and stepped it; one with a pulse had the byte programmed and steps it.
    void Open(SocketPins& s) {
        registers_ = RegisterMode(s);
        out_ = 0;
        if (last_.valid && !last_.registers) {
            if (!last_.pulsed) {
                fetched_ = ReadCode(ptr_);
                if (const Faults& f = s.SocketFaults(); f.stuckBitMask && ptr_ == f.stuckBitAddr)
                    fetched_ = static_cast<std::uint8_t>(fetched_ | f.stuckBitMask);
            }
            ++ptr_;
        }
        if (!registers_ && last_.valid && !last_.registers && !last_.pulsed) out_ = fetched_;
        if (registers_ && last_.valid && last_.registers && !last_.pulsed) out_ = ReadRegister(last_.reg);
        last_ = Frame{};
        data_ = reg_ = 0;
    }

    void Pulse(SocketPins& s) {
        if (!last_.valid || !vppOn_) return;
        last_.pulsed = true;
        bool held = false;
        if (last_.registers) {
            if (std::uint8_t* cell = RegisterCell(last_.reg)) {
                *cell = static_cast<std::uint8_t>(*cell | last_.data);
                held = (*cell & last_.data) == last_.data;
            }
        } else if (ptr_ < code_.size() && !(econ_ & kSecurity)) {
            code_[ptr_] = static_cast<std::uint8_t>(code_[ptr_] | last_.data);
            std::uint8_t v = code_[ptr_];
            if (const Faults& f = s.SocketFaults(); f.stuckBitMask && ptr_ == f.stuckBitAddr)
                v = static_cast<std::uint8_t>(v | f.stuckBitMask);
            held = (v & last_.data) == last_.data;
        }
        s.Drive(w_.dout, held ? 1 : 0);
    }

    std::uint8_t ReadCode(std::uint32_t a) const {
        if (econ_ & kSecurity) return 0xFF;
        return a < code_.size() ? code_[a] : 0;
    }

    std::uint8_t ReadRegister(std::uint8_t r) {
        if (r == 30) return kMfgId;
        if (r == 31) return part_.devId;
        const std::uint8_t* c = RegisterCell(r);
        return c ? *c : 0;
    }

    std::uint8_t* RegisterCell(std::uint8_t r) {
        if (r == 32) return &econ_;
        if (r < 8) return &regs_[r];
        return nullptr;
    }

    Cop8Part part_;
    Cop8Wiring w_{};
    std::vector<std::uint8_t> code_;
    std::array<std::uint8_t, 8> regs_{};
    std::uint8_t econ_ = 0;
    State state_ = State::Off;
    Frame last_{};
    bool damaged_ = false, vppOn_ = false, registers_ = false;
    int lastCk_ = -1, lastPgm_ = -1, edge_ = 0;
    std::uint32_t ptr_ = 0;
    std::uint8_t data_ = 0, reg_ = 0, out_ = 0, fetched_ = 0;
};

struct Registrars {
    Registrars() {
        for (const Cop8Part& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<Cop8Chip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
