// HCS08 microcontrollers on their background debug pin (BKGD). Released
// from reset with BKGD low, the part stays in active background mode and
// takes commands a byte at a time, most significant bit first: each bit is a
// slot the host starts; in a receive slot the part pulls the line low for a
// 0. WRITE_BYTE (C0h, C1h with status) and READ_BYTE (E0h, E1h answering
// status then data) reach the whole memory map.
//
// Flash (erased FFh) is written through the flash controller: a write to a
// flash address latches it, FCMD takes the command, writing 80h to FSTAT
// launches it: 20h programs the byte (bits only clear), 41h erases the whole
// array, 05h checks it blank (FSTAT bit 2) and then marks the part unsecured.
// Nothing runs before FCDIV has been written once (FCDIV takes one write and
// then reads it with bit 7 set). FOPT copies NVOPT (FFBFh) at reset, bits 7,
// 6, 1 and 0; the part is secured unless its low bits are 10b, and a secured
// part reads its flash as 00h and takes no program command.
#include <algorithm>
#include <optional>
#include <vector>

#include "sim/debug_wire_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint16_t kSopt = 0x1802, kSdidH = 0x1806, kSdidL = 0x1807;
constexpr std::uint16_t kFcdiv = 0x1820, kFopt = 0x1821, kFprot = 0x1824, kFstat = 0x1825, kFcmd = 0x1826;
constexpr std::uint16_t kNvopt = 0xFFBF;
constexpr std::uint8_t kFcbef = 0x80, kFccf = 0x40, kFaccerr = 0x10, kFblank = 0x04;
constexpr int kVddMinMv = 1800, kVddMaxMv = 5500;

struct Hcs08Row {
    const char* name;
    std::uint16_t flashStart;
    std::uint16_t sdid;
    int bkgdPin, resetPin, vccPin, gndPin;  // socket pins
    int packagePins;
    std::uint16_t trimAt;  // a factory trim byte, 0 none
    std::uint8_t trim;
};

constexpr Hcs08Row kRows[] = {
    {"MC9S08QD4", 0xF000, 0x00C, 22, 21, 23, 24, 8, 0xFFAF, 0x87},
    {"MC9S08QD2", 0xF800, 0x00C, 22, 21, 23, 24, 8, 0xFFAF, 0x87},
    {"MC9S08GT16A", 0xC000, 0x00D, 44, 11, 3, 4, 44, 0xFFBE, 0x9C},
};

