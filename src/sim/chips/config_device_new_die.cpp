// Configuration devices of the new die in DIP8 at the bottom of the socket:
// DATA 1, DCLK 2, OE 3, nCS 4, GND 5, nCASC 6, VPP 7, VCC 8 (socket pins 21
// to 28), as the USB programmers drive them pin by pin.
//
// Commands are three bits, most significant first, each taken from DATA at
// a rising edge of nCS after nCS went low; the next rising edge of nCS opens
// the command's data phase, which lasts while nCS stays high:
//   1 load address: the chunk address (4-byte chunks), least significant bit
//     first, from DATA at each rising DCLK (10 + 5 bits on the 128 KB part,
//     10 + 6 on the smaller one);
//   3 read: with nCASC high the part shifts bytes out from the chunk address,
//     least significant bit first, the next bit after each falling DCLK; a
//     read that starts at the identification location gives the
//     identification bytes instead, most significant bit first;
//   4 load data: 32 bits from DATA at each rising DCLK, least significant
//     bit first; every load but the first after power-up moves the chunk
//     address on by one. With nCS still low right after the three bits and
//     nCASC high, the part shows on DATA whether the chunk holds the loaded
//     data (1: verified);
//   6 program pulse: the time nCS stays high, with VPP above 11.5 V, is one
//     pulse on the chunk (cells go from 1 to 0 only; each chunk takes a few
//     pulses before it holds its data), or on the option bits when the last
//     option load was a program pattern;
//   7 option bits: a 38-bit register loaded from DATA at each rising DCLK
//     while nCASC is low (a program pattern is 1, 33 zeros, then bits 3 to
//     0); with nCASC high the part shows option bits 3 to 0 on DATA after
//     the 34th to 37th falling DCLK.
// DATA floats otherwise, so that the pull decides what the die check reads.
// The identification text and the pulses a chunk needs are the model's.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kData = 21, kDclk = 22, kNcs = 24, kGnd = 25, kNcasc = 26, kVpp = 27, kVcc = 28;
constexpr int kVccMinMv = 3000, kVccMaxMv = 7000, kVppProgramMv = 11500, kVppMaxMv = 14500;
constexpr int kPulsesPerChunk = 3;
constexpr std::array<std::uint8_t, 10> kIdent{'A', 'L', 'T', 'E', 'R', 'A', '9', 0x02, 0x00, 0x00};
constexpr int kOptionBits = 38;

struct NewDiePart {
    std::uint32_t size;
    int addressBits;
    std::uint32_t idChunk;
};

class NewDieConfigDevice : public ChipModel {
public:
    explicit NewDieConfigDevice(NewDiePart p) : p_(p), array_(p.size, 0xFF), pulses_(p.size / 4, 0) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {5}, {8}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc), vpp = s.Millivolts(kVpp);
        if ((vcc > kVccMaxMv || vpp > kVppMaxMv) && !damaged_) {
            s.Damage("configuration device: supply above its maximum");
            damaged_ = true;
        }
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv;
        if (!powered) {
            if (powered_) Reset();
            powered_ = false;
            s.Drive(kData, -1);
            return;
        }
        powered_ = true;
        const int ncs = Level(s, kNcs), dclk = Level(s, kDclk), ncasc = Level(s, kNcasc), data = Level(s, kData);
        if (ncs != ncs_) {
            if (ncs == 0) NcsFell(s);
            else NcsRose(s, data);
            ncs_ = ncs;
        }
        if (dclk != dclk_) {
            if (dclk == 1) DclkRose(data, ncasc);
            else DclkFell(ncasc);
            dclk_ = dclk;
        }
        ncasc_ = ncasc;
        Output(s);
    }

