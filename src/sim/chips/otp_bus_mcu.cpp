// The OTP microcontrollers without a named family (the OTP-nnn rows of the
// catalogue) as kinds of the parallel memory. Each is a one-time array that
// a pulse programs (bits only away from the blank value) with the
// programming voltage on its VPP pin as the pulse starts, read while its
// read strobe is active:
// - common layout (OTP-198, OTP-185, OTP-184): address lines, a low program
//   pulse with the programming voltage on socket pin 5, chip enable on pin 30
//   low; OTP-185 holds pin 44 high for the code, low for its security array,
//   whose pulses lock the code against reads;
// - 40-pin layout (OTP-190, OTP-191): OTP-190 programs on pin 26 with the
//   programming voltage on its read strobe, pin 40; OTP-191 on pin 19 with
//   pin 40 at the programming voltage, its security state (D7) read with the
//   programming voltage on pin 16, and D7 pulsed low with the programming
//   voltage on pins 16 and 40 secures it (code reads show nothing then); both drive reads while the pulse pin is
//   held low;
// - OTP-158 in the layout of the programmer models other than model 1 (40
//   pins) and on adapter 112 (32 pins);
// - OTP-172: blank at 00h, both address bytes latched from the data pins on
//   the rising edges of two strobes; a pulse programs only with the
//   programming voltage on its VPP pin (socket pin 34 of the 28-pin layout,
//   32 of the 40-pin one, the pin the read holds at 5 V); a pulse with the
//   mode pin low locks it;
// - OTP-109: eleven address bits latched on the falling edge of one strobe,
//   the pulse being the programming voltage on pin 9 while the program
//   control, pin 5, is high;
// - OTP-124: low and high address bytes latched on falling strobe edges, the
//   pulse being the programming voltage on pin 19, pins 21 and 22 held high;
// - OTP-570: 13 address lines, a low pulse on pin 27 with the programming
//   voltage on pin 9 while its mode pin is low; with the mode pin high, D7
//   pulsed low with the programming voltage on pin 9 secures it; its
//   security state reads as bit 7 (0: secured) with VCC raised above the
//   programming window, and a secured part shows no code.
// All of them on the supply window, limits and pulse condition of
// PmPulsePart.
#include <deque>
#include <string>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

// Mode line 0 high: code; low: a pulse sets the lock, reads show nothing.
const std::vector<PmMode> kCodeOrLock = {
    {1, 1, PmRead::Code, PmPulse::Code},
    {0, 1, PmRead::None, PmPulse::Lock},
};
// Mode line 0 (a program control) high: a pulse programs the code; reads
// whatever its level.
const std::vector<PmMode> kCodeOnControl = {
    {1, 1, PmRead::Code, PmPulse::Code},
    {0, 0, PmRead::Code, PmPulse::None},
};
// Mode line 0 high: the security state, and a pulse of the lock's own
// strobe secures the part; low: code.
const std::vector<PmMode> kCodeOrState = {
    {1, 1, PmRead::Locks, PmPulse::Lock},
    {0, 1, PmRead::Code, PmPulse::Code},
};
// Mode line 0 low: code at the operating supply, the security state (bit 7)
// with VCC raised (mode bit 1); high: a pulse of the lock's own strobe
// secures the part, reads show nothing.
const std::vector<PmMode> kCodeStateOrLock = {
    {0, 3, PmRead::Code, PmPulse::Code},
    {2, 3, PmRead::Locks, PmPulse::None},
    {1, 1, PmRead::None, PmPulse::Lock},
};
// VCC from which the part shows its security state: above the 5.5 V of its
// programming window, below the 1 V raised supply of the security steps.
constexpr int kStateVccMv = 5750;

// What every part shares; the strobe, VPP and enables are the part's.
struct Wiring {
    std::vector<int> address{}, data{};
    std::vector<PmLevel> entry{};
    int vcc = 0, gnd = 0;
    PmLevel strobe{};
    int strobeMinMv = 0;  // the strobe is the programming voltage itself
    int vpp = 0;
    PmLevel outputEnable{};
    bool readsWhileStrobe = false;
    std::vector<ParallelMemoryKind::Latch> latches{};
};

