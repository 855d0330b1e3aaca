// Small 8051-family EPROM parts that the register logics 104 and 173 reach
// (sim/mcs51_register_chip.h). Two kinds, each as its data sheet describes
// the programming mode; a row gives size, package, encryption table and the
// programming window:
// - the latched-address kind (87C75x): the mode lines select code (A5h FDh),
//   the encryption table (25h FDh), security bit 1 and the security status
//   (65h FDh) or security bit 2 (65h FCh); a program strobe with VPP in its
//   window clears bits of the cell addressed (bits go from 1 to 0 only).
//   Code reads come out as NOT(byte XOR key) with the key at address mod 16
//   (an unprogrammed key passes the byte through), the table itself reads
//   back in its mode until security bit 2 is set; bit 1 stops programming,
//   bit 2 the verify as well. The status reads bit 7 for bit 1 and bit 6 for
//   bit 2 (1 = programmed);
// - the address-counter kind (the 20-pin 97C2051 kind): the counter starts
//   at 0 with the programming mode and steps once a step; mode codes 14
//   program code, 12 read code, 10 program the encryption table, 15 and 3
//   lock bits 1 and 2, with VPP on RST/VPP. Lock bit 1 stops programming,
//   lock bit 2 the verify.
// Programming needs VCC at 5 V +-10%; over-voltage on VCC or VPP is damage.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/mcs51_register_chip.h"

namespace fennick::sim {
namespace {

enum class Kind { Latched, Counter };

struct RegisterPartRow {
    const char* prefix;
    Kind kind;
    std::uint32_t bytes;
    int pinCount;
    int vccPin, gndPin, vppPin;  // package pins
    int encSize;
    int vppMinMv, vppMaxMv;
};

constexpr int kVccMinMv = 4000, kVccAbsMaxMv = 7000;
constexpr int kVccProgMinMv = 4500, kVccProgMaxMv = 5500;
constexpr int kVppAbsMarginMv = 500;  // above the window: damage

// Latched-address kind: mode codes as register 1 and 2 give them.
constexpr int kModeCode = 0xA5FD, kModeEnc = 0x25FD, kModeSec1 = 0x65FD, kModeSec2 = 0x65FC;
// Address-counter kind.
constexpr int kModePgmCode = 14, kModeRdCode = 12, kModePgmEnc = 10, kModeLock1 = 15, kModeLock2 = 3;
// Its package pins when driven directly: RST/VPP, P3.0 (counter step), P3.2
// (program strobe), the mode lines P3.3, P3.4, P3.5, P3.7 and P1.
constexpr int kPortRst = 1, kPortStep = 2, kPortProg = 6;
constexpr std::array<int, 4> kPortMode = {7, 8, 9, 11};
constexpr std::array<int, 8> kPortData = {12, 13, 14, 15, 16, 17, 18, 19};

class Mcs51RegisterPart : public ChipModel, public Mcs51RegisterChip {
public:
    explicit Mcs51RegisterPart(const RegisterPartRow& row)
        : row_(row), array_(row.bytes, 0xFF), enc_(static_cast<std::size_t>(row.encSize), 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pinCount, {row_.gndPin}, {row_.vccPin}}; }

    void PinsChanged(SocketPins& s) override {
        if (s.Millivolts(Socket(row_.vccPin)) > kVccAbsMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VCC above its absolute maximum");
        }
        if (s.Millivolts(Socket(row_.vppPin)) > row_.vppMaxMv + kVppAbsMarginMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VPP above its programming maximum");
        }
        if (row_.kind == Kind::Counter && !logicDriven_) PortPins(s);
    }

    void Enter(SocketPins& s, bool on) override {
        logicDriven_ = true;
        inMode_ = on && Powered(s);
        counter_ = 0;
    }
    void Mode(SocketPins&, int mode) override { mode_ = mode; }
    void Address(SocketPins&, std::uint32_t address) override { address_ = address; }
    void Step(SocketPins& s) override {
        if (inMode_ && Powered(s)) counter_ = (counter_ + 1) % row_.bytes;
    }

