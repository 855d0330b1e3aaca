#include "algo/parallel/jedec_ppb_protect.h"

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kProtectTries = 25;
constexpr int kToggleReads = 1000;
constexpr JedecCommandSet kSetCommands = kJedecShortByteCommands;

// Every sector of the range (or of the chip), once, from its start.
template <typename F>
int ForSectors(bool wholeChip, F&& f) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return -1;
    for (std::size_t s = 0; s + 1 < tables.sectors.size(); ++s) {
        const std::uint32_t start = tables.sectors[s], next = tables.sectors[s + 1];
        if (!wholeChip && (next <= ChipStart || start > ChipEnd)) continue;
        if (const int r = f(start); r != 1) return r;
    }
    return 1;
}

}  // namespace

int PpbToggleWait(JedecBus& bus) {
    std::uint16_t prev = 0, cur = 0;
    if (bus.ReadWord(prev) != 1) return -1;
    for (int i = 0; i < kToggleReads; ++i) {
        if (bus.ReadWord(cur) != 1) return -1;
        if (((prev ^ cur) & 0x40) == 0) return 1;
        prev = cur;
    }
    return -1;
}

void PpbEnter(JedecBus& bus) { JedecCommands(bus, kSetCommands).EnterPpb(); }
void DpbEnter(JedecBus& bus) { JedecCommands(bus, kSetCommands).EnterDpb(); }
void PpbExitSet(JedecBus& bus) {
    bus.Write(0, kJedecSetExit, JedecForm::Addr16Byte);
    bus.Write(0, 0x00, JedecForm::Addr16Byte);
}

int PpbBitSet(JedecBus& bus, std::uint32_t address) {
    bus.SetAddress(address);
    std::uint16_t w = 0;
    if (bus.ReadWord(w) != 1) return -1;
    return (w & 1) == 0 ? 1 : 0;
}

int PpbDpbClear(JedecBus& bus) {
    bus.SetAddress(0);
    DpbEnter(bus);
    const int r = ForSectors(false, [&bus](std::uint32_t sector) {
        bus.Write(0, kJedecProgram, JedecForm::Addr16Byte);
        bus.Write(sector, 0x01, JedecForm::Addr32Word);
        if (PpbToggleWait(bus) != 1) return -1;
        bus.DelayUs(500);
        return 1;
    });
    PpbExitSet(bus);
    DpbEnter(bus);
    ForSectors(true, [&bus](std::uint32_t sector) {
        bus.SetAddress(sector);
        std::uint16_t w = 0;
        bus.ReadWord(w);
        DbgPrintf("DPB Addr(0x%08X) : 0x%02X", sector, w & 0xFF);
        return 1;
    });
    PpbExitSet(bus);
    if (r != 1) LogPrintf("-DPB clear failed");
    return r;
}

bool PpbGroups(ProtectTarget& t) {
    SectorTables tables;
    if (!CurrentSectorTables(tables)) return false;
    t.groups.assign(tables.groups.begin(), tables.groups.end() - 1);
    t.marks = SectorProtByte.Get();
    return t.groups.size() <= t.marks.size();
}

bool PpbEraseBySector() {
    return (pg.MfgId == 0x7F && pg.DevId == 0x227E) || ((CurDev.DevFlags & 0x1000) && pg.MfgId == 0xC2);
}

int PpbForRangeSectors(const std::function<int(std::uint32_t)>& step) { return ForSectors(false, step); }

int PpbProgramBit(JedecBus& bus, std::uint32_t group, bool enterEachTry) {
    for (int i = 0; i < kProtectTries; ++i) {
        // The PPB program sets the group's address and enters the set each
        // try; the SPB program, inside the set already, goes straight to A0h.
        if (enterEachTry) {
            bus.SetAddress(group);
            PpbEnter(bus);
        }
        bus.Write(0, kJedecProgram, JedecForm::Addr16Byte);
        bus.Write(group, 0x00, JedecForm::Addr32Word);
        bus.DelayUs(150);
        // A write still going when the toggle wait gives up is one try
        // spent: a busy part's status says nothing of the bit, so the next
        // try looks again.
        const int done = PpbToggleWait(bus);
        bus.DelayUs(500);
        if (done != 1) continue;
        const int bit = PpbBitSet(bus, group);
        if (bit != 0) return bit == 1 ? 1 : -1;
    }
    return -1;
}

int PpbProgramGroups(JedecBus& bus, const ProtectTarget& t, bool selected) {
    bus.SetAddress(0);
    int r = 1;
    for (std::size_t g = 0; g < t.groups.size() && r == 1; ++g) {
        if (selected && !t.marks[g]) continue;
        r = PpbProgramBit(bus, t.groups[g], true);
        if (r != 1) LogPrintf("-Sector group %d (%Xh) did not protect", static_cast<int>(g), t.groups[g]);
    }
    PpbExitSet(bus);
    return r;
}

