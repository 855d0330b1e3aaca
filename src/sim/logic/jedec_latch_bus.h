// The JEDEC flash configurations of the parallel-port programmers: one
// register decoder for every control-code set, where a set is a table row
// that says what each control value (register 4) does to the chip's control
// lines, and to which socket pins the lines lead. A family declares its set
// in its own file and registers it by logic-configuration number.
//
// The meaning of the control values is this simulator's own definition: the
// programmer's logic images, which give it on real hardware, are not here.
// What all sets share:
// - registers 0-2 hold the address (bits 0-7, 8-15, 16-23), driven onto the
//   address lines while the control value drives the bus;
// - register 3 gates the gang sockets' outputs: bit n set keeps socket n
//   off the data lines (255 none, 0 all); writes reach every socket. On a
//   set of two dies it selects the dies instead: bit n set holds die n's
//   CE# high, clear lets it follow the control value (every socket then
//   drives the data lines);
// - register 6 holds data bits 0-7, register 7 bits 8-15; a write of
//   register 6 under a control value that strobes is one bus write cycle
//   (CE# and WE# low, then high) of the data latches at the address; a read
//   of register 6 under a control value that samples is one read cycle (CE#
//   and OE# low) whose high byte register 7 then gives;
// - register 5 = 1 steps the address counter (bits 0-15) after each read
//   cycle (after register 7 on a word-wide set);
//   a set may count in another value, read singly in others too, and name a
//   stream value under which each register-6 write cycle steps the counter;
// - register 8 = 8 is the command-cycle mode: a register-6 write that no
//   register-7 write came before is a command byte and goes to the set's
//   command address for it (AAh the first unlock address, 55h the second,
//   any other the first), the bank bits kept; a data write, and on a
//   byte-wide set the write that follows an A0h command byte, goes to the
//   address latched. Register 8 = 4 is the plain mode;
// - register 9 takes the values the set lists and drives nothing;
// - a control value the set does not list, and any other register value,
//   is an error.
// High voltage on a socket pin (A9, OE#, CE#, RESET#, ACC) comes from the
// programmer's supply switches, which outrank the logic's drivers.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace fennick::sim {

// Socket pins of the lines; 0 = not led out.
struct JedecLatchPins {
    std::array<std::uint8_t, 24> addr;  // A0..A23
    std::array<std::uint8_t, 16> data;  // D0..D15 (D8 up unused on a byte-wide set)
    std::uint8_t ce, oe, we, reset;
    std::uint8_t byteHigh;  // a BYTE# pin held high for word mode (0: none)
    int width;              // 8 or 16
    std::uint8_t byteLow = 0;  // a BYTE# pin held low for byte mode (A-1 then leads out on a data pin)
    // A byte-select line (the A0 of a part in byte mode whose bytes pass one
    // at a time on register 6): registers 0-2 then hold the word address on
    // the lines above, and the decoder keeps this line itself: low after any
    // address write, stepped with the counter (the word address stepping
    // as it goes back low). 0: none.
    std::uint8_t byteSelect = 0;
};

// A line's level under a control value: driven low, driven high, or let go.
enum class LatchLine : std::uint8_t { Low, High, Float };

struct JedecControl {
    std::uint8_t value;
    LatchLine ce, oe, we, reset;
    bool bus;     // address lines driven (else let go with the data lines)
    bool strobe;  // a register-6 write is a bus write cycle
    bool sample;  // a register-6 read is a bus read cycle
};

struct JedecCodeSet {
    const char* name;
    std::span<const JedecControl> controls;
    const JedecLatchPins* pins;
    std::span<const std::uint8_t> options;  // register-9 values (0 always)
    std::uint32_t unlock1, unlock2;         // command-cycle mode addresses
    // A set whose register 5 counts in another value: the value that steps
    // the counter (0: 1) and one more value that reads without stepping.
    std::uint8_t countingMode = 0, plainMode = 0;
    // A word-wide set whose read cycle is the read of register 7 (the high
    // byte first); register 6 then gives the low byte.
    bool highFirst = false;
    // A word-wide set whose write cycle is the write of register 7, the low
    // byte in register 6 written first (a register-6 write then only
    // latches it).
    bool strobeHigh = false;
    // Register-8 values beside 4 and 8 that the set takes; they act as the
    // plain mode.
    std::span<const std::uint8_t> cycleModes = {};
    // Further register-5 values that read without stepping, and one (0:
    // none) under which each register-6 write is a write cycle that then
    // steps the counter (a stream of bytes to consecutive addresses).
    std::span<const std::uint8_t> plainModes = {};
    std::uint8_t streamMode = 0;
    // A package of two or three dies on the same lines, each with its own
    // CE# (these socket pins; the pin set's `ce` is then unused): register 3
    // selects them. All 0: one die.
    std::array<std::uint8_t, 3> dieCe = {};
};

// A pin set with pairs of socket pins exchanged: the routing of an adapter
// that leads some lines to other pins than the package's own.
struct LatchPinSwap {
    std::uint8_t a, b;
};
constexpr JedecLatchPins SwapPins(JedecLatchPins p, std::initializer_list<LatchPinSwap> swaps) {
    auto swap = [&](std::uint8_t& pin) {
        for (const LatchPinSwap& s : swaps) {
            if (pin == s.a) {
                pin = s.b;
                return;
            }
            if (pin == s.b) {
                pin = s.a;
                return;
            }
        }
    };
    for (auto& a : p.addr) swap(a);
    for (auto& d : p.data) swap(d);
    swap(p.ce);
    swap(p.oe);
    swap(p.we);
    swap(p.reset);
    return p;
}

// The 48-pin TSOP of word-wide NOR flash with BYTE# (pin numbers as the
// data sheets give them; the package fills the socket).
inline constexpr JedecLatchPins kLatchTsop48Word{
    {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 9, 10, 13, 0, 0},
    {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
    26,
    28,
    11,
    12,
    47,
    16};

// Registers the set for the logic-configuration numbers (model-0 numbering).
void RegisterJedecCodeSet(std::vector<int> numbers, const JedecCodeSet& set);

struct JedecCodeSetRegistrar {
    JedecCodeSetRegistrar(std::vector<int> numbers, const JedecCodeSet& set) {
        RegisterJedecCodeSet(std::move(numbers), set);
    }
};

}  // namespace fennick::sim
