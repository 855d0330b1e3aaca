// 80C51 flash parts with a two-wire in-circuit programming link and
// signature verify, in DIP40 (socket pins: reset 13, clock 38, data 39).
// After power-up with reset low, seven reset pulses and the first clock rise
// enter the link; the status then reads 7Ch (the sync answer) until the
// first control command.
//
// Frames: bits least significant first, taken on the rising clock edge.
// Commands 8, 10, 12 and 14 write address low, address high, data and control
// with the byte that follows; 13 reads data, 15 status and 5 the next byte
// of the last signature, each driving eight bits that change on the rising
// edges; 20 takes a page of bytes into the latch from the index in address
// low.
//
// Control commands: 00h clears the latch and leaves the extra area, 09h
// addresses the extra area (three 64-byte sectors at FF00h-FFBFh), 48h
// programs the latch into the page of the address (cells only gain 1 bits:
// erased flash reads 00h), 30h erases the main array, 33h the extra sector
// of address low, 1Ah computes the main array's signature, 1Dh (extra area)
// that of the sector of the address, 6Ch opens the option registers (address
// low the index; data reads or writes it, indexes 0-4 writable). Programs,
// erases and signatures read busy (bit 7) for two status reads.
//
// Security: SEC0, SEC1, ... (option registers 2-4) each guard one sector of
// the main array (the array split evenly among the part's SEC registers).
// Their bits are flash cells too: a write only adds 1 bits. Bit 1 (SPEDIS)
// set, the sector takes no page programming (the command runs, the page
// keeps its cells); bit 0 (MOVCDIS) and bit 2 (EDIS) concern code running
// on the part and change nothing on this link. Only the main-array erase
// clears the SEC registers, together with the array. The signatures stay
// readable.
//
// Supply limits and the identification bytes are this model's own: VDD 4.5
// to 5.5 V, damage above 6.5 V.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 4500, kVddMaxMv = 6500;
constexpr int kPins = 40, kVdd = 40, kVss = 20;
constexpr int kReset = 13, kClock = 38, kData = 39;
constexpr std::uint8_t kSync = 0x7C, kBusy = 0x80;
constexpr std::uint32_t kExtBase = 0xFF00, kExtSector = 64, kExtSectors = 3;
constexpr int kOptionRegs = 19, kBusyReads = 2;
constexpr std::uint32_t kFirstSec = 2;
constexpr std::uint8_t kSpedis = 0x02;  // SEC bit: no program or erase of its sector

struct IcpCrcRow {
    const char* name;
    std::uint32_t size, page;
    std::uint32_t secRegs;           // SEC registers, one a main-array sector
    std::array<std::uint8_t, 3> id;  // maker, device high, device low
};

class IcpCrcFlash : public ChipModel {
public:
    explicit IcpCrcFlash(const IcpCrcRow& row)
        : row_(row), flash_(row.size, 0x00), ext_(kExtSector * kExtSectors, 0x00), latch_(row.page, 0) {
        option_.fill(0);
        option_[16] = row.id[0];
        option_[17] = row.id[1];
        option_[18] = row.id[2];
    }