ParallelMemoryKind Kind(const std::string& name, std::size_t bytes, const Wiring& w, ProbePins probe) {
    ParallelMemoryKind k = PmPulsePart(name, bytes, w.vcc, w.gnd, w.vpp);
    k.probe = std::move(probe);
    k.address = w.address;
    k.data = w.data;
    k.addressing = w.latches.empty() ? PmAddress::Pins : PmAddress::Latched;
    k.latches = w.latches;
    if (w.outputEnable.pin) k.outputEnables = {w.outputEnable};
    k.strobe = w.strobe;
    k.strobeMinMv = w.strobeMinMv;
    k.writeHoldsOutputsOff = !w.readsWhileStrobe;
    k.modeLevels = w.entry;
    return k;
}

const std::vector<int> kData134 = {21, 22, 23, 25, 26, 27, 28, 29};

ParallelMemoryKind Kind134(const char* name, std::size_t bytes, int lines, int pulse, bool lock) {
    static const std::vector<int> a = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38};
    Wiring w{.address = {a.begin(), a.begin() + lines},
             .data = kData134,
             .entry = {{30, 0}},
             .vcc = 40,
             .gnd = 24,
             .strobe = {pulse, 0},
             .vpp = 5,
             .outputEnable = {32, 0}};
    ParallelMemoryKind k = Kind(name, bytes, w, {40, {20}, {36}});
    if (lock) {
        k.modeLines = {44};
        k.modes = kCodeOrLock;
        k.lock.stopsReads = true;
    }
    return k;
}

ParallelMemoryKind Kind40(const char* name, int pulse, int readStrobe, bool state) {
    Wiring w{.address = {25, 24, 23, 14, 13, 12, 11, 10, 31, 30, 27, 28, 20},
             .data = {32, 33, 34, 35, 36, 37, 38, 39},
             .vcc = 44,
             .gnd = 17,
             .strobe = {pulse, 0},
             .vpp = 40,
             .outputEnable = {readStrobe, 0},
             .readsWhileStrobe = true};  // the pulse pin stays low around the reads
    ParallelMemoryKind k = Kind(name, 0x2000, w, {40, {13}, {40}});
    if (state) {
        k.modeLines = {16};
        k.modeMinMv = 11500;
        k.modes = kCodeOrState;
        k.lock.stateBit = 7;
        k.lock.stopsReads = true;
        k.lock.strobe = {k.data[7], 0};  // D7 pulsed low with both VPP pins raised
    }
    return k;
}

const Wiring kPins158{.address = {15, 16, 17, 18, 21, 22, 23, 24, 13, 14, 35, 36, 37, 38, 7},
                      .data = {25, 26, 27, 28, 31, 32, 33, 34},
                      .entry = {{42, 0}},
                      .vcc = 44,
                      .gnd = 39,
                      .strobe = {11, 0},
                      .vpp = 5,
                      .outputEnable = {41, 0}};
const Wiring kPins158P32{.address = {5, 17, 19, 20, 21, 22, 23, 33, 15, 16, 9, 34, 35, 36, 18},
                         .data = {25, 26, 13, 28, 29, 30, 31, 32},
                         .entry = {{38, 0}},
                         .vcc = 44,
                         .gnd = 24,
                         .strobe = {14, 0},
                         .vpp = 40,
                         .outputEnable = {37, 0}};

ParallelMemoryKind Kind172(const char* name, bool small) {
    const std::vector<int> d = small ? std::vector<int>{18, 19, 20, 21, 28, 29, 30, 31}
                                     : std::vector<int>{20, 21, 22, 23, 26, 27, 28, 29};
    Wiring w{.data = d,
             .vcc = small ? 38 : 44,
             .gnd = small ? 24 : 35,
             .strobe = {small ? 36 : 34, 0},
             .vpp = small ? 34 : 32,
             .outputEnable = {small ? 35 : 33, 0},
             .latches = {{small ? 13 : 15, 1, d, 0}, {small ? 14 : 16, 1, d, 8}}};
    ParallelMemoryKind k = Kind(name, 0x10000, w, small ? ProbePins{28, {14}, {28}} : ProbePins{40, {31}, {40}});
    k.blank = 0x00;
    k.cellKind = PmCells::SetBits;
    k.modeLines = {small ? 22 : 24};
    k.modes = kCodeOrLock;
    k.lock.stopsReads = true;
    return k;
}

