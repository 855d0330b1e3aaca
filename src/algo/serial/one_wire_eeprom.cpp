#include "algo/serial/one_wire_eeprom.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/one_wire.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgDallas = 10, kMfgMaxim = 136;
constexpr std::uint16_t kLogic = 47;
constexpr std::uint16_t kOps = kOpProgram | kOpRead | kOpVerify | kOpCompare | kOpAuto;
constexpr std::uint8_t kFileType = 31;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kRead = 2;
constexpr std::uint16_t kAreaData = 1;

struct OneWireDev {
    const char* name;
    std::uint32_t size;
    std::uint16_t page;  // scratchpad bytes
    std::uint16_t tpwp;  // copy time, delay units
    std::uint16_t vcc;   // 10 mV
    std::uint8_t family;
    std::int16_t package;
    std::uint16_t adapter;
};
constexpr OneWireDev kDevices[] = {
    {"DS2433", 512, 32, 5000, 330, 0x23, 988, 0},
    {"DS2433", 512, 32, 5000, 330, 0x23, 987, 214},
    {"DS24B33", 512, 32, 5000, 330, 0x23, 989, 0},
    {"DS28EC20", 2592, 32, 10000, 500, 0x43, 989, 0},
    {"DS2431", 136, 8, 12000, 500, 0x2D, 989, 0},
    {"DS28E07", 136, 8, 12000, 500, 0x2D, 989, 0},
};

// Parts whose register pages (protection control, lock bytes, factory
// bytes) lie above the data rows, with the end of that map and the place of
// the ROM identifier in the buffer.
struct MemoryMap {
    const char* name;
    std::uint32_t lastByte;
    std::uint32_t romIdAddr;
};
constexpr MemoryMap kMaps[] = {{"DS28EC20", 2623, 2624}, {"DS2431", 255, 256}, {"DS28E07", 255, 256}};

const MemoryMap* MapOfDevice() {
    for (const MemoryMap& m : kMaps)
        if (DevNameHas(m.name)) return &m;
    return nullptr;
}

void SetTimings() {
    onewire.ResetLow = 480;
    onewire.ResetHigh = 40;
    onewire.PresenceAt = 60;
    onewire.PresenceAfter = 10;
    onewire.Spare = 110;
    onewire.Write0Low = 60;
    onewire.Write1Low = 5;
    onewire.ReadLow = 7;
    onewire.Slot = 65;
}

// The set-up, its power-down on every exit, then the body. A part that does
// not answer the reset fails the operation: nothing is read from, or
// reported for, an empty socket.
template <typename Body>
int Operation(int op, Body body) {
    SetTimings();
    onewire.RomIdAddr = OneWireRomIdAddr();
    onewire.RomIdLen = 8;
    PowerScope power([] {
        onewire.PowerOff();
        PowerDownSocket();
    });
    if (onewire.Init(op) != kSuccess) return kFailure;
    return body();
}

// The ROM identifier with its CRC-8 checked: a bad one means a bad contact
// or a second part on the line, and nothing read then can be trusted.
int ReadRomChecked() {
    if (onewire.ReadRom() != kSuccess) return kFailure;
    const auto& id = onewire.RomId;
    if (Crc8Lsb(std::span(id).first(7), 0x8C, 0) != id[7]) {
        LogPrintf(" ROM identifier CRC error.");
        return kFailure;
    }
    return onewire.ResetPresence();
}

// A row of the range: a row that the range covers only in part is read
// first, so that the cells outside the range are written back unchanged.
int ProgramRow() {
    // The row is the part's scratchpad; the loop's page may be shorter.
    const std::uint32_t page = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 1;
    const std::uint32_t addr = OpState.CurAddr;
    const std::uint32_t rowStart = addr - addr % page;
    const auto cells = static_cast<std::uint32_t>(CurPageCells());
    std::vector<std::uint8_t> row(page);
    if (addr != rowStart || cells != page) {
        if (onewire.RdMemory(rowStart, row) != kSuccess) return kFailure;
    }
    const int step = std::max(OpState.BuffInc, 1);
    for (std::uint32_t i = 0; i < cells && addr % page + i < page; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) return kFailure;
        row[addr % page + i] = Buffer8[at];
    }
    return onewire.PgmRow(rowStart, row);
}

}  // namespace

