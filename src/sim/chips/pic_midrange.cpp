// Mid-range flash PICs of the PIC16F88x kind, one model for every row of
// kParts. Program and verify mode is entered with VDD up and MCLR raised to
// VIHH while PGC and PGD are low; the address counter then starts at 0.
// Commands are six bits, least significant first, taken on the falling edge
// of PGC; a load is followed by 16 clocks (start bit, 14 data bits, stop
// bit), a read by 16 clocks on whose rising edges 2 to 15 the part drives the
// 14 data bits.
//
// Load Configuration moves the counter into the configuration area (user IDs
// at +0..+3, device ID at +6, configuration words at +7 and +8, calibration
// at +9). Program memory takes words into a row of write latches (the latch
// of the counter's low bits); Begin Programming writes the loaded latches of
// the row, clearing bits only, in a configuration cell the latch word, and in
// data memory (after a Load Data) the byte, erased first. Bulk Erase Program
// Memory erases program memory; with the counter in the configuration area
// it also erases the IDs and configuration words and so frees a protected
// part. Bulk Erase Data Memory erases data memory unless the data is
// protected. A clear CP bit makes program memory read 0, a clear CPD bit data
// memory. Every write and erase takes time; commands during it are lost. The
// part ignores commands it does not have.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/pic_icsp_target.h"

namespace fennick::sim {
namespace {

struct PicPart {
    const char* name;
    int pins;
    int mclr, pgc, pgd;
    std::vector<int> vdd, vss;
    std::uint32_t words;            // program memory
    std::uint32_t dataBytes;        // data EEPROM
    std::uint32_t cfgBase;          // where Load Configuration puts the counter
    std::uint16_t devId;            // device ID word (revision bits 0)
    std::uint32_t latches;          // program-memory write latches
    std::uint16_t cpBit, cpdBit;    // in configuration word 1; clear = protected
    std::uint16_t calibration = 0;  // preset of the last program word (0: none)
    std::uint16_t bandGap = 0;      // factory bits of configuration word 1 (erased with it)
    bool chipErase = false;         // takes Chip Erase (1Fh)
    int vihhMinMv = 9000;           // MCLR level that enters program/verify mode
    int mclrMaxMv = 13500;          // MCLR absolute maximum
};

// The newer parts enter program mode from 8.0 V and take no more than 9.0 V on MCLR.
constexpr int kLowVihhMv = 8000, kLowMclrMaxMv = 9000;

// Pins are package pins.
const PicPart kParts[] = {
    {"PIC16F886", 28, 1, 27, 28, {20}, {8, 19}, 8192, 256, 0x2000, 0x2060, 8, 0x0040, 0x0080},
    {"PIC16F887", 40, 1, 39, 40, {11, 32}, {12, 31}, 8192, 256, 0x2000, 0x2080, 8, 0x0040, 0x0080},
    {"PIC16F883", 28, 1, 27, 28, {20}, {8, 19}, 4096, 256, 0x2000, 0x2020, 8, 0x0040, 0x0080},
    {"PIC16F882", 28, 1, 27, 28, {20}, {8, 19}, 2048, 128, 0x2000, 0x2000, 4, 0x0040, 0x0080},
    // Parts of the PIC16F8x kinds: the protection bit by part.
    {"PIC16F88", 18, 4, 12, 13, {14}, {5}, 4096, 256, 0x2000, 0x0760, 4, 0x2000, 0x0100},
    {"PIC16F722",
     28,
     1,
     27,
     28,
     {20},
     {8, 19},
     2048,
     0,
     0x2000,
     0x1880,
     1,
     0x0040,
     0x0080,
     0,
     0,
     false,
     kLowVihhMv,
     kLowMclrMaxMv},
    // The configuration area at 8000h (PIC16F182x kind).
    {"PIC16F1827",
     18,
     4,
     12,
     13,
     {14},
     {5},
     4096,
     256,
     0x8000,
     0x27A0,
     8,
     0x0080,
     0x0100,
     0,
     0,
     false,
     kLowVihhMv,
     kLowMclrMaxMv},
    {"PIC16F1933",
     28,
     1,
     27,
     28,
     {20},
     {8, 19},
     4096,
     256,
     0x8000,
     0x2300,
     8,
     0x0080,
     0x0100,
     0,
     0,
     false,
     kLowVihhMv,
     kLowMclrMaxMv},
    {"PIC12F1822",
     8,
     4,
     6,
     7,
     {1},
     {8},
     2048,
     256,
     0x8000,
     0x2700,
     16,
     0x0080,
     0x0100,
     0,
     0,
     false,
     kLowVihhMv,
     kLowMclrMaxMv},
    // Parts of the PIC12F6xx/PIC16F6xx kinds in their 14-pin packages, both
    // with four write latches: the 16F684 has data EEPROM, the 16F616 none
    // and takes its writes timed by the programmer.
    {"PIC16F684", 14, 4, 12, 13, {1}, {14}, 2048, 256, 0x2000, 0x1080, 4, 0x0040, 0x0080},
    {"PIC16F616", 14, 4, 12, 13, {1}, {14}, 2048, 0, 0x2000, 0x1240, 4, 0x0040, 0x0080},
    // Two configuration words (PIC16F87) or one (PIC16F819) beside 256 bytes
    // of data EEPROM; rows of four words, and Chip Erase.
    {"PIC16F87", 18, 4, 12, 13, {14}, {5}, 4096, 256, 0x2000, 0x0720, 4, 0x2000, 0x0100, 0, 0, true},
    {"PIC16F819", 18, 4, 12, 13, {14}, {5}, 2048, 256, 0x2000, 0x04E0, 4, 0x2000, 0x0100, 0, 0, true},
    // First flash generation: rows ended by End Programming, Chip Erase.
    {"PIC16F877A", 40, 1, 39, 40, {11, 32}, {12, 31}, 8192, 256, 0x2000, 0x0E20, 8, 0x2000, 0x0100, 0, 0, true},
    // An oscillator calibration word (RETLW) in the last program word and
    // band-gap bits 13:12 in the configuration word; a bulk erase clears both.
    {"PIC12F675", 8, 4, 6, 7, {1}, {8}, 1024, 128, 0x2000, 0x0FC0, 1, 0x0080, 0x0100, 0x3480, 0x2000},
};

constexpr int kVddMinMv = 2000, kVddMaxMv = 6500;
constexpr std::uint16_t kBlank = 0x3FFF;
constexpr std::uint64_t kWriteUs = 2500, kDataWriteUs = 5000, kEraseUs = 5000;
constexpr std::size_t kCfgCells = 16;
constexpr std::uint32_t kDevIdCell = 6, kCfg1 = 7, kCfg2 = 8;

class PicMidrange : public PicIcspTarget {
public:
    explicit PicMidrange(const PicPart& p) : p_(p), array_(2 * p.words, 0xFF), data_(p.dataBytes, 0xFF) {
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = 0x3F;
        config_.fill(kBlank);
        config_[kDevIdCell] = p.devId;
        if (p.calibration) SetProgramWord(p.words - 1, p.calibration);
        if (p.bandGap) config_[kCfg1] = static_cast<std::uint16_t>((kBlank & ~0x3000) | p.bandGap);
        latch_.fill(kBlank);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins, p_.vss, p_.vdd}; }

