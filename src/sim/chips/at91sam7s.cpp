// AT91SAM7S parts on their fast flash programming interface, seated on the
// 64-pin adapter (socket pins as the adapter leads them). With VDDIO in its
// range, ground on and a rising edge of NRST the part listens on the
// interface. A falling NCMD latches the mode field and the data bus and the
// part pulls RDY low; at the rising NCMD it carries the transfer out and
// lets RDY go high once done. In a data-phase read the part drives the bus
// and pulls NVALID low while NOE is low.
//
// Mode 0 takes a command; modes 1 to 4 the address bytes 0 to 3; mode 5 a
// data word: read flash (the word at the address, which then steps by 2),
// write page (the word into the page latch; the page is programmed when its
// last word arrives or before the latch would be left), erase all (flash,
// lock and NVM bits), set and clear lock or NVM bits by mask, set the
// security bit, and the reads of lock bits, NVM bits, security bit and
// version. Programming only clears bits, and a locked region keeps its
// pages. A secured part (the security bit set when it entered the
// interface) answers only the security-bit and version reads; every other
// command is never taken. ERASE held high for 220 ms with the part powered
// clears everything, the security bit included.
//
// The version word and the NVM bit counts are model values, not data-sheet
// facts (unconfirmed).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kReset = 1, kNcmd = 2, kRdy = 3, kNoe = 4, kNvalid = 5, kErase = 27, kVdd = 40, kGnd = 24;
constexpr std::array<int, 16> kData = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
constexpr std::array<int, 4> kMode = {47, 46, 45, 44};
constexpr std::uint32_t kFlashBase = 0x100000;
constexpr int kVddMinMv = 3000, kVddMaxMv = 3600, kVddAbsMaxMv = 4000;
constexpr std::uint64_t kPageUs = 4000, kEraseAllUs = 20000, kBitUs = 2000, kErasePinUs = 220000;
constexpr std::uint16_t kVersion = 0x0001;

struct At91Row {
    const char* name;
    std::uint32_t bytes;
    std::uint32_t page;
    int regions;
    std::uint8_t nvmMask;
};
constexpr std::array<At91Row, 4> kRows = {{
    {"AT91SAM7S32", 32 * 1024, 128, 8, 0x03},
    {"AT91SAM7S64", 64 * 1024, 128, 16, 0x07},
    {"AT91SAM7S128", 128 * 1024, 256, 8, 0x07},
    {"AT91SAM7S256", 256 * 1024, 256, 16, 0x07},
}};

class At91Sam7s : public ChipModel {
public:
    explicit At91Sam7s(const At91Row& row) : row_(row), flash_(row.bytes, 0xFF), latch_(row.page, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd);
        if (vdd > kVddAbsMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDDIO above 4.0 V");
        }
        const bool powered = vdd >= kVddMinMv && vdd <= kVddMaxMv && s.Millivolts(kGnd) == 0;
        if (!powered) {
            active_ = false;
            resetWas_ = 0;
            eraseSince_ = -1;
            Release(s);
            return;
        }
        ErasePin(s);
        const int reset = Lv(s, kReset, 0);
        if (reset && !resetWas_) Enter();
        if (!reset) active_ = false;
        resetWas_ = reset;
        if (!active_) {
            Release(s);
            return;
        }
        const int ncmd = Lv(s, kNcmd, 1);
        if (!ncmd && ncmdWas_) Take(s);
        if (ncmd && !ncmdWas_ && taken_) Finish(s);
        ncmdWas_ = ncmd;

        // RDY: low from the moment a transfer is taken until it is done.
        const bool busy = taken_ || s.NowUs() < busyUntil_ || stuck_;
        s.Drive(kRdy, busy ? 0 : 1);
        const bool reading = taken_ && readPhase_ && Lv(s, kNoe, 1) == 0;
        if (reading) {
            for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (readWord_ >> i) & 1);
            s.Drive(kNvalid, 0);
        } else {
            for (int p : kData) s.Drive(p, -1);
            s.Drive(kNvalid, 1);
        }
    }

