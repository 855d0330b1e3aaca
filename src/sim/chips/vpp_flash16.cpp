// Word-wide boot-block flash with a separate programming supply, in the
// 40-pin word-wide pinout (VPP 1, CE# 2, DQ15..DQ8 3..10, GND 11 and 30,
// DQ7..DQ0 12..19, OE# 20, A0..A8 21..29, A9..A16 31..38, WE# 39, VCC 40).
// Commands go in on the low data byte at any address: FFh read array, 90h
// identifier, 70h status, 50h clear status, 40h/10h then the word to
// program, 20h then D0h at an address of the block to erase it. After a
// program or erase the chip reads its status: bit 7 ready, bit 5 erase
// error, bit 4 program error, bit 3 VPP too low (both errors need the
// programming supply near 12 V). Programming only clears bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 40;
constexpr std::array<int, 17> kAddrPins{21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38};
constexpr std::array<int, 16> kDataPins{19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3};
constexpr int kVpp = 1, kCe = 2, kOe = 20, kWe = 39, kVcc = 40;
constexpr std::array<int, 2> kGnd{11, 30};
constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kVppMinMv = 11400, kVppMaxMv = 14000;
constexpr std::uint64_t kProgramUs = 20, kEraseUs = 300000;
constexpr std::uint32_t kReady = 0x80, kEraseError = 0x20, kProgramError = 0x10, kVppLow = 0x08;

struct Flash16Part {
    std::uint32_t words;
    std::uint16_t mfg, dev;
    std::vector<std::uint32_t> blockStarts;  // in words, ascending
};

class VppFlash16 : public ChipModel {
public:
    explicit VppFlash16(const Flash16Part& p) : p_(p), array_(2 * static_cast<std::size_t>(p.words), 0xFF) {}

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc)), vpp = s.Millivolts(Sock(kVpp));
        if (vcc > kVccMaxMv) s.Damage("flash VCC above 7 V");
        if (vpp > kVppMaxMv) s.Damage("flash VPP above 14 V");
        bool grounded = true;
        for (int g : kGnd)
            if (s.Millivolts(Sock(g)) != 0) grounded = false;
        const bool powered = grounded && vcc >= kVccMinMv;
        if (!powered) {
            // Power-up puts the chip back into read-array mode.
            mode_ = Mode::Array;
            busyUntil_ = 0;
            status_ = kReady;
            for (int p : kDataPins) s.Drive(Sock(p), -1);
            return;
        }
        if (busyUntil_ != 0 && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) busyUntil_ = 0;
        const int ce = s.DrivenLevel(Sock(kCe)), oe = s.DrivenLevel(Sock(kOe)), we = s.DrivenLevel(Sock(kWe));
        const bool writing = ce == 0 && we == 0 && oe == 1;
        if (writing_ && !writing) Command(s, latchedAddr_, latchedData_, vpp);
        if (writing) {
            latchedAddr_ = Address(s);
            latchedData_ = DataIn(s);
        }
        writing_ = writing;
        const bool reading = ce == 0 && oe == 0 && we == 1;
        if (!reading) {
            for (int p : kDataPins) s.Drive(Sock(p), -1);
            return;
        }
        const std::uint16_t v = Value(s, Address(s));
        for (std::size_t i = 0; i < kDataPins.size(); ++i) s.Drive(Sock(kDataPins[i]), (v >> i) & 1);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd.begin(), kGnd.end()}, {kVcc}}; }

