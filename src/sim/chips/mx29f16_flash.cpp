// Page-program flash of the MX29F16 family (MX29F1610, MX29L3211, MX29L8100)
// and the 16-bit MX29F1615, which takes its commands only with its
// programming supply raised on BYTE#/VPP.
//
// As the data sheets describe them:
// - reads with VCC up, CE# and OE# low (WE# high where the part has one);
//   the parts with BYTE# read words while it is high;
// - commands are bus writes (address and data taken when the write strobe
//   rises), decoded on A0-A14 and the low data byte: AAh at 5555h, 55h at
//   2AAAh, then 90h identifier mode (00h the maker, 01h the device, a group's
//   address 2 its protection: C2h protected, 00h not), F0h back to the array,
//   A0h a page program, 80h/AAh/55h/10h a chip erase, 60h/AAh/55h the
//   sector-protection set-up;
// - a page program takes the cells written after A0h that lie in the page of
//   the first one; it starts when no write comes for 100 us, or at the first
//   read. While it runs a read gives bit 7 of the last cell loaded inverted
//   (DATA polling) and bit 6 toggling; programming only clears bits. A chip
//   erase clears every unprotected group; while it runs bit 7 reads 0;
// - after the protection set-up, 20h at a group's address protects it and
//   40h unprotects it. The MX29F1610 unprotects only as a chip: 40h at each
//   group (without a new set-up), B0h at the last starts it. While a
//   protection change runs bit 7 reads 0, then 1 until the next command;
// - protected groups are neither programmed nor erased;
// - with the byte-mode option, a part with BYTE# low reads and writes bytes
//   with DQ15 as the lowest address line A-1; commands, identifier codes and
//   the protection codes are still decoded on A0 upward.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::uint64_t kLoadWindowUs = 100;
constexpr std::uint64_t kPageProgramUs = 1500;
constexpr std::uint64_t kChipEraseUs = 2000000;
constexpr std::uint64_t kProtectUs = 150;
// The programming supply: commands are taken from 9.5 V up; the part is
// harmed above 13.0 V (the programmer-bus record drives 12 V there, the
// pin-driver record 10 V). Neither limit is checked against a data sheet.
constexpr int kVppCommandMinMv = 9500, kVppMaxMv = 13000;

// Socket pins of the part's lines (packages as the programmer's adapters
// seat them); 0: the part has no such line.
struct Mx29Pinout {
    int pins;
    std::vector<int> addr;  // A0 upward
    std::vector<int> data;  // D0 upward
    int ce, oe, we;         // we 0: CE# is the write strobe
    int byte;               // BYTE# (words while high), 0 none
    int vcc;
    std::vector<int> gnd;
    int vpp = 0;  // commands only with the programming supply on this pin
};

// The DIP42 and the SOP44 lead A0-A19 and D0-D15 to the same socket pins.
const std::vector<int> kWideAddr = {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4, 45};
const std::vector<int> kWideData = {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33};

// MX29F1615, PDIP42 in the 27C160 pinout, placed with pin n on socket n + 3.
const Mx29Pinout kDip42{42,
                        kWideAddr,
                        kWideData,
                        14,
                        16,
                        0,
                        0,
                        25,
                        {15, 34},
                        35};
// SOP44 of the MX29F1610 and MX29L3211 (A20 on pin 44), placed with pin n on
// socket n + 2; pin 44 is WP# on the MX29F1610.
const Mx29Pinout kSop44{44,
                        kWideAddr,
                        kWideData,
                        14,
                        16,
                        3,
                        35,
                        25,
                        {15}};
