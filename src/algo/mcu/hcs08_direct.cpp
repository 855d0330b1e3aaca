// HCS08 parts driven through background debug commands alone, with the bits
// made by the programmer's debug bit generator: algorithm 513 handles the
// factory trim bytes and the security option of its parts, algorithm 516 is
// a whole programmer for the small 2 KB and 4 KB parts. Every flash byte is
// written with the part's command sequence (write, FCMD, FSTAT launch), after
// a check that the flash clock divider takes its value.
#include "algo/mcu/hcs08_direct.h"

#include <array>
#include <span>
#include <vector>

#include "algo/mcu/hcs08_bdm.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

using namespace hcs08;

constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kRdBlank = 0, kRdVerify = 3;
constexpr int kRegBit = 9, kRegSetup = 10, kRegScheme = 14;
constexpr int kBitOne = 40, kBitZero = 144, kSetupValue = 63;
constexpr int kDebugInput = 49;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr std::uint16_t kFtrim = 0xFFAE, kMcgtrm = 0xFFAF;

// Bits through the programmer's generator: register 9 sends one slot, and
// the programmer's debug input (pin 49) holds the line after a receive slot.
class GeneratorBits : public BdmBitLayer {
public:
    int bkgd = 0;
    void Tx(std::uint8_t byte) override {
        for (int b = 7; b >= 0; --b) {
            HwFunc.WrReg(kRegBit, (byte >> b) & 1 ? kBitOne : kBitZero);
            HwFunc.DelayQ(2);
            HwFunc.DelayQ(1);
        }
    }
    int Rx(int count, std::vector<std::uint8_t>& out) override {
        for (int i = 0; i < count * 8; ++i) {
            HwFunc.WrReg(kRegBit, kBitOne);
            HwFunc.SetPin(bkgd, kFloat);
            HwFunc.DelayQ(1);
            HwFunc.RdPin(kDebugInput);
            HwFunc.SetPin(bkgd, kHigh);
            HwFunc.DelayQ(1);
        }
        return CollectSampledBits(kDebugInput, count, out);
    }
    void EndWrite() override { UsbExecute(); }
};

GeneratorBits bits;
BdmLink link(bits);

struct Region {
    std::uint16_t start;
    std::uint32_t end;  // exclusive
};
constexpr Region kRegions513[] = {{0xC000, 0xFFB0}, {0xE000, 0xFFB0}, {0x7C00, 0xFFAE}};
constexpr Region kRegions516[] = {{0xF000, 0x10000}, {0xF800, 0x10000}};

struct Pins {
    int pinCount;
    int subAlgo1;  // -1: any
    int clock, reset, bkgd;
    int scheme;
    std::uint8_t group0;       // first of eight data pins, 0 none
    std::array<int, 4> hands;  // handshake pins
};
constexpr Pins kPins513[] = {
    {32, 1, 40, 13, 38, 0, 16, {28, 29, 30, 31}},
    {32, 2, 15, 17, 32, 1, 18, {33, 35, 1, 2}},
    {44, -1, 46, 11, 44, 2, 16, {31, 32, 33, 34}},
};
constexpr Pins kPins516[] = {
    {20, -1, 0, 15, 16, 0, 0, {}},
    {8, -1, 0, 21, 22, 1, 0, {}},
};

struct Trim {
    std::uint16_t address;
    const char* line;
};
constexpr Trim kTrims0[] = {{0xFFBC, "ICGTRM 250 kHz 0xFFBC's = 0x%x"}, {0xFFBE, "ICGTRM 243 kHz 0xFFBE's = 0x%x"}};
constexpr Trim kTrims1[] = {{0xFFBE, "ICGTRM 0xFFBE's = 0x%x"}};
constexpr Trim kTrims2[] = {{kFtrim, "FTRIM  0xFFAE's = 0x%x"}, {kMcgtrm, "MCGTRM 0xFFAF's = 0x%x"}};

