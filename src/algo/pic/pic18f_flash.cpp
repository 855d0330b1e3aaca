// PIC18F flash microcontrollers of the first algorithm table, programmed
// through the PIC18 ICSP interface: a 4-bit command and a 16-bit operand, the
// chip executing core instructions to load the table pointer and EECON1, and
// table reads and writes moving program memory, IDs and configuration.
//   350  PIC18FXX2/XX8-type parts with data EEPROM
//   381  80-pin parts without data EEPROM
//   421  later parts with data EEPROM, the K-series among them (flag 100h)
//   451  PIC18FxxJ low-voltage parts: no VPP, a 32-bit key enters the mode,
//        and the configuration lives in the last words of program memory
// The four share the PIC18 link; the waits of its bits are a row of each
// module, and each record keeps its own steps, pins and power order.
#include "algo/pic/pic18f_flash.h"

#include <algorithm>
#include <vector>

#include "algo/pic/pic18_icsp.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

// clang-format off
const std::array<std::array<std::uint8_t, 14>, 8> Pic18CfgMasks350 = {{
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40},
}};
const std::array<std::array<std::uint8_t, 14>, 1> Pic18CfgMasks381 = {{
    {0x00, 0xCF, 0x1F, 0x1F, 0xC3, 0x85, 0xC1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00},
}};
const std::array<std::array<std::uint8_t, 14>, 20> Pic18CfgMasks421 = {{
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x17, 0xFD, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x07, 0xC0, 0x07, 0xE0, 0x07, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x86, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x86, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x85, 0xF5, 0x00, 0x07, 0xC0, 0x07, 0xE0, 0x07, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x85, 0xF5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x85, 0xF5, 0x00, 0x3F, 0xC0, 0x3F, 0xE0, 0x3F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x85, 0xF5, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0xFC, 0x87, 0xF5, 0x00, 0x07, 0xC0, 0x07, 0xE0, 0x07, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0xFC, 0x87, 0xF5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0xFC, 0x87, 0xF5, 0x00, 0x3F, 0xC0, 0x3F, 0xE0, 0x3F, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0xFC, 0x87, 0xF5, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40},
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xF5, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x86, 0xED, 0x00, 0x03, 0x40, 0x03, 0x60, 0x03, 0x40},
    {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0xFF, 0x1F, 0x1F, 0x00, 0x88, 0xCD, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x3F, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xF5, 0x00, 0x3F, 0xC0, 0x3F, 0xE0, 0x3F, 0x40},
}};
const std::array<Pic18JGeometry, 2> Pic18JCfgRows = {{
    {0x3FF8, 0x4000, 0x1FFC, kPic18DevIdAddr},
    {0x7FF8, 0x8000, 0x3FFC, kPic18DevIdAddr},
}};
const std::array<std::array<std::uint8_t, 8>, 2> Pic18JCfgMasks = {{
    {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
}};
// clang-format on

std::optional<std::span<const std::uint8_t, 14>> Pic18CfgMasks(int algo, int subAlgo) {
    auto pick = [subAlgo](const auto& rows) -> std::optional<std::span<const std::uint8_t, 14>> {
        if (subAlgo < 0 || static_cast<std::size_t>(subAlgo) >= rows.size()) return std::nullopt;
        return std::span<const std::uint8_t, 14>(rows[static_cast<std::size_t>(subAlgo)]);
    };
    if (algo == kAlgoPic18F381) return pick(Pic18CfgMasks381);
    if (algo == kAlgoPic18F421) return pick(Pic18CfgMasks421);
    return pick(Pic18CfgMasks350);
}

std::optional<Pic18JGeometry> Pic18JGeometryOf(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(Pic18JCfgRows.size())) return std::nullopt;
    return Pic18JCfgRows[static_cast<std::size_t>(subAlgo1)];
}

std::optional<std::span<const std::uint8_t, 8>> Pic18JMasks(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(Pic18JCfgMasks.size())) return std::nullopt;
    return std::span<const std::uint8_t, 8>(Pic18JCfgMasks[static_cast<std::size_t>(subAlgo)]);
}

namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kTypeRead = 2, kTypeVerify = 3;
constexpr int kQfn = 22, kPlcc = 1, kQfp = 2, kTqfp = 12, kDip = 0;
constexpr std::uint32_t kPicxK = 0x100;
constexpr int kNoEeprom = 99;  // 421: SubAlgo1 of parts whose data EEPROM is left alone
constexpr int kEepromPolls = 50;
constexpr std::uint32_t kEntryKey = 0x4D434850;  // "MCHP", most significant bit first
// 350: the panel-write mode register of the FXX2/XX8 parts; 0 written there
// selects single-panel writes before program memory and configuration are
// written.
constexpr std::uint32_t kPanelWriteMode = 0x3C0006;

// 4-bit commands.
constexpr int kCore = kP18Core, kShiftTablat = kP18ShiftTablat, kTblRdPostInc = kP18TblRdInc, kTblWr = kP18TblWt,
              kTblWrPostInc2 = kP18TblWtInc2, kTblWrStartPgm = kP18TblWtStart;

