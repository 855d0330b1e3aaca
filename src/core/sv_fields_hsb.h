// Settings fields of the page-latch flash 8051 parts with a hardware
// security byte (HSB) and extra row (XAF), kept beside the other settings
// fields of the record.
#pragma once

#include <cstdint>

#include "core/sv_fields.h"

namespace fennick {

// Page-latch flash 8051 with a hardware security byte (HSB) and extra row
// (XAF). T89C51RB2/RC2/IC2: lock level (0 "LEVEL1-UUU" .. 3 "LEVEL4-Pxx"),
// HSB (XRAM bit 3, OSC bit 5, BLJB bit 6, X2 bit 7), SSB, SBV, BSB, EDB.
inline constexpr SvField<std::uint8_t> svT89C51RBC2HSBLockBits{17376};
inline constexpr SvField<std::uint8_t> svT89C51RBC2HSB{17377};
inline constexpr SvField<std::uint8_t> svT89C51RBC2SSB{17378};
inline constexpr SvField<std::uint8_t> svT89C51RBC2SBV{17379};
inline constexpr SvField<std::uint8_t> svT89C51RBC2BSB{17380};
inline constexpr SvField<std::uint8_t> svT89C51RBC2EDB{17381};
// T89C51RD2 and CC01-type parts: data and boot areas (0 "Disabled", 1
// "Enabled"), HSB, SSB, SBV, BSB and the lock level (as above).
inline constexpr SvField<std::uint8_t> svT89C51CC0xDataEn{16890};
inline constexpr SvField<std::uint8_t> svT89C51CC0xBootEn{16903};
inline constexpr SvField<std::uint8_t> svT89C51RD2HSB{16904};
inline constexpr SvField<std::uint8_t> svT89C51RD2SSB{16905};
inline constexpr SvField<std::uint8_t> svT89C51RD2SBV{16906};
inline constexpr SvField<std::uint8_t> svT89C51RD2BSB{16907};
inline constexpr SvField<std::uint8_t> svT89C51RD2HSBLockBits{16909};
// AT89C51RC2 on the USB models: the HSB (lock bits LB2..LB0 in bits 2..0),
// SSB, SBV and BSB; the area mask is svAreaMask388.
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388HSB{17656};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388SSB{17657};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388SBV{17658};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388BSB{17659};
// AT89C51xD2: the requested HSB (bits 2..0 the lock level: 111 level 1, 110
// level 2, 10x level 3, 0xx level 4; XRAM bit 3, OSC bit 5, BLJB bit 6, X2
// bit 7), the data EEPROM (1 enabled), SSB, SBV, BSB and EDB.
inline constexpr SvField<std::uint8_t> svAT89C51xD2HSB{16758};
inline constexpr SvField<std::uint8_t> svAT89C51xD2EepromEn{16759};
inline constexpr SvField<std::uint8_t> svAT89C51xD2SSB{16783};
inline constexpr SvField<std::uint8_t> svAT89C51xD2SBV{16784};
inline constexpr SvField<std::uint8_t> svAT89C51xD2BSB{16785};
inline constexpr SvField<std::uint8_t> svAT89C51xD2EDB{16932};

}  // namespace fennick
