// Byte-wide parts of the early kinds that the pin-driver families program:
// first-generation EEPROMs written by a long WE# pulse, EPROMs and PROMs
// programmed by a strobe or by their programming supply, an EPROM that
// latches its low address byte from the data lines, and a RAM with clock
// registers at its bottom. Rows give the socket pins of a part seated at
// the bottom of the socket (a package of n pins has its pin k on socket pin
// k + 24 - n / 2).
//
// Every part answers only with VCC between 4.5 and 7 V and ground on its
// ground pin; more than 7 V on VCC or 14 V on its programming pin harms it.
// - Pulse-write EEPROM: with CE# low and OE# high, a WE# pulse of at least
//   the write time stores the data lines into the addressed byte when WE#
//   rises (a shorter pulse stores nothing). Chip clear: WE# low, then OE#
//   and CE# low while it stays low (or, on parts with an erase-control
//   pin, a WE# pulse with that pin low); WE# rising after at least the
//   erase time leaves every byte FFh.
// - EPROM / PROM: outputs with the read enables low and the programming
//   pin below 7 V (a part whose CE# is its program strobe also with CE#
//   high and the programming supply up, to verify). Programming needs the programming pin at 11.5 V or more:
//   a falling edge of the program strobe with OE# high (or the programming
//   supply rising, on parts programmed by it) clears the bits that are 0 on
//   the data lines; a part blank at 00h sets the bits that are 1 instead.
// - Multiplexed EPROM: a falling edge of the latch takes the low address
//   byte from the data lines. OE#/VPP low reads; with the programming supply
//   on OE#/VPP a high latch pulse programs instead of latching. With 11.5 to
//   12.5 V on A9 the outputs give the maker code at A8 low, the device code
//   at A8 high.
// - Read-only parts: an EPROM row without a programming pin.
// - Non-volatile SRAM: a static RAM (CE# low; WE# low writes; OE# low
//   reads) beside a non-volatile array of the same size, which the socket
//   keeps. Power-up and a recall (NE#, OE# and CE# low) copy the array into
//   the RAM; a store (NE#, CE# and WE# low, or a low pulse on the store pin)
//   copies the RAM into the array; a part with a recall pin recalls on a
//   low pulse there instead. What is written and not stored is lost when
//   the power goes.
// - Bus clock: a clock chip with 128 bytes on an 8-bit multiplexed bus of
//   the Intel kind: the falling edge of AS latches the address from AD0-AD7,
//   DS low reads, a write strobe low writes when it rises, all with CS# low.
//   Bytes 0 to 13 are its clock registers (as the clock RAM's), the rest RAM.
// - Clock RAM: a static RAM (CE# low; WE# low writes, stored when WE# rises;
//   OE# low reads) whose first 14 bytes are clock registers: they ignore
//   writes and read the time since power-up (hundredths, seconds, minutes,
//   in BCD; the others read 0).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kInputHighMv = 2000;
constexpr int kProgramMv = 11500, kLogicMaxMv = 7000, kHighMaxMv = 14000;
constexpr int kIdMinMv = 11500, kIdMaxMv = 12500;
constexpr std::size_t kClockRegs = 14;
constexpr std::size_t kBusClockBytes = 128;

enum class Kind { PulseEeprom, Eprom, MuxEprom, ClockRam, StoreSram, BusClock };

struct PartRow {
    const char* prefix;
    Kind kind;
    int pins;                   // package pin count
    std::vector<int> addr;      // socket pins of A0 up
    std::vector<int> data;      // socket pins of D0..D7
    int vcc, gnd;               // socket pins
    int ce = 0, oe = 0;         // read enables, active low (0: none)
    int strobe = 0;             // WE#, the program strobe, or the latch
    int vpp = 0;                // programming pin (0: none)
    int eraseCtl = 0;           // chip-clear control, active low
    std::uint32_t writeUs = 0;  // shortest write pulse
    std::uint32_t eraseMs = 0;  // shortest chip-clear pulse, 0: none
    bool programOnVpp = false;  // the programming supply is the pulse
    std::uint8_t blank = 0xFF;
    std::uint8_t maker = 0xFF, device = 0xFF;
    int idPin = 0;                   // the pin that takes 12 V for the signature
    std::vector<int> highAddr = {};  // MuxEprom: A8 up
    int storeCtl = 0;                // StoreSram: NE#, store and recall with the strobes
    int storePin = 0;                // StoreSram: a low pulse stores
    int recallPin = 0;               // StoreSram: a low pulse recalls
    bool softStore = false;          // StoreSram: with NE# low, AAh at 555h, 55h at 2AAh, 33h at 555h store
    int addrStrobe = 0;              // BusClock: AS, the address latch
};