// Core instructions.
constexpr std::uint16_t kMovlw = 0x0E00;  // MOVLW k
constexpr std::uint16_t kToTblptrU = 0x6EF8, kToTblptrH = 0x6EF7, kToTblptrL = 0x6EF6;
constexpr std::uint16_t kToEeadr = 0x6EA9, kToEeadrh = 0x6EAA, kToEedata = 0x6EA8, kToEecon2 = 0x6EA7;
constexpr std::uint16_t kSetEepgd = 0x8EA6, kClrEepgd = 0x9EA6, kSetCfgs = 0x8CA6, kClrCfgs = 0x9CA6;
constexpr std::uint16_t kSetWren = 0x84A6, kClrWren = 0x94A6, kSetWr = 0x82A6, kSetRd = 0x80A6, kSetWrerr = 0x86A6;
constexpr std::uint16_t kEedataToW = 0x50A8, kEecon1ToW = 0x50A6, kWToTablat = 0x6EF5;
constexpr std::uint16_t kIncTblptrL = 0x2AF6, kNop = 0x0000;
constexpr std::uint16_t kGoto1 = 0xEF00, kGoto2 = 0xF800;

// ---- The modules ----

// Socket pins of a package: pin count, kind (-1 any), SubAlgo (-1 any).
struct Pic18Pins {
    int pins, kind, subAlgo;
    std::uint8_t aux, clk, dat;  // aux: 421 the PGM pin, 451 the MCLR pin
};

struct Pic18Module {
    int algo;
    std::span<const Pic18Pins> pins;
    const Pic18Timing& timing;
};

// The waits of each module's bits, reads and program hold.
constexpr Pic18Wait kQ3{Pic18Wait::Quarter, 3};
// 350, 381: DelayQ(3) on both clock edges of a bit and after each read bit,
// 5 units after a run of bits.
constexpr Pic18Timing kTimingClassic{{}, kQ3, kQ3, {Pic18Wait::Units, 5}, kQ3, kQ3, {}};
// 421: no wait after the falling edge; 100 units after a program hold.
constexpr Pic18Timing kTiming421{{}, kQ3, {}, {}, kQ3, {}, {Pic18Wait::Units, 100}};
// 451: DelayQ(3) after a program hold.
constexpr Pic18Timing kTiming451{{}, kQ3, {}, {}, kQ3, {}, kQ3};

constexpr Pic18Pins kPins350[] = {
    {18, -1, -1, 0, 27, 28},   {20, -1, -1, 0, 27, 28},    {28, kDip, -1, 0, 37, 38}, {28, kQfn, -1, 0, 29, 30},
    {40, -1, -1, 0, 43, 44},   {44, kPlcc, -1, 0, 45, 46}, {44, kQfp, -1, 0, 24, 25}, {44, kTqfp, -1, 0, 24, 25},
    {44, kQfn, -1, 0, 24, 25}, {64, -1, -1, 0, 26, 25},    {68, -1, -1, 0, 26, 25},   {80, -1, -1, 0, 26, 25},
};
constexpr Pic18Pins kPins381[] = {{80, -1, -1, 0, 26, 25}};
// 28-pin QFN first: the other 28-pin packages take the second row.
constexpr Pic18Pins kPins421[] = {
    {20, -1, -1, 18, 32, 33}, {28, kQfn, -1, 37, 38, 11}, {28, -1, -1, 36, 37, 38}, {40, -1, -1, 42, 43, 44},
    {44, -1, 17, 26, 24, 25}, {44, -1, -1, 23, 24, 25},   {64, -1, -1, 27, 26, 25}, {80, -1, -1, 27, 26, 25},
};
constexpr Pic18Pins kPins451[] = {{28, -1, -1, 11, 37, 38}, {40, -1, -1, 5, 43, 44}, {44, kTqfp, -1, 26, 24, 25}};

constexpr Pic18Module kModules[] = {
    {kAlgoPic18F350, kPins350, kTimingClassic},
    {kAlgoPic18F381, kPins381, kTimingClassic},
    {kAlgoPic18F421, kPins421, kTiming421},
    {kAlgoPic18FJ451, kPins451, kTiming451},
};

const Pic18Module& ModuleOf(int algo) {
    for (const auto& m : kModules)
        if (m.algo == algo) return m;
    return kModules[0];
}

// ---- The port: the PIC18 link on the module's pins, and its read-back ----

class Pic18Port {
public:
    explicit Pic18Port(const Pic18Module& m) : link_(m.timing) {}

    std::uint8_t clk = 0, dat = 0, aux = 0;
    PinSampler samples;

    void SetPins() { link_.SetPins(clk, dat); }
    void SendBits(std::uint32_t value, int count, bool hold = false) { link_.SendBits(value, count, hold); }
    void Instr(int cmd, std::uint32_t operand, bool hold = false) {
        link_.Instr(cmd, static_cast<std::uint16_t>(operand), hold);
    }
    void Core(std::uint16_t instruction) { link_.Core(instruction); }
    void ReadCmd(int cmd) { link_.ReadCmdInto(cmd, samples); }
    void SetTablePointer(std::uint32_t a) { link_.SetTablePtr(a); }
    void ProgramHold(std::uint32_t us, bool hold) { link_.ProgramHold(us, hold); }
    void SetEepromAddress(std::uint32_t a, bool high) { link_.SetEepromAddr(a, high); }
    // The bytes sampled so far, after the queue ran; none when it failed.
    std::optional<std::vector<std::uint8_t>> Collect() {
        if (samples.Collect() != 1 || HwLinkFailed()) {
            samples.Clear();
            return std::nullopt;
        }
        std::vector<std::uint8_t> out;
        while (samples.Pending() >= 8) out.push_back(static_cast<std::uint8_t>(samples.NextBits(8)));
        samples.Clear();
        return out;
    }

private:
    Pic18Icsp link_;
};

