// The maker's registers of a simulated MX25-type part, for tests that look at
// or preset them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {

struct Mx25View {
    std::uint8_t *sr, *cr, *cr2, *sec;
    std::uint16_t* lock;
    std::uint32_t* fastBoot;
    std::uint64_t* password;
    std::vector<std::uint8_t>* spb;  // one byte a sector, non-zero protected
    std::vector<std::uint8_t>* otp;
};
// Null for any chip that is not an MX25-type part.
const Mx25View* ViewMx25(SpiNorFlash& chip);

}  // namespace fennick::sim
