// The parallel programming mode of 8051-family and 8748-type microcontrollers
// as one model that a table describes. A part row gives its pins (socket pins
// in the bare socket, and other wirings per adapter), the conditions that put
// it into programming mode, the lines whose levels make the mode code, and
// what each mode code does: read a code byte, a signature byte, an option
// cell or the lock bits while the strobe is idle, or, on a pulse of the
// strobe, program a code byte, an encryption-table byte, a lock bit or an
// option cell, or erase the chip or a block. The row further gives the
// programming voltage the pulses need, an optional ready line that is busy
// after a pulse, an encryption table that reads pass through, the blank value,
// how many erase pulses it takes until the array is blank, an error line that
// the chip holds inactive, address bits or a
// command byte latched from the bus on a pin's edge, a block-select line, and
// an address counter that a clock pin advances in place of address lines.
//
// Rows of the parts live in files of their own topic (mcs51_rows_<topic>.cpp)
// and register with Mcs51PartRegistrar; the tables they point to must live as
// long as the program (namespace-scope constexpr arrays).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// Port lines of the 40-pin 8051 package, for writing pin maps by name.
enum class Mcs51Line : std::uint8_t {
    P1_0,
    P1_1,
    P1_2,
    P1_3,
    P1_4,
    P1_5,
    P1_6,
    P1_7,
    Rst,
    P3_0,
    P3_1,
    P3_2,
    P3_3,
    P3_4,
    P3_5,
    P3_6,
    P3_7,
    Xtal2,
    Xtal1,
    Vss,
    P2_0,
    P2_1,
    P2_2,
    P2_3,
    P2_4,
    P2_5,
    P2_6,
    P2_7,
    Psen,
    Ale,
    Ea,
    P0_7,
    P0_6,
    P0_5,
    P0_4,
    P0_3,
    P0_2,
    P0_1,
    P0_0,
    Vcc,
};

// The socket pin of a line: the 40-pin DIP sits with package pin n on socket
// pin n + 4, the 44-pin PLCC with package pin n on socket pin n + 2 (its
// unconnected pins 1, 12, 23 and 34 skipped).
constexpr int Mcs51Dip40(Mcs51Line line) { return static_cast<int>(line) + 1 + 4; }
constexpr int Mcs51Plcc44(Mcs51Line line) {
    const int n = static_cast<int>(line) + 1;  // DIP pin
    const int plcc = n + 1 + (n >= 11 ? 1 : 0) + (n >= 21 ? 1 : 0) + (n >= 31 ? 1 : 0);
    return plcc + 2;
}

// What a mode code does. Reads act while the strobe is idle, the others on a
// strobe pulse (latched at its leading edge, done at its trailing edge).
enum class Mcs51Act : std::uint8_t {
    None,
    ReadCode,       // a code byte, through the encryption table when it has one
    ReadCodeRaw,    // a code byte as stored
    ReadSignature,  // the signature row: signature bytes and option cells by the address's low byte
    ReadOption,     // option cell arg (arg -1: the cell at the address)
    ReadLocks,      // 0xFF with the bit of each programmed lock bit cleared
    // Option cells by the address's low byte; an address without a cell
    // reads the lock byte, 0x00 with the bit of each programmed lock bit set.
    ReadOptionRow,
    ProgramCode,
    ProgramEnc,  // encryption-table byte at address mod the table size
    // lock bit arg (0 = lock bit 1); arg -1: the bit the address's low byte
    // names (1 = lock bit 1); arg -2: the address's low byte (0 = lock bit 1)
    ProgramLock,
    ProgramOption,    // option cell arg (arg -1: the cell at the address)
    ChipErase,        // array, lock bits, table and erasable option cells
    BlockErase,       // the block the block line selects, or that holds the address
    EraseOptions,     // option cell arg back to 0xFF (-1: the cell at the address, below -1: every cell)
    EraseLocks,       // every lock bit back to unprogrammed
    SelectBlock,      // block command: code block arg is the one reads, programs and block erases reach
    SetOptionBits,    // the mode's bits of option cell arg go to 1, whatever the data lines (security bytes)
    ClearOptionBits,  // the mode's bits of option cell arg go to 0, whatever the data lines
    // Option cell arg takes the byte written: its bits both ways, but for the
    // cell's program-only bits (lock bits), which a write can only clear.
    WriteOption,
    // A code byte takes the byte written, its bits both ways (byte-writable
    // cells: a write of FFh clears the cell).
    WriteCode,
    // A security write: the data lines' 1 bits join the sector security
    // bits (Mcs51SectorLock), and option cell arg (a status) is programmed
    // with the byte as under ProgramOption; -1: no status cell.
    ProgramSecurity,
    Unlock,  // one cycle of the part's unlock sequence (address and data)
};