// ---- A session: pins, entry and power-off of the current device ----

class Session {
public:
    explicit Session(int algo) : m_(ModuleOf(algo)), port(m_) {}
    ~Session() { PowerOff(); }

    const Pic18Module& m_;
    Pic18Port port;
    std::uint32_t eepromSize = 0;
    bool picxk = false;
    std::uint8_t vppPinPos = 0;

    // Pins of the package; false (logged) when the module has none for it.
    // Nothing is switched before this has passed.
    bool Pins() {
        const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
        for (const auto& r : m_.pins) {
            if (r.pins != pkg.PinCount || (r.kind >= 0 && r.kind != pkg.PkgKind)) continue;
            if (r.subAlgo >= 0 && r.subAlgo != SubAlgo) continue;
            port.clk = r.clk;
            port.dat = r.dat;
            port.aux = r.aux;
            port.SetPins();
            vppPinPos = pkg.VppPinPos;
            return true;
        }
        LogLine("Pin define is incorrect!");
        return false;
    }

    int Enter(int op) {
        if (!Pins()) return kFailure;
        const int level = op == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
        OpState.VCCP = level;
        OpState.blankcharxx = 0xFFFF;
        USB_Func.VfyPage = 256;
        USB_Func.ReadFunc = nullptr;  // the port's sampler takes the read-back
        SetBufPage(0);
        powered_ = true;
        switch (m_.algo) {
            case kAlgoPic18F421: {
                OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page / 2, 1));
                DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
                eepromSize = SubAlgo1 == 1 || SubAlgo1 == 2 ? 1024 : 256;
                picxk = (CurDev.DevFlags & kPicxK) != 0;
                LogPrintf("PICxK = %x ", static_cast<unsigned>(CurDev.DevFlags & kPicxK));
                HwFunc.SetPull(0, level);
                HwFunc.SetLevels(pg.Vpp / 10, pg.Vpp / 10, 0, 0);  // the two programming-voltage levels
                Rise(level);
                HwFunc.SetPin(port.clk, kLow);
                HwFunc.SetPin(port.dat, kLow);
                HwFunc.VppPin(vppPinPos, 1);
                HwFunc.Delay(10);
                break;
            }
            case kAlgoPic18FJ451:
                OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
                HwFunc.SetPull(1, level);
                HwFunc.SetLevels(0, 0, 0, 0);
                Rise(level);
                HwFunc.SetPin(port.clk, kLow);
                HwFunc.SetPin(port.dat, kLow);
                HwFunc.SetPin(port.aux, kHigh);
                HwFunc.Delay(10);
                HwFunc.SetPin(port.aux, kLow);
                HwFunc.Delay(10);
                for (int i = 31; i >= 0; --i) {
                    HwFunc.SetPin(port.dat, static_cast<int>((kEntryKey >> i) & 1));
                    HwFunc.SetPin(port.clk, kHigh);
                    HwFunc.Delay(1);
                    HwFunc.SetPin(port.clk, kLow);
                    HwFunc.Delay(1);
                }
                HwFunc.SetPin(port.aux, kHigh);
                HwFunc.Delay(400);
                break;
            default:  // 350, 381
                OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
                eepromSize = m_.algo == kAlgoPic18F381 ? 0 : (SubAlgo1 & 0xF) == 1 ? 1024 : 256;
                HwFunc.SetPull(0, level);
                HwFunc.SetLevels(0, 0, 0, 0);
                Rise(level);
                HwFunc.VppOnOff(1, pg.Vpp / 10);
                HwFunc.Delay(20);
                HwFunc.SetPin(port.clk, kLow);
                HwFunc.SetPin(port.dat, kLow);
                if (m_.algo == kAlgoPic18F350 && (SubAlgo1 & 0x10) && op == kOpProgram) {
                    port.Core(kSetEepgd);
                    port.Core(kSetCfgs);
                    port.Core(kSetWrerr);
                }
                break;
        }
        USB_Func.PgmPage = static_cast<int>(OpState.Page);
        return HwLinkFailed() ? kFailure : kSuccess;
    }

    void PowerOff() {
        if (!powered_) return;
        powered_ = false;
        switch (m_.algo) {
            case kAlgoPic18F421:
                HwFunc.SetPin(port.clk, kLow);
                HwFunc.SetPin(port.dat, kLow);
                HwFunc.VppPin(vppPinPos, 0);
                HwFunc.Delay(100);
                HwFunc.SetPin(port.aux, kLow);
                HwFunc.VccOnOff(0, 0);
                HwFunc.GndOnOff(0);
                UsbFlush();
                HwFunc.Reset();
                HwFunc.DelayMs(100);
                break;
            case kAlgoPic18FJ451:
                HwFunc.SetPin(port.clk, kLow);
                HwFunc.SetPin(port.dat, kLow);
                HwFunc.Delay(1);
                HwFunc.SetPin(port.aux, kLow);
                HwFunc.Delay(1);
                HwFunc.VccOnOff(0, 0);
                HwFunc.GndOnOff(0);
                UsbFlush();
                break;
            default:
                HwFunc.VppOnOff(0, 0);
                HwFunc.Delay(100);
                HwFunc.VccOnOff(0, 0);
                HwFunc.GndOnOff(0);
                HwFunc.Reset();
                UsbFlush();
                break;
        }
    }

