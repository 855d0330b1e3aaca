// 16-bit NOR flash with page or write-buffer programming, advanced sector
// protection (persistent, dynamic and solid protection bits) and a secured
// silicon sector on the USB register logic (models 4 to 7), algorithm 396.
#pragma once

#include <functional>
#include <cstdint>
#include <utility>
#include <vector>

namespace fennick {

void RegisterJedecPpbUsb();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecPpbUsbOptionRoutines();

// The socket scheme of the current device (register 14): by the catalogue's
// algorithm and download numbers, the package's pins and the adapter.
int JedecPpbUsbScheme();
// The bus timing bytes of the USB controller (address, value) for a VCC in
// 0.1 V: one at 2.4 V and below, else two, slower with device flag 100h.
std::vector<std::pair<int, int>> JedecPpbUsbTimings(int vcc, bool slowBus);

class JedecBus;
struct ProtectTarget;

// The protection routines of these parts on the USB register logic. The
// 12 V methods, with the supply on the given socket pin: the protect bit of
// every group read (autoselect, bit 0 at group | 2); every group (mode 0) or
// the marked ones (mode 1) protected; all groups unprotected. 1, or -1.
int RdSectorProtect29();
int SectorProtect29RomUsb(int pin, int mode);
int SectorUnProtect29RomUsb(int pin);
// The persistent protection bits: all programmed, all erased, the marked
// ones programmed twice. 1, or -1.
int SectorUnProtectPPB(JedecBus& bus, const ProtectTarget& t);
// The end of a sector erase: DQ7 set, DQ6 still or the word blank within
// 300 reads 1 ms apart (600 on a high-speed link). 1, or -1.
int WaitSectorErase29();

}  // namespace fennick