#define ADDR28 20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12
#define DATA8 21, 22, 23, 25, 26, 27, 28, 29

// clang-format off
const PartRow kRows[] = {
    // 8K x 8 EEPROM with chip clear (28-pin: CE# 20, OE# 22, WE# 27).
    {"EEPROM-8K-CLEAR", Kind::PulseEeprom, 28, {ADDR28}, {DATA8}, 38, 24, 30, 32, 37, 0, 0, 1000, 20},
    // 2K x 8 (24-pin: CE# 18, OE# 20, WE# 21) and 8K x 8 with erase control on pin 1.
    {"EEPROM-2K-PULSE", Kind::PulseEeprom, 24, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31}, {DATA8}, 36, 24, 30, 32, 33, 0, 0, 1000, 0},
    {"EEPROM-8K-PULSE", Kind::PulseEeprom, 28, {ADDR28}, {DATA8}, 38, 24, 30, 32, 37, 0, 11, 1000, 10},
    // 8K x 8 EPROM: reads and programs through pin 22 with VPP on pin 1.
    {"EPROM-8K-RAMP", Kind::Eprom, 28, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 30, 33}, {DATA8}, 38, 24, 0, 32, 32, 11},
    // 16K x 8 PROM blank at 00h: CE#/PGM# 20, OE# 22, VPP 1.
    {"PROM-16K-ZERO", Kind::Eprom, 28, {ADDR28, 36}, {DATA8}, 38, 24, 30, 32, 30, 11, 0, 0, 0, false, 0x00},
    // 8K x 8 EPROM programmed by its programming supply on pin 1.
    {"EPROM-8K-VPP", Kind::Eprom, 28, {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 30, 33}, {DATA8}, 38, 24, 0, 32, 0, 11, 0, 0, 0, true},
    // 64K x 8 EPROM with multiplexed low address: latch 23, OE#/VPP 5, A9 pin 9.
    {"EPROM-64K-MUX", Kind::MuxEprom, 28, {}, {20, 28, 21, 27, 22, 26, 23, 25}, 38, 24, 0, 15, 33, 15, 0, 0, 0, false, 0xFF,
     0x1C, 0x3D, 19, {29, 19, 30, 18, 31, 17, 32, 16}},
    // 8K x 8 and 32K x 8 RAM with clock registers (28-pin JEDEC RAM pinout).
    {"DS1386-8", Kind::ClockRam, 28, {ADDR28}, {DATA8}, 38, 24, 30, 32, 37},
    {"DS1386-32", Kind::ClockRam, 28, {ADDR28, 36, 11}, {DATA8}, 38, 24, 30, 32, 37},
    // Read-only parts: 128K x 8 in 28 pins (CE#/OE# one pin, A16 on 22),
    // 512K x 8 in 32 pins (the 27C040 pinout).
    {"ROM-128K-28", Kind::Eprom, 28, {ADDR28, 36, 37, 11, 32}, {DATA8}, 38, 24, 30, 30},
    {"ROM-512K-32", Kind::Eprom, 32, {ADDR28, 36, 37, 11, 10, 38, 39}, {DATA8}, 40, 24, 30, 32},
    // 2K x 8 non-volatile SRAM with NE# on pin 1, and 8K x 8 with a store pin on 26.
    {.prefix = "STK10C48", .kind = Kind::StoreSram, .pins = 28, .addr = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31},
     .data = {DATA8}, .vcc = 38, .gnd = 24, .ce = 30, .oe = 32, .strobe = 37, .storeCtl = 11},
    {.prefix = "STK12C68", .kind = Kind::StoreSram, .pins = 28, .addr = {ADDR28}, .data = {DATA8}, .vcc = 38,
     .gnd = 24, .ce = 30, .oe = 32, .strobe = 37, .storeCtl = 11, .storePin = 36},
    // Stand-in 2K x 8 parts with NE# in the SOIC28, PLCC32 and TSOP32 pin maps.
    {.prefix = "NVSRAM371-SOIC28", .kind = Kind::StoreSram, .pins = 28,
     .addr = {27, 26, 25, 24, 23, 22, 21, 20, 14, 13, 38}, .data = {28, 29, 30, 32, 33, 34, 35, 36}, .vcc = 40,
     .gnd = 31, .ce = 37, .oe = 12, .strobe = 16, .storeCtl = 18},
    {.prefix = "NVSRAM371-PLCC32", .kind = Kind::StoreSram, .pins = 32,
     .addr = {19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 32}, .data = {21, 22, 23, 26, 27, 28, 29, 30}, .vcc = 40,
     .gnd = 24, .ce = 31, .oe = 33, .strobe = 39, .storeCtl = 10},
    {.prefix = "NVSRAM371-TSOP32", .kind = Kind::StoreSram, .pins = 32,
     .addr = {19, 18, 17, 16, 15, 14, 13, 12, 36, 35, 32}, .data = {21, 22, 23, 26, 27, 28, 29, 30}, .vcc = 40,
     .gnd = 24, .ce = 31, .oe = 33, .strobe = 39, .storeCtl = 10},
    // 64 x 4 (16 pins) and 256 x 4 (18 pins) non-volatile RAMs with store and
    // recall pins: CS# on package pin 7 (16 pins: 6), ground on pin 8 (7).
    {.prefix = "X2210", .kind = Kind::StoreSram, .pins = 16, .addr = {21, 20, 19, 18, 17, 31},
     .data = {27, 28, 29, 30}, .vcc = 32, .gnd = 23, .ce = 22, .strobe = 26, .blank = 0x0F, .storePin = 24,
     .recallPin = 25},
    {.prefix = "X2212", .kind = Kind::StoreSram, .pins = 18, .addr = {21, 20, 19, 18, 17, 31, 32, 16},
     .data = {27, 28, 29, 30}, .vcc = 33, .gnd = 23, .ce = 22, .strobe = 26, .blank = 0x0F, .storePin = 24,
     .recallPin = 25},
    // A stand-in 2K x 8 part that stores on a write sequence while NE# is low.
    {.prefix = "NVSRAM371-SOFTSTORE", .kind = Kind::StoreSram, .pins = 28,
     .addr = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31}, .data = {DATA8}, .vcc = 38, .gnd = 24, .ce = 30, .oe = 32,
     .strobe = 37, .storeCtl = 11, .softStore = true},
    // Clock with 128 bytes of RAM in the 24-pin module: AD0-AD7 on 4-11, CS# 13,
    // AS 14, R/W# 15, DS 17.
    {.prefix = "DS12887", .kind = Kind::BusClock, .pins = 24, .addr = {}, .data = {16, 17, 18, 19, 20, 21, 22, 23},
     .vcc = 36, .gnd = 24, .ce = 25, .oe = 29, .strobe = 27, .addrStrobe = 26},
    // Stand-ins for the same clock in 28 pins (on its adapter, supply on
    // socket pins 38 and 23) and in a DIP32 seated at the bottom.
    {.prefix = "RTC428-PLCC28", .kind = Kind::BusClock, .pins = 28, .addr = {},
     .data = {15, 16, 17, 18, 19, 20, 22, 24}, .vcc = 38, .gnd = 23, .ce = 26, .oe = 31, .strobe = 29, .addrStrobe = 27},
    {.prefix = "RTC428-DIP32", .kind = Kind::BusClock, .pins = 32, .addr = {},
     .data = {13, 14, 15, 17, 19, 20, 21, 23}, .vcc = 40, .gnd = 24, .ce = 25, .oe = 30, .strobe = 28, .addrStrobe = 26},
};
// clang-format on

