#include "engine/bus/par_pin_map.h"

#include <initializer_list>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

ParPinMapData ParPinMap = [] {
    ParPinMapData m;
    m.Ctrl.fill(kParNoCtrl);
    return m;
}();

namespace {

constexpr int kSocketPins = 48;
constexpr int kAdapterOnlyWithAlgo572 = 81;
constexpr std::uint32_t kAlgo572 = 572;

// One adapter's wiring: consecutive runs of address and data lines, and the
// control pins by position.
struct LineRun {
    int firstLine;
    std::initializer_list<int> pins;
};
struct CtrlPin {
    ParCtrl position;
    int pin;
};
struct AdapterMap {
    std::initializer_list<int> adapters;
    std::initializer_list<LineRun> addr;
    std::initializer_list<LineRun> data;
    std::initializer_list<CtrlPin> ctrl;
};

// The common 48-pin TSOP flash layout (A0 on socket pin 25).
const AdapterMap kTsop48{
    {239, 250},
    {{0, {25, 24, 23, 22, 21, 20, 19, 18}}, {8, {8, 7, 6, 5, 4, 3, 2, 1}}, {16, {48, 17, 16, 9, 10, 13, 46, 15}}},
    {{0, {29, 31, 33, 35, 38, 40, 42, 44}}, {8, {30, 32, 34, 36, 39, 41, 43, 45}}},
    {{kCtrlCe, 26},
     {kCtrlOe, 28},
     {kCtrlWe, 11},
     {kCtrlReset, 12},
     {kCtrlWp, 14},
     {kCtrlByte, 47},
     {kCtrlVcc, 37},
     {kCtrlGnd, 27}},
};

// 56-pin adapter: A0..A8 on 25..33, data D0..D7 on 23 down to 16, D8..D15 on
// 14 down to 7.
const AdapterMap kAdapter72{
    {72},
    {{0, {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42}}, {17, {4, 3, 2, 47, 45, 1}}},
    {{0, {23, 22, 21, 20, 19, 18, 17, 16}}, {8, {14, 13, 12, 11, 10, 9, 8, 7}}},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 43}, {kCtrlWp, 48}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}},
};

// 64-pin adapter: the 56-pin wiring with A23, A24 and no WP#.
const AdapterMap kAdapter125{
    {125},
    {{0, {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42}}, {17, {4, 3, 2, 47, 45, 1, 48, 46}}},
    {{0, {23, 22, 21, 20, 19, 18, 17, 16}}, {8, {14, 13, 12, 11, 10, 9, 8, 7}}},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 43}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}},
};

// 64-pin adapter with RESET#, A17 and up on other pins.
const AdapterMap kAdapter266{
    {266},
    {{0, {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42}}, {17, {43, 45, 46, 47, 48, 3, 2, 1}}},
    {{0, {23, 22, 21, 20, 19, 18, 17, 16}}, {8, {14, 13, 12, 11, 10, 9, 8, 7}}},
    {{kCtrlCe, 6}, {kCtrlOe, 24}, {kCtrlWe, 4}, {kCtrlReset, 15}, {kCtrlVpp, 5}, {kCtrlVcc, 44}, {kCtrlGnd, 34}},
};

const AdapterMap* const kAdapterMaps[] = {&kTsop48, &kAdapter72, &kAdapter125, &kAdapter266};

const AdapterMap* FindAdapter(int adapter) {
    for (const AdapterMap* m : kAdapterMaps)
        for (int a : m->adapters)
            if (a == adapter) return m;
    return nullptr;
}

template <std::size_t N>
void FillLines(std::array<std::uint8_t, N>& lines, std::initializer_list<LineRun> runs) {
    for (const LineRun& run : runs) {
        std::size_t i = static_cast<std::size_t>(run.firstLine);
        for (int pin : run.pins)
            if (i < N) lines[i++] = static_cast<std::uint8_t>(pin);
    }
}

bool PinOk(std::uint8_t pin) { return pin == kParNoLine || pin == kParNoCtrl || (pin >= 1 && pin <= kSocketPins); }

}  // namespace

int ClearParPinMap() {
    ParPinMap.Addr.fill(kParNoLine);
    ParPinMap.Data.fill(kParNoLine);
    ParPinMap.Ctrl.fill(kParNoCtrl);
    return -1;
}

int SetAdtPinMap(int adapter) {
    ClearParPinMap();
    const AdapterMap* m = FindAdapter(adapter);
    if (adapter == kAdapterOnlyWithAlgo572 && CurDev.Algo != kAlgo572) m = nullptr;
    if (!m) {
        DbgPrintf("Wrong adapter");
        return -1;
    }
    FillLines(ParPinMap.Addr, m->addr);
    FillLines(ParPinMap.Data, m->data);
    for (const CtrlPin& c : m->ctrl) ParPinMap.C(c.position) = static_cast<std::uint8_t>(c.pin);
    return 1;
}

bool ParPinMapValid(const ParPinMapData& map) {
    // An address or data position holds 0 for no pin (255 counts the same);
    // a control position holds 255, and 0 there names no pin at all.
    for (std::uint8_t p : map.Addr)
        if (!PinOk(p)) return false;
    for (std::uint8_t p : map.Data)
        if (!PinOk(p)) return false;
    for (std::uint8_t p : map.Ctrl)
        if (p == kParNoLine || !PinOk(p)) return false;
    return true;
}

void ResetParPinMap() { ClearParPinMap(); }

}  // namespace fennick
