// Per-sector protection of a serial flash: one protection byte per sector,
// read and set by commands that carry the sector's address. Parts differ in
// which answer means "protected" (a zero byte on some, any other byte on
// others), in the address width and in what a set sends, so all of that is
// data. The selection is kept in the settings record as a sector list
// ("0,1,3-5" or "ALL"), which the option panel edits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/serial/flash_port.h"
#include "core/sv_record.h"
#include "hw/sector_layout.h"

namespace fennick {

struct SectorProtect {
    int map = 0;                  // sector map of the walk (SectorMapTbl)
    std::vector<SectorRun> runs;  // or a run list of its own (used when not empty)
    std::uint8_t readCmd = 0xE2;
    std::uint8_t programCmd = 0xE3;
    int addrBytes = 4;
    int readBytes = 1;            // bytes of the answer; the first decides
    int readDummyBytes = 0;       // between the address and the answer
    bool zeroProtected = false;   // polarity: a zero answer means protected
    std::vector<std::uint8_t> programData;  // bytes sent after the address of a set (often none)
    bool writeEnable = true;
    std::uint32_t programTime = 100;
    const char* logName = "RdWrSPBLoop()";
};

// Sectors of the walk.
int SectorProtectCount(const SectorProtect& p);

// The protection of every sector; flags[i] true = protected. 1 or -1.
int ReadSectorProtect(FlashPort& port, const SectorProtect& p, std::vector<bool>& flags);
// Sets the protection of every sector the list selects; a list that does not
// parse for the walk's sector count sets nothing and fails. 1, -1 or 3.
int ProgramSectorProtect(FlashPort& port, const SectorProtect& p, std::string_view list);

// The sector list of the flags ("" when none).
std::string SectorListText(const std::vector<bool>& flags);

// The protection read from the chip against the list in the settings: type 2
// stores the chip's list (a list longer than the field is kept whole in
// LastSectorList and refused for the field, -1), type 3 compares, type 0
// (blank check) wants no sector protected; other types pass. 1 or -1.
int CheckSectorProtect(const std::vector<bool>& flags, SvText field, int type, const char* title);
// The list of the last protection read back, whole.
const std::string& LastSectorList();

// One trace line per protected sector ("%s %-2d Addr:0x%06x Size:0x%06x").
void LogSectorProtect(const SectorProtect& p, const std::vector<bool>& flags, const char* logName);

}  // namespace fennick
