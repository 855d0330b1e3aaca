// Page-write EEPROMs and sector flash with software data protection, byte-
// and word-wide. Cells are loaded into the page latch by WE# pulses; the
// write cycle starts when the load window (150 us) passes or the first read
// comes, and takes the cycle time of the part, during which reads give DATA
// polling (bit 7 inverted) and a toggling bit 6. Protection on: a load is
// accepted only after the three-cycle prefix (AAh, 55h, A0h at 5555h/2AAAh),
// which also keeps protection on; the six-cycle sequence ending in 20h turns
// it off. The six-cycle 10h sequence erases the chip. Flash parts write a
// whole sector (cells not loaded become FFh), know the identifier mode
// (90h) and can lock a boot block (six cycles ending 40h, then 00h at 0 for
// the lower or FFh at the top address for the upper one); in identifier mode
// address 2 reads the lower and the top sector's address 2 the upper lock
// state (FEh open, FFh locked). Commands are decoded on A0-A14 and on the low
// data byte; a word part takes them doubled (AAAAh, 5555h, ...).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::uint64_t kLoadWindowUs = 150;
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;

struct SdpPinout {
    int pins;
    std::vector<int> address, data;
    int ce, oe, we, vcc;
    std::vector<int> gnd;
};

const SdpPinout kDip24{24, {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 19}, {9, 10, 11, 13, 14, 15, 16, 17}, 18, 20, 21, 24, {12}};
const SdpPinout kDip28{
    28, {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 1}, {11, 12, 13, 15, 16, 17, 18, 19}, 20, 22, 27, 28, {14}};
const SdpPinout kDip32{32,
                       {12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4, 28, 29, 3, 2, 30, 1},
                       {13, 14, 15, 17, 18, 19, 20, 21},
                       22,
                       24,
                       31,
                       32,
                       {16}};
const SdpPinout kDip40{40,
                       {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38},
                       {19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3},
                       2,
                       20,
                       39,
                       40,
                       {11, 30}};

// The word-wide part's two other packages on the bus-engine models: PLCC44
// seated two pins down and TSOP48 pin for pin, in the places the engine's
// maps of those packages give (the data sheets' pinouts were not checked).
const SdpPinout kPlcc44Word{44,
                            {24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 37, 38, 39, 40, 41},
                            {21, 20, 19, 18, 17, 16, 15, 14, 11, 10, 9, 8, 7, 6, 5, 4},
                            3,
                            22,
                            43,
                            44,
                            {12}};
const SdpPinout kTsop48Word{48,
                            {2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20},
                            {46, 45, 44, 43, 42, 40, 39, 38, 36, 35, 34, 32, 31, 30, 29, 28},
                            27,
                            47,
                            22,
                            23,
                            {37}};

struct SdpPart {
    const SdpPinout* pinout;
    std::uint32_t cells;
    int width;  // 8 or 16
    std::uint32_t pageCells;
    std::uint64_t writeUs, eraseUs;
    bool sectorWrite = false;  // flash: a write replaces the whole sector
    bool bootLock = false;     // identifier mode and boot-block lockout
    std::uint8_t mfg = 0, dev = 0;
    std::uint32_t bootCells = 0;  // cells of one boot block
    bool bareSocketOnly = false;  // its pins are those of the package in the bare socket
};

