// 87LPC76x one-time-programmable 8051 parts in their serial programming
// mode: one data and one clock line, the programming voltage on RST for the
// whole operation, a command byte before every access. Code memory, a 32-byte
// area at FCE0h..FCFFh and the user configuration bytes UCFG0 and UCFG1 at
// FD00h and FD01h, all at their device addresses in the buffer; the three
// areas also go into saved Intel-hex files.
#pragma once

#include <cstdint>

namespace fennick {

class TextFileOut;

inline constexpr int kAlgo87LPC76x = 189;

// The part's serial commands, each one byte.
inline constexpr std::uint8_t kLpc76xLoadData = 2;   // + the data byte to program
inline constexpr std::uint8_t kLpc76xRead = 4;       // + eight bits from the part
inline constexpr std::uint8_t kLpc76xNext = 6;       // address + 1
inline constexpr std::uint8_t kLpc76xAddrLow = 8;    // + address bits 0..7
inline constexpr std::uint8_t kLpc76xAddrHigh = 10;  // + address bits 8..15
inline constexpr std::uint8_t kLpc76xPulseOn = 12;
inline constexpr std::uint8_t kLpc76xPulseOff = 14;

// Device areas beside the code memory.
inline constexpr std::uint32_t kLpc76xAreaFirst = 0xFCE0, kLpc76xAreaLast = 0xFCFF;
inline constexpr std::uint32_t kLpc76xUcfg0 = 0xFD00, kLpc76xUcfg1 = 0xFD01;
inline constexpr std::uint32_t kLpc76xSig0 = 0xFC30, kLpc76xSig1 = 0xFC31, kLpc76xSig2 = 0xFC60;

struct LsbTwoWire;

// The address commands over a link; the high byte goes only when it differs
// from highByte (-1: none sent yet in this operation), which keeps it.
void Lpc76xSetAddr(const LsbTwoWire& link, int& highByte, std::uint32_t address);
// pgm_d loaded and the programming pulse held for widthUs.
void Lpc76xPulseByte(const LsbTwoWire& link, std::uint32_t widthUs);
// The power-up of every operation (op 1 programs at pg.Vccp): the
// programming voltage on RST for reads too.
void Lpc76xPowerUp(int op);

void Register87LPC76x();

// The three extra Intel-hex records: FCE0h..FCEFh, FCF0h..FCFFh and the two
// configuration bytes. False when a write failed.
bool SaveHex87LPC76x_189(TextFileOut& out);

}  // namespace fennick
