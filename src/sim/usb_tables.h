// The switch-latch maps of the two USB programmer generations: which latch
// output or latch bit switches which supply onto which socket pin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fennick::sim {

// An output of an addressable switch latch: a write of (latch, index | on << 3)
// switches it.
struct LatchOutput {
    int latch;
    int index;
};
// A bit of a latch that is written as a whole byte.
struct LatchBit {
    int latch;
    int mask;
};

struct UsbGeneration {
    int generation;                   // 2 (models 4 to 7) or 3 (models 8, 9)
    std::array<LatchBit, 48> vpp;     // programming supply, bit-mask latches
    std::array<LatchOutput, 48> gnd;  // ground, addressable latches
    bool vccIsMask;                   // VCC by bit masks (3) or addressable latches (2)
    std::array<LatchOutput, 48> vccOutput;
    std::array<LatchBit, 48> vccBit;
    std::uint8_t readyMask, cfgMask;  // status bits
};

const UsbGeneration& Generation2();
const UsbGeneration& Generation3();

// Relays of model 4: the socket pin of a relay output, if any.
std::optional<int> Model4GroundRelayPin(LatchOutput out);
std::optional<int> Model4VccRelayPin(LatchOutput out);

}  // namespace fennick::sim
