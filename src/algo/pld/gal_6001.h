// GAL6001/6002-type parts: one serial register of 119 positions carries a
// command bit, a seven-bit register address and the data of the register
// addressed. Array rows, array columns, the architecture register (reached
// with its mode pin high), the user and signature registers and the
// security cell are each a register kind with its own position-to-fuse map.
// The signature gives the programming voltage and the pulse widths and
// keeps an erase counter.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

// The JEDEC fuse of a register position (kinds 0 .. 3; a is the address or
// column index); none for a position that carries no fuse. sixOhTwo takes
// the longer architecture register and the later user fuses.
std::optional<std::uint32_t> Gal6001PositionFuse(int kind, int a, int position, bool sixOhTwo);
// The last position each kind shifts.
int Gal6001LastPosition(int kind, bool sixOhTwo);

void RegisterGal6001();

}  // namespace fennick