    // The main array; the extra sectors are not kept with the image.
    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {kPins, {kVss}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(SocketPinOf(kVdd, kPins));
        if (vdd > kVddMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD above 6.5 V");
        }
        const bool powered = s.Millivolts(SocketPinOf(kVss, kPins)) == 0 && vdd >= kVddMinMv;
        if (!powered) {
            if (mode_ != Mode::Off) s.Drive(kData, -1);
            mode_ = Mode::Off;
            return;
        }
        if (mode_ == Mode::Off) {
            mode_ = Mode::Reset;
            rises_ = 0;
            lastReset_ = Level(s, kReset);
            lastClock_ = Level(s, kClock);
        }
        const int reset = Level(s, kReset);
        if (reset == 1 && lastReset_ == 0) ++rises_;
        lastReset_ = reset;
        const int clock = Level(s, kClock);
        const bool rise = clock == 1 && lastClock_ == 0;
        lastClock_ = clock;
        if (mode_ == Mode::Reset && rises_ >= 7 && reset == 0 && rise) Enter();
        if (mode_ == Mode::Link) Link(s, rise);
    }

private:
    enum class Mode { Off, Reset, Link };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;
    }
    void Enter() {
        mode_ = Mode::Link;
        status_ = kSync;
        busy_ = 0;
        control_ = 0xFF;
        extArea_ = false;
        bits_ = 0, shift_ = 0, outBits_ = -1, pendingReg_ = -1, pageLeft_ = 0;
    }
    std::uint32_t Address() const { return static_cast<std::uint32_t>(addrHigh_) << 8 | addrLow_; }

    void Link(SocketPins& s, bool rise) {
        if (rise) {
            if (outBits_ >= 0) {
                if (++outBits_ == 8) outBits_ = -1;
            } else {
                shift_ |= static_cast<unsigned>(Level(s, kData) & 1) << bits_;
                if (++bits_ == 8) {
                    Byte(s, static_cast<std::uint8_t>(shift_));
                    bits_ = 0, shift_ = 0;
                }
            }
        }
        int out = -1;
        if (outBits_ >= 0 && s.DrivenLevel(kData) < 0) out = (outByte_ >> outBits_) & 1;
        s.Drive(kData, out);
    }
    void Byte(SocketPins& s, std::uint8_t b) {
        if (pendingReg_ >= 0) {
            const int reg = pendingReg_;
            pendingReg_ = -1;
            Write(s, reg, b);
            return;
        }
        if (pageLeft_ > 0) {
            latch_[latchIdx_++ % row_.page] = b;
            --pageLeft_;
            return;
        }
        switch (b) {
            case 8:
                pendingReg_ = 0;
                break;
            case 10:
                pendingReg_ = 1;
                break;
            case 12:
                pendingReg_ = 2;
                break;
            case 14:
                pendingReg_ = 3;
                break;
            case 13:
                Out(control_ == 0x6C && optionIdx_ < kOptionRegs ? option_[optionIdx_] : 0);
                break;
            case 15:
                if (busy_ > 0) {
                    --busy_;
                    Out(kBusy);
                } else {
                    Out(status_);
                }
                break;
            case 5:
                Out(sigIdx_ < 4 ? static_cast<std::uint8_t>(sig_ >> (8 * sigIdx_++)) : 0);
                break;
            case 20:
                pageLeft_ = row_.page;
                latchIdx_ = addrLow_;
                break;
            default:
                break;
        }
    }
    void Out(std::uint8_t v) {
        outByte_ = v;
        outBits_ = 0;
    }
    void Write(SocketPins& s, int reg, std::uint8_t v) {
        switch (reg) {
            case 0:
                addrLow_ = v;
                if (control_ == 0x6C) optionIdx_ = v;
                break;
            case 1:
                addrHigh_ = v;
                break;
            case 2:
                if (control_ == 0x6C && optionIdx_ >= kFirstSec && optionIdx_ < kFirstSec + row_.secRegs)
                    option_[optionIdx_] |= v;
                else if (control_ == 0x6C && optionIdx_ <= 4)
                    option_[optionIdx_] = v;
                break;
            default:
                control_ = v;
                Command(s, v);
                break;
        }
    }
    std::uint32_t Signature(const SocketPins& s, std::uint32_t first, std::uint32_t n) const {
        const auto& f = s.SocketFaults();
        std::uint32_t sig = 0;
        for (std::uint32_t a = first; a < first + n; ++a) {
            std::uint8_t b = Cell(a);
            if (f.stuckBitMask && f.stuckBitAddr == a) b = static_cast<std::uint8_t>(b | f.stuckBitMask);
            const bool msb = (sig >> 31) & 1;
            sig <<= 1;
            constexpr int kTaps[8] = {0, 3, 5, 8, 10, 13, 16, 18};
            for (int i = 0; i < 8; ++i)
                if ((b >> i) & 1) sig ^= 1u << kTaps[i];
            if (msb) sig ^= 0x400007u;
        }
        return sig;
    }
    bool SectorProtected(std::uint32_t addr) const {
        const std::uint32_t sector = addr / (row_.size / row_.secRegs);
        return sector < row_.secRegs && (option_[kFirstSec + sector] & kSpedis);
    }
    // Cell i of the main array followed by the extra sectors.
    std::uint8_t& Cell(std::uint32_t i) { return i < row_.size ? flash_[i] : ext_[i - row_.size]; }
    std::uint8_t Cell(std::uint32_t i) const { return i < row_.size ? flash_[i] : ext_[i - row_.size]; }
    std::size_t Cells() const { return flash_.size() + ext_.size(); }
    // Cell index of an extra-area address (FF00h-FFBFh), or -1.
    static long ExtIndex(std::uint32_t addr, std::uint32_t size) {
        if (addr < kExtBase || addr >= kExtBase + kExtSector * kExtSectors) return -1;
        return static_cast<long>(size + (addr - kExtBase));
    }
    void Command(SocketPins& s, std::uint8_t cmd) {
        status_ = 0;
        switch (cmd) {
            case 0x00:
                std::fill(latch_.begin(), latch_.end(), 0);
                extArea_ = false;
                break;
            case 0x09:
                extArea_ = true;
                break;
            case 0x48: {
                busy_ = kBusyReads;
                const std::uint32_t page = Address() / row_.page * row_.page;
                long base = extArea_ ? ExtIndex(page, row_.size) : (page < row_.size ? static_cast<long>(page) : -1);
                if (base < 0 || (!extArea_ && SectorProtected(page))) break;
                for (std::uint32_t i = 0; i < row_.page; ++i)
                    if (static_cast<std::size_t>(base) + i < Cells()) Cell(static_cast<std::uint32_t>(base) + i) |= latch_[i];
                break;
            }
            case 0x30:
                busy_ = kBusyReads;
                std::fill(flash_.begin(), flash_.end(), 0);
                std::fill_n(option_.begin() + kFirstSec, row_.secRegs, 0);
                break;
            case 0x33: {
                busy_ = kBusyReads;
                const std::uint32_t sector = addrLow_ / kExtSector;
                if (extArea_ && sector < kExtSectors) std::fill_n(ext_.begin() + sector * kExtSector, kExtSector, 0);
                break;
            }
            case 0x1A:
                busy_ = kBusyReads;
                sig_ = Signature(s, 0, row_.size);
                sigIdx_ = 0;
                break;
            case 0x1D: {
                busy_ = kBusyReads;
                const long i = ExtIndex(Address() / kExtSector * kExtSector, row_.size);
                sig_ = extArea_ && i >= 0 ? Signature(s, static_cast<std::uint32_t>(i), kExtSector) : 0;
                sigIdx_ = 0;
                break;
            }
            case 0x6C:
                optionIdx_ = addrLow_;
                break;
            default:
                break;
        }
    }

    const IcpCrcRow& row_;
    std::vector<std::uint8_t> flash_, ext_;
    std::vector<std::uint8_t> latch_;
    std::array<std::uint8_t, kOptionRegs> option_{};
    Mode mode_ = Mode::Off;
    bool damaged_ = false, extArea_ = false;
    int rises_ = 0, lastReset_ = 0, lastClock_ = 0, busy_ = 0;
    std::uint8_t status_ = 0, control_ = 0xFF, addrLow_ = 0, addrHigh_ = 0, outByte_ = 0;
    std::uint32_t optionIdx_ = 0, latchIdx_ = 0, pageLeft_ = 0, sigIdx_ = 4;
    int bits_ = 0, outBits_ = -1, pendingReg_ = -1;
    unsigned shift_ = 0;
    std::uint32_t sig_ = 0;
};

// The identification bytes are the model's own.
constexpr IcpCrcRow kRows[] = {
    {"P89V52X2", 0x2000, 64, 2, {0x15, 0xC0, 0x52}},
    {"ICP51-1SEC", 0x2000, 64, 1, {0x00, 0x00, 0x00}},  // the test row with one SEC register
};

const ChipModelRegistrar kP89V52X2(kRows[0].name, [] { return std::make_unique<IcpCrcFlash>(kRows[0]); });
const ChipModelRegistrar kIcp51OneSec(kRows[1].name, [] { return std::make_unique<IcpCrcFlash>(kRows[1]); });

}  // namespace
}  // namespace fennick::sim
