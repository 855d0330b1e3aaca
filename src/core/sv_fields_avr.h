// Settings-record fields of the later AVR parts on the high-voltage
// parallel and serial protocols and of their fuse dialogs.
#pragma once

#include <cstdint>

#include "core/sv_fields.h"

namespace fennick {

// The ATtiny261/461/861-type and AT90CAN/USB/PWM parts and their fuse
// dialogs, and the ATtiny25/45/85 and ATtiny24/44/84 on the high-voltage
// serial frame: the three fuse bytes (low bits 0-7, high 8-15, extended
// 16-23), the lock bits (as svAvrLockBits) and the calibration byte last read.
// The lock bits keep clear of 24684, the gang window's program-step word:
// sharing it let a fuse dialog's OK change the gang's steps.
inline constexpr SvField<std::uint32_t> svArTiny2xFuse{28800};
inline constexpr SvField<std::uint16_t> svTiny2xLockBits{24644};
inline constexpr SvField<std::uint8_t> svTiny2xCalByte{16943};
// The ATtiny11/12/15/22 (high-voltage serial, byte-wise flash) and the
// check-box dialog of their record.
inline constexpr SvField<std::uint8_t> svTiny1xLockRead{16938};    // lock bits as read from the chip
inline constexpr SvField<std::uint8_t> svTiny1xSecurity{16939};    // 0 none, 1 lock bit 1, 2 lock bits 1 and 2
inline constexpr SvField<std::uint8_t> svTiny1xFuse{16940};        // the fuse byte (0: programmed)
inline constexpr SvField<std::uint8_t> svTiny1xCalibration{16941}; // calibration byte as read
inline constexpr SvField<std::uint8_t> svTiny1xCalInFlash{16942};  // 1: keep the calibration byte in flash
inline constexpr SvField<std::uint16_t> svTiny1xCalAddress{24832}; // its flash address
// The AT90S parallel and 8-pin serial parts: the fuse setting and the lock
// selection (0 none, 1 lock bit 1, 2 lock bits 1 and 2) of the AT90S1200/
// 2313/2343 kind and of the AT90S2333/4433/ATtiny28 kind.
inline constexpr SvField<std::uint16_t> svAt90sFuse{24658};
inline constexpr SvField<std::uint16_t> svAt90sLock117{24656};
inline constexpr SvField<std::uint16_t> svAt90sLock125{24654};

}  // namespace fennick