class SdpMemory : public ChipModel {
public:
    explicit SdpMemory(const SdpPart& p) : p_(p), array_(static_cast<std::size_t>(p.cells) * (p.width / 8), 0xFF) {}

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(p_.pinout->vcc));
        if (vcc > kVccMaxMv) s.Damage("EEPROM VCC above 7 V");
        bool grounded = true;
        for (int g : p_.pinout->gnd)
            if (s.Millivolts(Sock(g)) != 0) grounded = false;
        const bool powered = grounded && vcc >= kVccMinMv;
        if (!powered) {
            // A cycle cut by the power is lost, and so are the latch and the sequence.
            if (powered_) Abandon();
            powered_ = false;
            Release(s);
            return;
        }
        powered_ = true;
        Advance(s.NowUs(), s.SocketFaults().chipNeverReady);
        const int ce = s.DrivenLevel(Sock(p_.pinout->ce)), oe = s.DrivenLevel(Sock(p_.pinout->oe)),
                  we = s.DrivenLevel(Sock(p_.pinout->we));
        const bool writing = ce == 0 && we == 0 && oe == 1;
        if (writing_ && !writing) Bus(s, latchedAddr_, latchedData_);
        if (writing) {
            latchedAddr_ = Address(s);
            latchedData_ = DataIn(s);
        }
        writing_ = writing;
        const bool reading = ce == 0 && oe == 0 && we == 1;
        if (reading && !reading_) {
            if (!loaded_.empty()) StartCycle(s.NowUs());
            toggle_ = !toggle_;
        }
        reading_ = reading;
        if (!reading) return Release(s);
        Output(s, ReadValue(s, Address(s)));
    }

    std::vector<std::uint8_t>& Array() override { return array_; }

    ProbePins Probe() const override { return {p_.pinout->pins, p_.pinout->gnd, {p_.pinout->vcc}}; }
    bool SeatOn(int adapter) override { return adapter == 0 || !p_.bareSocketOnly; }

