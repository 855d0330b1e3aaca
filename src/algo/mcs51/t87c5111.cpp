#include "algo/mcs51/t87c5111.h"

#include <array>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kModeGroup = 0, kOpGroup = 1, kReleaseGroup = 2;
constexpr int kSsopKind = 5;

// Socket pins of one package wiring.
struct Pins374 {
    int pins, kind;  // pin count; package kind (-1 any)
    int rstVpp, doA, doB, di;
    std::array<int, 5> mode;
    int clock, strobe, frame;
    std::array<int, 2> op;
};
constexpr std::array<Pins374, 4> kPins374{{
    {16, -1, 22, 29, 30, 31, {27, 18, 17, 32, 31}, 24, 25, 18, {28, 27}},
    {20, -1, 21, 30, 31, 32, {28, 17, 15, 33, 32}, 23, 25, 17, {29, 28}},
    {24, kSsopKind, 21, 31, 32, 33, {28, 15, 13, 34, 33}, 23, 25, 15, {29, 28}},
    {24, -1, 20, 31, 32, 33, {28, 15, 13, 34, 33}, 22, 25, 15, {29, 28}},
}};

// Entry mode codes.
constexpr int kEntryCode = 1, kEntryConfig = 7, kEntryId = 23, kEntryEnc = 25, kEntryWrConfig = 27;
constexpr int kEntryLevel1 = 3, kEntryLevel2 = 19, kEntryLevel3 = 11;
// Operation codes of a written byte.
constexpr int kOpData = 0, kOpAddrHigh = 1, kOpAddrLow = 2, kOpIdle = 3;
constexpr std::uint32_t kIdMfg = 0x30, kIdDev = 0x31, kIdProduct = 0x60, kIdRevision = 0x61;
constexpr std::uint8_t kCfgOptions = 0x1E, kCfgFixed = 0xE1, kLockBits = 0xE0, kCfgErased = 0xFE;
constexpr int kOptProduct = 0, kOptRevision = 1, kOptConfig = 2;
constexpr int kRestLevel = 50;

const Pins374* pins = &kPins374[3];
int PinRstVpp_374() { return pins->rstVpp; }
int PinDoA_374() { return pins->doA; }
int PinDoB_374() { return pins->doB; }
int PinDi_374() { return pins->di; }
int PinStrobe_374() { return pins->strobe; }
int PinFrame_374() { return pins->frame; }

// A single line let go (the chip drives it, or the programming supply does).
void Release(int pin) {
    auto& g = PinGroups[kReleaseGroup];
    g.fill(0);
    g[0] = static_cast<std::uint8_t>(pin);
    HwFunc.FloatGroup(kReleaseGroup, 0, 0);
}

void Ops(int op) { HwFunc.SetGroup(kOpGroup, 0, 1, static_cast<std::uint64_t>(op)); }

void ClkN_374(int n) {
    HwFunc.Delay(5);
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(pins->clock, 1);
        HwFunc.Delay(5);
        HwFunc.SetPin(pins->clock, 0);
        HwFunc.Delay(5);
    }
}

void WrOp_374(int op, std::uint32_t value) {
    HwFunc.SetPin(PinFrame_374(), 0);
    Ops(op);
    ClkN_374(1);
    for (int i = 0; i < 4; ++i) {
        ClkN_374(1);
        HwFunc.SetPin(PinDoA_374(), static_cast<int>(value >> (i + 4) & 1));
        HwFunc.SetPin(PinDoB_374(), static_cast<int>(value >> i & 1));
    }
    HwFunc.SetPin(PinFrame_374(), 1);
    ClkN_374(1);
    Ops(kOpIdle);
    ClkN_374(8);
}

// The read frame: the eight data-in samples taken in order, bit 7 first
// (direct models: the byte into read_d).
void RdFrame() {
    ClkN_374(42);
    HwFunc.SetPin(PinFrame_374(), 0);
    Ops(kOpData);
    ClkN_374(1);
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        ClkN_374(1);
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(PinDi_374()) & 1) << (7 - i);
    }
    if (LptDirect) OpState.read_d = v;
    HwFunc.SetPin(PinFrame_374(), 1);
    Ops(kOpIdle);
    ClkN_374(1);
}

std::uint32_t RdByteUsb_374() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(PinDi_374()) & 1) << (7 - i);
    OpState.read_d = v;
    return v;
}

void RdByte_374() { RdFrame(); }

// A read frame taken at once on both kinds of programmer: the byte, or -1.
int RdByteQ_374() {
    RdFrame();
    if (LptDirect) return static_cast<int>(OpState.read_d & 0xFF);
    if (UsbExecute() != 1) return -1;
    return static_cast<int>(RdByteUsb_374());
}

