// The one-time-programmable, windowed-EPROM and baseline flash PICs, one model
// for every row of kParts, on the mid-range ICSP frame (the 12-bit parts take
// the same frame, their words in its low 12 bits).
//
// Program/verify mode: VDD up and MCLR at VIHH while PGC and PGD are low.
// The 14-bit parts start with the pointer at 0, and Load Configuration
// moves it to 2000h (IDs at 2000h-2003h, the configuration word at 2007h).
// The 12-bit parts start at their configuration word; the first Increment
// Address moves the pointer to 0, and the IDs follow the last program word
// (then the backup calibration word of the parts that keep one).
//
// EPROM cells (OTP and windowed parts) are written by program pulses: Load
// Data latches a word, Begin Programming starts a pulse and End Programming
// ends it. A cell only loses bits, and only once it has taken its pulses
// (kPulsesNeeded at one address: the data sheets give only the bound of the
// programmer's loop, so the figure is the model's). Nothing sets a bit again
// but the ultraviolet lamp of a windowed part (a test hook). There is no
// bulk erase; commands the part does not have are ignored.
//
// Flash parts write the latched word at Begin Programming, busy for the
// write time, and Bulk Erase erases program memory and the configuration
// word, with the pointer past program memory also the IDs and the backup
// calibration word.
//
// Code protection: a clear protection bit (for the mid-range parts: any
// value of the protection field but all ones) makes the protected words
// read 0 and ignore programming: on the 12-bit parts every word from 40h
// (the first 64 stay readable, as the data sheets give for verifying a
// protected part), on the 14-bit parts all of program memory (the partial
// ranges some parts offer are not modelled).
#include "sim/chips/pic_otp.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/pic_icsp_target.h"

