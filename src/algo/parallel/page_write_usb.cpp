// Page-write flash and EEPROM with the JEDEC software data protection (SDP)
// on the USB programmers without the bus engine (AT28C256, W29C020,
// AT29C010A kinds). Two records: one drives the chip through the register
// logic (socket scheme, address and data registers, the hardware's data
// polling); module 28xxx1Y2 drives every chip pin through pin groups, with
// the pin positions chosen by the device's logic configuration, and also
// gives the boot-block lockout commands of the flash parts. A part whose
// device flag asks for SDP gets the three-cycle prefix before every page;
// with the protection mode Disable the first page is then rewritten after
// the six-cycle disable sequence.
#include "algo/parallel/page_write_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/parallel/page_write_engine.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetupWrite = 1, kSetupId = 2;
constexpr std::uint32_t kFlagDataProtect = 0x40;
constexpr int kMakerSst = 56, kMakerGreenliant = 129;  // CurMfgNo
constexpr std::uint32_t kSlowPartUs = 4000, kWriteWaitUs = 400;
constexpr int kPollReads = 100;
constexpr std::uint32_t kSlowPageTpwp = 5000;
constexpr std::uint32_t kAddrModSlow = 16;
constexpr int kPullAlt = 24;

// Register 4 of the register path: 79 reads, 63 the program mode, 111 and
// 47 around the read-back of the data-protection disable.
constexpr int kCtlRead = 79, kCtlProgram = 63, kCtlRomRead = 111, kCtlRomDone = 47;
constexpr int kPollData = 255;

bool AltIdPart() { return pg.MfgId == 0xDA && pg.DevId == 0xC1; }
bool DataProtectFlag() { return (CurDev.DevFlags & kFlagDataProtect) != 0; }

// The bus cycles a data-protection flow needs, whatever the transport.
class SdpCells {
public:
    virtual ~SdpCells() = default;
    virtual void Cycle(std::uint32_t addr, std::uint8_t data) = 0;
    // n bytes from address 0 into out; 1 or -1.
    virtual int ReadFirst(std::span<std::uint8_t> out) = 0;
};

void Unlock(SdpCells& c, std::uint8_t command) {
    c.Cycle(0x5555, 0xAA);
    c.Cycle(0x2AAA, 0x55);
    c.Cycle(0x5555, command);
}
void SdpEnable(SdpCells& c) { Unlock(c, 0xA0); }
// The six-cycle sequences: 80h, then the command.
void SixCycles(SdpCells& c, std::uint8_t command) {
    Unlock(c, 0x80);
    Unlock(c, command);
}

// The SDP disable: the first page is read, the disable sequence sent and
// the page written back, which completes the sequence on these parts.
int SdpDisable(SdpCells& c, int page) {
    std::vector<std::uint8_t> first(static_cast<std::size_t>(page));
    if (c.ReadFirst(first) != 1) return kFailure;
    SixCycles(c, 0x20);
    for (std::size_t i = 0; i < first.size(); ++i) c.Cycle(static_cast<std::uint32_t>(i), first[i]);
    HwFunc.DelayMs(20);
    return kSuccess;
}

// Page cells of a page write: pg.Page, or 1 for the parts written a byte at a
// time with a fixed wait (PollMode of the record). 0 when the row has none.
int PageCells(std::uint32_t fixedWaitMode) {
    if (pg.Tpwp != 0 && CurDev.PollMode == fixedWaitMode) return 1;
    return std::max(0, static_cast<int>(pg.Page));
}

int RefusePage() {
    LogPrintf("-%s: no page size", CurDevName.c_str());
    return kFailure;
}

// ---- The register logic ----

struct SchemeChoice {
    std::uint32_t downNo;
    int scheme;
};
constexpr SchemeChoice kSchemes28xxx[] = {{3, 0}, {5, 1}, {12, 1}, {9, 2}, {8, 7}, {14, 0}};
constexpr int kSchemeOther = 3;
constexpr std::uint32_t kPollModeFixed1 = 6;

int SchemeOf(std::uint32_t downNo) {
    for (const auto& s : kSchemes28xxx)
        if (s.downNo == downNo) return s.scheme;
    return kSchemeOther;
}

