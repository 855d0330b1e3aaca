// One configurable model for parallel memories and for the one-time
// microcontrollers whose programming mode is an address, a data bus and a
// few strobes. A kind row gives the pins (address, data, chip and output
// enables, the write or program strobe, each with its active level), the
// supply and its damage limits, the blank value and what a cell is
// (erasable EPROM, one-time, RAM, fuse, or RAM in front of a nonvolatile
// array with STORE and RECALL), where the address comes from (address
// lines, latched from the bus, or a counter with clock and reset), the
// programming condition, and the per-kind quirks: lock or security bits,
// option bytes, identifier words and clock registers. Parts programmed by a
// pulse that takes its address, data and programming voltage as it starts
// add the levels of their programming mode, mode lines and what each code
// does, a lock bit, address bytes latched on a strobe's edge, and their
// wirings on socket adapters.
//
// Pins in a kind are socket pins (PmSocket maps a package pin of a part in
// the bare socket). Rows are built once and must outlive the models.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/block_protect_chip.h"

namespace fennick::sim {

// A pin at a level: it holds while the pin is at `level` or, with `unless`,
// at anything but that level (an input nobody drives among them, unless the
// kind lets open inputs float high).
struct PmLevel {
    int pin = 0;
    int level = 0;
    bool unless = false;
};

enum class PmCells : std::uint8_t {
    Eprom,    // a program pulse clears the bits that are 0 on the bus
    SetBits,  // a program pulse sets the bits that are 1 on the bus (blank at 00h)
    Ram,      // a write stores the bus as it stands
    Fuse,     // a fuse is blown an output at a time (PmFuse)
    NvRam,    // static RAM before a nonvolatile array (PmStore)
};

enum class PmAddress : std::uint8_t {
    Pins,     // the address lines
    Counted,  // cleared on a falling edge of counterReset, stepped on one of counterClock
    Latched,  // taken from the bus by the strobe cycles
};

enum class PmWrite : std::uint8_t {
    None,
    // Address and data are followed while the strobe is active and taken
    // into the cell as it ends (the pulse long enough).
    Trailing,
    // Taken as the strobe goes from its inactive to its active level.
    Leading,
    Cycles,  // by the strobe cycles
    // Address, data, mode code and programming condition are taken as the
    // strobe goes active; the cell is written as it ends (the pulse long
    // enough, VCC then inside the programming window).
    Pulse,
};

struct ParallelMemoryKind;

// What a mode code gives a read and a pulse (PmWrite::Pulse parts).
enum class PmRead : std::uint8_t {
    None,   // the outputs stay off
    Code,   // the addressed cell (off once a lock that stops reads is set)
    Locks,  // all ones but the lock's state bit, cleared once locked
};
enum class PmPulse : std::uint8_t {
    None,
    Code,  // programs the addressed cell
    Lock,  // sets the lock
};
// A mode code (bit i = mode line i) and what it does; the first row whose
// code matches counts. No rows: every code reads and programs the cells.
struct PmMode {
    std::uint32_t code = 0, mask = 0;
    PmRead read = PmRead::Code;
    PmPulse pulse = PmPulse::Code;
};
// The lock bit of a part that has one (a PmPulse::Lock mode sets it; only
// a fresh part is free of it). A part whose lock is set by a pulse on a pin
// of its own (often a data line) names it as `strobe`: a pulse of that pin
// to its level sets the lock when the mode code and the programming voltage
// hold as it starts, whatever VCC is; the program strobe then never locks.
struct PmLock {
    bool stopsReads = false, stopsProgram = false;
    int stateBit = 7;  // PmRead::Locks: the data bit that reads 0 once locked
    PmLevel strobe{};  // pin 0: the program strobe sets the lock
};

// A wiring of the part on a socket adapter: the kind with the adapter's
// pins, probe and limits (its cells, quirks and name those of the part).
struct PmAdapter {
    int adapter = 0;
    const ParallelMemoryKind* wiring = nullptr;
};

// What a strobe cycle does on its edge.
enum class PmAct : std::uint8_t {
    Disarm,     // forget a captured program word
    LatchBits,  // the bus into the address from bit arg upward
    LatchWord,  // the bus as address, its bits arg as the command
    Drive,      // the addressed cell onto the bus
    Release,    // the bus off
    Capture,    // the bus as the word to program (armed)
    Commit,     // program the armed word if the programming condition holds
    Advance,    // the address on by arg
};

// Select code of a cycle: bit i = select line i high, the latched command
// above bit 8, and bit 31 once a command has been latched.
constexpr std::uint32_t kPmCommandLatched = 1u << 31;
constexpr std::uint32_t PmCommand(std::uint32_t command) { return kPmCommandLatched | command << 8; }

struct PmCycle {
    int pin;
    int edge;  // 1 rising, 0 falling
    std::uint32_t code = 0, mask = 0;
    PmAct act = PmAct::Release;
    int arg = 0;
    PmLevel guard{};  // pin 0: none
};

// Damage: more than maxMv on any of the pins (pins empty: on any socket pin).
struct PmLimit {
    std::vector<int> pins;
    int maxMv;
    std::string what;
    bool namePin = false;  // the message ends in the pin's number
};

enum class PmDamage : std::uint8_t {
    OncePerLimit,  // each limit is recorded once
    Once,          // the first harm is recorded, nothing after it
    Every,         // every change of the pins that finds a limit passed
};

// The voltage a program pulse needs on each of the pins.
struct PmProgram {
    std::vector<int> pins;
    int minMv = 0;
    int maxMv = 0;  // 0: no upper bound
};

// A reset and mode lines that enter the programming mode: the rising edge
// of the reset with the mode lines at the code enters it, a low reset
// leaves it.
struct PmEntry {
    int reset = 0;  // 0: always in the mode
    std::vector<int> modeLines;
    std::uint32_t code = 0;
};

// How a fuse is blown, by maker.
enum class PmBlow : std::uint8_t { None, Ti, National, Amd, Fujitsu, Disabled, Grounded, Harris };

struct PmFuse {
    PmBlow blow = PmBlow::None;
    int vccProgramMin = 0;  // VCC needed to blow (0: any operating level)
    int outputBlowMin = 0;  // output voltage that blows the fuse
    int enableHvMin = 0;    // enable voltage that blows it (0: not used)
    int outputClock = 0;    // registered parts: the rising edge latches the outputs; 0 none
};

// The software STORE and RECALL of a nonvolatile SRAM: read cycles at the
// sequence's addresses, then the last one of the two.
struct PmStore {
    std::vector<std::uint32_t> opening;
    std::uint32_t store = 0, recall = 0;
    std::uint64_t storeUs = 0, recallUs = 0;
};

class ParallelMemory;

// What a cell read shows: `asStored` lets a stuck bit show in it.
struct PmReadout {
    std::uint32_t value;
    bool asStored = true;
};

// The quirks of a kind, each a small hook.
class PmQuirks {
public:
    virtual ~PmQuirks() = default;
    // First on every change of the pins (clocks keep time here).
    virtual void Tick(ParallelMemory&, SocketPins&) {}
    // The part lost its supply (kinds that reset on it).
    virtual void Unpowered(ParallelMemory&) {}
    // After the counter, before writes and reads.
    virtual void Pins(ParallelMemory&, SocketPins&) {}
    // The counter was stepped, or reset (after any step of the same change).
    virtual void Counted(ParallelMemory&, bool /*reset*/) {}
    virtual PmReadout Read(const ParallelMemory&, std::uint32_t /*addr*/, std::uint32_t stored) const {
        return {stored};
    }
    // A write or program pulse about to reach the cell; false: the cell keeps its value.
    virtual bool Write(ParallelMemory&, SocketPins&, std::uint32_t /*addr*/, std::uint32_t& /*data*/) { return true; }
    // The chip enables came on with neither strobe active.
    virtual void Selected(ParallelMemory&, SocketPins&) {}
    // A change of the pins that found the chip reading or writing.
    virtual void Accessed(ParallelMemory&) {}
    virtual std::uint32_t ProtectWord() const { return 0; }
};

struct ParallelMemoryKind {
    std::string name;  // the device-name prefix it serves
    ProbePins probe;   // package pins, as the insertion test sees the part

