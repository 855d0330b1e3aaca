// Battery-backed nonvolatile SRAM modules in the JEDEC byte-wide pinouts (24,
// 28 and 32 pins) and the 40-pin word-wide one. One model serves every part;
// a row gives its size, width, pinout, clock and partitions.
//
// An ordinary static RAM while VCC is above the power-fail trip point: with
// the chip enables active, OE# low and WE# high it drives the addressed cell;
// a write takes the data lines at the rising edge of WE# (or of CE#, which
// ends the write as well). Below the trip point the part is deselected and
// ignores its inputs; its contents stay, on the battery. More than 7 V on VCC
// damages it.
//
// TimeKeeper parts hold eight clock registers at the top of their address
// space: control (W bit 7, R bit 6), seconds (stop bit ST 7), minutes,
// hours, day, date, month and year, in BCD. While the oscillator runs (ST 0)
// and W is 0 the registers count the seconds of the virtual clock; R set
// holds what reads show and the counting catches up when it is cleared. The
// bits that the counters do not use hold what was written (the data sheets
// say they must be written 0; what a part gives back there is not modelled).
//
// The DS1746 keeps the same eight registers with the century (BCD) in bits
// 0-5 of the control register, counted on when the year wraps, and the
// battery flag in bit 7 of the day register: read-only, 1 while the battery
// is good (always, here).
//
// The DS1286 watchdog timekeeper holds its fourteen registers at the bottom
// of its 64 bytes: hundredths, seconds, minutes, minute alarm, hours (bit 6
// set: 12-hour mode with PM in bit 5), hour alarm, day, day alarm, date,
// month (bit 7 /EOSC: 1 stops the oscillator), year, command (bit 7 TE;
// bits 0 and 1 the alarm flags, which writes do not change), and the two
// watchdog registers. The registers count in hundredths of a second of the
// virtual clock while the oscillator runs and TE is 1; with TE 0 they hold,
// so that they can be read and set, and counting goes on from what they
// hold once TE is set again. The alarms, the watchdog and the interrupt
// outputs are not modelled, so the flags stay as they were.
//
// Partitioned parts write-protect 16 equal partitions: a run of 24 chip
// enable cycles with WE# and OE# high, each latching the nibble on A13..A16
// (A13 the lowest bit) when the chip becomes enabled, sets the protection
// word when its first 20 nibbles are the part's key; its last four nibbles,
// lowest first, are the word (bit i protects partition i). A write into a
// protected partition changes nothing. The word is not readable. The key is
// the one the programmer sends; the model holds the word only for as long as
// it lives (the socket's image is the array alone), and starts unprotected.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

// Power-fail deselect. The parts trip somewhere between 4.2 and 4.75 V by
// kind; the model takes one point low in that window for all of them.
constexpr int kTripMv = 4250;
constexpr int kVccMaxMv = 7000;
constexpr std::uint64_t kSecondUs = 1'000'000;
constexpr std::uint64_t kHundredthUs = 10'000;
// The 3.3 V parts: deselected below about 2.8 V, harmed above 4.6 V.
constexpr int kTrip3VMv = 2800, kVccMax3VMv = 4600;

// Package pins; 0: the part has no such pin.
struct NvPinout {
    int pins;
    std::array<std::uint8_t, 19> addr;  // A0..A18 (0 past the part's lines)
    std::array<std::uint8_t, 16> data;  // DQ0..DQ15 (0 past the width)
    std::array<std::uint8_t, 2> ce;     // active low; both must be low
    int ce2;                            // active high, 0 none
    int oe, we, vcc;
    std::array<std::uint8_t, 2> gnd;
};

#define NV24_LOW 8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 19
#define NV24_DATA 9, 10, 11, 13, 14, 15, 16, 17
#define NV28_LOW 10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2
#define NV28_DATA 11, 12, 13, 15, 16, 17, 18, 19
#define NV32_LOW 12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4, 28, 3, 31, 2
#define NV32_DATA 13, 14, 15, 17, 18, 19, 20, 21