void PgmPulse_374() {
    HwFunc.SetPin(PinStrobe_374(), 0);
    for (int i = 0; i < 10; ++i) {
        HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp / 10));
        ClkN_374(1);
    }
    HwFunc.SetPin(PinStrobe_374(), 1);
}

// One byte written: the data frame, the wait, the programming pulse.
void PgmData(std::uint32_t value) {
    WrOp_374(kOpData, value);
    ClkN_374(48);
    PgmPulse_374();
    ClkN_374(1);
}

// The wiring of the package; a package without one is refused before any
// supply is on.
bool Package_374() {
    const auto& info = PinInfo(CurDev.PinStyle);
    for (const auto& p : kPins374)
        if (p.pins == info.PinCount && (p.kind < 0 || p.kind == info.PkgKind)) {
            pins = &p;
            return true;
        }
    LogPrintf("-%s: no pin map for a %d-pin package", CurDevName.c_str(), info.PinCount);
    return false;
}

int powerType = kSetRead;
void PowerOff_374() {
    Ops(kOpIdle);
    ClkN_374(30);
    if (powerType == kSetProgram) {
        VppPinSwitch(PinRstVpp_374(), 0, kRestLevel);
        HwFunc.SetPin(PinRstVpp_374(), 1);
        HwFunc.Delay(100);
    }
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    PowerDownSocket();
}

void Init_374(int type, int mode) {
    powerType = type;
    USB_Func.ReadFunc = RdByteUsb_374;
    USB_Func.VfyPage = 256;
    auto& modeGroup = PinGroups[kModeGroup];
    modeGroup.fill(0);
    for (std::size_t i = 0; i < pins->mode.size(); ++i) modeGroup[i] = static_cast<std::uint8_t>(pins->mode[i]);
    auto& opGroup = PinGroups[kOpGroup];
    opGroup.fill(0);
    for (std::size_t i = 0; i < pins->op.size(); ++i) opGroup[i] = static_cast<std::uint8_t>(pins->op[i]);

    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(PinRstVpp_374(), 1);
    HwFunc.SetPin(PinFrame_374(), 1);
    HwFunc.SetPin(PinStrobe_374(), 1);
    HwFunc.SetPin(pins->clock, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    // The entry sequence that selects the mode.
    auto modeLines = [](int v) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(v)); };
    modeLines(0x1F);
    ClkN_374(14);
    modeLines(0x0A);
    ClkN_374(12);
    HwFunc.SetPin(PinRstVpp_374(), 0);
    ClkN_374(12);
    modeLines(0x15);
    ClkN_374(12);
    HwFunc.SetPin(PinRstVpp_374(), 1);
    ClkN_374(12);
    modeLines(mode);
    ClkN_374(12);
    HwFunc.SetPin(PinRstVpp_374(), 0);
    ClkN_374(24);
    HwFunc.SetPin(PinRstVpp_374(), 1);
    ClkN_374(12);
    modeLines(0x1F);
    ClkN_374(12);
    Release(PinDi_374());
    Ops(kOpIdle);
    ClkN_374(4);
    if (type == kSetProgram) {
        Release(PinRstVpp_374());
        VppPinSwitch(PinRstVpp_374(), 1, pg.Vpp / 10);
    }
}

// The identification area and the configuration byte, each in its own mode
// entry; 1, or -1 on a failed transfer.
int ReadIdArea() {
    std::array<int, 4> id{};
    {
        PowerScope power(PowerOff_374);
        Init_374(kSetRead, kEntryId);
        for (std::size_t i = 0; i < id.size(); ++i) {
            constexpr std::array<std::uint32_t, 4> kAddrs{kIdMfg, kIdDev, kIdProduct, kIdRevision};
            WrOp_374(kOpAddrLow, kAddrs[i]);
            id[i] = RdByteQ_374();
            if (id[i] < 0) return -1;
        }
    }
    int cfg = 0;
    {
        PowerScope power(PowerOff_374);
        Init_374(kSetRead, kEntryConfig);
        cfg = RdByteQ_374();
        if (cfg < 0) return -1;
    }
    IdRd = static_cast<std::uint32_t>(id[0]);
    IdRd2 = static_cast<std::uint32_t>(id[1]);
    OptBuf8[kOptProduct] = static_cast<std::uint8_t>(id[2]);
    OptBuf8[kOptRevision] = static_cast<std::uint8_t>(id[3]);
    OptBuf8[kOptConfig] = static_cast<std::uint8_t>(cfg);
    DbgPrintf("ProductId:%02X ProductRev:%02X", id[2], id[3]);
    DbgPrintf("ConfigByte:%02X", cfg);
    return 1;
}

int IdT87C5111_374() {
    if (!Package_374()) return -1;
    return ReadIdArea();
}