class RegisterCells : public SdpCells {
public:
    void Cycle(std::uint32_t addr, std::uint8_t data) override { WrAddr16Data8(addr, data); }
    int ReadFirst(std::span<std::uint8_t> out) override {
        SetAddr32(0);
        HwFunc.WrReg(reg::kCtl4, kCtlRomRead);
        const int r = USB_RdRom(static_cast<int>(2 * out.size()));
        HwFunc.WrReg(reg::kCtl4, kCtlRomDone);
        if (r != 1) return kFailure;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(UsbRbWord(static_cast<int>(i)));
        return kSuccess;
    }
};

class SessionRegisters {
public:
    int Open(int op) {
        page_ = PageCells(kPollModeFixed1);
        if (op == kSetupWrite && page_ == 0) return RefusePage();
        OpState.Page = static_cast<std::uint32_t>(std::max(1, page_));
        SchNo = SchemeOf(CurDevEntry.DownNo);
        OpState.VCCP = op == kSetupWrite ? pg.Vccp / 10 : OpState.VCCV;
        DbgPrintf("Page:%d SchNo:%d", page_, SchNo);
        power_.emplace(PowerOffPar);
        HwFunc.WrReg(reg::kScheme, SchNo);
        HwFunc.SetPull(1, AltIdPart() ? kPullAlt : OpState.VCCP);
        PowerOnPar();
        return kSuccess;
    }
    int Page() const { return page_; }

private:
    int page_ = 0;
    std::optional<PowerScope> power_;
};

int PgmPageRegisters(RegisterCells& c, std::uint32_t addr, std::span<const std::uint32_t> values) {
    if (DataProtectFlag()) SdpEnable(c);
    HwFunc.DelayUs(1);
    for (std::size_t i = 0; i < values.size(); ++i)
        c.Cycle(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(values[i]));
    if (CurDev.PollMode == 7) {
        HwFunc.DelayUs(CurMfgNo == kMakerSst ? kSlowPartUs : kWriteWaitUs);
        OpState.pgm_d = values.back() & 0xFF;
        PulseWrData(kPollData, static_cast<std::uint32_t>(pg.Tpwp));
    } else if (CurDev.PollMode == kPollModeFixed1) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    }
    return kSuccess;
}

int PgmRegisters() {
    SessionRegisters s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    if (pg.Tpwp >= static_cast<int>(kSlowPageTpwp) && CurDev.PollMode == kPollModeFixed1) OpState.AddrMod = kAddrModSlow;
    HwFunc.WrReg(reg::kCtl4, kCtlProgram);
    RegisterCells c;
    CellWriter w;
    w.pageCells = s.Page();
    w.SetAddress = SetAddr32;
    w.addrBlock = 0x10000;
    w.Page = [&c](std::uint32_t addr, std::span<const std::uint32_t> values) {
        return PgmPageRegisters(c, addr, values);
    };
    int r = WalkProgram(DeviceRange(), w);
    if (r == 1 && DataProtectFlag() && DataProtectMode == 0) r = SdpDisable(c, s.Page());
    return r;
}

int RdRegisters(int type) {
    SessionRegisters s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.WrReg(reg::kCtl4, kCtlRead);
    return RdLoopRom8(type);
}

int IdRegisters() {
    SessionRegisters s;
    if (s.Open(kSetupId) != kSuccess) return kFailure;
    return ReadIdJedec() == 1 ? kSuccess : kFailure;
}

int EraRegisters() {
    SessionRegisters s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    RegisterCells c;
    SixCycles(c, 0x10);
    HwFunc.DelayMs(100);
    return kSuccess;
}

// ---- Pin groups (28xxx1Y2) ----

constexpr int kDataGroup = 0, kAddrGroup = 1;
constexpr std::uint32_t kPollModeFixed2 = 2, kPollModeData = 7, kPollModeToggle = 17;
constexpr int kFloatLevel = 2;

// Socket pins of a 32-pin part seated on socket pins 9 to 40; 0: none.
struct Pins28xxx {
    std::array<std::uint8_t, 19> addr{};  // A0..A18
    std::array<std::uint8_t, 8> data{};
    std::uint8_t ce = 0, oe = 0, we = 0;
    std::uint8_t floating = 0;  // a pin left floating
    std::uint8_t heldLow = 0;   // low until VCC is on, then high
};

