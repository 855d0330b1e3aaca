// EN25Q80B, EN25QX, EN25SX, EN25QE/QW and EN35QX serial flash (algorithm 551):
// the EN25 family on the multi-line serial class, with a packed layout code
// a row that says which of the status registers 1 to 4, the OTP-mode register
// and the OTP sectors a part has, and read modes from the row's mode byte.
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/en25.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/spi2.h"
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kCmdOtpEnter = 0x3A, kCmdOtpExit = 0x04;
constexpr std::uint8_t kCmdReadSr2 = 0x35, kCmdReadSr3 = 0x15, kCmdReadSr4 = 0x85;
constexpr std::uint8_t kCmdWriteSr2 = 0x31, kCmdWriteSr3 = 0x11, kCmdWriteSr4 = 0xC1;
constexpr std::uint8_t kCmdSecRead = 0x48, kCmdSecProgram = 0x42, kCmdSecErase = 0x44;
constexpr std::uint8_t kModeDualIo = 0x24, kModeQpi = 0xCC;

// Settings of algorithm 551.
constexpr SvField<std::uint8_t> svSr{17986}, svSrOtp{17987}, svSr2{17988}, svSr3{17989}, svSr4{17990};

// The wire, which follows the chip into QPI.
QpiPort& Wire() {
    static QpiPort port([]() -> FlashPort& { return Spi2Port(); });
    return port;
}
FlashPort& Port() { return Wire(); }

struct Code {
    int sr, otpMode, sr2, sr3, sr4, otpKind;
    bool esmt;
};
Code Decode(std::uint32_t b) {
    return {static_cast<int>(b & 0xF),         static_cast<int>((b >> 4) & 0xF),  static_cast<int>((b >> 8) & 0xF),
            static_cast<int>((b >> 12) & 0xF), static_cast<int>((b >> 16) & 0xF), static_cast<int>((b >> 24) & 0xF),
            ((b >> 28) & 1) != 0};
}

// Area bits in their order (0 absent).
struct Areas {
    std::uint16_t sr = 0, otp = 0, otpMode = 0, sr2 = 0, sr3 = 0, sr4 = 0;
};

Code C;
Areas A;
std::uint32_t ProgramTime = 0, EraseTime = 0;
std::uint8_t Sr = 0, SrOtp = 0, Sr2 = 0, Sr3 = 0, Sr4 = 0;
SpiLines ReadLines = SpiLines::Single;
ExtAddrReg ExtAddr;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

