// ST72 flash parts in in-circuit communication mode (ICC). Released from
// reset with ICCSEL low, the part counts the pulses on ICCDATA; 35 of them,
// ICCSEL high again and one long ICCCLK pulse put it into ICC. It then takes
// bytes most significant bit first, ICCDATA sampled at each rising ICCCLK
// (a released line is pulled high): a write (00h) with address high, low
// and count - 1 is followed by its data, stored from the highest address
// down; 80h starts the code at the vector in 017Eh-017Fh.
//
// The model plays the routine that the programmer writes into RAM, told
// apart by the item number in its stand-in mark: the loader (112) shows AAh
// on its 8-bit port, wants 56h and AEh, and then takes address high, low,
// count - 1 and A0h (it shows that many bytes, one a STROBE) or A1h (it
// takes that many and programs them; a write that starts a 4 KB sector
// erases the sector first). The option routines take (113) or show (114)
// option byte 1 and then option byte 0. Bytes from the host are latched at
// rising STROBE; a byte shown is dropped at falling STROBE. Programming only
// clears bits; erased flash reads FFh.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/strobed_port.h"

namespace fennick::sim {
namespace {

struct St72Row {
    const char* name;
    int vddPin, vssPin, resetPin, selPin, iccData, iccClk, strobe;
    std::array<int, 8> port;  // bit 0 first
    std::uint16_t flashStart;
    int pins;
    int vddMinMv, vddMaxMv, vddDamageMv;
};

constexpr St72Row kRows[] = {
    {"ST72F264G2", 37, 24, 36, 11, 34, 35, 33, {21, 20, 19, 18, 17, 16, 15, 14}, 0xE000, 28, 3800, 5500, 6500},
    {"ST72F264G1", 37, 24, 36, 11, 34, 35, 33, {21, 20, 19, 18, 17, 16, 15, 14}, 0xF000, 28, 3800, 5500, 6500},
    {"ST72F324K2", 40, 24, 38, 9, 36, 37, 35, {21, 20, 19, 18, 15, 14, 13, 12}, 0xE000, 32, 3800, 5500, 6500},
};

constexpr int kEntryPulses = 35;
constexpr std::uint16_t kVector = 0x017E;
constexpr std::uint32_t kSector = 0x1000;

enum class Stage { Off, Reset, Counting, Sync, Icc, Running };
enum class Routine { Loader, OptionWrite, OptionRead };

class St72 : public ChipModel {
public:
    explicit St72(const St72Row& row) : row_(row), array_(0x10000, 0) {
        std::fill(array_.begin() + row.flashStart, array_.end(), 0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // On its adapter the part's ground and supply reach the socket pins of its row.
    ProbePins Probe() const override { return {48, {row_.vssPin}, {row_.vddPin}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(row_.vddPin);
        if (!damaged_ && vdd > row_.vddDamageMv) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD above its maximum");
        }
        const bool powered = s.Millivolts(row_.vssPin) == 0 && vdd >= row_.vddMinMv && vdd <= row_.vddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            if (stage_ != Stage::Off) {
                Drive(s, -1);
                // The RAM (and the loader in it) does not outlive the supply.
                std::fill(array_.begin(), array_.begin() + row_.flashStart, 0);
            }
            stage_ = Stage::Off;
            last_ = {};
            return;
        }
        const Lines now{s.DrivenLevel(row_.resetPin), s.DrivenLevel(row_.selPin), Level(s, row_.iccData),
                        Level(s, row_.iccClk), s.DrivenLevel(row_.strobe)};
        if (stage_ == Stage::Off) stage_ = Stage::Reset;
        if (now.reset == 0) {
            stage_ = Stage::Reset;
        } else if (now.reset == 1 && last_.reset == 0) {
            stage_ = now.sel == 0 ? Stage::Counting : Stage::Reset;
            pulses_ = 0;
        }
        switch (stage_) {
            case Stage::Counting:
                if (now.data == 1 && last_.data == 0 && now.sel == 0) ++pulses_;
                if (now.sel == 1 && last_.sel == 0) stage_ = pulses_ == kEntryPulses ? Stage::Sync : Stage::Reset;
                break;
            case Stage::Sync:
                if (now.clk == 1 && last_.clk == 0) {
                    stage_ = Stage::Icc;
                    bits_ = 0;
                    in_.clear();
                }
                break;
            case Stage::Icc:
                if (now.clk == 1 && last_.clk == 0) Bit(s, now.data);
                break;
            case Stage::Running:
                Port(s, now.strobe);
                break;
            default:
                break;
        }
        last_ = now;
    }

private:
    struct Lines {
        int reset = -1, sel = -1, data = -1, clk = -1, strobe = -1;
    };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;  // pulled up
    }