struct Mcs51Mode {
    std::uint32_t code;  // mode code (bit i = level of mode line i, command byte above)
    std::uint32_t mask;  // bits of the code that count
    Mcs51Act act;
    int arg = 0;
    bool needsVpp = true;          // a pulse acts only with the programming voltage on
    std::uint32_t minPulseUs = 0;  // a shorter pulse does nothing
    std::uint32_t busyUs = 0;      // ready line busy this long after the pulse
    std::int32_t atAddress = -1;   // the row counts only at this address (-1: any)
    bool inSide = false;           // the row counts only inside the side block
    std::int32_t atHigh = -1;      // the row counts only with this byte on A8..A15 (-1: any)
    std::uint8_t bits = 0;         // SetOptionBits, ClearOptionBits: the bits changed
};

// A level a pin must have (mode entry, read enable).
struct Mcs51Level {
    int pin;
    int level;
};

struct Mcs51Byte {
    std::uint32_t address;
    std::uint8_t value;
};

struct Mcs51OptionCell {
    std::uint32_t address;  // in the signature row
    std::uint8_t initial;   // as shipped
    bool erasedByChipErase;
    std::uint8_t erased = 0xFF;  // what a chip erase leaves in it (a status cell may read other than FFh)
    // The bits a chip erase sets to `erased` (the others keep their value).
    std::uint8_t erasedBits = 0xFF;
    // Under WriteOption, the bits a write can only clear.
    std::uint8_t programOnlyBits = 0xFF;
    // An erase status: reads `erased` while the whole array is blank,
    // `initial` otherwise.
    bool erasedWhileBlank = false;
};

// Address bits or a command byte taken from lines on an edge of a pin.
enum class Mcs51LatchTo : std::uint8_t { Address, Command };
struct Mcs51Latch {
    int pin = 0;   // 0: no latch
    int edge = 0;  // 1 rising, 0 falling
    Mcs51LatchTo to = Mcs51LatchTo::Address;
    std::array<std::uint8_t, 8> lines{};  // bit i from line i (0 ends the list)
    int shift = 0;                        // address bit of line 0
};

// A lock held in an option cell: it holds while the cell's bits under the
// mask differ from the free value. It takes hold as the chip enters its
// programming mode (a lock just written lets the same session verify it)
// and lets go when an erase frees the cell.
struct Mcs51OptionLock {
    int cell;
    std::uint8_t mask, freeValue;
    bool stopsProgram, stopsRead;  // code (and table) programming; code reads (the data lines float)
    // Writes of the erasable option cells (the lock's own cell among them)
    // change nothing while it holds; only an erase frees them.
    bool stopsOptionWrites = false;
};

// A sector security bit: once a security write sets it, from the next entry
// into the programming mode on, the code range it guards takes no
// programming or no longer reads out (the data lines float); a chip erase
// clears it.
struct Mcs51SectorLock {
    std::uint8_t bit;
    std::uint32_t start, bytes;
    bool stopsProgram, stopsRead;
};

struct Mcs51Block {
    std::uint32_t start, bytes;
};

// The socket pins of a part in one wiring. Lists end at the first 0.
struct Mcs51Pins {
    std::array<std::uint8_t, 20> address{};  // A0 upwards
    std::array<std::uint8_t, 8> data{};      // D0..D7; the chip drives them on reads
    std::array<std::uint8_t, 12> mode{};     // mode line i gives code bit i
    std::array<Mcs51Level, 6> entry{};       // all hold in programming mode (pin 0 ends)
    int vcc = 0;
    std::array<std::uint8_t, 2> gnd{};
    int strobe = 0;        // ALE/PROG
    int strobeActive = 0;  // level of a pulse
    int vpp = 0;           // EA/VPP (or RST)
    int ready = 0;         // RDY/BSY, 0 none
    int readyBusy = 0;     // its level while busy
    int error = 0;         // error output, 0 none; the chip holds it at the other level (no error seen)
    int errorActive = 1;   // its level on an error
    int outputEnable = 0;  // 0 none: reads need only the mode code
    int outputActive = 0;
    int counterClock = 0;  // address counter advanced by rising edges, 0 none
    int blockSelect = 0;   // level picks block 0 or 1 of code (not the signature row), 0 none
    // A rising counter clock under this mode code loads the counter from the
    // data lines (value << counterLoadShift) in place of a step: a page
    // address (mask 0: no load).
    std::uint32_t counterLoadCode = 0, counterLoadMask = 0;
    int counterLoadShift = 0;
    std::array<Mcs51Latch, 2> latch{};
    // A strobe that is a voltage (PROG raised to the programming level): it
    // is active while the pin is at least this high; 0 takes its logic level.
    int strobeMinMv = 0;
    // The chip drives reads also while the strobe is held at its active
    // level (a chip enable that stays low around the reads).
    bool readsWhileStrobe = false;
    // Mode lines that are voltages (a pin raised to the programming level
    // selects the mode): a line counts as 1 only while at least this high;
    // 0 takes their logic levels.
    int modeMinMv = 0;
    // A part whose mode lines also carry the address: it takes the mode code
    // from them as this pin (its programming pin) rises to at least
    // modeLatchMinMv, and keeps it while the pin stays there; below, the
    // lines give the mode as they are. 0: the lines give it at all times.
    int modeLatchPin = 0;
    int modeLatchMinMv = 0;
};

