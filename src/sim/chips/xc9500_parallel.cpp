// XC9536 and XC9536XL in their parallel programming mode, on the same
// mode-latched bus as the identity-word EPLDs: after power-on an enable
// pulse (the three control pins high and the programming pin raised) opens
// the mode latch; a rising mode strobe with the control pins low takes the
// four mode pins. Mode 12 reads (output enable low) and programs, mode 13
// erases. The XC9536 programs a word per program strobe pulse (cells go from
// 1 to 0) and erases to 1; the XC9536XL latches words on a high pulse of the
// mode strobe and programs all latched words with one long program strobe
// pulse (cells go from 0 to 1), and erases to 0. Pulses count only with the
// programming pin inside the part's window. The identity words sit in the
// array; a set security bit makes every other word read 0 until an erase.
//
// The cells that matter are those of the synthetic mask lists; the model
// keeps every word of the 64K address space.
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct Word {
    std::uint16_t address;
    std::uint8_t value;
};

struct Xc95ChipRow {
    const char* name;
    bool xl;  // latched rows, erased to 0
    std::array<int, 16> address;
    std::array<int, 8> data;
    std::array<int, 4> mode;
    int pgm, oe, ce, ms, vpp;
    std::array<int, 2> vcc, gnd;
    int vccMinMv, vccMaxMv, vccHarmMv;
    int enableMv;                    // the enable pulse reaches this
    int programMinMv, programMaxMv;  // programming window
    int eraseMinMv, eraseMaxMv;      // erase window
    int vppHarmMv;
    std::uint64_t programUs, eraseUs;  // shortest pulses that count
    std::array<Word, 8> identity;
    std::array<std::uint16_t, 5> security;  // words whose bit 6 is a security bit
};

// clang-format off
// XC9536 (device code 22h: erase 12.2 V, programming 10.9 V). Identity in
// bits 7-6 of eight words: manufacturer C9h, then the device code.
constexpr Xc95ChipRow kXc9536{"XC9536", false,
    {31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 16, 1, 2}, {20, 21, 22, 17, 24, 26, 27, 28}, {6, 9, 4, 5},
    30, 44, 3, 46, 43, {12, 34}, {7, 8}, 4'500, 5'750, 6'500, 11'000, 10'500, 11'300, 11'800, 12'600, 13'500, 50,
    50'000,
    {{{0x28E, 0x7F}, {0x24E, 0xBF}, {0x20E, 0x3F}, {0x1CE, 0xFF}, {0x18E, 0xBF}, {0x14E, 0x3F}, {0x10E, 0xBF},
      {0x0CE, 0x3F}}},
    {0x060, 0x163, 0x883, 0x2163, 0x2883}};
// XC9536XL (device code 36h: erase 8.0 V, programming 7.5 V), a 3.3 V part.
constexpr Xc95ChipRow kXc9536Xl{"XC9536XL", true,
    {31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 47, 1, 2}, {20, 21, 22, 17, 24, 26, 27, 28}, {6, 9, 4, 5},
    30, 44, 3, 46, 43, {12, 34}, {7, 8}, 3'000, 3'600, 4'000, 7'600, 7'100, 7'900, 7'600, 8'400, 10'000, 25'000,
    100'000,
    {{{24, 0xC9}, {25, 0x36}}},
    {0x163, 0x1163, 0, 0, 0}};
// clang-format on

