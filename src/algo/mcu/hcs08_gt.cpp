// MC9S08GT parts in 44 pins through their background debug pin, toggled by
// the host bit by bit. The watchdog is stopped, a RAM routine from the data
// file is loaded through debug writes and started; it then reads and
// programs the flash in 16-byte blocks over an 8-bit port. The nonvolatile
// registers and vectors at FFB0h-FFFFh go through debug commands directly.
// Erase unsecures the part with a mass erase.
#include "algo/mcu/hcs08_gt.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "algo/mcu/hcs08_bdm.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/own_address.h"
#include "engine/power_scope.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

using namespace hcs08;

constexpr int kSetupProgram = 1, kSetupRead = 2, kSetupErase = 5;
constexpr int kBkgd = 6, kClock = 8, kReset = 9;
constexpr int kStrobe = 28, kReadRequest = 29;
constexpr std::array<int, 4> kHandshake{26, 27, 28, 29};
constexpr int kGroup = 0;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kMsgSyncFail = 185;
constexpr int kRoutineItem = 111;
constexpr std::uint16_t kRoutineAt = 0x00EE, kRoutineStack = 0x00FF;
constexpr std::uint32_t kBlockEnd = 0xFFB0;
constexpr int kBlock = 16;
constexpr std::uint8_t kBlockDone = 0x77;
constexpr std::uint8_t kNvoptSecured = 0xC0;

// Queued fine waits: time base 1 while a byte is shifted.
constexpr int kCmdWaitHigh = 26, kCmdWaitLow = 27, kTimeBaseFine = 1;

void FineDelay(int n) {
    HwFunc.WrReg(kCmdWaitHigh, 0);
    HwFunc.WrReg(kCmdWaitLow, n);
}

class PinBits : public BdmBitLayer {
public:
    void Tx(std::uint8_t byte) override {
        UsbSetTimeBase(kTimeBaseFine);
        for (int b = 7; b >= 0; --b) {
            const bool one = (byte >> b) & 1;
            HwFunc.SetPin(kBkgd, kLow);
            FineDelay(one ? 22 : 88);
            HwFunc.SetPin(kBkgd, kHigh);
            FineDelay(one ? 96 : 24);
        }
        HwFunc.SetPin(kBkgd, kFloat);
        UsbSetTimeBase(kTimeBase1us);
    }
    int Rx(int count, std::vector<std::uint8_t>& out) override {
        UsbSetTimeBase(kTimeBaseFine);
        for (int i = 0; i < count * 8; ++i) {
            HwFunc.SetPin(kBkgd, kLow);
            FineDelay(20);
            HwFunc.SetPin(kBkgd, kFloat);
            FineDelay(18);
            HwFunc.RdPin(kBkgd);
            FineDelay(60);
        }
        UsbSetTimeBase(kTimeBase1us);
        return CollectSampledBits(kBkgd, count, out);
    }
    void EndWrite() override { UsbFlush(); }
};

PinBits bits;
BdmLink link(bits);

struct FlashStart {
    const char* name;
    std::uint32_t start;
};
constexpr FlashStart kStarts[] = {
    {"9S08GT8A", 0xE000}, {"9S08GT16", 0xC000}, {"9S08GT32", 0x8000}, {"9S08GT60", 0x1830}};

struct OpSetup {
    std::uint32_t start = 0;
    bool trim = false;
    std::uint8_t trimByte = 0xFF;
    int level = 0;
    std::vector<std::uint8_t> routine;
};
OpSetup s;

bool HoldsTrim() { return DevNameHas("9S08GT8A") || DevNameHas("9S08GT16A"); }

// The flash start by name, or a refusal before any supply: with no start
// the block walk would have no defined first address.
bool Choose() {
    for (const FlashStart& f : kStarts)
        if (DevNameHas(f.name)) {
            s.start = f.start;
            s.trim = HoldsTrim();
            return true;
        }
    DbgPrintf("**Wrong setting");
    LogPrintf("Wrong setting!");
    return false;
}

// The RAM routine of the data file, checked before power-up: it must reach
// past its load address, and a stand-in never goes to a real chip.
bool LoadRoutine() {
    auto item = ReadHwItem(kRoutineItem);
    if (!item || item->size() <= kRoutineAt) {
        LogPrintf("The HCS08 RAM routine (data file item %d) is missing or too short.", kRoutineItem);
        return false;
    }
    if (!MaySendImage(kRoutineItem, *item, "HCS08 RAM routine", TheUsbPort().IsReal())) return false;
    s.routine = std::move(*item);
    return true;
}

