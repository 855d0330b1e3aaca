#include "algo/mcs51/mcs51_wdt_register_usb.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "engine/usb_encrypt_routines.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// The watchdog power-on-reset bit of the encryption dialog.
const auto& svWdtPor = svWatchdogPor;

// Programmer registers of the logic.
constexpr int kRegAddrLo = 0, kRegAddrHi = 1, kRegData = 2, kRegControl = 3, kRegStrobe = 4, kRegSupply = 5,
              kRegPackage = 14;
// Register 3: the four mode lines.
constexpr int kCtlIdle = 15, kCtlPgmCode = 7, kCtlRdCode = 3, kCtlSignature = 0, kCtlRdLock = 1, kCtlPgmOption = 4,
              kCtlPgmEnc = 5, kCtlErase = 8, kCtlEraseEnd = 9;
// Lock-bit write modes by svSecMode: lock bit 1, 2 or 3.
constexpr std::array<int, 3> kLockModes{15, 12, 10};
// Bits 5-3 of the lock byte once the level is written.
constexpr std::array<std::uint8_t, 3> kLockRead{0x30, 0x20, 0x00};
constexpr std::uint8_t kLockMask = 0x38;
constexpr int kStrobeOn = 5, kStrobeOff = 7;
constexpr int kSupplyOff = 0, kSupplyPowerUp = 9, kSupplyOperate = 11, kSupplyProgram = 15;
constexpr int kClockKHz = 4000;
constexpr std::uint32_t kSigMfg = 0x30, kSigDev = 0x31, kSigExt = 0x60, kSigOcr = 0xFC, kLockAddr = 64;
constexpr int kOcrWdtBit = 3;
constexpr std::uint8_t kOcrWdtProgram = 0xF7;
constexpr std::uint32_t kEraseStrobeUs = 830000;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kPackagePins = 40;
constexpr std::int32_t kBatch = 256;

// The next register read of the read-back, decrypted by the cell's address.
std::uint32_t RdBack_414() {
    const auto raw = static_cast<std::uint8_t>(UsbRbWord(UsbRbIdx++) & 0xFF);
    return M51DecodeRead(raw, OpState.CurAddr);
}

// The register read that an execute brought back last, as read.
std::uint8_t RawRead_414(int i) { return static_cast<std::uint8_t>(UsbRbWord(i) & 0xFF); }

void Strobe_414(std::uint32_t us) {
    HwFunc.WrReg(kRegStrobe, kStrobeOn);
    HwFunc.DelayUs(us);
    HwFunc.WrReg(kRegStrobe, kStrobeOff);
}