struct Mcs51AdapterPins {
    int adapter;
    Mcs51Pins pins;
    // The package on that adapter as the contact probes see it (package
    // pins); 0: the part's own probe.
    int probePinCount = 0, probeGround = 0, probeSupply = 0;
};

struct Mcs51Part {
    std::uint32_t bytes;
    std::span<const Mcs51Byte> signature;          // signature row bytes (others read 0xFF)
    std::span<const Mcs51Mode> modes;              // first match wins
    Mcs51Pins pins;                                // in the bare socket
    std::span<const Mcs51AdapterPins> adapters{};  // other wirings; an adapter not listed keeps the bare pins
    bool adaptersOnly = false;                     // true: the part seats only on a listed adapter
    int encSize = 0;                               // encryption table bytes, 0 none
    // The table's bytes are blank at 00h and a pulse sets the bits the data
    // lines carry; code reads give the byte XOR its key byte (no complement).
    bool encXor = false;
    std::uint8_t blank = 0xFF;
    int lockBits = 3;
    std::uint8_t lockStopsProgram = 0x01;  // lock bits (bit i = lock bit i + 1) that refuse programming
    std::uint8_t lockStopsRead = 0x02;     // and that stop code reads (the data lines float)
    std::array<std::int8_t, 4> lockReadBit{-1, -1, -1, -1};  // data bit of each lock bit in ReadLocks
    std::span<const Mcs51OptionCell> options{};
    std::span<const Mcs51OptionLock> optionLocks{};
    int erasePulsesToBlank = 1;  // erase pulses until the array reads blank
    std::span<const Mcs51Block> blocks{};
    bool pulsesNeedVpp = true;  // false: the part programs without a high voltage (modes' needsVpp ignored)
    int vppMinMv = 11500, vppMaxMv = 13500;  // programming window; above the maximum harms the part
    int vccMinMv = 4000, vccMaxMv = 6500, vccAbsMaxMv = 7000;
    int vccProgMinMv = 4500, vccProgMaxMv = 5500;  // a pulse outside changes nothing
    ProbePins probe{40, {20}, {40}};
    bool locksReadAsSet = false;  // ReadLocks: 0x00 with the bit of each programmed lock bit set
    // A code block of its own outside the main array (kept apart from the
    // image file): addresses sideBase.. sideBase + sideBytes - 1.
    std::uint32_t sideBase = 0, sideBytes = 0;
    // Blocks chosen by a block command (SelectBlock) rather than a line; the
    // first block is chosen as the chip enters its programming mode.
    bool blocksByCommand = false;
    std::span<const Mcs51SectorLock> sectorLocks{};
    // Unlock cycles (address A0..A15 and data, in order, each a pulse under
    // an Unlock mode) that must come after the entry into the programming
    // mode before the part takes any write; the part stays unlocked until
    // it leaves the mode. Empty: no unlock.
    std::span<const Mcs51Byte> unlock{};
};

// Registers the part for device names beginning with the prefix.
void RegisterMcs51Part(const char* prefix, const Mcs51Part& part);
struct Mcs51PartRegistrar {
    Mcs51PartRegistrar(const char* prefix, const Mcs51Part& part) { RegisterMcs51Part(prefix, part); }
};

// What a test may ask a parallel 8051 model beyond its array.
class Mcs51State {
public:
    virtual ~Mcs51State() = default;
    virtual bool LockBit(int i) const = 0;  // 0 = lock bit 1
    virtual std::span<const std::uint8_t> EncTable() const = 0;
    virtual std::uint8_t Option(int cell) const = 0;
    virtual int ErasePulses() const = 0;                       // since the array was last blank
    // A worn part: its array needs n chip-erase pulses more than its row
    // gives before it reads blank (0: as the row says).
    virtual void SetExtraErasePulses(int n) = 0;
    virtual std::span<const std::uint8_t> Side() const = 0;    // the side block
    virtual std::uint8_t SectorSecurity() const { return 0; }  // the sector security bits set
};

}  // namespace fennick::sim
