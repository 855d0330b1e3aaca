// The option containers of the small 25-series families and of the N25Q,
// SST26, AT25DF and EN25 families: bit grids of their status registers,
// bit-field rows of their configuration registers, sector and block lists,
// and the block-protection lists of the SST25WF and AT25-type parts.
#include "options/forms/small_flash_options.h"

#include <memory>

#include "algo/serial/at25df.h"
#include "algo/serial/basic25.h"
#include "algo/serial/en25.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/n25q.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/sst26.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/sector_map.h"
#include "options/option_actions.h"
#include "options/panels/block_protect_list.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

StatusRegDesc GridOf(const std::string& title, const SrDescRec& desc, Store live, std::uint8_t def = 0) {
    StatusRegDesc sr;
    sr.title = title;
    for (std::size_t i = 0; i < sr.names.size(); ++i) sr.names[i] = desc.BitNames[i];
    sr.defaultValue = def;
    sr.editMask = desc.EditMask;
    sr.live = live;
    return sr;
}
StatusRegDesc GridOf(const std::string& title, const BitNames8& names, std::uint8_t mask, Store live) {
    StatusRegDesc sr;
    sr.title = title;
    sr.names = names;
    sr.editMask = mask;
    sr.live = live;
    return sr;
}

// One status register from the family's description.
std::unique_ptr<OptionContainer> SingleGrid(StatusRegDesc sr) {
    ContainerDesc d;
    d.title = " Options ";
    d.panels.push_back({std::move(sr), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// The M25P parts: the bits as the 531 set-up names them.
std::unique_ptr<OptionContainer> OptY3SM25Pxx_531() {
    StatusRegDesc sr = GridOf("Status Register", RegDesc[kRegSingle], Store::Settings(svSM25PStatus));
    sr.labelName = "LbStatus";
    sr.gridName = "SgStatus";
    return SingleGrid(std::move(sr));
}

// The Pm25 parts: the grid sits in a panel of its own.
std::unique_ptr<OptionContainer> OptY3SPm25xxx_537() {
    StatusRegDesc sr = GridOf("Status Register", RegDesc[kRegSingle], Store::Settings(svPm25Status));
    sr.gridName = "SgStatusReg";
    sr.panelName = "PanelStatus";
    return SingleGrid(std::move(sr));
}

// A25LQ: two registers whose names the container knows itself.
std::unique_ptr<OptionContainer> OptY3SA25LQxxx_529() {
    BitNames8 r2 = {"SUS", "CMP", "R", "R", "R", "APT", "QE", "SRP1"};
    std::uint8_t m2 = 0x47;
    if (DevNameHas("A25L032")) {
        r2[0] = "R";
        r2[6] = "R";
        m2 = 0x45;
    } else if (DevNameHas("A25LQ080")) {
        r2[7] = "R";
        m2 = 0x46;
    }
    ContainerDesc d;
    d.title = " Options ";
    StatusRegDesc sr1 = GridOf("Status Register-1", {"SRP0", "SEC", "TB", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC,
                               Store::Settings(svSA25LQStatus1));
    sr1.labelFormat = " Status Register-1 [%02Xh Default:00h] ";
    sr1.labelName = "LbStatus1";
    sr1.gridName = "SgStatus1";
    StatusRegDesc sr2 = GridOf("Status Register-2", r2, m2, Store::Settings(svSA25LQStatus2));
    sr2.labelFormat = " Status Register-2 [%02Xh Default:00h] ";
    sr2.labelName = "LbStatus2";
    sr2.gridName = "SgStatus2";
    d.panels.push_back({sr1, nullptr});
    d.panels.push_back({sr2, nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- 12.125-type containers ---------------------------------------------------------

std::unique_ptr<OptionContainer> AT25DFContainer() {
    const AT25DFFeatures f = AT25DFFeaturesOf(CurDev.UesAddr);
    ContainerDesc d;
    d.title = " Options ";
    if (f.lockdown) {
        SectorListDesc sl;
        sl.title = "Sector lockdown";
        sl.label = "Sector(s) to lockdown (ex:0,1,3-5,... or \"all\")";
        const int map = CurDev.UesLen & 0xFF;
        sl.count = [map] { return SectorMapCount(map); };
        sl.live = TextStore::Settings(svPtStr);
        d.panels.push_back({sl, nullptr});
    }
    if (f.status && RegDesc[kRegSingle].EditMask != 0)
        d.panels.push_back({GridOf("Status Register", RegDesc[kRegSingle], Store::Settings(svAT25DFStatus)), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

const char* const kWpen[] = {"0 = WP# disabled (default)", "1 = WP# enabled", nullptr};
const char* const kRstHld[] = {"0 = HOLD# pin enabled (default)", "1 = RESET# pin enabled", nullptr};
const BitFieldDesc kSst26Config[] = {{7, 7, 0, "WPEN", kWpen, 0, 0, 0}, {kBitFieldEnd}};
const BitFieldDesc kSst26WfConfig[] = {{7, 7, 0, "WPEN", kWpen, 0, 0, 0}, {6, 6, 0, "RSTHLD", kRstHld, 0, 0, 0}, {kBitFieldEnd}};

std::unique_ptr<OptionContainer> SST26Container() {
    const std::uint32_t w = CurDev.UesAddr;
    ContainerDesc d;
    d.title = " Options ";
    if ((w >> 4) & 0xF) {
        RegisterDesc reg;
        reg.title = "Configuration Register";
        reg.regName = "r";
        reg.live = Store::Settings(svSST26Config);
        if (DevNameHas("SST26WF064C"))
            reg.fields.assign(std::begin(kSst26WfConfig), std::end(kSst26WfConfig));
        else
            reg.fields.assign(std::begin(kSst26Config), std::end(kSst26Config));
        d.panels.push_back({reg, nullptr});
    }
    if ((w >> 20) & 0xF) {
        SectorListDesc sl;
        sl.title = "Write Lock-Down Register";
        sl.label = "Block(s) to lock (ex:0,1,3-5,... or \"all\")";
        sl.count = [] { return static_cast<int>(svSST26LockBits.Get()); };
        sl.live = TextStore::Settings(svPtStr);
        d.panels.push_back({sl, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

// NVCR fields of the N25Q and MT25Q parts by variant.
const char* const kDummy[] = {"[0000] As '1111'", "[0001] 1", "[0010] 2", "[0011] 3", "[0100] 4", "[0101] 5",
                              "[0110] 6", "[0111] 7", "[1000] 8", "[1001] 9", "[1010] 10", "[1011] 11", "[1100] 12",
                              "[1101] 13", "[1110] 14",
                              "[1111] 15 Target on maximum allowed frequency fc(108MHz) and to guarantee backward "
                              "compatibility (default)",
                              nullptr};
const char* const kXip[] = {"[000] XIP for SIO Read", "[001] XIP for DOFR", "[010] XIP for DIOFR", "[011] XIP for QOFR",
                            "[100] XIP for QIOFR",    "[101] reserved",     "[110] reserved",      "[111] XIP disabled (default)",
                            nullptr};
const char* const kDrive[] = {"[000] reserved", "[001] 90", "[010] 60", "[011] 45", "[100] reserved", "[101] 20",
                              "[110] 15", "[111] 30 (default)", nullptr};
const char* const kEnDis[] = {"[0] Enbaled", "[1] Disabled (default)", nullptr};
const char* const kDisEn[] = {"[0] Disabled", "[1] Enbaled (default)", nullptr};
const char* const kSegment[] = {"[0] Upper 128Mb segment", "[1] Lower 128Mb segment (Default)", nullptr};
const char* const kAddrBytes[] = {"[0] Enable 4B address", "[1] Enable 3B address (Default)", nullptr};

std::vector<BitFieldDesc> NvcrFields(int variant) {
    std::vector<BitFieldDesc> f{{15, 12, 0, "Dummy clock cycles", kDummy, 0, 0, 0},
                                {11, 9, 0, "XIP enabling at POR", kXip, 0, 0, 0},
                                {8, 6, 0, "Output Driver Strength", kDrive, 0, 0, 0}};
    if (variant == 2) f.push_back({5, 5, 0, "Fast POR x READ", kEnDis, 0, 0, 0});
    if (variant == 4 || variant == 5) f.push_back({5, 5, 0, "Double transfer rate protocol", kEnDis, 0, 0, 0});
    f.push_back({4, 4, 0, "Reset/Hold disable", kDisEn, 0, 0, 0});
    f.push_back({3, 3, 0, "Quad Input Command", kEnDis, 0, 0, 0});
    f.push_back({2, 2, 0, "Dual Input Command", kEnDis, 0, 0, 0});
    if (variant == 3 || variant == 5) {
        f.push_back({1, 1, 0, "128Mb segment select", kSegment, 0, 0, 0});
        f.push_back({0, 0, 0, "Address bytes", kAddrBytes, 0, 0, 0});
    }
    f.push_back({kBitFieldEnd});
    return f;
}

std::unique_ptr<OptionContainer> N25QContainer() {
    ContainerDesc d;
    d.title = " Options ";
    d.panels.push_back({GridOf("Status Register", RegDesc[kRegSingle], Store::Settings(svN25QStatus)), nullptr});
    const N25QVariant v = N25QOfCurrent();
    if (v.nvcrMask != 0) {
        RegisterDesc reg;
        reg.title = "Configuration Register";
        reg.regName = "NVCR";
        reg.widthBits = 16;
        reg.live = Store::Settings(svN25QNvcr);
        reg.defaultValue = 0xFFFF;
        reg.fields = NvcrFields(v.nvcrType);
        d.panels.push_back({reg, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

// EN25: the status register, its OTP-mode meaning and status register 4.
// A part without the OTP-mode register shows the first grid alone.
std::unique_ptr<OptionContainer> EN25Container() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back({GridOf("Status Register", RegDesc[kRegSingle], Store::Settings(svEN25Status)), nullptr});
    const bool otp = RegDesc[kRegOtp].EditMask != 0;
    if (otp)
        d.panels.push_back(
            {GridOf("Status Register (OTP MODE)", RegDesc[kRegOtp], Store::Settings(svEN25StatusOtp)), nullptr});
    if (otp && RegDesc[kRegSr4].EditMask)
        d.panels.push_back({GridOf("Status Register 4", RegDesc[kRegSr4], Store::Settings(svEN25Status4)), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// Status register 3 of the EN25 parts on the multi-line class: four layouts.
const char* const kHrsw[] = {"0 = HOLD# enable (default)", "1 = RESET# enable", nullptr};
const char* const kBurst[] = {"00 = 8 Bytes (default)", "01 = 16 Bytes", "10 = 32 Bytes", "11 = 64 Bytes", nullptr};
const char* const kDummyCfg[] = {"0 = Default dummy byte(default)", "1 = More dummy byte at BBh/EBh for higher speed",
                              nullptr};
const char* const kDrive1[] = {"00 = 67% (default)", "01 = 100%", "10 = 50% (1/2) Drive", "11 = 33% (1/3) Drive",
                               nullptr};
const char* const kDrive2[] = {"00 = 67% (default)", "01 = 100%", "10 = 83% (5/6) Drive", "11 = 50% (1/2) Drive",
                               nullptr};
const char* const kDrive3[] = {"00 = 67% (default)", "01 = 100%", "10 = 50% Drive", "11 = 83% Drive", nullptr};
const char* const kAddrMode[] = {"0 = 3byte address mode (default)", "1 = 4byte address mode", nullptr};
const BitFieldDesc kSr3D1[] = {{7, 7, 0, "HRSW bit (HOLD#/RESET# switch)", kHrsw},
                               {6, 5, 0, "Output Drive Strength", kDrive1},
                               {4, 3, 0, "Burst Length", kBurst},
                               {}};
const BitFieldDesc kSr3D2[] = {{7, 7, 0, "HRSW bit (HOLD#/RESET# switch)", kHrsw},
                               {6, 5, 0, "Output Drive Strength", kDrive2},
                               {4, 3, 0, "Burst Length", kBurst},
                               {1, 1, 0, "4byteP (address mode select)", kAddrMode},
                               {}};
const BitFieldDesc kSr3D3[] = {{7, 7, 0, "Dummy configuration", kDummyCfg},
                               {6, 5, 0, "Output Drive Strength", kDrive3},
                               {4, 3, 0, "Burst Length", kBurst},
                               {}};
const BitFieldDesc kSr3D4[] = {{7, 7, 0, "Dummy configuration", kDummyCfg},
                               {6, 5, 0, "Output Drive Strength", kDrive3},
                               {}};

// EN25 on the multi-line class: the panels that the device row's layout
// nibbles name (status register, its OTP-mode image, status registers 2, 3
// and 4).
std::unique_ptr<OptionContainer> EN25x2Container() {
    const std::uint32_t w = CurDev.UesAddr;
    auto nibble = [w](int n) { return static_cast<int>((w >> (4 * n)) & 0xF); };
    ContainerDesc d;
    d.title = " Option ";
    auto grid = [&d](const char* title, int reg, std::uint32_t offset) {
        const SrDescRec& desc = RegDesc[static_cast<std::size_t>(reg)];
        d.panels.push_back(
            {GridOf(title, desc, Store::Settings(SvField<std::uint8_t>{offset}), desc.Default), nullptr});
    };
    if (nibble(0) != 0) grid("Status Register", kRegSingle, 17986);
    if (nibble(1) != 0 && nibble(1) != 1) grid("Status Register", kRegOtp, 17987);
    if (nibble(2) != 0) grid("Status Register-2", kRegSr2, 17988);
    if (nibble(3) != 0) {
        RegisterDesc sr3;
        sr3.title = "Status Register-3";
        sr3.regName = "SR3";
        sr3.sharedValue = true;
        sr3.live = Store::Settings(SvField<std::uint8_t>{17989});
        sr3.defaultValue = RegDesc[kRegSr3].Default;
        const std::span<const BitFieldDesc> lists[] = {kSr3D1, kSr3D2, kSr3D3, kSr3D4};
        if (nibble(3) <= 4) {
            const auto fields = FieldList(lists[nibble(3) - 1]);
            sr3.fields.assign(fields.begin(), fields.end());
        }
        d.panels.push_back({sr3, nullptr});
    }
    if (nibble(4) != 0) grid("Status Register-4", kRegSr4, 17990);
    return std::make_unique<DescribedContainer>(d);
}

}  // namespace

void RegisterSmallFlashOptions() {
    // Families whose mask and status bytes the dispatcher keeps: only their
    // containers (and the 531 set-up that names the bits).
    OptActions().routines["Init_SM25PxxY2_531"] = [] {
        Init_SM25PxxY2_531();
        return 1;
    };
    RegisterY3Family(kAlgoM25P, Y3Family{Store::Settings(svSM25PMask), nullptr, OptY3SM25Pxx_531});
    RegisterY3Family(kAlgoA25LQ, Y3Family{Store::Settings(svSA25LQMask), nullptr, OptY3SA25LQxxx_529});
    RegisterY3Family(kAlgoSST25WF, Y3Family{Store::Settings(svS25WFMask), nullptr,
                                             [] { return std::make_unique<BlockProtectContainer>(SST25WFList()); }});
    RegisterY3Family(kAlgoAT25, Y3Family{Store::Settings(svS25LCMask), nullptr,
                                          [] { return std::make_unique<BlockProtectContainer>(AT25List()); }});
    // Families with set-up routines of their own.
    RegisterY3Family(kAlgoPm25, Y3Family{Store::Settings(svAreaMask537), Init_SPm25xxxY2_537, OptY3SPm25xxx_537});
    RegisterY3Family(kAlgoN25Q, Y3Family{Store::Settings(svAreaMask535), Init_SN25QxxxY2_535, N25QContainer});
    RegisterY3Family(kAlgoSST26, Y3Family{Store::Settings(svAreaMask434), Init_S26VFxY2_434, SST26Container});
    RegisterY3Family(kAlgoAT25DF, Y3Family{Store::Settings(svAreaMask433), Init_SAT25DFxxxY2_433, AT25DFContainer});
    RegisterY3Family(kAlgoEN25, Y3Family{Store::Settings(svAreaMask533), Init_SEN25xxxY2_533, EN25Container});
    RegisterY3Family(kAlgoEN25x2, Y3Family{Store::Settings(svAreaMask551), Init_SEN25xx2Y2_551, EN25x2Container});
}

}  // namespace fennick
