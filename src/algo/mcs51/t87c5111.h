// T87C5111 one-time-programmable 8051 parts in 16-, 20- and 24-pin packages:
// a mode code entered by a clocked sequence on five mode lines, bytes
// written as four clocked bit pairs tagged with a 2-bit operation code and
// read back serially, most significant bit first; a configuration byte with
// three lock bits and an encryption array.
#pragma once

namespace fennick {

inline constexpr int kAlgoT87c5111 = 374;

void RegisterT87c5111();

}  // namespace fennick
