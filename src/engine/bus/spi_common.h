// What the two serial-flash engines share: the byte engine's read, the
// bit-banged read with its sample decoding, the 32-bit register writes, the
// bit-banged power latches, the second supply and the one status poll.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

inline constexpr std::uint32_t kPollDelay = 1800;  // delay units between two status reads

// Raises an odd n to even, writes the length (116, three bytes) and the start
// (117), and fetches the bytes into the read-back buffer. 1 or -1.
int EngineRead(int n);
// Reads n bytes as pin samples (width 1 or 4 lines) and decodes them over the
// start of the read-back buffer. 1 or -1.
int BitBangRead(int n, int width, std::uint16_t dataInMask, int skip = 0);
// One byte from the sample words of one byte.
unsigned DecodeSamples(std::span<const std::uint8_t> samples, int width, std::uint16_t dataInMask);
// A 32-bit value as four writes of one register, least significant first.
void WriteWord32(int reg, std::uint32_t value);
// Latches 3, 4, 5 around switching the supply on, as the bit-banged logic wants.
void BitBangPowerUp(int vccp);
void BitBangPowerDownLatches();
// The second supply of a package: level on channel 2 and its pin switched.
void SecondSupply(int on, int level, int packagePins);
// True once a transfer of the step has failed.
bool HwLinkDown();
// time / 2 + 1 status reads, kPollDelay apart, until status AND mask is 0:
// 1 ready, -1 time-out or failed read, 3 aborted (progress only). With trace
// the ready try and status go to the debug trace.
int PollReady(std::uint32_t time, int progress, std::uint8_t mask, const std::function<int()>& readStatus,
              bool trace = true);
// Progress step of the serial engines: 1/128 of the device, never 0.
std::uint32_t SpiAddrMod(std::uint32_t size);

}  // namespace fennick
