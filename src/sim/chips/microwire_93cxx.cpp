// Three-wire (Microwire) serial EEPROMs in the 8-pin package: CS, SK, DI, DO,
// GND, ORG (or PE), PRE (or not connected), VCC. With CS high the part takes
// DI on each rising edge of SK: leading zeros, the start bit, two opcode
// bits, the address (6 to 11 bits by size and organisation) and, to write,
// the data, most significant bit first. A read answers a dummy 0 after the
// address and then shifts its data out on the rising edges. A write or erase
// starts when CS falls; with CS high again DO shows 0 while the cycle runs and
// 1 once it is over. Writes need the write enable (00 11...).
//
// The parts with a protect register (PE on pin 6, PRE on pin 7) take their
// register instructions while PRE is high: read (10), enable (00 11...),
// clear (11), write (01 + first protected address) and the one-time disable
// (00 00...). Words from the register's address upward refuse writes while
// protection is on; after the disable the register never changes again, and
// an instruction that would change it leaves DO low (never ready).
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kCs = 1, kSk = 2, kDi = 3, kDo = 4, kGnd = 5, kOrg = 6, kPre = 7, kVcc = 8;
constexpr int kVccMinMv = 1800, kVccMaxMv = 6500;
constexpr int kVccRunMaxMv = 5500;  // top of the operating range: above it the part does not answer
constexpr std::uint64_t kWriteCycleUs = 4000;

struct Geometry {
    std::uint32_t words;  // 16-bit words
    int addrBits16;
    int addrBits8;        // 0: no ORG pin (16 bits only)
    bool protectRegister;
};

class Microwire : public ChipModel {
public:
    explicit Microwire(Geometry g) : g_(g), array_(g.words * 2, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("Microwire EEPROM: VCC above 6.5 V");
        }
        const bool powered = s.Millivolts(Sock(kGnd)) == 0 && vcc >= kVccMinMv && vcc <= kVccRunMaxMv;
        if (!powered) {
            s.Drive(Sock(kDo), -1);
            Reset();
            lastCs_ = lastSk_ = 0;
            enabled_ = prEnabled_ = false;
            return;
        }
        const int cs = Line(s, kCs), sk = Line(s, kSk);
        if (cs == 0 && lastCs_ == 1) OnSelectEnd(s);
        if (cs == 1 && lastCs_ == 0) Reset();
        if (cs == 1 && sk == 1 && lastSk_ == 0) OnRise(s);
        lastCs_ = cs;
        lastSk_ = sk;
        DriveOut(s, cs);
    }

