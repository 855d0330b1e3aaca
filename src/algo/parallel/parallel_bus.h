// The socket's parallel bus as the EPROM and flash families drive it: power,
// bus write cycles, single and block reads, the programmer's own polling
// status, CE#, the program strobe and the programming supply on a pin. Three
// transports sit behind one interface: the latch-bus registers of the
// parallel-port models, the register logic of the second-generation USB
// models and the parallel engine of the bus-engine models. A family writes
// its flow once against ParallelBus and opens the transport of the model in
// use with OpenParallelBus.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace fennick {

// Socket pins (1-48) of a package's bus lines; 0 = the package has no such pin.
struct BusPinout {
    std::array<std::uint8_t, 28> addr{};  // A0..A27
    std::array<std::uint8_t, 16> data{};  // D0..D15
    std::uint8_t ce = 0, oe = 0;
    std::uint8_t we = 0;   // WE# of flash, PGM# of EPROMs
    std::uint8_t vpp = 0;  // the programming-supply pin (0: VPP shares OE#)
    std::uint8_t a9 = 0;   // the pin that takes 12 V for the signature
    std::uint8_t vcc = 0, gnd = 0;
    std::uint8_t spare = 0;  // one more control the engine drives (a spare position)
};

// How a transport is set up for one device.
struct BusSetup {
    BusPinout pins;
    int dataWidth = 8;  // 8 or 16
    // Socket scheme of the programmer's logic image (USB register logic; -1: none).
    int scheme = -1;
    // Program strobe of the transport's logic, chosen by the family's row (the
    // meaning belongs to each transport; 0 is the plain CE#/PGM# strobe).
    int strobe = 0;
    bool vppOnOe = false;        // the package shares OE# with VPP
    bool gateOpen = false;       // latch bus: all sockets gated on for the whole run
    bool holdCe = false;         // CE# stays low while programming (the strobe is elsewhere)
    int vpp = 0;                 // programming level of a per-pulse supply, 0.1 V
    int readMode = 0;            // USB register logic: the read-mode value (0: the plain read)
    bool strobedReads = false;   // latch bus: each read strobed, not stepped by the counter
    bool engineProgram = false;  // bus engine: program pulses are the engine's own byte programming
    bool pulseHigh = false;      // bus engine: the program strobe is a high pulse
    // USB register logic: the plain read mode also in the erase passes.
    bool plainErase = false;
    // Latch bus and USB register logic: an address byte is written 255 and
    // then 0 when the read entry enters its reads (the rows of the 24-pin parts).
    bool toggleAddressOnRead = false;
    // Latch bus: the supply channels before VCC goes on (0.1 V) and the
    // settling time after VCC on. The latches take the range's first address
    // (ChipStart) before VCC goes on.
    int restLevel = 50;
    int settleMs = 100;
    // Latch bus: the rest value of the socket gate at power-up and power-down
    // goes through the hardware's socket select (the word-wide records; on
    // the eight-socket model that is a register of its own).
    bool selectSockets = false;
};

// What the bus is set up for between cycles. An erase enters Erase before
// its supply goes on, EraseReady once it is on, and ErasePulse before each
// pulse of a run that checks blank between its pulses.
enum class BusMode { Idle, Program, Read, Erase, EraseReady, ErasePulse };

// Levels of a CE# or OE# line.
enum class BusLine { Low, High, Engine };

class ParallelBus {
public:
    virtual ~ParallelBus() = default;

    // Ground, VCC at vcc (0.1 V) and the pin-driver level at pull (0.1 V);
    // 1, or -1 before any supply is switched when the transport cannot serve
    // the setup (the caller logs why).
    virtual int PowerUp(int vcc, int pull) = 0;
    // Every control line idle, the programming supply and VCC off, ground off.
    virtual void PowerDown() = 0;

    // The programming supply for the whole run (0.1 V; 0 switches it off).
    virtual void Vpp(int level) = 0;
    // The programming supply onto a socket pin (0.1 V; 0 off).
    virtual void HighVoltage(int pin, int level) = 0;

    // One bus write cycle of a command or data value (flash).
    virtual void Write(std::uint32_t address, std::uint32_t data) = 0;
    // Address and data on the bus and one program strobe of us microseconds.
    virtual void ProgramPulse(std::uint32_t address, std::uint32_t data, std::uint32_t us) = 0;
    // One erase pulse of us microseconds at address 0 of a part that shares
    // OE# with VPP: the programming supply, at the level already set, on A9
    // and on OE# together while the chip is selected.
    virtual void OeErasePulse(int a9Pin, int oePin, std::uint32_t us) = 0;
    // One erase pulse of us microseconds at address 0 with the programming
    // supply, at level (0.1 V), on a socket pin for its length. The latch bus
    // sets only the low address byte and gives the row's strobe on what the
    // bus holds; the others send a whole program cycle of FFh.
    virtual void PinErasePulse(int pin, int level, std::uint32_t us) {
        HighVoltage(pin, level);
        ProgramPulse(0, 0xFF, us);
        HighVoltage(pin, 0);
    }
    // cells.size() cells from address; 8-bit devices give their byte in the
    // low half of each value. 1, or -1 on a transport failure.
    virtual int ReadBlock(std::uint32_t address, std::span<std::uint16_t> cells) = 0;
    int Read(std::uint32_t address, std::uint16_t& value) { return ReadBlock(address, std::span(&value, 1)); }

    // The programmer's error latch of its own polling: 1 clear, -1 set (the
    // latch is cleared again) or the link failed.
    virtual int Poll() = 0;
    virtual void Ce(BusLine level) = 0;
    // OE# held at a level, or back to the transport's own handling (only the
    // bus engine maps it as a pin of its own; the others keep it to their reads).
    virtual void Oe(BusLine) {}
    // The gang sockets' select of the latch bus: the complement of 1 << n
    // reads socket n alone, 0 enables every socket (the other transports
    // have one socket).
    virtual void SelectSocket(int) {}
    // Everything queued goes out; 1 or -1.
    virtual int Flush() = 0;
    // The control lines for a kind of work (a program or erase run, reads).
    virtual void EnterMode(BusMode) {}

    // Cells a block read takes at once without a loss of speed.
    virtual int BlockCells() const = 0;
};

// The transport of the model in use (parallel-port, USB register logic or bus
// engine), or null when this model offers none (the caller reports "not
// available").
std::unique_ptr<ParallelBus> OpenParallelBus(const BusSetup& setup);

// The transports one by one (tests choose them; OpenParallelBus picks).
std::unique_ptr<ParallelBus> OpenLatchBus(const BusSetup& setup);
std::unique_ptr<ParallelBus> OpenUsbRegisterBus(const BusSetup& setup);
std::unique_ptr<ParallelBus> OpenEngineBus(const BusSetup& setup);

}  // namespace fennick
