// The pin-level two-wire devices of the classic table. Each has its own pins,
// waits and acknowledge handling on the one two-wire master.
#include "algo/serial/classic/two_wire_pin.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "algo/serial/classic/eeprom_settings.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/services.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/two_wire_master.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

TwoWireMaster bus;

struct Setup {
    TwoWirePins pins;
    AckPolicy ack;
    std::span<const PinLevel> rest;
    std::uint32_t vccMs;
    std::span<const PinLevel> down;  // before VCC goes off
    std::uint32_t downWait;          // HwFunc.Delay units between VCC and ground
};

constexpr PinLevel kRest81[] = {{21, kLvLow}, {22, kLvLow}, {23, kLvLow}, {27, kLvHigh}};
constexpr PinLevel kRest426[] = {{25, kLvLow}, {26, kLvLow}, {27, kLvLow}};
constexpr PinLevel kDown426[] = {{21, kLvFloat}};
constexpr PinLevel kRest373[] = {{22, kLvHigh}, {26, kLvHigh}, {25, kLvLow}};
constexpr PinLevel kRest400Pkg8[] = {{21, kLvLow}, {22, kLvLow}, {23, kLvHigh}, {27, kLvHigh}};
constexpr PinLevel kRest400Pkg14[] = {{20, kLvLow}, {21, kLvLow}, {22, kLvHigh}, {28, kLvHigh}};
constexpr PinLevel kDown400Pkg8[] = {{27, kLvHigh}};
constexpr PinLevel kDown400Pkg14[] = {{28, kLvHigh}};

// Algorithm 81: no waits, SDA low in the acknowledge clock.
const Setup kSetup81{{.sda = 25, .scl = 26, .stopEnd = 0}, AckPolicy::DriveLow, kRest81, 10, {}, 0};
// Algorithm 426: a hardware wait of 10 units after each edge.
const Setup kSetup426{{.sda = 21, .scl = 22, .wait = 10, .stopEnd = 0}, AckPolicy::Release, kRest426, 10, kDown426, 0};
// Algorithm 373: queued waits; SDA floats after a start and a stop.
const Setup kSetup373{{.sda = 27, .scl = 28, .wait = 3, .waitQueued = true, .startEnd = 2, .stopEnd = 2},
                      AckPolicy::Sample, kRest373, 1, {}, 100};
const Setup kSetup400Pkg8{{.sda = 25, .scl = 26, .wait = 3, .waitQueued = true, .stopEnd = 0},
                          AckPolicy::Release, kRest400Pkg8, 1, kDown400Pkg8, 0};
const Setup kSetup400Pkg14{{.sda = 25, .scl = 27, .wait = 3, .waitQueued = true, .stopEnd = 0},
                           AckPolicy::Release, kRest400Pkg14, 1, kDown400Pkg14, 0};

const Setup* current = nullptr;

PowerScope Powered(const Setup& s, int op, int& result) {
    current = &s;
    bus.UsePins(s.pins);
    bus.ack = s.ack;
    USB_Func.ReadFunc = bus.ReadBackDecoder();
    PinPowerUp up;
    up.pull = 1;
    up.rest = s.rest;
    up.vccMs = s.vccMs;
    result = PinPowerOn(up, op);
    return PowerScope([] {
        PinPowerDown down;
        down.first = current->down;
        down.afterVcc = current->downWait;
        PinPowerOff(down);
        PowerDownSocket();
    });
}

int TakeByte() {
    if (LptDirect) return static_cast<int>(OpState.read_d & 0xFF);
    if (UsbExecute() != 1) return -1;
    return static_cast<int>(bus.DecodeByte());
}

// The cells of the running page step from the buffer.
void SendPage() {
    const int cells = CurPageCells();
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
        OpState.pgm_d = Buffer8[at];
        bus.WriteByte(Buffer8[at]);
    }
}

void WaitUs(long long us) { HwFunc.DelayUs(static_cast<std::uint32_t>(std::clamp<long long>(us, 0, 0xFFFFFFFF))); }

// ---- 81 ----
constexpr int kWp81 = 27;
constexpr TwoWireScheme kScheme81{0xA0, 7, 0x0E, 1, 0xA1, true};

// ---- 426 ----
constexpr int kDsWrite = 0x90, kDsRead = 0x91, kDsMemory = 0x17, kDsConfig = 0xAC;

