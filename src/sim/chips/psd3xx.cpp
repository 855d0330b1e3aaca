// PSD3xx programmable peripherals on their programming adapter: the EPROM
// (32 KB or 64 KB) and the configuration cells - PAD, PORT and ACR - all in
// EPROM cells (erased FFh; programming only clears bits, bits a cell lacks
// read 1). The programming voltage pulsed onto pin 3 latches an area code
// from the data lines when it falls, with a sub-code in the low address
// byte: 1 EPROM, 2 PAD, 4 ACR, 8 PORT, 16 (sub 1) the silicon ID, 128 and 0
// (sub 2) open and close PAD programming, 0 (sub 3) enters the mode. Pin 24
// low makes the part drive the addressed cell. A high pulse on pin 45 with
// the programming voltage on pin 4 programs it: the EPROM and the PAD with
// pin 15 high, the PORT and ACR bytes with pin 15 low. Parts of the newer
// die (silicon ID F3h) take PAD pulses of 100 us once PAD programming is
// open; the older die wants 10 ms. ACR byte 3 bit 1 is the security bit:
// cleared, the part reads its EPROM, PAD and PORT as 00h. All four areas
// are non-volatile: the chip image holds the EPROM followed by the PAD, the
// PORT bytes and the ACR (an image of the EPROM alone loads with the
// configuration cells erased).
//
// Address lines: socket pins 25-35 and 37-44 (entries 0-18); data on 23
// down to 16. VCC on socket pin 46 (48 on the parallel-port model's
// adapter). The pulse lengths and supply windows below are the model's
// own, not taken from a data sheet.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct PsdPart {
    const char* name;
    bool big;  // 64 KB EPROM, 32 PAD rows, 6 PORT bytes
    std::uint8_t id;
    std::array<std::uint8_t, 4> acrBits;  // implemented ACR bits (byte 3 also has the security bit)
};

constexpr PsdPart kParts[] = {
    {"PSD301", false, 0x0F, {0x07, 0x07, 0x0B, 0x07}},
    {"PSD311", false, 0xF3, {0x07, 0x07, 0x0B, 0x07}},
    {"PSD302", true, 0x0F, {0x0F, 0x0F, 0x0B, 0x07}},
    {"PSD312", true, 0xF3, {0x0F, 0x0F, 0x0B, 0x07}},
    {"PSD313", true, 0xF3, {0x0F, 0x0F, 0x0B, 0x07}},
};

constexpr int kAddrPins[] = {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44};
constexpr int kDataPins[] = {23, 22, 21, 20, 19, 18, 17, 16};
constexpr int kStrobe = 3, kVpp = 4, kSelect = 15, kRead = 24, kPulse = 45, kVcc = 46, kGnd = 36;
// The parallel-port model's adapter leads VCC to socket pin 48 instead.
constexpr int kVccLpt = 48;
constexpr int kVccMinMv = 4500, kVccMaxMv = 6600, kVccDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppDamageMv = 14000;
constexpr std::uint64_t kEpromUs = 50, kPadNewUs = 100, kSlowUs = 10000;

class PsdChip : public ChipModel {
public:
    explicit PsdChip(const PsdPart& p)
        : part_(p), eprom_(p.big ? 0x10000 : 0x8000, 0xFF), pad_(36 * 16, 0xFF), port_(6, 0xFF), acr_{0xFF, 0xFF, 0xFF, 0xFF} {}

