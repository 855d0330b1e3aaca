// ST62 EPROM and OTP microcontrollers (algorithms 180 and 587) over their clocked
// serial programming interface: the synchronisation handshake, program
// memory and data EEPROM in 64-byte blocks, and the option bytes, whose
// values live in the settings record and are edited by the ST62 option
// dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "core/sv_fields.h"

namespace fennick {

inline constexpr int kAlgoSt62 = 180;
inline constexpr int kAlgoSt62Usb = 587;  // the USB models' record: parameters from the device name

// SubAlgo1 of the parts without option bytes.
inline constexpr int kSt62NoOptions = 99;

// One row of the parameter table, by SubAlgo: program memory from start up to
// end (exclusive; the data EEPROM, where there is one, begins there), the
// socket pins of the six programming lines, and the levels that stand for a
// 1 bit (L1 XOR 1) and a 0 bit (L0) on SDO.
struct St62Params {
    std::uint32_t start, end;
    int sck, rst, sdo, mode, sdi, aux;
    int l1, l0;
};
std::optional<St62Params> St62ParamsOf(int subAlgo);
// Data EEPROM bytes of a SubAlgo (0: none).
int St62EepromSize(int subAlgo);
// Addresses that are neither programmed nor compared (the test area).
bool St62Reserved(std::uint32_t addr, int subAlgo);

int Rd_ST62xx_180(int type);
int Pgm_ST62xx_180();
int PgmOpt_ST62xx_180();
int Rd_ST62xx_587(int type);
int Pgm_ST62xx_587();
int PgmOpt_ST62xx_587();

void RegisterSt62();

}  // namespace fennick