private:
    enum class Mode { Array, Id, Status, ProgramSetup, EraseSetup };

    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kAddrPins.size(); ++i)
            if (s.DrivenLevel(Sock(kAddrPins[i])) == 1) a |= 1u << i;
        return a % p_.words;
    }
    static std::uint16_t DataIn(SocketPins& s) {
        std::uint16_t v = 0;
        for (std::size_t i = 0; i < kDataPins.size(); ++i)
            if (s.DrivenLevel(Sock(kDataPins[i])) == 1) v = static_cast<std::uint16_t>(v | (1u << i));
        return v;
    }
    std::uint16_t Word(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }

    std::uint16_t Value(SocketPins& s, std::uint32_t a) const {
        if (busyUntil_ != 0) return static_cast<std::uint16_t>(status_ & ~kReady);
        switch (mode_) {
            case Mode::Id:
                return a == 0 ? p_.mfg : a == 1 ? p_.dev : 0;
            case Mode::Status:
            case Mode::ProgramSetup:
            case Mode::EraseSetup:
                return static_cast<std::uint16_t>(status_);
            case Mode::Array:
                break;
        }
        std::uint16_t v = Word(a);
        const auto& f = s.SocketFaults();
        // The stuck bits sit in the low byte of word stuckBitAddr.
        if (f.stuckBitMask && f.stuckBitAddr % p_.words == a) v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        return v;
    }

    void Command(SocketPins& s, std::uint32_t a, std::uint16_t v, int vppMv) {
        if (busyUntil_ != 0) return;  // the state machine takes nothing while busy
        const bool vppOk = vppMv >= kVppMinMv;
        const int cmd = v & 0xFF;
        if (mode_ == Mode::ProgramSetup) {
            mode_ = Mode::Status;
            if (!vppOk) {
                status_ |= kVppLow | kProgramError;
                return;
            }
            array_[2 * a] = static_cast<std::uint8_t>(array_[2 * a] & v);
            array_[2 * a + 1] = static_cast<std::uint8_t>(array_[2 * a + 1] & (v >> 8));
            busyUntil_ = s.NowUs() + kProgramUs;
            return;
        }
        if (mode_ == Mode::EraseSetup) {
            mode_ = Mode::Status;
            if (cmd != 0xD0) {
                status_ |= kEraseError | kProgramError;  // command sequence error
                return;
            }
            if (!vppOk) {
                status_ |= kVppLow | kEraseError;
                return;
            }
            const auto [first, end] = BlockOf(a);
            std::fill(array_.begin() + 2 * first, array_.begin() + 2 * end, 0xFF);
            busyUntil_ = s.NowUs() + kEraseUs;
            return;
        }
        switch (cmd) {
            case 0xFF:
                mode_ = Mode::Array;
                break;
            case 0x90:
                mode_ = Mode::Id;
                break;
            case 0x70:
                mode_ = Mode::Status;
                break;
            case 0x50:
                status_ = kReady;
                break;
            case 0x40:
            case 0x10:
                mode_ = Mode::ProgramSetup;
                break;
            case 0x20:
                mode_ = Mode::EraseSetup;
                break;
            default:
                break;
        }
    }

    std::pair<std::uint32_t, std::uint32_t> BlockOf(std::uint32_t a) const {
        std::uint32_t first = 0, end = p_.words;
        for (std::uint32_t b : p_.blockStarts) {
            if (b <= a)
                first = b;
            else {
                end = b;
                break;
            }
        }
        return {first, end};
    }

    const Flash16Part& p_;
    std::vector<std::uint8_t> array_;
    Mode mode_ = Mode::Array;
    std::uint32_t status_ = kReady;
    std::uint64_t busyUntil_ = 0;
    bool writing_ = false;
    std::uint32_t latchedAddr_ = 0;
    std::uint16_t latchedData_ = 0xFFFF;
};

// 2 Mbit boot-block parts, 128 K words: an 8 K-word boot block, two 4 K-word
// parameter blocks, a 48 K-word and a 64 K-word main block, at the bottom or
// the top of the array.
const Flash16Part k28F200B{0x20000, 0x89, 0x2275, {0, 0x2000, 0x3000, 0x4000, 0x10000}};
const Flash16Part k28F200T{0x20000, 0x89, 0x2274, {0, 0x10000, 0x1C000, 0x1D000, 0x1E000}};

const ChipModelRegistrar kB("28F200BX-B", [] { return std::make_unique<VppFlash16>(k28F200B); });
const ChipModelRegistrar kT("28F200BX-T", [] { return std::make_unique<VppFlash16>(k28F200T); });

}  // namespace
}  // namespace fennick::sim