// The lines by DownNoOrg: A8-A18 and WE# (the common ones are added below).
struct PinChoice {
    std::uint32_t downNo;  // 0: any other
    std::array<std::uint8_t, 11> high;  // A8..A18 (0: none)
    std::uint8_t we, floating, heldLow;
};
constexpr PinChoice kPinChoices[] = {
    {3, {35, 34, 31}, 33, 0, 0},
    {5, {35, 34, 31, 33, 12, 36, 11}, 37, 0, 0},
    {12, {35, 34, 31, 33, 12, 36, 11}, 37, 0, 0},
    {14, {35, 34, 31, 33, 12, 36, 37}, 11, 0, 0},
    {89, {35, 34, 31, 33, 12, 36, 11, 39, 10}, 37, 9, 38},
    {110, {35, 34, 31, 33, 12, 36, 11, 39, 10}, 37, 0, 0},
    {0, {35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9}, 39, 0, 0},
};

Pins28xxx PinsOf(std::uint32_t downNo) {
    Pins28xxx p;
    if (downNo == 8) {
        // The shifted 32-pin map of its adapter.
        p.addr = {19, 18, 17, 16, 15, 14, 13, 12, 37, 36, 32, 35, 11, 38, 10, 9};
        p.data = {21, 22, 23, 26, 27, 28, 29, 30};
        p.ce = 31, p.oe = 33, p.we = 39;
        return p;
    }
    const PinChoice* c = &kPinChoices[std::size(kPinChoices) - 1];
    for (const auto& k : kPinChoices)
        if (k.downNo == downNo) c = &k;
    constexpr std::array<std::uint8_t, 8> low{20, 19, 18, 17, 16, 15, 14, 13};
    std::copy(low.begin(), low.end(), p.addr.begin());
    std::copy(c->high.begin(), c->high.end(), p.addr.begin() + 8);
    p.data = {21, 22, 23, 25, 26, 27, 28, 29};
    p.ce = 30, p.oe = 32, p.we = c->we;
    p.floating = c->floating, p.heldLow = c->heldLow;
    return p;
}

Pins28xxx pins502;

int AddrBits() {
    int n = 0;
    while (n < 19 && pins502.addr[static_cast<std::size_t>(n)]) ++n;
    return n;
}

class PinCells : public SdpCells {
public:
    // Address bits 0-15 and the data, then a low pulse on WE#.
    void Cycle(std::uint32_t addr, std::uint8_t data) override {
        HwFunc.SetGroup(kAddrGroup, 0, std::min(15, AddrBits() - 1), addr);
        HwFunc.SetGroup(kDataGroup, 0, 7, data);
        PinPulse(pins502.we, kPulseLowHigh);
    }
    // Queues the read of the cell the lines address.
    static void QueueRead() {
        HwFunc.SetPin(pins502.oe, 0);
        HwFunc.RdGroup(kDataGroup, 0, 7);
        HwFunc.SetPin(pins502.oe, 1);
    }
    static int ReadNow(std::uint32_t addr, std::uint8_t& value) {
        HwFunc.SetGroup(kAddrGroup, 0, AddrBits() - 1, addr);
        QueueRead();
        if (UsbExecute() != 1) return kFailure;
        value = static_cast<std::uint8_t>(HwFunc.GetGroup(kDataGroup, 0, 7));
        return kSuccess;
    }
    int ReadFirst(std::span<std::uint8_t> out) override {
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        for (std::size_t i = 0; i < out.size(); ++i)
            if (ReadNow(static_cast<std::uint32_t>(i), out[i]) != kSuccess) return kFailure;
        return kSuccess;
    }
};

