// P89LPC9xx flash 8051 parts in their programming modes: the chip's
// programming registers (address low and high, data, control/status) reached
// either over the register bus or over the two-wire in-circuit interface.
// After power-up with RST low, five RST pulses and RST left high enter the
// register bus; seven pulses (RST then high or low) the in-circuit interface,
// taken at its first clock. Both report status 70h at first.
//
// Register bus: a rising clock edge with WE low writes the data lines into
// the register that the two select lines name; with WE high the part drives
// the selected register onto the data lines, and a rising edge on the data
// register steps its read stream (the configuration bytes after one further
// clock once their index is written; the signature's four bytes from the
// first clock on).
//
// In-circuit frames: bits least significant first on the data line, taken on
// the rising clock edge. Commands 8, 10, 12, 14 write address low, address
// high, data and control with the byte that follows; 13 reads data, 15
// status and 5 the next signature byte, driving eight bits that change on
// each rising edge; 20 takes a page of bytes into the latch from the index
// in address low.
//
// Control commands: 00h opens the page latch (cleared to 00h), 48h programs
// the latch's loaded bytes into the page of the address (cells only gain 1
// bits: erased flash reads 00h), 6Ch the configuration access (address low
// the index, data reads or writes the byte), 71h erases the sector of the
// address high byte and its security byte, 72h or 30h the whole flash and
// the sector security bytes, 19h and 1Ah compute the signature of that sector or of the whole
// flash. The part answers at once (the status is never busy).
//
// The meaning of the security byte bits is this model's own: bit 0 refuses
// the sector's signature, bit 1 programming it, bit 2 erasing it alone; a
// refused command reads status 02h. So are the supply limits: VDD 2.4 to
// 3.6 V, damage above 4.6 V.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 2400, kVddMaxMv = 4600;
constexpr std::uint8_t kEntryStatus = 0x70, kSecViolation = 0x02;
constexpr std::uint8_t kSecNoCrc = 0x01, kSecNoProgram = 0x02, kSecNoErase = 0x04;
constexpr int kConfigBytes = 19;

struct Lpc9Row {
    const char* name;
    std::uint32_t size;
    std::uint32_t sectorSize;
    std::uint32_t page;
    int pinCount;
    int vdd, vss;  // package pins
    // Socket pins: the register bus, then the in-circuit interface.
    std::array<int, 8> d;
    int we, reset, clock, sel0, sel1;
    int icpClock, icpData;
    std::array<std::uint8_t, 3> id;  // maker, device high, device low
};

class Lpc9Flash : public ChipModel {
public:
    explicit Lpc9Flash(const Lpc9Row& row) : row_(row), flash_(row.size, 0x00), latch_(row.page, 0) {
        config_.fill(0);
        config_[16] = row.id[0];
        config_[17] = row.id[1];
        config_[18] = row.id[2];
        loaded_.assign(row.page, false);
    }

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {row_.pinCount, {row_.vss}, {row_.vdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(SocketPinOf(row_.vdd, row_.pinCount));
        if (vdd > kVddMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD above 4.6 V");
        }
        const bool powered = s.Millivolts(SocketPinOf(row_.vss, row_.pinCount)) == 0 && vdd >= kVddMinMv;
        if (!powered) {
            if (mode_ != Mode::Off) ReleaseAll(s);
            mode_ = Mode::Off;
            return;
        }
        if (mode_ == Mode::Off) {
            mode_ = Mode::None;
            rises_ = 0;
            lastReset_ = Level(s, row_.reset);
            lastClock_ = Level(s, row_.clock);
            lastIcpClock_ = Level(s, row_.icpClock);
        }
        const int reset = Level(s, row_.reset);
        if (reset == 1 && lastReset_ == 0) ++rises_;
        if (reset == 0 && lastReset_ == 1 && mode_ == Mode::Bus) {
            ReleaseAll(s);
            mode_ = Mode::None;
        }
        lastReset_ = reset;
        if (mode_ == Mode::None && rises_ == 6 && reset == 1) Enter(Mode::Bus);

        const int icpClock = Level(s, row_.icpClock);
        const bool icpRise = icpClock == 1 && lastIcpClock_ == 0;
        lastIcpClock_ = icpClock;
        if (mode_ == Mode::None && rises_ >= 7 && icpRise) Enter(Mode::Icp);

        if (mode_ == Mode::Bus)
            Bus(s);
        else if (mode_ == Mode::Icp)
            Icp(s, icpRise);
    }

private:
    enum class Mode { Off, None, Bus, Icp };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;
    }
    void ReleaseAll(SocketPins& s) {
        for (int p : row_.d) s.Drive(p, -1);
        s.Drive(row_.icpData, -1);
    }
    void Enter(Mode m) {
        mode_ = m;
        status_ = kEntryStatus;
        control_ = 0xFF;
        bits_ = 0, shift_ = 0, outBits_ = -1, pendingReg_ = -1, pageLeft_ = 0;
    }
    std::uint32_t Address() const { return static_cast<std::uint32_t>(addrHigh_) << 8 | addrLow_; }
    std::uint8_t SecOf(std::uint32_t addr) const {
        const std::uint32_t sector = addr / row_.sectorSize;
        return sector < 8 ? config_[8 + sector] : 0;
    }

