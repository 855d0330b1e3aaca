// 24-series two-wire serial EEPROMs in the 8-pin package (A0, A1, A2, GND,
// SDA, SCL, WP, VCC). The part samples SDA on the rising edge of SCL and
// changes its own output only while SCL is low. A start is SDA falling while
// SCL is high, a stop SDA rising while SCL is high. After each byte it
// received it pulls SDA low for the acknowledge. A write sequence fills the
// page buffer, wrapping inside the page, and the stop starts the internal
// write cycle (5 ms), during which the part answers nothing. A read goes on
// through the whole array, wrapping at its end, until the master leaves out
// its acknowledge.
//
// Variants by row: the 14-pin package (the 8-pin signals with no-connect pins
// between), two-address-byte parts whose device byte carries the top address
// bits (the 128 KB kinds: A16 in bit 1 with A2 A1 selecting, or in bit 3 with
// A1 A0 selecting and A2 to be held high), and page-select parts (two
// 256-byte pages: the commands 6Ch and 6Eh pick page 0 or 1; what follows
// them is taken and ignored).
#include <algorithm>
#include <array>
#include <utility>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// Package pins of one pinout.
struct Pinout {
    int pins;
    int a0, a1, a2, gnd, sda, scl, wp, vcc;
};
constexpr Pinout kPin8{8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr Pinout kSoic14{14, 2, 3, 5, 7, 9, 10, 12, 14};
constexpr std::uint8_t kSetPage0 = 0x6C, kSetPage1 = 0x6E;
constexpr int kVccMinMv = 1800, kVccMaxMv = 6500;
constexpr std::uint64_t kWriteCycleUs = 5000;

struct Geometry {
    std::uint32_t size;
    std::uint32_t page;
    int addressBytes;  // 0: the address is in the command byte (X24C01 kind)
    bool chipSelect;   // A0-A2 pick the part (two-byte parts)
    // The device code the part answers to (the bits of codeMask) and, for
    // one address byte, the high address bits that follow it in the device
    // byte (blockMask, from bit 1).
    std::uint8_t code = 0xA0, codeMask = 0xF0, blockMask = 7;
    // The last byte address is a write-protect register: writes 0x02 (write
    // enable), then 0x06 (register write enable), then value | 0x02 set the
    // block protection (bits 4-3: none, upper quarter, upper half, all) and
    // WPEN (bit 7: with WP high the register itself is locked). Array writes
    // need the write enable.
    bool protectRegister = false;
    const Pinout* pinout = &kPin8;
    // Two address bytes: the device-byte bits above them (shift, mask) and
    // which of the A2 A1 A0 positions select the part.
    std::uint8_t topShift = 0, topMask = 0, selectMask = 7;
    bool a2MustBeHigh = false;
    bool pageSelect = false;
};

class Eeprom24 : public ChipModel {
public:
    explicit Eeprom24(Geometry g) : g_(g), array_(g.size, 0xFF) {
        if (g.protectRegister) array_[g.size - 1] = 0x00;  // delivered unprotected
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins, {p_.gnd}, {p_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(p_.vcc));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("24-series EEPROM: VCC above 6.5 V");
        }
        faults_ = &s.SocketFaults();
        const bool powered = s.Millivolts(Sock(p_.gnd)) == 0 && vcc >= kVccMinMv;
        if (!powered) {
            Idle(s);
            lastScl_ = lastSda_ = 1;
            return;
        }
        const int scl = Line(s, p_.scl), sda = Line(s, p_.sda);
        const bool busy = s.NowUs() < busyUntil_;
        if (scl == 1 && lastScl_ == 1 && sda != lastSda_) {
            if (sda == 0)
                OnStart(s, busy);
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
    enum class Phase { Idle, Command, Address, Data, Read, Ignore };

    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    // The level the master puts on a line; a released line floats high.
    int Line(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }
    void Idle(SocketPins& s) {
        phase_ = Phase::Idle;
        s.Drive(Sock(p_.sda), -1);
    }

    void OnStart(SocketPins& s, bool busy) {
        Idle(s);
        if (busy) return;  // no answer during the write cycle
        phase_ = Phase::Command;
        bits_ = 0;
        shift_ = 0;
        ackSlot_ = false;
        addressDone_ = 0;
        loaded_ = 0;
    }

    void OnStop(SocketPins& s) {
        if (phase_ == Phase::Data && !pending_.empty() && !writeProtect_) {
            for (const auto& [a, v] : pending_)
                if (!Protected(a)) array_[a] = v;
            busyUntil_ = s.NowUs() + kWriteCycleUs;
        }
        if (phase_ == Phase::Data && registerWritten_) busyUntil_ = s.NowUs() + kWriteCycleUs;
        registerWritten_ = false;
        pending_.clear();
        Idle(s);
    }

    void OnRise(int sda) {
        if (phase_ == Phase::Idle) return;
        if (ackSlot_) {
            if (phase_ == Phase::Read) masterAck_ = sda == 0;
            return;
        }
        if (phase_ == Phase::Read) return;
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | sda);
        ++bits_;
    }

    void OnFall(SocketPins& s) {
        if (phase_ == Phase::Idle) return;
        if (ackSlot_) {
            // End of the acknowledge clock.
            ackSlot_ = false;
            s.Drive(Sock(p_.sda), -1);
            if (phase_ == Phase::Read) {
                if (!masterAck_ && !firstRead_) return Idle(s);
                firstRead_ = false;
                LoadOutput();
                DriveBit(s);
            }
            return;
        }
        if (phase_ == Phase::Read) {
            if (++bits_ < 8) return DriveBit(s);
            s.Drive(Sock(p_.sda), -1);  // the master's acknowledge slot
            ackSlot_ = true;
            masterAck_ = false;
            address_ = (address_ + 1) % g_.size;
            return;
        }
        if (bits_ < 8) return;
        bits_ = 0;
        if (!Accept(s)) return Idle(s);
        s.Drive(Sock(p_.sda), 0);
        ackSlot_ = true;
    }

    // A received byte; false when the part does not take it.
    bool Accept(SocketPins& s) {
        const std::uint8_t b = shift_;
        switch (phase_) {
            case Phase::Command: {
                const bool read = b & 1;
                if (g_.pageSelect && (b == kSetPage0 || b == kSetPage1)) {
                    page_ = b == kSetPage1 ? 1 : 0;
                    phase_ = Phase::Ignore;
                    return true;
                }
                if (g_.addressBytes == 0) {
                    address_ = static_cast<std::uint32_t>(b >> 1) % g_.size;
                } else {
                    if ((b & g_.codeMask) != g_.code) return false;
                    if (g_.a2MustBeHigh && Line(s, p_.a2) != 1) return false;
                    if (g_.chipSelect) {
                        const int sel = (Line(s, p_.a2) << 2) | (Line(s, p_.a1) << 1) | Line(s, p_.a0);
                        if ((((b >> 1) ^ sel) & g_.selectMask) != 0) return false;
                        topBits_ = g_.topMask ? static_cast<std::uint32_t>((b >> g_.topShift) & g_.topMask) : 0;
                    } else if (g_.addressBytes == 1) {
                        // A read goes on from the address counter; a write
                        // takes the block from here.
                        blockBits_ = static_cast<std::uint32_t>((b >> 1) & g_.blockMask);
                    }
                }
                writeProtect_ = Line(s, p_.wp) == 1;
                if (read) {
                    address_ %= g_.size;
                    phase_ = Phase::Read;
                    firstRead_ = true;
                } else {
                    phase_ = g_.addressBytes == 0 ? Phase::Data : Phase::Address;
                    newAddress_ = 0;
                }
                return true;
            }
            case Phase::Address:
                newAddress_ = (newAddress_ << 8) | b;
                if (++addressDone_ < g_.addressBytes) return true;
                if (g_.addressBytes == 1) newAddress_ |= blockBits_ << 8;
                if (g_.addressBytes == 2) newAddress_ |= topBits_ << 16;
                if (g_.pageSelect) newAddress_ = (page_ << 8) | (newAddress_ & 0xFF);
                address_ = newAddress_ % g_.size;
                phase_ = Phase::Data;
                return true;
            case Phase::Data: {
                if (g_.protectRegister && address_ == g_.size - 1 && loaded_ == 0) {
                    RegisterWrite(s, b);
                    ++loaded_;
                    return true;
                }
                if (g_.protectRegister && !wel_) return true;  // taken, not written
                // The page buffer: the low address bits wrap inside the page.
                const std::uint32_t base = address_ & ~(g_.page - 1);
                const std::uint32_t at = base | ((address_ + loaded_) & (g_.page - 1));
                pending_.emplace_back(at, b);
                ++loaded_;
                return true;
            }
            case Phase::Ignore:
                return true;
            default:
                return false;
        }
    }

    // The protected upper part of the array by the block-protect field.
    bool Protected(std::uint32_t a) const {
        if (!g_.protectRegister) return false;
        const std::uint32_t bp = (array_[g_.size - 1] >> 3) & 3;
        if (a == g_.size - 1) return true;
        if (bp == 0) return false;
        const std::uint32_t from = bp == 1 ? g_.size / 4 * 3 : bp == 2 ? g_.size / 2 : 0;
        return a >= from;
    }
    void RegisterWrite(SocketPins& s, std::uint8_t v) {
        std::uint8_t& reg = array_[g_.size - 1];
        const bool locked = (reg & 0x80) && Line(s, p_.wp) == 1;
        if (v == 0x02) {
            wel_ = true;
            rwel_ = false;
        } else if (v == 0x06 && wel_) {
            rwel_ = true;
        } else if (rwel_ && (v & 0x02) && !locked) {
            reg = static_cast<std::uint8_t>(v & 0x98);
            rwel_ = false;
            registerWritten_ = true;
        } else if (v == 0x00) {
            wel_ = rwel_ = false;
        }
        reg = static_cast<std::uint8_t>((reg & 0x98) | (rwel_ ? 0x04 : 0) | (wel_ ? 0x02 : 0));
    }

    void LoadOutput() {
        out_ = array_[address_];
        const auto& f = faults_;
        if (f && f->stuckBitMask && address_ == (f->stuckBitAddr % g_.size)) out_ |= f->stuckBitMask;
        bits_ = 0;
    }
    void DriveBit(SocketPins& s) {
        s.Drive(Sock(p_.sda), ((out_ >> (7 - bits_)) & 1) ? -1 : 0);  // open drain
    }

    Geometry g_;
    const Pinout& p_ = *g_.pinout;
    std::vector<std::uint8_t> array_;
    Phase phase_ = Phase::Idle;
    int lastScl_ = 1, lastSda_ = 1;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    bool ackSlot_ = false, masterAck_ = false, firstRead_ = false;
    int addressDone_ = 0;
    std::uint32_t address_ = 0, newAddress_ = 0, blockBits_ = 0, topBits_ = 0, page_ = 0;
    std::uint32_t loaded_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> pending_;
    bool writeProtect_ = false;
    bool wel_ = false, rwel_ = false, registerWritten_ = false;
    std::uint8_t out_ = 0xFF;
    std::uint64_t busyUntil_ = 0;
    const Faults* faults_ = nullptr;
    bool damaged_ = false;
};

ChipModelFactory Make(Geometry g) {
    return [g] { return std::make_unique<Eeprom24>(g); };
}

const ChipModelRegistrar k24C01A("X24C01", Make({128, 4, 0, false}));
const ChipModelRegistrar k24C02("AT24C02", Make({256, 8, 1, false}));
const ChipModelRegistrar k24C04("AT24C04", Make({512, 16, 1, false}));
const ChipModelRegistrar k24C08("AT24C08", Make({1024, 16, 1, false}));
const ChipModelRegistrar k24C16("AT24C16", Make({2048, 16, 1, false}));
const ChipModelRegistrar k24C32("AT24C32", Make({4096, 32, 2, true}));
const ChipModelRegistrar k24C64("AT24C64", Make({8192, 32, 2, true}));
const ChipModelRegistrar k24C128("AT24C128", Make({16384, 64, 2, true}));
const ChipModelRegistrar k24C256("AT24C256", Make({32768, 64, 2, true}));
const ChipModelRegistrar k24C512("AT24C512", Make({65536, 128, 2, true}));
// Two-wire parts with a write-protect register at the top byte.
Geometry WithRegister(Geometry g) {
    g.protectRegister = true;
    return g;
}
const ChipModelRegistrar kX24165("X24165", Make(WithRegister({2048, 16, 1, false, 0x80, 0xF0, 7})));
const ChipModelRegistrar kX24325("X24325", Make(WithRegister({4096, 32, 1, false, 0xA0, 0xE0, 0x0F})));
const ChipModelRegistrar kX24645("X24645", Make(WithRegister({8192, 32, 1, false, 0x80, 0x80, 0x1F})));
// A 1 KB part answering to 1010 1 A9 A8; its extra area (commands 0xB8 and
// 0xB9) is not modelled.
const ChipModelRegistrar kXa1K("I2C-1KB-XA32", Make({1024, 16, 1, false, 0xA8, 0xF8, 3}));
const ChipModelRegistrar kBr24C01("BR24C01", Make({128, 4, 1, false}));
const ChipModelRegistrar kBr24C02("BR24C02", Make({256, 4, 1, false}));
const ChipModelRegistrar kBr24C04("BR24C04", Make({512, 16, 1, false}));
const ChipModelRegistrar kBr24T02("BR24T02", Make({256, 8, 1, false}));
const ChipModelRegistrar kBr24T64("BR24T64", Make({8192, 32, 2, true}));
const ChipModelRegistrar kBr24T128("BR24T128", Make({16384, 64, 2, true}));
const ChipModelRegistrar kCat24C256("CAT24C256", Make({32768, 64, 2, true}));
const ChipModelRegistrar kCat24Fc256("CAT24FC256", Make({32768, 64, 2, true}));
const ChipModelRegistrar kCat24Wc256("CAT24WC256", Make({32768, 64, 2, true}));

// The parts of the bit-banged link on the USB models.
Geometry Variant(Geometry g, const Pinout* pinout) {
    g.pinout = pinout;
    return g;
}
Geometry TopBits(Geometry g, std::uint8_t shift, std::uint8_t select, bool a2High) {
    g.topShift = shift;
    g.topMask = 1;
    g.selectMask = select;
    g.a2MustBeHigh = a2High;
    return g;
}
Geometry PageSelect(Geometry g) {
    g.pageSelect = true;
    return g;
}
const ChipModelRegistrar k24Lc04Soic("24LC04", Make(Variant({512, 16, 1, false}, &kSoic14)));
const ChipModelRegistrar k24Lc16b("24LC16B", Make({2048, 16, 1, false}));
const ChipModelRegistrar k24Lc256("24LC256", Make({32768, 64, 2, true}));
const ChipModelRegistrar kAt24cm01("AT24CM01", Make(TopBits({131072, 256, 2, true}, 1, 6, false)));
const ChipModelRegistrar k24Lc1025("24LC1025", Make(TopBits({131072, 128, 2, true}, 3, 3, true)));
const ChipModelRegistrar k34Aa04("34AA04", Make(PageSelect({512, 16, 1, true})));

}  // namespace
}  // namespace fennick::sim
