// Byte-wide EEPROM on a multiplexed address/data bus, 8 K x 8 in 28 pins:
// AD0..AD7 on 11..13 and 15..19, A8..A12 on 25, 24, 21, 23, 2, the address
// strobe on 3, the data strobe (DS or RD#) on 22, R/W or WR# on 27, CE on 5
// (active high) and CE# on 20, SEL on 4, GND 14, VCC 28. The pinout is the
// programmer's map of the part; no data sheet was at hand to check it.
//
// SEL low selects the bus with an address strobe AS, a data strobe DS and
// R/W: DS high with R/W high reads, DS falling with R/W low writes. SEL high
// selects ALE, RD# and WR#: RD# low reads, WR# rising writes. Either way the
// address (AD0..AD7 and A8..A12) is latched when the strobe falls, and the
// part answers only with CE high and CE# low.
//
// The array is two 4 KB sections; a write in one leaves the other readable.
// Software data protection is on: a page write is taken only after the
// three cycles (x555h, AAh), (xAAAh, 55h), (x555h, A0h) in the section
// written (x: A12 of that section). Up to 16 bytes of one 16-byte page
// follow; a byte for another page is dropped. The load ends when no byte
// comes for 100 us, and the section is busy for 5 ms: a read there gives
// DQ7 inverted and DQ6 toggling. The block-protect register, one bit a 1 KB
// block, is written by (0555h, AAh), (0AAAh, 55h), (0555h, A0h), (0555h,
// AAh), (0AAAh, C0h), then the value at any address; a page in a protected
// block is not written. The register cannot be read. The byte-load window
// and the write time are not checked against a data sheet, nor is whether a
// sequence at the addresses of the other section would do; the model takes
// the stricter reading. It holds the register only for as long as it lives
// (the socket's image is the array alone), and starts unprotected. More than
// 7 V on VCC damages the part.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/block_protect_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPackagePins = 28;
constexpr std::array<int, 8> kAd = {11, 12, 13, 15, 16, 17, 18, 19};
constexpr std::array<int, 5> kHigh = {25, 24, 21, 23, 2};  // A8..A12
constexpr int kAddrStrobe = 3, kDataStrobe = 22, kWrite = 27, kCe = 5, kCeLow = 20, kSel = 4;
constexpr int kVcc = 28, kGnd = 14;
// The part runs at 5 V +/- 10 %; the model answers from 4.3 V, so that the
// low verify supply of a programmer that reads 0.1 V low still reaches it.
constexpr int kVccMinMv = 4300, kVccMaxMv = 7000;

constexpr std::uint32_t kBytes = 0x2000, kPage = 16, kBlock = 0x400, kSection = 0x1000;
constexpr std::uint64_t kLoadWindowUs = 100, kWriteUs = 5000;

int Pin(int packagePin) { return SocketPinOf(packagePin, kPackagePins); }

class MuxBusEeprom : public ChipModel, public BlockProtectChip {
public:
    MuxBusEeprom() : array_(kBytes, 0xFF) {}

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Pin(kVcc));
        if (vcc > kVccMaxMv && !damaged_) {
            s.Damage("EEPROM VCC above 7 V");
            damaged_ = true;
        }
        const bool powered = s.Millivolts(Pin(kGnd)) == 0 && vcc >= kVccMinMv;
        if (!powered) {
            PowerLost();
            for (int p : kAd) s.Drive(Pin(p), -1);
            return;
        }
        const std::uint64_t now = s.NowUs();
        neverReady_ = s.SocketFaults().chipNeverReady;
        Settle(now);
        const bool selected = s.DrivenLevel(Pin(kCe)) == 1 && s.DrivenLevel(Pin(kCeLow)) == 0;
        const bool intel = s.DrivenLevel(Pin(kSel)) == 1;
        const int as = s.DrivenLevel(Pin(kAddrStrobe)) == 1 ? 1 : 0;
        const int ds = s.DrivenLevel(Pin(kDataStrobe)) == 1 ? 1 : 0;
        const int wr = s.DrivenLevel(Pin(kWrite)) == 1 ? 1 : 0;

        if (selected && lastAs_ == 1 && as == 0) latched_ = Address(s);
        bool reading = false;
        if (selected && intel) {
            if (lastWr_ == 0 && wr == 1) Write(latched_, DataIn(s), now);
            reading = ds == 0 && wr == 1;
        } else if (selected) {
            if (lastDs_ == 1 && ds == 0 && wr == 0) Write(latched_, DataIn(s), now);
            reading = ds == 1 && wr == 1;
        }
        if (reading && !reading_) out_ = Read(s, latched_, now);
        reading_ = reading;
        lastAs_ = as;
        lastDs_ = ds;
        lastWr_ = wr;
        for (std::size_t i = 0; i < kAd.size(); ++i) s.Drive(Pin(kAd[i]), reading ? (out_ >> i) & 1 : -1);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPackagePins, {kGnd}, {kVcc}}; }
    std::uint32_t ProtectWord() const override { return bpr_; }