    std::vector<std::uint8_t>& Array() override { return eprom_; }
    bool OwnImage() const override { return true; }
    std::vector<std::uint8_t> SaveImage() const override {
        std::vector<std::uint8_t> v(eprom_);
        v.insert(v.end(), pad_.begin(), pad_.end());
        v.insert(v.end(), port_.begin(), port_.end());
        v.insert(v.end(), acr_.begin(), acr_.end());
        return v;
    }
    void LoadImage(const std::vector<std::uint8_t>& image) override {
        const std::size_t full = eprom_.size() + pad_.size() + port_.size() + acr_.size();
        if (image.size() != eprom_.size() && image.size() != full) return;
        auto at = image.begin();
        auto take = [&at](auto& area) {
            std::copy_n(at, area.size(), area.begin());
            at += static_cast<std::ptrdiff_t>(area.size());
        };
        take(eprom_);
        if (image.size() != full) return;
        take(pad_);
        take(port_);
        take(acr_);
    }
    // On its adapter the part's ground and supply reach socket pins 36 and 46.
    ProbePins Probe() const override { return {48, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = std::max(s.Millivolts(kVcc), s.Millivolts(kVccLpt));
        for (int pin : {kStrobe, kVpp})
            if (s.Millivolts(pin) > kVppDamageMv) Harm(s, "programming voltage above 14 V on pin " + std::to_string(pin));
        if (vcc > kVccDamageMv) Harm(s, "VCC above 7 V");
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            entered_ = padOpen_ = false;
            area_ = 0;
            strobeHigh_ = false;
            pulseSince_.reset();
            Release(s);
            return;
        }
        const bool strobe = s.Millivolts(kStrobe) >= kVppMinMv;
        if (strobeHigh_ && !strobe) Latch(s);
        strobeHigh_ = strobe;

        const int pulse = s.DrivenLevel(kPulse);
        if (pulse == 1 && !pulseSince_) pulseSince_ = s.NowUs();
        if (pulse != 1 && pulseSince_) {
            Program(s, s.NowUs() - *pulseSince_);
            pulseSince_.reset();
        }

        if (entered_ && s.DrivenLevel(kRead) == 0) {
            const std::uint8_t v = ReadCell(s);
            for (int i = 0; i < 8; ++i) s.Drive(kDataPins[i], (v >> i) & 1);
        } else {
            Release(s);
        }
    }

private:
    void Harm(SocketPins& s, const std::string& what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(part_.name) + ": " + what);
    }
    void Release(SocketPins& s) {
        for (int pin : kDataPins) s.Drive(pin, -1);
    }
    static std::uint32_t Bits(const SocketPins& s, const int* pins, int first, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            if (s.DrivenLevel(pins[first + i]) == 1) v |= 1u << i;
        return v;
    }
    std::uint32_t Lo(const SocketPins& s) const { return Bits(s, kAddrPins, 0, 8); }
    std::uint32_t Mid(const SocketPins& s) const { return Bits(s, kAddrPins, 8, 8); }
    std::uint32_t Hi(const SocketPins& s) const { return Bits(s, kAddrPins, 16, 3); }
    std::uint8_t Data(const SocketPins& s) const {
        std::uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
            if (s.DrivenLevel(kDataPins[i]) != 0) v = static_cast<std::uint8_t>(v | (1u << i));  // undriven lines read 1
        return v;
    }

    void Latch(SocketPins& s) {
        const std::uint8_t code = Data(s);
        const std::uint32_t sub = Lo(s) / 2;
        if (code == 0 && sub == 3) {
            entered_ = true;
            return;
        }
        if (!entered_) return;
        if (sub == 2 && (code == 128 || code == 0)) {
            padOpen_ = code == 128;
            return;
        }
        area_ = code;
    }

    std::uint32_t EpromAddr(const SocketPins& s) const {
        const std::uint32_t lo = Lo(s), h = Mid(s);
        if (part_.big) return lo | (h & 0x1F) << 8 | ((h >> 7) & 1) << 13 | (Hi(s) & 3) << 14;
        return lo | (h & 0x0F) << 8 | ((h >> 5) & 7) << 12;
    }
    std::optional<std::size_t> PadCell(const SocketPins& s) const {
        const std::uint32_t lo = Lo(s);
        const std::uint32_t row = (Mid(s) >> 3) + ((lo & 4) ? 32 : 0);
        const std::uint32_t byte = (Hi(s) & 7) + ((lo & 2) ? 8 : 0);
        if (row < 4 || row > (part_.big ? 35u : 27u)) return std::nullopt;
        return row * 16 + byte;
    }
    std::uint8_t PadMask(std::size_t cell) const {
        const int byte = static_cast<int>(cell % 16);
        return byte < (part_.big ? 9 : 8) ? 0x07 : 0x03;
    }
    int PortBytes() const { return part_.big ? 6 : 5; }
    std::uint8_t PortMask(int i) const { return i >= PortBytes() - (part_.big ? 2 : 1) ? 0x07 : 0xFF; }
    std::uint8_t AcrBits(int i) const { return static_cast<std::uint8_t>(part_.acrBits[i] | (i == 3 ? 0x02 : 0)); }
    bool Secured() const { return !(acr_[3] & 0x02); }

    std::uint8_t ReadCell(const SocketPins& s) const {
        const bool hidden = Secured();
        switch (area_) {
            case 1: {
                if (hidden) return 0x00;
                const std::uint32_t a = EpromAddr(s) % eprom_.size();
                std::uint8_t v = eprom_[a];
                if (const Faults& f = s.SocketFaults(); f.stuckBitMask && a == f.stuckBitAddr)
                    v = static_cast<std::uint8_t>(v | f.stuckBitMask);
                return v;
            }
            case 2: {
                const auto c = PadCell(s);
                if (!c || hidden) return hidden ? 0x00 : 0xFF;
                return static_cast<std::uint8_t>(pad_[*c] | ~PadMask(*c));
            }
            case 4: {
                const std::uint32_t i = Lo(s) / 2;
                return i < 4 ? static_cast<std::uint8_t>(acr_[i] | ~AcrBits(static_cast<int>(i))) : 0xFF;
            }
            case 8: {
                const auto i = static_cast<int>(Lo(s));
                if (i >= PortBytes()) return 0xFF;
                return hidden ? 0x00 : static_cast<std::uint8_t>(port_[static_cast<std::size_t>(i)] | ~PortMask(i));
            }
            case 16: return Lo(s) == 1 ? part_.id : 0xFF;
            default: return 0xFF;
        }
    }

    void Program(SocketPins& s, std::uint64_t us) {
        if (!entered_ || s.Millivolts(kVpp) < kVppMinMv) return;
        const std::uint8_t d = Data(s);
        const bool select = s.DrivenLevel(kSelect) == 0;
        switch (area_) {
            case 1:
                if (!select && us >= kEpromUs) eprom_[EpromAddr(s) % eprom_.size()] &= d;
                return;
            case 2: {
                const auto c = PadCell(s);
                const bool newDie = part_.big || part_.id == 0xF3;
                const bool enough = newDie ? padOpen_ && us >= kPadNewUs : us >= kSlowUs;
                if (c && !select && enough) pad_[*c] = static_cast<std::uint8_t>(pad_[*c] & (d | ~PadMask(*c)));
                return;
            }
            case 4: {
                const std::uint32_t i = Lo(s) / 2;
                if (i < 4 && select && us >= kSlowUs) acr_[i] = static_cast<std::uint8_t>(acr_[i] & (d | ~AcrBits(static_cast<int>(i))));
                return;
            }
            case 8: {
                const auto i = static_cast<int>(Lo(s));
                if (i < PortBytes() && select && us >= kSlowUs)
                    port_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(port_[static_cast<std::size_t>(i)] & (d | ~PortMask(i)));
                return;
            }
            default: return;
        }
    }

    PsdPart part_;
    std::vector<std::uint8_t> eprom_, pad_, port_;
    std::array<std::uint8_t, 4> acr_;
    bool damaged_ = false, entered_ = false, padOpen_ = false, strobeHigh_ = false;
    std::uint8_t area_ = 0;
    std::optional<std::uint64_t> pulseSince_;
};

struct Registrars {
    Registrars() {
        for (const PsdPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<PsdChip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
