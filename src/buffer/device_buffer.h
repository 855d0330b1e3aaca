// The device buffer: the data image that is loaded from files, edited,
// programmed into a chip or read back from one. The image lives in a swap file
// of 64 KB pages; algorithms, loops and editors reach it through the window of
// the current page (plus the first 16 KB of the next), after SetBufPage.
// Whole-image work (fill, sum, search, binary load and save) runs on the image
// directly, in 64 KB chunks, with progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fennick {

inline constexpr std::uint32_t kBufPageSize = 65536;
inline constexpr std::uint32_t kBufOverhang = 16384;
inline constexpr std::uint32_t kBufWindowSize = kBufPageSize + kBufOverhang;  // 81,920

// The window: byte, 16-bit and 32-bit views of the same memory. After
// SetBufPage(a) the byte of address a is Buffer8[a & 0xFFFF].
extern std::uint8_t* Buffer8;
extern std::uint16_t* Buffer16;
extern std::uint32_t* Buffer32;

extern int BufPage;     // page now in the window
extern int BufPageCnt;  // pages present; the buffer is BufPageCnt * 64 KB
extern std::uint32_t BufLastAddr;

// Device and buffer ranges of the current operation, set by device selection.
extern std::uint32_t ChipStart, ChipEnd, BufStart, BufEnd;
extern std::uint32_t LoadFileOffset, LoadBufStart, SaveBufStart, SaveBufEnd;

// Device option area (4 KB) and the 128-byte encryption table.
extern std::uint8_t OptBuf8[4097];
extern std::uint8_t EncTable[128];

// Start-up and exit. AllocBuffers returns 1, or -1 after the failure box.
int AllocBuffers();
void FreeBuffers();

// Page selection. Both return 1; NoSave does not write the window back.
int SetBufPage(std::uint32_t address);
int SetBufPageNoSave(std::uint32_t address);
std::uint8_t ReadBufByte(std::uint32_t address);

// Whole-image operations.
int FillBuf(std::uint32_t start, std::uint32_t end, std::uint8_t value);
void FillBufRandom();
int SumBuf(std::uint32_t start, std::uint32_t count);
long long FindBufPattern(std::uint32_t address, int backward, const std::string& hexText);
int LoadBinFile(const std::string& fileName, std::uint64_t fileOffset, std::uint32_t bufAddress);
int SaveBinFile(const std::string& fileName, std::uint32_t start, std::uint32_t end);

// Buffer byte and fuse-bit access by absolute address (selects the page).
std::uint8_t GetBufByte(std::uint32_t address);
void SetBufByte(std::uint32_t address, std::uint8_t value);
int GetBufBit(std::uint32_t bit);
void SetBufBit(std::uint32_t bit, int value);

// Moves the window to the next page (loops that run off the window's end).
int NextBufPage();
int NextBufPageIf(int flag);

void SeedRandom();
std::uint32_t RandomBelow(std::uint32_t n);

}  // namespace fennick