Mx29Pinout WithA20(Mx29Pinout p, int pin) {
    p.addr.push_back(pin);
    return p;
}
const Mx29Pinout kSop44A20 = WithA20(kSop44, 46);
// TSOP48 in the usual word-flash positions (MX29L8100).
const Mx29Pinout kTsop48{48,
                         {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16},
                         {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                         26,
                         28,
                         11,
                         47,
                         37,
                         {27, 46}};
// TSOP48 of the MX29F1610A: WE# on pin 13, A19 on 11, a second CE# on 25.
const Mx29Pinout kTsop48F1610{48,
                              {23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11},
                              {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
                              26,
                              28,
                              13,
                              47,
                              37,
                              {27, 46}};

// TSOP48 of the MX29L3211 and the MX29F1610B: D0 on pin 28, OE# on 27, BYTE#
// on 1; WE# on 36 (MX29L3211, with A20 on 13) or 13 (MX29F1610B). VCC on
// 37 and ground on 26 and 48 are this model's own placing (package row 866).
const Mx29Pinout kTsop48L3211{48,
                              {23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11, 13},
                              {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46},
                              24,
                              27,
                              36,
                              1,
                              37,
                              {26, 48}};
const Mx29Pinout kTsop48F1610B = [] {
    Mx29Pinout p = kTsop48L3211;
    p.addr.pop_back();
    p.we = 13;
    return p;
}();
// The byte-wide 40-pin member (a stand-in part): eight data lines, no BYTE#,
// on the TSOP40 adapter that takes VCC to socket pin 34 and ground to 27.
const Mx29Pinout kTsop40Byte{40,
                             {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41},
                             {29, 30, 31, 32, 36, 37, 38, 39},
                             26,
                             28,
                             13,
                             0,
                             34,
                             {27}};

struct Mx29Part {
    const Mx29Pinout* pinout;
    std::uint32_t bytes;
    std::uint32_t pageBytes;
    std::uint8_t mfg, dev;
    std::uint32_t groupBytes;  // protection groups of equal size
    bool chipUnprotect;        // unprotects only as a chip (40h ... B0h)
    int vccMinMv, vccMaxMv, vccAbsMaxMv;
    bool byteModeA1 = false;  // byte mode: DQ15 is A-1 (else the bytes of A0 upward only)
};

class Mx29Flash : public ChipModel {
public:
    explicit Mx29Flash(const Mx29Part& p) : p_(p), array_(p.bytes, 0xFF), prot_(p.bytes / p.groupBytes, false) {}

    void PinsChanged(SocketPins& s) override {
        const auto& pin = *p_.pinout;
        const int vcc = s.Millivolts(pin.vcc);
        if (vcc > p_.vccAbsMaxMv) s.Damage("MX29F16 VCC above its maximum");
        if (pin.vpp && s.Millivolts(pin.vpp) > kVppMaxMv) s.Damage("MX29F1615 VPP above its maximum");
        bool grounded = true;
        for (int g : pin.gnd)
            if (s.Millivolts(g) != 0) grounded = false;
        if (!grounded || vcc < p_.vccMinMv || vcc > p_.vccMaxMv) {
            if (powered_) Abandon();
            powered_ = false;
            Release(s);
            return;
        }
        powered_ = true;
        Advance(s.NowUs(), s.SocketFaults().chipNeverReady);
        const int ce = s.DrivenLevel(pin.ce), oe = s.DrivenLevel(pin.oe);
        const int strobe = pin.we ? s.DrivenLevel(pin.we) : ce;
        const bool writing = ce == 0 && strobe == 0 && oe == 1;
        if (writing_ && !writing && strobe == 1) Bus(s, latchedAddr_, latchedData_);
        if (writing) {
            latchedAddr_ = Address(s);
            latchedData_ = DataIn(s);
            latchedVpp_ = !pin.vpp || s.Millivolts(pin.vpp) >= kVppCommandMinMv;
        }
        writing_ = writing;
        const bool reading = ce == 0 && oe == 0 && (!pin.we || s.DrivenLevel(pin.we) == 1);
        if (reading && !reading_) {
            if (!loaded_.empty()) StartProgram(s.NowUs());
            toggle_ = !toggle_;
        }
        reading_ = reading;
        if (!reading) return Release(s);
        Output(s, ReadValue(s, Address(s)));
    }

    std::vector<std::uint8_t>& Array() override { return array_; }

    ProbePins Probe() const override {
        const auto& pin = *p_.pinout;
        const int off = 24 - pin.pins / 2;
        std::vector<int> gnd;
        for (int g : pin.gnd) gnd.push_back(g - off);
        return {pin.pins, gnd, {pin.vcc - off}};
    }

private:
    bool Wide(SocketPins& s) const { return p_.pinout->byte && s.DrivenLevel(p_.pinout->byte) == 1; }
    // Parts without BYTE# are as wide as their data lines.
    int Width(SocketPins& s) const {
        if (!p_.pinout->byte) return static_cast<int>(p_.pinout->data.size());
        return Wide(s) ? 16 : 8;
    }
    std::uint32_t Cells(SocketPins& s) const { return Width(s) == 16 ? p_.bytes / 2 : p_.bytes; }

    bool ByteA1(SocketPins& s) const { return p_.byteModeA1 && p_.pinout->byte && !Wide(s); }
    // The cell address: in byte mode with A-1 the byte address, DQ15 its
    // lowest line.
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        const auto& addr = p_.pinout->addr;
        for (std::size_t i = 0; i < addr.size(); ++i)
            if (s.DrivenLevel(addr[i]) == 1) a |= 1u << i;
        if (ByteA1(s)) a = (a << 1) | (s.DrivenLevel(p_.pinout->data[15]) == 1 ? 1u : 0u);
        return a;
    }
    // The address as A0 upward give it (commands and codes ignore A-1).
    std::uint32_t WordLines(SocketPins& s, std::uint32_t a) const { return ByteA1(s) ? a >> 1 : a; }
    std::uint32_t DataIn(SocketPins& s) const {
        std::uint32_t v = 0;
        for (int i = 0; i < Width(s); ++i)
            if (s.DrivenLevel(p_.pinout->data[static_cast<std::size_t>(i)]) == 1) v |= 1u << i;
        return v;
    }
    void Output(SocketPins& s, std::uint32_t v) {
        const int w = Width(s);
        for (int i = 0; i < static_cast<int>(p_.pinout->data.size()); ++i) {
            if (i == 15 && ByteA1(s)) continue;  // A-1, an input
            s.Drive(p_.pinout->data[static_cast<std::size_t>(i)], i < w ? static_cast<int>((v >> i) & 1) : -1);
        }
    }
    void Release(SocketPins& s) {
        for (int d : p_.pinout->data) s.Drive(d, -1);
    }

    // Byte offset of a cell address in the array.
    std::uint32_t Offset(SocketPins& s, std::uint32_t a) const {
        return (Width(s) == 16 ? a * 2 : a) % p_.bytes;
    }
    std::uint32_t Cell(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t o = Offset(s, a);
        if (Width(s) == 8) return array_[o];
        return static_cast<std::uint32_t>(array_[o] | (array_[o + 1] << 8));
    }
    bool Protected(std::uint32_t offset) const { return prot_[offset / p_.groupBytes]; }

    std::uint32_t ReadValue(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t toggle = toggle_ ? 0x40u : 0u;
        if (busyUntil_ != 0) {
            if (busy_ == Busy::Program) return ((~lastData_) & 0x80u) | toggle;
            return toggle;
        }
        if (statusReady_) return 0x80;
        if (idMode_) {
            const std::uint32_t low = WordLines(s, a) & 0xFF;
            // Word-wide reads give the codes with a zero upper byte.
            if (low == 0) return p_.mfg;
            if (low == 1) return p_.dev;
            if (low == 2) return Protected(Offset(s, a)) ? 0xC2 : 0x00;
            return 0xFF;
        }
        std::uint32_t v = Cell(s, a);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr % Cells(s) == a % Cells(s)) v |= f.stuckBitMask;
        return v;
    }

    void Bus(SocketPins& s, std::uint32_t a, std::uint32_t v) {
        if (!latchedVpp_ || busyUntil_ != 0) return;
        const std::uint32_t ca = WordLines(s, a) & 0x7FFF, cv = v & 0xFF;
        auto is = [&](std::uint32_t addr, std::uint32_t data) { return ca == addr && cv == data; };
        if (loading_) return Load(s, a, v);
        statusReady_ = false;
        if (protectSet_) {
            protectSet_ = false;
            if (cv == 0x20) return StartProtect(s, {GroupOf(s, a)}, true);
            if (cv == 0x40 && !p_.chipUnprotect) return StartProtect(s, {GroupOf(s, a)}, false);
            if (cv == 0x40) {
                unprotectList_ = true;
                return;
            }
            if (cv == 0xB0 && p_.chipUnprotect) return StartProtect(s, AllGroups(), false);
        }
        if (unprotectList_) {
            if (cv == 0x40) return;  // the next group of the chip unprotect
            unprotectList_ = false;
            if (cv == 0xB0) return StartProtect(s, AllGroups(), false);
        }
        switch (step_) {
            case 0:
                step_ = is(0x5555, 0xAA) ? 1 : 0;
                return;
            case 1:
                step_ = is(0x2AAA, 0x55) ? 2 : 0;
                return;
            case 2:
                step_ = 0;
                if (is(0x5555, 0x90)) idMode_ = true;
                if (is(0x5555, 0xF0)) idMode_ = false;
                if (is(0x5555, 0xA0)) {
                    idMode_ = false;
                    loading_ = true;
                }
                if (is(0x5555, 0x80)) step_ = 3;
                if (is(0x5555, 0x60)) step_ = 13;
                return;
            case 3:
            case 13:
                step_ = is(0x5555, 0xAA) ? step_ + 1 : 0;
                return;
            case 4:
                step_ = is(0x2AAA, 0x55) ? 5 : 0;
                return;
            case 14:
                // The next cycle names the group.
                step_ = 0;
                protectSet_ = is(0x2AAA, 0x55);
                return;
            case 5:
                step_ = 0;
                if (is(0x5555, 0x10)) StartErase(s);
                return;
            default:
                step_ = 0;
                return;
        }
    }

    std::set<std::size_t> AllGroups() const {
        std::set<std::size_t> all;
        for (std::size_t g = 0; g < prot_.size(); ++g) all.insert(g);
        return all;
    }

    std::size_t GroupOf(SocketPins& s, std::uint32_t a) const { return Offset(s, a) / p_.groupBytes; }

    void StartProtect(SocketPins& s, const std::set<std::size_t>& groups, bool on) {
        for (std::size_t g : groups) prot_[g] = on;
        busy_ = Busy::Protect;
        busyUntil_ = s.NowUs() + kProtectUs;
        statusAfter_ = true;
    }

    void StartErase(SocketPins& s) {
        for (std::uint32_t o = 0; o < p_.bytes; ++o)
            if (!Protected(o)) array_[o] = 0xFF;
        idMode_ = false;
        busy_ = Busy::Erase;
        busyUntil_ = s.NowUs() + kChipEraseUs;
    }

    void Load(SocketPins& s, std::uint32_t a, std::uint32_t v) {
        const std::uint32_t o = Offset(s, a);
        const std::uint32_t page = o / p_.pageBytes;
        if (!loaded_.empty() && page != loadPage_) return;  // outside the page being loaded
        loadPage_ = page;
        wide_ = Width(s) == 16;
        loaded_.emplace_back(o, v);
        // DATA polling shows bit 7 of the last cell loaded.
        lastData_ = v & 0x80;
        lastLoadUs_ = s.NowUs();
    }

    void StartProgram(std::uint64_t now) {
        loading_ = false;
        if (!Protected(loadPage_ * p_.pageBytes)) {
            for (const auto& [o, v] : loaded_) {
                array_[o] &= static_cast<std::uint8_t>(v);
                if (wide_) array_[o + 1] &= static_cast<std::uint8_t>(v >> 8);
            }
        }
        loaded_.clear();
        busy_ = Busy::Program;
        busyUntil_ = now + kPageProgramUs;
    }

    void Advance(std::uint64_t now, bool neverReady) {
        if (!loaded_.empty() && now > lastLoadUs_ + kLoadWindowUs) StartProgram(lastLoadUs_ + kLoadWindowUs);
        if (busyUntil_ != 0 && now >= busyUntil_ && !neverReady) {
            busyUntil_ = 0;
            if (statusAfter_) statusReady_ = true;
            statusAfter_ = false;
        }
    }

    void Abandon() {
        loaded_.clear();
        loading_ = protectSet_ = unprotectList_ = idMode_ = statusReady_ = statusAfter_ = false;
        step_ = 0;
        busyUntil_ = 0;
    }

    enum class Busy { Program, Erase, Protect };

    const Mx29Part& p_;
    std::vector<std::uint8_t> array_;
    std::vector<bool> prot_;
    bool powered_ = false, writing_ = false, reading_ = false, toggle_ = false, latchedVpp_ = false;
    std::uint32_t latchedAddr_ = 0, latchedData_ = 0;
    int step_ = 0;
    bool idMode_ = false, loading_ = false, protectSet_ = false, unprotectList_ = false;
    bool statusReady_ = false, statusAfter_ = false, wide_ = false;
    Busy busy_ = Busy::Program;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loaded_;
    std::uint32_t loadPage_ = 0, lastData_ = 0;
    std::uint64_t lastLoadUs_ = 0, busyUntil_ = 0;
};