    void Strobe(SocketPins& s, std::uint8_t data, std::uint64_t) override {
        if (!inMode_ || !Powered(s)) return;
        const int vcc = s.Millivolts(Socket(row_.vccPin)), vpp = s.Millivolts(Socket(row_.vppPin));
        if (vcc < kVccProgMinMv || vcc > kVccProgMaxMv || vpp < row_.vppMinMv || vpp > row_.vppMaxMv) return;
        const std::uint32_t at = Cell() % row_.bytes;
        switch (Action()) {
            case Act::Code:
                if (!lock_[0]) array_[at] &= data;
                break;
            case Act::Enc:
                if (!lock_[0] && !enc_.empty()) enc_[Cell() % enc_.size()] &= data;
                break;
            case Act::Lock1:
                lock_[0] = true;
                break;
            case Act::Lock2:
                lock_[1] = true;
                break;
            default:
                break;
        }
    }

    std::uint8_t Data(SocketPins& s) override {
        if (!inMode_ || !Powered(s)) return 0xFF;
        switch (Action()) {
            case Act::Code:
            case Act::ReadCode: {
                if (lock_[1]) return 0xFF;
                const std::uint32_t at = Cell() % row_.bytes;
                std::uint8_t v = array_[at];
                const auto& f = s.SocketFaults();
                if (f.stuckBitMask && at == f.stuckBitAddr % row_.bytes)
                    v = static_cast<std::uint8_t>(v | f.stuckBitMask);
                const std::uint8_t key = enc_.empty() ? 0xFF : enc_[Cell() % enc_.size()];
                return static_cast<std::uint8_t>(~(v ^ key));
            }
            case Act::Enc:
                return lock_[1] || enc_.empty() ? 0xFF : enc_[Cell() % enc_.size()];
            case Act::Lock1:
                if (row_.kind == Kind::Latched)  // the security status shares the mode of bit 1
                    return static_cast<std::uint8_t>((lock_[0] ? 0x80 : 0) | (lock_[1] ? 0x40 : 0));
                return 0xFF;
            default:
                return 0xFF;
        }
    }

private:
    enum class Act { None, Code, ReadCode, Enc, Lock1, Lock2 };

    // The counter kind driven on its own pins (no register logic between):
    // RST/VPP high enters the programming mode with the counter at 0, the
    // mode code stands on P3.3, P3.4, P3.5 and P3.7 (bits 0-3), every level
    // change of P3.0 steps the counter, the rising edge of a low pulse on
    // P3.2 is a program strobe with the byte on P1, and in the read mode the
    // chip drives P1. The clock on XTAL1 only runs the chip.
    void PortPins(SocketPins& s) {
        const int rst = s.DrivenLevel(Socket(kPortRst));
        const bool vppHigh = s.Millivolts(Socket(kPortRst)) >= kVccMinMv;
        const bool inMode = Powered(s) && (rst == 1 || vppHigh);
        if (inMode && !inMode_) {
            counter_ = 0;
            stepLevel_ = s.DrivenLevel(Socket(kPortStep));
            strobeLevel_ = s.DrivenLevel(Socket(kPortProg));
        }
        inMode_ = inMode;
        if (!inMode_) {
            for (int p : kPortData) s.Drive(Socket(p), -1);
            return;
        }
        int mode = 0;
        for (std::size_t i = 0; i < kPortMode.size(); ++i)
            if (s.DrivenLevel(Socket(kPortMode[i])) == 1) mode |= 1 << i;
        mode_ = mode;
        const int step = s.DrivenLevel(Socket(kPortStep));
        if (step >= 0 && stepLevel_ >= 0 && step != stepLevel_) Step(s);
        if (step >= 0) stepLevel_ = step;
        const int prog = s.DrivenLevel(Socket(kPortProg));
        if (prog == 0 && strobeLevel_ == 1) strobeFrom_ = s.NowUs();
        if (prog == 1 && strobeLevel_ == 0) {
            std::uint8_t data = 0;
            for (std::size_t i = 0; i < kPortData.size(); ++i)
                if (s.DrivenLevel(Socket(kPortData[i])) == 1) data = static_cast<std::uint8_t>(data | (1u << i));
            Strobe(s, data, s.NowUs() - strobeFrom_);
        }
        if (prog >= 0) strobeLevel_ = prog;
        const bool drive = Action() == Act::ReadCode;
        const std::uint8_t v = drive ? Data(s) : 0;
        for (std::size_t i = 0; i < kPortData.size(); ++i) s.Drive(Socket(kPortData[i]), drive ? (v >> i) & 1 : -1);
    }