class Hcs08 : public ChipModel, public DebugWireChip {
public:
    explicit Hcs08(const Hcs08Row& row) : row_(row), array_(0x10000, 0) {
        std::fill(array_.begin() + row.flashStart, array_.end(), 0xFF);
        // As shipped: unsecured, with its factory trim.
        array_[kNvopt] = 0xFE;
        if (row.trimAt) array_[row.trimAt] = row.trim;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        const int ofs = 24 - row_.packagePins / 2;
        return {row_.packagePins, {row_.gndPin - ofs}, {row_.vccPin - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(row_.vccPin);
        if (vdd > kVddMaxMv + 500 && !damaged_) {
            damaged_ = true;
            s.Damage("HCS08: VDD above 6.0 V");
        }
        const bool powered = s.Millivolts(row_.gndPin) == 0 && vdd >= kVddMinMv;
        if (!powered) {
            on_ = background_ = false;
            lastReset_ = -1;
            return;
        }
        on_ = true;
        const int reset = s.DrivenLevel(row_.resetPin);
        if (reset == 1 && lastReset_ == 0) Reset(s.DrivenLevel(row_.bkgdPin) == 0);
        lastReset_ = reset;
    }

    int WireSlot(SocketPins& s, std::span<const int> routed, int hostBit) override {
        if (!on_ || !background_ || s.SocketFaults().emptySocket ||
            std::find(routed.begin(), routed.end(), row_.bkgdPin) == routed.end())
            return hostBit;
        if (!out_.empty()) {
            // A receive slot: the part drives the bit.
            const int bit = (out_.front() >> outBit_) & 1;
            if (outBit_-- == 0) {
                out_.erase(out_.begin());
                outBit_ = 7;
            }
            return hostBit & bit;
        }
        byte_ = static_cast<std::uint8_t>((byte_ << 1) | hostBit);
        if (++bits_ == 8) {
            bits_ = 0;
            Byte(byte_);
        }
        return hostBit;
    }

private:
    void Reset(bool background) {
        background_ = background;
        fopt_ = static_cast<std::uint8_t>(array_[kNvopt] & 0xC3);
        fcdiv_.reset();
        fstat_ = kFcbef;
        latch_.reset();
        in_.clear();
        out_.clear();
        bits_ = 0;
        outBit_ = 7;
    }
    bool Secured() const { return (fopt_ & 3) != 2; }
    bool IsFlash(std::uint32_t a) const { return a >= row_.flashStart; }

    void Byte(std::uint8_t b) {
        in_.push_back(b);
        const std::uint8_t cmd = in_[0];
        const bool write = cmd == 0xC0 || cmd == 0xC1;
        const bool read = cmd == 0xE0 || cmd == 0xE1;
        if (write && in_.size() == 4) {
            Write(static_cast<std::uint16_t>(in_[1] << 8 | in_[2]), in_[3]);
            in_.clear();
        } else if (read && in_.size() == 3) {
            const std::uint8_t v = Read(static_cast<std::uint16_t>(in_[1] << 8 | in_[2]));
            if (cmd == 0xE1) out_.push_back(0xC0);  // status: in background mode
            out_.push_back(v);
            in_.clear();
        } else if (!write && !read) {
            in_.clear();  // commands this part does not take here
        }
    }

    std::uint8_t Read(std::uint16_t a) {
        switch (a) {
            case kSdidH: return static_cast<std::uint8_t>(row_.sdid >> 8);
            case kSdidL: return static_cast<std::uint8_t>(row_.sdid);
            case kFcdiv: return fcdiv_ ? static_cast<std::uint8_t>(*fcdiv_ | 0x80) : 0;
            case kFopt: return fopt_;
            case kFstat: return fstat_;
            case kSopt: return sopt_;
            default: break;
        }
        if (IsFlash(a) && Secured()) return 0;
        return array_[a];
    }

    void Write(std::uint16_t a, std::uint8_t v) {
        switch (a) {
            case kSopt: sopt_ = v; return;
            case kFcdiv:
                if (!fcdiv_) fcdiv_ = static_cast<std::uint8_t>(v & 0x7F);
                return;
            case kFprot:
            case kFopt: return;
            case kFcmd: fcmd_ = v; return;
            case kFstat:
                if (v & 0x30) fstat_ = static_cast<std::uint8_t>(fstat_ & ~0x30);
                if (v & kFcbef) Launch();
                return;
            default: break;
        }
        if (IsFlash(a)) {
            latch_ = std::make_pair(a, v);
            return;
        }
        array_[a] = v;  // RAM and the other registers
    }

    void Launch() {
        fstat_ = static_cast<std::uint8_t>(fstat_ & ~kFblank);
        if (!fcdiv_ || !latch_) {
            fstat_ |= kFaccerr;
            return;
        }
        const auto [a, v] = *latch_;
        latch_.reset();
        switch (fcmd_) {
            case 0x20:
                if (Secured()) {
                    fstat_ |= kFaccerr;
                    return;
                }
                array_[a] &= v;
                break;
            case 0x41: std::fill(array_.begin() + row_.flashStart, array_.end(), 0xFF); break;
            case 0x05:
                if (std::all_of(array_.begin() + row_.flashStart, array_.end(), [](std::uint8_t c) { return c == 0xFF; })) {
                    fstat_ |= kFblank;
                    fopt_ = static_cast<std::uint8_t>((fopt_ & 0xC0) | 0x02);
                }
                break;
            default: fstat_ |= kFaccerr; return;
        }
        fstat_ |= kFcbef | kFccf;
    }

    Hcs08Row row_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false, on_ = false, background_ = false;
    int lastReset_ = -1;
    std::uint8_t byte_ = 0;
    int bits_ = 0, outBit_ = 7;
    std::vector<std::uint8_t> in_, out_;
    std::uint8_t fopt_ = 0, fstat_ = kFcbef, fcmd_ = 0, sopt_ = 0;
    std::optional<std::uint8_t> fcdiv_;
    std::optional<std::pair<std::uint16_t, std::uint8_t>> latch_;
};

struct Registrars {
    Registrars() {
        for (const Hcs08Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Hcs08>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
