// Settings-record fields of the later AVR parts on the high-voltage
// parallel protocol and of their fuse dialogs.
#pragma once

#include <cstdint>

#include "core/sv_fields.h"

namespace fennick {

// The ATtiny261/461/861-type and AT90CAN/USB/PWM parts and their fuse
// dialogs: the three fuse bytes (low bits 0-7, high 8-15, extended 16-23),
// the lock bits (as svAvrLockBits) and the calibration byte last read.
// The lock bits keep clear of 24684, the gang window's program-step word:
// sharing it let a fuse dialog's OK change the gang's steps.
inline constexpr SvField<std::uint32_t> svArTiny2xFuse{28800};
inline constexpr SvField<std::uint16_t> svTiny2xLockBits{24644};
inline constexpr SvField<std::uint8_t> svTiny2xCalByte{16943};
// The AT90S parallel parts: the fuse setting and the lock selection of each
// record (0 none, 1 lock bit 1, 2 lock bits 1 and 2).
inline constexpr SvField<std::uint16_t> svAt90sFuse{24658};
inline constexpr SvField<std::uint16_t> svAt90sLock117{24656};
inline constexpr SvField<std::uint16_t> svAt90sLock125{24654};

}  // namespace fennick
