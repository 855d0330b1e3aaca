// AT89LP single-cycle 8051 parts in their programming interfaces: the code
// flash, the data memory, the user signature array, the fuse bytes, three
// lock bytes and the factory signature row, reached by command frames of an
// opcode, a 16-bit address and data.
//
// Serial interface (RST high): bits most significant first on P1.5, taken on
// the rising edge of P1.7; the part's answers go out on P1.6, each bit set up
// at the falling edge before the one that clocks it. With P1.4 not driven the
// part frames by count: opcode, address high, address low, then as many data
// bytes as the opcode takes (one for ACh and 60h, the 64-byte signature row
// for 38h, a page for the others). With P1.4 driven, a frame runs from its
// fall to its rise and opens with the preamble AAh 55h.
//
// Byte-wide interface: entered, with RST low, by the two framed sequences
// AAh 55h ACh 53h and AAh 55h ACh 35h. Then P1.4 low frames a command, every
// rising edge of P1.7 takes a byte from P0 (AAh, 55h, the command, the
// address high and low bytes, written data) while P1.5 is high; with P1.5 low
// a rising edge puts the next byte of the command on P0 until P1.5 goes high.
// A page write, chip erase or user-signature erase starts at the frame's end.
//
// Commands (serial / byte-wide): 30h/B0h/32h read code, data memory and user
// signature, 50h/D0h/52h write them (a page at most, within the page of the
// address; programming only clears bits; reads run on past a page), 38h the
// signature row, 60h the
// status (bit 0 ready, bit 2 the last write was taken), 31h/71h the fuse page
// and 34h/54h the lock page (serial), 61h/E1h the fuse byte and 64h/E4h the
// lock byte of the address's low byte (byte-wide), ACh 80h 00h (serial) or 8Ah
// (byte-wide) the chip erase (code, data and locks; fuses and user signature
// stay), 72h the user-signature erase, F1h a first write that changes nothing.
// Fuses take any value; lock bytes only lose bits.
//
// The 20-pin parts (AT89LP2052/4052 kind, DIP20 in socket pins 15 to 34):
// the byte-wide interface on P1 (package pins 12-19), entered with 12 V on
// RST and the framed sequence AAh ACh 53h. A frame runs while P3.2 (select)
// is low; each rising edge of XTAL1 takes a byte from the bus: AAh, the
// command, the address high and low bytes (8Ah alone after AAh), then the
// data written; after the header of a read the part drives each byte from
// the falling edge on, the next rising edge moving to the following one.
// P3.1 is low while a write runs. One fuse byte (61h/E1h: bits 0-3 ISP
// enable, oscillator bypass, user-row programming, clock out, 0 = enabled)
// and one lock byte (64h/E4h: bit 0 clear stops writes, bit 1 clear makes
// code reads give FFh); a user row of one page (32h/52h), written only with
// its fuse bit clear; the chip erase (8Ah) clears code and locks, and the
// user row too while its programming is enabled.
//
// The meaning of the locks and the timing are this model's own: lock byte 0
// at 00h refuses writes of code, data and user signature, lock byte 1 at 00h
// makes them read FFh. A user-signature write needs its fuse at 00h. A page
// write keeps the part busy for 2.5 ms, an erase for 10 ms, a fuse or lock
// byte for 4 ms. VDD 2.4 to 5.5 V, damage above 6.5 V.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 2400, kVddMaxMv = 6500;
constexpr std::uint64_t kPageWriteUs = 2500, kEraseUs = 10000, kByteWriteUs = 4000;
constexpr std::uint8_t kReady = 0x01, kTaken = 0x04;
constexpr int kSignatureRow = 64;

struct LpPart {
    const char* name;
    std::uint32_t code;
    std::uint32_t data;
    std::uint32_t sig;
    std::uint32_t page;
    int fuses;
    int userSigFuse;  // the fuse that enables user-signature writes
    std::array<std::uint8_t, 3> id;
    bool twentyPin = false;  // the AT89LPx052 interface below
};

