// Flash PIC16(L)F170x parts with the 6-bit ICSP command set of the enhanced
// mid-range core, in their 14-pin packages: VDD on pin 1, VSS on 14, MCLR/VPP
// on 4, ICSPCLK on 12 and ICSPDAT on 13. Programming mode is entered with
// VDD up and MCLR at VIHH while both ICSP lines are low; the address counter
// then stands at 0. Commands are six bits taken on the falling clock edges;
// a load takes 16 more clocks (start bit, 14 data bits, stop bit), a read
// drives the 14 data bits on the rising edges of clocks 2 to 15.
//
// Load Configuration (0x00) moves the counter to 0x8000: user IDs
// 0x8000-0x8003, revision ID 0x8005, device ID 0x8006, configuration words
// 0x8007-0x8008, calibration words after them. Program memory is written a
// row of 32 latches at a time by Begin Programming (0x08 internally timed,
// 0x18 ... 0x0A externally timed), the configuration area one word at a
// time; writing only clears bits. Bulk Erase (0x09) sets program memory to
// 3FFFh, and with the counter in 0x8000-0x8008 the user IDs and the
// configuration words too. A clear CP bit (bit 7 of word 1) makes program
// memory read 0 and refuse writes until such an erase. Each write and erase
// takes time, and commands during it are lost. Unimplemented configuration
// bits read 1.
//
// The same core serves the PIC16(L)F183xx, which add Load PC (0x1D, 24
// clocks), Load and Increment (0x22), Read and Increment (0x24), keep their
// data EEPROM at 0xF000 and code protection in word 4 (0x800A), and whose bulk
// erase with the counter at 0x8000 or above takes the configuration area
// too; and the PIC12(L)F1840, whose data EEPROM is loaded (0x03), written
// and read (0x05) at the counter's low byte and erased by 0x0B. Data EEPROM
// writes erase their byte first.
#include <array>
#include <string_view>

#include "sim/chips/pic_icsp_target.h"

