// The PIC16x8x EEPROM PICs (PIC16C84, PIC16F83, PIC16F84, PIC16F84A), the
// first PIC16F62x, and the two-word flash PIC16F7x, one model for every row
// of kParts. Program/verify mode is entered with VDD up and MCLR raised to
// VIHH while PGC and PGD are low; the address counter then starts at 0.
// Commands are six bits, least significant first, on the falling edges of
// PGC; a load takes 16 clocks (start bit, 14 data bits, stop bit), a read
// drives the 14 data bits on the rising edges of clocks 2 to 15.
//
// Load Configuration moves the counter to 2000h (user IDs 2000h-2003h,
// device ID 2006h, configuration word 2007h) and takes its data frame like
// any load. On the one-word parts Begin Erase/Programming (08h) erases and
// writes the loaded word into program or data memory; a configuration or ID
// cell can only lose bits that way. Bulk Erase Program Memory (09h) or Data
// Memory (0Bh) is carried out by the next 08h; with the counter in the
// configuration area the program erase also clears the IDs and the
// configuration word. Commands 01h then 07h before an 08h erase the whole
// part, configuration included, and so free a protected one.
//
// The two-word parts latch the word of each even and odd address of a pair;
// 08h programs the loaded latches of the pair (bits are only cleared) and
// End Programming (0Eh) ends the cycle; their bulk erase is 09h and 08h.
//
// Any clear CP bit makes program memory read 0 and ignore writes (the parts
// protect by ranges; the model protects all of it); a clear CPD bit makes
// the data memory read 0. Writes and erases take time; clocks during them
// are lost. The part ignores commands it does not have.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chips/pic_icsp_target.h"

namespace fennick::sim {
namespace {

struct Pic8xPart {
    const char* name;
    int pins;
    int mclr, pgc, pgd;
    std::vector<int> vdd, vss;
    std::uint32_t words;
    std::uint32_t dataBytes;
    std::uint16_t devId;   // 3FFFh: the part has no device ID word
    std::uint16_t cpBits;  // configuration bits of code protection (any clear: protected)
    std::uint16_t cpdBit;  // data protection (0: none)
    bool twoWord;
    int vihhMinMv, mclrMaxMv;
    std::uint64_t writeUs, eraseUs;
};

// Pins are package pins.
const Pic8xPart kParts[] = {
    {"PIC16F84A", 18, 4, 12, 13, {14}, {5}, 1024, 64, 0x0560, 0x3FF0, 0, false, 12000, 14000, 4000, 10000},
    {"PIC16F84", 18, 4, 12, 13, {14}, {5}, 1024, 64, 0x3FFF, 0x3FF0, 0, false, 12000, 14000, 10000, 10000},
    {"PIC16F83", 18, 4, 12, 13, {14}, {5}, 512, 64, 0x3FFF, 0x3FF0, 0, false, 12000, 14000, 10000, 10000},
    {"PIC16C84", 18, 4, 12, 13, {14}, {5}, 1024, 64, 0x3FFF, 0x0010, 0, false, 12000, 14000, 10000, 10000},
    {"PIC16F627", 18, 4, 12, 13, {14}, {5}, 1024, 128, 0x07A0, 0x3C00, 0x0100, false, 10000, 13500, 4000, 10000},
    {"PIC16F628", 18, 4, 12, 13, {14}, {5}, 2048, 128, 0x07C0, 0x3C00, 0x0100, false, 10000, 13500, 4000, 10000},
    {"PIC16F73", 28, 1, 27, 28, {20}, {8, 19}, 4096, 0, 0x0600, 0x0010, 0, true, 10000, 13500, 1000, 30000},
    {"PIC16F74", 40, 1, 39, 40, {11, 32}, {12, 31}, 4096, 0, 0x0620, 0x0010, 0, true, 10000, 13500, 1000, 30000},
    {"PIC16F76", 28, 1, 27, 28, {20}, {8, 19}, 8192, 0, 0x0640, 0x0010, 0, true, 10000, 13500, 1000, 30000},
    {"PIC16F77", 40, 1, 39, 40, {11, 32}, {12, 31}, 8192, 0, 0x0660, 0x0010, 0, true, 10000, 13500, 1000, 30000},
};

constexpr int kVddMinMv = 2000, kVddMaxMv = 6500;
constexpr std::uint16_t kBlank = 0x3FFF;
constexpr std::uint32_t kCfgBase = 0x2000, kCfgCells = 16, kDevIdCell = 6, kCfgCell = 7;

enum class Armed { None, BulkProgram, BulkData, Clear };

class Pic16x8x : public PicIcspTarget {
public:
    explicit Pic16x8x(const Pic8xPart& p) : p_(p), array_(2 * p.words, 0xFF), data_(p.dataBytes, 0xFF) {
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = 0x3F;
        config_.fill(kBlank);
        config_[kDevIdCell] = p.devId;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins, p_.vss, p_.vdd}; }