// Serial parts: ten fuses, 06h the user signature; byte-wide 40/44-pin
// parts: nineteen fuses, 0Ah the user signature.
constexpr LpPart kParts[] = {
    {"AT89LP51", 0x1000, 256, 256, 64, 10, 6, {0x1E, 0x54, 0x05}},
    {"AT89LP52", 0x2000, 256, 256, 64, 10, 6, {0x1E, 0x54, 0x06}},
    {"AT89LP51RB2", 0x4000, 256, 512, 32, 19, 0x0A, {0x1E, 0x61}},
    {"AT89LP51RC2", 0x8000, 256, 512, 32, 19, 0x0A, {0x1E, 0x62}},
    {"AT89LP51RD2", 0x10000, 256, 512, 32, 19, 0x0A, {0x1E, 0x63}},
    {"AT89LP51ED2", 0x10000, 0x1000, 512, 32, 19, 0x0A, {0x1E, 0x64}},
    // 20-pin parts: one fuse byte (user row: bit 2), a 32-byte user row.
    {"AT89LP2052", 0x800, 0, 32, 32, 1, 2, {0x1E, 0x25}, true},
    {"AT89LP4052", 0x1000, 0, 32, 32, 1, 2, {0x1E, 0x45}, true},
};

struct LpPins {
    int vdd, gnd, rst, sck, mosi, miso, ss;
    std::array<int, 8> bus;  // P0.0..P0.7
};
constexpr LpPins kDip40{44, 24, 13, 12, 10, 11, 9, {43, 42, 41, 40, 39, 38, 37, 36}};
constexpr LpPins kPin44{46, 24, 12, 11, 9, 10, 8, {45, 44, 43, 42, 41, 40, 39, 38}};
// 20-pin parts: sck is the byte clock (XTAL1), ss the select (P3.2), miso
// the ready/busy line (P3.1); mosi unused.
constexpr LpPins kDip20{34, 24, 15, 19, 0, 17, 20, {26, 27, 28, 29, 30, 31, 32, 33}};
constexpr int kRstVppMinMv = 11500, kRstVppMaxMv = 13500;
constexpr int kAdapterPlcc = 3, kAdapterQfp = 500;

class AT89LPCommand : public ChipModel {
public:
    explicit AT89LPCommand(const LpPart& part)
        : part_(part),
          code_(part.code, 0xFF),
          data_(part.data, 0xFF),
          sig_(part.sig, 0xFF),
          fuses_(static_cast<std::size_t>(part.fuses), 0xFF) {
        if (part.twentyPin) pins_ = kDip20;
        row_.fill(0xFF);
        for (std::size_t i = 0; i < part.id.size(); ++i) row_[i] = part.id[i];
        if (part.fuses == 10) fuses_[7] = 0x00;  // as shipped
    }

    std::vector<std::uint8_t>& Array() override { return code_; }
    ProbePins Probe() const override {
        if (part_.twentyPin) return ProbePins{20, {10}, {20}};
        return pins_.vdd == kDip40.vdd ? ProbePins{40, {20}, {40}} : ProbePins{44, {22}, {44}};
    }
    bool SeatOn(int adapter) override {
        if (part_.twentyPin) return adapter == 0;
        pins_ = adapter == kAdapterPlcc || adapter == kAdapterQfp ? kPin44 : kDip40;
        return true;
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(pins_.vdd);
        if (vdd > kVddMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + ": VDD above 6.5 V");
        }
        if (part_.twentyPin && s.Millivolts(pins_.rst) > kRstVppMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + ": RST above its programming voltage");
        }
        const bool powered = vdd >= kVddMinMv && s.Millivolts(pins_.gnd) == 0;
        if (!powered) {
            if (mode_ != Mode::Off) Release(s);
            mode_ = Mode::Off;
            return;
        }
        if (part_.twentyPin) {
            TwentyPin(s);
            return;
        }
        if (mode_ == Mode::Off) {
            mode_ = Mode::Idle;
            lastSck_ = Level(s, pins_.sck);
            lastSs_ = 1;
            entrySteps_ = 0;
            ResetFrame();
        }
        const int rst = Level(s, pins_.rst);
        if (mode_ == Mode::ByteWide && rst == 1) {
            Release(s);
            mode_ = Mode::Idle;
        }
        const int sck = Level(s, pins_.sck);
        const bool rise = sck == 1 && lastSck_ == 0, fall = sck == 0 && lastSck_ == 1;
        lastSck_ = sck;
        const int ssDriven = s.DrivenLevel(pins_.ss);
        const int ss = ssDriven < 0 ? 1 : ssDriven;
        const bool ssFall = ss == 0 && lastSs_ == 1, ssRise = ss == 1 && lastSs_ == 0;
        lastSs_ = ss;

        if (mode_ == Mode::ByteWide) {
            ByteWide(s, rise, ssFall, ssRise);
            return;
        }
        if (ssFall) ResetFrame();
        if (ssRise) {
            EndFramed(s);
            return;
        }
        const bool framed = ssDriven == 0;
        if (!framed && (rst != 1 || ssDriven == 1)) return;
        if (rise) SerialBit(Level(s, pins_.mosi), framed);
        if (fall) SerialOut(s);
    }

