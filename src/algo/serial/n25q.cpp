#include "algo/serial/n25q.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/flash_common.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/usb/usb_queue.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kCmdReadFsr = 0x70;
constexpr std::uint8_t kCmdReadEvcr = 0x65;
constexpr std::uint8_t kCmdWriteEvcr = 0x61;
constexpr std::uint8_t kCmdReadNvcr = 0xB5;
constexpr std::uint8_t kCmdWriteNvcr = 0xB1;
constexpr std::uint8_t kCmdDieErase = 0xC4;
constexpr std::uint8_t kCmdOtpRead = 0x4B;
constexpr std::uint8_t kCmdOtpProgram = 0x42;
constexpr std::uint8_t kCmdFastRead = 0x0B;
constexpr std::uint8_t kFsrReady = 0x80;
constexpr std::uint32_t kOtpSize = 64;
constexpr std::uint32_t kNvcrWaitTime = 3000;
constexpr std::uint32_t kOtpWaitTime = 100;
constexpr int kPollTypeFlagStatus = 1;  // engine polling: ready when bit 7 of the answer is set

constexpr int kAreaSr = 1, kAreaNvcr = 2, kAreaOtp = 3;

// The wire, which follows the chip into QPI.
QpiPort& Wire() {
    static QpiPort port([]() -> FlashPort& { return SpiPort(); });
    return port;
}
FlashPort& Port() { return Wire(); }

// --- Variant by name ---------------------------------------------------------------

struct NvcrRule {
    std::initializer_list<const char*> names;
    int type;
    std::uint16_t mask;
};
const NvcrRule kNvcrRules[] = {
    {{"N25Q008A", "N25Q016A", "N25Q032A", "N25Q064A"}, 1, 0xFFDC},
    {{"N25Q128A"}, 2, 0xFFFF},
    {{"N25Q256A", "N25Q512A", "N25Q00AA"}, 3, 0xFFDF},
    {{"MT25QL128A", "MT25QU128A"}, 4, 0xFFFC},
    {{"MT25QL256A", "MT25QL512A", "MT25QL01G", "MT25QL02G", "MT25QU256A", "MT25QU512A", "MT25QU01G", "MT25QU02G"},
     5,
     0xFFFF},
};

bool NameHasAny(std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}

