#include "algo/parallel/intel_usb_small_flash.h"

#include <functional>
#include <vector>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1;
constexpr int kWaveformSetup = 0xE402, kWaveformHold = 0xE403;
constexpr int kRegStrobe = 15;
constexpr int kCe3Off = 255, kCe3On = 254, kDieLow = 252, kDieHigh = 250;
constexpr int kCtl4Read = 111, kCtl4Stream = 127;
constexpr std::uint32_t kBlock64K = 0x10000;
constexpr int kEraseReads = 30;

// ============ Algorithm 378: two 16-bit parts on a 32-bit bus ============

constexpr int kScheme378Config = 96;
constexpr int kVcc378 = 30;
constexpr std::uint32_t kReadArray32 = 0x00FF00FF, kReadId32 = 0x00900090;
constexpr std::uint32_t kWords378 = 4096;
// The adapter's configuration: register 15 values in this order.
constexpr int kCfgShift378[] = {4, 12, 0, 8, 4, 12, 4, 12, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8,
                                2, 10, 0, 8, 0, 8, 4, 12, 4, 12, 0, 8, 0, 8, 0, 8};

// A command to both parts: the address, then the four data bytes, the low
// byte last (its write is the bus cycle).
void WrCmd32378(std::uint32_t a, std::uint32_t v) {
    HwFunc.WrReg(reg::kAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
    HwFunc.WrReg(reg::kAddr16, static_cast<int>((a >> 16) & 0xFF));
    HwFunc.WrReg(reg::kAddr24, static_cast<int>((v >> 24) & 0xFF));
    HwFunc.WrReg(reg::kAddr16, static_cast<int>((v >> 16) & 0xFF));
    HwFunc.WrReg(reg::kDataHi, static_cast<int>((v >> 8) & 0xFF));
    HwFunc.WrReg(reg::kDataLo, static_cast<int>(v & 0xFF));
}
// The exit of the identifier read: the same cycle.
void WrCmd32Hi378(std::uint32_t a, std::uint32_t v) { WrCmd32378(a, v); }

void CfgShift378() {
    for (int v : kCfgShift378) HwFunc.WrReg(kRegStrobe, v);
    HwFunc.WrReg(reg::kScheme, 0);
}

int Setup378() {
    OpState.VCCP = kVcc378;
    HwFunc.SetPull(1, 20);
    HwFunc.SetLevels(0, 0, 0, 0);
    SchNo = kScheme378Config;
    HwFunc.WrReg(reg::kScheme, SchNo);
    PowerOnPar();
    HwFunc.WrReg(reg::kCtl3, kCe3Off);
    HwFunc.DelayMs(200);
    CfgShift378();
    SchNo = 0;
    HwFunc.DelayMs(10);
    UsbPokeXdata(kWaveformSetup, 40);
    UsbPokeXdata(kWaveformHold, 10);
    HwFunc.WrReg(reg::kCtl3, kCe3On);
    HwFunc.Delay(100);
    WrCmd32378(0, kReadArray32);
    return 1;
}

void Addr378(std::uint32_t a) {
    HwFunc.WrReg(reg::kAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(reg::kAddr16, static_cast<int>((a >> 16) & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
}

int Id378() {
    PowerScope power(PowerOffPar);
    Setup378();
    HwFunc.WrReg(reg::kCtl4, kCtl4Read);
    WrCmd32378(0, kReadId32);
    Addr378(0);
    if (USB_RdRom(512) != 1) return -1;
    const std::uint16_t w0 = UsbRbWord(0), w1 = UsbRbWord(1), w2 = UsbRbWord(2), w3 = UsbRbWord(3);
    WrCmd32Hi378(0, kReadArray32);
    IdRd = w0;
    IdRd2 = w2;
    LogPrintf("%04x %04x", w0, w1);
    LogPrintf("%04x %04x", w2, w3);
    return 1;
}

int Rd378(int type) {
    PowerScope power(PowerOffPar);
    Setup378();
    HwFunc.WrReg(reg::kCtl4, kCtl4Read);
    for (std::uint64_t a = ChipStart; a <= ChipEnd; a += kWords378) {
        const auto at = static_cast<std::uint32_t>(a);
        OpState.CurAddr = at;
        if (AddrModCheck(at) == 3) return 3;
        Addr378(at);
        if (USB_RdRom(4 * kWords378) != 1) return -1;
        for (std::uint32_t i = 0; i < kWords378; ++i) {
            OpState.read_d = static_cast<std::uint32_t>(UsbRbWord(static_cast<int>(2 * i))) |
                             (static_cast<std::uint32_t>(UsbRbWord(static_cast<int>(2 * i + 1))) << 16);
            if (BlkRdVfy32(type) == -1) return -1;
            if (at + i >= ChipEnd) return 1;
        }
        if (OpState.Cur > 0x3FFF && type != 0 && NextBufPage() == -1) return -1;
    }
    return 1;
}

// No program or erase is known for the pair: neither touches the socket.
int NotOffered378() {
    LogPrintf("-%s", NotAvailableText("Program and erase of this device").c_str());
    return 0;
}
int Pgm378() { return NotOffered378(); }
int Era378() { return NotOffered378(); }

// ============ Algorithms 520 and 524: byte-wide parts ============

bool Upper520(std::uint32_t a) { return a >= CurDev.Size / 2; }
void DieSelect520(std::uint32_t a) { HwFunc.WrReg(reg::kCtl3, Upper520(a) ? kDieHigh : kDieLow); }

void Setup520(int mode) {
    SchNo = 2;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    HwFunc.SetPull(1, mode == kOpProgram ? OpState.VCCP : 27);
    PowerOnPar();
}

void Setup524(int mode) {
    SchNo = 2;
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = mode == kOpProgram ? pg.Vccp / 10 : IntelReadVcc();
    HwFunc.SetPull(0, 27);
    PowerOnPar();
    HwFunc.WrReg(reg::kCtl3, kDieLow);
    HwFunc.WrReg(reg::kCtl4, kCtl4Stream);
}


// The identifier at address 0; the two-die part selects its lower die and
// sets the read mode here, the single part reads in the set-up's mode.
int ReadIdTo(int ce) {
    if (ce) HwFunc.WrReg(reg::kCtl3, ce);
    WrAddr16Data8(0, kIntelReadId);
    SetAddr32(0);
    if (ce) HwFunc.WrReg(reg::kCtl4, kCtl4Read);
    if (USB_RdRom(512) != 1) return -1;
    IdRd = UsbRbWord(0) & 0xFF;
    IdRd2 = UsbRbWord(1) & 0xFF;
    return 1;
}

int Id520() {
    PowerScope power(PowerOffPar);
    Setup520(2);
    const int r = ReadIdTo(kDieLow);
    HwFunc.WrReg(reg::kCtl3, kCe3Off);
    return r;
}

int Id524() {
    PowerScope power(PowerOffPar);
    Setup524(2);
    return ReadIdTo(0);
}

int PgmCb520() {
    DieSelect520(OpState.CurAddr);
    if (OpState.pgm_d == 0xFF) return 1;
    WrAddr16Data8(OpState.CurAddr, kIntelProgram);
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    HwFunc.Delay(50);
    HwFunc.WrReg(reg::kCtl3, kCe3Off);
    return 1;
}

int PgmCb524() {
    if (OpState.pgm_d == 0xFF) return 1;
    WrAddr16Data8(OpState.CurAddr, kIntelProgram);
    WrAddr16Data8(OpState.CurAddr, static_cast<std::uint8_t>(OpState.pgm_d));
    PulseC4(200);
    return 1;
}

int Pgm520() {
    PowerScope power(PowerOffPar);
    Setup520(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    return PgmLoopByte(PgmCb520);
}

int Pgm524() {
    PowerScope power(PowerOffPar);
    Setup524(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    return PgmLoopByte(PgmCb524);
}

// Reads in blocks of 4000h bytes, each with its die selected.
int Rd520(int type) {
    PowerScope power(PowerOffPar);
    Setup520(type);
    HwFunc.WrReg(reg::kCtl4, kCtl4Stream);
    constexpr std::uint32_t kBlock = 0x4000;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t a = ChipStart; a <= ChipEnd; a += kBlock) {
        const auto at = static_cast<std::uint32_t>(a);
        OpState.CurAddr = at;
        DieSelect520(at);
        if (const int r = AddrModCheck(at); r == 3) return 3;
        SetAddr32(at);
        if (USB_RdRom(2 * kBlock) != 1) return -1;
        const std::uint32_t n = std::min<std::uint64_t>(kBlock, ChipEnd - a + 1);
        bytes.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(UsbRbWord(static_cast<int>(i)));
        if (BlkRdVfyBuf8(type, bytes) != 1) return -1;
        HwFunc.WrReg(reg::kCtl3, kCe3Off);
        HwFunc.Delay(40);
    }
    return 1;
}

int Rd524(int type) {
    PowerScope power(PowerOffPar);
    Setup524(type);
    return RdLoopRom8(type);
}

// Up to 30 status reads 100 ms apart for the block's ready bit.
int WaitEra52x(std::uint32_t a, const char* polling, const char* fail, bool waitFirst) {
    for (int i = 0; i < kEraseReads; ++i) {
        if (waitFirst) HwFunc.DelayMs(100);
        WrAddr16Data8(0, kIntelReadStatus);
        if (USB_RdRom(16) != 1) return -1;
        const int st = UsbRbWord(0) & 0xFF;
        if (polling[0] == 'A')
            DbgPrintf(polling, a, i, st);
        else
            DbgPrintf(polling, st);
        if (st & kIntelReady) return 1;
        if (!waitFirst) HwFunc.DelayMs(100);
    }
    if (fail) DbgPrintf(fail);
    return -1;
}

// Both erases walk the 64 KB blocks from the one that holds ChipStart, so a
// range that starts inside a block still erases every block it touches.
int EraWalk64K(void (*setup)(int), const std::function<int(std::uint32_t)>& block) {
    PowerScope power(PowerOffPar);
    setup(kOpProgram);
    IntelVppScope vpp;
    vpp.On();
    for (std::uint64_t a = ChipStart - ChipStart % kBlock64K; a <= ChipEnd; a += kBlock64K) {
        const auto at = static_cast<std::uint32_t>(a);
        OpState.CurAddr = at;
        if (const int r = CheckEvent(at); r != 1) return r;
        SetAddr32(at);
        if (block(at) != 1) return -1;
    }
    return 1;
}

int Era520() {
    return EraWalk64K(Setup520, [](std::uint32_t at) {
        DieSelect520(at);
        WrAddr16Data8(at, kIntelEraseSetup);
        WrAddr16Data8(at, kIntelConfirm);
        HwFunc.WrReg(reg::kCtl3, kCe3Off);
        const bool upper = Upper520(at);
        if (upper)
            HwFunc.DelayMs(10);
        else
            HwFunc.Delay(100);
        DieSelect520(at);
        if (WaitEra52x(at, upper ? " Earse2 Polling = %x " : " Erase1 Polling = %x ",
                       upper ? " Erase2 Fail " : " Erase1 Fail ", true) != 1)
            return -1;
        HwFunc.WrReg(reg::kCtl3, kCe3Off);
        return 1;
    });
}

int WaitEra524(std::uint32_t at) { return WaitEra52x(at, "Addr:%X i:%d Erase1 Polling:%x ", nullptr, false); }

int Era524() {
    return EraWalk64K(Setup524, [](std::uint32_t at) {
        WrAddr16Data8(at, kIntelEraseSetup);
        WrAddr16Data8(at, kIntelConfirm);
        return WaitEra524(at);
    });
}

}  // namespace

void RegisterIntelUsbSmallFlash() {
    AlgoRecord r378;
    r378.ReadId = Id378;
    r378.Read = Rd378;
    r378.Program = Pgm378;
    r378.Erase = Era378;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbPair32, r378);

    AlgoRecord r520;
    r520.ReadId = Id520;
    r520.Read = Rd520;
    r520.Program = Pgm520;
    r520.Erase = Era520;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbTwoDie, r520);

    AlgoRecord r524;
    r524.ReadId = Id524;
    r524.Read = Rd524;
    r524.Program = Pgm524;
    r524.Erase = Era524;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIntelUsbBlock64K, r524);
}

}  // namespace fennick
