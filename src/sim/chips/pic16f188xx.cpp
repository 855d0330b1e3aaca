// Flash PIC16(L)F188xx and PIC16F152xx parts behind the 8-bit ICSP command
// set. Programming mode is entered with VDD up and MCLR raised to VIHH while
// ICSPCLK and ICSPDAT are low; the PC then stands at 0. A command is eight
// bits, most significant first, taken on the falling clock edges. A payload
// is 24 more clocks, also most significant bit first: into the part a start
// bit, 22 bits of value (addresses use all of them, data words the low 14)
// and a stop bit, each taken on a falling edge; out of the part a start bit,
// eight pad bits, the 14 data bits and a stop bit, each driven on a rising
// edge.
//
// Commands: Load PC Address (80h), Load Data (00h), Load Data and Increment
// (02h), Read Data (FCh), Read Data and Increment (FEh), Increment Address
// (F8h), Begin Internally Timed Programming (E0h), Begin and End Externally
// Timed Programming (C0h, 82h), Bulk Erase (18h) and Row Erase (F0h).
//
// Memory by PC: program flash from 0, written a row of 32 latches at a time;
// user IDs 8000h-8003h, revision ID 8005h, device ID 8006h, configuration
// words 8007h-800Bh (one word a write, unimplemented bits read 1); data
// EEPROM at F000h-F0FFh on the parts that have it (one byte a write, erased
// with it). Writing flash only clears bits. Bulk Erase takes program flash
// with the PC below 8000h, program flash with the user IDs and configuration
// words with the PC in 8000h-80FFh (and the data EEPROM too while CPD
// protects it), the data EEPROM with the PC in F000h-F0FFh. A clear CP bit (word 5 bit 0) makes program flash read 0 and
// refuse writes and erases below 8000h; a clear CPD bit (word 5 bit 1) does
// the same to the data EEPROM. A busy part ignores the clock.
#include <array>
#include <string>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 1800, kVihhMv = 7900, kVihhMaxMv = 9000, kMclrMaxMv = 9000;  // MCLR abs. max = VIHH max
constexpr std::uint16_t kBlank = 0x3FFF;
constexpr std::uint32_t kConfigBase = 0x8000, kConfigEnd = 0x80FF, kEepromBase = 0xF000, kRowWords = 32;
constexpr std::uint64_t kRowWriteUs = 2500, kConfigWriteUs = 5000, kEepromWriteUs = 3000, kEraseUs = 5000;
constexpr std::uint16_t kCp = 0x0001, kCpd = 0x0002;
constexpr int kPayloadClocks = 24;

struct Pins {
    int count, vdd, mclr, pgc, pgd, vss;
    int vss2;  // a second ground pin, 0 none
};
constexpr Pins k28{28, 20, 1, 27, 28, 19, 8};
constexpr Pins k14{14, 1, 4, 12, 13, 14, 0};
constexpr Pins k8{8, 1, 4, 6, 7, 8, 0};

struct Icsp8Row {
    std::string_view name;
    const Pins* pins;
    std::uint32_t words;
    std::uint16_t devId, revId;
    std::array<std::uint16_t, 5> masks;  // implemented bits of configuration words 1-5 (0 absent)
    std::uint32_t eepromBytes;
    int vddMaxMv;  // absolute maximum
};

constexpr Icsp8Row kRows[] = {
    {"PIC16F18855", &k28, 0x2000, 0x306C, 0x2002, {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003}, 256, 6500},
    {"PIC16LF18855", &k28, 0x2000, 0x306E, 0x2002, {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003}, 256, 4000},
    {"PIC16F15213", &k8, 0x800, 0x30E3, 0x2001, {0x1133, 0x3ADF, 0, 0x2B9F, 0x0001}, 0, 6500},
    {"PIC16F15223", &k14, 0x800, 0x30E4, 0x2001, {0x1133, 0x3ADF, 0, 0x2B9F, 0x0001}, 0, 6500},
};

