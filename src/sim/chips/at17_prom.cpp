// AT17-type FPGA configuration PROMs in the 8-pin package at the bottom of
// the socket: DATA 1, DCLK 2, RESET/OE 3, nCS 4, GND 5, nCEO 6, SER_EN 7,
// VCC 8 (socket pins 21 to 28); the 20- and 44-pin packages on the socket
// pins their adapters lead them to.
//
// Configuration mode (SER_EN high): while RESET/OE is at its active level
// the address counter is held at 0 and DATA floats; otherwise, with nCS
// low, DATA drives the bit at the counter (bit 0 of each byte first) and
// every rising DCLK steps to the next; nCEO goes low once the whole array
// has been clocked out. RESET/OE is active low until the
// polarity fuse says active high: on the parts with polarity bytes when
// their last byte is not 0xFF, on the old parts when location 0x3FFF was
// written with nCS high while RESET/OE was low.
//
// Programming mode (SER_EN low): a two-wire slave on DATA (SDA) and DCLK
// (SCL). The device byte is 0xAE (two-die parts: 0xA6 for the lower 128 KB,
// 0xAE for the upper), then two or three address bytes, most significant
// bit first; data bytes go both ways bit 0 first. A write fills the page
// buffer, wrapping inside the page, and the stop starts the write cycle,
// during which the part answers nothing. Beyond the array of a die lie the
// identifier (two bytes; on the old parts at 0 while nCS is above 10 V),
// the four polarity bytes and the oscillator byte.
//
// The flash-based parts take a command byte after the device byte 0xAE and
// move data most significant bit first: 1 read (three address bytes and a
// zero, then a read from there), 2 program (three address bytes, then the
// bytes; each one is programmed, 1 to 0 only, when the next arrives, so the
// last byte before the stop only closes the stream), 3 erase (one zero; the
// read that follows gives the status, 0x00 until the array is erased, then
// 0xFF) and 5 identifier (one zero; the read gives four bytes).
#include <algorithm>
#include <array>
#include <string>

#include "sim/chips/at17_prom.h"

namespace fennick::sim {
namespace {

// Socket pins of the signals, and the package as the probes see it.
struct Pins {
    int data, clk, resetOe, cs, gnd, ceo, serEn, vcc;
    ProbePins probe;
};
const Pins kDip8{21, 22, 23, 24, 25, 26, 27, 28, {8, {5}, {8}}};
// On their adapters: the 20-pin package's ground 10 and VCC 20 on socket
// pins 24 and 34, the 44-pin package's ground 22 and VCC 44 on 24 and 46.
const Pins kPlcc20{16, 18, 20, 22, 24, 28, 31, 34, {20, {10}, {20}}};
const Pins kPlcc44{4, 7, 21, 23, 24, 29, 43, 46, {44, {22}, {44}}};
constexpr std::uint64_t kWriteCycleUs = 100;
constexpr std::uint8_t kDieLow = 0xA6, kDieHigh = 0xAE;
constexpr std::uint32_t kDieSize = 0x20000, kOldFuse = 0x3FFF;
constexpr std::uint64_t kFlashEraseUs = 400000;

struct Part {
    std::uint32_t size;
    std::uint32_t page;
    int addressBytes;  // 2: the old parts with the fuse at 0x3FFF
    bool twoDies;
    std::uint32_t polarityAt, oscillatorAt, idAt;
    std::array<std::uint8_t, 2> id;
    bool commands = false;  // the flash-based parts
    std::array<std::uint8_t, 4> flashId{};
};

class At17Prom : public ChipModel {
public:
    At17Prom(Part p, const Pins& pins) : p_(p), pin_(pins), array_(p.size, 0xFF) { polarity_.fill(0xFF); }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return pin_.probe; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(pin_.vcc), cs = s.Millivolts(pin_.cs);
        if ((vcc > 6500 || cs > 13000) && !damaged_) {
            damaged_ = true;
            s.Damage("AT17 PROM: a pin above its limit");
        }
        faults_ = &s.SocketFaults();
        highCs_ = cs > 10000;
        now_ = s.NowUs();  // the old parts then show their identifier at 0
        if (vcc < 3000 || s.Millivolts(pin_.gnd) != 0) {
            Idle(s);
            counter_ = 0;
            s.Drive(pin_.ceo, -1);
            return;
        }
        const int scl = Level(s, pin_.clk), sda = Level(s, pin_.data);
        if (Level(s, pin_.serEn) == 1) {
            Idle(s);
            Configuration(s, scl);
        } else if (scl == 1 && lastScl_ == 1 && sda != lastSda_) {
            if (sda == 0)
                OnStart(s);
            else
                OnStop(s);
        } else if (scl == 1 && lastScl_ == 0) {
            OnRise(sda);
        } else if (scl == 0 && lastScl_ == 1) {
            OnFall(s);
        }
        lastScl_ = scl;
        lastSda_ = sda;
    }

private:
    enum class Phase { Idle, Device, Command, Address, Data, Read };

