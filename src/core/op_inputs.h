// Records of the current operation that the core reads but layers above it
// own: the device range and size (buffer and catalogue), the progress step of
// the running operation (engine) and the identifiers of the device data. app/
// points these at the owners' fields at start-up; until then each reads as 0.
#pragma once

#include <cstdint>

namespace fennick {

struct OpInputs {
    const std::uint32_t* ChipStart;  // first device address of the operation
    const std::uint32_t* ChipEnd;    // last device address
    const std::uint32_t* DevSize;    // CurDev.Size: bytes, or fuses of a fuse-map device
    const std::uint32_t* DevAlgo;    // CurDev.Algo
    const std::uint32_t* AddrMod;    // address step of the progress check; 0 counts as 1
    const std::int32_t* MfgId;       // pg.MfgId
    const std::int32_t* DevId;       // pg.DevId
};

OpInputs& OpIn();
// Points every input back at zero (tests).
void ResetOpInputs();

}  // namespace fennick