    int Socket(int packagePin) const { return SocketPinOf(packagePin, row_.pinCount); }
    bool Powered(SocketPins& s) const {
        return s.Millivolts(Socket(row_.gndPin)) == 0 && s.Millivolts(Socket(row_.vccPin)) >= kVccMinMv;
    }
    std::uint32_t Cell() const { return row_.kind == Kind::Latched ? address_ : counter_; }
    Act Action() const {
        if (row_.kind == Kind::Latched) {
            switch (mode_) {
                case kModeCode:
                    return Act::Code;
                case kModeEnc:
                    return Act::Enc;
                case kModeSec1:
                    return Act::Lock1;
                case kModeSec2:
                    return Act::Lock2;
                default:
                    return Act::None;
            }
        }
        switch (mode_) {
            case kModePgmCode:
                return Act::Code;
            case kModeRdCode:
                return Act::ReadCode;
            case kModePgmEnc:
                return Act::Enc;
            case kModeLock1:
                return Act::Lock1;
            case kModeLock2:
                return Act::Lock2;
            default:
                return Act::None;
        }
    }

    const RegisterPartRow& row_;
    std::vector<std::uint8_t> array_, enc_;
    std::array<bool, 2> lock_{};
    bool inMode_ = false;
    int mode_ = 0;
    std::uint32_t address_ = 0, counter_ = 0;
    bool vccDamage_ = false, vppDamage_ = false;
    bool logicDriven_ = false;
    int stepLevel_ = -1, strobeLevel_ = -1;
    std::uint64_t strobeFrom_ = 0;
};

// Sizes are the parts' own. VPP goes to P0.2: package pin 6 of the 24-pin
// parts, pin 7 of the 28-pin part (not checked); the VPP windows and the
// table sizes could not be checked.
const RegisterPartRow k87c750{"87C750", Kind::Latched, 0x400, 24, 24, 12, 6, 16, 12500, 13000};
const RegisterPartRow k87c751{"87C751", Kind::Latched, 0x800, 24, 24, 12, 6, 16, 12500, 13000};
const RegisterPartRow k87c752{"87C752", Kind::Latched, 0x800, 28, 28, 14, 7, 16, 12500, 13000};
const RegisterPartRow kGms97c1051{"GMS97C1051", Kind::Counter, 0x400, 20, 20, 10, 1, 32, 11500, 12500};
const RegisterPartRow kGms97c2051{"GMS97C2051", Kind::Counter, 0x800, 20, 20, 10, 1, 32, 11500, 12500};

const ChipModelRegistrar kReg750("87C750", [] { return std::make_unique<Mcs51RegisterPart>(k87c750); });
const ChipModelRegistrar kReg751("87C751", [] { return std::make_unique<Mcs51RegisterPart>(k87c751); });
const ChipModelRegistrar kReg752("87C752", [] { return std::make_unique<Mcs51RegisterPart>(k87c752); });
const ChipModelRegistrar kReg1051("GMS97C1051", [] { return std::make_unique<Mcs51RegisterPart>(kGms97c1051); });
const ChipModelRegistrar kReg2051("GMS97C2051", [] { return std::make_unique<Mcs51RegisterPart>(kGms97c2051); });

}  // namespace
}  // namespace fennick::sim