// ---- 373 ----
// The register masks by address; 0: no register there.
constexpr std::array<int, 15> kRegMask373 = {0, 0, 0x1F, 0, 0, 0, 0, 0, 0xFF, 0xC0, 0, 0, 0, 0x0F, 0x1F};
int devAddr373 = 0xB0;

int Search373() {
    for (int n = 0; n < 8; ++n) {
        const int dev = 0xB0 + 2 * n;
        bus.Acked();
        bus.Start();
        bus.WriteByte(dev);
        bus.WriteByte(0x0D);
        bus.Start();
        bus.WriteByte(dev | 1);
        const int acked = bus.Acked();
        bus.ReadByte(false);
        bus.Stop();
        if (acked < 0) return -1;
        const int v = TakeByte();
        DbgPrintf("DevAddr:%02x read_d:%0x", dev, v);
        if (acked == 1) {
            devAddr373 = dev;
            return 1;
        }
    }
    return -1;
}

// ---- 400 ----
constexpr TwoWireScheme kScheme400{0xA8, 7, 0x06, 1, 0xA9, true};
constexpr std::uint32_t kMain400 = 1024, kExtra400 = 32;
constexpr int kExtraWrite = 0xB8, kExtraRead = 0xB9;
bool ExtraKept(int i) { return i >= 11 && i <= 15; }

const Setup& Setup400() { return PackagePinCount() == 14 ? kSetup400Pkg14 : kSetup400Pkg8; }
int WpPin400() { return PackagePinCount() == 14 ? 28 : 27; }

int ReadExtra400(int type) {
    ReserveCmpBuf(kExtra400);
    for (int i = 0; i < static_cast<int>(kExtra400); ++i) {
        bus.Start();
        bus.WriteByte(kExtraWrite);
        bus.WriteByte(i);
        bus.Start();
        bus.WriteByte(kExtraRead);
        bus.ReadByte(false);
        bus.Stop();
        const int v = TakeByte();
        if (v < 0) return -1;
        if (ExtraKept(i)) continue;
        const auto at = kMain400 + static_cast<std::uint32_t>(i);
        std::uint8_t cell = GetBufByte(at);
        OpState.CurAddr = at;
        if (ChkData8(cell, static_cast<std::uint32_t>(v), 0xFF, type) != 1) return -1;
        if (type == 2) SetBufByte(at, cell);
    }
    return 1;
}

int ShowOpt000() { return ShowDevOptionOf(kAlgoDs1624); }

}  // namespace

int RdI2cPin_81(int type) {
    int r = 0;
    PowerScope power = Powered(kSetup81, 2, r);
    if (r != 1) return -1;
    USB_Func.VfyPage = 16;
    OpState.AddrMod = 16;
    CellReader rd;
    // A new block at every 256-byte boundary, and at the first cell wherever
    // the range starts.
    rd.SetAddress = [](std::uint32_t a) {
        bus.Address(kScheme81, a);
        bus.TurnToRead(kScheme81, a);
    };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        bus.ReadByte(a != ChipEnd);
        if ((a & 0xFF) == 0xFF || a == ChipEnd) bus.Stop();
        return 1;
    };
    rd.batch = 16;
    return WalkRead(DeviceRange(), rd, type);
}

int PgmI2cPin_81() {
    int r = 0;
    PowerScope power = Powered(kSetup81, 1, r);
    if (r != 1) return -1;
    // Pin 7 of the package is the write protect of the parts: held high, no
    // page would be written.
    HwFunc.SetPin(kWp81, kLvLow);
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.AddrMod = 16;
    return PgmLoop8Page(ChipStart, ChipEnd, [] {
        bus.Address(kScheme81, OpState.CurAddr);
        SendPage();
        bus.Stop();
        WaitUs(static_cast<long long>(pg.Tpwp) * std::max(pg.Page, 1));
        return 1;
    });
}