std::span<const Trim> TrimsOf(int subAlgo1) {
    switch (subAlgo1) {
        case 0:
            return kTrims0;
        case 1:
            return kTrims1;
        case 2:
            return kTrims2;
        default:
            return {};
    }
}

struct OpSetup {
    int algo = 0;
    Region region{};
    const Pins* pins = nullptr;
    int level = 0;
};
OpSetup s;

// Region and pins of the device, or a refusal before any supply.
bool Choose(int algo) {
    s.algo = algo;
    const std::span<const Region> regions =
        algo == kAlgoHcs08Trim ? std::span<const Region>(kRegions513) : std::span<const Region>(kRegions516);
    if (SubAlgo >= regions.size()) {
        LogPrintf("Wrong setting!");
        return false;
    }
    s.region = regions[SubAlgo];
    const int pinCount = PinInfo(CurDev.PinStyle).PinCount;
    const std::span<const Pins> table =
        algo == kAlgoHcs08Trim ? std::span<const Pins>(kPins513) : std::span<const Pins>(kPins516);
    s.pins = nullptr;
    for (const Pins& p : table)
        if (p.pinCount == pinCount && (p.subAlgo1 < 0 || p.subAlgo1 == SubAlgo1)) s.pins = &p;
    if (!s.pins) {
        if (algo == kAlgoHcs08Trim && pinCount == 32) DbgPrintf("NoPin==32 wrong setting");
        LogPrintf("Wrong setting!");
        return false;
    }
    bits.bkgd = s.pins->bkgd;
    return true;
}

