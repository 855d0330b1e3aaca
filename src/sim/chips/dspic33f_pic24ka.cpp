// dsPIC33F parts on their 64-pin adapter and PIC24FxxKA parts in their
// 20-pin DIP (VDD pin 20, VSS pin 19, MCLR pin 1, PGC pin 2, PGD pin 3), in
// ICSP mode by the low-voltage key: with VDD up, MCLR pulsed high and then
// held low while the 32-bit key 4D434851h is clocked in (most significant
// bit first, taken on the rising clock edges); MCLR raised again opens the
// mode, and the part swallows five clocks before its first command. Then the
// SIX/REGOUT link of sim/chips/six_target.h.
//
// In this mode no NVMKEY sequence is needed: WR set with WREN starts what
// NVMCON names, WR reads 1 while the write runs and clears itself at its end.
// dsPIC33F: 4001h programs a row of 64 instructions, 4000h one
// configuration register (its low byte), 404Fh erases program memory and
// configuration. PIC24FxxKA: 4004h programs a row of 32 instructions, a data
// EEPROM word (erased first) or a configuration register, by the latch
// address; 4064h erases program memory, data EEPROM and configuration.
// Flash programming only clears bits. A general segment protected by FGS
// (GSS bits not all 1) reads 0 and takes no writes; a clear GWRP (FGS bit
// 0) refuses writes; neither comes back before the erase. The write times
// are the model's own assumption (the data sheets' tables were not at hand):
// they stay inside the waits the parts' programming documents allow.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/chips/icsp_key_entry.h"
#include "sim/chips/six_target.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIcspKey = 0x4D434851;
constexpr std::uint32_t kConfig = 0xF80000, kDevId = 0xFF0000;
constexpr int kFgs = 2;
constexpr std::uint16_t kGwrp = 0x01;

enum class Kind { DsPic33F, Pic24Ka };

struct Family {
    Kind kind;
    std::uint32_t rowInstructions;
    // Socket pins: MCLR, PGC, PGD, the supply pins and the ground pins.
    int mclr, pgc, pgd;
    std::array<int, 2> vdd, vss;  // 0: none
    int vddMinMv, vddMaxMv, mclrMaxMv;
    std::span<const std::uint16_t> cfgMasks;  // the bits each register keeps
    std::uint16_t gss;                        // FGS bits that all 1 leave the segment open
    std::uint64_t rowUs, wordUs, eraseUs;
    std::uint32_t eepromWords;  // at 0x800000 - 2 x words
};

