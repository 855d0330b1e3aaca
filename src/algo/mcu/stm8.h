// STM8S (algorithm 467) and STM8L (algorithm 522) operations, their device
// checksum and the option-byte area of the buffer that their option dialogs
// edit.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoStm8S = 467;
inline constexpr int kAlgoStm8L = 522;
// Buffer page of the option bytes: option byte k is 16-bit word k.
inline constexpr std::uint32_t kStm8OptionPage = 0xF80000;

int Stm8ReadId(int algo);
int Stm8Read(int algo, int type);
int Stm8Program(int algo);
int Stm8Erase(int algo);
int Stm8Security(int algo);
std::uint32_t SumSTM8S103Fx();

// Records of both algorithms and the checksum slot.
void RegisterStm8();

}  // namespace fennick