private:
    void Rise(int level) {
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
        HwFunc.VccOnOff(1, level);
        HwFunc.Delay(100);
    }
    bool powered_ = false;
};

// ---- Shared steps ----

int Algo() { return static_cast<int>(CurDev.Algo); }

// The masks of the current device; none (logged) for a row the family lacks.
std::optional<std::span<const std::uint8_t>> CurMasks() {
    if (Algo() == kAlgoPic18FJ451) {
        if (const auto m = Pic18JMasks(SubAlgo); m && Pic18JGeometryOf(SubAlgo1))
            return std::span<const std::uint8_t>(*m);
    } else if (const auto m = Pic18CfgMasks(Algo(), SubAlgo)) {
        return std::span<const std::uint8_t>(*m);
    }
    LogLine("Wrong setting!");
    return std::nullopt;
}

std::uint32_t CfgBufAddr() {
    if (Algo() == kAlgoPic18FJ451) return Pic18JGeometryOf(SubAlgo1).value_or(Pic18JCfgRows[0]).cfgOffset;
    return kPic18CfgAddr;
}

// A configuration or ID byte's data step: 2 stores the chip's bits under the
// mask, 3 compares under it, 0 wants every masked bit set.
int CfgStep(int type, std::uint32_t addr, std::uint8_t value, std::uint8_t mask) {
    std::uint8_t b = GetBufByte(addr);
    const int r = ChkData8(b, value, mask, type);
    if (type == kTypeRead) SetBufByte(addr, b);
    return r;
}

// The configuration bytes (and for a read the ID bytes) from the chip: type 2
// stores them, 3 checks them under the masks.
int ReadConfigArea(Session& s, int type, std::span<const std::uint8_t> masks) {
    const int algo = s.m_.algo;
    if (type == kTypeRead && algo != kAlgoPic18FJ451) {
        s.port.SetTablePointer(kPic18IdAddr);
        for (int i = 0; i < kPic18IdBytes; ++i) s.port.ReadCmd(kTblRdPostInc);
    }
    s.port.SetTablePointer(kPic18CfgAddr);
    for (std::size_t i = 0; i < masks.size(); ++i) s.port.ReadCmd(kTblRdPostInc);
    const auto bytes = s.port.Collect();
    if (!bytes) return kFailure;
    std::size_t k = 0;
    if (type == kTypeRead && algo != kAlgoPic18FJ451)
        for (std::uint32_t i = 0; i < kPic18IdBytes; ++i, ++k) {
            SetBufByte(kPic18IdAddr + i, (*bytes)[k]);
            if (algo == kAlgoPic18F421)
                LogPrintf("ID:%04x, data:%02x", i, (*bytes)[k]);
            else
                LogPrintf("ID addr:%04X, data:%02X", i, (*bytes)[k]);
        }
    const std::uint32_t base = CfgBufAddr();
    int r = kSuccess;
    for (std::uint32_t i = 0; i < masks.size(); ++i, ++k) {
        const std::uint8_t v = (*bytes)[k], m = masks[i];
        if (algo == kAlgoPic18F421)
            LogPrintf("CfgWord:%04x, data:%02x", i, v);
        else
            LogPrintf("CfgWord addr:%04x, org:%02X data:%02X", i, m, v);
        if (CfgStep(type, base + i, v, m) != 1) r = kFailure;
    }
    SetBufPage(0);
    return r;
}

// The ID words (buffer words of 0x200000) at a table address: 13, 13, 13, 15
// and the program hold.
void WriteIds(Session& s, std::uint32_t at, std::uint32_t us) {
    s.port.SetTablePointer(at);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t w = GetBufByte(kPic18IdAddr + 2 * i) | GetBufByte(kPic18IdAddr + 2 * i + 1) << 8;
        s.port.Instr(i == 3 ? kTblWrStartPgm : kTblWrPostInc2, w);
    }
    s.port.ProgramHold(us, true);
}

// ---- ReadId ----

int ReadId() {
    IdRd = IdRd2 = 0;
    Session s(Algo());
    if (s.Enter(kOpRead) != 1) return kFailure;
    const std::uint32_t at =
        Algo() == kAlgoPic18FJ451 ? Pic18JGeometryOf(SubAlgo1).value_or(Pic18JCfgRows[0]).devIdAddr : kPic18DevIdAddr;
    s.port.SetTablePointer(at);
    s.port.ReadCmd(kTblRdPostInc);
    s.port.ReadCmd(kTblRdPostInc);
    const auto b = s.port.Collect();
    s.PowerOff();
    if (!b || b->size() < 2) return kFailure;
    IdRd2 = static_cast<int>(((*b)[1] << 8 | (*b)[0]) & 0xFFE0);
    return kSuccess;
}