private:
    enum class Phase { Start, Opcode, Address, Data, Out, Done };

    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Line(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    bool Wide(SocketPins& s) const { return g_.addrBits8 == 0 || Line(s, kOrg) == 1; }
    int AddrBits(SocketPins& s) const { return Wide(s) ? g_.addrBits16 : g_.addrBits8; }

    void Reset() {
        phase_ = Phase::Start;
        bits_ = 0;
        shift_ = 0;
        opcode_ = 0;
        pending_ = Pending::None;
        output_.clear();
    }

    void OnRise(SocketPins& s) {
        const int di = Line(s, kDi);
        switch (phase_) {
            case Phase::Start:
                if (di == 1) {
                    phase_ = Phase::Opcode;
                    bits_ = 0;
                    shift_ = 0;
                    stuck_ = false;
                }
                return;
            case Phase::Opcode:
                shift_ = (shift_ << 1) | static_cast<std::uint32_t>(di);
                if (++bits_ < 2) return;
                opcode_ = static_cast<int>(shift_);
                phase_ = Phase::Address;
                bits_ = 0;
                shift_ = 0;
                return;
            case Phase::Address:
                shift_ = (shift_ << 1) | static_cast<std::uint32_t>(di);
                if (++bits_ < AddrBits(s)) return;
                address_ = shift_;
                Decode(s);
                return;
            case Phase::Data:
                shift_ = (shift_ << 1) | static_cast<std::uint32_t>(di);
                if (++bits_ == (Wide(s) ? 16 : 8)) {
                    data_ = shift_;
                    phase_ = Phase::Done;
                }
                return;
            case Phase::Out:
                if (!output_.empty()) {
                    outBit_ = output_.front();
                    output_.erase(output_.begin());
                } else if (reading_) {
                    address_ = (address_ + 1) & Mask(s);  // the sequential read goes on
                    QueueWord(s);
                    outBit_ = output_.front();
                    output_.erase(output_.begin());
                }
                return;
            case Phase::Done:
                return;
        }
    }

    std::uint32_t Mask(SocketPins& s) const { return (Wide(s) ? g_.words : g_.words * 2) - 1; }

    void QueueWord(SocketPins& s) {
        const std::uint32_t a = address_ & Mask(s);
        std::uint32_t v;
        int n;
        if (Wide(s)) {
            v = array_[2 * a] | (array_[2 * a + 1] << 8);
            n = 16;
        } else {
            v = array_[a];
            n = 8;
        }
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == (f.stuckBitAddr % (Mask(s) + 1))) v |= f.stuckBitMask;  // a cell address
        for (int i = n - 1; i >= 0; --i) output_.push_back(static_cast<int>((v >> i) & 1));
    }

    void Decode(SocketPins& s) {
        const bool pre = g_.protectRegister && Line(s, kPre) == 1;
        const int top = static_cast<int>(address_ >> (AddrBits(s) - 2)) & 3;
        phase_ = Phase::Done;
        reading_ = false;
        outBit_ = 0;  // the dummy bit
        switch (opcode_) {
            case 2:
                phase_ = Phase::Out;
                if (pre) {
                    for (int i = AddrBits(s) - 1; i >= 0; --i) output_.push_back(static_cast<int>((reg_ >> i) & 1));
                    output_.push_back(protect_ ? 0 : 1);
                } else {
                    reading_ = true;
                    QueueWord(s);
                }
                return;
            case 1:
                if (pre) {
                    pending_ = Pending::PrWrite;
                } else {
                    pending_ = Pending::Write;
                    phase_ = Phase::Data;
                    bits_ = 0;
                    shift_ = 0;
                }
                return;
            case 3:
                pending_ = pre ? Pending::PrClear : Pending::Erase;
                return;
            default:
                if (pre) {
                    pending_ = top == 3 ? Pending::PrEnable : top == 0 ? Pending::PrDisable : Pending::None;
                } else if (top == 3) {
                    enabled_ = true;
                } else if (top == 0) {
                    enabled_ = false;
                } else if (top == 2) {
                    pending_ = Pending::EraseAll;
                }
                return;
        }
    }

    bool Protected(std::uint32_t word) const { return g_.protectRegister && protect_ && word >= reg_; }
    bool WritesAllowed(SocketPins& s) const {
        return enabled_ && (!g_.protectRegister || Line(s, kOrg) == 1) && s.NowUs() >= busyUntil_;
    }

    void OnSelectEnd(SocketPins& s) {
        const Pending p = pending_;
        const bool prStep = p == Pending::PrEnable || p == Pending::PrClear || p == Pending::PrWrite ||
                            p == Pending::PrDisable;
        if (p != Pending::PrEnable && prStep && !prEnabled_) {
            Reset();
            return;
        }
        const bool wide = Wide(s);
        switch (p) {
            case Pending::Write:
                if (phase_ != Phase::Done || !WritesAllowed(s)) break;
                if (wide) {
                    const std::uint32_t a = address_ & (g_.words - 1);
                    if (Protected(a)) break;
                    array_[2 * a] = static_cast<std::uint8_t>(data_ & 0xFF);
                    array_[2 * a + 1] = static_cast<std::uint8_t>(data_ >> 8);
                } else {
                    const std::uint32_t a = address_ & (g_.words * 2 - 1);
                    array_[a] = static_cast<std::uint8_t>(data_);
                }
                busyUntil_ = s.NowUs() + kWriteCycleUs;
                break;
            case Pending::Erase:
                if (!WritesAllowed(s)) break;
                if (wide) {
                    const std::uint32_t a = address_ & (g_.words - 1);
                    if (Protected(a)) break;
                    array_[2 * a] = array_[2 * a + 1] = 0xFF;
                } else {
                    array_[address_ & (g_.words * 2 - 1)] = 0xFF;
                }
                busyUntil_ = s.NowUs() + kWriteCycleUs;
                break;
            case Pending::EraseAll:
                if (!WritesAllowed(s) || (g_.protectRegister && protect_)) break;
                std::fill(array_.begin(), array_.end(), 0xFF);
                busyUntil_ = s.NowUs() + kWriteCycleUs;
                break;
            case Pending::PrEnable:
                prEnabled_ = enabled_;
                break;
            case Pending::PrClear:
            case Pending::PrWrite:
            case Pending::PrDisable:
                prEnabled_ = false;
                if (frozen_) {
                    stuck_ = true;
                    break;
                }
                if (p == Pending::PrClear) {
                    protect_ = false;
                    reg_ = (1u << g_.addrBits16) - 1;
                } else if (p == Pending::PrWrite) {
                    protect_ = true;
                    reg_ = address_;
                } else {
                    frozen_ = true;
                }
                busyUntil_ = s.NowUs() + kWriteCycleUs;
                break;
            default:
                break;
        }
        Reset();
    }

    void DriveOut(SocketPins& s, int cs) {
        if (cs == 0) {
            s.Drive(Sock(kDo), -1);
            return;
        }
        if (phase_ == Phase::Out) {
            s.Drive(Sock(kDo), outBit_);
            return;
        }
        // The ready status.
        const bool ready = !stuck_ && s.NowUs() >= busyUntil_;
        s.Drive(Sock(kDo), ready ? 1 : 0);
    }

    enum class Pending { None, Write, Erase, EraseAll, PrEnable, PrClear, PrWrite, PrDisable };

    Geometry g_;
    std::vector<std::uint8_t> array_;
    Phase phase_ = Phase::Start;
    Pending pending_ = Pending::None;
    int lastCs_ = 0, lastSk_ = 0;
    int bits_ = 0, opcode_ = 0, outBit_ = 0;
    std::uint32_t shift_ = 0, address_ = 0, data_ = 0;
    std::vector<int> output_;
    bool reading_ = false;
    bool enabled_ = false, prEnabled_ = false;
    bool protect_ = false, frozen_ = false, stuck_ = false;
    std::uint32_t reg_ = 0xFF;
    std::uint64_t busyUntil_ = 0;
    bool damaged_ = false;
};