    std::vector<int> address;  // A0 upward
    std::vector<int> data;     // D0 upward; a cell is as wide as the list
    int vcc = 0;
    std::vector<int> ground;   // each at 0 V for the part to be powered
    int vccMinMv = 4500;       // below: unpowered
    int vccMaxMv = 0;          // above: unpowered (0: no bound)
    int outputsMaxMv = 0;      // VCC above this keeps the outputs off (0: no bound)
    std::vector<int> offPins;  // any of these at offMv or more keeps the outputs off
    int offMv = 0;
    bool floatHigh = false;           // an undriven input reads its voltage, an open one high
    int floatHighMv = 2000;           // with floatHigh: the voltage from which an undriven input reads high
    bool groundSwitchedLow = false;   // a pin driven high but held by its ground switch reads low
    bool resetWhenUnpowered = false;  // power loss drops the mode, the address and every edge seen
    std::vector<PmLimit> limits;
    PmDamage damage = PmDamage::OncePerLimit;

    std::size_t cells = 0;  // cells of the array
    std::uint32_t blank = 0xFF;
    PmCells cellKind = PmCells::Eprom;
    bool byteAddress = false;  // a 16-bit part addressed by byte (the word at an even address)
    bool stuckInCell = false;  // a stuck bit also keeps the cell from programming
    bool stuckWraps = true;    // the stuck-bit address is taken modulo the array

