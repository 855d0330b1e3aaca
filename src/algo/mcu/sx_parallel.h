// SX microcontrollers (algorithm 462) in their parallel programming mode:
// 12-bit program words, the FUSE and FUSEX configuration words, the device
// word and the 16-word user ID region behind program memory. The
// configuration words and the ID region sit above the code in the buffer and
// go into Intel-hex files after the data records.
#pragma once

#include <cstdint>

namespace fennick {

class TextFileOut;

inline constexpr int kAlgoSx = 462;

// Buffer words of the areas behind program memory.
inline constexpr std::uint32_t kSxIdWord = 0x1000;  // 16 user ID words
inline constexpr std::uint32_t kSxIdWords = 16;
inline constexpr std::uint32_t kSxFuseWord = 0x1010;
inline constexpr std::uint32_t kSxFuseXWord = 0x1011;

int RdId_462();
int Rd_462(int type);
int Pgm_462();
int Era_462();
int RdFuse_462();
int RdFuseX_462();
int PgmFuse_462();
int PgmFuseX_462();
// Both configuration words, for the option dialog and the Security slot.
int RdFuseSX_462();
int PgmFuseSX_462();
// The hex records of the ID region and the two configuration words.
bool SaveHexSX_462(TextFileOut& out);

// The buffer's configuration words (the 12 bits the chip has).
std::uint16_t SxBufferWord(std::uint32_t word);
void SetSxBufferWord(std::uint32_t word, std::uint16_t value);

void RegisterSxParallel();

}  // namespace fennick
