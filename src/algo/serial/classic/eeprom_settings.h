// The settings fields of the pin-level serial EEPROM families: protection
// values that the register routines store on a read and send on a write, and
// that the option forms edit.
#pragma once

#include <cstdint>

#include "core/sv_record.h"

namespace fennick {

// Two-wire EEPROMs with a write-protect register: block-protect field
// (0 none, 1 a quarter, 2 a half, 3 all) and WPEN (0 low, 1 high).
inline constexpr SvField<std::uint8_t> svWpr14BlockProtect{17137};
inline constexpr SvField<std::uint8_t> svWpr14Wpen{17138};
inline constexpr SvField<std::uint8_t> svWpr16BlockProtect{17139};
inline constexpr SvField<std::uint8_t> svWpr16Wpen{17140};

// Microwire EEPROMs with a protect register: protection on, the first
// protected word, the one-time disable done or asked for.
inline constexpr SvField<std::uint8_t> svMw394Protect{16774};
inline constexpr SvField<std::uint8_t> svMw394Register{16775};
inline constexpr SvField<std::uint8_t> svMw394Otp{16776};

// Multiplexed-bus EEPROMs: the block-protect register, one bit a 1 KB block.
inline constexpr SvField<std::uint16_t> svMux9Bpr{24810};
inline constexpr SvField<std::uint16_t> svMux8Bpr{24812};

// Nonvolatile SRAMs: the partition-protect words, one bit a partition.
inline constexpr SvField<std::uint16_t> svNvram50Sub2Protect{24814};
inline constexpr SvField<std::uint16_t> svNvram50Sub3Protect{24816};
inline constexpr SvField<std::uint16_t> svNvram51Protect{24818};

// Thermometer with EEPROM: the one-shot bit of the configuration register.
inline constexpr SvField<std::uint8_t> svDs426Config{16921};

}  // namespace fennick
