// The chip side of the 24-bit-instruction PICs' serial programming link,
// shared by the dsPIC and PIC24 models: a command is four control bits taken
// on the falling clock edges; 0000 (SIX) takes a 24-bit instruction, least
// significant bit first, and executes it; 0001 (REGOUT) gives 8 idle clocks
// and then drives the 16 bits of VISI on the rising edges.
//
// The core executes what programming needs: MOV #lit,Wn; MOV Wn,SFR;
// MOV SFR,Wn; CLR Wn; TBLRDL/TBLRDH and TBLWTL/TBLWTH in word and byte form
// with direct, indirect, post- and pre-increment addressing (W0-W15 are data
// memory 0-1Fh); BSET/BCLR on NVMCON; GOTO and NOP. Table writes fill the
// write latches; what a write of NVMCON's WR bit starts is the part's own.
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

class SixTarget : public ChipModel {
protected:
    static constexpr std::uint32_t kTblpag = 0x0032, kNvmcon = 0x0760, kNvmkey = 0x0766, kVisi = 0x0784;
    static constexpr std::uint32_t kLatches = 64;

    // The programming mode was entered: commands start now, after `skip`
    // falling edges that the part swallows.
    void Enter(int skip) {
        phase_ = Phase::Control;
        bits_ = 0;
        shift_ = 0;
        skip_ = skip;
        keyStep_ = 0;
    }
    // A clock or data change while in the mode; pgdSocket is the data pin.
    void Clocked(SocketPins& s, int pgdSocket, int pgc, int pgd) {
        if (pgc != lastPgc_) {
            if (pgc == 0)
                Fall(s, pgdSocket, pgd);
            else if (phase_ == Phase::Out)
                s.Drive(pgdSocket, (out_ >> bits_) & 1);
        }
        lastPgc_ = pgc;
    }
    void Idle(int pgc) { lastPgc_ = pgc; }

    // BSET (set) or BCLR of NVMCON's WR bit, after the bit has changed.
    virtual void WriteBit(SocketPins& s, bool set) = 0;
    // The 24-bit value (or data word) at a table address; false outside every area.
    virtual bool TableRead(std::uint32_t ta, std::uint32_t& v) const = 0;
    // Before each instruction: a part may finish a timed write here.
    virtual void Tick(SocketPins& /*s*/) {}

    // The latch of the instruction at a program-counter address.
    std::uint32_t Latch(std::uint32_t pc) const { return latch_[pc % kLatches]; }
    // Rows of latches: a word write fills the low 16 bits of the slot of its
    // instruction, a high-byte write the upper byte (the odd one is the
    // phantom byte and goes nowhere).
    void TableWrite(std::uint32_t ta, std::uint16_t v, bool high, bool byte) {
        latchAddr_ = ta & ~1u;
        std::uint32_t& l = latch_[(ta / 2) % kLatches];
        if (!high) {
            if (byte)
                l = (ta & 1) ? (l & 0xFF00FF) | (v & 0xFFu) << 8 : (l & 0xFFFF00) | (v & 0xFFu);
            else
                l = (l & 0xFF0000) | v;
        } else if (!(ta & 1)) {
            l = (l & 0x00FFFF) | (v & 0xFFu) << 16;
        }
    }
    void ClearLatches() { latch_.fill(0xFFFFFF); }

    std::array<std::uint16_t, 16> w_{};
    std::uint16_t tblpag_ = 0, nvmcon_ = 0, nvmkey_ = 0, visi_ = 0;
    std::array<std::uint32_t, kLatches> latch_ = [] {
        std::array<std::uint32_t, kLatches> l{};
        l.fill(0xFFFFFF);
        return l;
    }();
    std::uint32_t latchAddr_ = 0;
    int keyStep_ = 0;  // NVMKEY: 1 after 55h, 2 after 55h, AAh

private:
    enum class Phase { Control, Six, Idle, Out };

