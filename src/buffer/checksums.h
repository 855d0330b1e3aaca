// The checksum of the device range of the buffer, shown after loads, reads and
// (on request) programming: a family's own device checksum where it has one,
// else the byte or word sum, with up to five CRCs beside it. The values are
// kept here; the main window shows them through the display callbacks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace fennick {

// Written by the operation's worker, read by the main window's labels.
extern std::atomic<std::uint32_t> ChkSumValue;
extern std::atomic<std::uint32_t> Crc16Value, CrcCcittValue, CrcXmodemValue, Crc32Value, CrcCvValue;
// Set by the main window's checksum button; while set, the value shown stays.
extern std::uint8_t ChecksumHeld;

// The kinds of ChecksumText and of the display's labels.
enum ChecksumKind : int { kSumKind = 0, kCrc16 = 1, kCrcCcitt = 2, kCrcXmodem = 3, kCrc32 = 4, kCrcCv = 5 };

// The families' own device checksums, one slot a function. app/ fills the
// slots of the families that are built; an empty slot means that its
// algorithms take the generic sum.
enum class DevSumSlot : int {
    PIC16C5x,
    PIC16F5x_404,
    PIC12C5xx_114,
    PIC16C7xx_111,
    PIC_112,
    PIC16F8xx_121,
    PIC17_113,
    Mcu_150,
    Mcu_151,
    PIC18F_350,
    PIC18F_381,
    PIC16F6xx_395,
    PIC16F8x_403,
    PIC16F8x_406,
    PIC18F_421,
    FuseMasked,
    DsPIC30F_450,
    PIC18FxxJ_451,
    PIC16F88x_460,
    PIC16F8x_463,
    STM8S103Fx,
    DsPIC33F_468,
    PIC16F193x_470,
    PIC24FxxKA_471,
    PicSumf,
    Pic18Fx,
    Count
};
using DevSumFn = std::function<std::uint32_t()>;
std::array<DevSumFn, static_cast<int>(DevSumSlot::Count)>& DevSumSlots();
// The slot of an algorithm number, or Count when it has none.
DevSumSlot DevSumSlotOf(std::uint32_t algo);
// The current algorithm's device checksum (chosen by SelDevSumFunc), or none.
extern DevSumFn DevSumFunc;

// What the checksums need from the main window: its menus and labels. Empty
// slots: nothing is shown.
struct ChecksumHooks {
    std::function<void()> DisableMenus;
    // The value labels by kind (kSumKind .. kCrcCv), and the five CRC captions.
    std::function<void(int kind, const std::string& text)> SetLabel;
    std::function<void(bool visible)> ShowCrcCaptions;
};
ChecksumHooks& ChkHooks();

// 1, 3 (user break) or -1 (a gang child, or the value is held).
int CalcChecksum(std::uint32_t start, std::uint32_t end);
// Bit 0: into the labels; bit 1: as log lines.
void ShowChecksums(int flags);
std::string ChecksumText(int kind, bool withPrefix);
void ShowCrcCopyLabels(bool visible);
bool SelDevSumFunc();
// Whether the current algorithm has a device checksum, without choosing it:
// the window asks while an operation on the worker may be computing one.
bool HasDevSum();
int CalcDevSum();
int CalcBufSum(std::uint32_t start, std::uint32_t end);
int CalcCrcs(std::uint32_t start, std::uint32_t end);
int CalcCrc(std::uint32_t start, std::uint32_t end, int kind, std::uint32_t& value);

// Values and slots back to their start (tests).
void ResetChecksums();

}  // namespace fennick
