// Serial DataFlash (AT45DB type) in the simulator's socket: pages of 264,
// 528 or 1,056 bytes (256, 512, 1,024 once configured for power-of-two
// pages), addressed by page number and byte offset; a page program goes
// through the chip's buffer and replaces the whole page; block erase takes
// eight pages. Status 0x57 (or 0xD7): bit 7 ready, bits 5-2 the density code,
// bit 1 sector protection on, bit 0 power-of-two pages (configured pages take
// effect at the next power-up). Sector protection and lockdown registers, the
// 128-byte security register (64 bytes the user's), and the identifier 0x9F
// on the parts that have it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"
#include "sim/faults.h"
#include "sim/serial_chip.h"

namespace fennick::sim {
namespace {

struct DataFlashRow {
    std::uint32_t pages;
    std::uint32_t pageLen;  // DataFlash page length: 264, 528 or 1,056
    std::uint8_t density;   // status bits 5-2
    std::array<std::uint8_t, 2> jedec;  // 0x9F bytes after 0x1F; {0, 0}: no 0x9F
    int sectors;                        // protection sectors (sector 0 in halves 0a and 0b)
    std::uint32_t pagesPerSector;
    // E generation: status only by 0xD7, the page size configurable both
    // ways, and a freeze of the lockdown state. Earlier parts take the
    // power-of-two configuration once, for good.
    bool eGeneration = false;
    int vccMin = 2500;  // millivolts
};

// Package pins: SI 1, SCK 2, RESET 3, CS 4, WP 5, VCC 6, GND 7, SO 8.
constexpr int kSi = 1, kSck = 2, kReset = 3, kCs = 4, kWp = 5, kVcc = 6, kGnd = 7, kSo = 8;
constexpr int kVccMax = 3600, kVccDamage = 4100;
constexpr std::uint32_t kPageUs = 3000, kBlockUs = 45000, kChipUs = 2000000, kRegUs = 10000;

class DataFlash : public ChipModel, public SerialChip {
public:
    explicit DataFlash(const DataFlashRow& row)
        : row_(row), array_(row.pages * row.pageLen, 0xFF), buffer_(row.pageLen, 0xFF),
          protect_(static_cast<std::size_t>(row.sectors), 0), lockdown_(static_cast<std::size_t>(row.sectors), 0),
          security_(128, 0xFF) {
        for (std::size_t i = 64; i < security_.size(); ++i) security_[i] = static_cast<std::uint8_t>(i * 7);
    }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kVccDamage && !damaged_) {
            damaged_ = true;
            s.Damage("DataFlash: VCC above its limit");
        }
        const bool on = Powered(s);
        if (on && !powered_) {
            pow2_ = pow2Next_;
            busyUntil_ = 0;
            foreverBusy_ = false;
            protectOn_ = false;
        }
        powered_ = on;
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {kGnd}, {kVcc}}; }

    void Select(SocketPins& s, const SerialWiring& w) override {
        selected_ = false;
        if (!powered_ || !Powered(s) || w.cs != Sock(kCs) || w.sck != Sock(kSck)) return;
        if (w.io[0] != Sock(kSi) || w.io[1] != Sock(kSo)) return;
        if (s.DrivenLevel(Sock(kReset)) == 0) return;
        selected_ = true;
        bytes_.clear();
    }

    std::uint8_t Clock(SocketPins& s, std::uint8_t out, int lines) override {
        if (!selected_ || lines != 1) return 0xFF;
        const std::size_t n = bytes_.size();
        bytes_.push_back(out);
        const std::uint8_t cmd = bytes_[0];
        if (Busy(s) && cmd != 0x57 && cmd != 0xD7) return 0xFF;
        if (cmd == 0x57 && row_.eGeneration) return 0xFF;
        switch (cmd) {
            case 0x57:
            case 0xD7:
                return n >= 1 ? Status(s) : 0xFF;
            case 0x9F: {
                if (row_.jedec[0] == 0 || n == 0) return 0xFF;
                const std::array<std::uint8_t, 4> id{0x1F, row_.jedec[0], row_.jedec[1], 0x00};
                return n <= id.size() ? id[n - 1] : 0x00;
            }
            case 0x52:
            case 0xD2:  // main memory page read: 3 address, 4 dummy bytes; wraps inside the page
                return n >= 8 ? ReadAt(s, Start(), n - 8, true) : 0xFF;
            case 0x68:
            case 0xE8:  // continuous array read: 3 address, 4 dummy bytes
                return n >= 8 ? ReadAt(s, Start(), n - 8, false) : 0xFF;
            case 0x03:
                return n >= 4 ? ReadAt(s, Start(), n - 4, false) : 0xFF;
            case 0x0B:
                return n >= 5 ? ReadAt(s, Start(), n - 5, false) : 0xFF;
            case 0x32:  // sector protection register
                return n >= 4 && n - 4 < protect_.size() ? protect_[n - 4] : 0xFF;
            case 0x35:  // sector lockdown register
                return n >= 4 && n - 4 < lockdown_.size() ? lockdown_[n - 4] : 0xFF;
            case 0x77:  // security register
                return n >= 4 && n - 4 < security_.size() ? security_[n - 4] : 0xFF;
            default:
                return 0xFF;
        }
    }

    void Deselect(SocketPins& s) override {
        if (!selected_) return;
        selected_ = false;
        if (bytes_.empty() || Busy(s)) return;
        const std::uint8_t cmd = bytes_[0];
        if (cmd == 0x82 && bytes_.size() >= 4) {
            const std::uint32_t a = Start();
            const std::uint32_t len = PageLen(), base = a - a % len;
            std::uint32_t off = a % len;
            for (std::size_t i = 4; i < bytes_.size(); ++i, off = (off + 1) % len) buffer_[off] = bytes_[i];
            if (Locked(s, base, len)) return;
            std::copy(buffer_.begin(), buffer_.begin() + len, array_.begin() + base);
            busyUntil_ = s.NowUs() + kPageUs;
            const std::int64_t stuckFrom = s.SocketFaults().chipNeverReadyFrom;
            if (stuckFrom >= 0 && base + len > static_cast<std::uint64_t>(stuckFrom)) foreverBusy_ = true;
        } else if (cmd == 0x50 && bytes_.size() == 4) {
            const std::uint32_t len = PageLen() * 8, base = Start() - Start() % len;
            if (base >= Used() || Locked(s, base, len)) return;
            std::fill(array_.begin() + base, array_.begin() + std::min(base + len, Used()), 0xFF);
            busyUntil_ = s.NowUs() + kBlockUs;
        } else if (Is({0xC7, 0x94, 0x80, 0x9A})) {
            for (int sec = 0; sec < row_.sectors; ++sec) {
                const auto [b, l] = SectorRange(sec);
                if (!Locked(s, b, l)) std::fill(array_.begin() + b, array_.begin() + b + l, 0xFF);
            }
            busyUntil_ = s.NowUs() + kChipUs;
        } else if (Is({0x3D, 0x2A, 0x80, 0xA6})) {
            // Takes effect at the next power-up.
            pow2Next_ = true;
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (Is({0x3D, 0x2A, 0x80, 0xA7}) && row_.eGeneration) {
            pow2Next_ = false;
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (Is({0x34, 0x55, 0xAA, 0x40}) && row_.eGeneration) {
            frozen_ = true;
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (Is({0x3D, 0x2A, 0x7F, 0xA9})) {
            protectOn_ = true;
        } else if (Is({0x3D, 0x2A, 0x7F, 0x9A})) {
            protectOn_ = false;
        } else if (Is({0x3D, 0x2A, 0x7F, 0xCF})) {
            // Erased, the register marks every sector protected; a program
            // only clears bits, so a new list needs the erase first.
            std::fill(protect_.begin(), protect_.end(), 0xFF);
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (Prefix({0x3D, 0x2A, 0x7F, 0xFC})) {
            for (std::size_t i = 4; i < bytes_.size() && i - 4 < protect_.size(); ++i) protect_[i - 4] &= bytes_[i];
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (Prefix({0x3D, 0x2A, 0x7F, 0x30}) && bytes_.size() == 7 && !frozen_) {
            const std::uint32_t a = static_cast<std::uint32_t>(bytes_[4] << 16 | bytes_[5] << 8 | bytes_[6]);
            const std::uint32_t lin = Linear(a);
            const int sec = SectorOf(lin);
            if (sec == 0) {
                // The halves of sector 0: 0a is its first eight pages.
                lockdown_[0] |= lin < PageLen() * 8 ? 0xC0 : 0x30;
            } else if (sec > 0) {
                lockdown_[static_cast<std::size_t>(sec)] = 0xFF;
            }
            busyUntil_ = s.NowUs() + kRegUs;
        } else if (cmd == 0x9B && bytes_.size() > 4) {
            for (std::size_t i = 4; i < bytes_.size() && i - 4 < 64; ++i) security_[i - 4] &= bytes_[i];
            busyUntil_ = s.NowUs() + kRegUs;
        }
    }

    // What tests look at.
    const std::vector<std::uint8_t>& ProtectRegister() const { return protect_; }
    const std::vector<std::uint8_t>& LockdownRegister() const { return lockdown_; }

private:
    int Sock(int pin) const { return SocketPinOf(pin, 8); }
    bool Powered(SocketPins& s) const {
        const int v = s.Millivolts(Sock(kVcc));
        return s.Millivolts(Sock(kGnd)) == 0 && v >= row_.vccMin && v <= kVccMax;
    }
    bool Busy(SocketPins& s) const { return foreverBusy_ || s.NowUs() < busyUntil_; }
    std::uint8_t Status(SocketPins& s) const {
        return static_cast<std::uint8_t>((Busy(s) ? 0 : 0x80) | row_.density << 2 | (protectOn_ ? 2 : 0) |
                                         (pow2_ ? 1 : 0));
    }
    bool Is(std::initializer_list<std::uint8_t> seq) const {
        return bytes_.size() == seq.size() && std::equal(seq.begin(), seq.end(), bytes_.begin());
    }
    bool Prefix(std::initializer_list<std::uint8_t> seq) const {
        return bytes_.size() >= seq.size() && std::equal(seq.begin(), seq.end(), bytes_.begin());
    }
    std::uint32_t PageLen() const { return pow2_ ? row_.pageLen & 0xFF00 : row_.pageLen; }
    std::uint32_t Used() const { return row_.pages * PageLen(); }
    int OffsetBits() const { return row_.pageLen == 264 ? 9 : row_.pageLen == 528 ? 10 : 11; }
    // The array position of a 24-bit address.
    std::uint32_t Linear(std::uint32_t a) const {
        if (pow2_) return a % Used();
        const std::uint32_t page = (a >> OffsetBits()) % row_.pages;
        const std::uint32_t off = (a & ((1u << OffsetBits()) - 1)) % row_.pageLen;
        return page * row_.pageLen + off;
    }
    std::uint32_t Start() const {
        return Linear(static_cast<std::uint32_t>(bytes_[1] << 16 | bytes_[2] << 8 | bytes_[3]));
    }
    std::uint8_t ReadAt(SocketPins& s, std::uint32_t start, std::size_t index, bool inPage) const {
        const std::uint32_t len = PageLen();
        std::uint32_t a = 0;
        if (inPage) a = start - start % len + static_cast<std::uint32_t>((start % len + index) % len);
        else a = static_cast<std::uint32_t>((start + index) % Used());
        const Faults& f = s.SocketFaults();
        std::uint8_t v = array_[a];
        if (f.stuckBitMask && a == f.stuckBitAddr) v |= f.stuckBitMask;
        return v;
    }
    std::pair<std::uint32_t, std::uint32_t> SectorRange(int sec) const {
        const std::uint32_t len = PageLen() * row_.pagesPerSector;
        return {static_cast<std::uint32_t>(sec) * len, len};
    }
    int SectorOf(std::uint32_t lin) const {
        return static_cast<int>(std::min<std::uint32_t>(lin / (PageLen() * row_.pagesPerSector),
                                                        static_cast<std::uint32_t>(row_.sectors - 1)));
    }
    // Protected by the protection register (while protection is enabled or
    // WP is held low), or locked down.
    bool Locked(SocketPins& s, std::uint32_t base, std::uint32_t len) const {
        const bool guarded = protectOn_ || s.DrivenLevel(Sock(kWp)) == 0;
        for (std::uint32_t a = base; a < base + len; a += PageLen()) {
            const int sec = SectorOf(a);
            std::uint8_t mask = 0xFF;
            if (sec == 0) mask = a < PageLen() * 8 ? 0xC0 : 0x30;
            const auto i = static_cast<std::size_t>(sec);
            if ((lockdown_[i] & mask) != 0) return true;
            if (guarded && (protect_[i] & mask) == mask) return true;
        }
        return false;
    }

    DataFlashRow row_;
    std::vector<std::uint8_t> array_, buffer_, protect_, lockdown_, security_;
    std::vector<std::uint8_t> bytes_;
    bool pow2_ = false, pow2Next_ = false, frozen_ = false, protectOn_ = false, selected_ = false, powered_ = false, damaged_ = false;
    bool foreverBusy_ = false;
    std::uint64_t busyUntil_ = 0;
};

const bool kRegistered = [] {
    const struct {
        const char* name;
        DataFlashRow row;
    } parts[] = {
        {"AT45DB041B", {2048, 264, 0x7, {0, 0}, 8, 256}},
        {"AT45DB011D", {512, 264, 0x3, {0x22, 0x00}, 4, 128}},
        {"AT45DB021D", {1024, 264, 0x5, {0x23, 0x00}, 8, 128}},
        {"AT45DB041D", {2048, 264, 0x7, {0x24, 0x00}, 8, 256}},
        {"AT45DB041E", {2048, 264, 0x7, {0x24, 0x00}, 8, 256, true, 1650}},
        {"AT45DB081D", {4096, 264, 0x9, {0x25, 0x00}, 16, 256}},
        {"AT45DB161D", {4096, 528, 0xB, {0x26, 0x00}, 16, 256}},
        {"AT45DB161E", {4096, 528, 0xB, {0x26, 0x00}, 16, 256, true, 2300}},
        {"AT45DB321D", {8192, 528, 0xD, {0x27, 0x01}, 64, 128}},
        {"AT45DB642D", {8192, 1056, 0xF, {0x28, 0x00}, 32, 256}},
        {"AT45DB641E", {32768, 264, 0xF, {0x28, 0x00}, 32, 1024, true, 1700}},
    };
    for (const auto& p : parts) {
        const DataFlashRow row = p.row;
        RegisterChipModel(p.name, [row] { return std::make_unique<DataFlash>(row); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