void SetAddr_414(std::uint32_t a) {
    HwFunc.WrReg(kRegAddrLo, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(kRegAddrHi, static_cast<int>((a >> 8) & 0xFF));
}

// One program strobe of pg.Tpwp in a mode, the data register already set.
void ModeStrobe_414(int mode) {
    HwFunc.WrReg(kRegControl, mode);
    HwFunc.Delay(6);
    Strobe_414(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    HwFunc.Delay(6);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.Delay(10);
}

// The mode lines toggled four times between 7 and a read mode before a read.
void ReadToggles_414(int mode) {
    for (int i = 0; i < 4; ++i) {
        HwFunc.WrReg(kRegControl, kCtlPgmCode);
        HwFunc.Delay(6);
        HwFunc.WrReg(kRegControl, mode);
        HwFunc.Delay(6);
    }
}

// Queues the read of a signature byte (its value is the next register read).
void SigRead_414(std::uint32_t a) {
    SetAddr_414(a);
    for (int i = 0; i < 3; ++i) {
        HwFunc.Delay(6);
        HwFunc.WrReg(kRegControl, kCtlSignature);
        HwFunc.Delay(6);
        HwFunc.WrReg(kRegControl, kCtlPgmCode);
    }
    HwFunc.Delay(6);
    HwFunc.WrReg(kRegControl, kCtlSignature);
    HwFunc.Delay(10);
    HwFunc.RdReg(kRegData);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.Delay(6);
}

void LockWrite_414(int mode) {
    HwFunc.WrReg(kRegControl, mode);
    HwFunc.Delay(6);
    Strobe_414(6);
    HwFunc.Delay(6);
    Strobe_414(100);
    HwFunc.Delay(6);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.Delay(6);
}

void Off_414() {
    HwFunc.WrReg(kRegSupply, kSupplyOperate);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.WrReg(kRegSupply, kSupplyOff);
    UsbFlush();
    PowerDownSocket();
}

// Power-up (op 1 the programming supply, else the read supply), under the
// caller's power scope.
void Init_414(int op) {
    USB_Func.ReadFunc = RdBack_414;
    USB_Func.VfyPage = kBatch;
    USB_Func.PgmPage = kBatch;
    OpState.Page = kBatch;
    OpState.BlankChkAfterEra = 1;
    OpState.AddrMod = 256;
    if (PinInfo(CurDev.PinStyle).PinCount != kPackagePins) HwFunc.WrReg(kRegPackage, 1);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    UsbSetClk(kClockKHz);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kRegSupply, kSupplyPowerUp);
    HwFunc.DelayMs(10);
    UsbFlush();
    HwFunc.WrReg(kRegStrobe, kStrobeOff);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    HwFunc.WrReg(kRegSupply, kSupplyOperate);
    HwFunc.Delay(100);
}

// The register logic is only there on the USB programmers.
bool Usb_414() {
    if (!LptDirect) return true;
    LogPrintf("Wrong setting!");
    return false;
}

// Runs the queue and restarts the read-back at its first word.
int Execute_414() {
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    return 1;
}

// The option control register, in the power cycle of the caller.
int RdOcr_414(std::uint8_t* ocr) {
    SigRead_414(kSigOcr);
    if (Execute_414() != 1) return -1;
    *ocr = RawRead_414(0);
    return 1;
}

// The watchdog POR bit against the type of the read.
int CheckWdt_414(std::uint8_t ocr, int type) {
    DbgPrintf("Read() OCR:%02x", ocr);
    const int bit = (ocr >> kOcrWdtBit) & 1;
    switch (type) {
        case kRdStore:
            svWdtPor.Set(static_cast<std::uint8_t>(bit));
            LogPrintf("Watchdog POR : %d", bit);
            return 1;
        case kRdBlank:
            if (bit == 1) {
                LogPrintf("Watchdog POR Blank check ok!");
                return 1;
            }
            LogPrintf("Watchdog POR Blank check error!");
            return -1;
        case kRdVerify:
            if (bit == svWdtPor.Get()) {
                LogPrintf("Watchdog POR Verification ok!");
                return 1;
            }
            LogPrintf("Watchdog POR Verification error!");
            return -1;
        default:
            return 1;
    }
}

}  // namespace

int IdWdtRegUsb_414() {
    if (!Usb_414()) return -1;
    PowerScope power(Off_414);
    Init_414(kSetRead);
    for (std::uint32_t a : {kSigMfg, kSigDev, kSigExt, kSigOcr}) SigRead_414(a);
    if (Execute_414() != 1) return -1;
    const std::uint8_t mfg = RawRead_414(0), dev = RawRead_414(1), ext = RawRead_414(2), ocr = RawRead_414(3);
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("ReadId() MfgId:%02x DevId:%02x", mfg, dev);
    DbgPrintf("ReadId() ExtId:%02x OCR:%02x", ext, ocr);
    return 1;
}