    static int Level(SocketPins& s, int pin) {
        const int d = s.DrivenLevel(pin);
        if (d >= 0) return d;
        return s.Millivolts(pin) == 0 ? 0 : 1;
    }
    bool ActiveHigh() const { return p_.addressBytes == 2 ? oldActiveHigh_ : polarity_[3] != 0xFF; }

    void Idle(SocketPins& s) {
        if (phase_ != Phase::Idle || driving_) s.Drive(pin_.data, -1);
        phase_ = Phase::Idle;
        driving_ = false;
        inAck_ = false;
        bit_ = 0;
        lastScl_ = lastSda_ = 1;
    }

    void Configuration(SocketPins& s, int clk) {
        const int reset = Level(s, pin_.resetOe);
        const bool held = ActiveHigh() ? reset == 1 : reset == 0;
        if (held) {
            counter_ = 0;
        } else if (clk == 1 && lastClk_ == 0 && Level(s, pin_.cs) == 0) {
            ++counter_;
        }
        lastClk_ = clk;
        int data = -1;
        if (!held && Level(s, pin_.cs) == 0) {
            const std::uint64_t byte = counter_ / 8;
            if (byte < array_.size()) {
                std::uint8_t v = array_[byte];
                if (faults_->stuckBitMask && byte == faults_->stuckBitAddr % array_.size()) v |= faults_->stuckBitMask;
                data = (v >> (counter_ % 8)) & 1;
            } else {
                data = 1;
            }
        }
        s.Drive(pin_.data, data);
        driving_ = data >= 0;
        const bool done = !held && Level(s, pin_.cs) == 0 && counter_ >= std::uint64_t{array_.size()} * 8;
        s.Drive(pin_.ceo, done ? 0 : 1);
    }

    void OnStart(SocketPins& s) {
        Release(s);
        held_ = false;  // a stop or start ends a program stream
        phase_ = s.NowUs() < busyUntil_ ? Phase::Idle : Phase::Device;
        bit_ = 0;
        shift_ = 0;
        inAck_ = false;
    }

    void OnStop(SocketPins& s) {
        Release(s);
        if (phase_ == Phase::Data && !pending_.empty() && !p_.commands) Commit(s);
        held_ = false;
        phase_ = Phase::Idle;
        inAck_ = false;
    }