void Setup(int type) {
    const Pins& p = *s.pins;
    HwFunc.WrReg(kRegScheme, p.scheme);
    s.level = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    HwFunc.SetPull(1, s.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.DelayMs(10);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    UsbSetClk(4000);
    if (p.clock) UsbClkOut(p.clock, 1);
    UsbClkOut(p.bkgd, 0);
    HwFunc.VccOnOff(1, s.level);
    HwFunc.DelayMs(s.algo == kAlgoHcs08Small ? 100 : 1);
    UsbFlush();
    // Reset released with BKGD low: the part starts in active background mode.
    HwFunc.SetPin(p.reset, kLow);
    HwFunc.SetPin(p.bkgd, kLow);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(p.reset, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(p.bkgd, kHigh);
    HwFunc.DelayMs(1);
    UsbClkOut(p.bkgd, 1);
    HwFunc.WrReg(kRegSetup, kSetupValue);
    UsbFlush();
    if (s.algo == kAlgoHcs08Trim)
        for (int pin : p.hands) HwFunc.SetPin(pin, kLow);
    link.WriteByte(bdm::kWriteByte, kSopt, kWatchdogOff);
    DbgPrintf("Watchdog off  >> %02x:", link.ReadByte(bdm::kReadByte, kSopt));
    DbgPrintf("sAddr: -%X-h , SubAlgo: %d , SubAlgo1: %d", s.region.start, SubAlgo, SubAlgo1);
}

void PowerOff() {
    const Pins& p = *s.pins;
    UsbFlush();
    if (s.algo == kAlgoHcs08Trim) {
        HwFunc.SetPin(p.reset, kLow);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, s.level);
        UsbClkOut(p.clock, 0);
        UsbClkOut(p.bkgd, 0);
    } else {
        HwFunc.VccOnOff(0, s.level);
        HwFunc.DelayMs(100);
        UsbClkOut(p.bkgd, 0);
        HwFunc.SetPin(p.reset, kLow);
        HwFunc.SetPin(p.bkgd, kLow);
    }
}

template <typename Body>
int Operation(int algo, int type, Body body) {
    if (!Choose(algo)) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    Setup(type);
    return body();
}

int FcdivCheck() {
    DbgPrintf("Unlock Flash Area");
    link.WriteByte(bdm::kWriteByteWs, kFcdiv, kFcdivValue);
    const int v = link.ReadByte(bdm::kReadByte, kFcdiv);
    if (v >= 0 && (v & kFcdivValue) == kFcdivValue) {
        DbgPrintf("Flash Clock Divider Settings PASS!! FCDIV: %Xh", v);
        return kSuccess;
    }
    DbgPrintf("Flash Clock Divider Settings FAIL!! FCDIV: %Xh", v);
    return kFailure;
}

void FlashCommand(std::uint16_t address, std::uint8_t data, std::uint8_t command) {
    link.WriteByte(bdm::kWriteByteWs, address, data);
    link.WriteByte(bdm::kWriteByteWs, kFcmd, command);
    link.WriteByte(bdm::kWriteByteWs, kFstat, kLaunch);
}

void PgmByte(std::uint16_t address, std::uint8_t data) { FlashCommand(address, data, kCmdByteProgram); }

// Mass erase, blank check and NVOPT; 1 when FOPT then says unsecured.
int MassErase(std::uint16_t eraseAddress, std::uint8_t eraseData, std::uint8_t nvopt) {
    FlashCommand(eraseAddress, eraseData, kCmdMassErase);
    UsbFlush();
    HwFunc.DelayMs(1000);
    DbgPrintf("FSTAT = %02x", link.ReadByte(bdm::kReadByte, kFstat));
    FlashCommand(eraseAddress, eraseData, kCmdBlankCheck);
    UsbFlush();
    HwFunc.DelayMs(1000);
    DbgPrintf("FSTAT = %02x", link.ReadByte(bdm::kReadByte, kFstat));
    DbgPrintf("NVOPT = %02x <-", link.ReadByte(bdm::kReadByteWs, kNvopt));
    PgmByte(kNvopt, nvopt);
    UsbFlush();
    DbgPrintf("FSTAT = %02x", link.ReadByte(bdm::kReadByte, kFstat));
    DbgPrintf("NVOPT = %02x", link.ReadByte(bdm::kReadByte, kNvopt));
    if (link.ReadByte(bdm::kReadByte, kFopt) == kUnsecured) {
        DbgPrintf("-First Security Settig is Complete!!(unlocked)");
        return kSuccess;
    }
    DbgPrintf("MassErase is Error!!");
    return kFailure;
}

int Progress(std::uint32_t address) {
    const std::uint32_t start = s.region.start;
    const int percent = ChipEnd > start ? static_cast<int>((address - start) * 100 / (ChipEnd - start)) : 0;
    return ShowProgressAt(address, percent);
}

// The data step of one byte at its buffer position.
int DataStep(std::uint32_t address, int value, int type) {
    if (value < 0) return kFailure;
    SetBufPage(0);
    OpState.CurAddr = address;
    OpState.Cur = static_cast<int>(address);
    OpState.read_d = static_cast<std::uint32_t>(value);
    return BlkRdVfy8(type);
}

}  // namespace

int Hcs08DirectReadId(int algo) {
    return Operation(algo, kSetupRead, [] {
        const int h = link.ReadByte(bdm::kReadByte, kSdidH);
        const int l = link.ReadByte(bdm::kReadByte, kSdidL);
        if (h < 0 || l < 0) return kFailure;
        IdRd = h & 0x0F;
        IdRd2 = l;
        return kSuccess;
    });
}

int Hcs08DirectRead(int algo, int type) {
    return Operation(algo, kSetupRead, [type] {
        if (s.algo == kAlgoHcs08Trim) {
            for (const Trim& t : TrimsOf(SubAlgo1)) {
                const int v = link.ReadByte(bdm::kReadByte, t.address);
                if (DataStep(t.address, v, type) != kSuccess) return kFailure;
                LogPrintf(t.line, static_cast<std::uint32_t>(v) & OpState.DataMask);
            }
            return kSuccess;
        }
        for (std::uint32_t a = s.region.start; a < s.region.end; ++a) {
            if (Progress(a) == kUserBreak) return kUserBreak;
            const bool skip = (a == kNvopt && (type == kRdBlank || type == kRdVerify)) ||
                              ((a == kFtrim || a == kMcgtrm) && type == kRdBlank);
            if (skip) continue;
            const int v = link.ReadByte(bdm::kReadByte, static_cast<std::uint16_t>(a));
            if (DataStep(a, v, type) != kSuccess) return kFailure;
        }
        return kSuccess;
    });
}