int PgmWdtRegUsb_414() {
    if (!Usb_414()) return -1;
    PowerScope power(Off_414);
    Init_414(kSetProgram);
    HwFunc.WrReg(kRegSupply, kSupplyProgram);
    CellWriter w;
    // The high byte goes in at the first address too, wherever the range starts.
    w.SetAddress = [](std::uint32_t a) { HwFunc.WrReg(kRegAddrHi, static_cast<int>((a >> 8) & 0xFF)); };
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
        HwFunc.WrReg(kRegAddrLo, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegData, static_cast<int>(OpState.pgm_d & 0xFF));
        HwFunc.Delay(2);
        ModeStrobe_414(kCtlPgmCode);
        return 1;
    };
    const int r = WalkProgram({ChipStart, ChipEnd}, w);
    if (r != 1) return r;
    if (svWdtPor.Get() == 0) {
        OpState.pgm_d = kOcrWdtProgram;
        HwFunc.WrReg(kRegData, kOcrWdtProgram);
        HwFunc.Delay(2);
        ModeStrobe_414(kCtlPgmOption);
    }
    return 1;
}

int RdWdtRegUsb_414(int type) {
    if (!Usb_414()) return -1;
    PowerScope power(Off_414);
    Init_414(kSetRead);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) { HwFunc.WrReg(kRegAddrHi, static_cast<int>((a >> 8) & 0xFF)); };
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddrLo, static_cast<int>(a & 0xFF));
        HwFunc.Delay(2);
        ReadToggles_414(kCtlRdCode);
        HwFunc.Delay(6);
        HwFunc.RdReg(kRegData);
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.Delay(6);
        return 1;
    };
    const int r = WalkRead({ChipStart, ChipEnd}, rd, type);
    if (r != 1) return r;
    std::uint8_t ocr = 0xFF;
    if (RdOcr_414(&ocr) != 1) return -1;
    return CheckWdt_414(ocr, type);
}

int EraWdtRegUsb_414() {
    if (!Usb_414()) return -1;
    {
        PowerScope power(Off_414);
        Init_414(kSetProgram);
        HwFunc.WrReg(kRegControl, kCtlErase);
        Strobe_414(kEraseStrobeUs);
    }
    HwFunc.Reset();
    PowerScope power(Off_414);
    Init_414(kSetProgram);
    HwFunc.WrReg(kRegControl, kCtlEraseEnd);
    Strobe_414(kEraseStrobeUs);
    return 1;
}

int SecWdtRegUsb_414() {
    if (!Usb_414()) return -1;
    const int level = svSecMode.Get();
    if (level < 0 || level >= static_cast<int>(kLockModes.size())) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    PowerScope power(Off_414);
    Init_414(kSetProgram);
    LockWrite_414(kLockModes[static_cast<std::size_t>(level)]);
    SetAddr_414(kLockAddr);
    ReadToggles_414(kCtlRdLock);
    HwFunc.Delay(6);
    HwFunc.RdReg(kRegData);
    HwFunc.WrReg(kRegControl, kCtlIdle);
    if (Execute_414() != 1) return -1;
    const std::uint8_t lock = RawRead_414(0);
    DbgPrintf("Sec() LockBits:%02x", lock);
    return (lock & kLockMask) == kLockRead[static_cast<std::size_t>(level)] ? 1 : -1;
}

int PgmEnc_414() {
    if (!Usb_414()) return -1;
    PowerScope power(Off_414);
    Init_414(kSetProgram);
    HwFunc.WrReg(kRegSupply, kSupplyProgram);
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    for (int a = 0; a < size; ++a) {
        if (const int e = UpdateProgress(static_cast<std::uint32_t>(a)); e != 1) return e;
        SetAddr_414(static_cast<std::uint32_t>(a));
        HwFunc.WrReg(kRegData, EncTable[a]);
        HwFunc.Delay(6);
        ModeStrobe_414(kCtlPgmEnc);
    }
    return 1;
}

void RegisterMcs51WdtRegisterUsb() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = IdWdtRegUsb_414;
    r.Read = RdWdtRegUsb_414;
    r.Program = PgmWdtRegUsb_414;
    r.Erase = EraWdtRegUsb_414;
    r.Security = SecWdtRegUsb_414;
    r.Option = [] { return Svc().OptEncryption ? Svc().OptEncryption() : 0; };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMcs51WdtRegister, r);
    RegisterUsbEncryptRoutine(kAlgoMcs51WdtRegister, PgmEnc_414);
}

}  // namespace fennick
