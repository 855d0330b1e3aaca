// Rewriting the firmware of the small PIC controller on the third-generation
// programmers (models 8 and 9) through the programmer itself: the image comes
// from the edition data file as Intel-hex text and is programmed by
// in-circuit serial programming over two lines of the controller port
// (register 30): bit 0 clock, bit 1 data level, bit 2 data driven. Command 31
// samples the data line into the programmer's shift register, which a
// command read of register 58 returns.
//
// The image is read into memory of its own: the device buffer and the files
// of the user stay as they are. Every message goes to the debug trace.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kControllerFirmwareItem = 4000;
inline constexpr std::size_t kControllerFirmwareMaxSize = 3000;  // this size and more is refused
inline constexpr std::uint16_t kControllerDeviceId = 0x1400;
inline constexpr int kControllerProgramWords = 4096;
inline constexpr int kControllerConfigWord = 0x2007;

// The controller's memory as 16-bit words (word a at byte address 2a of the
// hex text): program words 0..4095, the configuration word at 0x2007, data
// memory from 0x2100. Unwritten words are 0xFFFF.
struct ControllerImage {
    std::vector<std::uint16_t> words = std::vector<std::uint16_t>(0x8000, 0xFFFF);
};

// Reads the item's Intel-hex text (a stand-in's mark line is passed over): 1,
// or -1 with its trace line.
int PicLoadHex(std::span<const std::uint8_t> item, ControllerImage& image);

// The steps; each leaves programming mode at its end. 1 or -1.
int PicReadIds();
int PicBulkErase();
// mode 0 blank check, 2 store into image, 3 verify against image.
int PicReadAll(int mode, ControllerImage& image);
int PicProgAll(const ControllerImage& image);
// Mode 0 / 2 / 3 judgement of one word read at address a.
int PicCheckWord(int a, std::uint16_t data, int mode, ControllerImage& image);

// The whole update: load, identify, erase, blank check, program, verify. 1, or
// the result of the first failing step.
int PgmPicFw();

// The register-30 shadow back to 0 (tests).
void ResetControllerPort();

}  // namespace fennick
