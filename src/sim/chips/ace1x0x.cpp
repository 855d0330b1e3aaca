// ACE1x0x microcontrollers in their programming mode. With VCC up, a pulse
// of 12 V on the LOAD pin (package pin 1) enters the mode. The part then
// shifts in command words on its serial input (package pin 2), one bit on
// each rising clock edge (package pin 5), most significant bit first, while
// LOAD is high; LOAD going low makes it take the last 32 bits:
//   10h/20h, address, data   writes a code or data EEPROM byte (IR1 at 0BBh
//                             through the data opcode); the serial output
//                             (package pin 6) stays low while the write runs
//   11h/21h, address, -       reads a byte into the output register.
// During the next word the output register comes out on the serial output
// after the clocks of bits 23 to 30, most significant bit first; at other
// times the output shows ready (high). After a write the register holds the
// byte as stored. Both arrays are EEPROM: a write replaces the byte.
//
// IR1 bit 0 (RDIS) set makes code and data reads give 00h; bit 1 (WDIS)
// refuses code and data writes. Once set, neither bit is cleared by a write
// of IR1: only the part's erase frees them, and no programming record here
// sends one. IR1 is a register beside the arrays: the image file holds the
// 4 KB address space with 0BBh unused. The supply window, the entry level and the write time are the
// model's, not taken from a data sheet.
#include "sim/chips/ace1x0x.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

struct AcePart {
    const char* name;
    std::uint32_t codeFirst;  // code EEPROM up to 0FFFh
};
constexpr AcePart kParts[] = {
    {"ACE1202", 0x800},
    {"ACE1101", 0xC00},
};

// DIP8 in the socket: package pin n on socket pin n + 20.
constexpr int kLoad = 21, kDataIn = 22, kClock = 25, kDataOut = 26, kGnd = 24, kVcc = 28;
constexpr int kVccMinMv = 1800, kVccMaxMv = 5500, kVccDamageMv = 6500;
constexpr int kEntryMinMv = 11500, kLoadDamageMv = 13500, kLogicMaxMv = 6000;
constexpr std::uint64_t kWriteUs = 3000;
constexpr std::uint64_t kNever = ~std::uint64_t{0};
constexpr std::uint32_t kArray = 0x1000;
constexpr std::uint32_t kIr1 = 0xBB, kDataFirst = 0x40, kDataLast = 0x7F;
constexpr std::uint8_t kRdis = 0x01, kWdis = 0x02;
constexpr std::uint8_t kIr1Shipped = 0x00;

class AceChip : public ChipModel, public Ace1x0xState {
public:
    explicit AceChip(const AcePart& part) : part_(part), array_(kArray, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {4}, {8}}; }
    std::uint8_t Ir1() const override { return ir1_; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        const int load = s.Millivolts(kLoad);
        if (vcc > kVccDamageMv) Harm(s, "VCC above 6.5 V");
        if (load > kLoadDamageMv) Harm(s, "LOAD above 13.5 V");
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            mode_ = false;
            armed_ = false;
            lastClock_ = lastLoad_ = -1;
            s.Drive(kDataOut, -1);
            return;
        }
        if (load >= kEntryMinMv) {
            armed_ = true;
            mode_ = false;
        } else if (armed_ && load >= 0 && load <= kLogicMaxMv && s.DrivenLevel(kLoad) == 1) {
            armed_ = false;
            mode_ = true;
            count_ = 0;
            shift_ = 0;
            out_ = 0xFF;
        }
        if (!mode_) {
            s.Drive(kDataOut, -1);
            return;
        }
        const int loadLevel = s.DrivenLevel(kLoad);
        const int clock = s.DrivenLevel(kClock);
        if (loadLevel == 1 && lastLoad_ == 0) {
            count_ = 0;
        } else if (loadLevel == 0 && lastLoad_ == 1) {
            Execute(s);
        }
        if (loadLevel == 1 && clock == 1 && lastClock_ == 0) {
            const int bit = s.DrivenLevel(kDataIn) == 1 ? 1 : 0;
            shift_ = (shift_ << 1) | static_cast<std::uint32_t>(bit);
            ++count_;
        }
        lastLoad_ = loadLevel;
        lastClock_ = clock;
        Output(s);
    }

private:
    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(part_.name) + ": " + what);
    }

    bool Code(std::uint32_t a) const { return a >= part_.codeFirst && a < kArray; }
    bool Data(std::uint32_t a) const { return a >= kDataFirst && a <= kDataLast; }

    void Execute(SocketPins& s) {
        const std::uint8_t op = static_cast<std::uint8_t>(shift_ >> 24);
        const std::uint32_t a = (shift_ >> 8) & 0xFFFF;
        const std::uint8_t d = static_cast<std::uint8_t>(shift_ & 0xFF);
        const std::uint8_t ir1 = ir1_;
        const bool dataOp = op == 0x20 || op == 0x21;
        const bool ok = (op & 0xF0) == 0x10 ? Code(a) : dataOp && (Data(a) || a == kIr1);
        if (!ok) return;
        if ((op & 0x0F) == 0) {
            if (s.SocketFaults().chipNeverReady) {
                busyUntil_ = kNever;
                return;
            }
            if (a == kIr1)
                ir1_ = static_cast<std::uint8_t>(d | (ir1 & (kRdis | kWdis)));
            else if (!(ir1 & kWdis))
                array_[a] = d;
            busyUntil_ = s.NowUs() + kWriteUs;
            out_ = Stored(s, a);
        } else if ((op & 0x0F) == 1) {
            out_ = Stored(s, a);
        }
    }

    std::uint8_t Stored(SocketPins& s, std::uint32_t a) const {
        if (a == kIr1) return ir1_;
        if (ir1_ & kRdis) return 0x00;
        std::uint8_t v = array_[a];
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % kArray) v |= f.stuckBitMask;
        return v;
    }

    void Output(SocketPins& s) {
        const int k = count_ - 1;  // the bit just clocked in, from the most significant
        if (lastLoad_ == 1 && k >= 23 && k <= 30) {
            s.Drive(kDataOut, (out_ >> (30 - k)) & 1);
            return;
        }
        s.Drive(kDataOut, s.NowUs() < busyUntil_ ? 0 : 1);
    }

    const AcePart& part_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false, armed_ = false, mode_ = false;
    int lastClock_ = -1, lastLoad_ = -1, count_ = 0;
    std::uint32_t shift_ = 0;
    std::uint8_t out_ = 0xFF;
    std::uint8_t ir1_ = kIr1Shipped;
    std::uint64_t busyUntil_ = 0;
};

struct Registrars {
    Registrars() {
        for (const AcePart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<AceChip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