#undef ADDR28
#undef DATA8

std::uint8_t Bcd(std::uint64_t v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

class PinDriverPart : public ChipModel {
public:
    explicit PinDriverPart(const PartRow& row)
        : row_(row), array_(std::size_t{1} << (row.addr.size() + row.highAddr.size()), row.blank) {
        if (row_.kind == Kind::MuxEprom) array_.assign(std::size_t{1} << (8 + row.highAddr.size()), row.blank);
        if (row_.kind == Kind::BusClock) array_.assign(kBusClockBytes, 0xFF);
        ram_ = array_;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pins, {Package(row_.gnd)}, {Package(row_.vcc)}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(row_.vcc);
        const int vpp = row_.vpp ? s.Millivolts(row_.vpp) : 0;
        Harm(s, vcc > kVccMaxMv, vccHarm_, "VCC above 7 V");
        Harm(s, vpp > kHighMaxMv, vppHarm_, "VPP above 14 V");
        const bool powered = s.Millivolts(row_.gnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered) {
            Release(s);
            strobe_ = Level(s, row_.strobe);
            vppHigh_ = false;
            powerUs_ = s.NowUs();
            on_ = false;
            return;
        }
        // Power-up recall of the non-volatile SRAM.
        if (!on_ && row_.kind == Kind::StoreSram) ram_ = array_;
        on_ = true;
        switch (row_.kind) {
            case Kind::PulseEeprom:
                Eeprom(s);
                break;
            case Kind::Eprom:
                Eprom(s, vpp);
                break;
            case Kind::MuxEprom:
                Mux(s, vpp);
                break;
            case Kind::ClockRam:
                Ram(s);
                break;
            case Kind::StoreSram:
                StoreRam(s);
                break;
            case Kind::BusClock:
                BusClock(s);
                break;
        }
    }

private:
    int Package(int socketPin) const { return socketPin - 24 + row_.pins / 2; }

    void Harm(SocketPins& s, bool over, bool& noted, const char* what) {
        if (over && !noted) {
            noted = true;
            s.Damage(std::string(row_.prefix) + ": " + what);
        }
    }

    // An input the programmer does not drive reads the supply on it; an
    // open one floats high.
    static int Level(SocketPins& s, int pin) {
        if (!pin) return 1;
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        const int mv = s.Millivolts(pin);
        return mv < 0 || mv >= kInputHighMv ? 1 : 0;
    }

    static std::uint32_t Bits(SocketPins& s, const std::vector<int>& pins) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < pins.size(); ++i)
            if (Level(s, pins[i]) == 1) v |= 1u << i;
        return v;
    }

    std::size_t Address(SocketPins& s) const {
        if (row_.kind == Kind::MuxEprom) return (Bits(s, row_.highAddr) << 8 | latched_) % array_.size();
        if (row_.kind == Kind::BusClock) return latched_ % array_.size();
        return Bits(s, row_.addr) % array_.size();
    }

    std::uint8_t Stored(SocketPins& s, std::size_t a) const {
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    void Drive(SocketPins& s, bool on, std::uint32_t v) {
        for (std::size_t i = 0; i < row_.data.size(); ++i)
            s.Drive(row_.data[i], on ? static_cast<int>((v >> i) & 1) : -1);
    }
    void Release(SocketPins& s) { Drive(s, false, 0); }

    void Eeprom(SocketPins& s) {
        const int ce = Level(s, row_.ce), oe = Level(s, row_.oe), we = Level(s, row_.strobe);
        const std::uint64_t now = s.NowUs();
        if (we == 0 && strobe_ == 1) {
            weFellUs_ = now;
            clearing_ = row_.eraseCtl && Level(s, row_.eraseCtl) == 0;
            clearSeen_ = false;
            clearArmed_ = ce == 1;  // WE# first, then OE# and CE#
        }
        if (we == 0 && clearArmed_ && ce == 0 && oe == 0) clearSeen_ = true;
        if (we == 1 && strobe_ == 0) {
            const std::uint64_t held = now - weFellUs_;
            if (row_.eraseMs && (clearing_ || clearSeen_) && held >= row_.eraseMs * 1000ull) {
                std::fill(array_.begin(), array_.end(), 0xFF);
            } else if (!clearing_ && !clearSeen_ && ce == 0 && oe == 1 && held >= row_.writeUs) {
                array_[Address(s)] = static_cast<std::uint8_t>(Bits(s, row_.data));
            }
        }
        strobe_ = we;
        const bool out = ce == 0 && oe == 0 && we == 1;
        Drive(s, out, out ? Stored(s, Address(s)) : 0);
    }

    void Program(SocketPins& s, std::size_t a) {
        const auto d = static_cast<std::uint8_t>(Bits(s, row_.data));
        array_[a] = row_.blank ? static_cast<std::uint8_t>(array_[a] & d) : static_cast<std::uint8_t>(array_[a] | d);
    }

    void Eprom(SocketPins& s, int vpp) {
        const bool high = vpp >= kProgramMv;
        const int ce = row_.ce ? Level(s, row_.ce) : 0;
        const int oe = Level(s, row_.oe);
        const int strobe = row_.strobe ? Level(s, row_.strobe) : 1;
        if (row_.programOnVpp) {
            if (high && !vppHigh_ && oe == 1) Program(s, Address(s));
        } else if (high && strobe == 0 && strobe_ == 1 && (row_.oe == row_.strobe || oe == 1)) {
            Program(s, Address(s));
        }
        vppHigh_ = high;
        strobe_ = strobe;
        // A part whose chip enable is its program strobe verifies with the
        // strobe high and the programming supply still up.
        const bool verify = high && row_.ce && row_.ce == row_.strobe && ce == 1;
        const bool out = oe == 0 && ((vpp <= kLogicMaxMv && ce == 0) || verify);
        Drive(s, out, out ? Stored(s, Address(s)) : 0);
    }

    void Mux(SocketPins& s, int vpp) {
        const bool high = vpp >= kProgramMv;
        const int latch = Level(s, row_.strobe);
        if (high) {
            if (latch == 1 && strobe_ == 0) Program(s, Address(s));
        } else if (latch == 0 && strobe_ == 1) {
            latched_ = Bits(s, row_.data) & 0xFF;
        }
        strobe_ = latch;
        const bool out = !high && Level(s, row_.oe) == 0;
        const int id = s.Millivolts(row_.idPin);
        std::uint32_t v = 0;
        if (out) {
            if (id >= kIdMinMv && id <= kIdMaxMv) {
                std::uint8_t dev = row_.device;
                if (s.SocketFaults().wrongId) dev = static_cast<std::uint8_t>(dev ^ 0xFF);
                v = Level(s, row_.highAddr[0]) ? dev : row_.maker;
            } else {
                v = Stored(s, Address(s));
            }
        }
        Drive(s, out, v);
    }

    void Ram(SocketPins& s) {
        const int ce = Level(s, row_.ce), oe = Level(s, row_.oe), we = Level(s, row_.strobe);
        if (ce == 0 && we == 0) {
            writeAddr_ = Address(s);
            writeData_ = static_cast<std::uint8_t>(Bits(s, row_.data));
            writing_ = true;
        } else if (writing_) {
            if (writeAddr_ >= kClockRegs) array_[writeAddr_] = writeData_;
            writing_ = false;
        }
        const bool out = ce == 0 && oe == 0 && we == 1;
        std::uint32_t v = 0;
        if (out) {
            const std::size_t a = Address(s);
            v = a < kClockRegs ? Clock(s, a) : Stored(s, a);
        }
        Drive(s, out, v);
    }

    // One write of the store sequence; a write out of turn starts it again.
    void SoftStoreStep() {
        static constexpr std::pair<std::uint32_t, std::uint8_t> kSeq[] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x33}};
        const auto want = kSeq[soft_];
        soft_ = (writeAddr_ & 0x7FF) == want.first && writeData_ == want.second ? soft_ + 1 : 0;
        if (soft_ == 3) {
            array_ = ram_;
            soft_ = 0;
        }
    }

    void StoreRam(SocketPins& s) {
        // A part without OE# drives its outputs whenever it is selected and not written.
        const int ce = Level(s, row_.ce), oe = row_.oe ? Level(s, row_.oe) : 0, we = Level(s, row_.strobe);
        const bool ne = row_.storeCtl && Level(s, row_.storeCtl) == 0;
        const int store = row_.storePin ? Level(s, row_.storePin) : 1;
        if (store == 0 && storeLevel_ == 1) array_ = ram_;
        storeLevel_ = store;
        const int recall = row_.recallPin ? Level(s, row_.recallPin) : 1;
        if (recall == 0 && recallLevel_ == 1) ram_ = array_;
        recallLevel_ = recall;
        if (ne) {
            if (row_.softStore && ce == 0 && we == 0) {
                writeAddr_ = Address(s);
                writeData_ = static_cast<std::uint8_t>(Bits(s, row_.data));
                writing_ = true;
                Release(s);
                return;
            }
            if (writing_ && row_.softStore)
                SoftStoreStep();
            else if (ce == 0 && we == 0)
                array_ = ram_;
            else if (ce == 0 && oe == 0)
                ram_ = array_;
            writing_ = false;
            Release(s);
            return;
        }
        soft_ = 0;
        if (ce == 0 && we == 0) {
            writeAddr_ = Address(s);
            writeData_ = static_cast<std::uint8_t>(Bits(s, row_.data));
            writing_ = true;
        } else if (writing_) {
            ram_[writeAddr_] = writeData_;
            writing_ = false;
        }
        const bool out = ce == 0 && oe == 0 && we == 1;
        std::uint32_t v = 0;
        if (out) {
            const std::size_t a = Address(s);
            v = ram_[a];
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && a == f.stuckBitAddr % ram_.size()) v |= f.stuckBitMask;
        }
        Drive(s, out, v);
    }

    void BusClock(SocketPins& s) {
        const int cs = Level(s, row_.ce), as = Level(s, row_.addrStrobe);
        const int ds = Level(s, row_.oe), wr = Level(s, row_.strobe);
        if (cs == 0 && as == 0 && asLevel_ == 1) latched_ = Bits(s, row_.data) & 0xFF;
        asLevel_ = as;
        if (cs == 0 && wr == 0) {
            writeAddr_ = Address(s);
            writeData_ = static_cast<std::uint8_t>(Bits(s, row_.data));
            writing_ = true;
        } else if (writing_) {
            if (writeAddr_ >= kClockRegs) array_[writeAddr_] = writeData_;
            writing_ = false;
        }
        const bool out = cs == 0 && ds == 0 && wr == 1 && as == 0;
        std::uint32_t v = 0;
        if (out) {
            const std::size_t a = Address(s);
            v = a < kClockRegs ? Clock(s, a) : Stored(s, a);
        }
        Drive(s, out, v);
    }

    std::uint8_t Clock(SocketPins& s, std::size_t reg) const {
        const std::uint64_t hundredths = (s.NowUs() - powerUs_) / 10'000;
        switch (reg) {
            case 0:
                return Bcd(hundredths % 100);
            case 1:
                return Bcd(hundredths / 100 % 60);
            case 2:
                return Bcd(hundredths / 6000 % 60);
            default:
                return 0;
        }
    }

    PartRow row_;
    std::vector<std::uint8_t> array_;
    int strobe_ = 1;
    bool vppHigh_ = false;
    std::uint64_t weFellUs_ = 0, powerUs_ = 0;
    bool clearing_ = false, clearSeen_ = false, clearArmed_ = false;
    std::uint32_t latched_ = 0;
    std::size_t writeAddr_ = 0;
    std::uint8_t writeData_ = 0;
    bool writing_ = false;
    std::vector<std::uint8_t> ram_;  // the SRAM of a non-volatile SRAM
    bool on_ = false;
    int storeLevel_ = 1, recallLevel_ = 1, asLevel_ = 0;
    std::size_t soft_ = 0;  // writes of the store sequence seen
    bool vccHarm_ = false, vppHarm_ = false;
};

struct Registrars {
    Registrars() {
        for (const PartRow& row : kRows)
            RegisterChipModel(row.prefix, [row] { return std::make_unique<PinDriverPart>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
