// GMS87C1202 programming. With S0 low, a strobe pulse latches the high
// address byte (S1 and S2 low) or the low one (S2 high); S1 and S2 high
// with the programming voltage on burn the bus value into the addressed
// byte while the strobe is high, and S1 alone with the strobe high reads
// it. Cells start at 00h; programming sets bits. The code sits at
// F800h-FFFFh; configuration byte i at F50h + 16 x i.
#include "algo/mcu/gms87c1202.h"

#include <algorithm>
#include <cstring>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

std::array<std::uint8_t, kGmsCfgCount> GmsCfgBytes{};
std::uint32_t GmsOscSel = 0;
std::uint32_t GmsCodeProtect = 0;
std::array<char, kGmsCustomerIdLen + 1> GmsCustomerId{};

namespace {

constexpr int kDataGroup = 0;
constexpr int kKindProgram = 1, kKindRead = 2, kKindCheckAfterSec = 6;
constexpr int kTypeRead = 2;
constexpr std::uint8_t kBlank = 0x00;
constexpr std::uint32_t kCfgHigh = 0x0F00;

constexpr std::array<Gms87c1202Pins, 2> kPins = {{
    {{29, 30, 31, 32, 17, 18, 19, 20}, 22, 23, 24, 25},
    {{31, 32, 33, 34, 15, 16, 17, 18}, 20, 21, 22, 25},
}};

Gms87c1202Pins p{};

std::uint32_t DecodeByte() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

bool TakePins() {
    const auto pins = Gms87c1202PinsOf(SubAlgo);
    if (!pins) {
        LogLine("Wrong setting!");
        return false;
    }
    p = *pins;
    return true;
}

void Entry(int kind) {
    USB_Func.ReadFunc = DecodeByte;
    USB_Func.VfyPage = 256;
    OpState.blankchar = kBlank;
    SetPinGroup(kDataGroup, {p.data[0], p.data[1], p.data[2], p.data[3], p.data[4], p.data[5], p.data[6], p.data[7]});
    const bool programming = kind == kKindProgram || kind == kKindCheckAfterSec;
    if (programming && pg.Tpwp > 9999) OpState.AddrMod = 16;
    OpState.VCCP = programming ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(50, 50, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.s0, p.s1, p.s2, p.strobe}) HwFunc.SetPin(pin, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(2);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
}

void Exit() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    AllPinsLow();
    UsbFlush();
}

template <typename Body>
int Operation(int kind, Body body) {
    if (!TakePins()) return kFailure;
    PowerScope power([] {
        Exit();
        PowerDownSocket();
    });
    Entry(kind);
    return body();
}

void Strobe() {
    HwFunc.DelayQ(3);
    HwFunc.SetPin(p.strobe, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(p.strobe, 0);
    HwFunc.DelayQ(3);
}

void LatchLow(std::uint32_t a) {
    HwFunc.SetPin(p.s2, 1);
    HwFunc.SetGroup(kDataGroup, 0, 7, a & 0xFF);
    Strobe();
    HwFunc.SetPin(p.s2, 0);
}

void LatchHigh(std::uint32_t a) {
    HwFunc.SetGroup(kDataGroup, 0, 7, (a >> 8) & 0xFF);
    Strobe();
}

void ProgramPulse(std::uint32_t us) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.SetPin(p.s2, 1);
    HwFunc.SetPin(p.s1, 1);
    HwFunc.SetPin(p.strobe, 1);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(p.strobe, 0);
    HwFunc.SetPin(p.s1, 0);
    HwFunc.SetPin(p.s2, 0);
}

void ReadBus() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(p.s1, 1);
    HwFunc.SetPin(p.strobe, 1);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(p.strobe, 0);
    HwFunc.SetPin(p.s1, 0);
}

// Pulse and read back until the byte verifies (direct models), then the
// over-program pulse; the queued models give one pulse of each kind.
int ProgramCell(std::uint32_t a) {
    if ((OpState.pgm_d & 0xFF) == kBlank) return kSuccess;
    LatchLow(a);
    int n = 0;
    int r = kSuccess;
    if (LptDirect) {
        r = kFailure;
        for (n = 1; n < pg.Retry; ++n) {
            ProgramPulse(static_cast<std::uint32_t>(pg.Tpwp));
            ReadBus();
            if ((OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF)) {
                if (pg.Topwp != 0)
                    ProgramPulse(static_cast<std::uint32_t>(pg.Topwpm == 1 ? n * pg.Topwp : pg.Topwp));
                r = kSuccess;
                break;
            }
        }
    } else {
        ProgramPulse(static_cast<std::uint32_t>(pg.Tpwp));
        ProgramPulse(static_cast<std::uint32_t>(pg.Topwp));
    }
    if (r == kSuccess)
        DbgPrintf("%03d %04x %04x", n, static_cast<unsigned>(OpState.pgm_d), static_cast<unsigned>(OpState.read_d));
    return r;
}