void SetUp() {
    C = Decode(CurDev.UesAddr);
    A = Areas{};
    ClearRegDesc();
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 4000;
    static constexpr std::array<const char*, 8> kSr[3] = {
        {"SRP", "4KBL", "TB", "BP2", "BP1", "BP0", "WEL", "WIP"},
        {"SRP", "WPDIS", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"},
        {"SRP", "TB", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}};
    static constexpr std::array<const char*, 8> kSr2[2] = {{"WSE", "CMP", "SPL0", "SPL1", "SPL2", "WSP", "QE", "-R-"},
                                                           {"WSE", "CMP", "SPL0", "SPL1", "SPL2", "WSP", "QE=1", "-R-"}};
    std::vector<std::string> names{"Flash"};
    auto next = [&names] { return AreaBit(static_cast<int>(names.size())); };
    if (C.sr >= 1 && C.sr <= 3) {
        SetSrBitNames(kRegSingle, kSr[C.sr - 1]);
        RegDesc[kRegSingle].EditMask = 0xFC;
        A.sr = next();
        names.emplace_back("Status Register");
    } else if (C.sr != 0) {
        DbgPrintf("Init_SEN25xx2Y2_551() SR Wrong setting");
    }
    const std::uint32_t otpSize = C.otpKind == 1 ? 1536 : C.otpKind == 2 ? 512 : C.otpKind == 3 ? 3072 : 0;
    if (otpSize) {
        A.otp = next();
        names.push_back(fmt::sprintf("OTP Security sectors (Size:0x%X, 0x%X-0x%X)", otpSize, CurDev.Size,
                                     CurDev.Size + otpSize - 1));
    }
    if (C.otpMode != 0) {
        if (C.otpMode == 1) {
            RegDesc[kRegOtp].EditMask = 0x80;
            RegDesc[kRegOtp].Default = 0x80;
        } else {
            DbgPrintf("Init_SEN25xx2Y2_551() SROTP Wrong setting");
        }
        A.otpMode = next();
        names.emplace_back(C.otpMode == 1 ? "OTP_LOCK bit" : "Status Register (OTP)");
    }
    if (C.sr2 == 1 || C.sr2 == 2) {
        SetSrBitNames(kRegSr2, kSr2[C.sr2 - 1]);
        RegDesc[kRegSr2].EditMask = 0x7A;
        RegDesc[kRegSr2].Default = C.sr2 == 2 ? 0x02 : 0x00;
        A.sr2 = next();
        names.emplace_back("Status Register-2");
    } else if (C.sr2 != 0) {
        DbgPrintf("Init_SEN25xx2Y2_551() SR2 Wrong setting");
    }
    if (C.sr3 >= 1 && C.sr3 <= 4) {
        constexpr std::uint8_t kMasks[] = {0xF8, 0xFA, 0xF8, 0xE0};
        RegDesc[kRegSr3].EditMask = kMasks[C.sr3 - 1];
        RegDesc[kRegSr3].Default = 4;
        A.sr3 = next();
        names.emplace_back("Status Register-3");
    } else if (C.sr3 != 0) {
        DbgPrintf("Init_SEN25xx2Y2_551() SR3 Wrong setting");
    }
    if (C.sr4 != 0) {
        // No routine describes status register 4: its compare mask stays 0.
        A.sr4 = next();
        names.emplace_back("Status Register-4");
    }
    SetFlashAreas(names);
}

std::uint32_t OtpSize() { return C.otpKind == 1 ? 1536 : C.otpKind == 2 ? 512 : C.otpKind == 3 ? 3072 : 0; }

// One register by its read command, between 0x3A and 0x04 for the OTP mode.
int Reg(std::uint8_t cmd, bool otpMode = false) {
    FlashPort& port = Port();
    if (otpMode && SendCmd(port, kCmdOtpEnter) != kSuccess) return -1;
    const int v = ReadReg(port, cmd);
    if (otpMode && SendCmd(port, kCmdOtpExit) != kSuccess) return -1;
    return v;
}

int Prepare(int op) {
    FlashPort& port = Port();
    SetUp();
    DbgPrintf("__SEN25xx2Y2_551");
    spi2.VlimitOffset = 0;
    spi2.DoubleVcc = 0;
    spi2.VlimitPullUpDown = 1;
    spi2.QpiEnterCmd = 0x38;
    spi2.QpiExitCmd = 0xFF;
    ReadLines = SubAlgo == kModeDualIo ? SpiLines::DualOut : SubAlgo == kModeQpi ? SpiLines::Qpi : SpiLines::Single;
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    ExtAddr.Forget();
    int v = 0;
    if ((v = Reg(kSpiReadStatus)) < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    if (A.otpMode && (v = Reg(kSpiReadStatus, true)) >= 0) SrOtp = static_cast<std::uint8_t>(v);
    if (A.sr2 && (v = Reg(kCmdReadSr2)) >= 0) Sr2 = static_cast<std::uint8_t>(v);
    if (A.sr3 && (v = Reg(kCmdReadSr3)) >= 0) Sr3 = static_cast<std::uint8_t>(v);
    if (A.sr4 && (v = Reg(kCmdReadSr4)) >= 0) Sr4 = static_cast<std::uint8_t>(v);
    if (v < 0) return kFailure;
    if (op == kSfIdentify) {
        DbgPrintf("**SR:0x%02X", Sr);
        if (A.otpMode) DbgPrintf("**SROTP:0x%02X", SrOtp);
        if (A.sr2) DbgPrintf("**SR2:0x%02X", Sr2);
        if (A.sr3) DbgPrintf("**SR3:0x%02X", Sr3);
        if (A.sr4) DbgPrintf("**SR4:0x%02X", Sr4);
    }
    if ((op == kSfProgram || op == kSfErase) && (Sr & 0x3C) != 0) {
        DbgPrintf("**Deivce locked(StatusReg:0x%02X)", Sr);
        const std::array<std::uint8_t, 1> zero{0};
        return WaitResult(WriteRegWait(port, kSpiWriteStatus, zero, 100));
    }
    return kSuccess;
}

int SelectBank(std::uint32_t address) { return CurDev.Size > 0x1000000 ? ExtAddr.Select(Port(), address) : kSuccess; }

int Flash(int op, int type) {
    // The QPI rows run their main array, bank register and waits included,
    // in four-line frames.
    const bool qpi = ReadLines == SpiLines::Qpi;
    ExtAddr.Forget();
    if (qpi && EnterQpi(Wire(), spi2.QpiEnterCmd) != kSuccess) return kFailure;
    int r;
    if (op == kSfRead) {
        MainRead how;
        how.lines = ReadLines;
        how.cmd = qpi ? 0xEB : ReadLines == SpiLines::DualOut ? 0x3B : kSpiRead;
        how.dummyBytes = qpi ? 3 : ReadLines == SpiLines::DualOut ? 2 : 0;
        how.beforeBlock = SelectBank;
        r = ReadMainArray(Port(), how, type, LastCell());
    } else {
        MainProgram how;
        how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
        how.waitTime = ProgramTime;
        how.beforePage = SelectBank;
        r = ProgramMainArray(Port(), how, LastCell());
    }
    if (qpi) {
        if (SendCmd(Port(), spi2.QpiExitCmd) != kSuccess && r == kSuccess) r = kFailure;
        Wire().qpi = false;
    }
    return r;
}

// OTP sectors: kind 2 one sector in OTP mode, kinds 1 and 3 three security
// sectors by their own commands.
int Otp(int op, int type) {
    FlashPort& port = Port();
    const std::uint32_t base = CurDev.Size - 4096;
    const bool otpMode = C.otpKind == 2;
    const std::vector<std::uint32_t> sectors = otpMode ? std::vector<std::uint32_t>{base}
                                                       : std::vector<std::uint32_t>{base, base - 4096, base - 8192};
    const std::uint32_t per = OtpSize() / static_cast<std::uint32_t>(sectors.size());
    if (otpMode && SendCmd(port, kCmdOtpEnter) != kSuccess) return kFailure;
    int r = kSuccess;
    std::uint32_t bufAddr = CurDev.Size;
    for (std::uint32_t sector : sectors) {
        if (op == kSfErase) {
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = otpMode ? 0x20 : kCmdSecErase;
            f.addrBytes = 3;
            f.addr = sector;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = WaitResult(port.WaitReady(500, false));
        } else if (op == kSfProgram) {
            for (std::uint32_t p = 0; p < per && r == kSuccess; p += 256) {
                const auto bytes = ExtraBytes(bufAddr + p, 256);
                if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
                SpiFrame f;
                f.cmd = otpMode ? kSpiPageProgram : kCmdSecProgram;
                f.addrBytes = 3;
                f.addr = sector + p;
                f.out = bytes;
                f.program = true;
                if (port.Transfer(f) != kSuccess) return kFailure;
                r = WaitResult(port.WaitReady(ProgramTime, false));
            }
        } else {
            std::vector<std::uint8_t> data(per);
            SpiFrame f;
            f.cmd = otpMode ? kSpiRead : kCmdSecRead;
            f.addrBytes = 3;
            f.addr = sector;
            f.dummyBytes = otpMode ? 0 : 1;
            f.in = data;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = CheckExtraBytes(bufAddr, data, type);
        }
        if (r != kSuccess) break;
        bufAddr += per;
    }
    if (otpMode && SendCmd(port, kCmdOtpExit) != kSuccess) return kFailure;
    return r;
}

struct RegArea {
    std::uint16_t Areas::*area;
    std::uint8_t* chip;
    SvField<std::uint8_t> field;
    int desc;
    std::uint8_t writeCmd;
};
const RegArea kRegs[] = {
    {&Areas::sr, &Sr, svSr, kRegSingle, kSpiWriteStatus}, {&Areas::otpMode, &SrOtp, svSrOtp, kRegOtp, kSpiWriteStatus},
    {&Areas::sr2, &Sr2, svSr2, kRegSr2, kCmdWriteSr2},     {&Areas::sr3, &Sr3, svSr3, kRegSr3, kCmdWriteSr3},
    {&Areas::sr4, &Sr4, svSr4, kRegSr4, kCmdWriteSr4},
};

int Regs(int op, int type) {
    FlashPort& port = Port();
    for (const RegArea& r : kRegs) {
        const std::uint16_t bit = A.*(r.area);
        if (bit == 0 || (PrcStr.Mask & bit) == 0) continue;
        int res;
        if (op == kSfProgram) {
            const bool otpMode = r.field.offset == svSrOtp.offset;
            if (otpMode && SendCmd(port, kCmdOtpEnter) != kSuccess) return kFailure;
            const std::array<std::uint8_t, 1> b{r.field.Get()};
            res = WaitResult(WriteRegWait(port, r.writeCmd, b, 100));
            if (otpMode && SendCmd(port, kCmdOtpExit) != kSuccess) return kFailure;
        } else {
            std::uint8_t v = r.field.Get();
            res = CmpRegByte(*r.chip, v, RegDesc[static_cast<std::size_t>(r.desc)].EditMask, type);
            r.field.Set(v);
        }
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

std::uint16_t RegBits() { return A.sr | A.otpMode | A.sr2 | A.sr3 | A.sr4; }

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device table -------------------------------------------------------------

constexpr std::uint32_t M = 1024 * 1024;
struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;
    std::uint8_t mode;
    std::uint32_t code;
    std::uint16_t eraseA;
};
// Sizes and identifiers from the part numbers and the family's 0x9F answers;
// the program and erase limits are not the data sheets' (all rows
// unconfirmed).
// clang-format off
constexpr Dev kDevices[] = {
    {"EN25Q80B", 1 * M, 0x3014, 330, 0x22, 0x12000012, 3},
    {"EN25Q80B (Dual I/O)", 1 * M, 0x3014, 330, 0x24, 0x12000012, 3},
    {"EN25Q80B(2C)", 1 * M, 0x3014, 330, 0x22, 0x12000012, 3},
    {"EN25Q80B(2C) (Dual I/O)", 1 * M, 0x3014, 330, 0x24, 0x12000012, 3},
    {"EN25QX64A(2C)", 8 * M, 0x7117, 330, 0x22, 0x11001101, 15},
    {"EN25QX64A(2C) (QPI)", 8 * M, 0x7117, 330, 0xCC, 0x11001101, 15},
    {"EN25QX128A(2V)", 16 * M, 0x7118, 330, 0x22, 0x11001101, 30},
    {"EN25QX128A(2V) (QPI)", 16 * M, 0x7118, 330, 0xCC, 0x11001101, 30},
    {"EN25QX128A(2X)", 16 * M, 0x7118, 330, 0x22, 0x11001101, 30},
    {"EN25QX128A(2X) (QPI)", 16 * M, 0x7118, 330, 0xCC, 0x11001101, 30},
    {"EN25QX256A(2SC)", 32 * M, 0x7119, 330, 0x22, 0x11002103, 60},
    {"EN25QX256A(2SC) (QPI)", 32 * M, 0x7119, 330, 0xCC, 0x11002103, 60},
    {"EN35QX512A(2S)", 64 * M, 0x7120, 330, 0x22, 0x11002103, 120},
    {"EN35QX512A(2S) (QPI)", 64 * M, 0x7120, 330, 0xCC, 0x11002103, 120},
    {"EN25SX128A(2P)", 16 * M, 0x7818, 180, 0x22, 0x11001101, 30},
    {"EN25SX256A(2P)", 32 * M, 0x7819, 180, 0x22, 0x11002103, 60},
    {"EN25QE80A(2P)", 1 * M, 0x4114, 330, 0x22, 0x13004101, 3},
    {"EN25QE16A(2P)", 2 * M, 0x4115, 330, 0x22, 0x13003101, 5},
    {"EN25QE32A(2P)", 4 * M, 0x4116, 330, 0x22, 0x13003101, 8},
    {"EN25QW80A(2P)", 1 * M, 0x6114, 180, 0x22, 0x13004101, 3},
};
// clang-format on

}  // namespace

void RegDevSEN25xx2(cSelDevSetup& setup) {
    for (const Dev& d : kDevices) {
        SpiRow row;
        row.Mfg = 80;
        row.Name = d.name;
        row.AlgoWord = kAlgoEN25x2 | static_cast<std::uint32_t>(d.mode) << 16;
        row.Size = d.size;
        row.PageMfgId = 256u | 0x1Cu << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = 500;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.code;
        row.Note = "unconfirmed";
        row.Variants = d.size >= 16 * M ? 0x503 : 0x103;
        row.BusEngine = d.mode != 0x22 ? 1 : 0;
        setup.AddSpi(row);
        if (Decode(d.code).esmt) {
            row.Mfg = 122;
            setup.AddSpi(row);
        }
    }
}

void Init_SEN25xx2Y2_551(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask551, [] {
        svSr.Set(RegDesc[kRegSingle].Default);
        svSrOtp.Set(C.otpMode == 1 ? 0x80 : 0);
        svSr2.Set(RegDesc[kRegSr2].Default);
        svSr3.Set(RegDesc[kRegSr3].Default);
        svSr4.Set(0);
    });
}

AlgoRecord EN25x2Record() {
    AlgoRecord r;
    r.ReadId = [] {
        return RunIdentify(Port(), Prepare, kSfIdentify, [] { return ReadJedecIds(Port()); });
    };
    r.Read = [](int type) {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, [](int t) { return Flash(kSfRead, t); }},
                                          {A.otp, [](int t) { return Otp(kSfRead, t); }},
                                          {RegBits(), [](int t) { return Regs(kSfRead, t); }}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, [](int) { return Flash(kSfProgram, 0); }},
                                          {A.otp, [](int) { return Otp(kSfProgram, 0); }},
                                          {RegBits(), [](int) { return Regs(kSfProgram, 0); }}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, [](int) { return ChipEraseWait(Port(), kSpiChipErase, EraseTime); }},
                                          {A.otp, [](int) { return Otp(kSfErase, 0); }}};
        return Run(kSfErase, steps, 0);
    };
    r.Option = DevOptionRoutine(kAlgoEN25x2);
    return r;
}

}  // namespace fennick