class Pic188xx : public ChipModel {
public:
    explicit Pic188xx(const Icsp8Row& row) : row_(row), pins_(*row.pins), array_(2 * row.words, 0xFF) {
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = 0x3F;
        config_.fill(0);
        for (std::uint32_t i : {0u, 1u, 2u, 3u}) config_[i] = kBlank;
        config_[5] = row.revId;
        config_[6] = row.devId;
        for (std::uint32_t k = 0; k < 5; ++k) config_[7 + k] = kBlank;
        eeprom_.fill(0xFF);
        latches_.fill(kBlank);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        if (pins_.vss2) return {pins_.count, {pins_.vss2, pins_.vss}, {pins_.vdd}};
        return {pins_.count, {pins_.vss}, {pins_.vdd}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(pins_.vdd)), mclr = s.Millivolts(Sock(pins_.mclr));
        if ((vdd > row_.vddMaxMv || mclr > kMclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD or MCLR above its absolute maximum");
        }
        const bool powered = s.Millivolts(Sock(pins_.vss)) == 0 && vdd >= kVddMinMv;
        const int pgc = Level(s, pins_.pgc), pgd = Level(s, pins_.pgd);
        // MCLR at VIHH before VDD is up does not enter the mode.
        if (mclr < kVihhMv)
            vppFirst_ = false;
        else if (!powered)
            vppFirst_ = true;
        const bool mode = powered && mclr >= kVihhMv && mclr <= kVihhMaxMv;
        if (mode && !inMode_) {
            entered_ = !vppFirst_ && pgc == 0 && pgd == 0;
            pc_ = 0;
            phase_ = Phase::Command;
            clocks_ = 0;
            shift_ = 0;
            latches_.fill(kBlank);
        }
        inMode_ = mode;
        if (!mode || !entered_) {
            s.Drive(Sock(pins_.pgd), -1);
            lastPgc_ = pgc;
            return;
        }
        if (pgc != lastPgc_ && s.NowUs() >= busyUntil_) {
            if (pgc == 0)
                Fall(s, pgd);
            else
                Rise(s);
        }
        lastPgc_ = pgc;
    }

private:
    enum class Phase { Command, Load, Read };

    int Sock(int pin) const { return SocketPinOf(pin, pins_.count); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    bool CodeProtected() const { return !(config_[11] & kCp); }
    bool DataProtected() const { return (row_.masks[4] & kCpd) != 0 && !(config_[11] & kCpd); }
    bool InProgram() const { return pc_ < kConfigBase; }
    bool InConfig() const { return pc_ >= kConfigBase && pc_ <= kConfigEnd; }
    bool InEeprom() const { return row_.eepromBytes && pc_ >= kEepromBase && pc_ < kEepromBase + row_.eepromBytes; }
    // Configuration-area index of a configuration word, or -1.
    int ConfigWord(std::uint32_t i) const {
        return i >= 7 && i <= 11 && row_.masks[i - 7] ? static_cast<int>(i - 7) : -1;
    }

    std::uint16_t ProgramWord(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetProgramWord(std::uint32_t a, std::uint16_t w) {
        array_[2 * a] = static_cast<std::uint8_t>(w);
        array_[2 * a + 1] = static_cast<std::uint8_t>(w >> 8);
    }

    std::uint16_t ReadAt(SocketPins& s) const {
        if (InEeprom()) return DataProtected() ? 0 : eeprom_[pc_ - kEepromBase];
        if (InConfig()) {
            const std::uint32_t i = pc_ - kConfigBase;
            if (i < config_.size()) {
                const int k = i >= 7 && i <= 11 ? ConfigWord(i) : 0;
                return k < 0 ? kBlank : config_[i];  // an absent word reads all ones
            }
            return 0;
        }
        if (!InProgram() || pc_ >= row_.words || CodeProtected()) return 0;
        std::uint16_t w = ProgramWord(pc_);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && pc_ == f.stuckBitAddr % row_.words) w = static_cast<std::uint16_t>(w | f.stuckBitMask);
        return w & kBlank;
    }

    void Latch(std::uint16_t w) {
        if (InEeprom())
            dataLatch_ = static_cast<std::uint8_t>(w);
        else if (InConfig())
            configLatch_ = w;
        else if (InProgram())
            latches_[pc_ % kRowWords] = w;
    }

    // Begin Programming: the row of latches, the addressed configuration
    // word or user ID, or the addressed EEPROM byte. The time it keeps the
    // part busy.
    std::uint64_t Write() {
        if (InEeprom()) {
            if (!DataProtected()) eeprom_[pc_ - kEepromBase] = dataLatch_;
            dataLatch_ = 0xFF;
            return kEepromWriteUs;
        }
        if (InConfig()) {
            const std::uint32_t i = pc_ - kConfigBase;
            if (i < 4) config_[i] = static_cast<std::uint16_t>(config_[i] & configLatch_ & kBlank);
            if (const int k = ConfigWord(i); k >= 0) {
                const std::uint16_t mask = row_.masks[static_cast<std::size_t>(k)];
                config_[i] = static_cast<std::uint16_t>((config_[i] & configLatch_ & mask) | (~mask & kBlank));
            }
            configLatch_ = kBlank;
            return kConfigWriteUs;
        }
        if (InProgram() && pc_ < row_.words && !CodeProtected()) {
            const std::uint32_t row = pc_ / kRowWords * kRowWords;
            for (std::uint32_t i = 0; i < kRowWords; ++i)
                SetProgramWord(row + i, static_cast<std::uint16_t>(ProgramWord(row + i) & latches_[i]));
        }
        latches_.fill(kBlank);
        return kRowWriteUs;
    }

    void EraseProgram() {
        for (std::uint32_t a = 0; a < row_.words; ++a) SetProgramWord(a, kBlank);
    }

    void BulkErase() {
        if (InConfig()) {
            // Clearing the configuration words lifts CPD, so a protected
            // EEPROM goes with them rather than becoming readable.
            if (DataProtected()) eeprom_.fill(0xFF);
            EraseProgram();
            for (std::uint32_t i : {0u, 1u, 2u, 3u}) config_[i] = kBlank;
            for (std::uint32_t k = 0; k < 5; ++k) config_[7 + k] = kBlank;
        } else if (InEeprom()) {
            if (!DataProtected()) eeprom_.fill(0xFF);
        } else if (InProgram() && !CodeProtected()) {
            EraseProgram();
        }
    }

    void RowErase() {
        if (!InProgram() || pc_ >= row_.words || CodeProtected()) return;
        const std::uint32_t row = pc_ / kRowWords * kRowWords;
        for (std::uint32_t i = 0; i < kRowWords; ++i) SetProgramWord(row + i, kBlank);
    }

    void Step() { pc_ = (pc_ + 1) & 0xFFFF; }

    void Execute(SocketPins& s, int cmd) {
        const std::uint64_t now = s.NowUs();
        command_ = cmd;
        switch (cmd) {
            case 0x80:
            case 0x00:
            case 0x02:
                phase_ = Phase::Load;
                return;
            case 0xFC:
            case 0xFE:
                out_ = ReadAt(s);
                phase_ = Phase::Read;
                return;
            case 0xF8:
                Step();
                return;
            case 0xE0:
                busyUntil_ = now + Write();
                return;
            case 0xC0:
                Write();
                return;
            case 0x82:
                return;  // end of an externally timed write
            case 0x18:
                BulkErase();
                busyUntil_ = now + kEraseUs;
                return;
            case 0xF0:
                RowErase();
                busyUntil_ = now + kRowWriteUs;
                return;
            default:
                return;  // not a command of these parts
        }
    }

    void PayloadEnded(std::uint32_t value) {
        switch (command_) {
            case 0x80:
                pc_ = value & 0xFFFF;
                break;
            case 0x00:
                Latch(static_cast<std::uint16_t>(value & kBlank));
                break;
            case 0x02:
                Latch(static_cast<std::uint16_t>(value & kBlank));
                Step();
                break;
            case 0xFE:
                Step();
                break;
            default:
                break;
        }
    }

    void Fall(SocketPins& s, int pgd) {
        ++clocks_;
        if (phase_ == Phase::Command) {
            shift_ = (shift_ << 1) | static_cast<std::uint32_t>(pgd);
            if (clocks_ < 8) return;
            const int cmd = static_cast<int>(shift_ & 0xFF);
            clocks_ = 0;
            shift_ = 0;
            Execute(s, cmd);
            return;
        }
        if (phase_ == Phase::Load && clocks_ >= 2 && clocks_ <= kPayloadClocks - 1)
            shift_ = (shift_ << 1) | static_cast<std::uint32_t>(pgd);
        if (clocks_ < kPayloadClocks) return;
        if (phase_ == Phase::Read) s.Drive(Sock(pins_.pgd), -1);
        const std::uint32_t value = shift_;
        phase_ = Phase::Command;
        clocks_ = 0;
        shift_ = 0;
        PayloadEnded(value);
    }

    // Out of the part: start bit and pad bits 0, data bits 13..0 on clocks
    // 10 to 23, stop bit 0.
    void Rise(SocketPins& s) {
        if (phase_ != Phase::Read) return;
        const int clock = clocks_ + 1;
        const int bit = clock >= 10 && clock <= 23 ? (out_ >> (23 - clock)) & 1 : 0;
        s.Drive(Sock(pins_.pgd), bit);
    }

    const Icsp8Row& row_;
    const Pins& pins_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint16_t, 32> config_{};
    std::array<std::uint8_t, 256> eeprom_{};
    std::array<std::uint16_t, kRowWords> latches_{};
    std::uint16_t configLatch_ = kBlank;
    std::uint8_t dataLatch_ = 0xFF;

    Phase phase_ = Phase::Command;
    int command_ = 0;
    int clocks_ = 0;
    std::uint32_t shift_ = 0;
    std::uint32_t pc_ = 0;
    std::uint16_t out_ = 0;
    std::uint64_t busyUntil_ = 0;
    bool inMode_ = false, entered_ = false, damaged_ = false, vppFirst_ = false;
    int lastPgc_ = 0;
};

const ChipModelRegistrar kF18855("PIC16F18855", [] { return std::make_unique<Pic188xx>(kRows[0]); });
const ChipModelRegistrar kLF18855("PIC16LF18855", [] { return std::make_unique<Pic188xx>(kRows[1]); });
const ChipModelRegistrar kF15213("PIC16F15213", [] { return std::make_unique<Pic188xx>(kRows[2]); });
const ChipModelRegistrar kF15223("PIC16F15223", [] { return std::make_unique<Pic188xx>(kRows[3]); });

}  // namespace
}  // namespace fennick::sim
