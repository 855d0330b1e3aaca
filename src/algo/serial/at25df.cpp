#include "algo/serial/at25df.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/basic25.h"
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
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "engine/sector_map.h"
#include "engine/sel_input.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kCmdUnprotectSector = 0x39;
constexpr std::uint8_t kCmdLockdown = 0x33;
constexpr std::uint8_t kCmdFreezeLockdown = 0x34;
constexpr std::uint8_t kCmdLockdownState = 0x35;
constexpr std::uint8_t kCmdOtpRead = 0x77;
constexpr std::uint8_t kCmdOtpProgram = 0x9B;
constexpr std::uint8_t kConfirm = 0xD0;
constexpr std::uint32_t kOtpSize = 64;

FlashPort& Port() { return SpiPort(); }

// Working bits of the areas (0: absent).
struct AreaBits {
    std::uint16_t flash = kAreaFlash, sr = 0, lockdown = 0, freeze = 0, otp = 0;
};

AT25DFFeatures Feat;
AreaBits Bits;
int SecType = 0;
std::uint32_t ProgramTime = 0, EraseTime = 0;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

constexpr std::array<const char*, 8> kSrNames{"BPL", "R", "EPE", "WPP", "R", "BP0", "WEL", "RDY/BSY"};

void SetUp() {
    Feat = AT25DFFeaturesOf(CurDev.UesAddr);
    SecType = CurDev.UesLen & 0xFF;
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 3;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 3000;
    spi.ExtSize = Feat.otp ? kOtpSize : 0;
    ClearRegDesc();
    std::vector<std::string> names{"Flash"};
    Bits = AreaBits{};
    if (Feat.status) {
        SetSrBitNames(kRegSingle, kSrNames);
        RegDesc[kRegSingle].EditMask = 0x04;
        Bits.sr = AreaBit(static_cast<int>(names.size()));
        names.emplace_back("Status Register");
    }
    if (Feat.lockdown) {
        Bits.lockdown = AreaBit(static_cast<int>(names.size()));
        names.emplace_back("Selected sector lockdown (OTP)");
        Bits.freeze = AreaBit(static_cast<int>(names.size()));
        names.emplace_back("Freeze sector lockdown state (OTP)");
    }
    if (Feat.otp) {
        Bits.otp = AreaBit(static_cast<int>(names.size()));
        names.push_back(fmt::sprintf("OTP Security Register (Size:0x%X, 0x%X-0x%X)", kOtpSize, CurDev.Size,
                                     CurDev.Size + kOtpSize - 1));
    }
    SetFlashAreas(names);
}

// One command with a sector address (and the confirmation byte).
int SectorCmd(std::uint8_t cmd, std::uint32_t address, bool confirm) {
    FlashPort& port = Port();
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    const std::array<std::uint8_t, 1> c{kConfirm};
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = 3;
    f.addr = address;
    if (confirm) f.out = c;
    return port.Transfer(f);
}

int SectorUnProtectAllLoop(int sector, const CSectorMap& w) {
    DbgPrintf("SectorUnProtectAllLoop() %2d Addr:0x%05x Size:0x%05x", sector, w.Addr, w.Size);
    if (SectorCmd(kCmdUnprotectSector, w.Addr, false) != kSuccess) return kFailure;
    HwFunc.Delay(100);
    return kSuccess;
}

int SectorLockdownStateLoop(int sector, const CSectorMap& w) {
    std::array<std::uint8_t, 2> b{};
    SpiFrame f;
    f.cmd = kCmdLockdownState;
    f.addrBytes = 3;
    f.addr = w.Addr;
    f.in = b;
    if (Port().Transfer(f) != kSuccess) return kFailure;
    DbgPrintf("SectorLockdownStateLoop() %2d Addr:0x%05x Size:0x%05x data:0x%02x", sector, w.Addr, w.Size, b[1]);
    return kSuccess;
}

// Sends `cmd` for every sector of the selection text, logging the walk.
int LockdownWalk(std::uint8_t cmd, const char* name) {
    const int count = SectorMapCount(SecType);
    CSelInput sel;
    const std::string text = svPtStr.Get();
    if (!text.empty() && sel.Parse(text, count) != 1) {
        LogPrintf("Wrong sector selection: %s", text);
        return kFailure;
    }
    return secmap.ForEach(SecType, [&](int sector, const CSectorMap& w) {
        DbgPrintf("%s() %2d Addr:0x%05x Size:0x%05x", name, sector, w.Addr, w.Size);
        if (text.empty() || !sel.Selected(sector)) return kSuccess;
        DbgPrintf("%d", sector);
        if (SectorCmd(cmd, w.Addr, true) != kSuccess) return kFailure;
        return WaitResult(Port().WaitReady(100, false));
    });
}