// ---- Read ----

int ReadEeprom(Session& s, int type) {
    const bool eeadrh = s.m_.algo == kAlgoPic18F421 || (SubAlgo1 & 0x10);
    if (SetBufPage(kPic18EepromAddr) != 1) return kFailure;
    OpState.Cur = 0;
    s.port.Core(kClrEepgd);
    s.port.Core(kClrCfgs);
    CellReader r;
    r.width = 8;
    r.samples = &s.port.samples;
    r.Issue = [&](std::uint32_t a) {
        ShowStatusAddr(kPic18EepromAddr + a);
        s.port.SetEepromAddress(a, eeadrh);
        s.port.Core(kSetRd);
        s.port.Core(kEedataToW);
        s.port.Core(kWToTablat);
        if (s.m_.algo == kAlgoPic18F421) s.port.Core(kNop);
        s.port.ReadCmd(kShiftTablat);
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(s.port.samples.NextBits(8)); };
    const int res = WalkRead({0, s.eepromSize - 1}, r, type);
    s.port.samples.Clear();
    SetBufPage(0);
    return res;
}

int Read(int type) {
    const auto masks = CurMasks();
    if (!masks) return kFailure;
    Session s(Algo());
    if (s.Enter(kOpRead) != 1) return kFailure;
    // The chip's pointer starts where the range does.
    CellReader r;
    r.width = 16;
    r.samples = &s.port.samples;
    r.SetAddress = [&](std::uint32_t a) { s.port.SetTablePointer(2 * a); };
    r.Issue = [&](std::uint32_t) {
        s.port.ReadCmd(kTblRdPostInc);
        s.port.ReadCmd(kTblRdPostInc);
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(s.port.samples.NextBits(16)); };
    AddrRange range = DeviceRange();
    // 451: Program leaves the configuration words at the end of program
    // memory erased and Security writes and checks them, so the verify after
    // Program stops before them.
    if (s.m_.algo == kAlgoPic18FJ451 && type == kTypeVerify) {
        const std::uint32_t lastWord = Pic18JGeometryOf(SubAlgo1).value_or(Pic18JCfgRows[0]).lastWord;
        if (range.last >= lastWord) range.last = std::max(range.first, lastWord) - 1;
        if (range.first > range.last) return kSuccess;
    }
    int res = WalkRead(range, r, type);
    s.port.samples.Clear();
    if (res != 1) return res;
    if (s.eepromSize && !(s.m_.algo == kAlgoPic18F421 && SubAlgo1 == kNoEeprom)) {
        res = ReadEeprom(s, type);
        if (res != 1) return res;
    }
    if (type == kTypeRead) res = ReadConfigArea(s, kTypeRead, *masks);
    return res;
}

// ---- Program ----

int ProgramEepromByte(Session& s, std::uint32_t a, std::uint8_t data) {
    const bool k350 = s.m_.algo == kAlgoPic18F350;
    s.port.SetEepromAddress(a, !k350 || (SubAlgo1 & 0x10));
    s.port.Core(static_cast<std::uint16_t>(kMovlw | data));
    s.port.Core(kToEedata);
    bool poll = true;
    if (k350) {
        // Write enable, the 55h/AAh unlock through EECON2, write.
        for (std::uint16_t op :
             {kSetWren, std::uint16_t(kMovlw | 0x55), kToEecon2, std::uint16_t(kMovlw | 0xAA), kToEecon2, kSetWr})
            s.port.Core(op);
        if (!(SubAlgo1 & 0x10)) {
            s.port.Core(kNop);
            s.port.ProgramHold(5000, false);
            poll = false;
        }
    } else {
        s.port.Core(kSetWren);
        s.port.Core(kSetWr);
        if (s.picxk) {
            s.port.Core(kNop);
            s.port.Core(kNop);
        }
    }
    if (poll) {
        bool done = false;
        for (int i = 0; i < kEepromPolls && !done; ++i) {
            if (k350) HwFunc.Delay(100);
            s.port.Core(kEecon1ToW);
            s.port.Core(kWToTablat);
            if (!k350) s.port.Core(kNop);
            s.port.ReadCmd(kShiftTablat);
            if (!k350) HwFunc.Delay(100);
            const auto b = s.port.Collect();
            if (!b || b->empty()) return kFailure;
            done = ((*b)[0] & 0x02) == 0;
        }
        if (!done) {
            // A write that never ends is a failure, not a programmed byte.
            DbgPrintf("EEPROM write time-out at %04X", a);
            return kFailure;
        }
    }
    s.port.Core(kClrWren);
    return HwLinkFailed() ? kFailure : kSuccess;
}

int ProgramEeprom(Session& s) {
    if (SetBufPage(kPic18EepromAddr) != 1) return kFailure;
    s.port.Core(kClrEepgd);
    s.port.Core(kClrCfgs);
    int res = kSuccess;
    for (std::uint32_t a = 0; a < s.eepromSize && res == kSuccess; ++a) {
        OpState.CurAddr = a;
        ShowStatusAddr(kPic18EepromAddr + a);
        if (const int e = AddrModCheck(a); e != 1) {
            res = e;
            break;
        }
        res = ProgramEepromByte(s, a, GetBufByte(kPic18EepromAddr + a));
    }
    SetBufPage(0);
    return res;
}