private:
    enum class State { Idle, Collect, Phase };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;
    }

    void Reset() {
        state_ = State::Idle;
        loadedOnce_ = false;
        ncs_ = dclk_ = 1;
    }

    // A falling nCS ends a data phase and opens the next command; inside a
    // command it only separates the bits.
    void NcsFell(SocketPins& s) {
        if (state_ == State::Collect) return;
        if (state_ == State::Phase) EndPhase(s);
        state_ = State::Collect;
        bits_ = 0;
        command_ = 0;
    }

    void NcsRose(SocketPins& s, int data) {
        if (state_ != State::Collect) return;
        if (bits_ < 3) {
            command_ = (command_ << 1) | data;
            ++bits_;
            return;
        }
        state_ = State::Phase;
        shift_ = 0;
        shifted_ = 0;
        outBit_ = -1;
        phaseFrom_ = s.NowUs();
        if (command_ == 3) {
            readAt_ = chunk_ * 4;
            ident_ = chunk_ == p_.idChunk;
        }
    }

    void DclkRose(int data, int ncasc) {
        if (state_ != State::Phase) return;
        switch (command_) {
            case 1:
            case 4:
                if (shifted_ < 64) shift_ |= static_cast<std::uint64_t>(data) << shifted_;
                ++shifted_;
                break;
            case 7:
                if (ncasc == 0) {
                    option_[static_cast<std::size_t>(optionFill_ % kOptionBits)] = static_cast<std::uint8_t>(data);
                    ++optionFill_;
                }
                break;
            default:
                break;
        }
    }

    void DclkFell(int ncasc) {
        if (state_ != State::Phase || ncasc != 1) return;
        if (command_ == 3 || command_ == 7) ++outBit_;
    }

    void EndPhase(SocketPins& s) {
        switch (command_) {
            case 1:
                chunk_ = static_cast<std::uint32_t>(shift_ & ((1ull << p_.addressBits) - 1)) % (p_.size / 4);
                break;
            case 4:
                if (shifted_ >= 32) {
                    if (loadedOnce_) chunk_ = (chunk_ + 1) % (p_.size / 4);
                    loadedOnce_ = true;
                    word_ = static_cast<std::uint32_t>(shift_);
                    optionLoaded_ = false;
                }
                break;
            case 6:
                if (s.Millivolts(kVpp) >= kVppProgramMv && s.NowUs() > phaseFrom_) Pulse();
                break;
            case 7:
                // A load of the whole register from its start.
                if (optionFill_ >= kOptionBits) optionLoaded_ = true;
                optionFill_ = 0;
                break;
            default:
                break;
        }
    }

    bool OptionProgramPattern() const {
        if (!optionLoaded_ || option_[0] != 1) return false;
        for (int i = 1; i <= 33; ++i)
            if (option_[static_cast<std::size_t>(i)] != 0) return false;
        return true;
    }

    void Pulse() {
        if (OptionProgramPattern()) {
            std::uint8_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = static_cast<std::uint8_t>(bits | option_[34 + static_cast<std::size_t>(i)] << (3 - i));
            options_ &= bits;
            optionLoaded_ = false;
            return;
        }
        if (++pulses_[chunk_] < kPulsesPerChunk) return;
        for (int b = 0; b < 4; ++b) array_[chunk_ * 4 + static_cast<std::uint32_t>(b)] &= static_cast<std::uint8_t>(word_ >> (8 * b));
    }

    bool Verified() const {
        for (int b = 0; b < 4; ++b)
            if (array_[chunk_ * 4 + static_cast<std::uint32_t>(b)] != static_cast<std::uint8_t>(word_ >> (8 * b))) return false;
        return true;
    }

    void Output(SocketPins& s) {
        int drive = -1;
        if (state_ == State::Collect && bits_ == 3 && command_ == 4 && ncasc_ == 1) {
            drive = Verified() ? 1 : 0;
        } else if (state_ == State::Phase && ncasc_ == 1 && outBit_ >= 0) {
            if (command_ == 3) {
                const std::uint32_t byte = static_cast<std::uint32_t>(outBit_) / 8, bit = static_cast<std::uint32_t>(outBit_) % 8;
                if (ident_) {
                    const std::uint8_t v = byte < kIdent.size() ? kIdent[byte] : 0xFF;
                    drive = (v >> (7 - bit)) & 1;
                } else {
                    const std::uint32_t at = (readAt_ + byte) % p_.size;
                    std::uint8_t v = array_[at];
                    const auto& f = s.SocketFaults();
                    if (f.stuckBitMask && at == f.stuckBitAddr % p_.size) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
                    drive = (v >> bit) & 1;
                }
            } else if (command_ == 7 && outBit_ >= 33 && outBit_ <= 36) {
                drive = (options_ >> (3 - (outBit_ - 33))) & 1;
            }
        }
        s.Drive(kData, drive);
    }

    NewDiePart p_;
    std::vector<std::uint8_t> array_;
    std::vector<int> pulses_;
    bool damaged_ = false, powered_ = false;
    State state_ = State::Idle;
    int ncs_ = 1, dclk_ = 1, ncasc_ = 0;
    int bits_ = 0, command_ = 0;
    std::uint64_t shift_ = 0;
    int shifted_ = 0, outBit_ = -1;
    std::uint64_t phaseFrom_ = 0;
    std::uint32_t chunk_ = 0, readAt_ = 0, word_ = 0xFFFFFFFF;
    bool ident_ = false, loadedOnce_ = false;
    std::array<std::uint8_t, kOptionBits> option_{};
    int optionFill_ = 0;
    bool optionLoaded_ = false;
    std::uint8_t options_ = 0x0F;
};

const ChipModelRegistrar kEpc1New("EPC1(NEW)", [] { return std::make_unique<NewDieConfigDevice>(NewDiePart{0x20000, 15, 1023}); });
const ChipModelRegistrar kEpc1441New("EPC1441(NEW)",
                                     [] { return std::make_unique<NewDieConfigDevice>(NewDiePart{0xD800, 16, 863}); });

}  // namespace
}  // namespace fennick::sim
