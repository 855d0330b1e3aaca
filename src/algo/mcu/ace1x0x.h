// ACE1x0x microcontrollers (algorithm 338): a 12-V pulse on the load pin puts
// the part into its programming mode, which then takes 32-bit command words
// (opcode, address, data) on a clocked serial line. Reads are pipelined: the
// byte a read word asks for comes out during the next word. The part has a
// code area, a data EEPROM and the initialisation register IR1 at 0BBh,
// which the option dialog edits in the buffer and the security operation
// programs.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoAce1x0x = 338;
inline constexpr std::uint32_t kAce1x0xIr1Addr = 0xBB;

// Areas of the address map.
enum Ace1x0xArea : int { kAceDataEeprom = 0, kAceCode = 1, kAceSkipped = 3 };

// The area of an address for a SubAlgo (0: code from 2048, 1: code from
// 3072, others: data EEPROM only).
int Ace1x0xAreaOf(std::uint32_t addr, int subAlgo);

// The command words.
void Clock_338(int d);
int WrCmd_338(std::uint32_t word);
void RdCmd_338(std::uint32_t word, bool sample);
std::uint32_t GetBits_338();
int AreaOf_338(std::uint32_t addr);
int SelAddr_338(std::uint32_t addr);

int Rd_338(int type);
int Pgm_338();
int SecACE1x0x();

void RegisterAce1x0x();

}  // namespace fennick