    PmAddress addressing = PmAddress::Pins;
    int counterReset = 0, counterClock = 0;

    std::vector<PmLevel> chipEnables;    // all hold: the chip takes reads and writes
    std::vector<PmLevel> outputEnables;  // all hold (and the chip enabled): the outputs drive
    bool levelOutputs = true;            // false: only the strobe cycles drive

    PmWrite write = PmWrite::None;
    PmLevel strobe{};
    int strobeMinMv = 0;                // the strobe is a voltage: active at this level or more
    std::vector<PmLevel> writeGuards;   // must hold for a write
    bool writeHoldsOutputsOff = false;  // the outputs are off while the strobe is active
    std::uint64_t minPulseUs = 0;
    bool needsDrivenData = false;  // a pulse with a data line undriven writes nothing
    PmProgram program;

    std::vector<int> selectLines;
    std::vector<PmCycle> cycles;
    PmEntry entry;
    // Levels that put the part in its programming mode (all hold, and the
    // part powered; a PmWrite::Pulse part without them is in it whenever
    // powered); outside it the part drives nothing and ignores its inputs,
    // and it enters with its latches empty and no edge seen.
    std::vector<PmLevel> modeLevels;
    // PmWrite::Pulse: the mode lines (a line is 1 at modeMinMv or more when
    // that is set, else at its logic level), what each code does, the lock,
    // the VCC window a pulse needs (0: any), and the address bits latched
    // from lines on a pin's edge (PmAddress::Latched).
    std::vector<int> modeLines;
    int modeMinMv = 0;
    // Nonzero: VCC at this level or more is one more bit of the mode code,
    // above the mode lines' (a part that shows its security state on a read
    // at a raised supply).
    int modeVccMinMv = 0;
    std::vector<PmMode> modes;
    PmLock lock;
    int programVccMinMv = 0, programVccMaxMv = 0;
    struct Latch {
        int pin = 0;
        int edge = 0;  // 1 rising, 0 falling
        std::vector<int> lines;  // bit `shift` + i from line i
        int shift = 0;
    };
    std::vector<Latch> latches;
    std::vector<PmAdapter> adapters;
    PmFuse fuse;
    PmStore store;

    std::function<std::unique_ptr<PmQuirks>()> quirks;
};

inline int PmSocket(int packagePin, int pinCount) { return packagePin ? SocketPinOf(packagePin, pinCount) : 0; }

class ParallelMemory : public ChipModel, public BlockProtectChip {
public:
    explicit ParallelMemory(const ParallelMemoryKind& kind);

    void PinsChanged(SocketPins& s) override;
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return k_->probe; }
    bool SeatOn(int adapter) override;
    std::uint32_t ProtectWord() const override { return quirks_ ? quirks_->ProtectWord() : 0; }