    void OnRise(int sda) {
        if (phase_ == Phase::Idle) return;
        if (inAck_) {
            if (phase_ == Phase::Read) masterAck_ = sda == 0;
            return;
        }
        if (phase_ != Phase::Read) shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda & 1));
        ++bit_;
    }

    void OnFall(SocketPins& s) {
        if (phase_ == Phase::Idle) return;
        if (inAck_) {
            inAck_ = false;
            bit_ = 0;
            Release(s);
            if (phase_ == Phase::Read) {
                if (readStarted_) {
                    readStarted_ = false;
                } else if (!masterAck_) {
                    phase_ = Phase::Idle;
                    return;
                } else {
                    ++address_;
                }
                DriveBit(s);
            }
            return;
        }
        if (phase_ == Phase::Read) {
            if (bit_ == 8) {
                Release(s);
                inAck_ = true;
            } else {
                DriveBit(s);
            }
            return;
        }
        if (bit_ < 8) return;
        if (Byte(shift_)) {
            s.Drive(pin_.data, 0);
            driving_ = true;
            inAck_ = true;
        } else {
            phase_ = Phase::Idle;
        }
        shift_ = 0;
        bit_ = 0;
    }

    void Release(SocketPins& s) {
        if (driving_) s.Drive(pin_.data, -1);
        driving_ = false;
    }

    void DriveBit(SocketPins& s) {
        const int bit = p_.commands ? 7 - bit_ : bit_;
        s.Drive(pin_.data, (ReadAt(address_) >> bit) & 1);
        driving_ = true;
    }

    bool Byte(std::uint8_t b) {
        switch (phase_) {
            case Phase::Device: {
                const std::uint8_t dev = b & 0xFE;
                if (dev != kDieHigh && !(p_.twoDies && dev == kDieLow)) return false;
                die_ = dev;
                if (b & 1) {
                    phase_ = Phase::Read;
                    readStarted_ = true;
                    if (p_.commands && command_ != kRead) address_ = 0;
                } else if (p_.commands) {
                    phase_ = Phase::Command;
                } else {
                    phase_ = Phase::Address;
                    left_ = p_.addressBytes;
                    address_ = 0;
                }
                return true;
            }
            case Phase::Command:
                command_ = b;
                phase_ = Phase::Address;
                left_ = command_ == kRead || command_ == kProgram ? 3 : 1;
                address_ = 0;
                return true;
            case Phase::Address:
                if (p_.commands && left_ == 1 && command_ == kErase) {
                    std::fill(array_.begin(), array_.end(), 0xFF);
                    erasedAt_ = now_ + kFlashEraseUs;
                }
                address_ = (address_ << 8) | b;
                if (--left_ == 0) {
                    phase_ = Phase::Data;
                    pending_.clear();
                }
                return true;
            case Phase::Data: {
                if (p_.commands) {
                    if (command_ == kProgram) {
                        if (held_ && heldAt_ < array_.size()) array_[heldAt_] &= heldValue_;
                        held_ = true;
                        heldAt_ = address_++;
                        heldValue_ = b;
                    }
                    return true;
                }
                std::uint8_t v = 0;  // data bytes come bit 0 first
                for (int i = 0; i < 8; ++i) v = static_cast<std::uint8_t>(v | (((b >> (7 - i)) & 1) << i));
                pending_.push_back(v);
                return true;
            }
            default:
                return false;
        }
    }

    std::uint32_t DieBase() const { return p_.twoDies && die_ == kDieHigh ? kDieSize : 0; }
    std::uint32_t DieArray() const { return p_.twoDies ? kDieSize : p_.size; }

    std::uint8_t ReadAt(std::uint32_t a) const {
        if (p_.commands) {
            if (command_ == kIdentify) return a < 4 ? p_.flashId[a] : 0xFF;
            if (command_ == kErase) return now_ < erasedAt_ ? 0x00 : 0xFF;
            return a < array_.size() ? StuckAt(a) : 0xFF;
        }
        if (a >= p_.idAt && a < p_.idAt + 2 && (p_.addressBytes == 3 || highCs_)) return p_.id[a - p_.idAt];
        if (a < DieArray() && DieBase() + a < array_.size()) return StuckAt(DieBase() + a);
        if (a >= p_.polarityAt && a < p_.polarityAt + 4) return polarity_[a - p_.polarityAt];
        if (a == p_.oscillatorAt) return oscillator_;
        return 0xFF;
    }

    std::uint8_t StuckAt(std::uint32_t a) const {
        std::uint8_t v = array_[a];
        if (faults_->stuckBitMask && a == faults_->stuckBitAddr % array_.size()) v |= faults_->stuckBitMask;
        return v;
    }

    void Commit(SocketPins& s) {
        busyUntil_ = s.NowUs() + kWriteCycleUs;
        if (p_.addressBytes == 2 && address_ == kOldFuse && Level(s, pin_.cs) == 1) {
            oldActiveHigh_ = Level(s, pin_.resetOe) == 0;
            return;
        }
        const std::uint32_t base = address_ - address_ % p_.page;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const std::uint32_t a = base + (address_ % p_.page + static_cast<std::uint32_t>(i)) % p_.page;
            if (a < DieArray() && DieBase() + a < array_.size())
                array_[DieBase() + a] = pending_[i];
            else if (a >= p_.polarityAt && a < p_.polarityAt + 4)
                polarity_[a - p_.polarityAt] = pending_[i];
            else if (a == p_.oscillatorAt)
                oscillator_ = pending_[i];
        }
        pending_.clear();
    }

public:
    std::uint8_t Oscillator() const { return oscillator_; }

