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
#include <vector>

#include "buffer/file_device.h"

namespace fennick {

inline constexpr std::uint32_t kBufPageSize = 65536;
inline constexpr std::uint32_t kBufOverhang = 16384;
inline constexpr std::uint32_t kBufWindowSize = kBufPageSize + kBufOverhang;  // 81,920
// Addresses stay below 2 GB: swap-file offsets are page * 65,536.
inline constexpr std::uint64_t kBufAddressLimit = 0x80000000u;
inline constexpr int kBufMaxPages = static_cast<int>(kBufAddressLimit / kBufPageSize);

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
extern std::uint16_t* OptBuf16;
extern std::uint8_t EncTable[128];

// Start-up and exit. AllocBuffers returns 1, or -1 after the failure box.
int AllocBuffers();
void FreeBuffers();

// Page selection: 1, or -1 (logged) for an address at or above 2 GB or when
// the swap file could not be written. Selecting the page in the window costs
// no I/O; a window that holds changes is written back before it moves, so
// NoSave (the read-only sweeps) is the same call.
int SetBufPage(std::uint32_t address);
// Some callers pass a second argument; it has no meaning.
inline int SetBufPage(std::uint32_t address, int /*unused*/) { return SetBufPage(address); }
int SetBufPageNoSave(std::uint32_t address);
// Writes the window back when it holds changes (before the swap file is read
// by another process); 1 or -1.
int FlushBufWindow();
// Reads the window of BufPage again from the swap file, dropping what it held;
// 1 or -1. (A gang child's selection of its window's page does this by itself
// once the parent has written the file.)
int ReloadBufWindow();
std::uint8_t ReadBufByte(std::uint32_t address);

// Whole-image operations.
int FillBuf(std::uint32_t start, std::uint32_t end, std::uint8_t value);
void FillBufRandom();
int SumBuf(std::uint32_t start, std::uint32_t count);
long long FindBufPattern(std::uint32_t address, int backward, const std::string& hexText);
int LoadBinFile(const std::string& fileName, std::uint64_t fileOffset, std::uint32_t bufAddress);
int SaveBinFile(const std::string& fileName, std::uint32_t start, std::uint32_t end);

// Buffer byte access by absolute address (selects the page).
std::uint8_t GetBufByte(std::uint32_t address);
void SetBufByte(std::uint32_t address, std::uint8_t value);
// The fuse-map view of the window, not paged: fuse n is bit n mod 8 of
// Buffer8[n / 8], least significant first; the window holds 655,360 fuses.
inline constexpr std::uint32_t kBufWindowFuses = kBufWindowSize * 8;
int GetBufBit(std::uint32_t bit);
void SetBufBit(std::uint32_t bit, int value);

// Moves the window to the next page (loops that run off the window's end).
int NextBufPage();
int NextBufPageIf(int flag);

void SeedRandom();
std::uint32_t RandomBelow(std::uint32_t n);

// Calls up the layer order, filled by app/ at start-up. An empty slot: no
// device (nothing is added to a save range) / nothing to update.
struct BufferHooks {
    std::function<FileDevice()> CurrentDevice;
    // NextBufPage: the running loop wraps its cell index to the page and
    // counts the bank.
    std::function<void()> OnNextBufPage;
};
BufferHooks& BufHooks();

// The compare and transfer buffer: a block read lands here before its bytes
// go through the data steps.
inline constexpr std::size_t kCmpBufSize = 0x110001;
extern std::vector<std::uint8_t> CmpBuf;

}  // namespace fennick