namespace fennick::sim {
namespace {

enum class Core { Mid14, Base12 };
enum class Cells { Otp, Eprom, Flash };

struct OtpPart {
    const char* name;
    Core core;
    Cells cells;
    int pins;
    int mclr, pgc, pgd;
    std::vector<int> vdd, vss;
    std::uint32_t words;
    std::uint16_t cpMask;       // protection bits of the configuration word; protected unless all set
    std::uint16_t calibration;  // factory word in the last program word (0: none); a model stand-in
    bool calBackup;             // a backup copy of it four words after the IDs
    int vihhMinMv, mclrMaxMv;   // program/verify entry level and absolute maximum of MCLR
};

constexpr int kOtpVihhMv = 12750, kOtpMclrMaxMv = 14000;
constexpr int kFlashVihhMv = 12500, kFlashMclrMaxMv = 13500;

// Pins are package pins. Calibration presets are MOVLW instructions of a
// plausible factory value (stand-ins: each real chip has its own).
const OtpPart kParts[] = {
    // Baseline 12-bit, 8-pin: GP3/MCLR/VPP on 4, GP1 clock, GP0 data.
    {"PIC12C508", Core::Base12, Cells::Otp, 8, 4, 6, 7, {1}, {8}, 512, 0x008, 0x0C70, false, kOtpVihhMv, kOtpMclrMaxMv},
    {"PIC12C509",
     Core::Base12,
     Cells::Otp,
     8,
     4,
     6,
     7,
     {1},
     {8},
     1024,
     0x008,
     0x0C70,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC12C508A",
     Core::Base12,
     Cells::Otp,
     8,
     4,
     6,
     7,
     {1},
     {8},
     512,
     0x008,
     0x0C70,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC12C509A/JW",
     Core::Base12,
     Cells::Eprom,
     8,
     4,
     6,
     7,
     {1},
     {8},
     1024,
     0x008,
     0x0C70,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC12F508",
     Core::Base12,
     Cells::Flash,
     8,
     4,
     6,
     7,
     {1},
     {8},
     512,
     0x008,
     0x0C30,
     true,
     kFlashVihhMv,
     kFlashMclrMaxMv},
    // PIC16F5x flash, 18-pin: MCLR 4, RB6 clock, RB7 data.
    {"PIC16F54",
     Core::Base12,
     Cells::Flash,
     18,
     4,
     12,
     13,
     {14},
     {5},
     512,
     0x008,
     0,
     false,
     kFlashVihhMv,
     kFlashMclrMaxMv},
    // Mid-range OTP and EPROM: RB6 clock, RB7 data.
    {"PIC16C73B",
     Core::Mid14,
     Cells::Otp,
     28,
     1,
     27,
     28,
     {20},
     {8, 19},
     4096,
     0x0030,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC16C74B",
     Core::Mid14,
     Cells::Otp,
     40,
     1,
     39,
     40,
     {11, 32},
     {12, 31},
     4096,
     0x0030,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC16C74B/JW",
     Core::Mid14,
     Cells::Eprom,
     40,
     1,
     39,
     40,
     {11, 32},
     {12, 31},
     4096,
     0x0030,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC16C622A",
     Core::Mid14,
     Cells::Otp,
     18,
     4,
     12,
     13,
     {14},
     {5},
     2048,
     0x0030,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    // Stand-in rows of algorithm 111's configuration rules (no part named):
    // the PIC16C622A's cells and pins.
    {"PIC111-S0", Core::Mid14, Cells::Otp, 18, 4, 12, 13, {14}, {5}, 2048, 0x0030, 0, false, kOtpVihhMv, kOtpMclrMaxMv},
    {"PIC111-S2", Core::Mid14, Cells::Otp, 18, 4, 12, 13, {14}, {5}, 2048, 0x0030, 0, false, kOtpVihhMv, kOtpMclrMaxMv},
    {"PIC111-S3", Core::Mid14, Cells::Otp, 18, 4, 12, 13, {14}, {5}, 2048, 0x0030, 0, false, kOtpVihhMv, kOtpMclrMaxMv},
    {"PIC111-S4", Core::Mid14, Cells::Otp, 18, 4, 12, 13, {14}, {5}, 2048, 0x0030, 0, false, kOtpVihhMv, kOtpMclrMaxMv},
    // PIC16C7xx kind: the protection bits in 13:12 and 9:8.
    {"PIC16C717", Core::Mid14, Cells::Otp, 18, 4, 12, 13, {14}, {5}, 2048, 0x3300, 0, false, kOtpVihhMv, kOtpMclrMaxMv},
    // The 20-pin PIC16C770/771: VDD and AVDD on 15 and 16, VSS and AVSS on 5
    // and 6, RB6 clock on 13, RB7 data on 14; the same protection bits.
    {"PIC16C770",
     Core::Mid14,
     Cells::Otp,
     20,
     4,
     13,
     14,
     {15, 16},
     {5, 6},
     2048,
     0x3300,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    {"PIC16C771",
     Core::Mid14,
     Cells::Otp,
     20,
     4,
     13,
     14,
     {15, 16},
     {5, 6},
     4096,
     0x3300,
     0,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
    // PIC12C67x: GP1 clock, GP0 data; a calibration RETLW in the last word.
    {"PIC12C671",
     Core::Mid14,
     Cells::Otp,
     8,
     4,
     6,
     7,
     {1},
     {8},
     1024,
     0x0060,
     0x3480,
     false,
     kOtpVihhMv,
     kOtpMclrMaxMv},
};

constexpr int kVddMinMv = 4500;
// Absolute maximum of VDD: 7.5 V for the EPROM and OTP parts, 6.5 V for the flash ones.
constexpr int kOtpVddMaxMv = 7500, kFlashVddMaxMv = 6500;
constexpr int kPulsesNeeded = 2;
constexpr std::uint64_t kFlashWriteUs = 2000, kFlashEraseUs = 10000;
constexpr std::uint32_t kCfgBase14 = 0x2000, kCfgCells = 8, kCfgWordCell = 7;
constexpr std::uint32_t kReadableWhenProtected12 = 0x40;
constexpr std::uint32_t kAtConfig = 0xFFFFFFFF;  // 12-bit pointer at the configuration word

class PicOtp : public PicIcspTarget {
public:
    explicit PicOtp(const OtpPart& p) : p_(p), array_(2 * p.words, 0xFF), pulses_(p.words, 0), cfgPulses_{} {
        const std::uint8_t high = p.core == Core::Base12 ? 0x0F : 0x3F;
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = high;
        cfg_.fill(Blank());
        if (p.calibration) {
            SetWord(p.words - 1, p.calibration);
            if (p.calBackup) cfg_[4] = p.calibration;  // the backup after the IDs
        }
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins, p_.vss, p_.vdd}; }

    void UvErase() {
        for (std::uint32_t a = 0; a < p_.words; ++a) SetWord(a, Blank());
        cfg_.fill(Blank());
    }
    bool Windowed() const { return p_.cells == Cells::Eprom; }
    int Pulses(std::uint32_t a) const { return a < p_.words ? pulses_[a] : -1; }
    int CfgPulses(std::uint32_t c) const { return c < kCfgCells ? cfgPulses_[c] : -1; }

    void PinsChanged(SocketPins& s) override {
        int vdd = 0;
        for (int pin : p_.vdd) vdd = std::max(vdd, s.Millivolts(Sock(pin)));
        const int mclr = s.Millivolts(Sock(p_.mclr));
        const int vddMax = p_.cells == Cells::Flash ? kFlashVddMaxMv : kOtpVddMaxMv;
        if ((vdd > vddMax || mclr > p_.mclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD above " + (vddMax == kFlashVddMaxMv ? "6.5" : "7.5") +
                     " V or MCLR above its maximum");
        }
        bool grounded = true;
        for (int pin : p_.vss) grounded = grounded && s.Millivolts(Sock(pin)) == 0;
        const bool mode = grounded && vdd >= kVddMinMv && mclr >= p_.vihhMinMv && mclr <= p_.mclrMaxMv;
        now_ = s.NowUs();
        faults_ = &s.SocketFaults();
        Clocked(s, mode, true, Level(s, p_.pgc), Level(s, p_.pgd));
    }

private:
    bool Base() const { return p_.core == Core::Base12; }
    std::uint16_t Blank() const { return Base() ? 0x0FFF : 0x3FFF; }
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    std::uint16_t Word(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetWord(std::uint32_t a, std::uint16_t w) {
        array_[2 * a] = static_cast<std::uint8_t>(w);
        array_[2 * a + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    bool Protected() const { return (cfg_[kCfgWordCell] & p_.cpMask) != p_.cpMask; }
    bool ProtectedAt(std::uint32_t a) const { return Protected() && (!Base() || a >= kReadableWhenProtected12); }

    // Where the pointer is: a program word (true, address) or a cell of the
    // configuration area (false, cell), or neither (false, kCfgCells).
    bool AtProgram(std::uint32_t& a) const {
        if (Base()) {
            if (pc_ == kAtConfig) {
                a = kCfgWordCell;
                return false;
            }
            if (pc_ < p_.words) {
                a = pc_;
                return true;
            }
            a = pc_ - p_.words < 5 ? pc_ - p_.words : kCfgCells;
            return false;
        }
        if (pc_ < kCfgBase14) {
            a = pc_ % p_.words;
            return true;
        }
        a = pc_ - kCfgBase14 < kCfgCells ? pc_ - kCfgBase14 : kCfgCells;
        return false;
    }

    std::uint16_t ReadWord() const {
        std::uint32_t a = 0;
        if (!AtProgram(a)) return a < kCfgCells ? cfg_[a] : Blank();
        if (ProtectedAt(a)) return 0;
        std::uint16_t w = Word(a);
        if (faults_ && faults_->stuckBitMask && a == faults_->stuckBitAddr % p_.words)
            w = static_cast<std::uint16_t>(w | faults_->stuckBitMask);
        return w & Blank();
    }

    // The latch into the cell at the pointer; bits are only cleared.
    void Burn() {
        std::uint32_t a = 0;
        if (AtProgram(a)) {
            if (ProtectedAt(a) && Protected()) return;
            SetWord(a, static_cast<std::uint16_t>(Word(a) & latch_));
        } else if (a < kCfgCells) {
            cfg_[a] = static_cast<std::uint16_t>(cfg_[a] & latch_);
        }
    }

    void Pulse() {
        std::uint32_t a = 0;
        const bool program = AtProgram(a);
        if (program)
            ++pulses_[a];
        else if (a < kCfgCells)
            ++cfgPulses_[a];
        if (++pulsesHere_ >= kPulsesNeeded) Burn();
    }

    void Moved() { pulsesHere_ = 0; }

    int PgdSocket() const override { return Sock(p_.pgd); }
    void Entered() override {
        pc_ = Base() ? kAtConfig : 0;
        inPulse_ = false;
        Moved();
    }
    void FrameEnded(Phase phase, std::uint32_t bits) override {
        if (phase == Phase::Load && loadData_) latch_ = static_cast<std::uint16_t>(bits & Blank());
    }

    void Execute(SocketPins& s, int cmd) override {
        const std::uint64_t now = s.NowUs();
        switch (cmd) {
            case 0x00:  // Load Configuration (14-bit parts): its frame is latched, the pointer at 2000h
                if (Base()) return;
                pc_ = kCfgBase14;
                Moved();
                loadData_ = false;
                phase_ = Phase::Load;
                return;
            case 0x02:
                loadData_ = true;
                phase_ = Phase::Load;
                return;
            case 0x04:
                out_ = ReadWord();
                phase_ = Phase::Read;
                return;
            case 0x06:
                if (Base())
                    pc_ = pc_ == kAtConfig ? 0 : (pc_ + 1) & 0xFFF;
                else
                    pc_ = pc_ >= kCfgBase14 ? kCfgBase14 + ((pc_ - kCfgBase14 + 1) & 0x1FFF) : (pc_ + 1) % p_.words;
                Moved();
                return;
            case 0x08:  // Begin Programming
                if (p_.cells == Cells::Flash) {
                    Burn();
                    busyUntil_ = now + kFlashWriteUs;
                } else {
                    inPulse_ = true;
                }
                return;
            case 0x0E:  // End Programming: ends a pulse
                if (inPulse_) Pulse();
                inPulse_ = false;
                return;
            case 0x09:  // Bulk Erase Program Memory (flash parts only)
                if (p_.cells != Cells::Flash) return;
                BulkErase();
                busyUntil_ = now + kFlashEraseUs;
                return;
            default:
                return;  // not a command of this part
        }
    }

    void BulkErase() {
        std::uint32_t a = 0;
        const bool past = !AtProgram(a) && pc_ != kAtConfig;
        for (std::uint32_t w = 0; w < p_.words; ++w) SetWord(w, Blank());
        cfg_[kCfgWordCell] = Blank();
        if (past)
            for (std::uint32_t c = 0; c < 5; ++c) cfg_[c] = Blank();
    }

    const OtpPart& p_;
    std::vector<std::uint8_t> array_;
    std::vector<int> pulses_;
    std::array<int, kCfgCells> cfgPulses_;
    std::array<std::uint16_t, kCfgCells> cfg_{};
    std::uint16_t latch_ = 0x3FFF;
    bool loadData_ = false, inPulse_ = false, damaged_ = false;
    int pulsesHere_ = 0;
    std::uint64_t now_ = 0;
    const Faults* faults_ = nullptr;
};

struct Registrar {
    Registrar() {
        for (const OtpPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<PicOtp>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace

bool UvErasePicEprom(ChipModel& chip) {
    auto* m = dynamic_cast<PicOtp*>(&chip);
    if (!m || !m->Windowed()) return false;
    m->UvErase();
    return true;
}

int PicOtpPulses(ChipModel& chip, std::uint32_t address) {
    auto* m = dynamic_cast<PicOtp*>(&chip);
    return m ? m->Pulses(address) : -1;
}

int PicOtpCfgPulses(ChipModel& chip, std::uint32_t cell) {
    auto* m = dynamic_cast<PicOtp*>(&chip);
    return m ? m->CfgPulses(cell) : -1;
}

}  // namespace fennick::sim