    // ---- Register bus ----
    void Bus(SocketPins& s) {
        const int clock = Level(s, row_.clock);
        const bool rise = clock == 1 && lastClock_ == 0;
        lastClock_ = clock;
        const int sel = Level(s, row_.sel0) | Level(s, row_.sel1) << 1;
        const bool we = Level(s, row_.we) == 0;
        if (rise) {
            if (we) {
                int v = 0;
                for (int i = 0; i < 8; ++i) v |= Level(s, row_.d[static_cast<std::size_t>(i)]) << i;
                Write(s, sel, static_cast<std::uint8_t>(v));
            } else if (sel == 2) {
                StepRead();
            }
        }
        const std::uint8_t out = Reg(s, sel);
        for (int i = 0; i < 8; ++i) {
            const int p = row_.d[static_cast<std::size_t>(i)];
            s.Drive(p, !we && s.DrivenLevel(p) < 0 ? (out >> i) & 1 : -1);
        }
    }
    void StepRead() {
        if (control_ == 0x6C) {
            if (skip_)
                skip_ = false;
            else
                ++configIdx_;
        } else if (control_ == 0x19 || control_ == 0x1A) {
            ++crcIdx_;
        }
    }

    // ---- In-circuit frames ----
    void Icp(SocketPins& s, bool rise) {
        if (rise) {
            if (outBits_ >= 0) {
                if (++outBits_ == 8) outBits_ = -1;
            } else {
                shift_ |= static_cast<unsigned>(Level(s, row_.icpData) & 1) << bits_;
                if (++bits_ == 8) {
                    IcpByte(s, static_cast<std::uint8_t>(shift_));
                    bits_ = 0, shift_ = 0;
                }
            }
        }
        int out = -1;
        if (outBits_ >= 0 && s.DrivenLevel(row_.icpData) < 0) out = (outByte_ >> outBits_) & 1;
        s.Drive(row_.icpData, out);
    }
    void IcpByte(SocketPins& s, std::uint8_t b) {
        if (pendingReg_ >= 0) {
            const int reg = pendingReg_;
            pendingReg_ = -1;
            Write(s, reg, b);
            return;
        }
        if (pageLeft_ > 0) {
            const std::uint32_t i = latchIdx_++ % row_.page;
            latch_[i] = b;
            loaded_[i] = true;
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
                Out(Reg(s, 2));
                break;
            case 15:
                Out(status_);
                break;
            case 5:
                Out(crcIdx_ >= 0 && crcIdx_ < 4 ? static_cast<std::uint8_t>(crc_ >> (8 * crcIdx_++)) : 0);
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

    // ---- The registers ----
    std::uint8_t Reg(SocketPins& s, int reg) {
        switch (reg) {
            case 0:
                return addrLow_;
            case 1:
                return addrHigh_;
            case 2:
                if (control_ == 0x6C) return configIdx_ < kConfigBytes ? config_[configIdx_] : 0;
                if (control_ == 0x19 || control_ == 0x1A)
                    return crcIdx_ >= 0 && crcIdx_ < 4 ? static_cast<std::uint8_t>(crc_ >> (8 * crcIdx_)) : 0;
                (void)s;
                return 0;
            default:
                return status_;
        }
    }
    void Write(SocketPins& s, int reg, std::uint8_t v) {
        switch (reg) {
            case 0:
                addrLow_ = v;
                if (control_ == 0x6C) {
                    configIdx_ = v;
                    skip_ = true;
                }
                break;
            case 1:
                addrHigh_ = v;
                break;
            case 2:
                if (control_ == 0x00) {
                    const std::uint32_t i = addrLow_ % row_.page;
                    latch_[i] = v;
                    loaded_[i] = true;
                } else if (control_ == 0x6C && ((configIdx_ <= 3) || (configIdx_ >= 8 && configIdx_ <= 15))) {
                    config_[configIdx_] = v;
                }
                break;
            default:
                control_ = v;
                Command(s, v);
                break;
        }
    }
    std::uint32_t Signature(const SocketPins& s, std::uint32_t first, std::uint32_t last) const {
        const auto& f = s.SocketFaults();
        std::uint32_t sig = 0;
        for (std::uint32_t a = first; a <= last; ++a) {
            std::uint8_t b = flash_[a];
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
    void Command(SocketPins& s, std::uint8_t cmd) {
        status_ = 0;
        const std::uint32_t sectorStart =
            (static_cast<std::uint32_t>(addrHigh_) << 8) / row_.sectorSize * row_.sectorSize;
        switch (cmd) {
            case 0x00:
                std::fill(latch_.begin(), latch_.end(), 0);
                std::fill(loaded_.begin(), loaded_.end(), false);
                break;
            case 0x48: {
                const std::uint32_t page = Address() / row_.page * row_.page;
                if (page >= row_.size || (SecOf(page) & kSecNoProgram)) {
                    status_ = kSecViolation;
                    break;
                }
                for (std::uint32_t i = 0; i < row_.page; ++i)
                    if (loaded_[i]) flash_[page + i] |= latch_[i];
                break;
            }
            case 0x6C:
                configIdx_ = addrLow_;
                break;
            case 0x71:
                if (sectorStart >= row_.size || (SecOf(sectorStart) & kSecNoErase)) {
                    status_ = kSecViolation;
                    break;
                }
                std::fill_n(flash_.begin() + sectorStart, row_.sectorSize, 0);
                config_[8 + sectorStart / row_.sectorSize] = 0;  // the sector's security byte goes with it
                break;
            case 0x72:
            case 0x30:
                std::fill(flash_.begin(), flash_.end(), 0);
                for (int i = 8; i < 16; ++i) config_[static_cast<std::size_t>(i)] = 0;
                break;
            case 0x19:
                crcIdx_ = -1;
                if (sectorStart >= row_.size || (SecOf(sectorStart) & kSecNoCrc)) {
                    status_ = kSecViolation;
                    break;
                }
                crc_ = Signature(s, sectorStart, sectorStart + row_.sectorSize - 1);
                break;
            case 0x1A:
                crcIdx_ = -1;
                for (std::uint32_t a = 0; a < row_.size; a += row_.sectorSize)
                    if (SecOf(a) & kSecNoCrc) status_ = kSecViolation;
                if (!status_) crc_ = Signature(s, 0, row_.size - 1);
                break;
            default:
                break;
        }
        // The in-circuit signature bytes are read from the first on.
        if ((cmd == 0x19 || cmd == 0x1A) && mode_ == Mode::Icp) crcIdx_ = 0;
    }

    const Lpc9Row& row_;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> latch_;
    std::vector<bool> loaded_;
    std::array<std::uint8_t, kConfigBytes> config_{};
    Mode mode_ = Mode::Off;
    bool damaged_ = false, skip_ = false;
    int rises_ = 0, lastReset_ = 0, lastClock_ = 0, lastIcpClock_ = 0;
    std::uint8_t status_ = 0, control_ = 0xFF, addrLow_ = 0, addrHigh_ = 0, outByte_ = 0;
    std::uint32_t configIdx_ = 0, latchIdx_ = 0, pageLeft_ = 0;
    int crcIdx_ = -1, bits_ = 0, outBits_ = -1, pendingReg_ = -1;
    unsigned shift_ = 0;
    std::uint32_t crc_ = 0;
};

// TSSOP28 (VDD 21, VSS 7) and TSSOP20 (VDD 15, VSS 5), seated as DIP28 and
// DIP20. The device identifiers are the model's own.
constexpr Lpc9Row kRows[] = {
    {"P89LPC932",
     0x2000,
     0x400,
     64,
     28,
     21,
     7,
     {13, 36, 35, 34, 33, 32, 30, 29},
     14,
     16,
     18,
     28,
     27,
     32,
     33,
     {0x15, 0xDD, 0x08}},
    {"P89LPC935",
     0x2000,
     0x400,
     64,
     28,
     21,
     7,
     {13, 36, 35, 34, 33, 32, 30, 29},
     14,
     16,
     18,
     28,
     27,
     32,
     33,
     {0x15, 0xDD, 0x1C}},
    {"P89LPC922",
     0x2000,
     0x400,
     64,
     20,
     15,
     5,
     {15, 34, 33, 32, 31, 30, 28, 27},
     16,
     18,
     20,
     26,
     25,
     30,
     31,
     {0x15, 0xDD, 0x11}},
    {"P89LPC921",
     0x1000,
     0x400,
     64,
     20,
     15,
     5,
     {15, 34, 33, 32, 31, 30, 28, 27},
     16,
     18,
     20,
     26,
     25,
     30,
     31,
     {0x15, 0xDD, 0x12}},
};

const struct Registrar {
    Registrar() {
        for (const auto& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Lpc9Flash>(r); });
    }
} kRegistrar;

}  // namespace
}  // namespace fennick::sim