int Prepare(int op) {
    FlashPort& port = Port();
    SetUp();
    DbgPrintf("__SAT25DFxxxY2_433");
    DbgPrintf("lcSecProt:%d lcSecType:%d", Feat.lockdown ? 1 : 0, SecType);
    DbgPrintf("dfFlash:%x dfSR:%x dfSectorLockdown:%x dfFreezeSectorLockdown:%x dfOTPSecReg:%x", Bits.flash, Bits.sr,
              Bits.lockdown, Bits.freeze, Bits.otp);
    SpiDefaults();
    spi.DivClk = DevNameHas("AT25DF02") ? 2 : 0;
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    HwFunc.DelayMs(10);
    if (op != kSfProgram) return kSuccess;
    if (CurDevName == "AT26F004" || CurDevName == "AT26DF081")
        return secmap.ForEach(SecType, SectorUnProtectAllLoop) == 1 ? kSuccess : kFailure;
    // Status 0 clears the global protection.
    const std::array<std::uint8_t, 1> zero{0};
    return WaitResult(WriteRegWait(port, kSpiWriteStatus, zero, 100));
}

int ReadFlash(int type) { return ReadMainArray(Port(), MainRead{}, type, LastCell()); }

int ProgramFlash(int) {
    MainProgram how;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = ProgramTime;
    if (CurDevName == "AT26F004")
        how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) {
            return ProgramAai(Port(), a, b, false, ProgramTime);
        };
    return ProgramMainArray(Port(), how, LastCell());
}

int Otp(int op, int type) {
    FlashPort& port = Port();
    if (op == kSfProgram) {
        const auto bytes = ExtraBytes(CurDev.Size, kOtpSize);
        return ProgramFrameWait(port, kCmdOtpProgram, 3, 0, bytes, ProgramTime);
    }
    // The user bytes and, on a read, the factory bytes after them.
    std::vector<std::uint8_t> data(type == 2 ? 2 * kOtpSize : kOtpSize);
    SpiFrame f;
    f.cmd = kCmdOtpRead;
    f.addrBytes = 3;
    f.dummyBytes = 2;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    return CheckExtraBytes(CurDev.Size, data, type);
}

int Status(int op, int type) {
    if (op == kSfProgram) {
        const std::array<std::uint8_t, 1> b{svAT25DFStatus.Get()};
        return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, 100));
    }
    if (type != 2) return kSuccess;
    const int v = ReadReg(Port(), kSpiReadStatus);
    if (v < 0) return kFailure;
    svAT25DFStatus.Set(static_cast<std::uint8_t>(v));
    return kSuccess;
}

int EraseFlash(int) {
    FlashPort& port = Port();
    DbgPrintf("Tera:%dms", EraseTime);
    return ChipEraseWait(port, kSpiChipErase, EraseTime);
}

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device table -------------------------------------------------------------------

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint8_t kAdesto = 132, kAtmel = 5;
constexpr std::uint32_t kOtp = 0x1, kLock = 0x10, kSr = 0x100, kAlsoAtmel = 0x1000;