private:
    enum class Mode { Off, Idle, ByteWide };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;
    }
    void Release(SocketPins& s) {
        s.Drive(pins_.miso, -1);
        for (int p : pins_.bus) s.Drive(p, -1);
        busOut_ = false;
    }
    void ResetFrame() {
        bits_ = 0, shift_ = 0, header_.clear(), written_.clear(), outLeft_ = 0, outBit_ = -1, readIndex_ = 0;
    }

    bool Busy(SocketPins& s) const { return s.SocketFaults().chipNeverReady || s.NowUs() < busyUntil_; }
    std::uint8_t Status(SocketPins& s) const {
        return static_cast<std::uint8_t>((Busy(s) ? 0 : kReady) | (taken_ ? kTaken : 0));
    }
    bool ReadLocked() const { return part_.twentyPin ? (locks_[0] & 0x02) == 0 : locks_[1] == 0x00; }
    bool WriteLocked() const { return part_.twentyPin ? (locks_[0] & 0x01) == 0 : locks_[0] == 0x00; }
    bool UserRowLocked() const {
        const std::uint8_t fuse = fuses_[static_cast<std::size_t>(part_.twentyPin ? 0 : part_.userSigFuse)];
        return part_.twentyPin ? (fuse & (1u << part_.userSigFuse)) != 0 : fuse != 0x00;
    }

    std::uint32_t Address() const {
        return header_.size() >= 3 ? static_cast<std::uint32_t>(header_[1]) << 8 | header_[2] : 0;
    }

    // The byte a read command gives at its k-th data byte.
    std::uint8_t ReadByte(SocketPins& s, std::uint8_t op, std::uint32_t addr, std::uint32_t k) {
        // Reads run on across page boundaries.
        const std::uint32_t at = addr + k;
        switch (op) {
            case 0xAC:
                return addr == 0x5300 ? 0x69 : 0xFF;
            case 0x60:
                return Status(s);
            case 0x38:
                return row_[(addr + k) % kSignatureRow];
            case 0x30: {
                if (ReadLocked()) return 0xFF;
                const std::uint32_t a = at % part_.code;
                std::uint8_t v = code_[a];
                if (a == s.SocketFaults().stuckBitAddr) v |= s.SocketFaults().stuckBitMask;
                return v;
            }
            case 0xB0:
                return ReadLocked() || data_.empty() ? 0xFF : data_[at % part_.data];
            case 0x32:
                return sig_[at % part_.sig];
            case 0x31:
                return k < fuses_.size() ? fuses_[k] : 0xFF;
            case 0x34:
                return k < locks_.size() ? locks_[k] : 0xFF;
            case 0x61:
                return (addr & 0xFF) < fuses_.size() ? fuses_[addr & 0xFF] : 0xFF;
            case 0x64:
                return (addr & 0xFF) < locks_.size() ? locks_[addr & 0xFF] : 0xFF;
            default:
                return 0xFF;
        }
    }

    static bool IsRead(std::uint8_t op) {
        switch (op) {
            case 0xAC:
            case 0x60:
            case 0x38:
            case 0x30:
            case 0xB0:
            case 0x32:
            case 0x31:
            case 0x34:
            case 0x61:
            case 0x64:
                return true;
            default:
                return false;
        }
    }

    // Data bytes of a count-framed serial command.
    std::uint32_t SerialCount(std::uint8_t op) const {
        if (op == 0xAC || op == 0x60) return 1;
        if (op == 0x38) return kSignatureRow;
        return part_.page;
    }

    // ---- Serial ----
    void SerialBit(int bit, bool framed) {
        shift_ = static_cast<std::uint8_t>(shift_ << 1 | (bit & 1));
        if (++bits_ < 8) return;
        bits_ = 0;
        const std::uint8_t b = shift_;
        if (framed) {
            header_.push_back(b);
            return;  // taken at the frame's end
        }
        if (header_.size() < 3) {
            header_.push_back(b);
            if (header_.size() == 3) {
                outLeft_ = IsRead(header_[0]) ? SerialCount(header_[0]) : 0;
                readIndex_ = 0;
                if (!IsRead(header_[0]) && header_[0] != 0xAC) written_.clear();
            }
            return;
        }
        if (IsRead(header_[0]) && !(header_[0] == 0xAC && Address() == 0x8000)) return;  // bits clocked out
        written_.push_back(b);
        const std::uint8_t op = header_[0];
        const std::uint32_t count = op == 0xAC ? 1 : part_.page;
        if (written_.size() >= count) {
            pendingWrite_ = true;
        }
    }

    // At a falling edge the next answer bit goes out; a finished write starts.
    void SerialOut(SocketPins& s) {
        if (pendingWrite_) {
            pendingWrite_ = false;
            Write(s, header_[0], Address(), written_);
            ResetFrame();
            return;
        }
        if (header_.size() < 3 || !IsRead(header_[0]) || (header_[0] == 0xAC && Address() == 0x8000)) return;
        if (outBit_ < 0) {
            if (outLeft_ == 0) {
                s.Drive(pins_.miso, -1);
                ResetFrame();
                return;
            }
            outByte_ = ReadByte(s, header_[0], Address(), readIndex_++);
            --outLeft_;
            outBit_ = 7;
        }
        s.Drive(pins_.miso, (outByte_ >> outBit_) & 1);
        --outBit_;
    }

    // A framed serial sequence ends: the byte-wide entry, or nothing.
    void EndFramed(SocketPins& s) {
        const bool preamble = header_.size() >= 4 && header_[0] == 0xAA && header_[1] == 0x55 && header_[2] == 0xAC;
        if (preamble && header_[3] == 0x53)
            entrySteps_ = 1;
        else if (preamble && header_[3] == 0x35 && entrySteps_ == 1 && Level(s, pins_.rst) == 0) {
            mode_ = Mode::ByteWide;
            entrySteps_ = 0;
        } else {
            entrySteps_ = 0;
        }
        ResetFrame();
    }

    // ---- Byte-wide ----
    void ByteWide(SocketPins& s, bool rise, bool ssFall, bool ssRise) {
        const int rdEn = Level(s, pins_.mosi);
        if (busOut_ && rdEn == 1) {
            for (int p : pins_.bus) s.Drive(p, -1);
            busOut_ = false;
        }
        if (ssFall) ResetFrame();
        if (ssRise) {
            EndByteWide(s);
            return;
        }
        if (Level(s, pins_.ss) != 0 || !rise) return;
        if (rdEn == 0 && HeaderDone()) {
            DriveBus(s, ReadByte(s, header_[2], BwAddress(), readIndex_++));
            return;
        }
        TakeBusByte(s, HeaderDone());
    }

    void DriveBus(SocketPins& s, std::uint8_t v) {
        for (int i = 0; i < 8; ++i) s.Drive(pins_.bus[static_cast<std::size_t>(i)], (v >> i) & 1);
        busOut_ = true;
    }
    // A byte the programmer drives: to the header until it is whole, then
    // to the data written.
    void TakeBusByte(SocketPins& s, bool headerDone) {
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= Level(s, pins_.bus[static_cast<std::size_t>(i)]) << i;
        (headerDone ? written_ : header_).push_back(static_cast<std::uint8_t>(v));
    }

    // Byte-wide header: AAh 55h, the command, and (but for the erases) the
    // two address bytes.
    bool HeaderDone() const {
        if (header_.size() < 3) return false;
        const std::uint8_t op = header_[2];
        if (op == 0x8A || op == 0x72) return true;
        return header_.size() >= 5;
    }

    std::uint32_t BwAddress() const {
        return header_.size() >= 5 ? static_cast<std::uint32_t>(header_[3]) << 8 | header_[4] : 0;
    }

    void EndByteWide(SocketPins& s) {
        if (header_.size() >= 3 && header_[0] == 0xAA && header_[1] == 0x55) {
            const std::uint8_t op = header_[2];
            const std::uint32_t addr = BwAddress();
            if (op == 0x8A || op == 0x72)
                Write(s, op, 0, {});
            else if (!written_.empty() && HeaderDone())
                Write(s, op, addr, written_);
        }
        for (int p : pins_.bus) s.Drive(p, -1);
        busOut_ = false;
        ResetFrame();
    }

    // ---- 20-pin parts ----
    void TwentyPin(SocketPins& s) {
        const bool vpp = s.Millivolts(pins_.rst) >= kRstVppMinMv;
        if (mode_ == Mode::Off || !vpp) {
            if (mode_ == Mode::ByteWide) Release(s);
            mode_ = Mode::Idle;
            entrySteps_ = 0;
            if (!vpp) {
                ResetFrame();
                lastSck_ = Level(s, pins_.sck);
                lastSs_ = 1;
                return;
            }
        }
        const int sck = Level(s, pins_.sck);
        const bool rise = sck == 1 && lastSck_ == 0, fall = sck == 0 && lastSck_ == 1;
        lastSck_ = sck;
        const int ssDriven = s.DrivenLevel(pins_.ss);
        const int ss = ssDriven < 0 ? 1 : ssDriven;
        const bool ssFall = ss == 0 && lastSs_ == 1, ssRise = ss == 1 && lastSs_ == 0;
        lastSs_ = ss;
        if (mode_ == Mode::ByteWide) s.Drive(pins_.miso, Busy(s) ? 0 : 1);
        if (ssFall) ResetFrame();
        if (ssRise) {
            EndTwentyPin(s);
            return;
        }
        if (ss != 0) return;
        const bool reading = mode_ == Mode::ByteWide && HeaderDone20() && IsRead(header_[1]);
        if (rise) {
            if (reading) {
                ++readIndex_;
                return;
            }
            TakeBusByte(s, HeaderDone20());
        }
        if (fall && reading) DriveBus(s, ReadByte(s, header_[1], Address20(), readIndex_));
    }
    // Header: AAh, the command and (but for the erase) the address.
    bool HeaderDone20() const {
        if (header_.size() < 2) return false;
        return header_[1] == 0x8A || header_.size() >= 4;
    }
    std::uint32_t Address20() const {
        return header_.size() >= 4 ? static_cast<std::uint32_t>(header_[2]) << 8 | header_[3] : 0;
    }
    void EndTwentyPin(SocketPins& s) {
        const bool aa = !header_.empty() && header_[0] == 0xAA;
        if (mode_ == Mode::Idle) {
            if (aa && header_.size() == 3 && header_[1] == 0xAC && header_[2] == 0x53) mode_ = Mode::ByteWide;
        } else if (aa && HeaderDone20()) {
            const std::uint8_t op = header_[1];
            if (op == 0x8A)
                Write(s, op, 0, {});
            else if (!IsRead(op) && !written_.empty())
                Write(s, op, Address20(), written_);
        }
        for (int p : pins_.bus) s.Drive(p, -1);
        busOut_ = false;
        ResetFrame();
        if (mode_ == Mode::ByteWide) s.Drive(pins_.miso, Busy(s) ? 0 : 1);
    }

    // ---- Writes ----
    void Program(std::vector<std::uint8_t>& array, std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
        const std::uint32_t page = part_.page;
        const std::uint32_t base = addr & ~(page - 1);
        for (std::size_t k = 0; k < bytes.size() && k < page; ++k) {
            const std::uint32_t a = (base | ((addr + static_cast<std::uint32_t>(k)) & (page - 1))) %
                                    static_cast<std::uint32_t>(array.size());
            array[a] &= bytes[k];
        }
    }

    void Write(SocketPins& s, std::uint8_t op, std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
        // A write while busy is lost, as is one that never finishes.
        if (Busy(s)) {
            taken_ = false;
            return;
        }
        taken_ = true;
        std::uint64_t busy = kPageWriteUs;
        switch (op) {
            case 0x50:
                if (WriteLocked()) {
                    taken_ = false;
                    break;
                }
                Program(code_, addr, bytes);
                break;
            case 0xD0:
                if (WriteLocked() || data_.empty()) {
                    taken_ = false;
                    break;
                }
                Program(data_, addr, bytes);
                break;
            case 0x52:
                if (WriteLocked() || UserRowLocked()) {
                    taken_ = false;
                    break;
                }
                Program(sig_, addr, bytes);
                break;
            case 0x71:
                for (std::size_t k = 0; k < fuses_.size() && k < bytes.size(); ++k) fuses_[k] = bytes[k];
                break;
            case 0x54:
                for (std::size_t k = 0; k < locks_.size() && k < bytes.size(); ++k) locks_[k] &= bytes[k];
                break;
            case 0xE1:
                if ((addr & 0xFF) < fuses_.size()) fuses_[addr & 0xFF] = bytes.empty() ? 0xFF : bytes[0];
                busy = kByteWriteUs;
                break;
            case 0xE4:
                if ((addr & 0xFF) < locks_.size()) locks_[addr & 0xFF] &= bytes.empty() ? 0xFF : bytes[0];
                busy = kByteWriteUs;
                break;
            case 0xF1:
                busy = kByteWriteUs;
                break;
            case 0xAC:  // chip erase (serial, address 8000h)
            case 0x8A:
                if (part_.twentyPin && !UserRowLocked()) std::fill(sig_.begin(), sig_.end(), 0xFF);
                std::fill(code_.begin(), code_.end(), 0xFF);
                std::fill(data_.begin(), data_.end(), 0xFF);
                locks_.fill(0xFF);
                busy = kEraseUs;
                break;
            case 0x72:
                std::fill(sig_.begin(), sig_.end(), 0xFF);
                busy = kEraseUs;
                break;
            default:
                taken_ = false;
                return;
        }
        busyUntil_ = s.NowUs() + busy;
    }

    const LpPart& part_;
    LpPins pins_ = kDip40;
    std::vector<std::uint8_t> code_, data_, sig_, fuses_;
    std::array<std::uint8_t, 3> locks_{0xFF, 0xFF, 0xFF};
    std::array<std::uint8_t, kSignatureRow> row_{};
    Mode mode_ = Mode::Off;
    bool damaged_ = false;
    int lastSck_ = 0, lastSs_ = 1, entrySteps_ = 0;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    std::vector<std::uint8_t> header_, written_;
    std::uint32_t outLeft_ = 0, readIndex_ = 0;
    int outBit_ = -1;
    std::uint8_t outByte_ = 0;
    bool pendingWrite_ = false, busOut_ = false, taken_ = true;
    std::uint64_t busyUntil_ = 0;
};

struct Registrar {
    Registrar() {
        for (const auto& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<AT89LPCommand>(p); });
    }
} registrar;

}  // namespace
}  // namespace fennick::sim
