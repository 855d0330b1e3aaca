// PSD3xx programmable peripherals (algorithms 150 and 151): the EPROM and
// the three configuration areas kept in EPROM cells - the programmable
// address decoder (PAD), the port configuration (PORT) and the configuration
// register bytes (ACR) - each selected by an area code, and the security
// bit. The buffer holds the areas behind the EPROM; the device checksum sums
// them as users have it on record.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

inline constexpr int kAlgoPsd32K = 150;
inline constexpr int kAlgoPsd64K = 151;

// Buffer layout of one algorithm.
struct PsdLayout {
    std::uint32_t epromEnd;          // last EPROM address
    std::uint32_t pad, padRows;      // PAD: buffer address, rows of 16 bytes
    int padWideBytes;                // bytes 0..n-1 of a row have mask 07h, the rest 03h
    std::uint32_t acr, port;         // buffer addresses
    int portBytes, portNarrow;       // PORT bytes, of which the last portNarrow have mask 07h
};
const PsdLayout& PsdLayoutOf(int algo);
// Mask and blank value of ACR byte i by algorithm and SubAlgo.
std::uint8_t PsdAcrMask(int algo, int subAlgo, int i);
std::uint8_t PsdAcrBlank(int algo, int subAlgo, int i);

// Value XOR mask, in place.
void XorDword(std::uint32_t& value, std::uint32_t mask);

// Parallel-port models: one routine reads (types 0, 2, 3, 4) and programs (1).
int RdPgm_Psd_150(int type);
int RdPgm_Psd_151(int type);
int Sec_Psd_150();
int Sec_Psd_151();
// USB models.
int RdEPROM_150(int type);
int RdEPROM_151(int type);
int Pgm_Psd_150();
int Pgm_Psd_151();
int SecUsb_Psd_150();
int SecUsb_Psd_151();
std::uint32_t SumMcu_150();
std::uint32_t SumMcu_151();

void RegisterPsd3xx();

}  // namespace fennick
