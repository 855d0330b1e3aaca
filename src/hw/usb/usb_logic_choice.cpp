#include "hw/usb/usb_logic_choice.h"

#include <initializer_list>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

bool In(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (s == v) return true;
    return false;
}
bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool Starts(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// Serial-flash logic variants kept from the catalogue.
int SerialFlashVariant(int d0) { return d0 == 224 ? 224 : d0 == 225 ? 225 : 221; }

int FirstStage(int a, const UsbLogicInput& in, int* packageRow) {
    const int d0 = in.downNo, pc = in.pinCount, ad = in.adapter;
    if (a == 0) {
        for (const char* p :
             {"uPD27C1000", "HN27C301", "MBM27C1000", "27C100", "M5M27C100K", "M27C1000", "TC571001", "MX27C1001"})
            if (Starts(in.name, p)) return 512;
        return 4;
    }
    if (a == 2 || a == 76) return 6;
    if (a == 3) return 15;
    if (In(a, {5, 11, 30, 31, 33, 34})) return 47;
    if (In(a, {13, 433, 523, 519}) || Between(a, 525, 531)) return SerialFlashVariant(d0);
    if (a == 21) {
        if (pc == 40) return d0 == 314 ? 6 : d0 == 312 ? 508 : d0;
        if (pc == 44) return d0 == 302 ? 262 : d0 == 306 ? 508 : d0;
        if (pc == 56) return 262;
        return d0;
    }
    if (a == 26) return In(ad, {54, 69}) ? 263 : ad == 234 ? 6 : 262;
    if (a == 37) return pc == 64 && in.size == 0x1000000 ? 516 : 262;
    if (a == 40) return ad == 172 ? 74 : pc == 48 ? 75 : 74;
    if (a == 41) return In(ad, {80, 81}) ? 337 : ad == 82 ? 15 : ad == 106 ? 381 : d0;
    if (In(a, {43, 518})) return 379;
    if (a == 46) {
        int n;
        if (In(d0, {338, 340}))
            n = 338;
        else if (d0 == 341)
            n = 341;
        else if (d0 == 342)
            n = 342;
        else
            n = In(ad, {239, 250, 27, 348, 512}) ? 339 : 337;
        if (In(ad, {203, 353, 239, 250})) n = 339;
        if (ad == 198) n = 23;
        if (d0 == 23) n = 23;
        return n;
    }
    if (a == 55) return 337;
    if (In(a, {56, 72, 420})) return 74;
    if (a == 64) {
        int n;
        if (pc == 88)
            n = 263;
        else if (pc == 64)
            n = ad == 283 ? 520 : ad == 515 ? 516 : 263;
        else if (pc == 56 && in.tsop)
            n = 263;
        else
            n = 262;
        return ad == 250 ? 339 : n;
    }
    if (In(a, {67, 68, 123, 141, 143, 171, 173, 174, 304, 339, 355, 376, 397, 430, 502, 521})) return 47;
    if (In(a, {74, 82, 94, 401, 405})) return 99;
    if (a == 78) return ad == 203 ? 339 : 337;
    if (In(a, {91, 369})) return 263;
    if (a == 104) return 19;
    if (a == 120) return 501;
    if (a == 130) return 500;
    if (In(a, {136, 138, 146})) return 511;
    if (a == 137) return 506;
    if (In(a, {150, 151})) {
        *packageRow = 555;
        return 47;
    }
    if (In(a, {347, 356, 514})) return 509;
    if (a == 396) {
        int n;
        if (pc == 48 && in.tsop)
            n = 337;
        else if (pc == 56)
            n = in.packageRow == 32 ? 262 : 339;
        else if (pc == 64) {
            n = In(ad, {348, 382}) ? 339 : 337;
            if (In(ad, {358, 375})) n = 339;
        } else
            n = 338;
        if (ad == 56) n = 337;
        if (ad == 203) n = 339;
        if (d0 == 263) n = 263;
        if (d0 == 522) n = 522;
        return n;
    }
    if (a == 497) return 221;
    if (In(a, {536, 537, 538})) return pc == 16 ? 225 : d0;
    return d0;
}

// The bus-engine models run several families on shared configurations.
int SecondStage(int a, int n, int* algo) {
    if (In(a, {13, 43, 47, 433, 434, 523, 545, 546, 560, 564, 569}) || Between(a, 525, 529) || Between(a, 531, 542))
        return 221;
    if (In(a, {530, 551, 559, 567, 568})) return 533;
    if (a == 565) return 532;
    if (In(a, {2, 5, 26, 37, 40, 41, 46, 55, 64, 78, 396, 502, 504, 507, 520, 524, 572})) return 74;
    if (a == 21) {
        *algo = 521;
        return 74;
    }
    if (a == 36) {
        *algo = 2;
        return 74;
    }
    if (a == 411) return 299;
    if (a == 566) return 534;
    if (In(a, {0, 3, 76, 90, 510})) return 4;
    if (a == 430) {
        *algo = 3;
        return 4;
    }
    if (In(a, {401, 405})) return 100;
    if (a == 137) return 501;
    if (In(a, {136, 138, 146, 356, 384})) return 47;
    return n;
}

}  // namespace

