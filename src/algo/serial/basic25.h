// Small 25-series serial flash families with one or two status registers and
// no further protection areas: M25P (531), Pm25LV/LD/LQ/WD (537), A25L (528),
// A25LQ (529), the AT25-type EEPROM and flash (527), SST25WF (526), S26VF016
// (435), SST25VF020B (525) and SST26VF0x0A (564). They share one set-up,
// main-array walk and status-register handling; a table row gives each
// family's constants and the few rules that set them apart.
#pragma once

#include <cstdint>
#include <span>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;
class FlashPort;

inline constexpr int kAlgoM25P = 531;
inline constexpr int kAlgoPm25 = 537;
inline constexpr int kAlgoA25L = 528;
inline constexpr int kAlgoA25LQ = 529;
inline constexpr int kAlgoAT25 = 527;
inline constexpr int kAlgoSST25WF = 526;
inline constexpr int kAlgoS26VF016 = 435;
inline constexpr int kAlgoSST25VF = 525;
inline constexpr int kAlgoSST26VF0x0 = 564;

// Records of the USB table, one an algorithm above.
AlgoRecord Basic25Record(int algo);

// Device tables of the families that have one.
void RegDevSPm25xxx(cSelDevSetup& setup);
void RegDevS25VFx(cSelDevSetup& setup);
void RegDevS26VF0x0(cSelDevSetup& setup);

// Option set-up: register descriptions and area names of the current device;
// the 537 and 564 routines also keep their area masks by action.
void Init_SM25PxxY2_531();
void Init_SPm25xxxY2_537(int action);
void Init_S26VF0x0Y2_564(int action);

// The status-register lock mask of the current 527 device (by SubAlgo).
std::uint8_t AT25LockMask(int subAlgo);

// Auto-address-increment programming (0xAF bytes, 0xAD words) of one chunk
// at `address`: 1, -1 or 3.
int ProgramAai(FlashPort& port, std::uint32_t address, std::span<const std::uint8_t> data, bool words,
               std::uint32_t programTime);

// The port the families drive (tests put a fake here; null: the programmer's).
void UseBasic25Port(FlashPort* port);

}  // namespace fennick
