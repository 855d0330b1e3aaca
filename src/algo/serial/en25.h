// EN25, EN35 and XM25 serial flash with OTP security sectors (algorithm
// 533): the OTP sector(s) reached in the OTP mode (0x3A ... 0x04), the status
// register whose meaning changes in that mode (OTP_LOCK), status register 4
// of the EN25Q80C, and the 4-byte and QPI switches around the main array.
#pragma once

#include <cstdint>
#include <vector>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoEN25 = 533;

void RegDevSEN25xxx(cSelDevSetup& setup);
void Init_SEN25xxxY2_533(int action);
AlgoRecord EN25Record();

// OTP geometry of the current device: size, sector addresses and erase
// command (size 0: no OTP).
struct EN25Otp {
    std::uint32_t size = 0;
    std::vector<std::uint32_t> sectors;  // one, or three of 512 bytes
    std::uint8_t eraseCmd = 0x20;
};
EN25Otp EN25OtpOfCurrent();

// The same family on the multi-line class, with a layout code a row
// (algorithm 551).
inline constexpr int kAlgoEN25x2 = 551;
void RegDevSEN25xx2(cSelDevSetup& setup);
void Init_SEN25xx2Y2_551(int action);
AlgoRecord EN25x2Record();

}  // namespace fennick
