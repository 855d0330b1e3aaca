// 16-bit JEDEC-command NOR flash of the MSP55LV / MX29LV / S29JL kind on the
// USB models 4 to 7 (algorithm 46): autoselect, block reads, word programming
// with unlock bypass and the acceleration supply, chip or sector erase, and
// the sector protection of the sector-protection dialog and of Security, by
// the reset-pin method or the makers' A9 high-voltage methods.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace fennick {

class JedecBus;
struct ProtectTarget;

void RegisterJedecWordFlash();

// The sector-protection dialog's read and write routines, by the names it asks for.
std::vector<std::pair<const char*, std::function<int()>>> JedecWordFlashOptionRoutines();

// The end of a sector erase at the address set: DQ7 set, DQ6 no longer
// toggling or the word erased, within 300 reads 1 ms apart (600 on a
// high-speed link). 1, or -1. Other sector-erase loops call it too.
int EraWait29();

// Pins of the high-voltage protection methods and the socket scheme, by the
// adapter and the catalogue's download number. A pin of 0 is one the device
// row does not define; scheme -1: the package has none ("Wrong setting!").
struct Socket46 {
    int a9, oe, ce, reset;
    int scheme;
};
Socket46 JedecWordSocket();

// The A9 high-voltage methods by their sub-algorithm (1 to 6), over any bus.
// Protect: every group (which 0) or the marked ones, 25 tries a group.
// Unprotect: passes of one pulse, then the groups verified from the first not
// yet unprotected. 1, or -1.
int ProtA9_46(JedecBus& bus, const ProtectTarget& t, int which);
int ProtSlow46(JedecBus& bus, const ProtectTarget& t, int which);
int UnprotA9_46(JedecBus& bus, const ProtectTarget& t);
int UnprotCe46(JedecBus& bus, const ProtectTarget& t);
int UnprotCeRead46(JedecBus& bus, const ProtectTarget& t);
int UnprotSlow46(JedecBus& bus, const ProtectTarget& t);
// 12 V on the reset pin: 60h at 0, then each group pulsed (60h at group |
// 42h, 50 ms) and read (90h at group | 2) until it reads unprotected, at most
// 1000 rounds. 1, or -1.
int SectorUnprotectHv(JedecBus& bus, const ProtectTarget& t);

}  // namespace fennick