private:
    enum class Cmd { Idle, Unlock1, Unlock2, Armed, Register4, Register5, Loading };

    static std::uint32_t Address(SocketPins& s) {
        std::uint32_t a = DataIn(s);
        for (std::size_t i = 0; i < kHigh.size(); ++i)
            if (s.DrivenLevel(Pin(kHigh[i])) == 1) a |= 1u << (8 + i);
        return a;
    }
    static std::uint8_t DataIn(SocketPins& s) {
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < kAd.size(); ++i)
            if (s.DrivenLevel(Pin(kAd[i])) == 1) v = static_cast<std::uint8_t>(v | (1u << i));
        return v;
    }
    static std::uint32_t Section(std::uint32_t a) { return a / kSection; }
    static bool At(std::uint32_t a, std::uint32_t low) { return (a % kSection) == low; }

    bool Busy(std::uint64_t now) const { return busySection_ && now < busyUntil_; }

    void PowerLost() {
        cmd_ = Cmd::Idle;
        pending_.reset();
        busySection_.reset();
        reading_ = false;
        lastAs_ = lastDs_ = lastWr_ = 0;
    }

    // Ends a page load whose window has passed, and a finished write.
    void Settle(std::uint64_t now) {
        if (busySection_ && now >= busyUntil_) busySection_.reset();
        if (now - lastUs_ <= kLoadWindowUs) return;
        if (cmd_ == Cmd::Register4) {  // the fourth cycle was a page byte after all
            BeginLoad(pending_->first);
            Load(pending_->first, pending_->second);
        }
        if (cmd_ == Cmd::Loading) StartWrite(lastUs_ + kLoadWindowUs);
        cmd_ = Cmd::Idle;
        pending_.reset();
    }

    void Write(std::uint32_t a, std::uint8_t d, std::uint64_t now) {
        if (Busy(now)) return;
        switch (cmd_) {
            case Cmd::Idle:
            case Cmd::Unlock1:
            case Cmd::Unlock2:
                Unlock(a, d);
                break;
            case Cmd::Armed:
                if (a == 0x0555 && d == 0xAA) {
                    cmd_ = Cmd::Register4;
                    pending_ = {a, d};
                } else {
                    BeginLoad(a);
                    Load(a, d);
                }
                break;
            case Cmd::Register4:
                if (a == 0x0AAA && d == 0xC0) {
                    cmd_ = Cmd::Register5;
                } else {
                    BeginLoad(pending_->first);
                    Load(pending_->first, pending_->second);
                    Load(a, d);
                }
                pending_.reset();
                break;
            case Cmd::Register5:
                bpr_ = d;
                cmd_ = Cmd::Idle;
                busyUntil_ = neverReady_ ? UINT64_MAX : now + kWriteUs;
                busySection_ = 0;
                break;
            case Cmd::Loading:
                Load(a, d);
                break;
        }
        lastUs_ = now;
    }

    void Unlock(std::uint32_t a, std::uint8_t d) {
        if (cmd_ == Cmd::Unlock1 && Section(a) == section_ && At(a, 0xAAA) && d == 0x55) {
            cmd_ = Cmd::Unlock2;
        } else if (cmd_ == Cmd::Unlock2 && Section(a) == section_ && At(a, 0x555) && d == 0xA0) {
            cmd_ = Cmd::Armed;
        } else if (At(a, 0x555) && d == 0xAA) {
            cmd_ = Cmd::Unlock1;
            section_ = Section(a);
        } else {
            cmd_ = Cmd::Idle;  // an unprotected write: ignored
        }
    }

    void BeginLoad(std::uint32_t a) {
        cmd_ = Cmd::Loading;
        pageBase_ = a - a % kPage;
        page_.fill(std::nullopt);
        if (Section(a) != section_) pageBase_ = kBytes;  // outside the unlocked section: nothing is taken
    }

    void Load(std::uint32_t a, std::uint8_t d) {
        if (a - a % kPage != pageBase_) return;
        page_[a % kPage] = d;
        last_ = d;
    }

    void StartWrite(std::uint64_t at) {
        bool any = false;
        if (pageBase_ < kBytes && !((bpr_ >> (pageBase_ / kBlock)) & 1))
            for (std::uint32_t i = 0; i < kPage; ++i)
                if (page_[i]) {
                    array_[pageBase_ + i] = *page_[i];
                    any = true;
                }
        cmd_ = Cmd::Idle;
        if (!any) return;
        busySection_ = Section(pageBase_);
        busyUntil_ = neverReady_ ? UINT64_MAX : at + kWriteUs;
    }

    std::uint8_t Read(SocketPins& s, std::uint32_t a, std::uint64_t now) {
        if (Busy(now) && Section(a) == *busySection_) {
            toggle_ ^= 0x40;
            return static_cast<std::uint8_t>((~last_ & 0x80) | toggle_ | (last_ & 0x3F));
        }
        std::uint8_t v = array_[a % kBytes];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % kBytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }

    std::vector<std::uint8_t> array_;
    bool damaged_ = false;
    Cmd cmd_ = Cmd::Idle;
    std::uint32_t section_ = 0, latched_ = 0, pageBase_ = kBytes;
    std::array<std::optional<std::uint8_t>, kPage> page_{};
    std::optional<std::pair<std::uint32_t, std::uint8_t>> pending_;
    std::uint8_t last_ = 0xFF, toggle_ = 0, out_ = 0xFF, bpr_ = 0;
    std::uint64_t lastUs_ = 0, busyUntil_ = 0;
    std::optional<std::uint32_t> busySection_;
    bool reading_ = false;
    int lastAs_ = 0, lastDs_ = 0, lastWr_ = 0;
    bool neverReady_ = false;
};

const ChipModelRegistrar kX88C64("X88C64", [] { return std::make_unique<MuxBusEeprom>(); });

}  // namespace
}  // namespace fennick::sim