int RdDS1624_426(int type) {
    int r = 0;
    PowerScope power = Powered(kSetup426, 2, r);
    if (r != 1) return -1;
    USB_Func.VfyPage = 16;
    OpState.AddrMod = 16;
    bus.Start();
    bus.WriteByte(kDsWrite);
    bus.WriteByte(kDsMemory);
    bus.WriteByte(static_cast<int>(ChipStart & 0xFF));  // the read goes on from ChipStart
    bus.Start();
    bus.WriteByte(kDsRead);
    r = RdLoop8(ChipStart, ChipEnd, [] {
        bus.ReadByte(OpState.CurAddr != ChipEnd);
        return 1;
    }, type);
    bus.Stop();
    if (r != 1) return r;
    bus.Start();
    bus.WriteByte(kDsWrite);
    bus.WriteByte(kDsConfig);
    bus.Start();
    bus.WriteByte(kDsRead);
    bus.ReadByte(false);
    bus.Stop();
    const int config = TakeByte();
    if (config < 0) return -1;
    DbgPrintf("RdDS1624() Configuration register:%02x", config);
    std::uint8_t stored = svDs426Config.Get();
    if (ChkData8(stored, static_cast<std::uint32_t>(config), 0x01, type) != 1) {
        LogPrintf("-Error in \"Configuration register\".");
        return -1;
    }
    if (type == 2) svDs426Config.Set(stored);
    return 1;
}

int PgmDS1624_426() {
    int r = 0;
    PowerScope power = Powered(kSetup426, 1, r);
    if (r != 1) return -1;
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.AddrMod = 16;
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        bus.Start();
        bus.WriteByte(kDsWrite);
        bus.WriteByte(kDsMemory);
        bus.WriteByte(static_cast<int>(OpState.CurAddr & 0xFF));
        SendPage();
        bus.Stop();
        WaitUs(pg.Tpwp);
        return 1;
    });
    if (r != 1) return r;
    bus.Start();
    bus.WriteByte(kDsWrite);
    bus.WriteByte(kDsConfig);
    bus.WriteByte(svDs426Config.Get() | 0xFE);
    bus.Stop();
    WaitUs(pg.Tpwp);
    return 1;
}

int RdRegDev_373(int type) {
    int r = 0;
    PowerScope power = Powered(kSetup373, 2, r);
    if (r != 1) return -1;
    OpState.AddrMod = 1;
    if (Search373() != 1) return -1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd && a < kRegMask373.size(); ++a) {
        if (const int e = CheckEvent(a); e != 1) return e;
        const int mask = kRegMask373[a];
        if (mask == 0 || a == 9) continue;  // register 8 covers address 9
        bus.Acked();
        bus.Start();
        bus.WriteByte(devAddr373);
        bus.WriteByte(static_cast<int>(a));
        bus.Start();
        bus.WriteByte(devAddr373 | 1);
        if (bus.Acked() != 1) return -1;
        const int count = a == 8 ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            bus.ReadByte(i + 1 < count);
            const int v = TakeByte();
            if (v < 0) return -1;
            const std::uint32_t at = a + static_cast<std::uint32_t>(i);
            DbgPrintf("Addr:%X read_d:%02X", at, v);
            OpState.CurAddr = at;
            OpState.read_d = static_cast<std::uint32_t>(v);
            const auto m = static_cast<std::uint8_t>(type == 2 ? 0xFF : kRegMask373[at]);
            std::uint8_t cell = GetBufByte(at);
            if (ChkData8(cell, static_cast<std::uint32_t>(v), m, type) != 1) {
                bus.Stop();
                return -1;
            }
            if (type == 2) SetBufByte(at, cell);
        }
        bus.Stop();
    }
    return 1;
}

int PgmRegDev_373() {
    int r = 0;
    PowerScope power = Powered(kSetup373, 1, r);
    if (r != 1) return -1;
    OpState.AddrMod = 1;
    if (Search373() != 1) return -1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd && a < kRegMask373.size(); ++a) {
        if (const int e = CheckEvent(a); e != 1) return e;
        if (kRegMask373[a] == 0 || a == 9) continue;
        bus.Start();
        bus.WriteByte(devAddr373);
        bus.WriteByte(static_cast<int>(a));
        bus.WriteByte(GetBufByte(a));
        if (a == 8) bus.WriteByte(GetBufByte(9));
        WaitUs(pg.Tpwp);
        bus.Stop();
    }
    return bus.Acked() < 0 ? -1 : 1;
}