int MapUsbAlgo(int a, const UsbLogicInput& in) {
    if (a == 4) {
        if (in.mfgId == 0x07 && in.devId == 0xA2) a = 430;
        if (Starts(in.name, "HN27C4096AHG")) a = 3;
    }
    if (a == 69 && in.model == 5 && in.mfgId == 0x20 && in.devId == 0x34) a = 430;
    if (a == 1) return 502;
    if (In(a, {4, 69, 75, 84})) return 3;
    if (a == 7) return 2;
    if (In(a, {27, 56})) return 72;
    return a;
}

UsbLogicChoice ChooseUsbLogic(const UsbLogicInput& in) {
    UsbLogicChoice c;
    c.packageRow = in.packageRow;
    c.algo = MapUsbAlgo(in.algo, in);
    c.downNo = FirstStage(c.algo, in, &c.packageRow);
    if (Starts(in.name, "S29GL064S-BH-")) c.downNo = 339;
    if (in.model >= 8) c.downNo = SecondStage(c.algo, c.downNo, &c.algo);
    return c;
}

namespace {

UsbLogicInput InputOf(int model, int algo, int downNo, int adapter, std::uint32_t size, int packageRow,
                      const std::string& name, int mfgId, int devId) {
    constexpr int kTsopKind = 4;
    const PinInfoRow& row = PinInfo(packageRow);
    UsbLogicInput in;
    in.model = model;
    in.algo = algo;
    in.downNo = downNo;
    in.adapter = adapter;
    in.size = size;
    in.packageRow = packageRow;
    in.pinCount = row.PinCount;
    in.tsop = row.PkgKind == kTsopKind;
    in.name = name;
    in.mfgId = mfgId;
    in.devId = devId;
    return in;
}

}  // namespace

void SetUsbDownNo() {
    const UsbLogicChoice c =
        ChooseUsbLogic(InputOf(HwModel, static_cast<int>(CurDev.Algo), static_cast<int>(CurDev.DownNo),
                               static_cast<int>(CurDev.AdtNo), CurDev.Size, CurDev.PinStyle, CurDevName, pg.MfgId,
                               pg.DevId));
    CurDev.Algo = static_cast<std::uint32_t>(c.algo);
    CurDev.DownNo = static_cast<std::uint32_t>(c.downNo);
    CurDev.PinStyle = c.packageRow;
}

int UsbEntryProgram(const DeviceEntry& e, int model) {
    const UsbLogicChoice c = ChooseUsbLogic(
        InputOf(model, e.Algo, e.DownNo, e.AdtNo, e.Size, e.PinStyle, e.Name, e.MfgId, e.DevId));
    return UsbRecordProgram(c.algo, HasBusEngine(model));
}

}  // namespace fennick