ParallelMemoryKind Kind109() {
    const std::vector<int> d = {16, 17, 18, 19, 20, 21, 22, 23};
    Wiring w{.data = d,
             .vcc = 44,
             .gnd = 24,
             .strobe = {9, 1},  // the programming voltage itself
             .strobeMinMv = 11500,
             .vpp = 9,
             .outputEnable = {13, 0},
             .latches = {{15, 0, d, 0}, {15, 0, {25, 26, 27}, 8}}};
    ParallelMemoryKind k = Kind("OTP-109-", 0x800, w, {40, {20}, {40}});
    k.modeLines = {5};  // program control, high for the pulse
    k.modes = kCodeOnControl;
    return k;
}

ParallelMemoryKind Kind124() {
    const std::vector<int> d = {38, 11, 12, 13, 14, 15, 16, 17};
    Wiring w{.data = d,
             .entry = {{21, 1}, {22, 1}},
             .vcc = 44,
             .gnd = 20,
             .strobe = {19, 1},
             .strobeMinMv = 11500,
             .vpp = 19,
             .outputEnable = {25, 1},
             .latches = {{24, 0, d, 0}, {23, 0, {38, 11, 12, 13, 15}, 8}}};
    return Kind("OTP-124-", 0x2000, w, {40, {16}, {40}});
}

ParallelMemoryKind Kind570(const char* name, bool plcc) {
    Wiring w = plcc ? Wiring{.address = {5, 4, 46, 45, 44, 43, 41, 40, 39, 35, 34, 33, 32},
                             .data = {15, 16, 17, 18, 19, 21, 22, 23},
                             .vcc = 38,
                             .strobe = {28, 0},
                             .vpp = 8,
                             .outputEnable = {29, 0}}
                    : Wiring{.address = {6, 5, 44, 43, 42, 41, 40, 39, 38, 33, 32, 31, 30},
                             .data = {15, 16, 17, 18, 19, 20, 21, 22},
                             .vcc = 36,
                             .strobe = {27, 0},
                             .vpp = 9,
                             .outputEnable = {28, 0}};
    w.gnd = 24;
    ParallelMemoryKind k = Kind(name, 0x2000, w, plcc ? ProbePins{44, {24}, {38}} : ProbePins{40, {20}, {32}});
    k.modeLines = {plcc ? 31 : 29};
    k.modeVccMinMv = kStateVccMv;
    k.modes = kCodeStateOrLock;
    k.lock.stopsReads = true;
    k.lock.strobe = {w.data[7], 0};
    return k;
}

struct Registrations {
    std::deque<ParallelMemoryKind> kinds;  // stable addresses for the models and the adapter wiring
    Registrations() {
        const auto add = [this](ParallelMemoryKind k) { RegisterParallelMemory(kinds.emplace_back(std::move(k))); };
        add(Kind134("OTP-198-", 0x40000, 18, 39, false));
        add(Kind134("OTP-185-", 0x10000, 18, 39, true));
        add(Kind134("OTP-184-", 0x2000, 13, 37, false));
        add(Kind40("OTP-190-", 26, 40, false));
        add(Kind40("OTP-191-", 19, 15, true));
        const ParallelMemoryKind& p32 = kinds.emplace_back(Kind("OTP-158-", 0x8000, kPins158P32, {32, {16}, {32}}));
        ParallelMemoryKind k158 = Kind("OTP-158-", 0x8000, kPins158, {40, {35}, {40}});
        k158.adapters = {{112, &p32}};
        add(std::move(k158));
        for (const char* name : {"OTP-172-4K", "OTP-172-8K"}) add(Kind172(name, true));
        for (const char* name : {"OTP-172-16K", "OTP-172-24K", "OTP-172-32K"}) add(Kind172(name, false));
        add(Kind109());
        add(Kind124());
        add(Kind570("OTP-570-8K/L44", true));
        add(Kind570("OTP-570-8K", false));
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
