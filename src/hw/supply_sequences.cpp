#include "hw/supply_sequences.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {
namespace {

constexpr int kNoPin = 0;
constexpr int kRampStepUs = 10;  // 0.1 V steps, 10 us apart
constexpr int kRestVpp = 50;     // the programming supply rests at 5.0 V
// Supply channels of the level slot.
constexpr int kVppOdd = 1, kVppEven = 2, kVccOdd = 3, kVccEven = 4, kRelayChannel = 5;
// Latch 28 of the eight-socket model: the socket supply switches.
constexpr int kGangSupplyLatch = 28;
constexpr int kGangVcc = 0, kGangVccAlt = 3, kGangGndA = 1, kGangGndB = 2;
// Latch 29 outputs 5 and 6: the ground relays of socket pins 15 and 34.
constexpr int kCsLatch = 29;

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

const PinInfoRow& Row() { return PinInfo(CurDev.PinStyle); }
int Algo() { return static_cast<int>(CurDev.Algo); }
int Adapter() { return static_cast<int>(CurDev.AdtNo); }

bool UsbModel() { return HwModel >= 4 && HwModel <= 9; }

// Nothing may be powered when the pins are unknown: guessing would put VCC or
// 12 V on whatever pin the guess names.
void Refuse(const char* supply, int on) {
    if (on != 1) return;  // nothing was switched on, so nothing is left on
    LogPrintfRed("No supply rule gives the %s pins of package %d; nothing is switched on.", supply,
                 static_cast<int>(CurDev.PinStyle));
    NoteLinkFailure();
}

int VppChannelOf(int pin) { return pin % 2 ? kVppOdd : kVppEven; }
int VccChannelOf(int pin) { return pin % 2 ? kVccOdd : kVccEven; }

// Pin p of an n-pin package without the adapter folds.
int Centred(int p, const PinInfoRow& row) { return p + (48 - row.PinCount) / 2; }

int FirstOf(std::string_view text) {
    const auto pins = ParsePinList(text);
    return pins.empty() ? kNoPin : pins.front();
}

bool ValidSocketPin(int p) { return p >= 1 && p <= 48; }

// Channels 3 and 4 together, 0.1 V a step with a 10-count wait.
void RampBoth(int from, int to) {
    const int step = from <= to ? 1 : -1;
    for (int v = from;; v += step) {
        HwFunc.SetLevel(kVccOdd, v);
        HwFunc.SetLevel(kVccEven, v);
        HwFunc.Delay(10);
        if (v == to) break;
    }
}

void SwitchVccList(int on, int level, const std::vector<int>& pins) {
    if (on != 1) RampBoth(level, 0);
    for (int p : pins) HwFunc.VccPin(p, on);
    if (on == 1) RampBoth(0, level);
}

// ---- Models 0 and 4 to 9 ----------------------------------------------------

// One VCC pin, through its relay where it has one.
void SwitchVccPinYv(int pin, int on, int level) {
    if (HwFunc.VccRelayPin(pin, 2) == 1) {
        // The relay path has its own channel on the USB models; on the
        // parallel-port models it is channel 4, whose relay path adds about a
        // volt.
        const int channel = UsbModel() ? kRelayChannel : kVccEven;
        const int target = UsbModel() ? level : level - (level < 34 ? 9 : 11);
        if (on == 1) {
            HwFunc.VccRelayPin(pin, 1);
            HwFunc.RampUp(channel, 0, target, 1, kRampStepUs);
            HwFunc.Delay(20);
        } else {
            HwFunc.RampDown(channel, target, 0, 1, kRampStepUs);
            HwFunc.VccRelayPin(pin, 0);
        }
        return;
    }
    const int channel = VccChannelOf(pin);
    if (on == 1) {
        HwFunc.VccPin(pin, 1);
        HwFunc.RampUp(channel, 0, level, 1, kRampStepUs);
    } else {
        HwFunc.RampDown(channel, level, 0, 1, kRampStepUs);
        HwFunc.VccPin(pin, 0);
    }
}

// VCC socket pin by 156's sub-algorithm; 0 where none is given.
constexpr int kVcc156[17] = {44, 36, 44, 44, 38, 40, 44, 40, 44, 36, 36, 36, 38, 0, 40, 34, 11};
constexpr int kVpp156[17] = {5, 39, 5, 5, 11, 9, 5, 9, 5, 16, 16, 5, 16, 0, 5, 17, 25};

int Pick156(const int (&table)[17]) { return SubAlgo <= 16 ? table[SubAlgo] : kNoPin; }

// The VCC pin by adapter and algorithm; -1 when the sequence is complete
// (a pair or the package's list was switched), 0 when no rule gives one.
int VccPinByRule(int on, int level) {
    const int a = Algo(), ad = Adapter();
    const auto& row = Row();
    if (ad == 44) return a == 197 ? 25 : kNoPin;
    if (In(ad, {102, 103})) return 44;
    if (ad >= 4 && ad <= 8) return 36;
    if (In(ad, {46, 25, 108, 45, 137})) return 44;
    if (ad == 106) {
        if (a != 56) return 44;
        VccPairOnOff(on, level, 1);
        return -1;
    }
    if (ad == 86) return 37;
    if (In(ad, {97, 122})) return a == 111 ? 15 : 5;
    if (In(ad, {133, 237, 142})) return 37;
    if (In(a, {20, 21, 23, 24, 25, 26, 27, 37, 42, 54, 64, 89, 144, 170, 91})) return 44;
    if (In(a, {250, 252, 253}) && SubAlgo == 2) return 48;
    if (a == 135 && SubAlgo == 1) return 46;
    if (a == 140) return 14;
    if (a == 43 && ad == 90) return 37;
    if (a == 56) return 40;
    if (a == 74) return 25;
    if (a == 46 && ad == 120) {
        VccPairOnOff(on, level, 0);
        return -1;
    }
    if (a == 155) return row.PinCount == 32 ? 40 : kNoPin;
    if (a == 156) return Pick156(kVcc156);
    const auto pins = ParsePinList(row.VccPins);
    if (pins.size() > 1) {
        VccPkgOnOff(on, level);
        return -1;
    }
    return pins.size() == 1 ? ZifPinOfDevPin(pins.front()) : kNoPin;
}

std::vector<int> GndPinsByPackage() {
    std::vector<int> socket;
    for (int p : ParsePinList(Row().GndPins)) socket.push_back(ZifPinOfDevPin(p));
    return socket;
}

bool AllValid(const std::vector<int>& pins) {
    return !pins.empty() && std::all_of(pins.begin(), pins.end(), ValidSocketPin);
}

// Ground switches of the rules: relay, plain switch or the chip-select outputs.
enum class GndVia { Relay, Switch, Outputs };
struct GndRule {
    GndVia via = GndVia::Relay;
    std::vector<int> pins;  // socket pins, or outputs of latch 29
    bool alwaysOn = false;
    bool none = false;    // the rule switches nothing
    bool refuse = false;  // no rule gives the pins
};

constexpr std::initializer_list<int> kGnd156[17] = {{24}, {24, 25}, {24, 29}, {24, 35}, {34}, {33}, {24}, {25},   {24},
                                                    {14}, {14},     {14},     {18},     {},   {25}, {15}, {9, 34}};

GndRule GndByRule() {
    const int a = Algo(), ad = Adapter();
    GndRule r;
    auto relay = [&](std::vector<int> p) {
        r.via = GndVia::Relay;
        r.pins = std::move(p);
        return r;
    };
    auto sw = [&](std::vector<int> p) {
        r.via = GndVia::Switch;
        r.pins = std::move(p);
        return r;
    };
    auto outputs = [&](std::vector<int> p) {
        r.via = GndVia::Outputs;
        r.pins = std::move(p);
        return r;
    };
    auto nothing = [&] {
        r.none = true;
        return r;
    };
    auto package = [&] {
        r.via = GndVia::Relay;
        r.pins = GndPinsByPackage();
        r.refuse = !AllValid(r.pins);
        return r;
    };
    if (In(ad, {80, 81, 82})) return package();
    if (ad == 44) return a == 197 ? relay({24}) : nothing();
    if ((ad >= 4 && ad <= 8) || In(ad, {46, 45, 102, 103, 108, 137, 25})) return relay({24});
    if (In(ad, {97, 122})) {
        r.alwaysOn = true;
        return sw({a == 111 ? 16 : 14});
    }
    if (ad == 106) return a == 56 ? sw({17, 33}) : outputs({5, 6});
    if (In(ad, {133, 237, 142})) return sw({27, 46});
    if ((In(a, {252, 250, 253}) && SubAlgo == 2) || In(a, {135, 56, 170})) return relay({24});
    if (In(a, {20, 21, 23, 24, 25, 26, 27, 37, 54, 64, 74, 89, 91})) return outputs({5, 6});
    if (a == 144) return outputs({5});
    if (a == 140) return sw({5, 37});
    if (a == 146) {
        if (SubAlgo == 0) return sw({4, 5});
        if (SubAlgo == 1) return sw({14, 15, 40});
        return nothing();
    }
    if (a == 43 && ad == 90) return sw({38});
    if (a == 46 && ad == 120) return sw({27});
    if (a == 155) return sw({24});
    if (a == 156) {
        if (SubAlgo > 16 || SubAlgo == 13) return nothing();
        return sw(std::vector<int>(kGnd156[SubAlgo]));
    }
    return package();
}

int VppPinYv() {
    const auto& row = Row();
    if (row.SupplyPinMode != kSupplyByAdapter) return row.VppPinPos;
    const int a = Algo(), ad = Adapter();
    if (In(a, {37, 79, 89})) return 5;
    if (a == 111 && In(ad, {97, 122})) return 5;
    if (a == 113 && In(ad, {97, 122})) return 36;
    if (a == 155 && row.PinCount == 32) return 39;
    if (a == 176) return 35;
    if (a == 156 && Pick156(kVpp156) != kNoPin) return Pick156(kVpp156);
    return ZifPinOfDevPin(row.VppPin);
}

// ---- Model 1 ----------------------------------------------------------------

constexpr int kPkgRowDualVcc = 22;  // the 40-pin package whose second VCC sits on pin 36

constexpr std::initializer_list<int> kGnd156Dn[15] = {{24}, {24, 25}, {24, 29}, {24, 35}, {34}, {33}, {24}, {25},
                                                      {24}, {14},     {14},     {14},     {18}, {24}, {25}};
constexpr int kVcc156Dn[17] = {44, 36, 44, 44, 38, 40, 44, 40, 44, 36, 36, 36, 38, 40, 40, 34, 12};
constexpr int kVpp156Dn[17] = {5, 39, 5, 5, 11, 9, 5, 9, 5, 16, 16, 5, 16, 11, 5, 17, 9};

void GndOnOffDn(int on) {
    const auto& row = Row();
    std::vector<int> pins;
    if (row.SupplyPinMode != kSupplyByAdapter) {
        pins = ParsePinList(row.GndSocketPins);
    } else {
        const int a = Algo();
        if (a == 80) {
            pins = {15, 34};
        } else if (a == 56) {
            pins = Adapter() == 32 ? std::vector<int>{15, 34} : std::vector<int>{24};
        } else if (In(a, {155, 176})) {
            pins = {24};
        } else if (a == 156) {
            if (SubAlgo >= 15) return;  // the rule switches no ground pin
            pins = kGnd156Dn[SubAlgo];
        } else {
            for (int p : ParsePinList(row.GndPins)) pins.push_back(Centred(p, row));
        }
    }
    if (!AllValid(pins)) return Refuse("ground", on);
    for (int p : pins) HwFunc.GndPin(p, on);
}

int VccPinDn() {
    const auto& row = Row();
    const int a = Algo();
    if (row.SupplyPinMode == kSupplyOnePin) return FirstOf(row.VccSocketPins);
    if (a == 80) return 44;
    if (a == 56) return Adapter() == 32 ? 44 : 40;
    if (a == 155) return row.PinCount == 40 ? 44 : row.PinCount == 32 ? 40 : kNoPin;
    if (a == 156) return SubAlgo <= 16 ? kVcc156Dn[SubAlgo] : kNoPin;
    if (a == 176) return 44;
    const int p = FirstOf(row.VccPins);
    return p == kNoPin ? kNoPin : Centred(p, row);
}

void VccOnOffDn(int on, int level) {
    const auto& row = Row();
    if (row.SupplyPinMode == kSupplyPinList) {
        const auto pins = ParsePinList(row.VccSocketPins);
        if (!AllValid(pins)) return Refuse("VCC", on);
        if (on != 1) HwFunc.RampDown(kVccEven, level, 0, 1, kRampStepUs);
        for (int p : pins) HwFunc.VccPin(p, on);
        if (on == 1) HwFunc.RampUp(kVccEven, 0, level, 1, kRampStepUs);
        return;
    }
    const int pin = VccPinDn();
    if (!ValidSocketPin(pin)) return Refuse("VCC", on);
    const bool dual = CurDev.PinStyle == kPkgRowDualVcc;
    if (on == 1) {
        HwFunc.VccPin(pin, 1);
        if (dual) HwFunc.VccPin(36, 1);
        HwFunc.RampUp(kVccEven, 0, level, 1, kRampStepUs);
        HwFunc.Delay(20);
    } else {
        HwFunc.RampDown(kVccEven, level, 0, 1, kRampStepUs);
        if (dual) HwFunc.VccPin(36, 0);
        HwFunc.VccPin(pin, 0);
    }
}

void VppOnOffDn(int on, int level) {
    const auto& row = Row();
    if (row.VppPin == 0 || pg.Vpp == 0) return;
    int pin;
    const int a = Algo();
    if (row.SupplyPinMode != kSupplyByAdapter)
        pin = row.VppPinPos;
    else if (a == 155)
        pin = row.PinCount == 40 ? 5 : row.PinCount == 32 ? 39 : Centred(row.VppPin, row);
    else if (a == 156 && SubAlgo <= 16)
        pin = kVpp156Dn[SubAlgo];
    else if (a == 176)
        pin = 35;
    else
        pin = Centred(row.VppPin, row);
    if (!ValidSocketPin(pin)) return Refuse("programming-supply", on);
    if (on == 1) {
        HwFunc.VppPin(pin, 1);
        HwFunc.SetLevel(kVppOdd, level - 20);
        HwFunc.SetLevel(kVppOdd, level);
    } else {
        HwFunc.VppPin(pin, 0);
        HwFunc.SetLevel(kVppOdd, kRestVpp);
    }
}

// ---- Model 3 ----------------------------------------------------------------

int Adt3() { return static_cast<int>(CurDev.Adt3No); }

void GndOnOffGang8(int on) {
    const int ad = Adt3();
    if ((ad == 0 && Row().PinCount != 28) || In(ad, {4, 5, 7, 11, 12, 19, 21})) return;
    HwFunc.CSout(kGangSupplyLatch, kGangGndA, on ? 1 : 0);
    HwFunc.CSout(kGangSupplyLatch, kGangGndB, on ? 1 : 0);
}

void VccOnOffGang8(int on, int level) {
    const int ad = Adt3(), pins = Row().PinCount;
    const int drop = level < 34 ? 9 : 11;
    if (ad == 0 && pins == 24) {
        // The bare socket: VCC straight onto socket pin 36, no regulator drop.
        if (on == 1) {
            HwFunc.VccPin(36, 1);
            HwFunc.RampUp(kVccEven, 0, level, 1, kRampStepUs);
        } else {
            HwFunc.RampDown(kVccEven, level, 0, 1, kRampStepUs);
            HwFunc.VccPin(36, 0);
        }
    } else {
        const int out = (ad == 0 && pins == 28) || (ad == 8 && pins == 24) ? kGangVccAlt : kGangVcc;
        const bool second = ad == 15;
        if (on == 1) {
            HwFunc.CSout(kGangSupplyLatch, out, 1);
            if (second) HwFunc.CSout(kGangSupplyLatch, kGangVccAlt, 1);
            HwFunc.RampUp(kVccEven, 0, level - drop, 1, kRampStepUs);
        } else {
            HwFunc.RampDown(kVccEven, level - drop, 0, 1, kRampStepUs);
            HwFunc.CSout(kGangSupplyLatch, out, 0);
            if (second) HwFunc.CSout(kGangSupplyLatch, kGangVccAlt, 0);
        }
    }
    // Adapter 2 carries a 3.3 V I/O supply on pin 47 for these makers' parts.
    const bool ioSupply = ad == 2 && ((CurMfgNo == 56 && DevNameHas("Q")) || CurMfgNo == 27 || CurMfgNo == 49);
    if (ioSupply) SupplyPinSwitch(kVccOdd, 47, on, on == 1 ? 33 : 0);
}

void VppOnOffGang8(int on, int level) {
    const auto& row = Row();
    if (row.VppPin == 0) return;
    const int pin = Adt3() == 19 ? 35 : Centred(row.VppPin, row);
    if (!ValidSocketPin(pin)) return Refuse("programming-supply", on);
    HwFunc.VppPin(pin, on == 1 ? 1 : 0);
    HwFunc.SetLevel(VppChannelOf(pin), on == 1 ? level : kRestVpp);
}

}  // namespace