int Hcs08DirectProgram(int algo) {
    return Operation(algo, kSetupProgram, [] {
        if (FcdivCheck() != kSuccess) return kFailure;
        SetBufPage(0);
        if (s.algo == kAlgoHcs08Trim) {
            // Only the trim bytes: everything else in the buffer is left alone.
            for (const Trim& t : TrimsOf(SubAlgo1)) PgmByte(t.address, Buffer8[t.address]);
            return kSuccess;
        }
        for (std::uint32_t a = s.region.start; a < s.region.end; ++a) {
            if (Progress(a) == kUserBreak) return kUserBreak;
            OpState.CurAddr = a;
            if (a != kNvopt) PgmByte(static_cast<std::uint16_t>(a), Buffer8[a]);
        }
        return kSuccess;
    });
}

int Hcs08DirectErase(int algo) {
    return Operation(algo, kSetupProgram, [] {
        if (FcdivCheck() != kSuccess) return kFailure;
        if (s.algo == kAlgoHcs08Trim) return MassErase(kNvopt, kUnsecured, kUnsecured);
        link.WriteByte(bdm::kWriteByteWs, kFcdiv, 0x29);
        link.WriteByte(bdm::kWriteByteWs, kFprot, 0xFF);
        return MassErase(0xFFFF, 0xFF, 0xFE);
    });
}

int Hcs08DirectSecurity(int algo) {
    return Operation(algo, kSetupProgram, [] {
        if (FcdivCheck() != kSuccess) return kFailure;
        if (s.algo == kAlgoHcs08Trim) {
            for (std::uint16_t a : {kFopt, kNvopt}) {
                link.ReadByte(bdm::kReadByteWs, a);
                PgmByte(a, 0xC1);
                UsbFlush();
            }
        } else {
            link.ReadByte(bdm::kReadByteWs, kFopt);
            link.WriteByte(bdm::kWriteByteWs, kFopt, 0xC1);
            link.WriteByte(bdm::kWriteByteWs, kFstat, 0x30);
            link.WriteByte(bdm::kWriteByteWs, kFcdiv, 0x29);
            link.WriteByte(bdm::kWriteByteWs, kFprot, 0xFF);
            PgmByte(kNvopt, 0xCC);
            HwFunc.DelayMs(10);
            UsbFlush();
        }
        const int nvopt = link.ReadByte(bdm::kReadByte, kNvopt);
        if (s.algo == kAlgoHcs08Small) DbgPrintf(" NVOPT:%x", nvopt & 3);
        // Low bits 10b: the part would still come up unsecured.
        return nvopt >= 0 && (nvopt & 3) != 2 ? kSuccess : kFailure;
    });
}

void RegisterHcs08Direct() {
    for (int algo : {kAlgoHcs08Trim, kAlgoHcs08Small}) {
        AlgoRecord r;
        r.Group = 99;
        r.ReadId = [algo] { return Hcs08DirectReadId(algo); };
        r.Read = [algo](int type) { return Hcs08DirectRead(algo, type); };
        r.Program = [algo] { return Hcs08DirectProgram(algo); };
        r.Erase = [algo] { return Hcs08DirectErase(algo); };
        r.Security = [algo] { return Hcs08DirectSecurity(algo); };
        AddAlgoRecord(AlgoTableId::Usb, algo, r);
    }
}

}  // namespace fennick