int RdI2cXa_400(int type) {
    int r = 0;
    PowerScope power = Powered(Setup400(), 2, r);
    if (r != 1) return -1;
    USB_Func.VfyPage = 128;
    OpState.AddrMod = 16;
    // The part is always worked on whole: 0 to 1023.
    r = RdLoop8Blk(0, kMain400 - 1, [] {
        const std::uint32_t a = OpState.CurAddr;
        const auto n = std::min<std::uint32_t>(128, kMain400 - a);
        bus.Address(kScheme400, a);
        bus.TurnToRead(kScheme400, a);
        for (std::uint32_t i = 0; i < n; ++i) {
            bus.ReadByte(i + 1 < n);
            if (LptDirect) CmpBuf[i] = static_cast<std::uint8_t>(OpState.read_d);
        }
        bus.Stop();
        if (LptDirect) return 1;
        if (UsbExecute() != 1) return -1;
        for (std::uint32_t i = 0; i < n; ++i) CmpBuf[i] = static_cast<std::uint8_t>(bus.DecodeByte());
        return 1;
    }, type);
    if (r == 1 && type == 2) r = ReadExtra400(2);
    return r;
}

int PgmI2cXa_400() {
    int r = 0;
    PowerScope power = Powered(Setup400(), 1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(WpPin400(), kLvLow);
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.AddrMod = 16;
    return PgmLoop8Page(0, kMain400 - 1, [] {
        bus.Address(kScheme400, OpState.CurAddr);
        SendPage();
        bus.Stop();
        WaitUs(pg.Tpwp);
        return 1;
    });
}

int SecI2cXa_400() {
    int r = 0;
    PowerScope power = Powered(Setup400(), 1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(WpPin400(), kLvLow);
    for (int i = 0; i < static_cast<int>(kExtra400); ++i) {
        if (ExtraKept(i)) continue;
        const std::uint8_t v = GetBufByte(kMain400 + static_cast<std::uint32_t>(i));
        bus.Start();
        bus.WriteByte(kExtraWrite);
        bus.WriteByte(i);
        bus.WriteByte(v);
        bus.Stop();
        WaitUs(pg.Tpwp);
        DbgPrintf("%04x %02x", kMain400 + static_cast<std::uint32_t>(i), v);
    }
    return ReadExtra400(3);
}

int EraI2cXa_400() {
    int r = 0;
    PowerScope power = Powered(Setup400(), 1, r);
    if (r != 1) return -1;
    HwFunc.SetPin(WpPin400(), kLvLow);
    for (int i = 0; i < static_cast<int>(kExtra400); ++i) {
        bus.Start();
        bus.WriteByte(kExtraWrite);
        bus.WriteByte(i);
        bus.WriteByte(i == 10 ? 0x7E : 0xFF);
        bus.Stop();
        WaitUs(pg.Tpwp);
    }
    const std::uint32_t page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    for (std::uint32_t a = 0; a < kMain400; a += page) {
        if (const int e = CheckEvent(a); e != 1) return e;
        bus.Address(kScheme400, a);
        for (std::uint32_t i = 0; i < page && a + i < kMain400; ++i) bus.WriteByte(0xFF);
        bus.Stop();
        WaitUs(pg.Tpwp);
    }
    return UsbFlush() == -1 ? -1 : 1;
}

void RegisterTwoWirePin() {
    AlgoRecord r81;
    r81.Group = 5;
    r81.Read = RdI2cPin_81;
    r81.Program = PgmI2cPin_81;
    AddAlgoRecord(AlgoTableId::Main, kAlgoI2cPin, r81);
    AlgoRecord r426;
    r426.Read = RdDS1624_426;
    r426.Program = PgmDS1624_426;
    r426.Option = ShowOpt000;
    AddAlgoRecord(AlgoTableId::Main, kAlgoDs1624, r426);
    AlgoRecord r373;
    r373.Group = 5;
    r373.Read = RdRegDev_373;
    r373.Program = PgmRegDev_373;
    AddAlgoRecord(AlgoTableId::Main, kAlgoRegDev, r373);
    AlgoRecord r400;
    r400.Group = 4;
    r400.Read = RdI2cXa_400;
    r400.Program = PgmI2cXa_400;
    r400.Erase = EraI2cXa_400;
    r400.Security = SecI2cXa_400;
    AddAlgoRecord(AlgoTableId::Main, kAlgoI2cXa, r400);
}

}  // namespace fennick