class Session28xxx1Y2 {
public:
    int Open(int op) {
        DbgPrintf("DownNoOrg:%d", static_cast<int>(CurDevEntry.DownNo));
        page_ = PageCells(kPollModeFixed2);
        DbgPrintf("28xxx1Y2() Page:%d", page_);
        if (op == kSetupWrite && page_ == 0) return RefusePage();
        pins502 = PinsOf(CurDevEntry.DownNo);
        PinGroups[kDataGroup].fill(0);
        PinGroups[kAddrGroup].fill(0);
        std::copy(pins502.data.begin(), pins502.data.end(), PinGroups[kDataGroup].begin());
        std::copy(pins502.addr.begin(), pins502.addr.end(), PinGroups[kAddrGroup].begin());
        USB_Func.ReadFunc = [] {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7));
            return OpState.read_d;
        };
        USB_Func.VfyPage = CurDev.Size > 4095 ? 4096 : 256;
        USB_Func.PgmPage = std::max(1, page_);
        OpState.Page = static_cast<std::uint32_t>(std::max(1, page_));
        OpState.VCCP = op == kSetupWrite ? pg.Vccp / 10 : OpState.VCCV;
        const int vcc = OpState.VCCP;
        power_.emplace([vcc] {
            HwFunc.SetPin(pins502.ce, 1);
            HwFunc.DelayUs(100);
            HwFunc.VccOnOff(0, vcc);
            HwFunc.DelayUs(100);
            HwFunc.GndOnOff(0);
            UsbFlush();
            PowerDownSocket();
        });
        HwFunc.SetPull(2, vcc);
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        ReleasePins(1, 48);
        HwFunc.SetPin(pins502.we, 1);
        HwFunc.SetPin(pins502.ce, 1);
        HwFunc.SetPin(pins502.oe, 1);
        if (pins502.floating) HwFunc.SetPin(pins502.floating, kFloatLevel);
        if (pins502.heldLow) HwFunc.SetPin(pins502.heldLow, 0);
        HwFunc.DelayUs(100);
        HwFunc.VccOnOff(1, vcc);
        HwFunc.DelayMs(100);
        if (pins502.heldLow) HwFunc.SetPin(pins502.heldLow, 1);
        HwFunc.DelayUs(150);
        HwFunc.SetPin(pins502.ce, 0);
        HwFunc.DelayUs(100);
        return kSuccess;
    }
    int Page() const { return page_; }

private:
    int page_ = 0;
    std::optional<PowerScope> power_;
};

// The end of a page's write cycle: a fixed wait, or after the first wait
// DATA polling (bit 7 of the last byte, mode 7) or the toggle bit (mode 17);
// -1 after 100 reads without it. Other modes end with the first wait.
int WaitPage502(std::uint32_t lastAddr, std::uint8_t last) {
    if (CurDev.PollMode == kPollModeFixed2) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        return kSuccess;
    }
    HwFunc.DelayUs(CurMfgNo == kMakerSst || CurMfgNo == kMakerGreenliant ? kSlowPartUs : kWriteWaitUs);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    if (CurDev.PollMode != kPollModeData && CurDev.PollMode != kPollModeToggle) return kSuccess;
    std::uint8_t a = 0, b = 0;
    for (int i = 0; i < kPollReads; ++i) {
        if (PinCells::ReadNow(lastAddr, a) != kSuccess) return kFailure;
        if (CurDev.PollMode == kPollModeToggle) {
            if (PinCells::ReadNow(lastAddr, b) != kSuccess) return kFailure;
            if (((a ^ b) & 0x40) == 0) return kSuccess;
        } else if (((a ^ last) & 0x80) == 0) {
            return kSuccess;
        }
    }
    return kFailure;
}

int PgmPage28xxx1Y2(PinCells& c, std::uint32_t addr, std::span<const std::uint32_t> values) {
    if (DataProtectFlag()) SdpEnable(c);
    HwFunc.DelayUs(1);
    HwFunc.SetGroup(kAddrGroup, 0, AddrBits() - 1, addr);
    for (std::size_t i = 0; i < values.size(); ++i)
        c.Cycle(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(values[i]));
    const std::uint32_t last = addr + static_cast<std::uint32_t>(values.size()) - 1;
    if (WaitPage502(last, static_cast<std::uint8_t>(values.back())) == kSuccess) return kSuccess;
    OpState.CurAddr = last;
    return kFailure;
}

int Pgm28xxx1Y2() {
    Session28xxx1Y2 s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    if (pg.Tpwp >= static_cast<int>(kSlowPageTpwp) && CurDev.PollMode == kPollModeFixed2)
        OpState.AddrMod = kAddrModSlow;
    PinCells c;
    CellWriter w;
    w.pageCells = s.Page();
    w.Page = [&c](std::uint32_t addr, std::span<const std::uint32_t> values) {
        return PgmPage28xxx1Y2(c, addr, values);
    };
    int r = WalkProgram(DeviceRange(), w);
    if (r == 1 && DataProtectFlag() && DataProtectMode == 0) r = SdpDisable(c, s.Page());
    return r;
}