    // For the quirks.
    const ParallelMemoryKind& Kind() const { return *k_; }
    int Level(const SocketPins& s, int pin) const;
    std::uint32_t Bus(const SocketPins& s) const;
    std::uint32_t Address(const SocketPins& s) const;
    std::uint32_t Counter() const { return counter_; }
    const std::vector<std::uint8_t>& Image() const { return array_; }
    std::uint32_t Stored(std::uint32_t addr) const;
    void Put(std::uint32_t addr, std::uint32_t value);

private:
    void Harm(SocketPins& s);
    bool Holds(const SocketPins& s, const PmLevel& l) const;
    bool AllHold(const SocketPins& s, const std::vector<PmLevel>& ls) const;
    bool StrobeActive(const SocketPins& s) const;
    bool ProgramHolds(const SocketPins& s) const;
    std::uint32_t Ones() const;
    std::uint32_t Shown(const SocketPins& s, std::uint32_t addr) const;
    bool StuckAt(const SocketPins& s, std::uint32_t addr) const;
    std::size_t Offset(std::uint32_t addr) const;
    void DriveOut(SocketPins& s, bool on, std::uint32_t value);
    void Release(SocketPins& s) { DriveOut(s, false, 0); }
    void Program(SocketPins& s, std::uint32_t addr, std::uint32_t data);
    void Store(SocketPins& s, std::uint32_t addr, std::uint32_t data);
    const PmMode* ModeOf(std::uint32_t code) const;
    std::uint32_t ModeCode(const SocketPins& s) const;
    void Latches(const SocketPins& s);
    void PulseEdges(SocketPins& s);
    void LockEdges(const SocketPins& s);
    void EndPulse(SocketPins& s);
    bool InMode(const SocketPins& s, bool powered) const;
    void ResetState();
    void Cycles(SocketPins& s);
    void BlowFuses(SocketPins& s, bool powered, int vcc);
    void StoreStep(SocketPins& s, std::uint32_t addr);
    std::vector<std::uint8_t>& Working() { return k_->cellKind == PmCells::NvRam ? sram_ : array_; }
    const std::vector<std::uint8_t>& Working() const { return k_->cellKind == PmCells::NvRam ? sram_ : array_; }

    const ParallelMemoryKind& base_;
    const ParallelMemoryKind* k_;  // the wiring in use: the base's, or an adapter's
    std::unique_ptr<PmQuirks> quirks_;
    std::vector<std::uint8_t> array_, sram_;
    std::vector<bool> harmed_;
    bool damaged_ = false;
    // Writes.
    bool writing_ = false;
    int lastStrobe_ = -1;
    std::uint64_t pulseStart_ = 0;
    std::uint32_t writeAddr_ = 0, writeData_ = 0;
    // Address.
    std::uint32_t counter_ = 0, latched_ = 0;
    int lastReset_ = -1, lastClock_ = -1;
    // Strobe cycles and mode entry.
    std::vector<int> cyclePins_, cycleLast_;
    std::uint32_t command_ = 0;
    bool armed_ = false;
    std::uint32_t captured_ = 0;
    bool inMode_ = false;
    int lastEntry_ = -1;
    // Reads.
    bool enabled_ = false, reading_ = false;
    // Fuses.
    bool blowing_ = false;
    int lastOutputClock_ = 1;
    std::uint32_t registered_ = 0;
    // Pulses taken at their leading edge, the latches and the lock.
    std::uint32_t pulseAddr_ = 0, pulseData_ = 0xFF, pulseCode_ = 0;
    bool pulseProgram_ = false;
    std::vector<int> latchLast_;
    bool locked_ = false;
    int lastLockStrobe_ = -1;
    std::uint32_t lockCode_ = 0;
    bool lockProgram_ = false;
    // Store and recall.
    bool powered_ = false;
    std::size_t storeStep_ = 0;
    std::uint64_t busyUntil_ = 0;
};

// The frame of a one-time microcontroller programmed by pulses
// (PmWrite::Pulse) on the given supply, ground and VPP pins: powered from
// 4 V to 6.5 V; a pulse needs 11.5 V on VPP as it starts and VCC from 4.5 V
// to 5.5 V as it ends; more than 7 V on VCC or 13.5 V on VPP harms it; an
// undriven input reads high from 1.5 V. The caller adds pins and modes.
ParallelMemoryKind PmPulsePart(const std::string& name, std::size_t cells, int vcc, int gnd, int vpp);

// Registers a model of the kind under its name; the kind must outlive the program.
void RegisterParallelMemory(const ParallelMemoryKind& kind);

}  // namespace fennick::sim