// 2K x 8: E# 18, G# 20, W# 21.
constexpr NvPinout k24{24, {NV24_LOW}, {NV24_DATA}, {18, 0}, 0, 20, 21, 24, {12, 0}};
// 8K x 8 with a second, active-high enable E2 on 26.
constexpr NvPinout k28e2{28, {NV28_LOW}, {NV28_DATA}, {20, 0}, 26, 22, 27, 28, {14, 0}};
// 32K x 8: A13 on 26, A14 on 1.
constexpr NvPinout k28{28, {NV28_LOW, 26, 1}, {NV28_DATA}, {20, 0}, 0, 22, 27, 28, {14, 0}};
// 64 x 8 timekeeper in the 28-pin pinout: A0..A5 on 10..5.
constexpr NvPinout k28x64{28, {10, 9, 8, 7, 6, 5}, {NV28_DATA}, {20, 0}, 0, 22, 27, 28, {14, 0}};
// 128K to 512K x 8: A17 on 30, A18 on 1 where the part has them.
constexpr NvPinout k32x128{32, {NV32_LOW}, {NV32_DATA}, {22, 0}, 0, 24, 29, 32, {16, 0}};
constexpr NvPinout k32x256{32, {NV32_LOW, 30}, {NV32_DATA}, {22, 0}, 0, 24, 29, 32, {16, 0}};
constexpr NvPinout k32x512{32, {NV32_LOW, 30, 1}, {NV32_DATA}, {22, 0}, 0, 24, 29, 32, {16, 0}};
// 128K x 16 in the 40-pin word-wide pinout, with an enable for each byte.
// Taken from the programmer's map; not checked against a data sheet.
constexpr NvPinout k40{40,
                       {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38},
                       {19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3},
                       {1, 2},
                       0,
                       20,
                       39,
                       40,
                       {11, 30}};

#undef NV24_LOW
#undef NV24_DATA
#undef NV28_LOW
#undef NV28_DATA
#undef NV32_LOW
#undef NV32_DATA

struct NvRow {
    const char* prefix;
    const NvPinout* pins;
    int addrBits;
    int width;        // 8 or 16
    bool clock;       // eight TimeKeeper registers at the top
    bool partitions;  // 16 write-protectable partitions
    int tripMv = kTripMv;         // power-fail deselect
    int vccMaxMv = kVccMaxMv;     // above this VCC harms the part
    bool centuryAndFlag = false;  // the DS1746's century and battery flag
    bool lowClock = false;        // the DS1286's fourteen registers at the bottom
};

// clang-format off
constexpr NvRow kParts[] = {
    {"M48T08", &k28e2, 13, 8, true, false},
    {"M48Z08", &k28e2, 13, 8, false, false},
    {"M48T35", &k28, 15, 8, true, false},
    {"M48Z35", &k28, 15, 8, false, false},
    {"M48T02", &k24, 11, 8, true, false},
    {"M48Z02", &k24, 11, 8, false, false},
    {"DS1245Y", &k32x128, 17, 8, false, true},
    {"DS1249Y", &k32x256, 18, 8, false, false},
    {"DS1250Y", &k32x512, 19, 8, false, true},
    {"DS1258Y", &k40, 17, 16, false, true},
    {"MK48Z02", &k24, 11, 8, false, false},
    {"MK48Z08", &k28e2, 13, 8, false, false},
    {"DS1225Y", &k28, 13, 8, false, false},
    {"DS1230Y", &k28, 15, 8, false, false},
    {"DS1245AB", &k32x128, 17, 8, false, true},
    {"DS1250AB", &k32x512, 19, 8, false, true},
    // Ferroelectric RAM in the same pinout; the model does not ask for the
    // chip enable cycle that the part needs before each access.
    {"FM1808", &k28, 15, 8, false, false},
    // The 8K x 8 FRAM in the same pinout, A13 and A14 not connected.
    {"FM1608", &k28, 13, 8, false, false},
    {"DS1746", &k32x128, 17, 8, true, false, kTripMv, kVccMaxMv, true},
    {"DS1746W", &k32x128, 17, 8, true, false, kTrip3VMv, kVccMax3VMv, true},
    {"DS1286", &k28x64, 6, 8, false, false, kTripMv, kVccMaxMv, false, true},
};
// clang-format on

// The fixed nibbles that open the partition-protection run.
constexpr std::array<std::uint8_t, 20> kProtectKey = {0x0F, 0x0E, 0x07, 0x07, 0x03, 0x09, 0x0C, 0x0E, 0x07, 0x03,
                                                      0x09, 0x04, 0x02, 0x04, 0x0A, 0x06, 0x09, 0x01, 0x00, 0x05};
constexpr int kProtectRun = 24;

// Clock register offsets from the first of the eight.
enum Clock { kControl, kSeconds, kMinutes, kHours, kDay, kDate, kMonth, kYear };
constexpr std::uint8_t kWriteBit = 0x80, kReadBit = 0x40, kStopBit = 0x80;
constexpr std::uint8_t kBatteryFlag = 0x80;
// The DS1286's registers.
enum LowClock {
    kLowHundredths = 0, kLowSeconds = 1, kLowMinutes = 2, kLowHours = 4, kLowDay = 6, kLowDate = 8, kLowMonth = 9,
    kLowYear = 10, kCommand = 11
};
constexpr std::uint8_t kEosc = 0x80, kTransferEnable = 0x80, kAlarmFlags = 0x03, kTwelveHour = 0x40, kPm = 0x20;

