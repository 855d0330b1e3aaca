// Microcontrollers programmed through an on-chip debug port. One target
// core keeps what such a part is behind its port: the address space (the
// regions with their blank value and erase block, what a secured part
// reads), the flash controller's shared machinery (unlock keys, timed
// operations, protection taken at power-up or reset, the mass erase) and
// the supply and reset pins. A bit decoder is the wire-level front end: it
// turns the programmer's pin edges or bit slots into the host's bytes and
// frames, hands them to the target and sends the target's answers back.
// A part is a kind row (regions, pins, keys, security rule) plus the few
// registers of its own flash controller, and one decoder per wire kind.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/debug_wire_chip.h"
#include "sim/timed_output_chip.h"

namespace fennick::sim {

enum class DebugMemory : std::uint8_t { Flash, Eeprom, Option, Ram };

// One region of the part's memory space and where its bytes lie in the
// chip's array.
struct DebugRegion {
    std::uint32_t start = 0, size = 0;
    std::uint32_t image = 0;
    DebugMemory kind = DebugMemory::Flash;
    std::uint8_t blank = 0xFF;
    std::uint32_t eraseBlock = 0;    // bytes a block erase clears; 0: erased whole only
    bool openWhenProtected = false;  // read and written under read protection (option bytes)
};

// How a programmed byte meets the cell.
enum class DebugProgram : std::uint8_t { ClearBits, SetBits, Replace };

// A protection byte of the memory space and when the part takes it.
struct DebugSecurity {
    enum class Taken : std::uint8_t { Never, PowerUp, Reset, Always };
    Taken taken = Taken::Never;
    std::uint32_t at = 0;  // the byte's address in the memory space
    std::uint8_t mask = 0xFF;
    std::uint8_t open = 0xFF;      // byte & mask == open: not protected
    bool openUnlessEqual = false;  // the sense turned round: byte & mask == open protects
    std::uint8_t reads = 0x00;     // what protected memory reads
};

// An unlock sequence written to one register.
struct DebugKey {
    // Restart: a wrong key drops the unlock, the first key starts again;
    // Strict: any write past the sequence or off it drops the unlock;
    // Once: a wrong key locks the register until the next reset, and an
    // unlock holds until then.
    enum class Policy : std::uint8_t { Restart, Strict, Once };
    std::uint32_t reg = 0;  // the register the keys are written to
    std::array<std::uint8_t, 4> keys{};
    int count = 0;
    Policy policy = Policy::Restart;
};

// The part's supplies as the target judges them.
struct DebugPower {
    int supplyPin = 0;  // 0: any pin but the port pins carries the supply
    std::array<int, 2> portPins{};
    int groundPin = 0;         // 0: not checked
    int minMv = 0, maxMv = 0;  // operating range; maxMv 0: no upper end
    int damageMv = 0;          // absolute maximum on the supply
    std::string damage;        // what the over-voltage is recorded as
    bool damageOnce = true;    // recorded once, or at every change above it
    int vppPin = 0, vppMinMv = 0, vppMaxMv = 0, vppDamageMv = 0;
    std::string vppDamage;
    int resetPin = 0;
    bool vppHoldsResetHigh = false;  // the programming supply on the reset pin lifts it
    bool releasedResetIsHigh = false;
};

struct DebugPortKind {
    DebugPower power;
    std::vector<DebugRegion> regions;
    std::size_t imageSize = 0;
    std::uint8_t imageFill = 0x00;      // array bytes outside the regions (RAM, ports)
    std::uint8_t unmappedReads = 0x00;  // what an address outside the regions reads
    DebugProgram program = DebugProgram::ClearBits;
    DebugSecurity readLock, writeLock;  // writeLock: writes refused, reads free
    std::vector<DebugKey> keys;
    bool stuckBitOnRead = false, stuckBitOnWrite = false;
    ProbePins probe;
};

// A time the flash controller measures: an operation that finishes, or a
// level held long enough.
class DebugTimer {
public:
    void Start(std::uint64_t now, std::uint64_t us) { end_ = now + us; }
    bool Done(std::uint64_t now) const { return end_ && now >= *end_; }
    void Clear() { end_.reset(); }

private:
    std::optional<std::uint64_t> end_;
};

// The part behind the port, as its kind row and its own registers make it.
class DebugPortTarget {
public:
    explicit DebugPortTarget(DebugPortKind kind);
    virtual ~DebugPortTarget() = default;

