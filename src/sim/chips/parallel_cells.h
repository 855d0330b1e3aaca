// The parallel cell model of the fuse and EPROM/EE-cell logic parts in their
// programming mode: one cell store and one pin decoder, on which each kind of
// part (its layout row and its programming protocol) is built.
//
// The store keeps the array as the part's image. One-time kinds start with
// every bit at 0 and a pulse moves a bit to 1 (a fuse blown, a cell
// programmed) for good; erasable kinds start at FFh, programming only clears
// bits, and only the part's erase sets them again. A test may ask a cell bit
// to need several pulses; the socket's stuck-bit fault marks a bit that never
// programs (each kind says how the fault's address names it). The last byte
// of the image is the security cell, unless the kind keeps its security in a
// cell of the array.
//
// The decoder reads the socket through a layout row: package or socket
// pins, the level at which a pin counts as high voltage (an address pin there
// is one more address digit), how an open or ground-switched input reads,
// the supply window in which the part is powered, and the harm limits.
// Where a kind works as logic, it runs the programmed fuses through
// PldLogic while no pin is above its logic limit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/pal_cells.h"
#include "sim/chips/pld_logic.h"

namespace fennick::sim {

// How a kind's pins read and what harms it.
struct CellPins {
    const char* prefix;
    int pins, vcc, gnd;                 // package pins (vcc, gnd also for the probe)
    bool socketPins = false;            // the kind's other pins are socket pins already
    int vccMinMv = 4500;                // powered from here ...
    int vccMaxMv = 7000;                // ... up to here
    int highVoltageMv = 10000;          // a pin at or above this is at the high voltage
    bool highVoltageReadsHigh = false;  // such a pin reads 1 whatever its driver holds
    bool groundSwitchedReadsLow = false;
    bool openReadsHigh = true;  // an open input (no level) floats high
    int pinMaxMv = 21500;       // any pin above this is harmed
    int vccHarmMv = 7000;       // VCC above this is harmed
    int logicMaxMv = 7000;      // below this on every pin a logic kind works as logic
    int inputHighMv = 2000;
};

enum class CellKind { OneTime, Erasable };
enum class SecurityCell { LastByte, InArray };

class ParallelCellPld : public ChipModel, public PalCellsChip {
public:
    ParallelCellPld(const CellPins& pins, CellKind kind, std::size_t bytes,
                    SecurityCell security = SecurityCell::LastByte);

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {pins_.pins, {pins_.gnd}, {pins_.vcc}}; }
    void NeedPulses(std::uint32_t cell, int n) override { needed_[cell] = n; }
    int PulsesGiven(std::uint32_t cell) const override;
    // One-time kinds: the security byte set; erasable kinds: cleared from FFh.
    // Kinds with the security in the array say themselves.
    bool Secured() const override;

protected:
    // Pin decoder.
    int Sock(int pin) const;
    int Mv(SocketPins& s, int pin) const { return s.Millivolts(Sock(pin)); }
    bool Hv(SocketPins& s, int pin) const { return Mv(s, pin) >= pins_.highVoltageMv; }
    int Level(SocketPins& s, int pin) const;
    int SocketLevel(SocketPins& s, int socketPin) const;
    // The pins as a binary number, bit 0 first.
    std::uint32_t Bits(SocketPins& s, std::span<const int> pins) const;
    // The highest level on any of the part's package pins.
    int Highest(SocketPins& s) const;
    // The level on a package pin (vcc, gnd are package pins on every kind).
    int SupplyMv(SocketPins& s, int pin) const;
    bool Powered(SocketPins& s) const;
    // Records harm once per cause (bit of `cause`).
    void Harm(SocketPins& s, bool over, const std::string& what, unsigned cause = 1);
    // Any pin above its limit, VCC above its limit: one note each.
    void HarmCheck(SocketPins& s, const char* pinWord = "pin ");

    // Cell store. Bit b of the image (byte b / 8).
    bool Programmed(std::uint32_t bit) const;
    // A programming pulse on a bit: it takes at the pulse it needs (the
    // first, unless a test asked for more), never while `stuck`.
    void Pulse(std::uint32_t bit, bool stuck);
    // Kinds that count pulses by cell rather than by bit: one more pulse for
    // the cell, true once it has had the pulses it needs.
    bool Takes(std::uint32_t cell);
    // One-time kinds: the bits of `mask` programmed at a byte.
    void SetBits(std::size_t byte, std::uint8_t mask);
    // Erasable kinds: the bits of `mask` cleared at a byte, and the erase.
    void ClearBits(std::size_t byte, std::uint8_t mask);
    void Erase(std::size_t bytes);
    std::uint8_t& Security() { return array_.back(); }
    std::uint8_t Security() const { return array_.back(); }
    // The bytes of the array proper.
    std::size_t Cells() const { return array_.size() - (security_ == SecurityCell::LastByte ? 1 : 0); }

    // Logic: the fuse of the JEDEC map (1 disconnected) that PldLogic asks for.
    void SetLogic(PldLogicKind kind, std::function<bool(int)> fuse = {});
    bool ActsAsLogic() const { return logic_.Kind() != PldLogicKind::None; }
    // Out of the programming mode with every pin below the logic limit, the
    // part works as logic (true); else its outputs are left to the kind.
    bool RunLogicIfIdle(SocketPins& s, bool powered);

    CellPins pins_;
    CellKind kind_;
    SecurityCell security_;
    std::vector<std::uint8_t> array_;

private:
    std::map<std::uint32_t, int> needed_, given_;
    unsigned harmed_ = 0;
    PldLogic logic_{PldLogicKind::None};
    std::function<bool(int)> logicFuse_;
};

}  // namespace fennick::sim