int Program() {
    const auto masks = CurMasks();
    if (!masks) return kFailure;
    const int algo = Algo();
    Session s(algo);
    if (s.Enter(kOpProgram) != 1) return kFailure;
    switch (algo) {
        case kAlgoPic18F350:
            s.port.SetTablePointer(kPanelWriteMode);
            s.port.Instr(kTblWr, 0);
            s.port.Core(kSetEepgd);
            s.port.Core(kClrCfgs);
            break;
        case kAlgoPic18F421:
            s.port.Core(kSetEepgd);
            s.port.Core(kClrCfgs);
            if (s.picxk) s.port.Core(kSetWren);
            break;
        case kAlgoPic18F381:
            s.port.Core(kClrCfgs);
            s.port.Core(kSetWren);
            break;
        default:
            s.port.Core(kSetWren);
            break;
    }
    const std::uint32_t lastWord = Pic18JGeometryOf(SubAlgo1).value_or(Pic18JCfgRows[0]).lastWord;
    // The word that starts programming: the page's last, except that 350
    // starts at its fourth word and 381 at its eighth whatever the page size.
    const int startAt = algo == kAlgoPic18F350 ? 3 : algo == kAlgoPic18F381 ? 7 : -1;
    CellWriter w;
    w.width = 16;
    w.pageCells = static_cast<int>(OpState.Page);
    w.Page = [&](std::uint32_t addr, std::span<const std::uint32_t> values) {
        s.port.SetTablePointer(2 * addr);
        const int n = static_cast<int>(values.size());
        for (int i = 0; i < n; ++i) {
            std::uint32_t v = values[static_cast<std::size_t>(i)] & 0xFFFF;
            if (algo == kAlgoPic18FJ451 && addr + static_cast<std::uint32_t>(i) >= lastWord) v = 0xFFFF;
            const bool start = startAt >= 0 ? i == startAt || (n <= startAt && i == n - 1) : i == n - 1;
            s.port.Instr(start ? kTblWrStartPgm : kTblWrPostInc2, v);
        }
        s.port.ProgramHold(static_cast<std::uint32_t>(pg.Tpwp), true);
        return HwLinkFailed() ? kFailure : kSuccess;
    };
    int res = WalkProgram(DeviceRange(), w);
    if (res != 1) return res;
    if (s.eepromSize && !(algo == kAlgoPic18F421 && SubAlgo1 == kNoEeprom)) res = ProgramEeprom(s);
    return res;
}

// ---- Erase ----

void TableWriteAt(Session& s, std::uint32_t at, std::uint16_t value) {
    s.port.SetTablePointer(at);
    s.port.Instr(kTblWr, value);
}

int Erase() {
    const int algo = Algo();
    Session s(algo);
    if (s.Enter(kOpProgram) != 1) return kFailure;
    switch (algo) {
        case kAlgoPic18F350:
            for (std::uint16_t op : {0x0E3C, 0x6EF8, 0x0E00, 0x6EF7, 0x0E04, 0x6EF6}) s.port.Core(op);
            s.port.Instr(kTblWr, 0x0080);
            s.port.Instr(kTblWr, 0x0000);
            s.port.ProgramHold(5000, false);
            break;
        case kAlgoPic18F421:
            TableWriteAt(s, 0x3C0005, SubAlgo != 17 && SubAlgo1 == 2 ? 0xFFFF : 0x0F0F);
            TableWriteAt(s, 0x3C0004, s.picxk ? 0x8F8F : 0x8787);
            s.port.Core(kNop);
            s.port.ProgramHold(s.picxk ? 10000 : 5000, false);
            break;
        case kAlgoPic18F381:
            TableWriteAt(s, 0x3C0005, 0x010A);
            s.port.Core(kMovlw | 0x04);
            s.port.Core(kToTblptrL);
            s.port.Instr(kTblWr, 0x018A);
            s.port.Core(kNop);
            s.port.ProgramHold(5000, false);
            break;
        default:
            TableWriteAt(s, 0x3C0005, 0x0101);
            TableWriteAt(s, 0x3C0004, 0x8080);
            s.port.Core(kNop);
            s.port.ProgramHold(450000, false);
            break;
    }
    return HwLinkFailed() ? kFailure : kSuccess;
}

// ---- Security ----

std::uint16_t CfgOperand(std::uint32_t i, std::uint8_t value) {
    return static_cast<std::uint16_t>((i & 1) ? value << 8 : value);
}