void Setup(int type) {
    SetPinGroup(kGroup, {30, 31, 32, 33, 34, 35, 36, 37});
    s.level = (type == kSetupProgram || type == kSetupErase) ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = s.level;
    OpState.blankchar = 0xFF;
    OpState.DataMask = 0xFF;
    HwFunc.SetPull(1, s.level);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(1, kLow);
    HwFunc.DelayMs(10);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(1);
    UsbSetClk(6000);
    UsbClkOut(kClock, 1);
    HwFunc.VccOnOff(1, s.level);
    UsbFlush();
    // Reset released with BKGD low: active background mode.
    HwFunc.SetPin(kReset, kLow);
    HwFunc.SetPin(kBkgd, kLow);
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kReset, kHigh);
    HwFunc.Delay(5);
    HwFunc.SetPin(kBkgd, kHigh);
    HwFunc.DelayMs(1);
    HwFunc.WrReg(10, 100);
    UsbFlush();
    for (int pin : kHandshake) HwFunc.SetPin(pin, kLow);
    HwFunc.Delay(20);
    UsbFlush();
    link.WriteByte(bdm::kWriteByte, kSopt, kWatchdogOff);
    DbgPrintf("Watchdog off(0x13):%02x", link.ReadByte(bdm::kReadByte, kSopt));
    if (s.trim) {
        const int t = link.ReadByte(bdm::kReadByte, kNvicgtrm);
        s.trimByte = static_cast<std::uint8_t>(t < 0 ? 0xFF : t);
        DbgPrintf("*dfFFBE_NVICGTRM:%02x", t);
    }
}

void PowerOff() {
    UsbFlush();
    HwFunc.SetPin(kReset, kLow);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, s.level);
    UsbClkOut(kClock, 0);
    UsbClkOut(kBkgd, 0);
}

template <typename Body>
int Operation(int type, bool routine, Body body) {
    if (!Choose()) return kFailure;
    if (routine && !LoadRoutine()) return kFailure;
    PowerScope power([] {
        PowerOff();
        PowerDownSocket();
    });
    Setup(type);
    return body();
}

int Upload(int type) {
    DbgPrintf("UploadCode() size:%d", static_cast<int>(s.routine.size()));
    const int fopt = link.ReadByte(bdm::kReadByte, kFopt);
    if (fopt < 0 || !(fopt & 0x02)) {
        DbgPrintf("-Flash&RAM is currently locked");
        DbgPrintf("-Please unlock the MCU before programming");
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    DbgPrintf("-Flash&RAM is currently unlocked");
    link.Write16(bdm::kWriteSp, kRoutineStack);
    DbgPrintf("After ReadSP:%04x", link.Read16(bdm::kReadSp));
    link.Write16(bdm::kWritePc, kRoutineAt);
    DbgPrintf("After ReadPC:%04x", link.Read16(bdm::kReadPc));
    for (std::size_t a = kRoutineAt; a < s.routine.size(); ++a)
        link.WriteByte(bdm::kWriteByte, static_cast<std::uint16_t>(a), s.routine[a]);
    if (type == 0 || type == 2 || type == 3) HwFunc.SetPin(kReadRequest, kHigh);
    link.Go();
    HwFunc.Delay(50);
    UsbFlush();
    return kSuccess;
}

void ByteOut(std::uint8_t b) {
    HwFunc.SetGroup(kGroup, 0, 7, b);
    HwFunc.Delay(5);
    HwFunc.SetPin(kStrobe, kHigh);
    HwFunc.Delay(3);
    HwFunc.SetPin(kStrobe, kLow);
    HwFunc.Delay(7);
}

void ByteIn() {
    HwFunc.RdGroup(kGroup, 0, 7);
    HwFunc.SetPin(kStrobe, kHigh);
    HwFunc.Delay(3);
    HwFunc.SetPin(kStrobe, kLow);
    HwFunc.Delay(10);
}

void Header(std::uint32_t address) {
    ByteOut(static_cast<std::uint8_t>(address >> 8));
    ByteOut(static_cast<std::uint8_t>(address));
    ByteOut(kBlock);
}

int Progress(std::uint32_t address) {
    const int percent = ChipEnd > s.start ? static_cast<int>((address - s.start) * 100 / (ChipEnd - s.start)) : 0;
    return ShowProgressAt(address, percent);
}

int DataStep(std::uint32_t address, std::uint32_t value, int type) {
    AtOwnAddress(address);
    OpState.read_d = value;
    return BlkRdVfy8(type);
}

// FFB0h-FFFFh without FFB8h-FFBCh and the trim and NVOPT bytes.
bool DirectByte(std::uint32_t a) { return !(a >= 0xFFB8 && a <= 0xFFBC) && a != kNvicgtrm && a != kNvopt; }

void ProgramDirect(std::uint16_t address, std::uint8_t value) {
    link.WriteByte(bdm::kWriteByte, address, value);
    link.WriteByte(bdm::kWriteByte, kFcmd, kCmdByteProgram);
    link.WriteByte(bdm::kWriteByte, kFstat, kLaunch);
    HwFunc.Delay(static_cast<std::uint32_t>(pg.Tpwp));
}

std::uint8_t ProtectValue() { return s.trim ? 0x01 : 0xC0; }

}  // namespace