private:
    Part p_;
    Pins pin_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, 4> polarity_{};
    std::uint8_t oscillator_ = 0xFF;
    bool oldActiveHigh_ = false, damaged_ = false, highCs_ = false;
    const Faults* faults_ = nullptr;
    Phase phase_ = Phase::Idle;
    bool inAck_ = false, driving_ = false, readStarted_ = false, masterAck_ = false;
    int bit_ = 0, left_ = 0, lastScl_ = 1, lastSda_ = 1, lastClk_ = 0;
    std::uint8_t shift_ = 0, die_ = kDieHigh;
    std::uint32_t address_ = 0;
    std::vector<std::uint8_t> pending_;
    std::uint64_t busyUntil_ = 0, counter_ = 0, now_ = 0, erasedAt_ = 0;
    static constexpr int kRead = 1, kProgram = 2, kErase = 3, kIdentify = 5;
    int command_ = 0;
    bool held_ = false;
    std::uint32_t heldAt_ = 0;
    std::uint8_t heldValue_ = 0xFF;
};

// The rows of the device list: sizes, pages and identifiers as theirs.
constexpr std::uint32_t kNone = 0x7FFFFFFF;
struct Row {
    const char* name;
    Part part;
    bool plcc20, plcc44;  // also in these packages (rows named "<name>(PLCC20)")
};
const Row kRows[] = {
    {"AT17C65", {0x2000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0A}}, true, false},
    {"AT17LV65", {0x2000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0A}}, true, false},
    {"AT17C128", {0x4000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0B}}, true, false},
    {"AT17LV128", {0x4000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0B}}, true, false},
    {"AT17C256", {0x8000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0C}}, true, false},
    {"AT17LV256", {0x8000, 64, 2, false, kNone, kNone, 0x0, {0x1E, 0x0C}}, true, false},
    {"AT17C512", {0x10000, 128, 3, false, 0x20000, 0x380000, 0x40000, {0x1E, 0x0D}}, true, false},
    {"AT17LV512", {0x10000, 128, 3, false, 0x20000, 0x380000, 0x40000, {0x1E, 0x0D}}, true, false},
    {"AT17C010", {0x20000, 128, 3, false, 0x20000, 0x380000, 0x40000, {0x1E, 0x0E}}, true, false},
    {"AT17LV010", {0x20000, 128, 3, false, 0x20000, 0x380000, 0x40000, {0x1E, 0x0E}}, true, false},
    {"AT17LV040", {0x80000, 256, 3, false, 0x400000, 0xE00000, 0x100000, {0x1E, 0x10}}, true, true},
    {"AT17C002", {0x40000, 128, 3, true, 0x20000, 0x380000, 0x40000, {0x1E, 0x0F}}, true, true},
    {"AT17LV002", {0x40000, 128, 3, true, 0x20000, 0x380000, 0x40000, {0x1E, 0x0F}}, true, true},
    // The flash-based parts.
    {"AT17F040", {0x80000, 1, 3, false, kNone, kNone, kNone, {0, 0}, true, {0x00, 0x1F, 0x00, 0x04}}, false, false},
    {"AT17F080", {0x100000, 1, 3, false, kNone, kNone, kNone, {0, 0}, true, {0x00, 0x1F, 0x00, 0x08}}, false, false},
    {"AT17F16", {0x200000, 1, 3, false, kNone, kNone, kNone, {0, 0}, true, {0x00, 0x1F, 0x00, 0x16}}, false, false},
    {"AT17F32", {0x400000, 1, 3, false, kNone, kNone, kNone, {0, 0}, true, {0x00, 0x1F, 0x00, 0x32}}, false, false},
};

const bool kRegistered = [] {
    for (const Row& r : kRows) {
        const Part part = r.part;
        RegisterChipModel(r.name, [part] { return std::make_unique<At17Prom>(part, kDip8); });
        if (r.plcc20)
            RegisterChipModel(std::string(r.name) + "(PLCC20)",
                              [part] { return std::make_unique<At17Prom>(part, kPlcc20); });
        if (r.plcc44)
            RegisterChipModel(std::string(r.name) + "(PLCC44)",
                              [part] { return std::make_unique<At17Prom>(part, kPlcc44); });
    }
    return true;
}();

}  // namespace

int At17OscillatorFuse(ChipModel& chip) {
    auto* p = dynamic_cast<At17Prom*>(&chip);
    return p ? p->Oscillator() : -1;
}

}  // namespace fennick::sim