struct SrLayout {
    std::array<const char*, 8> names;
    std::uint8_t mask;
};
constexpr SrLayout kSrLayouts[] = {
    {{"SRWD", "R", "T/B", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {{"SRWD", "BP3", "T/B", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
};

// --- Per-operation state ------------------------------------------------------------

N25QVariant Var;
std::uint32_t ProgramTime = 0, EraseTime = 0;
std::uint8_t Sr = 0;
std::uint16_t Nvcr = 0xFFFF;
bool Quad = false;
ExtAddrReg ExtAddr;

std::uint32_t DieSpan() { return CurDev.Size / static_cast<std::uint32_t>(std::max(Var.dies, 1)); }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }
int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }

void SlowClock(int on) {
    spi.DivClk = static_cast<std::uint8_t>(on);
    if (HwBusEngine) HwFunc.WrReg(busreg::kClockDiv, on);
}

void Describe() {
    ClearRegDesc();
    Var = N25QOfCurrent();
    if (SubAlgo == 0)
        DbgPrintf("**%s SubAlgo not defined", "Init_SN25QxxxY2_535");
    else if (SubAlgo > 2)
        DbgPrintf("**%s Worng SubAlgo", "Init_SN25QxxxY2_535");
    else {
        SetSrBitNames(kRegSingle, kSrLayouts[SubAlgo - 1].names);
        RegDesc[kRegSingle].EditMask = kSrLayouts[SubAlgo - 1].mask;
    }
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 20;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 3000;
    spi.TeraSec = CurDev.UesAddr * 4;  // not waited on
    spi.ExtSize = kOtpSize;
    const std::array<std::string, 4> names{
        "Flash", "Status Register", "Configuration Register",
        fmt::sprintf("OTP Array (Size:0x%X, 0x%X-0x%X)", kOtpSize, CurDev.Size, CurDev.Size + kOtpSize - 1)};
    SetFlashAreas(names);
}

// The end of a page program on a stacked part: the flag status register's
// ready bit, polled by the engine or read here.
int FlagStatusWait(std::uint32_t reads) {
    FlashPort& port = Port();
    if (HwBusEngine) {
        HwFunc.WrReg(busreg::kPollType, kPollTypeFlagStatus);
        spi.WrByte(kCmdReadFsr, 0);
        HwFunc.WrReg(busreg::kPollStart, busreg::kPollStartValue);
        HwFunc.WrReg(busreg::kPollType, 0);
        return UsbFlush() == 1 ? kSuccess : kFailure;
    }
    for (std::uint32_t i = 0; i < reads; ++i) {
        const int v = ReadReg(port, kCmdReadFsr);
        if (v < 0) return kFailure;
        if (v & kFsrReady) return kSuccess;
        HwFunc.Delay(1000);
    }
    DbgPrintf("Flag status not ready");
    return kFailure;
}

int Prepare(int op) {
    FlashPort& port = Port();
    Describe();
    DbgPrintf("__SN25QxxxY2_535");
    DbgPrintf("Tera:%dsec", EraseTime / 1000);
    DbgPrintf("Addr4B:%d DieCount:%d rCR.Type:%d", Var.extAddr ? 1 : 0, Var.dies, Var.nvcrType);
    Quad = DevNameHas("Quad_IO") && op != kSfIdentify && op != kSfErase;
    SpiDefaults();
    if (DevNameHas("MT25QU512") && !HwBusEngine) {
        pg.Vccp = op == kSfErase ? 210 : 200;
        spi.VlimitPullUpDown = 1;
    }
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    ExtAddr.Forget();
    if (op == kSfProgram && Var.dies > 1) SlowClock(1);
    if (Quad) {
        SlowClock(1);
        int v = ReadReg(port, kCmdReadEvcr);
        if (v < 0) return kFailure;
        const std::uint8_t clear = DevNameHas("MT25QL128A") ? 0x86 : 0x85;
        const std::array<std::uint8_t, 1> evcr{static_cast<std::uint8_t>(v & ~clear)};
        if (WriteRegWait(port, kCmdWriteEvcr, evcr, 0) != kSuccess) return kFailure;
        HwFunc.Delay(100);
        Wire().qpi = true;  // four-line frames from here to the power-down
        v = ReadReg(port, kCmdReadEvcr);
        DbgPrintf("*EVCR:0x%02X", v < 0 ? 0 : v);
        DbgPrintf("**QPI:%d", 1);
    }
    DbgPrintf("**spi.DivClk:%d", spi.DivClk);
    int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    DbgPrintf("*  SR:0x%02X", Sr);
    DbgPrintf("* FSR:0x%02X", std::max(ReadReg(port, kCmdReadFsr), 0));
    DbgPrintf("*EVCR:0x%02X", std::max(ReadReg(port, kCmdReadEvcr), 0));
    std::array<std::uint8_t, 2> nv{};
    if (ReadBytes(port, kCmdReadNvcr, nv) != kSuccess) return kFailure;
    Nvcr = static_cast<std::uint16_t>(nv[0] | nv[1] << 8);
    DbgPrintf("*NVCR:0x%04X", Nvcr);
    if ((op == kSfProgram || op == kSfErase) && (Sr & RegDesc[kRegSingle].EditMask) != 0) {
        DbgPrintf("***Deivce locked(SR:0x%02X)", Sr);
        const std::array<std::uint8_t, 1> zero{0};
        const int r = WaitResult(WriteRegWait(port, kSpiWriteStatus, zero, 100));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int SelectBank(std::uint32_t address) { return Var.extAddr ? ExtAddr.Select(Port(), address) : kSuccess; }

// --- Areas ---------------------------------------------------------------------------

int ReadFlash(int type) {
    MainRead how;
    if (Quad) {
        how.cmd = kCmdFastRead;
        how.dummyBytes = 5;
    }
    how.beforeBlock = SelectBank;
    return ReadMainArray(Port(), how, type, LastCell());
}

int ProgramFlash(int) {
    MainProgram how;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = ProgramTime;
    how.beforePage = SelectBank;
    if (Var.dies > 1)
        how.sendChunk = [](std::uint32_t address, std::span<const std::uint8_t> bytes) {
            FlashPort& port = Port();
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kSpiPageProgram;
            f.addrBytes = 3;
            f.addr = address;
            f.out = bytes;
            f.program = true;
            if (port.Transfer(f) != kSuccess) return kFailure;
            const int r = FlagStatusWait(ProgramTime / 1000);
            if (r != kSuccess) DbgPrintf("Program time-out Addr:%X", address);
            return r;
        };
    return ProgramMainArray(Port(), how, LastCell());
}

int DieErase(std::uint32_t address) {
    FlashPort& port = Port();
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = kCmdDieErase;
    f.addrBytes = 3;
    f.addr = address & 0xFFFFFF;
    if (port.Transfer(f) != kSuccess) return kFailure;
    // The flag status register tells when the die is done: reads every
    // 2 ms for at most the erase limit, with progress and break.
    const std::uint32_t tries = EraseTime / 2 + 1;
    for (std::uint32_t i = 0; i < tries; ++i) {
        if (ProgressAbort95(static_cast<int>(static_cast<std::uint64_t>(i) * 100 / tries)) != 1) return kUserBreak;
        const int v = ReadReg(port, kCmdReadFsr);
        if (v < 0) return kFailure;
        if (v & kFsrReady) return kSuccess;
        HwFunc.Delay(2000);
    }
    DbgPrintf("Die erase time-out Addr:%X", address);
    return kFailure;
}

int EraseFlash(int) {
    FlashPort& port = Port();
    if (Var.dies <= 1) return ChipEraseWait(port, kSpiChipErase, EraseTime);
    for (int die = 0; die < Var.dies; ++die) {
        const std::uint32_t address = static_cast<std::uint32_t>(die) * DieSpan();
        OpState.CurAddr = address;
        DbgPrintf("Die:%d Addr:%X", die, address);
        if (SelectBank(address) != kSuccess) return kFailure;
        const int r = DieErase(address);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ReadRegs(int type) {
    int r = kSuccess;
    if (PrcStr.Mask & AreaBit(kAreaSr)) {
        std::uint8_t v = svN25QStatus.Get();
        r = CmpRegByte(Sr, v, RegDesc[kRegSingle].EditMask, type);
        svN25QStatus.Set(v);
    }
    if (r == kSuccess && (PrcStr.Mask & AreaBit(kAreaNvcr))) {
        if (type == 2) {
            svN25QNvcr.Set(Nvcr);
        } else if (type == 3 && ((Nvcr ^ svN25QNvcr.Get()) & Var.nvcrMask) != 0) {
            DbgPrintf("Device Registger:0x%04X", Nvcr);
            DbgPrintf("Buffer Registger:0x%04X", svN25QNvcr.Get());
            DbgPrintf("Mask:0x%04X", Var.nvcrMask);
            r = kFailure;
        }
    }
    return r;
}

int Otp(int op, int type) {
    FlashPort& port = Port();
    if (op == kSfProgram) {
        const auto bytes = ExtraBytes(CurDev.Size, kOtpSize);
        return ProgramFrameWait(port, kCmdOtpProgram, 3, 0, bytes, kOtpWaitTime);
    }
    std::vector<std::uint8_t> data(kOtpSize);
    SpiFrame f;
    f.cmd = kCmdOtpRead;
    f.addrBytes = 3;
    f.dummyBytes = 1;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    return CheckExtraBytes(CurDev.Size, data, type);
}

int ProgramSr(int) {
    const std::array<std::uint8_t, 1> b{svN25QStatus.Get()};
    return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, 100));
}

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device table ---------------------------------------------------------------

constexpr std::uint32_t M = 1024 * 1024;
constexpr std::uint8_t kMicron = 33, kNumonyx = 120;

struct N25QDev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;
    std::uint16_t tpwp;
    std::uint16_t eraseA;
    bool confirmed;
};
// Sizes and identifiers are the data sheets'; the program and erase limits
// of the rows marked unconfirmed follow the nearest confirmed part.
// clang-format off
constexpr N25QDev kDevices[] = {
    {"N25Q008Ax1E", 1 * M, 0xBB14, 190, 400, 10, true},
    {"N25Q016Ax1E", 2 * M, 0xBB15, 190, 400, 15, false},
    {"N25Q032Ax3E", 4 * M, 0xBA16, 300, 500, 30, false},
    {"N25Q032Ax3E(Quad_IO)", 4 * M, 0xBA16, 300, 500, 30, false},
    {"N25Q032Ax1E", 4 * M, 0xBB16, 190, 500, 30, false},
    {"N25Q032Ax1E(Quad_IO)", 4 * M, 0xBB16, 190, 500, 30, false},
    {"N25Q064Ax3E", 8 * M, 0xBA17, 300, 500, 60, false},
    {"N25Q064Ax3E(Quad_IO)", 8 * M, 0xBA17, 300, 500, 60, false},
    {"N25Q064Ax1E", 8 * M, 0xBB17, 190, 500, 60, false},
    {"N25Q064Ax1E(Quad_IO)", 8 * M, 0xBB17, 190, 500, 60, false},
    {"N25Q128Ax3B", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax3B(Quad_IO)", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax3T", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax3T(Quad_IO)", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax3E", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax3E(Quad_IO)", 16 * M, 0xBA18, 300, 500, 120, false},
    {"N25Q128Ax1B", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q128Ax1B(Quad_IO)", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q128Ax1T", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q128Ax1T(Quad_IO)", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q128Ax1E", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q128Ax1E(Quad_IO)", 16 * M, 0xBB18, 190, 500, 120, false},
    {"N25Q256Ax3E", 32 * M, 0xBA19, 300, 500, 240, true},
    {"N25Q256Ax1E", 32 * M, 0xBB19, 190, 500, 240, false},
    {"N25Q512Ax3G", 64 * M, 0xBA20, 300, 500, 240, false},
    {"N25Q512Ax1G", 64 * M, 0xBB20, 190, 500, 240, false},
    {"N25Q00AAx3G", 128 * M, 0xBA21, 300, 500, 240, false},
    {"N25Q00AAx3G(Quad_IO)", 128 * M, 0xBA21, 300, 500, 240, false},
    {"N25Q00AAx1G", 128 * M, 0xBB21, 190, 500, 240, false},
    {"N25Q00AAx1G(Quad_IO)", 128 * M, 0xBB21, 190, 500, 240, false},
    {"MT25QL128ABAxE", 16 * M, 0xBA18, 300, 200, 40, false},
    {"MT25QL256ABAxE", 32 * M, 0xBA19, 300, 200, 80, false},
    {"MT25QL512ABAxE", 64 * M, 0xBA20, 300, 200, 153, false},
    {"MT25QL512ABBxE", 64 * M, 0xBA20, 300, 200, 153, false},
    {"MT25QL01GBBAxE", 128 * M, 0xBA21, 300, 200, 153, false},
    {"MT25QL01GBBBxE", 128 * M, 0xBA21, 300, 200, 153, false},
    {"MT25QL02GCBAxE", 256 * M, 0xBA22, 300, 200, 153, true},
    {"MT25QL02GCBBxE", 256 * M, 0xBA22, 300, 200, 153, false},
    {"MT25QU128ABAxE", 16 * M, 0xBB18, 200, 200, 40, false},
    {"MT25QU256ABAxE", 32 * M, 0xBB19, 200, 200, 80, false},
    {"MT25QU512ABAxE", 64 * M, 0xBB20, 200, 200, 153, false},
    {"MT25QU512ABBxE", 64 * M, 0xBB20, 200, 200, 153, false},
    {"MT25QU01GBBAxE", 128 * M, 0xBB21, 200, 200, 153, false},
    {"MT25QU01GBBBxE", 128 * M, 0xBB21, 200, 200, 153, false},
    {"MT25QU02GCBAxE", 256 * M, 0xBB22, 200, 200, 153, true},
    {"MT25QU02GCBBxE", 256 * M, 0xBB22, 200, 200, 153, false},
};
// clang-format on

// SOIC8 up to 16 MB; SOIC16 for all (the larger parts come in SOIC16 and BGA).
constexpr std::uint64_t kVariants8 = 0x103;
constexpr std::uint64_t kVariants16 = 0x503;

}  // namespace

N25QVariant N25QOfCurrent() {
    N25QVariant v;
    for (const auto& rule : kNvcrRules)
        if (NameHasAny(rule.names)) {
            v.nvcrType = rule.type;
            v.nvcrMask = rule.mask;
            break;
        }
    if (NameHasAny({"N25Q512A", "MT25QL01G", "MT25QU01G"})) v.dies = 2;
    if (NameHasAny({"N25Q00A", "MT25QL02G", "MT25QU02G"})) v.dies = 4;
    v.extAddr = CurDev.Size >= 32 * M;
    return v;
}

void RegDevSN25Qxxx(cSelDevSetup& setup) {
    for (const N25QDev& d : kDevices) {
        const std::string name = d.name;
        const std::uint8_t subAlgo =
            name.starts_with("N25Q008A") || name.starts_with("N25Q016A") || name.starts_with("N25Q032A") ? 1 : 2;
        SpiRow row;
        row.Mfg = kMicron;
        row.Name = d.name;
        row.AlgoWord = kAlgoN25Q | static_cast<std::uint32_t>(subAlgo) << 16;
        row.Size = d.size;
        row.PageMfgId = 256u | 0x20u << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.FuseRowLen = d.eraseA;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = d.size >= 16 * M ? kVariants16 : kVariants8;
        row.BusEngine = d.size >= 64 * M ? 1 : 0;
        setup.AddSpi(row);
        for (const char* old : {"N25Q032A", "N25Q064A", "N25Q128A", "N25Q256A"})
            if (name.find(old) != std::string::npos) {
                row.Mfg = kNumonyx;
                setup.AddSpi(row);
                break;
            }
    }
}

void Init_SN25QxxxY2_535(int action) {
    Describe();
    KeepAreaMask(action, svAreaMask535, [] {
        svN25QStatus.Set(0);
        svN25QNvcr.Set(0xFFFF);
    });
}

int WrNvcr_SN25QxxxY2_535(std::uint16_t value) {
    FlashPort& port = Port();
    DbgPrintf("-->%04X", value);
    const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    if (WriteRegWait(port, kCmdWriteNvcr, b, 0) != kSuccess) return kFailure;
    const std::uint32_t tries = kNvcrWaitTime / 2 + 1;
    for (std::uint32_t i = 0; i < tries; ++i) {
        const int v = ReadReg(port, kCmdReadFsr);
        if (v < 0) return kFailure;
        if (v & kFsrReady) return kSuccess;
        HwFunc.Delay(2000);
    }
    return kFailure;
}

AlgoRecord N25QRecord() {
    AlgoRecord r;
    r.ReadId = [] {
        return RunIdentify(Port(), Prepare, kSfIdentify, [] { return ReadJedecIds(Port()); });
    };
    r.Read = [](int type) {
        const std::vector<AreaStep> steps{{kAreaFlash, ReadFlash},
                                          {AreaBit(kAreaSr) | AreaBit(kAreaNvcr), ReadRegs},
                                          {AreaBit(kAreaOtp), [](int t) { return Otp(kSfRead, t); }}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        const std::vector<AreaStep> steps{{kAreaFlash, ProgramFlash},
                                          {AreaBit(kAreaOtp), [](int) { return Otp(kSfProgram, 0); }},
                                          {AreaBit(kAreaSr), ProgramSr},
                                          {AreaBit(kAreaNvcr), [](int) { return WrNvcr_SN25QxxxY2_535(svN25QNvcr.Get()); }}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        const std::vector<AreaStep> steps{{kAreaFlash, EraseFlash}};
        return RunFlashOnly(Port(), Prepare, kSfErase, steps);
    };
    r.Option = DevOptionRoutine(kAlgoN25Q);
    return r;
}

}  // namespace fennick