class Xc95Parallel : public ChipModel {
public:
    explicit Xc95Parallel(const Xc95ChipRow& row) : row_(row), array_(0x10000, row.xl ? 0x00 : 0xFF) { Identity(); }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {44, {row_.gnd[0] - 2, row_.gnd[1] - 2}, {row_.vcc[0] - 2, row_.vcc[1] - 2}}; }

    void PinsChanged(SocketPins& s) override {
        bool powered = true;
        for (int p : row_.vcc) {
            const int mv = s.Millivolts(p);
            if (mv > row_.vccHarmMv && !harmed_) Harm(s, "supply above the chip's limit on pin " + std::to_string(p));
            if (mv < row_.vccMinMv || mv > row_.vccMaxMv) powered = false;
        }
        for (int p : row_.gnd)
            if (s.Millivolts(p) != 0 && !s.GroundSwitched(p)) powered = false;
        const int vpp = s.Millivolts(row_.vpp);
        if (vpp > row_.vppHarmMv && !harmed_) Harm(s, "programming supply above the chip's limit");
        if (!powered) {
            on_ = enabled_ = false;
            mode_ = 0;
            latched_.clear();
            Release(s);
            return;
        }
        if (!on_) {
            on_ = true;
            pgm_ = ms_ = 0;
        }
        const auto level = [&s](int pin) { return pin != 0 && s.DrivenLevel(pin) == 1 ? 1 : 0; };
        const int pgm = level(row_.pgm), oe = level(row_.oe), ce = level(row_.ce), ms = level(row_.ms);
        if (pgm && oe && ce && vpp >= row_.enableMv) enabled_ = true;
        std::uint32_t a = 0;
        for (int i = 0; i < 16; ++i) a |= static_cast<std::uint32_t>(level(row_.address[static_cast<std::size_t>(i)])) << i;
        if (ms && !ms_) {
            if (!pgm && !oe && !ce && enabled_) {
                int m = 0;
                for (int i = 0; i < 4; ++i) m |= level(row_.mode[static_cast<std::size_t>(i)]) << i;
                mode_ = m;
                latched_.clear();
            } else if (row_.xl && mode_ == 12 && pgm) {
                latched_.push_back({static_cast<std::uint16_t>(a), DataIn(s)});
            }
        }
        if (!pgm && pgm_) {
            lowAt_ = s.NowUs();
            minVpp_ = maxVpp_ = vpp;
        }
        if (!pgm) {
            minVpp_ = std::min(minVpp_, vpp);
            maxVpp_ = std::max(maxVpp_, vpp);
        }
        if (pgm && !pgm_) Pulse(s, a, s.NowUs() - lowAt_);
        pgm_ = pgm;
        ms_ = ms;
        if (mode_ == 12 && !oe && pgm) {
            const std::uint8_t v = Shown(a);
            for (int i = 0; i < 8; ++i) s.Drive(row_.data[static_cast<std::size_t>(i)], (v >> i) & 1);
        } else {
            Release(s);
        }
    }

private:
    void Harm(SocketPins& s, const std::string& what) {
        harmed_ = true;
        s.Damage(what);
    }
    void Release(SocketPins& s) {
        for (int pin : row_.data) s.Drive(pin, -1);
    }
    void Identity() {
        for (const Word& w : row_.identity)
            if (w.address || w.value) array_[w.address] = w.value;
    }
    std::uint8_t DataIn(SocketPins& s) const {
        std::uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
            if (s.DrivenLevel(row_.data[static_cast<std::size_t>(i)]) != 0) v = static_cast<std::uint8_t>(v | (1u << i));
        return v;
    }
    bool Secured() const {
        for (std::uint16_t a : row_.security)
            if (a && (((array_[a] >> 6) & 1) != 0) == row_.xl) return true;
        return false;
    }
    bool Kept(std::uint32_t a) const {
        for (const Word& w : row_.identity)
            if ((w.address || w.value) && w.address == a) return true;
        for (std::uint16_t sw : row_.security)
            if (sw && sw == a) return true;
        return false;
    }
    std::uint8_t Shown(std::uint32_t a) const { return Secured() && !Kept(a) ? 0 : array_[a]; }
    void Stuck(SocketPins& s) {
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr < array_.size())
            array_[f.stuckBitAddr] = static_cast<std::uint8_t>(
                row_.xl ? array_[f.stuckBitAddr] & ~f.stuckBitMask : array_[f.stuckBitAddr] | f.stuckBitMask);
    }
    void Pulse(SocketPins& s, std::uint32_t a, std::uint64_t us) {
        const bool inProgram = minVpp_ >= row_.programMinMv && maxVpp_ <= row_.programMaxMv;
        const bool inErase = minVpp_ >= row_.eraseMinMv && maxVpp_ <= row_.eraseMaxMv;
        if (mode_ == 13 && inErase && us >= row_.eraseUs) {
            std::fill(array_.begin(), array_.end(), row_.xl ? 0x00 : 0xFF);
            Identity();
            return;
        }
        if (mode_ != 12 || !inProgram || us < row_.programUs) return;
        if (row_.xl) {
            for (const Word& w : latched_) array_[w.address] = static_cast<std::uint8_t>(array_[w.address] | w.value);
            latched_.clear();
        } else {
            array_[a] = static_cast<std::uint8_t>(array_[a] & DataIn(s));
        }
        Stuck(s);
    }

    const Xc95ChipRow& row_;
    std::vector<std::uint8_t> array_;
    std::vector<Word> latched_;
    bool on_ = false, enabled_ = false, harmed_ = false;
    int mode_ = 0, pgm_ = 0, ms_ = 0, minVpp_ = 0, maxVpp_ = 0;
    std::uint64_t lowAt_ = 0;
};

const ChipModelRegistrar kXc9536Registrar("XC9536", [] { return std::make_unique<Xc95Parallel>(kXc9536); });
const ChipModelRegistrar kXc9536XlRegistrar("XC9536XL", [] { return std::make_unique<Xc95Parallel>(kXc9536Xl); });

}  // namespace
}  // namespace fennick::sim
