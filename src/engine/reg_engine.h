// The parallel-memory register engine of the USB programmers: address and
// data writes, timed pulse commands, the supply sequence of a parallel
// memory, its ROM read-back, and the identifier reads of EPROMs and flash
// memories built on them.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

// Register numbers of the engine.
namespace reg {
inline constexpr int kDataLo = 1, kDataHi = 2, kCtl3 = 3, kCtl4 = 4, kCtl5 = 5;
inline constexpr int kAddr24 = 7, kAddr0 = 8, kAddr8 = 9, kAddr16 = 10;
inline constexpr int kSetup = 11, kPulseValue = 12, kPulseCmd = 13, kScheme = 14;
}  // namespace reg

// The socket scheme written to register 14 is SchNo (hw/hw_func.h).

void SetAddr32(std::uint32_t addr);
void WrAddr16Data8(std::uint32_t addr, std::uint8_t data);
void WrAddr32Data8(std::uint32_t addr, std::uint8_t data);
void WrAddr16Data16(std::uint32_t addr, std::uint16_t data);
void WrAddr32Data16(std::uint32_t addr, std::uint16_t data);
void SetHiAddrLatch(std::uint32_t addr);

void PulseE0(std::uint32_t us);
void PulseC4(std::uint32_t us);
void PulseC8(std::uint32_t us);
void PulseD0(std::uint32_t us);
// Kind 128: command 0xC2, else 0xC1; the value is pgm_d.
void PulseWrData(int kind, std::uint32_t us);
// Pulses until the polling status is good; 1, -1 after tries, or the
// progress result (3) with the flag.
int PulseUntilPoll(int kind, int tries, bool progress);

// The programming supply at pg.Vpp (none when it is 0).
void VppOnOff(int on);
void PowerOnPar();
void PowerOffPar();
// ROM read-back of 512 bytes: 1 when bit 0 of the first word equals value,
// else -1 (also when the transfer failed).
int RdRomBit0Is(int value);

// Identifier reads: IdRd (manufacturer) and IdRd2 (device), masked to 8 bits
// for devices of 8 bits or less. 1, or -1 when the transfer failed or (the
// signature read) the socket scheme has no A9 pin; nothing is powered then.
int ReadIdJedec();
int ReadIdJedecX16();
int ReadIdIntel();
int ReadIdSig();
// The A9 socket pin of the signature read, if the scheme has one.
int SigA9Pin(int dataWidth, int scheme);

}  // namespace fennick