    const DebugPortKind& Kind() const { return kind_; }
    std::vector<std::uint8_t>& Array() { return array_; }

    // Supplies: records damage and tells whether the part runs.
    bool Powered(SocketPins& s);
    bool VppInRange(const SocketPins& s) const;
    // The reset pin's level as the part sees it.
    int ResetLevel(const SocketPins& s) const;

    // The address space.
    const DebugRegion* RegionAt(std::uint32_t a) const;
    std::uint8_t* Cell(std::uint32_t a);
    bool Is(std::uint32_t a, DebugMemory kind) const;
    // A memory byte as the port reads it: protected memory reads the
    // rule's value, a stuck bit shows where the part shows it.
    std::uint8_t ReadMemory(std::uint32_t a, const Faults* faults);
    // Programs one byte by the kind's rule; false where protection refuses.
    bool ProgramCell(std::uint32_t a, std::uint8_t v, const Faults* faults, std::optional<DebugProgram> rule = {});
    void EraseAll(std::initializer_list<DebugMemory> kinds);
    void EraseBlockAt(std::uint32_t a);
    bool Blank(DebugMemory kind) const;

    // Protection: taken from its byte at power-up, at reset or always.
    void TakeProtection(DebugSecurity::Taken when);
    bool ReadProtected() const;
    bool WriteProtected() const;
    void Unprotect() { readProtected_ = writeProtected_ = false; }
    bool Protects(const DebugSecurity& rule) const;

    // Unlock keys, in the order of the kind's list.
    void Key(std::size_t i, std::uint8_t v);
    bool Unlocked(std::size_t i) const { return keyState_[i].unlocked; }
    int KeyStep(std::size_t i) const { return keyState_[i].step; }
    void Lock(std::size_t i) { keyState_[i].unlocked = false; }
    void ResetKey(std::size_t i) { keyState_[i] = {}; }
    void LockAll();

    // What the wire decoders reach. A kind answers its own registers and
    // takes the rest to the memory.
    virtual void PowerUp() { TakeProtection(DebugSecurity::Taken::PowerUp); }
    virtual void PowerDown() {}
    virtual void DebugReset() { TakeProtection(DebugSecurity::Taken::Reset); }
    virtual std::uint8_t Read(SocketPins& s, std::uint32_t a) { return ReadMemory(a, &s.SocketFaults()); }
    virtual void Write(SocketPins& s, std::uint32_t a, std::uint8_t v) { ProgramCell(a, v, &s.SocketFaults()); }
    virtual void WriteBlock(SocketPins& s, std::uint32_t a, std::span<const std::uint8_t> bytes);
    // The separate register file of parts that have one.
    virtual std::uint8_t ReadRegister(SocketPins& s, std::uint32_t reg);
    virtual void WriteRegister(SocketPins& s, std::uint32_t reg, std::uint8_t v);
    // The port's own status byte (read where the wire has a status read).
    virtual std::uint8_t Status() const { return 0; }
    // GO with the CPU registers the port set.
    virtual void Go(std::uint16_t pc, std::uint16_t sp) {
        (void)pc;
        (void)sp;
    }
    // Pins besides the port that the running part watches.
    virtual void OtherPins(SocketPins& s) { (void)s; }

protected:
    DebugPortKind kind_;
    std::vector<std::uint8_t> array_;

private:
    struct KeyState {
        int step = 0;
        bool unlocked = false;
    };
    std::vector<KeyState> keyState_;
    bool readProtected_ = false, writeProtected_ = false, damaged_ = false;
};

// The wire-level front end of a debug port.
class DebugBitDecoder {
public:
    virtual ~DebugBitDecoder() = default;
    // At every change of the pins while the part has no supply (wasPowered:
    // it had one until this change).
    virtual void Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) {
        (void)s;
        (void)t;
        (void)wasPowered;
    }
    // At every change of the pins while it has one (cameUp: the first).
    virtual void Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) = 0;
    // One bit slot of the programmer's bit generator (see DebugWireChip).
    virtual int Slot(SocketPins& s, DebugPortTarget& t, std::span<const int> routed, int hostBit) {
        (void)s;
        (void)t;
        (void)routed;
        return hostBit;
    }
    virtual int RecvByte(SocketPins& s, DebugPortTarget& t, std::span<const int> routed) {
        (void)s;
        (void)t;
        (void)routed;
        return -1;
    }
    // The level of an answer that runs on the part's own bit time, or -1.
    virtual int LevelAt(int pin, std::uint64_t nowUs) const {
        (void)pin;
        (void)nowUs;
        return -1;
    }
};

