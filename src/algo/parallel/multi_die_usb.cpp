#include "algo/parallel/multi_die_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kCtlProgram = 63, kCtlIdRead = 111, kCtlRead = 127;
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425;
constexpr int kWaveformReadSlow = 55, kWaveformPollSlow = 70;
constexpr int kPollD7 = 128;
constexpr int kMfgToshiba = 59;
constexpr int kPull = 1;
constexpr int kDieSettle = 10;
constexpr std::uint32_t kDieBoundary = 0x10000;  // words: dies start on such a boundary
constexpr int kEraseTriesPer64K = 12;
constexpr std::uint32_t kPulse200 = 200, kPulse400 = 400;

// Die chip enables in register 3 (a 0 bit enables a die).
constexpr int kDie0 = 254, kDie1 = 253, kDie2 = 251;
constexpr int kDieNumbered = 0xF0;  // four dies: the die number in the low bits

struct Unlock {
    std::uint32_t first, second;
};
constexpr Unlock kUnlockShort{0x555, 0x2AA}, kUnlockLong{0x5555, 0x2AAA};

bool NameBegins(const char* prefix) { return CurDevName.rfind(prefix, 0) == 0; }

// Parts that take the short unlock addresses and socket scheme 1.
int Alt345 = 0;

// Dies of the device and the size of each, in words (0 dies: no layout).
struct DieLayout {
    int count;
    std::uint32_t size;
};
DieLayout Layout345() {
    switch (SubAlgo) {
        case 0:
        case 4:
            return {2, CurDev.Size / 2};
        case 1:
            return {1, CurDev.Size};
        case 2:
            return {4, CurDev.Size / 4};
        case 3:
            return {3, CurDev.Size / 3};
        default:
            return {0, 0};
    }
}

void Cycle(std::uint32_t address, std::uint8_t data) { WrAddr16Data8(address, data); }

void Setup345(int operation) {
    Alt345 = NameBegins("S71PL127NB0") || NameBegins("S71PL127NC0") ? 1 : 0;
    SchNo = Alt345 ? 1 : 0;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(kPull, OpState.VCCP);
    PowerOnPar();
    if (NameBegins("S71PL032JA0") || NameBegins("S71GL064N") || NameBegins("S71GL032N")) {
        UsbPokeXdata(kWaveformRead, kWaveformReadSlow);
        UsbPokeXdata(kWaveformPoll, kWaveformPollSlow);
    }
}

// Programming supply and power, switched off on every way out.
struct Power345 {
    bool vpp = false;
    void VppOn() {
        VppOnOff(1);
        vpp = true;
    }
    void Down() {
        if (vpp) VppOnOff(0);
        vpp = false;
        PowerOffPar();
    }
};

bool RefuseNoLayout() {
    if (Layout345().count > 0) return false;
    LogPrintf("-%s: no die layout for SubAlgo %d", CurDevName.c_str(), static_cast<int>(SubAlgo));
    return true;
}

// The die of the address: register 3, then the die's settling time.
void DieSel345() {
    if (const auto value = DieRegister345(OpState.CurAddr)) HwFunc.WrReg(reg::kCtl3, *value);
    HwFunc.Delay(kDieSettle);
}

int DieOf(std::uint32_t address) {
    const DieLayout d = Layout345();
    if (d.count <= 0 || d.size == 0) return 0;
    return std::min(static_cast<int>(address / d.size), d.count - 1);
}

void EnterBypass() {
    const Unlock u = Alt345 ? kUnlockShort : kUnlockLong;
    Cycle(u.first, 0xAA);
    Cycle(u.second, 0x55);
    Cycle(u.first, 0x20);
}

int Id345() {
    if (RefuseNoLayout()) return -1;
    Power345 power;
    PowerScope scope([&] { power.Down(); });
    Setup345(kOpRead);
    if (!Alt345) return ReadIdJedec() == 1 ? 1 : -1;
    Cycle(0x555, 0xAA);
    Cycle(0x2AA, 0x55);
    Cycle(0x555, 0x90);
    SetAddr32(0);
    HwFunc.WrReg(reg::kCtl4, kCtlIdRead);
    const int r = USB_RdRom(512);
    Cycle(0, 0xF0);
    if (r != 1) return -1;
    const bool narrow = CurDev.DataWidth <= 8;
    IdRd = narrow ? UsbRbWord(0) & 0xFF : UsbRbWord(0);
    IdRd2 = narrow ? UsbRbWord(1) & 0xFF : UsbRbWord(1);
    return 1;
}

// Before each read block at `a`: the die, at the range's first address and
// at every 64K-word boundary, then the address.
void RdAddr345(std::uint32_t a, std::uint32_t from) {
    OpState.CurAddr = a;
    if (a == from || (a & (kDieBoundary - 1)) == 0) DieSel345();
    SetAddr32(a);
}