constexpr std::uint16_t kMasks33[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint16_t kMasks24[] = {0x0F, 0x00, 0x03, 0xE7, 0xFF, 0xFF, 0xFF, 0x83, 0xDF};

// The 64-pin adapter leads VDD to socket pin 40 and VSS to 24 (see the
// package row); MCLR, PGC and PGD to 46, 7 and 8.
constexpr Family kDsPic33F{Kind::DsPic33F, 64,   46,       7,    8,    {40, 0}, {24, 0}, 3000,
                           4000,           4000, kMasks33, 0x06, 1600, 20000,   200000,  0};
constexpr Family kPic24Ka{Kind::Pic24Ka, 32,   15,       16,   17,   {34, 0}, {33, 0}, 1800,
                          4500,          9500, kMasks24, 0x02, 2000, 4000,    4000,    256};

struct Part {
    std::string_view name;
    const Family& family;
    std::uint32_t instructions;
    std::uint16_t devId, devRev;
};

// Identifiers unconfirmed, as in the device rows.
constexpr Part kParts[] = {
    {"dsPIC33FJ64GP206", kDsPic33F, 0x5600, 0x00C1, 0x3002},   {"dsPIC33FJ128GP706", kDsPic33F, 0xAC00, 0x00ED, 0x3002},
    {"dsPIC33FJ256GP506", kDsPic33F, 0x15600, 0x00F5, 0x3002}, {"PIC24F16KA101", kPic24Ka, 0x1600, 0x0D08, 0x0001},
    {"PIC24F16KA301", kPic24Ka, 0x1600, 0x4508, 0x0001},       {"PIC24F32KA301", kPic24Ka, 0x2B00, 0x4518, 0x0001},
};

class KeyEntryPic : public SixTarget {
public:
    explicit KeyEntryPic(const Part& p)
        : p_(p),
          f_(p.family),
          array_(4 * p.instructions, 0xFF),
          eeprom_(f_.eepromWords, 0xFFFF),
          config_(f_.cfgMasks.begin(), f_.cfgMasks.end()) {
        for (std::size_t i = 3; i < array_.size(); i += 4) array_[i] = 0;  // no fourth byte on the chip
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // The DIP20 part as the contact probes see it; the 64-pin part through
    // its adapter, which shows its ground and supply on socket pins 24 and 40.
    ProbePins Probe() const override {
        if (f_.kind == Kind::Pic24Ka) return {20, {19}, {20}};
        return {48, {f_.vss[0]}, {f_.vdd[0]}};
    }

    void PinsChanged(SocketPins& s) override {
        Tick(s);  // a timed write ends whether or not the programmer clocks
        int vdd = -1;
        for (int pin : f_.vdd)
            if (pin) vdd = std::max(vdd, s.Millivolts(pin));
        const int mclr = s.Millivolts(f_.mclr);
        if ((vdd > f_.vddMaxMv || mclr > f_.mclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD or MCLR above its absolute maximum");
        }
        const bool powered = s.Millivolts(f_.vss[0]) == 0 && vdd >= f_.vddMinMv;
        const int pgc = Level(s, f_.pgc), pgd = Level(s, f_.pgd);
        // MCLR at the logic level (VIH) or above it.
        const bool mclrHigh = powered && (mclr >= vdd * 8 / 10 || s.DrivenLevel(f_.mclr) == 1);
        if (!powered) busy_ = false;  // a write cut off by the power is lost
        switch (entry_.Step(powered, mclrHigh, pgc, pgd, kIcspKey)) {
            case IcspKeyEntry::Event::Left:
                inMode_ = false;
                break;
            case IcspKeyEntry::Event::Entered:
                inMode_ = true;
                Enter(5);
                break;
            case IcspKeyEntry::Event::None:
                break;
        }
        if (!inMode_) {
            s.Drive(f_.pgd, -1);
            Idle(pgc);
            return;
        }
        Clocked(s, f_.pgd, pgc, pgd);
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 0 : l;
    }

    bool Secured() const { return (config_[kFgs] & f_.gss) != f_.gss; }
    bool WriteProtected() const { return Secured() || !(config_[kFgs] & kGwrp); }
    std::uint32_t EepromBase() const { return 0x800000 - 2 * f_.eepromWords; }
    std::uint32_t Instr(std::uint32_t i) const {
        return array_[4 * i] | array_[4 * i + 1] << 8 | static_cast<std::uint32_t>(array_[4 * i + 2]) << 16;
    }

    bool TableRead(std::uint32_t ta, std::uint32_t& v) const override {
        v = 0;
        if (ta < 2 * p_.instructions) {
            v = Secured() ? 0 : Instr(ta / 2);
            return true;
        }
        if (f_.eepromWords && ta >= EepromBase() && ta < 0x800000) {
            v = eeprom_[(ta - EepromBase()) / 2];
            return true;
        }
        if (ta >= kConfig && ta < kConfig + 2 * config_.size()) {
            v = config_[(ta - kConfig) / 2];
            return true;
        }
        if (ta == kDevId || ta == kDevId + 2) {
            v = ta == kDevId ? p_.devId : p_.devRev;
            return true;
        }
        return false;
    }

    void WriteBit(SocketPins& s, bool set) override {
        if (!set || busy_ || !(nvmcon_ & 0x4000)) {
            if (!busy_) nvmcon_ &= 0x7FFF;  // without WREN, WR does not stay set
            return;
        }
        op_ = nvmcon_ & 0x707F;
        opAddr_ = latchAddr_;
        std::uint64_t t = f_.wordUs;
        if (IsErase())
            t = f_.eraseUs;
        else if (opAddr_ < 2 * p_.instructions)
            t = f_.rowUs;
        busy_ = true;
        doneAt_ = s.NowUs() + t;
    }

    bool IsErase() const { return f_.kind == Kind::DsPic33F ? op_ == 0x404F : op_ == 0x4064; }

    void Tick(SocketPins& s) override {
        if (!busy_ || s.NowUs() < doneAt_) return;
        busy_ = false;
        nvmcon_ &= 0x7FFF;
        Finish(s.SocketFaults());
        ClearLatches();
    }

    void EraseAll() {
        for (std::uint32_t n = 0; n < p_.instructions; ++n)
            array_[4 * n] = array_[4 * n + 1] = array_[4 * n + 2] = 0xFF;
        std::fill(eeprom_.begin(), eeprom_.end(), 0xFFFF);
        std::copy(f_.cfgMasks.begin(), f_.cfgMasks.end(), config_.begin());
    }

    void ProgramRow(const Faults& faults) {
        if (WriteProtected()) return;
        const std::uint32_t row = opAddr_ / 2 / f_.rowInstructions * f_.rowInstructions;
        for (std::uint32_t i = 0; i < f_.rowInstructions && row + i < p_.instructions; ++i) {
            const std::uint32_t n = row + i, v = Instr(n) & Latch(n);
            array_[4 * n] = static_cast<std::uint8_t>(v);
            array_[4 * n + 1] = static_cast<std::uint8_t>(v >> 8);
            array_[4 * n + 2] = static_cast<std::uint8_t>(v >> 16);
            for (std::uint32_t k = 0; k < 3; ++k)
                if (faults.stuckBitMask && 4 * n + k == faults.stuckBitAddr) array_[4 * n + k] |= faults.stuckBitMask;
        }
    }

    void WriteConfig() {
        if (opAddr_ < kConfig || opAddr_ >= kConfig + 2 * config_.size()) return;
        const std::size_t i = (opAddr_ - kConfig) / 2;
        auto v = static_cast<std::uint16_t>(Latch(opAddr_ / 2) & f_.cfgMasks[i]);
        // Protection, once on, stays on until the erase.
        if (static_cast<int>(i) == kFgs) v = static_cast<std::uint16_t>(v & (config_[i] | ~(f_.gss | kGwrp)));
        config_[i] = v;
    }

    void Finish(const Faults& faults) {
        if (IsErase()) return EraseAll();
        const bool write = f_.kind == Kind::DsPic33F ? (op_ == 0x4001 || op_ == 0x4000) : op_ == 0x4004;
        if (!write) return;  // an operation that programming does not use
        if (opAddr_ >= kConfig) return WriteConfig();
        if (f_.eepromWords && opAddr_ >= EepromBase() && opAddr_ < 0x800000) {
            eeprom_[(opAddr_ - EepromBase()) / 2] = static_cast<std::uint16_t>(Latch(opAddr_ / 2));
            return;
        }
        if (opAddr_ < 2 * p_.instructions && (f_.kind == Kind::Pic24Ka || op_ == 0x4001)) ProgramRow(faults);
    }

    const Part& p_;
    const Family& f_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint16_t> eeprom_;
    std::vector<std::uint16_t> config_;
    bool damaged_ = false, inMode_ = false;
    IcspKeyEntry entry_;
    bool busy_ = false;
    std::uint64_t doneAt_ = 0;
    std::uint32_t op_ = 0, opAddr_ = 0;
};

struct Registrations {
    Registrations() {
        for (const Part& p : kParts)
            RegisterChipModel(std::string(p.name), [&p] { return std::make_unique<KeyEntryPic>(p); });
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