void WriteConfig350(Session& s, std::span<const std::uint8_t> masks) {
    s.port.SetTablePointer(kPanelWriteMode);
    s.port.Instr(kTblWr, 0);
    for (std::uint16_t op : {kSetEepgd, kSetCfgs, kGoto1, kGoto2}) s.port.Core(op);
    s.port.SetTablePointer(kPic18CfgAddr);
    for (std::uint32_t i = 0; i < kPic18CfgBytes; ++i) {
        std::uint8_t v = GetBufByte(kPic18CfgAddr + i);
        if (SubAlgo1 & 0x10) v = static_cast<std::uint8_t>(v | ~masks[i]);
        s.port.Instr(kTblWrStartPgm, CfgOperand(i, v));
        s.port.ProgramHold(static_cast<std::uint32_t>(pg.Tpwp), true);
        s.port.Core(kIncTblptrL);
    }
    s.port.Core(kSetEepgd);
    s.port.Core(kClrCfgs);
    WriteIds(s, kPic18IdAddr, static_cast<std::uint32_t>(pg.Tpwp));
    WriteIds(s, kPic18IdAddr + 8, static_cast<std::uint32_t>(pg.Tpwp));
}

void WriteConfig421(Session& s, std::span<const std::uint8_t> masks) {
    const auto us = s.picxk ? 5000u : static_cast<std::uint32_t>(pg.Tpwp);
    s.port.Core(kSetEepgd);
    s.port.Core(kSetCfgs);
    for (std::uint32_t i = 0; i < kPic18CfgBytes; ++i) {
        if (!masks[i]) continue;
        const auto v = static_cast<std::uint8_t>(GetBufByte(kPic18CfgAddr + i) | ~masks[i]);
        s.port.SetTablePointer(kPic18CfgAddr + i);
        s.port.Instr(kTblWrStartPgm, CfgOperand(i, v));
        s.port.ProgramHold(us, true);
    }
    s.port.Core(kSetEepgd);
    s.port.Core(kClrCfgs);
    WriteIds(s, kPic18IdAddr, us);
}

void WriteConfig381(Session& s, std::span<const std::uint8_t> masks) {
    s.port.Core(kSetWren);
    s.port.Core(kSetCfgs);
    for (std::uint32_t odd = 0; odd < 2; ++odd) {
        s.port.SetTablePointer(kPic18CfgAddr + odd);
        for (std::uint32_t i = odd; i < kPic18CfgBytes; i += 2) {
            const auto v = static_cast<std::uint8_t>(GetBufByte(kPic18CfgAddr + i) | ~masks[i]);
            DbgPrintf("CFG %Xh :  pgm_d : % 4Xh , mask: % 4Xh", kPic18CfgAddr + i, CfgOperand(i, v), masks[i]);
            s.port.Instr(kTblWrStartPgm, CfgOperand(i, v));
            s.port.ProgramHold(static_cast<std::uint32_t>(pg.Tpwp), true);
            s.port.Core(kIncTblptrL);
            s.port.Core(kIncTblptrL);
        }
    }
    s.port.Core(kSetWren);
    // The user IDs are program-memory space: with CFGS still set their
    // writes would go to the configuration registers and be lost.
    s.port.Core(kClrCfgs);
    WriteIds(s, kPic18IdAddr, static_cast<std::uint32_t>(pg.Tpwp));
    WriteIds(s, kPic18IdAddr + 8, static_cast<std::uint32_t>(pg.Tpwp));
}

void WriteConfig451(Session& s) {
    const auto g = *Pic18JGeometryOf(SubAlgo1);
    const auto page = static_cast<std::uint32_t>(OpState.Page);
    s.port.Core(kSetWren);
    s.port.SetTablePointer(g.progEnd - 2 * page);
    for (std::uint32_t i = 0; i < page; ++i) {
        std::uint32_t v = 0xFFFF;
        if (i + 4 >= page) {
            const std::uint32_t at = g.cfgOffset + 2 * (i + 4 - page);
            v = GetBufByte(at) | GetBufByte(at + 1) << 8;
        }
        s.port.Instr(i + 1 == page ? kTblWrStartPgm : kTblWrPostInc2, v);
    }
    s.port.ProgramHold(static_cast<std::uint32_t>(pg.Tpwp), true);
}

int Security() {
    // The values come from the buffer, which the dialog and a file load fill.
    const auto masks = CurMasks();
    if (!masks) return kFailure;
    const int algo = Algo();
    {
        Session s(algo);
        if (s.Enter(kOpProgram) != 1) return kFailure;
        switch (algo) {
            case kAlgoPic18F350:
                WriteConfig350(s, *masks);
                break;
            case kAlgoPic18F421:
                WriteConfig421(s, *masks);
                break;
            case kAlgoPic18F381:
                WriteConfig381(s, *masks);
                break;
            default:
                WriteConfig451(s);
                break;
        }
        SetBufPage(0);
        if (HwLinkFailed()) return kFailure;
    }
    Session s(algo);
    if (s.Enter(kOpRead) != 1) return kFailure;
    if (algo == kAlgoPic18F381) DbgPrintf("ConfigWord(VERIFY)-----------");
    return ReadConfigArea(s, kTypeVerify, *masks);
}

// ---- Checksums ----

std::uint8_t Byte(std::uint32_t a) { return GetBufByte(a); }

std::uint32_t SumBytes(std::uint32_t first, std::uint32_t last) {
    std::uint32_t s = 0;
    for (std::uint32_t a = first; a <= last; ++a) s += Byte(a);
    return s;
}

std::uint32_t SumCfgUnderMasks(std::span<const std::uint8_t> masks, std::uint32_t base) {
    std::uint32_t s = 0;
    for (std::uint32_t i = 0; i < masks.size(); ++i) s += Byte(base + i) & masks[i];
    return s;
}