ChipModelFactory Make(Geometry g) {
    return [g] { return std::make_unique<Microwire>(g); };
}

const ChipModelRegistrar k93C46("AT93C46", Make({64, 6, 7, false}));
const ChipModelRegistrar k93C56("AT93C56", Make({128, 8, 9, false}));
const ChipModelRegistrar k93C66("AT93C66", Make({256, 8, 9, false}));
const ChipModelRegistrar k93Cs46("NM93CS46", Make({64, 6, 0, true}));
const ChipModelRegistrar k93Cs56("NM93CS56", Make({128, 8, 0, true}));
const ChipModelRegistrar k93Cs66("NM93CS66", Make({256, 8, 0, true}));
// The word-only parts without a protect register; pin 6 is not connected.
const ChipModelRegistrar kNm93C06("NM93C06", Make({16, 6, 0, false}));
const ChipModelRegistrar kNm93C46("NM93C46", Make({64, 6, 0, false}));
const ChipModelRegistrar kNm93C56("NM93C56", Make({128, 8, 0, false}));
const ChipModelRegistrar kNm93C66("NM93C66", Make({256, 8, 0, false}));
const ChipModelRegistrar kNm93C86("NM93C86A", Make({1024, 10, 0, false}));

}  // namespace
}  // namespace fennick::sim