    void Fall(SocketPins& s, int pgdSocket, int pgd) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (phase_) {
            case Phase::Control:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 4) return;
                phase_ = shift_ == 0 ? Phase::Six : shift_ == 1 ? Phase::Idle : Phase::Control;
                break;
            case Phase::Six:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 24) return;
                Tick(s);
                Execute(s, shift_);
                phase_ = Phase::Control;
                break;
            case Phase::Idle:
                if (++bits_ < 8) return;
                Tick(s);
                out_ = Sfr(kVisi);
                phase_ = Phase::Out;
                break;
            case Phase::Out:
                if (++bits_ < 16) return;
                s.Drive(pgdSocket, -1);
                phase_ = Phase::Control;
                break;
        }
        bits_ = 0;
        shift_ = 0;
    }

    std::uint16_t& Sfr(std::uint32_t a) {
        switch (a & ~1u) {
            case kTblpag:
                return tblpag_;
            case kNvmcon:
                return nvmcon_;
            case kNvmkey:
                return nvmkey_;
            case kVisi:
                return visi_;
            default:
                none_ = 0;
                return none_;
        }
    }
    std::uint16_t ReadData(std::uint32_t a, bool byte) {
        std::uint16_t w = a < 0x20 ? w_[a / 2] : Sfr(a);
        if (byte) return (a & 1) ? static_cast<std::uint16_t>(w >> 8) : static_cast<std::uint16_t>(w & 0xFF);
        return w;
    }
    void WriteData(std::uint32_t a, std::uint16_t v, bool byte) {
        std::uint16_t& w = a < 0x20 ? w_[a / 2] : Sfr(a);
        if (byte)
            w = (a & 1) ? static_cast<std::uint16_t>((w & 0x00FF) | (v & 0xFF) << 8)
                        : static_cast<std::uint16_t>((w & 0xFF00) | (v & 0xFF));
        else
            w = v;
        if ((a & ~1u) == kNvmkey && !byte) {
            if (v == 0x55)
                keyStep_ = 1;
            else if (v == 0xAA && keyStep_ == 1)
                keyStep_ = 2;
            else
                keyStep_ = 0;
        }
    }

    struct Ea {
        int mode, reg;
    };
    // The address an operand names, with its pre- or post-change of the register.
    std::uint32_t Address(Ea e, int step, bool& direct) {
        direct = e.mode == 0;
        auto& w = w_[static_cast<std::size_t>(e.reg)];
        switch (e.mode) {
            case 1:
                return w;
            case 2: {
                std::uint32_t a = w;
                w = static_cast<std::uint16_t>(w - step);
                return a;
            }
            case 3: {
                std::uint32_t a = w;
                w = static_cast<std::uint16_t>(w + step);
                return a;
            }
            case 4:
                w = static_cast<std::uint16_t>(w - step);
                return w;
            case 5:
                w = static_cast<std::uint16_t>(w + step);
                return w;
            default:
                return 2u * static_cast<std::uint32_t>(e.reg);
        }
    }

    void Table(std::uint32_t ins) {
        const bool write = (ins >> 16) == 0xBB, high = ins & 0x8000, byte = ins & 0x4000;
        const Ea dst{static_cast<int>((ins >> 11) & 7), static_cast<int>((ins >> 7) & 0xF)};
        const Ea src{static_cast<int>((ins >> 4) & 7), static_cast<int>(ins & 0xF)};
        const int step = byte ? 1 : 2;
        bool direct = false;
        if (write) {
            const std::uint32_t from = Address(src, step, direct);
            const std::uint16_t v = direct ? w_[static_cast<std::size_t>(src.reg)] : ReadData(from, byte);
            const std::uint32_t ta = static_cast<std::uint32_t>(tblpag_ & 0xFF) << 16 | Address(dst, step, direct);
            TableWrite(ta, v, high, byte);
            return;
        }
        const std::uint32_t ta = static_cast<std::uint32_t>(tblpag_ & 0xFF) << 16 | Address(src, step, direct);
        std::uint32_t v = 0;
        TableRead(ta & ~1u, v);
        std::uint16_t out;
        if (!high)
            out = byte ? static_cast<std::uint16_t>((ta & 1) ? (v >> 8) & 0xFF : v & 0xFF)
                       : static_cast<std::uint16_t>(v);
        else
            out = static_cast<std::uint16_t>((ta & 1) ? 0 : (v >> 16) & 0xFF);
        const std::uint32_t to = Address(dst, step, direct);
        auto& wd = w_[static_cast<std::size_t>(dst.reg)];
        if (direct)
            wd = byte ? static_cast<std::uint16_t>((wd & 0xFF00) | out) : out;
        else
            WriteData(to, out, byte);
    }

    void Execute(SocketPins& s, std::uint32_t ins) {
        if (ins == 0 || (ins >> 16) == 0x04) return;  // NOP, GOTO
        if ((ins >> 20) == 0x2) {
            w_[ins & 0xF] = static_cast<std::uint16_t>(ins >> 4);
            return;
        }
        if ((ins >> 19) == 0x11) {  // MOV Ws, f
            WriteData(((ins >> 4) & 0x7FFF) << 1, w_[ins & 0xF], false);
            return;
        }
        if ((ins >> 19) == 0x10) {  // MOV f, Wd
            w_[ins & 0xF] = ReadData(((ins >> 4) & 0x7FFF) << 1, false);
            return;
        }
        if ((ins & 0xFFB07F) == 0xEB0000) {  // CLR Wd
            w_[(ins >> 7) & 0xF] = 0;
            return;
        }
        if ((ins >> 16) == 0xBA || (ins >> 16) == 0xBB) {
            Table(ins);
            return;
        }
        if ((ins >> 16) == 0xA8 || (ins >> 16) == 0xA9) {  // BSET.B / BCLR.B f, #bit
            const std::uint32_t f = ins & 0x1FFF;
            const int bit = static_cast<int>((ins >> 13) & 7) + ((f & 1) ? 8 : 0);
            const bool set = (ins >> 16) == 0xA8;
            std::uint16_t& r = Sfr(f);
            const bool wr = (f & ~1u) == kNvmcon && bit == 15;
            r = set ? static_cast<std::uint16_t>(r | 1u << bit) : static_cast<std::uint16_t>(r & ~(1u << bit));
            if (wr) WriteBit(s, set);
            return;
        }
        // Other instructions are not needed for programming and do nothing here.
    }

    Phase phase_ = Phase::Control;
    int bits_ = 0, skip_ = 0;
    std::uint32_t shift_ = 0;
    std::uint16_t out_ = 0, none_ = 0;
    int lastPgc_ = 0;
};

}  // namespace fennick::sim