std::uint32_t SumIdNibbles() {
    std::uint32_t s = 0;
    for (std::uint32_t i = 0; i < kPic18IdBytes; ++i) s += Byte(kPic18IdAddr + i) & 0x0F;
    return s;
}

struct Block {
    std::uint32_t first, last;
};

}  // namespace

std::uint32_t SumPIC18F_350() {
    const auto masks = Pic18CfgMasks(kAlgoPic18F350, SubAlgo);
    if (!masks) return 0;
    const std::uint32_t bytes = 2 * CurDev.Size;
    const std::uint8_t cp = Byte(kPic18CfgAddr + 8);
    const bool cpb = Byte(kPic18CfgAddr + 9) & 0x40;
    std::vector<Block> blocks;
    Block boot{0, 0x1FF};
    if ((SubAlgo1 & 0xF) == 1) {
        if (CurDev.Size == 0x4000) {
            boot = {0, 0x7FF};
            blocks = {{0x800, 0x1FFF}, {0x2000, 0x3FFF}, {0x4000, 0x5FFF}, {0x6000, 0x7FFF}};
        } else {
            blocks.push_back({0x200, 0x3FFF});
            for (std::uint32_t a = 0x4000; a < 0x20000; a += 0x4000) blocks.push_back({a, a + 0x3FFF});
        }
    } else if (SubAlgo == 4 || SubAlgo == 5) {
        blocks = {{0x200, 0x7FF}, {0x800, 0xFFF}, {0x1000, 0x17FF}, {0x1800, 0x1FFF}};
    } else {
        blocks = {{0x200, 0x1FFF}, {0x2000, 0x3FFF}, {0x4000, 0x5FFF}, {0x6000, 0x7FFF}};
    }
    std::uint32_t sum = 0;
    bool anyProtected = !cpb;
    auto add = [&](Block b, bool open) {
        if (b.first >= bytes) return;
        if (open)
            sum += SumBytes(b.first, std::min(b.last, bytes - 1));
        else
            anyProtected = true;
    };
    add(boot, cpb);
    for (std::size_t n = 0; n < blocks.size(); ++n) add(blocks[n], (cp >> n) & 1);
    // Bytes past the last protection block are summed as they are.
    const std::uint32_t covered = blocks.empty() ? boot.last + 1 : blocks.back().last + 1;
    if (bytes > covered) sum += SumBytes(covered, bytes - 1);
    sum += SumCfgUnderMasks(*masks, kPic18CfgAddr);
    if (anyProtected) sum += SumIdNibbles();
    SetBufPage(0);
    return sum;
}

std::uint32_t SumPIC18F_421() {
    const auto masks = Pic18CfgMasks(kAlgoPic18F421, SubAlgo);
    if (!masks) return 0;
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < CurDev.Size; ++w) sum += Byte(2 * w) | Byte(2 * w + 1) << 8;
    sum += SumCfgUnderMasks(*masks, kPic18CfgAddr);
    if ((Byte(kPic18CfgAddr + 8) & (*masks)[8]) != (*masks)[8]) sum += SumBytes(kPic18IdAddr, kPic18IdAddr + 13);
    SetBufPage(0);
    return sum;
}

std::uint32_t SumPIC18F_381() {
    const auto masks = Pic18CfgMasks(kAlgoPic18F381, SubAlgo);
    if (!masks) return 0;
    const bool cp0 = Byte(kPic18CfgAddr + 8) & 0x01;
    std::uint32_t sum = cp0 && CurDev.Size ? SumBytes(0, 2 * CurDev.Size - 1) : 0;
    sum += SumCfgUnderMasks(*masks, kPic18CfgAddr);
    if (!cp0) sum += SumIdNibbles();
    SetBufPage(0);
    return sum;
}

std::uint32_t SumPIC18FxxJ_451() {
    const auto g = Pic18JGeometryOf(SubAlgo1);
    const auto masks = Pic18JMasks(SubAlgo);
    if (!g || !masks) return 0;
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < g->lastWord; ++w) sum += Byte(2 * w) | Byte(2 * w + 1) << 8;
    sum += SumCfgUnderMasks(*masks, g->cfgOffset);
    SetBufPage(0);
    return sum;
}

void RegisterPic18FFlash() {
    for (int algo : {kAlgoPic18F350, kAlgoPic18F381, kAlgoPic18F421, kAlgoPic18FJ451}) {
        AlgoRecord r;
        r.Group = 2;
        r.ReadId = ReadId;
        r.Read = Read;
        r.Program = Program;
        r.Erase = Erase;
        r.Security = Security;
        r.Option = DevOptionRoutine(algo);
        AddAlgoRecord(AlgoTableId::Main, algo, r);
    }
    auto& slots = DevSumSlots();
    slots[static_cast<int>(DevSumSlot::PIC18F_350)] = SumPIC18F_350;
    slots[static_cast<int>(DevSumSlot::PIC18F_381)] = SumPIC18F_381;
    slots[static_cast<int>(DevSumSlot::PIC18F_421)] = SumPIC18F_421;
    slots[static_cast<int>(DevSumSlot::PIC18FxxJ_451)] = SumPIC18FxxJ_451;
}

}  // namespace fennick
