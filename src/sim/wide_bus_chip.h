// Chips that the bus engine of the HyperBus and octal logic configurations
// reaches in bus transactions rather than in pin changes: the engine clocks
// whole words or frames, so a model of such a chip answers those. A model
// still decides for itself whether it is powered (BusChipPower) and keeps its
// array as any chip model does.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {

// Interface modes of a serial frame: one line, eight lines at single transfer
// rate, eight lines on both clock edges.
inline constexpr int kFrameSpi = 0, kFrameOctalStr = 1, kFrameOctalDtr = 3;

class WideBusChip {
public:
    virtual ~WideBusChip() = default;

    // HyperBus: a word written at a word address; a read of `words` words
    // from a word address, whose first HyperLatency() words carry no data.
    virtual void HyperWrite(SocketPins&, std::uint32_t, std::uint16_t) {}
    virtual std::vector<std::uint16_t> HyperRead(SocketPins&, std::uint32_t, std::size_t words) {
        return std::vector<std::uint16_t>(words, 0xFFFF);
    }
    virtual int HyperLatency() const { return 0; }

    // One chip-select frame: bytes out to the chip, bytes in from it.
    virtual void FrameBegin(SocketPins&, int /*mode*/) {}
    virtual void FrameOut(std::uint8_t) {}
    virtual std::uint8_t FrameIn() { return 0xFF; }
    virtual void FrameEnd(SocketPins&) {}

    // When a running program or erase ends on the virtual clock (0: idle), so
    // that the engine's polling can let the time pass.
    virtual std::uint64_t BusyUntilUs() const { return 0; }
};

// Supply as such a chip sees it: its signals come on the engine's pins, its
// supply and ground through the adapter on others. Powered when some pin
// outside `signals` carries at least minMv and another is grounded; more than
// maxMv on such a pin is damage (recorded once through the flag).
bool BusChipPower(SocketPins& s, std::span<const int> signals, int minMv, int maxMv, const std::string& name,
                  bool& damaged);
// The same judged on one reading of the 48 pins (index: pin), for a chip
// that weighs several pinouts against the same pin levels.
using PinMillivolts48 = std::array<int, 49>;
PinMillivolts48 ReadPinMillivolts(SocketPins& s);
bool BusChipPower(SocketPins& s, const PinMillivolts48& mv, std::span<const int> signals, int minMv, int maxMv,
                  const std::string& name, bool& damaged);

}  // namespace fennick::sim