int Hcs08GtReadId() {
    return Operation(kSetupRead, false, [] {
        const int h = link.ReadByte(bdm::kReadByte, kSdidH);
        const int l = link.ReadByte(bdm::kReadByte, kSdidL);
        if (h < 0 || l < 0) return kFailure;
        IdRd = 0;
        IdRd2 = ((h << 8) & 0xFFF) | l;
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        DbgPrintf("  *df1821_FOPT:%02x", link.ReadByte(bdm::kReadByte, kFopt));
        DbgPrintf(" *df1824_FPROT:%02x", link.ReadByte(bdm::kReadByte, kFprot));
        DbgPrintf("*dfFFBD_NVPROT:%02x", link.ReadByte(bdm::kReadByte, kNvprot));
        return kSuccess;
    });
}

int Hcs08GtRead(int type) {
    return Operation(type, true, [type] {
        if (Upload(type) != kSuccess) return kFailure;
        SetBufPage(0);
        for (std::uint32_t a = s.start; a < kBlockEnd; a += kBlock) {
            if (Progress(a) == kUserBreak) return kUserBreak;
            Header(a);
            HwFunc.FloatGroup(kGroup, 0, 7);
            HwFunc.Delay(10);
            for (int i = 0; i < kBlock; ++i) ByteIn();
            if (UsbExecute() != 1) return kFailure;
            UsbRbIdx = 0;
            for (int i = 0; i < kBlock; ++i) {
                const auto v = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroup, 0, 7));
                if (DataStep(a + static_cast<std::uint32_t>(i), v, type) != kSuccess) return kFailure;
            }
        }
        for (std::uint32_t a = kBlockEnd; a <= 0xFFFF; ++a) {
            if (!DirectByte(a)) continue;
            const int v = link.ReadByte(bdm::kReadByte, static_cast<std::uint16_t>(a));
            if (v < 0 || DataStep(a, static_cast<std::uint32_t>(v), type) != kSuccess) return kFailure;
        }
        return kSuccess;
    });
}

int Hcs08GtProgram() {
    return Operation(kSetupProgram, true, [] {
        if (Upload(kSetupProgram) != kSuccess) return kFailure;
        SetBufPage(0);
        for (std::uint32_t a = s.start; a < kBlockEnd; a += kBlock) {
            if (Progress(a) == kUserBreak) return kUserBreak;
            AtOwnAddress(a);
            Header(a);
            for (int i = 0; i < kBlock; ++i) ByteOut(Buffer8[a + static_cast<std::uint32_t>(i)]);
            HwFunc.FloatGroup(kGroup, 0, 7);
            HwFunc.Delay(500);
            ByteIn();
            if (UsbExecute() != 1) return kFailure;
            UsbRbIdx = 0;
            if (HwFunc.GetGroup(kGroup, 0, 7) != kBlockDone) {
                DbgPrintf("**PGM_ERROR:%04x:", a);
                return kFailure;
            }
        }
        link.WriteByte(bdm::kWriteByte, kFcdiv, kFcdivValue);
        for (std::uint32_t a = kBlockEnd; a <= 0xFFFF; ++a)
            if (DirectByte(a)) ProgramDirect(static_cast<std::uint16_t>(a), Buffer8[a]);
        UsbFlush();
        return kSuccess;
    });
}