struct Dev {
    std::uint8_t mfg;
    const char* name;
    std::uint32_t size;
    std::uint8_t devId;  // second byte of the 0x9F answer
    std::uint8_t subAlgo;
    std::uint16_t eraseA;
    std::uint32_t features;
    std::uint8_t map;
    bool confirmed;
    std::uint16_t vcc = 330;  // 10 mV: the part's own supply
};
// Sizes, identifiers and supplies from the data sheets; the feature words,
// sector maps and erase limits of the rows marked unconfirmed follow the
// part's generation. The AT25DF081 is the family's 1.8 V part (1.65-1.95 V);
// every other part takes 3.3 V.
// clang-format off
constexpr Dev kDevices[] = {
    {kAdesto, "AT25DF256", 32 * K, 0x40, 1, 1, kSr, 0, false},
    {kAdesto, "AT25DF512C", 64 * K, 0x65, 1, 1, kSr, 0, false},
    {kAdesto, "AT25DF011", 128 * K, 0x42, 1, 1, kSr, 0, false},
    {kAdesto, "AT25DF021", 256 * K, 0x43, 1, 2, kSr | kAlsoAtmel, 1, false},
    {kAdesto, "AT25DF021A", 256 * K, 0x43, 1, 2, kSr | kOtp, 1, false},
    {kAdesto, "AT25DF041A", 512 * K, 0x44, 1, 3, kSr | kLock | kOtp | kAlsoAtmel, 2, true},
    {kAdesto, "AT25DF041B", 512 * K, 0x44, 1, 3, kSr | kOtp, 2, false},
    {kAdesto, "AT25DF081", 1 * M, 0x45, 1, 5, kSr | kAlsoAtmel, 3, false, 180},
    {kAdesto, "AT25DF081A", 1 * M, 0x45, 1, 5, kSr | kLock | kOtp | kAlsoAtmel, 3, false},
    {kAdesto, "AT25DF161", 2 * M, 0x46, 1, 10, kSr | kLock | kOtp | kAlsoAtmel, 5, false},
    {kAtmel, "AT25DF321", 4 * M, 0x47, 1, 20, kSr, 7, false},
    {kAdesto, "AT25DF321A", 4 * M, 0x47, 1, 20, kSr | kLock | kOtp | kAlsoAtmel, 7, false},
    {kAdesto, "AT25DF641", 8 * M, 0x48, 1, 40, kSr | kLock | kOtp | kAlsoAtmel, 8, false},
    {kAdesto, "AT25DF641A", 8 * M, 0x48, 1, 40, kSr | kLock | kOtp, 8, false},
    {kAdesto, "AT25DN256", 32 * K, 0x40, 1, 1, kSr, 0, false},
    {kAdesto, "AT25DN512C", 64 * K, 0x65, 1, 1, kSr, 0, false},
    {kAdesto, "AT25DN011", 128 * K, 0x42, 1, 1, kSr, 0, false},
    {kAtmel, "AT26F004", 512 * K, 0x04, 0, 3, 0, 2, false},
    {kAtmel, "AT26DF081", 1 * M, 0x45, 0, 5, 0, 3, false},
    {kAdesto, "AT26DF081A", 1 * M, 0x45, 1, 5, kSr | kLock, 3, false},
    {kAtmel, "AT26DF161", 2 * M, 0x46, 0, 10, 0, 5, false},
    {kAtmel, "AT26DF161A", 2 * M, 0x46, 1, 10, kSr | kLock, 5, false},
    {kAtmel, "AT26DF321", 4 * M, 0x47, 0, 20, 0, 7, false},
};
// clang-format on

}  // namespace

AT25DFFeatures AT25DFFeaturesOf(std::uint32_t w) {
    return {(w & kOtp) != 0, (w & kLock) != 0, (w & kSr) != 0, (w & kAlsoAtmel) != 0};
}

void RegDevSAT25DFxxx(cSelDevSetup& setup) {
    for (const Dev& d : kDevices) {
        SpiRow row;
        row.Mfg = d.mfg;
        row.Name = d.name;
        row.AlgoWord = kAlgoAT25DF | static_cast<std::uint32_t>(d.subAlgo) << 16;
        row.Size = d.size;
        row.PageMfgId = 256u | 0x1Fu << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = 1000;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = d.features;
        row.UesLen = d.map;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = 0x103;
        setup.AddSpi(row);
        if (d.features & kAlsoAtmel) {
            row.Mfg = kAtmel;
            setup.AddSpi(row);
        }
    }
}

void Init_SAT25DFxxxY2_433(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask433, [] {
        svAT25DFStatus.Set(0);
        svPtStr.Set("");
    });
}

AlgoRecord AT25DFRecord() {
    AlgoRecord r;
    r.ReadId = [] {
        auto id = [](int) {
            if (Feat.lockdown && secmap.ForEach(SecType, SectorLockdownStateLoop) != 1) return kFailure;
            std::array<std::uint8_t, 2> s{};
            if (ReadBytes(Port(), kSpiReadStatus, s) != kSuccess) return kFailure;
            DbgPrintf("**0x%02x 0x%02x", s[0], s[1]);
            std::array<std::uint8_t, 2> b{};
            if (ReadBytes(Port(), kSpiJedecId, b) != kSuccess) return kFailure;
            IdRd = b[0];
            IdRd2 = b[1];
            DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
            return kSuccess;
        };
        return RunIdentify(Port(), Prepare, kSfRead, [&id] { return id(0); });
    };
    r.Read = [](int type) {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, ReadFlash},
                                          {Bits.otp, [](int t) { return Otp(kSfRead, t); }},
                                          {Bits.sr, [](int t) { return Status(kSfRead, t); }}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        SetUp();
        const std::vector<AreaStep> steps{
            {kAreaFlash, ProgramFlash},
            {Bits.otp, [](int) { return Otp(kSfProgram, 0); }},
            {Bits.sr, [](int) { return Status(kSfProgram, 0); }},
            {Bits.lockdown, [](int) { return LockdownWalk(kCmdLockdown, "SectorLockdownLoop"); }},
            {Bits.freeze, [](int) { return LockdownWalk(kCmdFreezeLockdown, "FreezeSectorLockdownLoop"); }}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        const std::vector<AreaStep> steps{{kAreaFlash, EraseFlash}};
        return RunFlashOnly(Port(), Prepare, kSfProgram, steps);
    };
    r.Option = DevOptionRoutine(kAlgoAT25DF);
    return r;
}

}  // namespace fennick
