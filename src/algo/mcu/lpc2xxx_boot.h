// LPC2xxx ARM7 parts with 128 KB of flash (algorithm 512 of the USB table).
// Each operation resets the chip into its on-chip boot loader, types a fixed
// dialogue into the loader's serial port (transmit only, nothing is read
// back), which stores a small bus loader in the chip's RAM and starts it;
// the host then talks to that loader over an 8-bit bus with a frame line and
// a strobe: prepare sectors, copy RAM to flash, erase sectors, part
// identification, and a stream of the flash for reading.
//
// The bus loader is a data-file item. The dialogue's UU-encoded lines and
// its sum line are computed from the item as it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick {

inline constexpr int kAlgoLpc2xxx = 512;
// The data-file item of the RAM bus loader, and its length.
inline constexpr int kItemLpc2xxxLoader = 6512;
inline constexpr std::size_t kLpc2xxxLoaderBytes = 720;

// The lines typed into the boot loader for a loader image, in order, each
// with the wait after it in microseconds; every line but the first ends in
// CR LF when sent.
struct Lpc2xxxLine {
    std::string text;
    std::uint32_t waitUs;
};
std::vector<Lpc2xxxLine> Lpc2xxxDialogue(const std::vector<std::uint8_t>& loader);
// One UU-encoded line of up to 45 bytes: the length character, then four
// characters for every three bytes (a zero sextet as the grave accent).
std::string Lpc2xxxUuLine(const std::uint8_t* bytes, std::size_t n);

// The flash sectors: 8 of 4 KB, then 3 of 32 KB.
inline constexpr int kLpc2xxxSectors = 11;
std::uint32_t Lpc2xxxSectorBlocks(int sector);  // 1 KB blocks

int InitLpc2xxx();
int RdIdLpc2xxx();
int RdLpc2xxx(int type);
int PgmLpc2xxx();
int EraLpc2xxx();
// Sets the word at 14h so that the eight vector words 00h-1Ch add up to 0.
void SetAutoRunSumLpc2xxx();

void RegisterLpc2xxxBoot();

}  // namespace fennick
