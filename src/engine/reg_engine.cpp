#include "engine/reg_engine.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_map_lookup.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {


namespace {

using namespace reg;

// Pulse commands of register 13.
constexpr int kCmdE0 = 0xE0, kCmdC4 = 0xC4, kCmdC8 = 0xC8, kCmdD0 = 0xD0;
constexpr int kCmdWrData = 0xC1, kCmdWrDataHi = 0xC2;
constexpr int kKindHi = 128;
constexpr int kSchemeStrobe = 0x40;
// Control-latch values of the parallel-memory power sequence.
constexpr int kSetupParallel = 5, kPokeValue = 25;
constexpr int kXdataA = 0xE402, kXdataB = 0xE425;
constexpr int kCtl3On = 255, kCtl3Run = 254, kCtl3Off = 31;
constexpr int kCtl4Idle = 46, kCtl4Run = 47;
constexpr int kCtl5Prep = 54, kCtl5Run = 55, kCtl5Off = 52, kCtl5Vpp = 23;
constexpr int kCtl4RomRead = 111;  // the ROM read-back of identifier words
constexpr int kCtl4ReadId = 79, kCtl4ReadIdAlt = 95;
constexpr int kMfgAltReadId = 30;
constexpr int kIdReadBytes = 512;
constexpr int kA9Level = 120;  // 12.0 V on A9 selects the signature
constexpr std::uint32_t kPollPulseUs = 100000;

// 16-bit parts whose signature sits at 0x100000.
constexpr std::array<std::string_view, 6> kHighSignature = {"MX27C4100", "MX27C4111", "MX27C8111",
                                                            "27C400",    "27C800",    "27C8100"};

void W(int r, std::uint32_t v) { HwFunc.WrReg(r, static_cast<int>(v & 0xFF)); }

void Addr16(std::uint32_t a) {
    W(kAddr0, a);
    W(kAddr8, a >> 8);
}

void PulseCmd(int cmd, std::uint32_t us) {
    W(kPulseCmd, static_cast<std::uint32_t>(cmd));
    HwFunc.DelayUs(us);
}

void TakeIds(int mfg, int dev) {
    IdRd = mfg;
    IdRd2 = dev;
    if (CurDev.DataWidth <= 8) {
        IdRd &= 0xFF;
        IdRd2 &= 0xFF;
    }
}

int ReadIdWords() {
    W(kCtl4, kCtl4RomRead);
    return USB_RdRom(kIdReadBytes) == 1 ? 1 : -1;
}

}  // namespace

void SetAddr32(std::uint32_t addr) {
    W(kAddr0, addr);
    W(kAddr8, addr >> 8);
    W(kAddr16, addr >> 16);
    W(kAddr24, addr >> 24);
}

void WrAddr16Data8(std::uint32_t addr, std::uint8_t data) {
    Addr16(addr);
    W(kDataLo, data);
}

void WrAddr32Data8(std::uint32_t addr, std::uint8_t data) {
    SetAddr32(addr);
    W(kDataLo, data);
}

void WrAddr16Data16(std::uint32_t addr, std::uint16_t data) {
    Addr16(addr);
    W(kDataHi, data >> 8u);
    W(kDataLo, data);
}

void WrAddr32Data16(std::uint32_t addr, std::uint16_t data) {
    SetAddr32(addr);
    W(kDataHi, data >> 8u);
    W(kDataLo, data);
}

void SetHiAddrLatch(std::uint32_t addr) {
    W(kAddr0, addr >> 16);
    W(kAddr8, addr >> 24);
    W(kScheme, static_cast<std::uint32_t>(SchNo | kSchemeStrobe));
    HwFunc.DelayQ(2);
    W(kScheme, static_cast<std::uint32_t>(SchNo));
    HwFunc.DelayQ(2);
}

void PulseE0(std::uint32_t us) { PulseCmd(kCmdE0, us); }
void PulseC4(std::uint32_t us) { PulseCmd(kCmdC4, us); }
void PulseC8(std::uint32_t us) { PulseCmd(kCmdC8, us); }
void PulseD0(std::uint32_t us) { PulseCmd(kCmdD0, us); }

void PulseWrData(int kind, std::uint32_t us) {
    W(kPulseCmd, static_cast<std::uint32_t>(kind == kKindHi ? kCmdWrDataHi : kCmdWrData));
    W(kPulseValue, OpState.pgm_d);
    HwFunc.DelayUs(us);
}

int PulseUntilPoll(int kind, int tries, bool progress) {
    for (int i = 0; i < tries; ++i) {
        if (progress) {
            if (const int r = ProgressAbort95(i * 100 / tries); r != 1) return r;
        }
        PulseWrData(kind, kPollPulseUs);
        if (USB_PollingErrCheck() == 1) return 1;
    }
    return -1;
}

void VppOnOff(int on) {
    if (pg.Vpp == 0) return;
    if (on == 1) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        W(kCtl5, kCtl5Vpp);
    } else {
        W(kCtl5, kCtl5Run);
        HwFunc.VppOnOff(0, 0);
    }
    HwFunc.Delay(100);
}