int Rd345(int type) {
    if (RefuseNoLayout()) return -1;
    Power345 power;
    PowerScope scope([&] { power.Down(); });
    Setup345(type);
    HwFunc.WrReg(reg::kCtl4, kCtlRead);
    // One read a die: a read block never runs across the boundary into the
    // next die, and the die of a range that starts inside it is selected.
    const DieLayout d = Layout345();
    int r = 1;
    for (int die = DieOf(ChipStart); r == 1 && die < d.count; ++die) {
        const std::uint32_t from = std::max<std::uint32_t>(ChipStart, static_cast<std::uint32_t>(die) * d.size);
        const std::uint32_t last = die == d.count - 1 ? ChipEnd : static_cast<std::uint32_t>(die + 1) * d.size - 1;
        if (from > ChipEnd) break;
        r = RdLoopRom16Fn(type, from, std::min(last, ChipEnd), [from](std::uint32_t a) { RdAddr345(a, from); });
    }
    return r;
}

// Each die takes the bypass entry when it is first selected: the entry
// before the loop reaches only the die the power-up enables.
std::array<bool, 4> bypassed345{};
bool firstCell345 = true;

int PgmCell345() {
    if (firstCell345 || (OpState.CurAddr & (kDieBoundary - 1)) == 0) {
        DieSel345();
        const int die = DieOf(OpState.CurAddr);
        if (!bypassed345[static_cast<std::size_t>(die)]) {
            EnterBypass();
            bypassed345[static_cast<std::size_t>(die)] = true;
        }
        firstCell345 = false;
    }
    if (OpState.pgm_d == static_cast<std::uint32_t>(OpState.blankcharxx)) return 1;
    HwFunc.WrReg(reg::kDataLo, 0xA0);
    WrAddr16Data16(OpState.CurAddr, static_cast<std::uint16_t>(OpState.pgm_d));
    if (CurDev.PollMode == 2)
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    else
        PulseWrData(kPollD7, NameBegins("S71GL064N") || NameBegins("S71GL032N") ? kPulse400 : kPulse200);
    return 1;
}

int Pgm345() {
    if (RefuseNoLayout()) return -1;
    Power345 power;
    PowerScope scope([&] { power.Down(); });
    Setup345(kOpProgram);
    HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    power.VppOn();
    // The power-up enables die 0 (register 3 = 254).
    EnterBypass();
    bypassed345 = {true, false, false, false};
    firstCell345 = true;
    return PgmLoopWordAll(PgmCell345);
}

int Era345() {
    Power345 power;
    PowerScope scope([&] { power.Down(); });
    Setup345(kOpProgram);
    if (SubAlgo == 4) HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    // A part under 64 K words still gets one unit of polls.
    const int tries = std::max(1, static_cast<int>(CurDev.Size / 0x10000)) * kEraseTriesPer64K;
    if (SubAlgo != 3) power.VppOn();
    const DieLayout d = Layout345();
    int r = 0;
    OpState.CurAddr = 0;
    for (int die = 0; die < d.count; ++die) {
        DieSel345();
        Cycle(0x555, 0xAA);
        Cycle(0x2AA, 0x55);
        Cycle(0x555, 0x80);
        Cycle(0x555, 0xAA);
        Cycle(0x2AA, 0x55);
        Cycle(0x555, 0x10);
        OpState.pgm_d = 0x80;
        r = PulseUntilPoll(kPollD7, tries, true);
        if (r != 1) break;  // a die that never finished, or a confirmed abort
        OpState.CurAddr += d.size;
    }
    return r;
}

}  // namespace

std::optional<int> DieRegister345(std::uint32_t address) {
    const DieLayout d = Layout345();
    if (d.count <= 0) return std::nullopt;
    const int die = DieOf(address);
    switch (SubAlgo) {
        case 0:
            if (CurMfgNo == kMfgToshiba) {
                if ((pg.DevId & 0xFF) == 0x84) return die == 0 ? 3 : 6;
                return die == 0 ? kDie1 : kDie0;
            }
            return die == 0 ? kDie0 : kDie1;
        case 1:
            return kDie0;
        case 2:
            return kDieNumbered | die;
        case 3:
            return std::array{kDie0, kDie1, kDie2}[static_cast<std::size_t>(die)];
        case 4:
            return die == 0 ? kDie0 : kDie1;
        default:
            return std::nullopt;
    }
}

void RegisterMultiDieUsb() {
    AlgoRecord r;
    r.ReadId = Id345;
    r.Read = Rd345;
    r.Program = Pgm345;
    r.Erase = Era345;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMultiDieUsb, r);
}

}  // namespace fennick
