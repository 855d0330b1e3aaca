// Advanced sector protection of JEDEC NOR flash over any transport: the
// persistent (PPB, C0h at 555h) and dynamic (DPB, E0h) protection command
// sets, their toggle wait, the DPB clear before program and erase, the
// PPB/SPB read, program and erase. The caller has set the part up and
// powered it; reads are of the word at the address set.
#pragma once

#include <cstdint>
#include <functional>

#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_protect.h"

namespace fennick {

// Bit 6 of two reads in a row equal: the write is done. 1, or -1 after 1000 reads.
int PpbToggleWait(JedecBus& bus);

void PpbEnter(JedecBus& bus);
void DpbEnter(JedecBus& bus);
// 90h then 00h at 0: back from either command set.
void PpbExitSet(JedecBus& bus);
// Bit 0 of the word at the address: 0 means the bit of that sector is set (1).
int PpbBitSet(JedecBus& bus, std::uint32_t address);

// The range's DPBs cleared (stopping at the first failure), then every
// sector's DPB traced. 1, or -1.
int PpbDpbClear(JedecBus& bus);

// The current device's protection groups and the dialog's marks; false
// when the device has no layout or more groups than marks.
bool PpbGroups(ProtectTarget& t);
// The parts erased sector by sector: expected ids 7Fh with 227Eh, or a
// Macronix part with DPBs and SPBs (device flag 1000h).
bool PpbEraseBySector();

// The step at each sector start of the range, stopping at a result other than 1.
int PpbForRangeSectors(const std::function<int(std::uint32_t)>& step);

// One PPB (or SPB) programmed, up to 25 tries. 1, or -1.
int PpbProgramBit(JedecBus& bus, std::uint32_t group, bool enterEachTry);
// The PPBs of every group (selected false) or of the marked ones. 1, or -1.
int PpbProgramGroups(JedecBus& bus, const ProtectTarget& t, bool selected);
// All PPBs erased within the budget of the size. 1, or -1.
int PpbEraseAll(JedecBus& bus, std::uint32_t size);
// The SPBs of the marked groups programmed (never cleared). 1, or -1 when a
// group stays unprotected (the other marked groups are still programmed).
int SpbProgramSelected(JedecBus& bus, const ProtectTarget& t);
// Every group's bit into the marks: the set entered once (or before each
// group), traced as SPBs when asked. 1, or -1.
int PpbReadGroups(JedecBus& bus, const ProtectTarget& t, bool enterEachGroup, bool traceSpb);
// Protect all, erase all, protect the marked ones twice; each step after one
// that did not fail. The last step's result.
int PpbWriteSequence(JedecBus& bus, const ProtectTarget& t, std::uint32_t size);

// The page-program cycles of one page of n words from a by page mode (0
// E6h page, 1 write buffer, 2 A5h page, 3 A0h page), the page's words
// included; the caller starts the poll. Modes above 3 do not exist.
void PpbPageCycles(int mode, std::uint32_t a, int n);

// Poll budgets by device size (cells): the chip erase and the erase of all
// persistent protection bits. A size between the listed ones takes the next
// one up, a size above them all the largest.
int PpbChipEraseTries(std::uint32_t size);
int PpbEraseTries(std::uint32_t size);

}  // namespace fennick