void PowerOnPar() {
    // Progress every 1/128 of the part; a part under 128 cells reports every cell.
    OpState.AddrMod = CurDev.Size > 0x100000 ? 4096 : std::max<std::uint32_t>(CurDev.Size / 128, 1);
    W(kSetup, kSetupParallel);
    UsbPokeXdata(kXdataA, kPokeValue);
    UsbPokeXdata(kXdataB, kPokeValue);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    W(kCtl3, kCtl3On);
    W(kCtl4, kCtl4Idle);
    HwFunc.VccOnOff(1, OpState.VCCP);
    W(kCtl4, kCtl4Run);
    W(kCtl5, kCtl5Prep);
    HwFunc.DelayMs(100);
    W(kCtl5, kCtl5Run);
    W(kCtl3, kCtl3Run);
    HwFunc.DelayMs(1);
}

void PowerOffPar() {
    W(kCtl3, kCtl3Off);
    W(kCtl4, kCtl4Idle);
    W(kCtl5, kCtl5Off);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

int RdRomBit0Is(int value) {
    if (USB_RdRom(kIdReadBytes) != 1) return -1;
    return static_cast<int>(UsbRbWord(0) & 1) == value ? 1 : -1;
}

int ReadIdJedec() {
    const bool alt = pg.MfgId == 0xDA && pg.DevId == 0xC1;
    if (alt) {
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0x80);
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0x60);
        HwFunc.Delay(10);
    } else {
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0x90);
    }
    SetAddr32(pg.MfgId == 0x1C ? 0x100 : 0);
    const int r = ReadIdWords();
    if (alt) {
        WrAddr16Data8(0x5555, 0xAA);
        WrAddr16Data8(0x2AAA, 0x55);
        WrAddr16Data8(0x5555, 0xF0);
        HwFunc.Delay(10);
    } else {
        WrAddr16Data8(0, 0xF0);
    }
    if (r != 1) return -1;
    TakeIds(UsbRbWord(0), UsbRbWord(1));
    if (pg.MfgId == 0x01 && pg.DevId == 0x227E) {
        DbgPrintf("DevID addr 0x0E: 0x%X", UsbRbWord(14));
        DbgPrintf("DevID addr 0x0F: 0x%X", UsbRbWord(15));
    }
    return 1;
}

int ReadIdJedecX16() {
    WrAddr16Data8(0xAAA, 0xAA);
    WrAddr16Data8(0x555, 0x55);
    WrAddr16Data8(0xAAA, 0x90);
    SetAddr32(0);
    const int r = ReadIdWords();
    WrAddr16Data8(0, 0xF0);
    if (r != 1) return -1;
    TakeIds(UsbRbWord(0), UsbRbWord(1));
    return 1;
}

int ReadIdIntel() {
    W(kCtl4, kCtl4RomRead);
    int mfg = 0;
    for (int i = 0; i < 2; ++i) {
        WrAddr32Data8(0, 0x90);
        const int r = USB_RdRom(kIdReadBytes);
        WrAddr32Data8(0, 0xFF);
        if (r != 1) return -1;
        mfg = UsbRbWord(0);
    }
    WrAddr32Data8(1, 0x90);
    const int r = USB_RdRom(kIdReadBytes);
    WrAddr32Data8(0, 0xFF);
    if (r != 1) return -1;
    TakeIds(mfg, UsbRbWord(0));
    return 1;
}

int SigA9Pin(int dataWidth, int scheme) {
    if (dataWidth <= 8) return 34;
    switch (scheme) {
        case 0:
            return 35;
        case 1:
            return 37;
        case 2:
        case 6:
            return 43;
        case 3:
            return 44;
        case 7:
            return 9;
        default:
            return 0;
    }
}

int ReadIdSig() {
    // A scheme without a known A9 pin gets no 12 V anywhere.
    const int a9 = SigA9Pin(CurDev.DataWidth, SchNo);
    if (a9 == 0) return RefusePinMap("the signature pin A9");
    std::uint32_t addr = 0;
    if (CurDev.DataWidth > 8 &&
        std::any_of(kHighSignature.begin(), kHighSignature.end(), [](std::string_view n) { return DevNameHas(std::string(n).c_str()); }))
        addr = 0x100000;
    SetAddr32(addr);
    W(kCtl4, CurMfgNo == kMfgAltReadId ? kCtl4ReadIdAlt : kCtl4ReadId);
    VppPinSwitch(a9, 1, kA9Level);
    HwFunc.Delay(10);
    const int r = USB_RdRom(kIdReadBytes);
    VppPinSwitch(a9, 0, 0);
    HwFunc.Delay(10);
    if (r != 1) return -1;
    TakeIds(UsbRbWord(0), UsbRbWord(1));
    DbgPrintf("MfgIdRd:%04x DevIdRd:%04x", IdRd, IdRd2);
    return 1;
}

}  // namespace fennick