private:
    static int Lv(SocketPins& s, int pin, int undriven) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? undriven : l;
    }
    void Release(SocketPins& s) {
        for (int p : kData) s.Drive(p, -1);
        s.Drive(kRdy, -1);
        s.Drive(kNvalid, -1);
    }

    void Enter() {
        active_ = true;
        secured_ = securityBit_;
        taken_ = false;
        command_ = 0;
        ncmdWas_ = 1;
        latchDirty_ = false;
        std::fill(latch_.begin(), latch_.end(), 0xFF);
    }

    void ErasePin(SocketPins& s) {
        if (Lv(s, kErase, 0) == 0) {
            eraseSince_ = -1;
            return;
        }
        if (eraseSince_ < 0) eraseSince_ = static_cast<std::int64_t>(s.NowUs());
        if (s.NowUs() - static_cast<std::uint64_t>(eraseSince_) >= kErasePinUs) {
            std::fill(flash_.begin(), flash_.end(), 0xFF);
            lock_ = 0;
            nvm_ = 0;
            securityBit_ = false;
        }
    }

    std::uint16_t Bus(SocketPins& s) const {
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (Lv(s, kData[i], 1)) v = static_cast<std::uint16_t>(v | (1u << i));
        return v;
    }
    int ModeField(SocketPins& s) const {
        int m = 0;
        for (std::size_t i = 0; i < kMode.size(); ++i) m |= Lv(s, kMode[i], 0) << i;
        return m;
    }
    std::uint16_t LockMask() const { return static_cast<std::uint16_t>(row_.regions >= 16 ? 0xFFFF : (1u << row_.regions) - 1); }
    bool Locked(std::uint32_t offset) const {
        const std::uint32_t region = offset / (row_.bytes / static_cast<std::uint32_t>(row_.regions));
        return (lock_ >> region) & 1;
    }
    bool ReadKind(std::uint8_t c) const { return c == 0x11 || c == 0x15 || c == 0x1E || c == 0x25 || c == 0x35; }

    // NCMD fell: the transfer is taken, unless a secured part ignores it.
    void Take(SocketPins& s) {
        if (s.NowUs() < busyUntil_ || stuck_) return;
        const int mode = ModeField(s);
        const std::uint16_t data = Bus(s);
        const std::uint8_t command = mode == 0 ? static_cast<std::uint8_t>(data & 0xFF) : command_;
        if (secured_ && command != 0x35 && command != 0x1E) return;
        taken_ = true;
        mode_ = mode;
        data_ = data;
        readPhase_ = mode == 5 && ReadKind(command_);
        if (readPhase_) readWord_ = ReadValue(s);
    }

    std::uint16_t ReadValue(SocketPins& s) {
        switch (command_) {
            case 0x11: {
                const std::uint32_t off = (address_ - kFlashBase) % row_.bytes;
                std::uint8_t lo = flash_[off], hi = flash_[off + 1];
                // A stuck bit is one of the low byte of the word at its address.
                const auto& f = s.SocketFaults();
                if (f.stuckBitMask && off / 2 == f.stuckBitAddr % (row_.bytes / 2))
                    lo = static_cast<std::uint8_t>(lo | f.stuckBitMask);
                address_ += 2;
                return static_cast<std::uint16_t>(lo | (hi << 8));
            }
            case 0x15: return lock_;
            case 0x25: return nvm_;
            case 0x35: return securityBit_ ? 1 : 0;
            case 0x1E: return kVersion;
            default: return 0;
        }
    }

    // NCMD rose: what the transfer does, and how long the part is busy.
    void Finish(SocketPins& s) {
        taken_ = false;
        std::uint64_t busy = 1;
        std::int64_t at = -1;
        if (mode_ == 0) {
            FlushLatch(s);
            command_ = static_cast<std::uint8_t>(data_ & 0xFF);
        } else if (mode_ >= 1 && mode_ <= 4) {
            FlushLatch(s);
            const int shift = 8 * (mode_ - 1);
            address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(data_ & 0xFF) << shift);
        } else if (mode_ == 5) {
            switch (command_) {
                case 0x12: {
                    const std::uint32_t off = (address_ - kFlashBase) % row_.bytes;
                    latchPage_ = off / row_.page;
                    latch_[off % row_.page] = static_cast<std::uint8_t>(data_);
                    latch_[off % row_.page + 1] = static_cast<std::uint8_t>(data_ >> 8);
                    latchDirty_ = true;
                    address_ += 2;
                    if ((off + 2) % row_.page == 0) {
                        at = static_cast<std::int64_t>(latchPage_ * row_.page);
                        FlushLatch(s);
                        busy = kPageUs;
                    }
                    break;
                }
                case 0x13:
                    std::fill(flash_.begin(), flash_.end(), 0xFF);
                    lock_ = 0;
                    nvm_ = 0;
                    busy = kEraseAllUs;
                    break;
                case 0x14: lock_ = static_cast<std::uint16_t>(lock_ | (data_ & LockMask())); busy = kBitUs; break;
                case 0x24: lock_ = static_cast<std::uint16_t>(lock_ & ~data_); busy = kBitUs; break;
                case 0x34: nvm_ = static_cast<std::uint8_t>(nvm_ | (data_ & row_.nvmMask)); busy = kBitUs; break;
                case 0x44: nvm_ = static_cast<std::uint8_t>(nvm_ & ~data_); busy = kBitUs; break;
                case 0x54: securityBit_ = true; busy = kBitUs; break;
                default: break;
            }
        }
        const auto& f = s.SocketFaults();
        if (f.chipNeverReady || (at >= 0 && f.chipNeverReadyFrom >= 0 && at >= f.chipNeverReadyFrom)) stuck_ = true;
        busyUntil_ = s.NowUs() + busy;
    }

    // Programs the latched page (bits only clear; a locked region keeps it).
    void FlushLatch(SocketPins&) {
        if (!latchDirty_) return;
        const std::uint32_t base = latchPage_ * row_.page;
        if (!Locked(base))
            for (std::uint32_t i = 0; i < row_.page; ++i) flash_[base + i] = static_cast<std::uint8_t>(flash_[base + i] & latch_[i]);
        std::fill(latch_.begin(), latch_.end(), 0xFF);
        latchDirty_ = false;
    }

    const At91Row& row_;
    std::vector<std::uint8_t> flash_, latch_;
    std::uint16_t lock_ = 0;
    std::uint8_t nvm_ = 0;
    bool securityBit_ = false, secured_ = false;
    bool active_ = false, damaged_ = false, taken_ = false, readPhase_ = false, latchDirty_ = false, stuck_ = false;
    int resetWas_ = 0, ncmdWas_ = 1, mode_ = 0;
    std::uint16_t data_ = 0, readWord_ = 0;
    std::uint8_t command_ = 0;
    std::uint32_t address_ = kFlashBase, latchPage_ = 0;
    std::uint64_t busyUntil_ = 0;
    std::int64_t eraseSince_ = -1;
};

struct Registrations {
    Registrations() {
        for (const At91Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<At91Sam7s>(r); });
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