    void PinsChanged(SocketPins& s) override {
        int vdd = 0;
        for (int pin : p_.vdd) vdd = std::max(vdd, s.Millivolts(Sock(pin)));
        const int mclr = s.Millivolts(Sock(p_.mclr));
        if ((vdd > kVddMaxMv || mclr > p_.mclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD above 6.5 V or MCLR above " + std::to_string(p_.mclrMaxMv / 1000) +
                     "." + std::to_string(p_.mclrMaxMv % 1000 / 100) + " V");
        }
        bool grounded = true;
        for (int pin : p_.vss) grounded = grounded && s.Millivolts(Sock(pin)) == 0;
        const bool powered = grounded && vdd >= kVddMinMv;
        // Above the top of the window (up to the damage) MCLR enters no mode.
        const bool mode = powered && mclr >= p_.vihhMinMv && mclr <= p_.mclrMaxMv;
        Clocked(s, mode, true, Level(s, p_.pgc), Level(s, p_.pgd));
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    bool InConfig() const { return pc_ >= p_.cfgBase; }
    bool CodeProtected() const { return !(config_[kCfg1] & p_.cpBit); }
    bool DataProtected() const { return !(config_[kCfg1] & p_.cpdBit); }

    int PgdSocket() const override { return Sock(p_.pgd); }
    void Entered() override { loaded_.fill(false); }
    void FrameEnded(Phase phase, std::uint32_t bits) override {
        if (phase == Phase::Load) Loaded(static_cast<std::uint16_t>(bits & kBlank));
    }

    void Loaded(std::uint16_t w) {
        word_ = w;
        if (lastLoad_ != 0x02) return;
        if (InConfig()) {
            const std::uint32_t i = pc_ - p_.cfgBase;
            if (i < kCfgCells) {
                cfgLatch_[i] = w;
                cfgLoaded_[i] = true;
            }
            return;
        }
        const std::uint32_t i = pc_ % p_.latches;
        latch_[i] = w;
        loaded_[i] = true;
    }

    std::uint16_t ProgramWord(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetProgramWord(std::uint32_t a, std::uint16_t w) {
        array_[2 * a] = static_cast<std::uint8_t>(w);
        array_[2 * a + 1] = static_cast<std::uint8_t>(w >> 8);
    }

    std::uint16_t ReadProgram(SocketPins& s) const {
        if (InConfig()) {
            const std::uint32_t i = pc_ - p_.cfgBase;
            return i < kCfgCells ? config_[i] : kBlank;
        }
        if (CodeProtected()) return 0;
        const std::uint32_t a = pc_ % p_.words;
        std::uint16_t w = ProgramWord(a);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % p_.words) w = static_cast<std::uint16_t>(w | f.stuckBitMask);
        return w & kBlank;
    }

    std::uint32_t DataIndex() const { return pc_ % p_.dataBytes; }

    void Program() {
        if (lastLoad_ == 0x03) {
            if (p_.dataBytes) data_[DataIndex()] = static_cast<std::uint8_t>(word_);
            return;
        }
        if (InConfig()) {
            for (std::uint32_t i = 0; i < kCfgCells; ++i) {
                if (!cfgLoaded_[i]) continue;
                cfgLoaded_[i] = false;
                if (i < 4 || i == kCfg1 || i == kCfg2)
                    config_[i] = static_cast<std::uint16_t>(config_[i] & cfgLatch_[i]);
            }
            return;
        }
        const std::uint32_t row = (pc_ % p_.words) / p_.latches * p_.latches;
        for (std::uint32_t i = 0; i < p_.latches; ++i) {
            if (!loaded_[i]) continue;
            SetProgramWord(row + i, static_cast<std::uint16_t>(ProgramWord(row + i) & latch_[i]));
            loaded_[i] = false;
            latch_[i] = kBlank;
        }
    }

    void Execute(SocketPins& s, int cmd) override {
        const std::uint64_t now = s.NowUs();
        switch (cmd) {
            case 0x00:  // Load Configuration
                pc_ = p_.cfgBase;
                lastLoad_ = 0x00;
                phase_ = Phase::Load;
                return;
            case 0x02:
            case 0x03:
                lastLoad_ = cmd;
                phase_ = Phase::Load;
                return;
            case 0x04:
                out_ = ReadProgram(s);
                phase_ = Phase::Read;
                return;
            case 0x05:
                out_ = p_.dataBytes && !DataProtected() ? data_[DataIndex()] : 0;
                phase_ = Phase::Read;
                return;
            case 0x06:
                if (InConfig())
                    pc_ = p_.cfgBase + ((pc_ - p_.cfgBase + 1) & 0x1FFF);
                else
                    pc_ = (pc_ + 1) % p_.words;
                return;
            case 0x18:  // Begin Programming Only: the programmer times it, End Programming ends it
                Program();
                return;
            case 0x08:  // Begin Programming, internally timed
                Program();
                busyUntil_ = now + (lastLoad_ == 0x03 ? kDataWriteUs : kWriteUs);
                return;
            case 0x09:  // Bulk Erase Program Memory
                if (InConfig()) {
                    for (std::uint32_t i : {0u, 1u, 2u, 3u, kCfg1, kCfg2}) config_[i] = kBlank;
                } else if (CodeProtected()) {
                    busyUntil_ = now + kEraseUs;
                    return;
                }
                for (std::uint32_t a = 0; a < p_.words; ++a) SetProgramWord(a, kBlank);
                busyUntil_ = now + kEraseUs;
                return;
            case 0x1F:  // Chip Erase: everything but the device ID
                if (p_.chipErase) {
                    for (std::uint32_t i : {0u, 1u, 2u, 3u, kCfg1, kCfg2}) config_[i] = kBlank;
                    for (std::uint32_t a = 0; a < p_.words; ++a) SetProgramWord(a, kBlank);
                    std::fill(data_.begin(), data_.end(), 0xFF);
                    busyUntil_ = now + kEraseUs;
                }
                return;
            case 0x0B:  // Bulk Erase Data Memory
                if (!DataProtected()) std::fill(data_.begin(), data_.end(), 0xFF);
                busyUntil_ = now + kEraseUs;
                return;
            default:
                return;  // not a command of this part
        }
    }

    const PicPart& p_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> data_;
    std::array<std::uint16_t, kCfgCells> config_{};
    std::array<std::uint16_t, 16> latch_{};
    std::array<bool, 16> loaded_{};
    std::array<std::uint16_t, kCfgCells> cfgLatch_{};
    std::array<bool, kCfgCells> cfgLoaded_{};
    bool damaged_ = false;
    std::uint16_t word_ = kBlank;
    int lastLoad_ = 0x02;
};

struct Registrar {
    Registrar() {
        for (const PicPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<PicMidrange>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