std::vector<int> ParsePinList(std::string_view text) {
    std::vector<int> pins;
    if (!text.empty() && text.back() == ',') return {};
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        int v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return {};
        pins.push_back(v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return pins;
}

int ZifPinOfDevPin(int devicePin) {
    const auto& row = Row();
    int p = devicePin + (48 - row.PinCount) / 2;
    const int style = static_cast<int>(CurDev.PinStyle);
    if (In(style, {299, 301, 307}) && row.PkgKind == 2) p = p > 40 ? p - 40 : p + 6;
    return p;
}

int Ch4LevelOffset() { return HwModel == 1 ? 0 : kCh4LevelOffset; }

void SupplyPinSwitch(int channel, int pin, int on, int level) {
    const bool vpp = channel == kVppOdd || channel == kVppEven;
    auto sw = [&] {
        if (vpp)
            HwFunc.VppPin(pin, on);
        else
            HwFunc.VccPin(pin, on);
    };
    if (on != 1) {
        HwFunc.SetLevel(channel, level);
        if (UsbModel()) HwFunc.Delay(3);
        sw();
    } else {
        sw();
        HwFunc.SetLevel(channel, level);
        if (UsbModel()) HwFunc.Delay(5);
    }
}

void VccPinListOnOff(int on, int level, std::string_view text) {
    const auto pins = ParsePinList(text);
    if (!AllValid(pins)) return Refuse("VCC", on);
    SwitchVccList(on, level, pins);
}

void VccPairOnOff(int on, int level, int kind) {
    SwitchVccList(on, level, kind == 0 ? std::vector<int>{13, 38} : std::vector<int>{24, 25});
}

void VccPkgOnOff(int on, int level) {
    std::vector<int> pins;
    for (int p : ParsePinList(Row().VccPins)) pins.push_back(ZifPinOfDevPin(p));
    if (!AllValid(pins)) return Refuse("VCC", on);
    SwitchVccList(on, level, pins);
}

void VccOnOffYv(int on, int level) {
    const auto& row = Row();
    int pin = kNoPin;
    if (row.SupplyPinMode == kSupplyOnePin) {
        pin = FirstOf(row.VccSocketPins);
    } else if (row.SupplyPinMode == kSupplyPinList) {
        VccPinListOnOff(on, level, row.VccSocketPins);
        return;
    } else {
        DbgPrintf("VccOnOffYv() PinInfo.VppPinPos 에서 255를 사용하고 있음.");
        pin = VccPinByRule(on, level);
        if (pin < 0) return;  // switched as a pair or a list
    }
    if (!ValidSocketPin(pin)) return Refuse("VCC", on);
    SwitchVccPinYv(pin, on, level);
}

void GndOnOffYv(int on) {
    const auto& row = Row();
    if (row.SupplyPinMode != kSupplyByAdapter) {
        const auto pins = ParsePinList(row.GndSocketPins);
        if (!AllValid(pins)) return Refuse("ground", on);
        for (int p : pins) HwFunc.GndRelayPin(p, on);
        return;
    }
    DbgPrintf("GndOnOffYv() PinInfo.VppPinPos 에서 255를 사용하고 있음.");
    const GndRule r = GndByRule();
    if (r.none) return;
    if (r.refuse) return Refuse("ground", on);
    const int state = r.alwaysOn ? 1 : on;
    for (int p : r.pins) {
        switch (r.via) {
            case GndVia::Relay:
                HwFunc.GndRelayPin(p, state);
                break;
            case GndVia::Switch:
                HwFunc.GndPin(p, state);
                break;
            case GndVia::Outputs:
                HwFunc.CSout(kCsLatch, p, state ? 1 : 0);
                break;
        }
    }
}

void VppOnOffYv(int on, int level) {
    const auto& row = Row();
    if (row.VppPin == 0 || pg.Vpp == 0) return;
    const int pin = VppPinYv();
    if (!ValidSocketPin(pin)) return Refuse("programming-supply", on);
    if (Algo() == 110) {
        HwFunc.SwSupply(pin, on);
        if (on == 1) {
            HwFunc.SetLevel(kVppOdd, level);
        } else {
            HwFunc.SetLevel(kVppOdd, kRestVpp);
            if (HwModel >= 4 && HwModel <= 7) HwFunc.WrReg(52, 1);
        }
        return;
    }
    HwFunc.VppPin(pin, on);
    HwFunc.SetLevel(VppChannelOf(pin), level);
}

void RegisterSupplySequences() {
    for (int model : {0, 4, 5, 6, 7, 8, 9}) {
        HwFuncTable& t = BindSlots(BindStep::SupplySequences, model);
        t.VccOnOff = VccOnOffYv;
        t.GndOnOff = GndOnOffYv;
        t.VppOnOff = VppOnOffYv;
    }
    HwFuncTable& dn = BindSlots(BindStep::SupplySequences, 1);
    dn.VccOnOff = VccOnOffDn;
    dn.GndOnOff = GndOnOffDn;
    dn.VppOnOff = VppOnOffDn;
    HwFuncTable& g8 = BindSlots(BindStep::SupplySequences, 3);
    g8.VccOnOff = VccOnOffGang8;
    g8.GndOnOff = GndOnOffGang8;
    g8.VppOnOff = VppOnOffGang8;
}

}  // namespace fennick