std::uint32_t OneWireRomIdAddr() {
    const MemoryMap* m = MapOfDevice();
    return m ? m->romIdAddr : CurDev.Size;
}

void RegDevDS2431(cSelDevSetup& setup) {
    for (std::uint8_t mfg : {kMfgDallas, kMfgMaxim})
        for (const OneWireDev& d : kDevices) {
            DevRow row;
            row.Mfg = mfg;
            row.Name = d.name;
            row.SubAlgo = 1;
            row.Size = d.size;
            row.Vccp = d.vcc;
            row.MfgId = 0;
            row.DevId = d.family;
            row.PinStyle = d.package;
            row.AdtNo = d.adapter;
            setup.AddDev(row, 0, 0, kAlgoOneWireEeprom, 0, kLogic, kOps, kFileType, 0, 8, d.page, 0, d.tpwp);
        }
}

void Init_DS2431Y2_583(int action) {
    const bool registers = MapOfDevice() != nullptr;
    // One area, the part's whole memory, in the place of "Flash".
    const std::string names[] = {registers ? "Data EEPROM, Protection Control, Lock Bytes" : "Data EEPROM"};
    SetFlashAreas(names);
    onewire.RomIdAddr = OneWireRomIdAddr();
    onewire.RomIdLen = 8;
    if (action == 1) {
        PrcStr.Mask = kAreaData;
        svAreaMask583.Set(kAreaData);
    }
}

int IdDS2431_583() {
    return Operation(kSetupRead, [] {
        if (ReadRomChecked() != kSuccess) return kFailure;
        IdRd = 0;
        IdRd2 = onewire.RomId[0];
        return kSuccess;
    });
}

int RdDS2431_583(int type) {
    return Operation(kSetupRead, [type] {
        if (!(PrcStr.Mask & kAreaData)) return kSuccess;
        // A read of the whole part takes the whole memory map, register
        // pages included; a read of a range takes the range.
        const MemoryMap* map = MapOfDevice();
        const bool whole = type == kRead && map && ChipStart == 0 && ChipEnd + 1 >= CurDev.Size;
        const std::uint32_t first = ChipStart;
        const std::uint32_t last = whole ? map->lastByte : ChipEnd;
        if (ReadRomChecked() != kSuccess) return kFailure;
        // The memory streams from the address given: the loop's first cell.
        onewire.WrByte(0xCC);
        onewire.WrByte(0xF0);
        onewire.WrWord(static_cast<int>(first));
        int r = RdLoop8(first, last, [] {
            onewire.RdByteSlots();
            return kSuccess;
        }, type);
        // The identifier goes above the memory, unless the buffer holds
        // read data there (a split or shifted buffer range).
        const std::uint32_t lastBuf = BufEnd + (last - ChipEnd) * (SplitMode ? 2u : 1u);
        const bool clash = onewire.RomIdAddr <= lastBuf && onewire.RomIdAddr + onewire.RomIdLen > BufStart;
        if (r == kSuccess && type == kRead) {
            if (clash)
                DbgPrintf("ROM identifier not stored: buffer 0x%X holds read data", onewire.RomIdAddr);
            else
                for (std::uint32_t i = 0; i < onewire.RomIdLen; ++i)
                    SetBufByte(onewire.RomIdAddr + i, onewire.RomId[i]);
        }
        return r;
    });
}

int PgmDS2431_583() {
    return Operation(kSetupProgram, [] {
        if (!(PrcStr.Mask & kAreaData)) return kSuccess;
        return PgmLoop8Page(ChipStart, ChipEnd, ProgramRow);
    });
}

void RegisterOneWireEeprom() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = IdDS2431_583;
    r.Read = RdDS2431_583;
    r.Program = PgmDS2431_583;
    r.Option = DevOptionRoutine(kAlgoOneWireEeprom);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoOneWireEeprom, r);
    SetRegistration("RegDevDS2431", RegDevDS2431);
}

}  // namespace fennick
