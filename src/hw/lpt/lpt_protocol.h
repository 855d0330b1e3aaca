// The port protocol of the parallel-port programmers (models 0, 1 and 3):
// registers written and read in nibbles over the data and status lines, the
// programmer's timer, the bit stream of a logic download and the lines of the
// 93Cx6 identity EEPROM. The models differ only in where the timer prescaler
// and the EEPROM lines sit, which the callers pass in.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// Data-port byte during register access.
inline constexpr std::uint8_t kLptAddressPhase = 0x40;
inline constexpr std::uint8_t kLptHighPhase = 0x20;
inline constexpr std::uint8_t kLptReadRequest = 0x10;
// Status port.
inline constexpr std::uint8_t kLptTimerDone = 0x80;

inline constexpr int kLptTimerDivider = 16;
inline constexpr int kLptTimerCount = 17;
inline constexpr int kLogicBitsModel1 = 42416;
inline constexpr int kLogicBitsModel0 = 70704;  // models 0 and 3

// Every port access is followed by this busy loop (the "Port speed" setting).
void LptPace();
void LptWriteData(std::uint8_t value);
void LptWriteControl(std::uint8_t value);
std::uint8_t LptReadStatus();

void LptWrReg(int reg, int value);
int LptRdReg(int reg);

// The programmer's timer: one count of the time base (a, b) lasts
// a x b microseconds. The prescaler register is 18 on model 1, 19 on 0 and 3.
void LptTimeBase(int prescalerReg, int a, int b);
// Starts a wait of count counts and polls until the timer has run out; a
// programmer that does not report it within the time limit fails the link.
int LptTimerWait(int count, std::uint64_t countUs);
// Waits of the direct models, on the resting time base of 10 us counts.
int LptDelayUnits10us(std::uint32_t us);
int LptDelayMs(int prescalerReg, std::uint32_t ms);

// Sends a logic image: the start pulse on control bit 0, then the model's
// number of bits, least significant first. An image shorter than that is
// refused.
int LptSendLogicImage(std::span<const std::uint8_t> image, int bits);

// The identity EEPROM lines within register 13 of a model.
struct EepromLines {
    std::uint8_t di, cs, sk;
};
inline constexpr EepromLines kModel1Eeprom{0x01, 0x02, 0x04};
inline constexpr EepromLines kModel0Eeprom{0x10, 0x20, 0x40};

// Reads 64 words into bytes 0..127 (word w: byte 2w + 1 high, 2w low) with
// addrBits address bits; -1 when byte 0 is not the maker tag's first byte.
int LptEepRead(const EepromLines& lines, int addrBits, std::span<std::uint8_t> out);
// Erases or writes words first..last (16-bit organisation), addressed with
// the width of the chip the last good read found (10 bits until then).
void LptEepErase(const EepromLines& lines, int first, int last);
void LptEepWrite(const EepromLines& lines, int first, int last, std::span<const std::uint8_t> record);

// Back to the state before any programmer was seen (for tests).
void ResetLptProtocol();

}  // namespace fennick