int PpbEraseAll(JedecBus& bus, std::uint32_t size) {
    const int budget = PpbEraseTries(size);
    bus.SetAddress(0);
    PpbEnter(bus);
    bus.Write(0, kJedecEraseSetup, JedecForm::Addr16Byte);
    bus.Write(0, kJedecSectorErase, JedecForm::Addr16Byte);
    bus.DelayMs(15);
    // The erase of every bit outlasts many toggle waits: the budget counts
    // them, and bit 0 is read only once the part has stopped toggling.
    int r = -1;
    for (int i = 0; i < budget; ++i) {
        const int done = PpbToggleWait(bus);
        bus.DelayUs(500);
        if (done != 1) continue;
        const int bit = PpbBitSet(bus, 0);
        if (bit < 0) break;
        if (bit == 0) {
            r = 1;
            break;
        }
    }
    PpbExitSet(bus);
    return r;
}

int SpbProgramSelected(JedecBus& bus, const ProtectTarget& t) {
    bus.SetAddress(0);
    PpbEnter(bus);
    // A group that stays unprotected is left so and the others still get
    // their bits; the write then fails.
    int r = 1;
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (!t.marks[g]) continue;
        if (PpbProgramBit(bus, t.groups[g], false) == 1) continue;
        LogPrintf("-Sector group %d (%Xh) did not protect", static_cast<int>(g), t.groups[g]);
        r = -1;
    }
    PpbExitSet(bus);
    return r;
}

int PpbReadGroups(JedecBus& bus, const ProtectTarget& t, bool enterEachGroup, bool traceSpb) {
    bus.SetAddress(0);
    if (!enterEachGroup) PpbEnter(bus);
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (enterEachGroup) PpbEnter(bus);
        bus.SetAddress(t.groups[g]);
        std::uint16_t w = 0;
        if (bus.ReadWord(w) != 1) return -1;
        t.marks[g] = (w & 1) == 0 ? 1 : 0;
        if (traceSpb) DbgPrintf("SPB Addr(0x%08X) : 0x%02X", t.groups[g], w & 0xFF);
    }
    PpbExitSet(bus);
    return 1;
}

int PpbWriteSequence(JedecBus& bus, const ProtectTarget& t, std::uint32_t size) {
    DbgPrintf("-- SectorProtectPPB(0) --");
    int r = PpbProgramGroups(bus, t, false);
    if (r != -1) {
        DbgPrintf("-- SectorUnProtectPPB() --");
        r = PpbEraseAll(bus, size);
    }
    if (r != -1) {
        DbgPrintf("-- SectorProtectPPB(1) -- 1");
        r = PpbProgramGroups(bus, t, true);
    }
    if (r != -1) {
        DbgPrintf("-- SectorProtectPPB(1) -- 2");
        r = PpbProgramGroups(bus, t, true);
    }
    return r;
}

// The words of the page step: register 8 the low address byte, register 2
// the high data byte, register 1 the low one (a page stays within 256 words).
static void PageData(std::uint32_t a, int n) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = PageCell(16, i);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>((a + static_cast<std::uint32_t>(i)) & 0xFF));
        HwFunc.WrReg(reg::kDataHi, static_cast<int>((v >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(v & 0xFF));
    }
}

void PpbPageCycles(int mode, std::uint32_t a, int n) {
    switch (mode) {
        case 0:
            WrAddr16Data8(0x555, kJedecUnlockData1);
            WrAddr16Data8(0x2AA, kJedecUnlockData2);
            WrAddr16Data8(0x555, 0xE6);
            HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
            PageData(a, n);
            break;
        case 1:
            // The count and the confirm follow the cells of this step.
            WrAddr16Data8(0x5555, kJedecUnlockData1);
            WrAddr16Data8(0x2AAA, kJedecUnlockData2);
            WrAddr16Data16(a, kJedecWriteBuffer);
            WrAddr16Data16(a, static_cast<std::uint16_t>(n - 1));
            PageData(a, n);
            WrAddr16Data16(a + static_cast<std::uint32_t>(n) - 1, kJedecBufferConfirm);
            break;
        case 2:
            WrAddr16Data16(a, 0xA5);
            PageData(a, n);
            break;
        default:
            WrAddr16Data8(0x5555, kJedecUnlockData1);
            WrAddr16Data8(0x2AAA, kJedecUnlockData2);
            WrAddr16Data8(0x5555, kJedecProgram);
            // The command cycles left 55h in address bits 8-15: the page's own go back first.
            HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
            PageData(a, n);
            break;
    }
}

int PpbChipEraseTries(std::uint32_t size) {
    if (size <= 0x400000) return 200000;
    if (size <= 0x1000000) return 350000;
    if (size <= 0x2000000) return 500000;
    return 600000;
}

int PpbEraseTries(std::uint32_t size) {
    if (size <= 0x800000) return 1000;
    if (size <= 0x1000000) return 2000;
    if (size <= 0x2000000) return 4000;
    return 8000;
}

}  // namespace fennick
