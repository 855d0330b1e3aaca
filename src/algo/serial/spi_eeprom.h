// Byte-alterable SPI memories on the USB programmers: CAT25Cxx-type EEPROMs
// (algorithm 532), M95xxx EEPROMs with identification page (561), MB85RS-type
// FRAM (562) and X25-type EEPROMs (534). One driver on the serial-flash frame
// over a table of the four families: no erase, pages always written, and
// parts of 512 bytes or less addressed in one byte with address bit 8 carried
// in the instruction.
#pragma once

#include <cstdint>

#include "core/sv_fields.h"
#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoC25 = 532;
inline constexpr int kAlgoM95 = 561;
inline constexpr int kAlgoMB85 = 562;
inline constexpr int kAlgoX25 = 534;

// Status-register images in the settings record (the area masks are
// svAreaMask532/561/562 and svSX25Mask; 534's register is svSX25Status).
inline constexpr SvField<std::uint8_t> svC25Status{17461};
inline constexpr SvField<std::uint8_t> svM95Status{17786};
inline constexpr SvField<std::uint8_t> svMB85Status{17796};

// Catalogue rows of the three families with device tables (534 takes its
// devices from the device list).
void RegDevSC25Cxx(cSelDevSetup& setup);
void RegDevSM95xxx(cSelDevSetup& setup);
void RegDevSMB85xx(cSelDevSetup& setup);

// Option set-up: register description and area names of the current device;
// action 1 also writes the option defaults.
void Init_SC25CxxY2_532(int action);
void Init_SM95xxx_561(int action);
void Init_SMB85xx_562(int action);
// 534: names only; the option dispatcher keeps its mask and register byte.
void Init_SX25xxxY2_534();

// Per-operation set-up (power, clock, address width, status unlock).
int Prepare_SC25CxxY2_532(int op);
int Prepare_SM95xxx_561(int op);
int Prepare_SMB85xx_562(int op);
int Prepare_SX25xxxY2_534(int op);

int Read_SC25CxxY2_532(int type);
int Program_SC25CxxY2_532();
int Read_SM95xxx_561(int type);
int Program_SM95xxx_561();
int ReadId_SMB85xx_562();
int Read_SMB85xx_562(int type);
int Program_SMB85xx_562();
int Read_SX25xxxY2_534(int type);
int Program_SX25xxxY2_534();

// The record of the USB table for one of the four algorithms.
AlgoRecord SpiEepromRecord(int algo);

// The port the families drive (tests put a fake here; null: the programmer's).
void UseSpiEepromPort(FlashPort* port);

// Fields of the 561/562 feature word (family field B).
struct SpiEeFeatures {
    int srLayout;   // 0 none, 1, 2
    bool idPage;    // identification page present
    bool idLock;    // its lock present
    int addrBytes;  // 561 only: 1, 2 or 3
};
SpiEeFeatures DecodeSpiEeFeatures(std::uint32_t word);

}  // namespace fennick