int Hcs08GtSecurity() {
    return Operation(kSetupProgram, false, [] {
        link.WriteByte(bdm::kWriteByte, kFprot, ProtectValue());
        link.WriteByte(bdm::kWriteByte, kFcdiv, kFcdivValue);
        ProgramDirect(kNvopt, kNvoptSecured);
        const int nvopt = link.ReadByte(bdm::kReadByte, kNvopt);
        DbgPrintf("*dfFFBF_NVOPT:%02x", nvopt);
        return nvopt == kNvoptSecured ? kSuccess : kFailure;
    });
}

int Hcs08GtErase() {
    return Operation(kSetupErase, false, [] {
        const int fopt = link.ReadByte(bdm::kReadByte, kFopt);
        DbgPrintf(fopt >= 0 && !(fopt & 0x02) ? "-Unsecure FLASH&RAM & Mass Erasing" : "-Mass Erasing");
        DbgPrintf("Unlock Flash Area");
        link.WriteByte(bdm::kWriteByte, kFprot, ProtectValue());
        DbgPrintf("*df1824_FPROT:%02x", link.ReadByte(bdm::kReadByte, kFprot));
        link.WriteByte(bdm::kWriteByte, kFcdiv, kFcdivValue);
        for (std::uint8_t command : {kCmdMassErase, kCmdBlankCheck}) {
            link.WriteByte(bdm::kWriteByte, kNvopt, kUnsecured);
            link.WriteByte(bdm::kWriteByte, kFcmd, command);
            link.WriteByte(bdm::kWriteByte, kFstat, kLaunch);
            HwFunc.DelayMs(200);
            UsbFlush();
            DbgPrintf(command == kCmdMassErase ? "*FSTAT(0xc0):%02x" : "*FSTAT(0xc4):%02x",
                      link.ReadByte(bdm::kReadByte, kFstat));
        }
        if (link.ReadByte(bdm::kReadByte, kFopt) != kUnsecured) {
            DbgPrintf("-Unlock & MassErase is Error!!");
            return kFailure;
        }
        DbgPrintf("-Unlock & MassErase is Complete!!");
        ProgramDirect(kNvopt, kUnsecured);
        UsbFlush();
        DbgPrintf("FSTAT(0xc0):%02x", link.ReadByte(bdm::kReadByte, kFstat));
        DbgPrintf("NVOPT(0xc2):%02x", link.ReadByte(bdm::kReadByte, kNvopt));
        DbgPrintf("-First Security Settig is Complete!!(unlocked)");
        if (s.trim) ProgramDirect(kNvicgtrm, s.trimByte);
        UsbFlush();
        return kSuccess;
    });
}

void RegDevMC9S08GT(cSelDevSetup& setup) {
    struct Row {
        const char* name;
        std::uint16_t devId;
        const char* note;
    };
    static constexpr Row kRows[] = {
        {"MC9S08GT16CFB", 2, "1.9a"},   {"MC9S08GT32CFB", 2, "1.9a"},  {"MC9S08GT8ACFB", 13, "6.0x"},
        {"MC9S08GT16ACFB", 13, "6.0x"}, {"MC9S08GT32ACFB", 2, "6.0x"},
    };
    constexpr std::uint16_t kOps = 1151;  // blank, program, read, verify, compare, erase, security, auto
    constexpr std::uint64_t kInsertionPins = ((std::uint64_t{1} << 46) - 1) & ~std::uint64_t{3};  // pins 3-46
    for (std::uint8_t mfg : {36, 121, 117})
        for (const Row& r : kRows) {
            DevRow row;
            row.Mfg = mfg;
            row.Name = r.name;
            row.SubAlgo = 0;
            row.Size = 0x10000;
            row.Vccp = 330;
            row.MfgId = 0;
            row.DevId = r.devId;
            row.Note = r.note;
            row.TestInsData = kInsertionPins;
            row.PinStyle = 990;
            row.AdtNo = 129;
            setup.AddDev(row, 0, 2, kAlgoHcs08Gt, 0, 499, kOps, 31, 0, 8, 16, 0, 45);
        }
}

void RegisterHcs08Gt() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = Hcs08GtReadId;
    r.Read = Hcs08GtRead;
    r.Program = Hcs08GtProgram;
    r.Erase = Hcs08GtErase;
    r.Security = Hcs08GtSecurity;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoHcs08Gt, r);
    SetRegistration("RegDevMC9S08GT", RegDevMC9S08GT);
}

}  // namespace fennick