    void PinsChanged(SocketPins& s) override {
        int vdd = 0;
        for (int pin : p_.vdd) vdd = std::max(vdd, s.Millivolts(Sock(pin)));
        const int mclr = s.Millivolts(Sock(p_.mclr));
        if ((vdd > kVddMaxMv || mclr > p_.mclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD above 6.5 V or MCLR above its maximum");
        }
        bool grounded = true;
        for (int pin : p_.vss) grounded = grounded && s.Millivolts(Sock(pin)) == 0;
        const bool powered = grounded && vdd >= kVddMinMv;
        Clocked(s, powered && mclr >= p_.vihhMinMv && mclr <= p_.mclrMaxMv, true, Level(s, p_.pgc),
                Level(s, p_.pgd));
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    bool InConfig() const { return pc_ >= kCfgBase; }
    bool CodeProtected() const { return (config_[kCfgCell] & p_.cpBits) != p_.cpBits; }
    bool DataProtected() const { return p_.cpdBit && !(config_[kCfgCell] & p_.cpdBit); }
    std::uint32_t Address() const { return pc_ % p_.words; }

    int PgdSocket() const override { return Sock(p_.pgd); }
    void Entered() override {
        armed_ = Armed::None;
        setup1_ = false;
        loaded_.fill(false);
    }
    void FrameEnded(Phase phase, std::uint32_t bits) override {
        if (phase != Phase::Load) return;
        word_ = static_cast<std::uint16_t>(bits & kBlank);
        const std::uint32_t i = p_.twoWord ? pc_ & 1 : 0;
        latch_[i] = word_;
        loaded_[i] = lastLoad_ != 0x03;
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
            const std::uint32_t i = pc_ - kCfgBase;
            return i < kCfgCells ? config_[i] : kBlank;
        }
        if (CodeProtected()) return 0;
        std::uint16_t w = ProgramWord(Address());
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && Address() == f.stuckBitAddr % p_.words)
            w = static_cast<std::uint16_t>(w | f.stuckBitMask);
        return w & kBlank;
    }

    void EraseProgram() {
        for (std::uint32_t a = 0; a < p_.words; ++a) SetProgramWord(a, kBlank);
    }
    void EraseConfig() {
        for (std::uint32_t i : {0u, 1u, 2u, 3u, kCfgCell}) config_[i] = kBlank;
    }

    // A configuration or ID cell; other cells of the area take no writes.
    void WriteConfig(std::uint32_t i, std::uint16_t w) {
        if (i < 4 || i == kCfgCell) config_[i] = static_cast<std::uint16_t>(config_[i] & w);
    }

    void BeginProgramming(std::uint64_t now) {
        const Armed a = armed_;
        armed_ = Armed::None;
        if (a == Armed::Clear) {
            EraseProgram();
            EraseConfig();
            std::fill(data_.begin(), data_.end(), 0xFF);
            busyUntil_ = now + p_.eraseUs;
            return;
        }
        if (a == Armed::BulkProgram) {
            if (InConfig()) EraseConfig();
            EraseProgram();
            busyUntil_ = now + p_.eraseUs;
            return;
        }
        if (a == Armed::BulkData) {
            if (!DataProtected()) std::fill(data_.begin(), data_.end(), 0xFF);
            busyUntil_ = now + p_.eraseUs;
            return;
        }
        busyUntil_ = now + p_.writeUs;
        if (lastLoad_ == 0x03) {
            if (p_.dataBytes) data_[pc_ % p_.dataBytes] = static_cast<std::uint8_t>(word_);
            return;
        }
        if (p_.twoWord) {
            const std::uint32_t pair = pc_ & ~1u;
            for (std::uint32_t i = 0; i < 2; ++i) {
                if (!loaded_[i]) continue;
                loaded_[i] = false;
                if (pair + i >= kCfgBase)
                    WriteConfig(pair + i - kCfgBase, latch_[i]);
                else if (!CodeProtected())
                    SetProgramWord((pair + i) % p_.words,
                                   static_cast<std::uint16_t>(ProgramWord((pair + i) % p_.words) & latch_[i]));
            }
            return;
        }
        if (!loaded_[0]) return;
        loaded_[0] = false;
        if (InConfig())
            WriteConfig(pc_ - kCfgBase, latch_[0]);
        else if (!CodeProtected())
            SetProgramWord(Address(), latch_[0]);
    }

    void Execute(SocketPins& s, int cmd) override {
        const bool setup = setup1_;
        setup1_ = false;
        switch (cmd) {
            case 0x00:  // Load Configuration
                pc_ = kCfgBase;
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
                out_ = p_.dataBytes && !DataProtected() ? data_[pc_ % p_.dataBytes] : 0;
                phase_ = Phase::Read;
                return;
            case 0x06:
                pc_ = InConfig() ? kCfgBase + ((pc_ - kCfgBase + 1) & 0x1FFF) : (pc_ + 1) & 0x1FFF;
                return;
            case 0x01:
                if (!p_.twoWord) setup1_ = true;
                return;
            case 0x07:
                if (setup) armed_ = Armed::Clear;
                return;
            case 0x08:
                BeginProgramming(s.NowUs());
                return;
            case 0x09:
                armed_ = Armed::BulkProgram;
                return;
            case 0x0B:
                if (!p_.twoWord) armed_ = Armed::BulkData;
                return;
            case 0x0E:  // End Programming of the two-word parts
                return;
            default:
                return;  // not a command of this part
        }
    }

    const Pic8xPart& p_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> data_;
    std::array<std::uint16_t, kCfgCells> config_{};
    std::array<std::uint16_t, 2> latch_{kBlank, kBlank};
    std::array<bool, 2> loaded_{};
    Armed armed_ = Armed::None;
    bool setup1_ = false;
    bool damaged_ = false;
    std::uint16_t word_ = kBlank;
    int lastLoad_ = 0x02;
};

struct Registrar {
    Registrar() {
        for (const Pic8xPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<Pic16x8x>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
