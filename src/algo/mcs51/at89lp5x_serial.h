// AT89LP51 and AT89LP52 through their serial programming interface on the USB
// models: clock, data in, data out, reset and enable lines, the programmer's
// clock generator on the crystal input. Four areas: code, data memory (256
// bytes), the user configuration fuses and the user signature array (256
// bytes at buffer address 10100h). The fuses and lock bytes to program follow
// the two settings fields; a read of the fuse area brings the chip's fuses
// back into them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoAT89LP5x = 581;

// The family's context: pins, the bytes to program and those last read.
class cAT89LPx {
public:
    std::uint8_t PinClkGen = 0, PinRst = 0, PinEnable = 0, PinSck = 0, PinMosi = 0, PinMiso = 0;
    std::array<std::uint8_t, 10> dFuses{};
    std::array<std::uint8_t, 3> dLockBits{};
    std::uint16_t DataSize = 256, SigSize = 256, FuseCount = 10;
    std::int32_t PollTries = 5, EraPollTries = 30;
    std::array<std::uint8_t, 10> FusesRd{};
    std::array<std::uint8_t, 3> LockBitsRd{};
    std::uint16_t AreaCode = 1, AreaData = 0, AreaFuses = 0, AreaSig = 0;

    void Clock();
    void SendByte(std::uint8_t byte);
    void QueueRdByte();
    void SendWord(std::uint16_t value);
    // 1, or -1 when the transfer failed.
    int CmdRead(std::uint8_t opcode, std::uint16_t address, std::span<std::uint8_t> destination);
    void CmdWrite(std::uint8_t opcode, std::uint16_t address, std::span<const std::uint8_t> data);
    int Pollingf(int tries);
    int CmdWritePoll(std::uint8_t opcode, std::uint16_t address, std::span<const std::uint8_t> data, int tries);
    int ReadSignature();
    void PowerOff();
    // Pins and supplies; -1 (before any supply) for a package it has no pins for.
    int Init(int type);
    void FusesToSettings();
};

extern cAT89LPx AT89LPx;

// Record 581.
int IdAT89LP5x_581();
int RdAT89LP5x_581(int type);
int PgmAT89LP5x_581();
int EraAT89LP5x_581();
int SecAT89LP5x_581();

// Option initialiser (1 defaults, 2 load, 3 store): areas and the bytes to
// program; returns the number of areas.
int Init_AT89LP5x_581(int action);
// The bytes to program from the two settings fields (also after the option
// dialog's OK).
void SetFusesAT89LP5x(cAT89LPx& context);

void RegDevAT89LP5x(cSelDevSetup& setup);
void RegisterAT89LP5xSerial();

}  // namespace fennick