// The high address at each 256-byte block and at the range's first byte.
std::int64_t addrHigh = -1;
void AddrHigh(std::uint32_t a) {
    if (static_cast<std::int64_t>(a >> 8) == addrHigh) return;
    addrHigh = a >> 8;
    WrOp_374(kOpAddrHigh, a >> 8 & 0xFF);
}

// Program-loop callback: a blank byte is passed over, no read-back.
int PgmByteCb_374() {
    const std::uint32_t a = OpState.CurAddr;
    AddrHigh(a);
    if ((OpState.pgm_d & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar)) return 1;
    WrOp_374(kOpAddrLow, a & 0xFF);
    PgmData(OpState.pgm_d & 0xFF);
    return 1;
}

// Read-loop callback: addresses the byte and reads it; the value is decoded
// by the reader.
int RdByteCb_374(std::uint32_t a) {
    AddrHigh(a);
    WrOp_374(kOpAddrLow, a & 0xFF);
    RdByte_374();
    return 1;
}

int PgmT87C5111_374() {
    if (!Package_374()) return -1;
    int r = 1;
    {
        PowerScope power(PowerOff_374);
        Init_374(kSetProgram, kEntryCode);
        addrHigh = -1;
        r = PgmLoop8(ChipStart, ChipEnd, PgmByteCb_374);
    }
    // The one-time configuration byte only after a good loop.
    const std::uint8_t cfg = svT87C5111Cfg.Get();
    if (r != 1 || (cfg & kCfgOptions) == kCfgOptions) return r;
    PowerScope power(PowerOff_374);
    Init_374(kSetProgram, kEntryWrConfig);
    OpState.pgm_d = cfg | kCfgFixed;
    DbgPrintf("pgm_d:%02x", OpState.pgm_d);
    PgmData(OpState.pgm_d);
    return r;
}

int RdT87C5111_374(int type) {
    if (!Package_374()) return -1;
    int r = 1;
    {
        PowerScope power(PowerOff_374);
        Init_374(kSetRead, kEntryCode);
        addrHigh = -1;
        CellReader rd;
        rd.Issue = RdByteCb_374;
        // Code bytes through the encryption table on both kinds of programmer.
        rd.Value = [] {
            const std::uint32_t raw = LptDirect ? OpState.read_d : RdByteUsb_374();
            return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), OpState.CurAddr));
        };
        r = WalkRead(DeviceRange(), rd, type);
    }
    if (r != 1) return r;
    if (type == 2 || type == 0) {
        // The configuration byte of the chip being read, never an earlier
        // read id's.
        if (ReadIdArea() != 1) return -1;
        if (type == 2) svT87C5111Cfg.Set(OptBuf8[kOptConfig]);
        if (type == 0 && (OptBuf8[kOptConfig] & kCfgErased) != kCfgErased) return -1;
    }
    return r;
}

int SecT87C5111_374() {
    const std::uint8_t cfg = svT87C5111Cfg.Get();
    int mode = 0;
    std::uint8_t expect = 0;
    if (!(cfg & 0x20)) {
        mode = kEntryLevel3;
        expect = 0xC0;
    } else if (!(cfg & 0x40)) {
        mode = kEntryLevel2;
        expect = 0xA0;
    } else if (!(cfg & 0x80)) {
        mode = kEntryLevel1;
        expect = 0x60;
    } else {
        DbgPrintf("Securi data not set!");
        return 1;
    }
    if (!Package_374()) return -1;
    {
        PowerScope power(PowerOff_374);
        Init_374(kSetProgram, mode);
        ClkN_374(48);
        PgmPulse_374();
        ClkN_374(1);
    }
    if (ReadIdArea() != 1) return -1;
    return (OptBuf8[kOptConfig] & kLockBits) == expect ? 1 : -1;
}

int PgmEnc_374() {
    if (!Package_374()) return -1;
    PowerScope power(PowerOff_374);
    Init_374(kSetProgram, kEntryEnc);
    const int size = pg.EncSize;
    for (int a = 0; a < size && a < static_cast<int>(sizeof(EncTable)); ++a) {
        if (const int e = CheckEvent(static_cast<std::uint32_t>(a)); e != 1) return e;
        WrOp_374(kOpAddrLow, static_cast<std::uint32_t>(a));
        if (EncTable[a] == 0xFF) continue;
        WrOp_374(kOpAddrLow, static_cast<std::uint32_t>(a));
        PgmData(EncTable[a]);
    }
    return 1;
}

}  // namespace

void RegisterT87c5111() {
    AlgoRecord r;
    r.ReadId = IdT87C5111_374;
    r.Read = RdT87C5111_374;
    r.Program = PgmT87C5111_374;
    r.Security = SecT87C5111_374;
    r.Option = [] { return ShowDevOptionOf(kAlgoT87c5111); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoT87c5111, r);
    RegisterEncryptRoutine(kAlgoT87c5111, false, PgmEnc_374);
}

}  // namespace fennick