// Sizes, page sizes and identifiers as the parts give them; the protection
// group sizes, the cycle times and the supply limits are the family's
// typical values, not checked against each part.
const Mx29Part kMx29f1615{&kDip42, 0x200000, 128, 0xC2, 0x6B, 0x20000, false, 4500, 5500, 7000};
const Mx29Part kMx29f1610a{&kSop44, 0x200000, 128, 0xC2, 0xF1, 0x40000, true, 4500, 5500, 7000, true};
const Mx29Part kMx29f1610aTsop{&kTsop48F1610, 0x200000, 128, 0xC2, 0xF1, 0x40000, true, 4500, 5500, 7000, true};
const Mx29Part kMx29l3211{&kSop44A20, 0x400000, 256, 0xC2, 0xF9, 0x40000, false, 3000, 3600, 4600, true};
const Mx29Part kMx29l3211Tsop{&kTsop48L3211, 0x400000, 256, 0xC2, 0xF9, 0x40000, false, 3000, 3600, 4600, true};
const Mx29Part kMx29f1610b{&kTsop48F1610B, 0x200000, 128, 0xC2, 0xF1, 0x40000, true, 4500, 5500, 7000, true};
// The stand-in's identifier and sizes are this model's own.
const Mx29Part kPageFlash42Byte{&kTsop40Byte, 0x100000, 128, 0xC2, 0xF1, 0x20000, false, 4500, 5500, 7000};
const Mx29Part kMx29l8100{&kTsop48, 0x100000, 128, 0xC2, 0x87, 0x20000, false, 3000, 3600, 4600, true};

const ChipModelRegistrar kR1("MX29F1615", [] { return std::make_unique<Mx29Flash>(kMx29f1615); });
const ChipModelRegistrar kR2("MX29F1610AMC", [] { return std::make_unique<Mx29Flash>(kMx29f1610a); });
const ChipModelRegistrar kR3("MX29F1610ATC", [] { return std::make_unique<Mx29Flash>(kMx29f1610aTsop); });
const ChipModelRegistrar kR4("MX29L3211", [] { return std::make_unique<Mx29Flash>(kMx29l3211); });
const ChipModelRegistrar kR6("MX29L3211TC", [] { return std::make_unique<Mx29Flash>(kMx29l3211Tsop); });
const ChipModelRegistrar kR7("MX29F1610B", [] { return std::make_unique<Mx29Flash>(kMx29f1610b); });
const ChipModelRegistrar kR8("PAGEFLASH42-TSOP40", [] { return std::make_unique<Mx29Flash>(kPageFlash42Byte); });
const ChipModelRegistrar kR5("MX29L8100", [] { return std::make_unique<Mx29Flash>(kMx29l8100); });

}  // namespace
}  // namespace fennick::sim