    void Bit(SocketPins& s, int bit) {
        byte_ = static_cast<std::uint8_t>((byte_ << 1) | (bit & 1));
        if (++bits_ < 8) return;
        bits_ = 0;
        in_.push_back(byte_);
        if (in_[0] == 0x80) {
            Go(s);
            in_.clear();
            return;
        }
        if (in_[0] != 0x00) {
            in_.clear();  // not a command this model takes
            return;
        }
        if (in_.size() < 4) return;
        const std::size_t count = in_[3] + 1u;
        if (in_.size() < 4 + count) return;
        const auto a = static_cast<std::uint16_t>(in_[1] << 8 | in_[2]);
        // The data comes highest address first.
        for (std::size_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint16_t>(a + count - 1 - i);
            if (at < row_.flashStart) array_[at] = in_[4 + i];
        }
        if (a != kVector) {
            routineAt_ = a;
            routineLen_ = count;
        }
        in_.clear();
    }

    void Go(SocketPins& s) {
        const auto start = static_cast<std::uint16_t>(array_[kVector] << 8 | array_[kVector + 1]);
        if (routineLen_ == 0 || start != routineAt_) return;
        const std::string code(array_.begin() + routineAt_, array_.begin() + routineAt_ + routineLen_);
        routine_ = Routine::Loader;
        if (code.find("item=113;") != std::string::npos) routine_ = Routine::OptionWrite;
        if (code.find("item=114;") != std::string::npos) routine_ = Routine::OptionRead;
        stage_ = Stage::Running;
        request_.clear();
        answer_.clear();
        acked_ = 0;
        presented_ = false;
        // Every routine answers AAh first; the option reader then shows its
        // two bytes (the host's acknowledge bytes meanwhile go unread).
        answer_ = {0xAA};
        if (routine_ == Routine::OptionRead) answer_ = {0xAA, option_[1], option_[0]};
        (void)s;
    }

    void Drive(SocketPins& s, int value) { PortDrive(s, row_.port, value); }

    void Port(SocketPins& s, int strobe) {
        const bool rise = strobe == 1 && last_.strobe == 0, fall = strobe == 0 && last_.strobe == 1;
        if (!answer_.empty()) {
            if (fall && presented_) {
                answer_.erase(answer_.begin());
                presented_ = false;
            }
            // A byte counts as shown only while the port is the chip's.
            const bool drive = !answer_.empty() && PortReleased(s, row_.port);
            Drive(s, drive ? answer_.front() : -1);
            presented_ = drive;
            return;
        }
        Drive(s, -1);
        if (!rise) return;
        const int v = PortIn(s, row_.port);
        if (v < 0) return;
        Take(s, static_cast<std::uint8_t>(v));
    }

    void Take(SocketPins& s, std::uint8_t v) {
        if (routine_ == Routine::OptionWrite) {
            request_.push_back(v);
            if (request_.size() == 4) {  // after the two acknowledge bytes
                option_[1] = request_[2];
                option_[0] = request_[3];
            }
            return;
        }
        if (routine_ != Routine::Loader) return;
        if (acked_ < 2) {
            acked_ = (acked_ == 0 && v == 0x56) ? 1 : (acked_ == 1 && v == 0xAE) ? 2 : 0;
            return;
        }
        request_.push_back(v);
        if (request_.size() < 4) return;
        const auto a = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
        const std::size_t count = request_[2] + 1u;
        if (request_[3] == 0xA0) {
            for (std::size_t i = 0; i < count; ++i) answer_.push_back(array_[static_cast<std::uint16_t>(a + i)]);
            request_.clear();
            return;
        }
        if (request_[3] != 0xA1) {
            request_.clear();
            return;
        }
        if (request_.size() < 4 + count) return;
        const Faults& f = s.SocketFaults();
        for (std::size_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint16_t>(a + i);
            if (at < row_.flashStart) continue;
            if (at % kSector == 0) std::fill_n(array_.begin() + at, std::min<std::size_t>(kSector, 0x10000u - at), 0xFF);
            const std::uint8_t stuck = at == f.stuckBitAddr ? f.stuckBitMask : 0;
            array_[at] &= static_cast<std::uint8_t>(request_[4 + i] | stuck);
        }
        request_.clear();
    }

    St72Row row_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false;
    Stage stage_ = Stage::Off;
    Lines last_;
    int pulses_ = 0, bits_ = 0, acked_ = 0;
    std::uint8_t byte_ = 0;
    std::vector<std::uint8_t> in_, request_, answer_;
    std::uint16_t routineAt_ = 0;
    std::size_t routineLen_ = 0;
    Routine routine_ = Routine::Loader;
    bool presented_ = false;
    std::array<std::uint8_t, 2> option_{0xFF, 0xFF};
};

struct Registrars {
    Registrars() {
        for (const St72Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<St72>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
