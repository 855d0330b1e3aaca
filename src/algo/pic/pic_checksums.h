// Device checksums of the classic PIC families over the buffer (word view),
// and their installation in the checksum slots.
#pragma once

#include <cstdint>

namespace fennick {

std::uint32_t SumPIC16C5x();
std::uint32_t SumPIC16F5x_404();
std::uint32_t SumPIC12C5xx_114();
std::uint32_t SumPIC16C7xx_111();
std::uint32_t SumPIC_112();
std::uint32_t SumPIC16F8xx_121();
std::uint32_t SumPIC17_113();
std::uint32_t SumPIC16F6xx_395();
std::uint32_t SumPIC16F8x_403();
std::uint32_t SumPIC16F8x_406();
std::uint32_t SumPIC16F88x_460();
std::uint32_t SumPIC16F8x_463();
std::uint32_t SumPIC16F193x_470();
std::uint32_t SumDsPIC30F_450();
std::uint32_t SumDsPIC33F_468();
std::uint32_t SumPIC24FxxKA_471();

void InstallPicChecksums();

}  // namespace fennick