// Background-debug style bytes in bit slots, most significant bit first:
// the part answers in receive slots by pulling the line low for a 0, and
// the byte stream carries memory write and read commands. The pulse-width
// parts take the two memory commands; HCS08 background debug adds the
// status forms, the CPU registers and GO, and bits toggled pin by pin.
struct SlotCommands {
    bool statusForms = false;      // C1h/E1h besides C0h/E0h
    bool cpuRegisters = false;     // WRITE_SP/PC, READ_SP/PC, GO
    bool pinToggledBits = false;   // BKGD bits toggled pin by pin
    bool emptySocketMute = false;  // the empty-socket fault silences the line
    bool resetLowLeaves = false;   // holding reset low leaves debug mode
    int wirePin = 0;
};

class SlotByteDecoder : public DebugBitDecoder {
public:
    explicit SlotByteDecoder(SlotCommands c) : c_(c) {}

    // Leaving reset with the line low enters debug mode and resets the target.
    void Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) override;
    int Slot(SocketPins& s, DebugPortTarget& t, std::span<const int> routed, int hostBit) override;
    void Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) override;

private:
    void PinBits(SocketPins& s, DebugPortTarget& t, int wire);
    int NextOutBit();
    void InBit(SocketPins& s, DebugPortTarget& t, int bit);
    void Byte(SocketPins& s, DebugPortTarget& t, std::uint8_t b);

    SlotCommands c_;
    bool background_ = false;
    std::uint8_t byte_ = 0;
    int bits_ = 0, outBit_ = 7;
    std::vector<std::uint8_t> in_, out_;
    std::uint16_t sp_ = 0, pc_ = 0;
    int lastWire_ = -1, lastReset_ = -1;
    std::optional<std::uint64_t> lowSince_, releaseAt_;
};

// The chip in the socket: a target behind its decoder.
class DebugPortChip : public ChipModel, public DebugWireChip, public TimedOutputChip {
public:
    DebugPortChip(std::unique_ptr<DebugPortTarget> target, std::unique_ptr<DebugBitDecoder> decoder)
        : target_(std::move(target)), decoder_(std::move(decoder)) {}

    std::vector<std::uint8_t>& Array() override { return target_->Array(); }
    ProbePins Probe() const override { return target_->Kind().probe; }
    void PinsChanged(SocketPins& s) override;
    int WireSlot(SocketPins& s, std::span<const int> routed, int hostBit) override {
        return decoder_->Slot(s, *target_, routed, hostBit);
    }
    int WireRecvByte(SocketPins& s, std::span<const int> routed) override {
        return decoder_->RecvByte(s, *target_, routed);
    }
    int LevelAt(int pin, std::uint64_t nowUs) const override { return decoder_->LevelAt(pin, nowUs); }
    const TimedOutputChip* TimedOutputs() const override { return this; }

    DebugPortTarget& Target() { return *target_; }
    DebugBitDecoder& Decoder() { return *decoder_; }

private:
    std::unique_ptr<DebugPortTarget> target_;
    std::unique_ptr<DebugBitDecoder> decoder_;
    bool powered_ = false;
};

}  // namespace fennick::sim