private:
    int Sock(int pin) const { return SocketPinOf(pin, p_.pinout->pins); }
    std::uint32_t Mask() const { return p_.width == 16 ? 0xFFFFu : 0xFFu; }

    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < p_.pinout->address.size(); ++i)
            if (s.DrivenLevel(Sock(p_.pinout->address[i])) == 1) a |= 1u << i;
        return a;
    }
    std::uint32_t DataIn(SocketPins& s) const {
        std::uint32_t v = 0;
        for (int i = 0; i < p_.width; ++i)
            if (s.DrivenLevel(Sock(p_.pinout->data[static_cast<std::size_t>(i)])) == 1) v |= 1u << i;
        return v;
    }
    void Output(SocketPins& s, std::uint32_t v) {
        for (int i = 0; i < p_.width; ++i) s.Drive(Sock(p_.pinout->data[static_cast<std::size_t>(i)]), (v >> i) & 1);
    }
    void Release(SocketPins& s) {
        for (int i = 0; i < p_.width; ++i) s.Drive(Sock(p_.pinout->data[static_cast<std::size_t>(i)]), -1);
    }

    std::uint32_t Cell(std::uint32_t a) const {
        a %= p_.cells;
        if (p_.width == 8) return array_[a];
        return static_cast<std::uint32_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetCell(std::uint32_t a, std::uint32_t v) {
        a %= p_.cells;
        if (p_.width == 8) {
            array_[a] = static_cast<std::uint8_t>(v);
            return;
        }
        array_[2 * a] = static_cast<std::uint8_t>(v);
        array_[2 * a + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    std::uint32_t ReadValue(SocketPins& s, std::uint32_t a) const {
        if (busyUntil_ != 0) {
            // DATA polling: bit 7 the inverse of the last cell loaded, bit 6 toggling.
            const std::uint32_t bit7 = (~lastData_ & 0x80u) | (p_.width == 16 ? (~lastData_ & 0x8000u) : 0);
            return bit7 | (toggle_ ? 0x40u : 0u);
        }
        if (idMode_) {
            const std::uint32_t off = a % p_.cells;
            const std::uint32_t lowNibble = off & 0xFF;
            if (off == 0) return Doubled(p_.mfg);
            if (off == 1) return Doubled(p_.dev);
            if (lowNibble == 2 && off < p_.bootCells) return Doubled(lowerLocked_ ? 0xFF : 0xFE);
            if (lowNibble == 0xF2 && off >= p_.cells - p_.bootCells) return Doubled(upperLocked_ ? 0xFF : 0xFE);
            return Doubled(0xFF);
        }
        std::uint32_t v = Cell(a);
        const auto& f = s.SocketFaults();
        // The stuck bits sit in the low byte of cell stuckBitAddr.
        if (f.stuckBitMask && f.stuckBitAddr % p_.cells == a % p_.cells) v |= f.stuckBitMask;
        return v;
    }
    std::uint32_t Doubled(std::uint32_t b) const { return p_.width == 16 ? b | (b << 8) : b; }

    // A bus write: a step of a command sequence, or a cell for the page latch.
    void Bus(SocketPins& s, std::uint32_t a, std::uint32_t v) {
        if (busyUntil_ != 0) return;  // ignored while the cycle runs
        const std::uint32_t ca = a & 0x7FFF;
        const std::uint32_t cv = v & 0xFF;
        auto is = [&](std::uint32_t addr, std::uint32_t data) { return ca == addr && cv == data; };
        if (lockPending_) {
            lockPending_ = false;
            if (p_.bootLock) {
                // The lockout cannot be undone: any other cycle ends the command.
                if (a == 0 && cv == 0x00) lowerLocked_ = true;
                if ((a & 0xFFFF) == 0xFFFF && cv == 0xFF) upperLocked_ = true;
                return;
            }
        }
        switch (step_) {
            case 0:
                if (is(0x5555, 0xAA)) return void(step_ = 1);
                break;
            case 1:
                if (is(0x2AAA, 0x55)) return void(step_ = 2);
                break;
            case 2:
                step_ = 0;
                if (is(0x5555, 0xA0)) {
                    protected_ = true;
                    prefixed_ = true;
                    return;
                }
                if (is(0x5555, 0x80)) return void(step_ = 3);
                if (is(0x5555, 0x90) && p_.bootLock) return void(idMode_ = true);
                if (is(0x5555, 0xF0)) return void(idMode_ = false);
                break;
            case 3:
                if (is(0x5555, 0xAA)) return void(step_ = 4);
                step_ = 0;
                break;
            case 4:
                if (is(0x2AAA, 0x55)) return void(step_ = 5);
                step_ = 0;
                break;
            case 5:
                step_ = 0;
                if (is(0x5555, 0x20)) {
                    protected_ = false;
                    return;
                }
                if (is(0x5555, 0x10)) {
                    for (std::uint32_t c = 0; c < p_.cells; ++c)
                        if (!InLockedBlock(c)) SetCell(c, Mask());
                    lastData_ = Mask();
                    busyUntil_ = s.NowUs() + p_.eraseUs;
                    return;
                }
                if (is(0x5555, 0x40) && p_.bootLock) return void(lockPending_ = true);
                break;
            default:
                step_ = 0;
                break;
        }
        step_ = 0;
        Load(s, a, v);
    }

    void Load(SocketPins& s, std::uint32_t a, std::uint32_t v) {
        if (protected_ && !prefixed_) return;  // protected: the write is ignored
        a %= p_.cells;
        const std::uint32_t page = a / p_.pageCells;
        if (!loaded_.empty() && page != loadPage_) return;  // outside the page being loaded
        loadPage_ = page;
        loaded_.emplace_back(a, v & Mask());
        lastData_ = v & Mask();
        lastLoadUs_ = s.NowUs();
    }

    void StartCycle(std::uint64_t now) {
        const std::uint32_t first = loadPage_ * p_.pageCells;
        if (InLockedBlock(first)) {
            loaded_.clear();
            prefixed_ = false;
            return;
        }
        if (p_.sectorWrite)
            for (std::uint32_t i = 0; i < p_.pageCells; ++i) SetCell(first + i, Mask());
        for (const auto& [addr, value] : loaded_) SetCell(addr, value);
        loaded_.clear();
        prefixed_ = false;
        busyUntil_ = now + p_.writeUs;
    }

    bool InLockedBlock(std::uint32_t a) const {
        if (!p_.bootLock) return false;
        return (lowerLocked_ && a < p_.bootCells) || (upperLocked_ && a >= p_.cells - p_.bootCells);
    }

    void Advance(std::uint64_t now, bool neverReady) {
        if (!loaded_.empty() && now > lastLoadUs_ + kLoadWindowUs) StartCycle(lastLoadUs_ + kLoadWindowUs);
        if (busyUntil_ != 0 && now >= busyUntil_ && !neverReady) busyUntil_ = 0;
    }

    void Abandon() {
        loaded_.clear();
        prefixed_ = false;
        step_ = 0;
        idMode_ = false;
        lockPending_ = false;
        busyUntil_ = 0;
    }

    const SdpPart& p_;
    std::vector<std::uint8_t> array_;
    bool powered_ = false, writing_ = false, reading_ = false, toggle_ = false;
    std::uint32_t latchedAddr_ = 0, latchedData_ = 0;
    int step_ = 0;
    bool protected_ = false, prefixed_ = false, idMode_ = false, lockPending_ = false;
    bool lowerLocked_ = false, upperLocked_ = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loaded_;
    std::uint32_t loadPage_ = 0, lastData_ = 0;
    std::uint64_t lastLoadUs_ = 0, busyUntil_ = 0;
};

// Sizes, page sizes and identifiers as the data sheets give them; the cycle
// times are typical values of the family.
const SdpPart kAt28c64b{&kDip28, 0x2000, 8, 64, 3000, 10000};
const SdpPart kAt28c256{&kDip28, 0x8000, 8, 64, 3000, 10000};
const SdpPart kAt28c010{&kDip32, 0x20000, 8, 128, 3000, 10000};
const SdpPart kAt29c010a{&kDip32, 0x20000, 8, 128, 3000, 10000, true, true, 0x1F, 0xD5, 0x4000};
const SdpPart kAt29c040a{&kDip32, 0x80000, 8, 256, 3000, 10000, true, true, 0x1F, 0xA4, 0x4000};
const SdpPart kAt28c1024{&kDip40, 0x10000, 16, 128, 3000, 10000};
// Our stand-ins for the same array in those packages (no part is named).
const SdpPart kPageWord44{&kPlcc44Word, 0x10000, 16, 128, 3000, 10000};
const SdpPart kPageWord48{&kTsop48Word, 0x10000, 16, 128, 3000, 10000};
// 2 Mbit flash with 128-byte sectors and a lockable boot block at each end
// (the boot block size and the cycle times are not checked).
const SdpPart kW29c020{&kDip32, 0x40000, 8, 128, 5000, 50000, true, true, 0xDA, 0x45, 0x4000};

// 2 KB byte-write EEPROM with DATA polling and no data protection (a typical
// write cycle, not checked; the data sheet's bound is 10 ms). Modelled in the
// 24-pin DIP only.
const SdpPart kCat28c16a{&kDip24, 0x800, 8, 1, 5000, 5000, false, false, 0, 0, 0, true};

const ChipModelRegistrar kR1("AT28C64B", [] { return std::make_unique<SdpMemory>(kAt28c64b); });
const ChipModelRegistrar kR2("AT28C256", [] { return std::make_unique<SdpMemory>(kAt28c256); });
const ChipModelRegistrar kR3("AT28HC256E", [] { return std::make_unique<SdpMemory>(kAt28c256); });
const ChipModelRegistrar kR4("AT28C010", [] { return std::make_unique<SdpMemory>(kAt28c010); });
const ChipModelRegistrar kR5("AT29C010A", [] { return std::make_unique<SdpMemory>(kAt29c010a); });
const ChipModelRegistrar kR6("AT29C040A", [] { return std::make_unique<SdpMemory>(kAt29c040a); });
const ChipModelRegistrar kR7("AT28C1024", [] { return std::make_unique<SdpMemory>(kAt28c1024); });
const ChipModelRegistrar kR8("W29C020", [] { return std::make_unique<SdpMemory>(kW29c020); });
const ChipModelRegistrar kR9("CAT28C16A", [] { return std::make_unique<SdpMemory>(kCat28c16a); });
const ChipModelRegistrar kR10("FLASH16-PW5-P44", [] { return std::make_unique<SdpMemory>(kPageWord44); });
const ChipModelRegistrar kR11("FLASH16-PW5-T48", [] { return std::make_unique<SdpMemory>(kPageWord48); });

}  // namespace
}  // namespace fennick::sim