// One BCD step of the bits in mask, from max back to min; true on the wrap.
bool StepBcd(std::uint8_t& reg, std::uint8_t mask, int min, int max) {
    const auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
    int v = (reg & mask) >> 4;
    v = v * 10 + (reg & mask & 0x0F);
    const bool wrap = v >= max;
    v = wrap ? min : v + 1;
    reg = static_cast<std::uint8_t>((reg & ~mask) | (bcd(v) & mask));
    return wrap;
}

int FromBcd(std::uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// The clock registers and the partition protection of a row, as hooks of
// the parallel memory: the static RAM itself is the model's.
class NvSramRegisters : public PmQuirks {
public:
    explicit NvSramRegisters(const NvRow& row) : row_(row), cells_(1u << row.addrBits) {}

    void Tick(ParallelMemory& m, SocketPins& s) override {
        if (row_.clock) TickTop(m.Array(), s.NowUs());
        if (row_.lowClock) TickLow(m.Array(), s.NowUs());
    }

    PmReadout Read(const ParallelMemory& m, std::uint32_t a, std::uint32_t stored) const override {
        if (row_.clock && a > ClockBase() && (m.Image()[ClockBase() + kControl] & kReadBit)) return {held_[a - ClockBase()]};
        return {stored};
    }

    bool Write(ParallelMemory& m, SocketPins&, std::uint32_t a, std::uint32_t& v) override {
        std::vector<std::uint8_t>& array = m.Array();
        if (row_.partitions && ((protect_ >> (a / (cells_ / 16))) & 1)) return false;
        if (row_.clock && a == ClockBase() + kControl) Control(array, static_cast<std::uint8_t>(v));
        if (row_.centuryAndFlag && a == ClockBase() + kDay) v |= kBatteryFlag;
        if (row_.lowClock && a == kCommand) v = (v & ~kAlarmFlags) | (array[kCommand] & kAlarmFlags);
        return true;
    }

    // The nibble on A13..A16 of an enable cycle without read or write.
    void Selected(ParallelMemory& m, SocketPins& s) override {
        if (!row_.partitions) return;
        run_.push_back(static_cast<std::uint8_t>((m.Address(s) >> 13) & 0x0F));
        if (run_.size() > kProtectRun) run_.pop_front();
        if (run_.size() == kProtectRun && std::equal(kProtectKey.begin(), kProtectKey.end(), run_.begin())) {
            protect_ = 0;
            for (int i = 0; i < 4; ++i)
                protect_ |= static_cast<std::uint32_t>(run_[20 + static_cast<std::size_t>(i)]) << (4 * i);
            run_.clear();
        }
    }

    void Accessed(ParallelMemory&) override { run_.clear(); }
    std::uint32_t ProtectWord() const override { return protect_; }

private:
    // ---- TimeKeeper registers (byte-wide parts: a cell is a byte) ----

    std::uint32_t ClockBase() const { return cells_ - 8; }

    void Control(std::vector<std::uint8_t>& array, std::uint8_t v) {
        const std::uint8_t was = array[ClockBase() + kControl];
        // R set: reads show the registers as they are now.
        if ((v & kReadBit) && !(was & kReadBit))
            for (std::size_t i = 0; i < 8; ++i) held_[i] = array[ClockBase() + i];
        // W set: the counters lose the time until it is cleared again.
        if (v & kWriteBit) pending_ = 0;
    }

    void TickTop(std::vector<std::uint8_t>& array, std::uint64_t now) {
        if (!started_ || now < lastUs_) {
            started_ = true;
            lastUs_ = now;
            return;
        }
        const std::uint64_t seconds = (now - lastUs_) / kSecondUs;
        lastUs_ += seconds * kSecondUs;
        std::uint8_t* reg = &array[ClockBase()];
        const std::uint8_t control = reg[kControl];
        if ((reg[kSeconds] & kStopBit) || (control & kWriteBit)) {
            pending_ = 0;
            return;
        }
        pending_ += seconds;
        if (control & kReadBit) return;
        // A day at most at once: a longer jump of the virtual clock loses the rest.
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(pending_, 86'400); ++i) Second(reg);
        pending_ = 0;
    }

    void Second(std::uint8_t* reg) const {
        if (!StepBcd(reg[kSeconds], 0x7F, 0, 59)) return;
        if (!StepBcd(reg[kMinutes], 0x7F, 0, 59)) return;
        if (!StepBcd(reg[kHours], 0x3F, 0, 23)) return;
        StepBcd(reg[kDay], 0x07, 1, 7);
        if (!StepBcd(reg[kDate], 0x3F, 1, DaysInMonth(reg[kMonth], reg[kYear]))) return;
        if (!StepBcd(reg[kMonth], 0x1F, 1, 12)) return;
        if (!StepBcd(reg[kYear], 0xFF, 0, 99)) return;
        if (row_.centuryAndFlag) StepBcd(reg[kControl], 0x3F, 0, 39);
    }

    // ---- The DS1286's registers ----

    void TickLow(std::vector<std::uint8_t>& array, std::uint64_t now) {
        if (!lowStarted_ || now < lowLastUs_) {
            lowStarted_ = true;
            lowLastUs_ = now;
            return;
        }
        const std::uint64_t steps = (now - lowLastUs_) / kHundredthUs;
        lowLastUs_ += steps * kHundredthUs;
        if ((array[kLowMonth] & kEosc) || !(array[kCommand] & kTransferEnable)) return;
        // A day at most at once, as above.
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(steps, 8'640'000); ++i) Hundredth(array);
    }

    static void Hundredth(std::vector<std::uint8_t>& array) {
        if (!StepBcd(array[kLowHundredths], 0xFF, 0, 99)) return;
        if (!StepBcd(array[kLowSeconds], 0x7F, 0, 59)) return;
        if (!StepBcd(array[kLowMinutes], 0x7F, 0, 59)) return;
        if (!HourLow(array[kLowHours])) return;
        StepBcd(array[kLowDay], 0x07, 1, 7);
        if (!StepBcd(array[kLowDate], 0x3F, 1, DaysInMonth(array[kLowMonth], array[kLowYear]))) return;
        if (!StepBcd(array[kLowMonth], 0x1F, 1, 12)) return;
        StepBcd(array[kLowYear], 0xFF, 0, 99);
    }

    // One hour on; true when the day ends. In 12-hour mode 11 goes to 12
    // and flips AM/PM, 12 goes to 1; the day ends at 12 AM.
    static bool HourLow(std::uint8_t& h) {
        if (!(h & kTwelveHour)) return StepBcd(h, 0x3F, 0, 23);
        const int v = FromBcd(h & 0x1F);
        if (v == 11) {
            h = static_cast<std::uint8_t>((h & ~0x1F) | 0x12);
            h ^= kPm;
            return !(h & kPm);
        }
        StepBcd(h, 0x1F, 1, 12);
        return false;
    }

    static int DaysInMonth(std::uint8_t monthReg, std::uint8_t yearReg) {
        static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int month = std::clamp(FromBcd(monthReg & 0x1F), 1, 12);
        if (month == 2 && FromBcd(yearReg) % 4 == 0) return 29;
        return kDays[static_cast<std::size_t>(month - 1)];
    }

    NvRow row_;
    std::uint32_t cells_;
    std::deque<std::uint8_t> run_;
    std::uint32_t protect_ = 0;
    std::array<std::uint8_t, 8> held_{};
    bool started_ = false;
    std::uint64_t lastUs_ = 0, pending_ = 0;
    bool lowStarted_ = false;
    std::uint64_t lowLastUs_ = 0;
};

ParallelMemoryKind KindOf(const NvRow& row) {
    const NvPinout& p = *row.pins;
    const auto pin = [&p](int packagePin) { return PmSocket(packagePin, p.pins); };
    ParallelMemoryKind k;
    k.name = row.prefix;
    for (int g : p.gnd)
        if (g) k.probe.ground.push_back(g), k.ground.push_back(pin(g));
    k.probe.pinCount = p.pins;
    k.probe.supply = {p.vcc};
    for (int i = 0; i < row.addrBits; ++i) k.address.push_back(pin(p.addr[static_cast<std::size_t>(i)]));
    for (int i = 0; i < row.width; ++i) k.data.push_back(pin(p.data[static_cast<std::size_t>(i)]));
    k.vcc = pin(p.vcc);
    k.vccMinMv = row.tripMv;
    k.limits = {{{k.vcc}, row.vccMaxMv, row.vccMaxMv == kVccMaxMv ? "NV SRAM VCC above 7 V" : "NV SRAM VCC above its limit"}};
    k.damage = PmDamage::Once;
    k.cells = std::size_t{1} << row.addrBits;
    k.cellKind = PmCells::Ram;
    for (int ce : p.ce)
        if (ce) k.chipEnables.push_back({pin(ce), 0});
    if (p.ce2) k.chipEnables.push_back({pin(p.ce2), 1});
    k.outputEnables = {{pin(p.oe), 0}};
    // A write takes the data lines at the rising edge of WE# (or of CE#).
    k.write = PmWrite::Trailing;
    k.strobe = {pin(p.we), 0};
    k.writeHoldsOutputsOff = true;
    k.quirks = [&row] { return std::make_unique<NvSramRegisters>(row); };
    return k;
}

struct Registrars {
    std::vector<ParallelMemoryKind> kinds;
    Registrars() {
        kinds.reserve(std::size(kParts));
        for (const NvRow& row : kParts) RegisterParallelMemory(kinds.emplace_back(KindOf(row)));
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