int Rd28xxx1Y2(int type) {
    Session28xxx1Y2 s;
    if (s.Open(type) != kSuccess) return kFailure;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    CellReader rd;
    // A8 and up only where they change, and at the range's first address.
    rd.SetAddress = [](std::uint32_t addr) { HwFunc.SetGroup(kAddrGroup, 8, AddrBits() - 1, addr >> 8); };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t addr) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, addr);
        PinCells::QueueRead();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Id28xxx1Y2() {
    Session28xxx1Y2 s;
    if (s.Open(kSetupId) != kSuccess) return kFailure;
    PinCells c;
    if (AltIdPart()) {
        SixCycles(c, 0x60);
        HwFunc.DelayUs(10);
    } else {
        Unlock(c, 0x90);
    }
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    std::uint8_t mfg = 0, dev = 0;
    const int r = PinCells::ReadNow(0, mfg) == kSuccess && PinCells::ReadNow(1, dev) == kSuccess ? kSuccess : kFailure;
    // The identifier exit of these parts' data sheets: F0h at 5555h after
    // the unlock cycles. (F0h at 0 is no command to them, and an
    // unprotected part would take it as data for its first cell.)
    Unlock(c, 0xF0);
    if (AltIdPart()) HwFunc.DelayUs(10);
    if (r != kSuccess) return kFailure;
    IdRd = mfg;
    IdRd2 = dev;
    return kSuccess;
}

int Era28xxx1Y2() {
    Session28xxx1Y2 s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    PinCells c;
    SixCycles(c, 0x10);
    HwFunc.DelayMs(100);
    return kSuccess;
}

// The lockout bytes in identifier mode: 0, 1, 2 and the top block's 2.
int ReadLockout(std::array<std::uint8_t, 4>& b) {
    Session28xxx1Y2 s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    PinCells c;
    Unlock(c, 0x90);
    HwFunc.DelayMs(20);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    constexpr std::array<std::uint32_t, 4> at{0, 1, 2, 0xFFFF2};
    int r = kSuccess;
    for (std::size_t i = 0; i < at.size() && r == kSuccess; ++i) r = PinCells::ReadNow(at[i], b[i]);
    DbgPrintf("%02x, %02x %02x, %02x", b[0], b[1], b[2], b[3]);
    Unlock(c, 0xF0);
    HwFunc.DelayMs(20);
    return r;
}

}  // namespace

int ShowBootBlockLockout() {
    std::array<std::uint8_t, 4> b{};
    if (ReadLockout(b) != kSuccess) return kFailure;
    LogBootBlockLockout(b[2], b[3]);
    return kSuccess;
}

int PgmBootBlockLockout(int type) {
    Session28xxx1Y2 s;
    if (s.Open(kSetupWrite) != kSuccess) return kFailure;
    PinCells c;
    SixCycles(c, 0x40);
    int r = kSuccess;
    switch (type) {
        case 2:
            c.Cycle(0, 0x00);
            break;
        case 3:
            // The top address: A16 and up come from the address group's high bits.
            HwFunc.SetGroup(kAddrGroup, 0, AddrBits() - 1, CurDev.Size - 1);
            c.Cycle(0xFFFF, 0xFF);
            break;
        case 4:
            c.Cycle(0x2AAA, 0xAA);
            break;
        default:
            LogPrintf("Wrong setting!!!");
            r = kFailure;
            break;
    }
    HwFunc.DelayMs(20);
    return r;
}

void RegisterPageWriteUsb() {
    AlgoRecord reg;
    reg.Group = 99;
    reg.ReadId = IdRegisters;
    reg.Read = RdRegisters;
    reg.Program = PgmRegisters;
    reg.Erase = EraRegisters;
    reg.Option = [] { return ShowDevOptionOf(kAlgoPageWriteRegisters); };
    reg.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPageWriteRegisters, reg);
    AlgoRecord pins;
    pins.Group = 99;
    pins.ReadId = Id28xxx1Y2;
    pins.Read = Rd28xxx1Y2;
    pins.Program = Pgm28xxx1Y2;
    pins.Erase = Era28xxx1Y2;
    pins.Option = [] { return ShowDevOptionOf(kAlgoPageWritePins); };
    pins.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPageWritePins, pins);
}

}  // namespace fennick