namespace fennick::sim {
namespace {

constexpr int kVddMinMv = 1800, kVihhMv = 7900, kMclrMaxMv = 9500;
constexpr int kVihhMaxMv = 9000;  // top of the programming window: above it no mode
constexpr std::uint16_t kBlank = 0x3FFF;
constexpr std::uint16_t kCpBit = 0x0080;
constexpr std::uint32_t kConfigBase = 0x8000, kRowWords = 32;
constexpr std::uint64_t kRowWriteUs = 2500, kConfigWriteUs = 5000, kBulkEraseUs = 5000;

enum class DataEeprom { None, CounterLowByte, At0xF000 };

struct Pins {
    int count, vdd, mclr, pgc, pgd, vss;
};
constexpr Pins k14{14, 1, 4, 12, 13, 14};
constexpr Pins k8{8, 1, 4, 6, 7, 8};

struct Pic170xRow {
    std::string_view name;
    const Pins* pins;
    std::uint32_t words;
    std::uint16_t devId, revId;
    std::array<std::uint16_t, 4> masks;  // implemented bits of configuration words 1-4 (0x8007-0x800A)
    std::uint8_t cpWord;                 // configuration-area index of the code-protect bit
    std::uint16_t cpBit;
    DataEeprom eeprom;
    int vddMaxMv;
};

constexpr Pic170xRow kRows[] = {
    {"PIC16F1703", &k14, 0x800, 0x3061, 0x2002, {0x0EFB, 0x3F87, 0, 0}, 7, 0x0080, DataEeprom::None, 6500},
    {"PIC16F1704", &k14, 0x1000, 0x3043, 0x2002, {0x3EFF, 0x3F87, 0, 0}, 7, 0x0080, DataEeprom::None, 6500},
    {"PIC16F1705", &k14, 0x2000, 0x3055, 0x2002, {0x3EFF, 0x3F87, 0, 0}, 7, 0x0080, DataEeprom::None, 6500},
    {"PIC16LF1704", &k14, 0x1000, 0x3045, 0x2002, {0x3EFF, 0x3F87, 0, 0}, 7, 0x0080, DataEeprom::None, 4000},
    {"PIC16F18325",
     &k14,
     0x2000,
     0x303E,
     0x2002,
     {0x2977, 0x3AEF, 0x2003, 0x0003},
     10,
     0x0001,
     DataEeprom::At0xF000,
     6500},
    {"PIC12F1840", &k8, 0x1000, 0x1B80, 0x0002, {0x3FFF, 0x3703, 0, 0}, 7, 0x0080, DataEeprom::CounterLowByte, 6500},
};
constexpr std::uint32_t kEepromBytes = 256, kEepromPc = 0xF000;

class Pic170x : public PicIcspTarget {
public:
    explicit Pic170x(const Pic170xRow& row) : row_(row), pins_(*row.pins), array_(2 * row.words, 0xFF) {
        data_.fill(0xFF);
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = 0x3F;
        config_.fill(kBlank);
        config_[5] = row.revId;
        config_[6] = row.devId;
        config_[9] = 0x1A5C;  // factory calibration words: never written
        config_[10] = 0x0F3D;
        latches_.fill(kBlank);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {pins_.count, {pins_.vss}, {pins_.vdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(pins_.vdd)), mclr = s.Millivolts(Sock(pins_.mclr));
        if ((vdd > row_.vddMaxMv || mclr > kMclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD or MCLR above its absolute maximum");
        }
        const bool powered = s.Millivolts(Sock(pins_.vss)) == 0 && vdd >= kVddMinMv;
        const int pgc = Level(s, pins_.pgc), pgd = Level(s, pins_.pgd);
        // MCLR at VIHH before VDD is up does not enter the mode: it has to rise with VDD present.
        if (mclr < kVihhMv) vppFirst_ = false;
        else if (!powered) vppFirst_ = true;
        Clocked(s, powered && mclr >= kVihhMv && mclr <= kVihhMaxMv, !vppFirst_, pgc, pgd);
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, pins_.count); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    bool Protected() const { return !(config_[row_.cpWord] & row_.cpBit); }
    bool InConfig() const { return pc_ >= kConfigBase && !InEeprom(); }
    bool InEeprom() const {
        return row_.eeprom == DataEeprom::At0xF000 && pc_ >= kEepromPc && pc_ < kEepromPc + kEepromBytes;
    }
    bool ConfigWord(std::uint32_t i) const { return i >= 7 && i <= 10 && row_.masks[i - 7]; }
    std::uint16_t Implemented(std::uint32_t i) const { return ConfigWord(i) ? row_.masks[i - 7] : kBlank; }

    int PgdSocket() const override { return Sock(pins_.pgd); }
    void Entered() override { latches_.fill(kBlank); }
    void FrameEnded(Phase phase, std::uint32_t bits) override {
        if (phase == Phase::Load) Latch(static_cast<std::uint16_t>(bits & kBlank));
        if (phase == Phase::Address && !ignoreAddress_) pc_ = bits & 0xFFFF;
        ignoreAddress_ = false;
        if (phase == Phase::Load && incrementAfter_) pc_ = (pc_ + 1) & 0xFFFF;
        incrementAfter_ = false;
    }

    void Latch(std::uint16_t w) {
        if (loadData_ || InEeprom())
            dataLatch_ = static_cast<std::uint8_t>(w);
        else if (InConfig())
            configLatch_ = w;
        else
            latches_[pc_ % kRowWords] = w;
    }

    std::uint16_t ProgramWord(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetProgramWord(std::uint32_t a, std::uint16_t w) {
        array_[2 * a] = static_cast<std::uint8_t>(w);
        array_[2 * a + 1] = static_cast<std::uint8_t>(w >> 8);
    }

    std::uint16_t ReadAt(SocketPins& s) const {
        if (InEeprom()) return data_[pc_ - kEepromPc];
        if (InConfig()) {
            const std::uint32_t i = pc_ - kConfigBase;
            return i < config_.size() ? config_[i] : 0;
        }
        if (Protected()) return 0;
        const std::uint32_t a = pc_ % row_.words;
        std::uint16_t w = ProgramWord(a);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % row_.words) w = static_cast<std::uint16_t>(w | f.stuckBitMask);
        return w & kBlank;
    }

    // Begin Programming: the row of latches, or the addressed configuration word.
    std::uint64_t Write() {
        if (loadData_ || InEeprom()) {
            data_[loadData_ ? pc_ & 0xFF : pc_ - kEepromPc] = dataLatch_;  // an erase-and-write cell
            loadData_ = false;
            return kConfigWriteUs;
        }
        if (InConfig()) {
            const std::uint32_t i = pc_ - kConfigBase;
            if (i < 4 || ConfigWord(i))
                config_[i] = static_cast<std::uint16_t>((config_[i] & configLatch_) | (~Implemented(i) & kBlank));
            configLatch_ = kBlank;
            return kConfigWriteUs;
        }
        if (!Protected()) {
            const std::uint32_t row = (pc_ % row_.words) / kRowWords * kRowWords;
            for (std::uint32_t i = 0; i < kRowWords; ++i)
                SetProgramWord(row + i, static_cast<std::uint16_t>(ProgramWord(row + i) & latches_[i]));
        }
        latches_.fill(kBlank);
        return kRowWriteUs;
    }

    void BulkErase() {
        for (std::uint32_t a = 0; a < row_.words; ++a) SetProgramWord(a, kBlank);
        const bool all =
            row_.eeprom == DataEeprom::At0xF000 ? pc_ >= kConfigBase : pc_ >= kConfigBase && pc_ <= kConfigBase + 8;
        if (all) {
            for (std::uint32_t i : {0u, 1u, 2u, 3u}) config_[i] = kBlank;
            for (std::uint32_t i = 7; i <= 10; ++i)
                if (ConfigWord(i)) config_[i] = static_cast<std::uint16_t>(kBlank);
        }
    }

    void Execute(SocketPins& s, int cmd) override {
        const std::uint64_t now = s.NowUs();
        switch (cmd) {
            case 0x00:
                pc_ = kConfigBase;
                phase_ = Phase::Load;
                return;
            case 0x02:
                loadData_ = false;
                phase_ = Phase::Load;
                return;
            case 0x22:
                if (row_.eeprom != DataEeprom::At0xF000) return;
                loadData_ = false;
                incrementAfter_ = true;
                phase_ = Phase::Load;
                return;
            case 0x03:
                if (row_.eeprom != DataEeprom::CounterLowByte) return;
                loadData_ = true;
                phase_ = Phase::Load;
                return;
            case 0x04:
                out_ = ReadAt(s);
                phase_ = Phase::Read;
                return;
            case 0x24:
                if (row_.eeprom != DataEeprom::At0xF000) return;
                out_ = ReadAt(s);
                pc_ = (pc_ + 1) & 0xFFFF;
                phase_ = Phase::Read;
                return;
            case 0x05:
                if (row_.eeprom != DataEeprom::CounterLowByte) return;
                out_ = data_[pc_ & 0xFF];
                phase_ = Phase::Read;
                return;
            case 0x0B:
                if (row_.eeprom != DataEeprom::CounterLowByte) return;
                data_.fill(0xFF);
                busyUntil_ = now + kBulkEraseUs;
                return;
            case 0x06:
                pc_ = (pc_ + 1) & 0xFFFF;
                return;
            case 0x16:
                pc_ = 0;
                return;
            case 0x08:
                busyUntil_ = now + Write();
                return;
            case 0x18:
                Write();
                return;
            case 0x0A:
                return;  // end of an externally timed write
            case 0x09:
                BulkErase();
                busyUntil_ = now + kBulkEraseUs;
                return;
            case 0x1D:
                if (row_.eeprom != DataEeprom::At0xF000) {
                    phase_ = Phase::Address;  // taken, but the part has no PC load: the counter stays
                    ignoreAddress_ = true;
                    return;
                }
                phase_ = Phase::Address;
                return;
            default:
                return;  // not a command of these parts
        }
    }

    const Pic170xRow& row_;
    const Pins& pins_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kEepromBytes> data_{};
    std::uint8_t dataLatch_ = 0xFF;
    bool loadData_ = false, incrementAfter_ = false, ignoreAddress_ = false;
    std::array<std::uint16_t, 32> config_{};
    std::array<std::uint16_t, kRowWords> latches_{};
    std::uint16_t configLatch_ = kBlank;
    bool damaged_ = false, vppFirst_ = false;
};

const ChipModelRegistrar kF1703("PIC16F1703", [] { return std::make_unique<Pic170x>(kRows[0]); });
const ChipModelRegistrar kF1704("PIC16F1704", [] { return std::make_unique<Pic170x>(kRows[1]); });
const ChipModelRegistrar kF1705("PIC16F1705", [] { return std::make_unique<Pic170x>(kRows[2]); });
const ChipModelRegistrar kLF1704("PIC16LF1704", [] { return std::make_unique<Pic170x>(kRows[3]); });
const ChipModelRegistrar kF18325("PIC16F18325", [] { return std::make_unique<Pic170x>(kRows[4]); });
const ChipModelRegistrar kF1840("PIC12F1840", [] { return std::make_unique<Pic170x>(kRows[5]); });

}  // namespace
}  // namespace fennick::sim