void LoadChoices() {
    GmsOscSel = GmsCfgBytes[10] & kGmsOscBit ? 1 : 0;
    GmsCodeProtect = GmsCfgBytes[10] & kGmsProtectBit ? 1 : 0;
    GmsCustomerId.fill(0);
    for (int i = 0; i < kGmsCustomerIdLen && GmsCfgBytes[static_cast<std::size_t>(i)] != 0; ++i)
        GmsCustomerId[static_cast<std::size_t>(i)] = static_cast<char>(GmsCfgBytes[static_cast<std::size_t>(i)]);
}

}  // namespace

std::optional<Gms87c1202Pins> Gms87c1202PinsOf(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(kPins.size())) return std::nullopt;
    return kPins[static_cast<std::size_t>(subAlgo)];
}

std::string GmsCustomerIdText() {
    return std::string(GmsCustomerId.data(), strnlen(GmsCustomerId.data(), kGmsCustomerIdLen));
}

void SetGmsCustomerIdText(const std::string& text) {
    GmsCustomerId.fill(0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kGmsCustomerIdLen), GmsCustomerId.begin());
}

void LogOptGms87C1202() {
    LogPrintf("Custmer ID: %s", GmsCustomerIdText());
    LogPrintf("Oscillator: %s", kGmsOscillatorTexts[GmsOscSel ? 1 : 0]);
    LogPrintf("Code Protect: %s", kGmsCodeProtectTexts[GmsCodeProtect ? 1 : 0]);
}

int RdGMS87C1202(int type) {
    const int r = Operation(type, [type] {
        SetBufPage(0);
        OpState.Cur = BufStartCell();
        CellReader reader;
        reader.SetAddress = LatchHigh;
        reader.addrBlock = 0x100;
        reader.Issue = [](std::uint32_t a) {
            LatchLow(a);
            ReadBus();
            return kSuccess;
        };
        return WalkRead(DeviceRange(), reader, type);
    });
    // The configuration follows a plain read; the read's own result stands.
    if (type == kTypeRead) RdConfigGMS87C1202();
    return r;
}

int PgmGMS87C1202() {
    return Operation(kKindProgram, [] {
        SetBufPage(0);
        OpState.Cur = BufStartCell();
        CellWriter writer;
        writer.SetAddress = LatchHigh;
        writer.addrBlock = 0x100;
        writer.Cell = ProgramCell;
        return WalkProgram(DeviceRange(), writer);
    });
}

// The eleven bytes are queued and read back together: on the queued models
// the values are the chip's only after the queue has run.
int RdConfigGMS87C1202() {
    const int r = Operation(kKindRead, [] {
        LatchHigh(kCfgHigh);
        std::array<std::uint8_t, kGmsCfgCount> got{};
        for (int i = 0; i < kGmsCfgCount; ++i) {
            LatchLow(Gms87c1202CfgAddress(i));
            ReadBus();
            if (LptDirect) got[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(OpState.read_d);
        }
        if (!LptDirect) {
            if (UsbExecute() != kSuccess) return kFailure;
            for (auto& b : got) b = static_cast<std::uint8_t>(DecodeByte());
        }
        GmsCfgBytes = got;
        for (std::uint8_t b : got) DbgPrintf("RdConfigGMS87C1202() %02x", b);
        return kSuccess;
    });
    if (r != kSuccess) return r;
    LoadChoices();
    LogOptGms87C1202();
    return kSuccess;
}

int PgmConfigGMS87C1202() {
    std::array<std::uint8_t, kGmsCfgCount> bytes{};
    for (int i = 0; i < kGmsCustomerIdLen; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(GmsCustomerId[static_cast<std::size_t>(i)]);
    const std::size_t idLen = strnlen(GmsCustomerId.data(), kGmsCustomerIdLen);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(idLen), bytes.begin() + kGmsCustomerIdLen, 0);
    bytes[10] = static_cast<std::uint8_t>((GmsOscSel ? kGmsOscBit : 0) | (GmsCodeProtect ? kGmsProtectBit : 0));
    GmsCfgBytes = bytes;
    return Operation(kKindProgram, [] {
        LatchHigh(kCfgHigh);
        for (int i = 0; i < kGmsCfgCount; ++i) {
            OpState.pgm_d = GmsCfgBytes[static_cast<std::size_t>(i)];
            if (ProgramCell(Gms87c1202CfgAddress(i)) != kSuccess) return kFailure;
            if (LptDirect && OpState.pgm_d != kBlank)
                GmsCfgBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(OpState.read_d);
        }
        return kSuccess;
    });
}

void RegisterGms87c1202() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = RdGMS87C1202;
    r.Program = PgmGMS87C1202;
    r.Security = PgmConfigGMS87C1202;
    r.Option = DevOptionRoutine(kAlgoGms87c1202);
    AddAlgoRecord(AlgoTableId::Main, kAlgoGms87c1202, r);
}

}  // namespace fennick
