// Selecting the current device: the records every operation reads, the
// address range, and the refreshes a change of device entails.
#include "catalogue/current_device.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/area_notes.h"
#include "catalogue/device_history.h"
#include "catalogue/makers.h"
#include "catalogue/model1_gaps.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"

namespace fennick {

DeviceEntry CurDevEntry;
CurDevRecord CurDev;
std::uint8_t SubAlgo = 0, SubAlgo1 = 0;
PgStruct pg;
std::string CurMfgName, CurDevName;
int CurMfgNo = 0;

namespace {

constexpr int kMsgSelected = 184;  // "selected."

constexpr std::int32_t kRetryDefault = 25;
constexpr std::uint32_t kTopwpModeOffset = 10000;

constexpr std::uint16_t kAutoMaskSet = 0x8000;      // the mask has been set for this model
constexpr std::uint16_t kAutoMaskVectors = 0x4000;  // vector test step

constexpr std::uint32_t kOptionSpecialAdapter = 0x30;

// Algorithms of the older pin-level families that the bus-engine models
// cannot run.
constexpr int kNotOnBusEngine[] = {13,  270, 271, 272, 273, 274, 275, 281, 282, 285,
                                   286, 287, 288, 289, 290, 300, 310, 313, 506};

// Records that programmer model 1 cannot serve, and why. Its 40-pin socket
// covers socket pins 5 to 44 only, and it switches the programming supply,
// VCC and ground onto a fixed few pins each from one programming-supply and
// one VCC converter; a record that needs a switch the socket lacks would run
// with a pin unpowered, or raise the part's own VCC with a level meant for
// another pin.
struct Model1Gap {
    std::uint32_t algo;
    const char* why;
};
constexpr Model1Gap kNotOnModel1[] = {
    {200, "it needs the programming supply on socket pin 18 and a high level from the VCC side on pins 23 and 25; "
          "the socket has no programming-supply switch on pin 18, no VCC switch on pin 23, and its one VCC "
          "converter also feeds the part's VCC"},
    {431, "it needs the programming supply on socket pin 18 and a high level from the VCC side on pins 23 and 25; "
          "the socket has no programming-supply switch on pin 18, no VCC switch on pin 23, and its one VCC "
          "converter also feeds the part's VCC"},
    {201, "it needs the programming supply on socket pin 13, where the socket has no programming-supply switch"},
    {202, "it needs the programming supply on socket pin 13 (pin 12 in the 28-pin package), where the socket has "
          "no programming-supply switch"},
    {204, "it needs the programming supply on socket pin 13, where the socket has no programming-supply switch"},
    {234, "it needs the programming supply on socket pin 13, where the socket has no programming-supply switch"},
    {205, "it needs VCC on socket pin 31 and ground on pin 17, which the socket cannot switch"},
    {227, "it needs the programming supply on socket pin 12, VCC on pin 17 and ground on pin 31, which the socket "
          "cannot switch"},
    {237, "it needs the programming supply on socket pin 18, where the socket has no programming-supply switch, "
          "and its serial clock on pins 1 to 8, below the socket"},
    {293, "it needs VCC on socket pin 10 and ground on pin 40, which the socket cannot switch, and its data out "
          "on pin 1, below the socket"},
    // These five would set the one VCC converter, which also feeds the
    // part's VCC, to a programming level.
    {124, "it needs the programming supply on socket pins 21 and 22 and VCC on pin 19, which the socket cannot "
          "switch, and a 12.5 V level from its one VCC converter, which also feeds the part's VCC"},
    {137, "it needs VCC on socket pins 10 and 19, the programming supply on pin 18 and ground on pin 6, which the "
          "socket cannot switch, and a 16.5 V level from its one VCC converter, which also feeds the part's VCC"},
    {139, "it needs VCC on socket pin 18, the programming supply on pin 10 and ground on pin 6, which the socket "
          "cannot switch, and a 10 V level from its one VCC converter, which also feeds the part's VCC"},
    {272, "it needs the programming supply on socket pins 18 and 20 to 29, which the socket cannot switch, and "
          "levels above 9 V from its one VCC converter, which also feeds the part's VCC"},
    {291, "it needs VCC on socket pin 13 and the programming supply on pins 23 and 25, which the socket cannot "
          "switch, and a 12.5 V level from its one VCC converter, which also feeds the part's VCC"},
    // These need a supply on a pin that the socket has no switch for, in
    // every package the catalogue offers for model 1. Where a part has
    // several ground pins and one of them is switched, the missing switch of
    // another is no reason to refuse it.
    {20, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {22, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {35, "it needs the programming supply on socket pin 23, which the socket cannot switch"},
    {55, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {77, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {83, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {86, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {87, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {94, "it needs VCC on socket pin 33, which the socket cannot switch"},
    {95, "it needs VCC on socket pin 27 and ground on pin 22, which the socket cannot switch"},
    {119, "it needs the programming supply on socket pin 21, which the socket cannot switch"},
    {125, "its packages need the programming supply on socket pin 40, VCC on pin 17 and ground on pin 32, which the "
          "socket cannot switch"},
    {133, "it needs the programming supply on socket pin 12, which the socket cannot switch"},
    {134, "it needs the programming supply on socket pin 12, which the socket cannot switch"},
    {135, "its packages need the programming supply on socket pins 4 and 6 and VCC on pin 46, which the socket cannot "
          "switch"},
    {140, "it needs the programming supply on socket pin 20, which the socket cannot switch"},
    {141, "it needs the programming supply on socket pins 10 and 18 and ground on pin 6, which the socket cannot "
          "switch"},
    {142, "it needs the programming supply on socket pin 12, which the socket cannot switch"},
    {143, "its packages need the programming supply on socket pin 12, VCC on pin 4 and ground on pins 26 and 46, which "
          "the socket cannot switch"},
    {144, "it needs ground on socket pin 43, which the socket cannot switch"},
    {147, "it needs the programming supply on socket pin 12, which the socket cannot switch"},
    {152, "it needs the programming supply on socket pin 21, which the socket cannot switch"},
    {153, "its packages need the programming supply on socket pin 13, VCC on pins 14 and 17 and ground on pin 32, "
          "which the socket cannot switch"},
    {154, "it needs the programming supply on socket pin 21, which the socket cannot switch"},
    {157, "it needs the programming supply on socket pin 24 and ground on pin 21, which the socket cannot switch"},
    {158, "it needs the programming supply on socket pin 12 and ground on pin 39, which the socket cannot switch"},
    {160, "it needs the programming supply on socket pins 22 and 24 and VCC on pin 20, which the socket cannot switch"},
    {161, "it needs the programming supply on socket pins 22 and 24 and VCC on pin 20, which the socket cannot switch"},
    {162, "its packages need the programming supply on socket pins 21, 22 and 23 and VCC on pins 13 and 19, which the "
          "socket cannot switch"},
    {163, "its packages need the programming supply on socket pin 7, VCC on pins 4 and 5 and ground on pin 13, which "
          "the socket cannot switch, and signals on pin 45, outside the socket"},
    {164, "its packages need the programming supply on socket pins 20, 21, 22 and 23 and VCC on pin 19, which the "
          "socket cannot switch"},
    {165, "it needs VCC on socket pin 5, which the socket cannot switch"},
    {166, "its packages need the programming supply on socket pins 21, 22, 23, 24 and 25 and VCC on pins 19 and 20, "
          "which the socket cannot switch"},
    {175, "it needs the programming supply on socket pin 21, which the socket cannot switch"},
    {180, "its packages need the programming supply on socket pin 20, VCC on pins 11 and 17 and ground on pins 32 and "
          "38, which the socket cannot switch"},
    {186, "its packages need the programming supply on socket pin 13 and VCC on pins 16 and 20, which the socket "
          "cannot switch"},
    {190, "it needs ground on socket pin 17, which the socket cannot switch"},
    {191, "it needs the programming supply on socket pin 40 and ground on pin 17, which the socket cannot switch"},
    {235, "it needs the programming supply on socket pin 18, which the socket cannot switch"},
    {283, "it needs the programming supply on socket pin 3 and VCC on pin 48, which the socket cannot switch, and "
          "signals on pin 4, outside the socket"},
    {284, "its packages need the programming supply on socket pins 12 and 13, which the socket cannot switch"},
    {300, "its packages need the programming supply on socket pins 20, 21, 22, 23, 25, 26, 28 and 29 and VCC on pins "
          "32 and 33, which the socket cannot switch, and levels of 8 V and 15 V from its one VCC converter, which "
          "also feeds the part's VCC"},
    {301, "it needs the programming supply on socket pins 4 and 28, which the socket cannot switch; pin 4 is outside "
          "the socket"},
    {338, "it needs the programming supply on socket pin 21, which the socket cannot switch"},
    {342, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {343, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {345, "it needs VCC on socket pin 37 and ground on pins 27 and 46, which the socket cannot switch"},
    {354, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {359, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {362, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {367, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {368, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {379, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {410, "it needs ground on socket pin 27, which the socket cannot switch"},
    {411, "it needs ground on socket pins 13 and 36, which the socket cannot switch"},
    {454, "its packages need the programming supply on socket pin 21, VCC on pin 18 and ground on pin 31, which the "
          "socket cannot switch"},
    {455, "its packages need the programming supply on socket pins 23 and 24, VCC on pins 19 and 31 and ground on pins "
          "30 and 32, which the socket cannot switch"},
    {456, "its packages need the programming supply on socket pin 7, VCC on pin 18 and ground on pins 19 and 31, which "
          "the socket cannot switch"},
};

// Records that model 1 serves in some packages only: in these package rows
// a supply pin of the part has no switch.
struct Model1PackageGap {
    std::uint32_t algo;
    std::int32_t pinStyle;
    const char* why;
};
constexpr Model1PackageGap kNotOnModel1InPackage[] = {
    {24, 240, "it needs, in this package, address lines on socket pins 3, 4 and 46, outside the socket"},
    {24, 338, "it needs, in this package, the programming supply on socket pin 7, which the socket cannot switch, and "
              "its chip enable and reset lines on pins 45 and 4, outside the socket"},
    {24, 339, "it needs, in this package, VCC on socket pins 14 and 35, which the socket cannot switch"},
    {27, 240, "it needs, in this package, the programming supply on socket pins 43 and 44, which the socket cannot "
              "switch, and address lines on pins 3, 4 and 46, outside the socket"},
    {27, 338, "it needs, in this package, the programming supply on socket pins 4, 7, 31 and 45, which the socket "
              "cannot switch; pins 4 and 45 are outside the socket"},
    {27, 339, "it needs, in this package, VCC on socket pins 14 and 35 and the programming supply on pins 13, 41 and "
              "42, which the socket cannot switch"},
    {72, 239, "it needs, in this package, ground on socket pin 27, which the socket cannot switch"},
    {104, 996, "it needs, in this package, the programming supply on socket pin 18, which the socket cannot switch"},
    {117, 820, "it needs, in this package, the programming supply on socket pin 12 and VCC on pin 46, which the socket "
               "cannot switch"},
    {117, 822, "it needs, in this package, the programming supply on socket pin 12 and VCC on pin 13, which the socket "
               "cannot switch"},
    {117, 992, "it needs, in this package, VCC on socket pin 17 and ground on pin 32, which the socket cannot switch"},
    {117, 993, "it needs, in this package, the programming supply on socket pin 13 and VCC on pin 14, which the socket "
               "cannot switch"},
    {117, 998, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {145, 860, "it needs, in this package, VCC on socket pin 32 and ground on pin 23, which the socket cannot switch"},
    {171, 264, "it needs, in this package, VCC on socket pin 32, which the socket cannot switch"},
    {206, 325, "it needs, in this package, the programming supply on socket pin 4 and VCC on pin 46, which the socket "
               "cannot switch; both are outside the socket"},
    {208, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {222, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {224, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {225, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {226, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {229, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {230, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {231, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {248, 678, "it needs, in this package, the programming supply on socket pin 13, which the socket cannot switch"},
    {303, 313, "it needs, in this package, the programming supply on socket pin 18, which the socket cannot switch"},
    {320, 314, "it needs, in this package, the programming supply on socket pin 31, which the socket cannot switch"},
    {320, 318, "it needs, in this package, the programming supply on socket pin 10, which the socket cannot switch"},
    {371, 868, "it needs, in this package, ground on socket pin 31, which the socket cannot switch"},
    {371, 873, "it needs, in this package, VCC on socket pin 32 and ground on pin 23, which the socket cannot switch"},
    {371, 874, "it needs, in this package, VCC on socket pin 33 and ground on pin 23, which the socket cannot switch"},
    {380, 991, "it needs, in this package, the programming supply on socket pin 23, VCC on pin 31 and ground on pin "
               "32, which the socket cannot switch"},
    {380, 995, "it needs, in this package, the programming supply on socket pin 24, VCC on pin 19 and ground on pin "
               "30, which the socket cannot switch"},
    {428, 867, "it needs, in this package, ground on socket pin 23, which the socket cannot switch"},
};

// Fuse-map families whose save range is the fuse count.
bool SavesFuseCount(std::uint32_t algo) { return algo >= 250 && algo <= 254; }

// Devices whose memory-area note is shown only in the information window.
bool NoteInInfoOnly(std::uint32_t algo) { return algo == 399 || algo == 481; }

}  // namespace

int ModelBit(int model) {
    switch (model) {
        case 4:
        case 8:
        case 9:
        case 10: return 0x01;
        case 5:
        case 7: return 0x02;
        case 6: return 0x04;
        case 0: return 0x08;
        case 1: return 0x20;
        case 3: return 0x40;
        default: return 0;
    }
}

bool IsParallelModel(int model) { return model == 0 || model == 1 || model == 3; }

bool HasBusEngine(int model) { return model == 8 || model == 9 || model == 10; }

void SetDevRange() {
    BufStart = 0;
    ChipStart = 0;
    if (DevType == kKindFuseMap) {
        SplitMode = 0;
        ChipEnd = BufEnd = CurDev.Size / 8;
        if (SavesFuseCount(CurDev.Algo)) SaveBufEnd = CurDev.Size;
        return;
    }
    ChipEnd = CurDev.Size - 1;
    if (CurDev.DataWidth > 8) {
        BufEnd = 2 * CurDev.Size - 1;
        CurDev.BufSize = 2 * CurDev.Size;
    } else {
        BufEnd = CurDev.Size - 1;
        CurDev.BufSize = CurDev.Size;
    }
    SaveBufEnd = BufEnd;
    if (SplitMode == 1 || SplitMode == 2)
        BufEnd = 2 * BufEnd + 1;  // even or odd bytes
    else if (SplitMode >= 3)
        BufEnd = 4 * BufEnd + 3;  // one byte of four
}

void SetCurDev(const DeviceEntry& entry, int flags) {
    const bool restoring = &entry == &CurDevEntry;

    DevType = entry.Kind;
    CurMfgName = std::string(MfgName(entry.Mfg));
    CurMfgNo = entry.Mfg;
    CurDevName = entry.Name;
    LogPrintf("-%s %s %s", CurMfgName, CurDevName, MsgText(kMsgSelected));

    CurDev.Algo = entry.Algo;
    CurDev.Adt3No = entry.Adt3No;
    CurDev.AdtNo = entry.AdtNo;
    CurDev.Spare = entry.Spare;
    CurDev.DownNo = entry.DownNo;
    CurDev.OpFlags = entry.OpFlags;
    CurDev.FileType = entry.FileType;
    CurDev.Option = entry.Option;
    CurDev.DevFlags = entry.Option;  // the families read the option flags under this name
    SubAlgo = entry.SubAlgo;
    SubAlgo1 = entry.SubAlgo1;
    CurDev.PollMode = entry.PollMode;
    CurDev.PinStyle = entry.PinStyle;
    CurDev.Size = entry.Size;
    CurDev.DataWidth = entry.DataWidth;
    CurDev.TestInsData = entry.TestInsData;
    CurDev.FuseRowLen = entry.FuseRowLen;
    CurDev.UesAddr = entry.UesAddr;
    CurDev.UesLen = entry.UesLen;

    pg.Vccp = entry.Vccp;
    pg.Vpp = entry.Vpp;
    pg.VccN = entry.VccN;
    pg.VccL = entry.VccL;
    pg.VccH = entry.VccH;
    pg.Tpwp = entry.Tpwp;
    if (entry.Topwp > kTopwpModeOffset) {
        pg.Topwp = static_cast<std::int32_t>(entry.Topwp - kTopwpModeOffset);
        pg.Topwpm = 1;
    } else {
        pg.Topwp = static_cast<std::int32_t>(entry.Topwp);
        pg.Topwpm = 0;
    }
    pg.Retry = kRetryDefault;
    pg.Page = entry.Page;
    pg.EncSize = pg.Page;
    pg.MfgId = entry.MfgId;
    pg.DevId = entry.DevId;

    // A restored device keeps the model's stored auto-step mask.
    if (!restoring) {
        CurDevEntry = entry;
        std::uint16_t mask = static_cast<std::uint16_t>(CurDev.OpFlags) | kAutoMaskSet;
        if (DevType == kKindFuseMap) mask |= kAutoMaskVectors;
        SvField<std::uint16_t>{AutoMaskOffset(HwModel)}.Set(mask);
    }

    if (flags & kSelAddHistory) AddDevHistory(CurDevEntry, CurDevName);

    SetDevRange();

    if (HwModel != 3 && (CurDev.Option & kOptionSpecialAdapter) == 0) GangIdx = 0;

    if (!IsParallelModel(HwModel)) {
        if (Svc().SetUsbDownNo)
            Svc().SetUsbDownNo();
        else
            TraceLine(NotAvailableText("SetUsbDownNo"));
    }

    // The device's logic configuration is loaded now, whatever was loaded before.
    if (Svc().ForgetLogic) Svc().ForgetLogic();
    if (Svc().DownLogic)
        Svc().DownLogic(static_cast<int>(CurDev.DownNo));
    else
        TraceLine(NotAvailableText("Logic download"));

    Ui().EnableMenus();
    if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();
    if (Svc().SetDeviceDefaults) Svc().SetDeviceDefaults();

    if (!NoteInInfoOnly(CurDev.Algo)) {
        const auto note = DevAreaNote(CurDevEntry, 0);
        if (note && !note->empty()) LogPrintfRed("%s", *note);
    }
    if (DeviceSelectedHook()) DeviceSelectedHook()(flags);
}

std::function<void(int flags)>& DeviceSelectedHook() {
    static std::function<void(int flags)> hook;
    return hook;
}

bool DevNameHas(const char* text) { return text && CurDevEntry.Name.find(text) != std::string::npos; }

bool IsDevSupported(const DeviceEntry& entry) { return IsDevSupportedOn(entry, HwModel); }

const char* Model1Refusal(std::uint32_t algo) {
    for (const Model1Gap& g : kNotOnModel1)
        if (g.algo == algo) return g.why;
    return nullptr;
}

const char* Model1Refusal(std::uint32_t algo, std::int32_t pinStyle) {
    if (const char* why = Model1Refusal(algo)) return why;
    for (const Model1PackageGap& g : kNotOnModel1InPackage)
        if (g.algo == algo && g.pinStyle == pinStyle) return g.why;
    return nullptr;
}

bool IsDevSupportedOn(const DeviceEntry& entry, int model) {
    if (model == 1 && Model1Refusal(entry.Algo, entry.PinStyle)) return false;
    if (HasBusEngine(model)) {
        if (std::find(std::begin(kNotOnBusEngine), std::end(kNotOnBusEngine), entry.Algo) !=
            std::end(kNotOnBusEngine))
            return false;
    } else if (entry.NeedsBusEngine == 1) {
        return false;
    }
    // Without the USB algorithm table (not yet bound) every algorithm counts as
    // having no record there, which the rule accepts.
    // The parallel-port models run the main table whatever the USB table
    // holds for the algorithm.
    if (IsParallelModel(model)) return true;
    if (!Svc().UsbAlgoProgram) return true;
    const int r = Svc().UsbAlgoProgram(entry, model);
    return r < 0 || r == 1;
}

bool IsDevShown(const DeviceEntry& entry) { return IsDevShownOn(entry, HwModel); }

bool IsDevShownOn(const DeviceEntry& entry, int model) {
    if ((entry.Models & ModelBit(model)) == 0) return false;
    if (model >= 4 && model <= 9) return IsDevSupportedOn(entry, model);
    // Model 1 leaves out only the records its socket cannot switch.
    if (model == 1) return Model1Refusal(entry.Algo, entry.PinStyle) == nullptr;
    return true;
}

void ResetCurrentDevice() {
    CurDevEntry = DeviceEntry{};
    CurDev = CurDevRecord{};
    SubAlgo = SubAlgo1 = 0;
    pg = PgStruct{};
    CurMfgName.clear();
    CurDevName.clear();
    CurMfgNo = 0;
}

}  // namespace fennick
