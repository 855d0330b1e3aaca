// Settings-record fields of the Zilog Z86E one-time-programmable parts: one
// option byte a record, written by the Zilog option dialog and read by the
// records' Program operations (records 162 and 166 also store what a plain
// read finds on the chip).
#pragma once

#include <cstdint>

#include "core/sv_fields.h"

namespace fennick {

inline constexpr SvField<std::uint8_t> svZ86E02Opt{16925};  // record 160: 1 = program the option
inline constexpr SvField<std::uint8_t> svZ86E08Opt{16926};  // record 161, bits 0 to 3
inline constexpr SvField<std::uint8_t> svZ86E44Opt{16927};  // record 166: the option byte's bits 1 to 6 (0 programmed)
inline constexpr SvField<std::uint8_t> svZ86E21{16928};     // record 165
inline constexpr SvField<std::uint8_t> svZ86E40Opt{16929};  // record 162: the option byte's bits 1 to 5 (0 programmed)
inline constexpr SvField<std::uint8_t> svZ86E30Opt{16930};  // record 164
inline constexpr SvField<std::uint8_t> svZ86E63Opt{16931};  // record 163: bit 0, and the EPROM size in bits 2..1

}  // namespace fennick
