// The single-wire debug link of the STM8 microcontrollers: pin roles by
// package, power-up, link entry, the SRST/ROTF/WOTF frames as the
// programmer's bit engine sends them, the unlock of program and data memory,
// the end-of-programming poll and the power-down. The S and L lines differ
// only in the values of a SwimVariant row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

struct SwimVariant {
    int algo;
    std::uint32_t eepromBase;
    std::uint32_t cr2;   // FLASH_CR2
    std::uint32_t ncr2;  // FLASH_NCR2, 0: the line has none
    std::uint32_t pukr, dukr, iapsr;
    bool twentyEightPin;  // 28-pin packages take the 20-pin roles
    bool traceEntryFailure;
    // EEPROM bytes by SubAlgo1; a value past the list takes `otherEeprom`.
    std::span<const std::uint16_t> eepromBySubAlgo1;
    std::uint16_t otherEeprom;
};

inline constexpr std::uint32_t kSwimCsr = 0x7F80;
inline constexpr std::uint32_t kStm8OptionBase = 0x4800;
inline constexpr std::uint32_t kStm8FlashBase = 0x8000;

enum class SwimCmd { Srst = 0, Rotf = 1, Wotf = 2 };

// One connection: the variables that every Stm8Init rewrites.
struct SwimLink {
    const SwimVariant* v = nullptr;
    int SwimPin = 0, RstPin = 0, FloatPin = 0, EnPin = 2, SchNo = 0;
    std::uint32_t EepromSize = 0;
    int Vccp = 0;  // supply of the operation, 0.1 V

    // Pin roles of the current package; false (with "Wrong setting!" logged)
    // when the package has none, before anything is switched.
    bool PinsOfPackage();
    // The pin roles and a block size that fits a frame; false (logged)
    // before anything is switched.
    bool Usable();
    // Start of one operation (1 program, 5 erase, 2 read and ReadId, others
    // as the read type): 1, or -1 with "SYNC Fail." logged.
    int Stm8Init(int type);
    int SwimEnter();
    void SwimReenter();
    void SwimSendCmd(SwimCmd cmd);
    void SwimSendByte(std::uint8_t byte);
    // Queues one receive; the byte comes with the next execute.
    void SwimRecvByte();
    int SwimWrite1(std::uint32_t address, std::uint8_t byte);
    int SwimRead1(std::uint32_t address);
    // Block frames of `n` bytes (at most 255).
    void WriteBlockHeader(std::uint32_t address, int n);
    int ReadBlock(std::uint32_t address, int n, std::vector<std::uint8_t>& out);
    void WriteCr2(std::uint8_t value);
    int Stm8PollEop();
    void SwimPowerOff();
};

// The value of the current read-back entry: the low byte of a two-byte entry.
std::uint32_t Stm8RdValue();

}  // namespace fennick
