// The ATmega families programmed by the high-voltage parallel protocol: the
// data-file parts of the classic ATmega record (153), and the ATmega8/48/88/
// 168/328P record of the USB models (577) with its own device table and
// operation areas. Their operation entries, the routine behind the fuse
// dialog's Read button and the fuse record of each part group.
#pragma once

#include <cstdint>
#include <optional>

#include "algo/mcu/avr_hvpp.h"

namespace fennick {

inline constexpr int kAlgoMega153 = 153;
inline constexpr int kAlgoMega577 = 577;

// The fuse record of a group of parts (SubAlgo of the classic record): which
// fuse bytes it has, the bits Program and Verify compare, and the setting
// that holds the user's value.
struct MegaFuseRecord {
    bool high = false, ext = false;
    std::uint32_t mask = 0;
    std::uint32_t orValue = 0;  // bits always programmed erased (1)
    bool wide = true;           // 32-bit setting; else 16-bit
    std::uint32_t offset = 0;   // the setting's place in the settings record
};
std::optional<MegaFuseRecord> MegaFuseRecordOf(int subAlgo);
std::uint32_t MegaFuseSetting(const MegaFuseRecord& r);
void StoreMegaFuseSetting(const MegaFuseRecord& r, std::uint32_t value);

// Classic record.
int RdId_153();
int RdMEGA163(int type);
int Pgm_153();
int Era_153();
int Sec_153();
// Read button of the fuse dialog: fuses and lock bits into their settings.
int RdFuseBitsMega();
// The part's fuse bytes as shipped, where known (low byte in bits 0-7, high
// in 8-15, extended in 16-23).
std::optional<std::uint32_t> MegaFactoryFuses153();
// A settings record that was never set up for the current part (its fuse
// setting reads 0) takes the part's factory fuses and, when the lock setting
// is 0 as well, no lock bits. Settings the user chose stay as they are.
void SetUpMega153Defaults();

// EEPROM bytes of the current part under the classic record (by SubAlgo1;
// 0 past the table).
std::uint32_t MegaEepromBytes153();

// USB record.
int RdId_577();
int Rd_577(int type);
int Pgm_577();
int Era_577();
int Sec_577();
// Option initialiser (1 defaults, 2 load, 3 store): areas and defaults;
// returns the number of areas.
int Init_ATmega328_577(int action);
// Area bits of the USB record's mask for the current part.
struct Mega577Areas {
    std::uint32_t flash = 1, eeprom = 0, fuses = 0;
};
Mega577Areas Mega577AreaBits();
// EEPROM bytes of the current part under the USB record (by its group; 0
// past the table).
std::uint32_t MegaEepromBytes577();

void RegisterAvrFamilies();

}  // namespace fennick
