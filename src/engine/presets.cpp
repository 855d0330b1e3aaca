#include "engine/presets.h"

#include <algorithm>
#include <cstring>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/at45_sectors.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/sector_layout.h"

namespace fennick {

NandDeviceValues NandValues;

namespace {

constexpr std::uint32_t kOptOperation = 0x100;  // CurDev.OpFlags: the device has an Option operation
constexpr std::uint32_t kNandCfgDefault = 1024;
constexpr std::uint8_t kMarker = 0x80;

bool In(std::uint32_t v, std::initializer_list<std::uint32_t> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

void SetRange(std::uint32_t chipStart, std::uint32_t chipEnd, std::uint32_t bufStart, std::uint32_t bufEnd) {
    ChipStart = chipStart;
    ChipEnd = chipEnd;
    BufStart = bufStart;
    BufEnd = bufEnd;
}

void SetOptWord(std::size_t at, std::uint16_t v) {
    OptBuf8[at] = static_cast<std::uint8_t>(v & 0xFF);
    OptBuf8[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Start of the on-chip program area by sub-algorithm (algorithm 172).
constexpr std::uint32_t kStart172[] = {0xF000, 0xE000, 0xC000, 0xA000, 0x8000};

void AlgorithmPresets() {
    const std::uint32_t algo = CurDev.Algo;
    if (In(algo, {0, 66, 301, 302})) {
        pg.Retry = pg.Page;
    } else if (algo == 43) {
        // Without a parser of its own the lists are rebuilt from the settings
        // below (RebuildAt45Flags), so nothing is missing to report.
        if ((CurDev.OpFlags & kOptOperation) && Svc().ParseSectorProtectLists) Svc().ParseSectorProtectLists();
    } else if (algo == 83) {
        switch (SubAlgo) {
            case 3:
            case 4:
                NandValues.PgmBlockSize = 500;
                break;
            case 5:
                NandValues.PgmBlockSize = 1000;
                break;
            case 6:
                NandValues.PgmBlockSize = 2000;
                break;
            case 7:
                NandValues.PgmBlockSize = 4000;
                break;
            default:
                break;
        }
    } else if (algo == 114) {
        SetOptWord(128, 0);
    } else if (In(algo, {100, 104, 169, 173, 176, 193, 195, 196})) {
        pg.Retry = SubAlgo1 & 0x3F;
    } else if (algo == 148) {
        SetRange(0xF800, 0xFFFF, 0xF800, 0xFFFF);
    } else if (algo == 172) {
        if (SubAlgo < std::size(kStart172)) ChipStart = BufStart = kStart172[SubAlgo];
    } else if (algo == 175) {
        ChipStart = BufStart = 0xF800;
    } else if (algo == 185 && CurDev.AdtNo == 134) {
        if (SubAlgo == 1) SetRange(0xE080, 0xFFFD, 0, 0x1F7D);
        if (SubAlgo == 2) SetRange(0xC080, 0xFFFD, 0, 0x3F7D);
    } else if (algo == 154) {
        OptBuf8[5] = 0xFF;
        SetOptWord(32, static_cast<std::uint16_t>(ChipEnd & 0xFFFF));
    } else if (In(algo, {354, 359})) {
        NandValues.PgmBlockSize = 1024;
    } else if (algo == 360) {
        NandValues.PgmBlockSize = 7999;
        NandValues.ReservoirStart = 8000;
    } else if (algo == 356) {
        OptBuf8[0x200] = 0xFF;
        OptBuf8[0x201] = 0;
        OptBuf8[0x202] = 1;
        OptBuf8[0x203] = 1;
        OptBuf8[0x100] = 0xFF;
        OptBuf8[0x101] = 0x3F;
        OptBuf8[0x102] = 0xFE;
        OptBuf8[0x103] = OptBuf8[0x104] = OptBuf8[0x105] = 0xFF;
    }
}

// Defaults of settings fields a family reads; the marker values make each
// apply once, so a settings file that holds them keeps the user's choice.
void SettingsDefaults() {
    for (std::uint32_t i = 0; i < svNandFamilyCfg.count; ++i)
        if (svNandFamilyCfg[i].Get() == 0) svNandFamilyCfg[i].Set(kNandCfgDefault);
    if (svT87C5111Cfg.Get() == 0) svT87C5111Cfg.Set(255);
    if (svSecModeOpts[0].Get() == 0) {
        constexpr std::uint8_t kSecModeDefaults[7] = {1, 255, 38, 252, 0, 0, 3};
        for (std::uint32_t i = 0; i < svSecModeOpts.count; ++i) svSecModeOpts[i].Set(kSecModeDefaults[i]);
    }
    if (!(svOptFlags17365.Get() & kMarker)) svOptFlags17365.Set(0x81);
    if (!(svProtOpt507.Get() & kMarker)) {
        svProtOpt507.Set(0x82);
        for (std::uint32_t i = 0; i < svOtpBlockAddr.count; ++i) svOtpBlockAddr[i].Set(0xFFFF);
    }
}

}  // namespace

void SetDeviceDefaults() {
    SectorCount = 0;
    GroupCount = 0;
    std::fill_n(OptBuf8, 4096, std::uint8_t{0});
    AlgorithmPresets();
    NandValues.ReadMode = {0, 0};
    SettingsDefaults();
    if (CurDev.Algo == 43) RebuildAt45Flags();  // the DataFlash sector lists, with the part's count
    ChecksumHeld = 0;
    if (Svc().ShowChecksumButton) Svc().ShowChecksumButton(false);
}

void RegisterDevicePresets() { Svc().SetDeviceDefaults = SetDeviceDefaults; }

}  // namespace fennick
