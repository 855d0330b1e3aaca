#include "algo/serial/sst26.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>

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
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "engine/sel_input.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kCmdReadCr = 0x35;
constexpr std::uint8_t kCmdGlobalUnlock = 0x98;
constexpr std::uint8_t kCmdSecIdRead = 0x88;
constexpr std::uint8_t kCmdSecIdProgram = 0xA5;
constexpr std::uint8_t kCmdSecIdLock = 0x85;
constexpr std::uint8_t kCmdLockDown = 0xE8;
constexpr std::uint8_t kCmdQpiEnter = 0x38;
constexpr std::uint8_t kCmdQpiExit = 0xFF;
constexpr std::uint8_t kCmdQpiId = 0xAF;
constexpr std::uint8_t kCmdFastRead = 0x0B;
constexpr std::uint32_t kSecIdSize = 2048;
constexpr std::uint32_t kSecIdFactory = 8;  // the factory identifier, never written

// The wire, which follows the chip into QPI.
QpiPort& Wire() {
    static QpiPort port([]() -> FlashPort& { return SpiPort(); });
    return port;
}
FlashPort& Port() { return Wire(); }

// Feature word (family field B).
struct Features {
    bool config, secId, lockout, lockDown;
};
Features FeaturesOf(std::uint32_t b) {
    return {((b >> 4) & 0xF) != 0, ((b >> 12) & 0xF) != 0, ((b >> 16) & 0xF) != 0, ((b >> 20) & 0xF) != 0};
}

struct Areas {
    int config = -1, secId = -1, lockout = -1, lockDown = -1;
};
Areas AreasOf(const Features& f) {
    Areas a;
    int next = 1;
    if (f.config) a.config = next++;
    if (f.secId) a.secId = next++;
    if (f.lockout) a.lockout = next++;
    if (f.lockDown) a.lockDown = next++;
    return a;
}
std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

Features Feat;
Areas Area;
std::uint32_t ProgramTime = 0, EraseTime = 0;
bool Quad = false;
std::uint8_t Sr = 0, Cr = 0;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

void SetUp() {
    Feat = FeaturesOf(CurDev.UesAddr);
    Area = AreasOf(Feat);
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 2;
    if (!HwBusEngine) ProgramTime = std::max<std::uint32_t>(ProgramTime, 3000);
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 1000;
    Quad = DevNameHas("Quad_IO");
    std::vector<std::string> names{"Flash"};
    if (Feat.config) names.emplace_back("Configuration Register");
    if (Feat.secId)
        names.push_back(fmt::sprintf("Security ID (OTP) (Size:0x%X, 0x%X-0x%X)", kSecIdSize, CurDev.Size,
                                     CurDev.Size + kSecIdSize - 1));
    if (Feat.lockout) names.emplace_back("Lockout Security ID");
    if (Feat.lockDown) names.emplace_back("Write Lock-Down Register (OTP)");
    SetFlashAreas(names);
}

std::uint8_t CrMask() { return DevNameHas("SST26WF064C") ? 0xC0 : 0x80; }

int Prepare(int op) {
    FlashPort& port = Port();
    SetUp();
    DbgPrintf("__S26VFxY2");
    SpiDefaults();
    spi.VlimitPullUpDown = 0;
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    HwFunc.DelayMs(1);
    int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    if (Feat.config) {
        if ((v = ReadReg(port, kCmdReadCr)) < 0) return kFailure;
        Cr = static_cast<std::uint8_t>(v);
    }
    if (op == kSfIdentify) {
        DbgPrintf("**SR:%02X SEC(bit5):Security ID status", Sr);
        if (Sr & 0x20) LogPrintf("-Security ID space locked!");
        if (Feat.config) {
            DbgPrintf("**CR:%02X WPEN(bit7) BPNV(bit3)", Cr);
            if ((Cr & 0x08) == 0) LogPrintf("-Any block has been permanently locked!");
        }
    }
    return kSuccess;
}

void SlowClock(int on) {
    spi.DivClk = static_cast<std::uint8_t>(on);
    if (HwBusEngine) HwFunc.WrReg(busreg::kClockDiv, on);
}

// QPI around the main array of the "Quad_IO" rows.
int QuadOn(bool program) {
    if (!Quad) return kSuccess;
    if (program) SlowClock(1);
    return EnterQpi(Wire(), kCmdQpiEnter);
}
void QuadOff() { LeaveQpi(Wire(), kCmdQpiExit); }

int GlobalUnlock(int) {
    if (SendCmd(Port(), kSpiWriteEnable) != kSuccess) return kFailure;
    return SendCmd(Port(), kCmdGlobalUnlock);
}

int ReadFlash(int type) {
    QuadOn(false);
    MainRead how;
    if (Wire().qpi) {
        how.cmd = kCmdFastRead;
        how.dummyBytes = 1;
    }
    const int r = ReadMainArray(Port(), how, type, LastCell());
    QuadOff();
    return r;
}

int ProgramFlash(int) {
    QuadOn(true);
    MainProgram how;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = ProgramTime;
    const int r = ProgramMainArray(Port(), how, LastCell());
    QuadOff();
    return r;
}

int EraseFlash(int) { return ChipEraseWait(Port(), kSpiChipErase, EraseTime); }

int Config(int op, int type) {
    if (op == kSfProgram) {
        const std::array<std::uint8_t, 2> b{0x00, svSST26Config.Get()};
        return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, 25));
    }
    std::uint8_t v = svSST26Config.Get();
    const int r = CmpRegByte(Cr, v, CrMask(), type);
    svSST26Config.Set(v);
    return r;
}

// The security ID moves with 2-byte addresses.
int SecurityId(int op, int type) {
    FlashPort& port = Port();
    if (op == kSfProgram) {
        const auto head = ExtraBytes(CurDev.Size, 16);
        DbgPrintf("SecID %02X %02X %02X %02X %02X %02X %02X %02X ...", head[0], head[1], head[2], head[3], head[4],
                  head[5], head[6], head[7]);
        return ProgramSecIdPages(port, kCmdSecIdProgram, kSecIdSize, kSecIdFactory, ProgramTime);
    }
    std::vector<std::uint8_t> data(kSecIdSize);
    SpiFrame f;
    f.cmd = kCmdSecIdRead;
    f.addrBytes = 2;
    f.dummyBytes = 1;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    DbgPrintf("SecID %02X %02X %02X %02X %02X %02X %02X %02X ...", data[0], data[1], data[2], data[3], data[4],
              data[5], data[6], data[7]);
    if (type == 2) return CheckExtraBytes(CurDev.Size, data, type);
    return CheckExtraBytes(CurDev.Size + kSecIdFactory, std::span(data).subspan(kSecIdFactory), type);
}

int Lockout(int) {
    if (SendCmd(Port(), kSpiWriteEnable) != kSuccess || SendCmd(Port(), kCmdSecIdLock) != kSuccess) return kFailure;
    return WaitResult(Port().WaitReady(10, false));
}

int LockDown(int) {
    bool ok = false;
    const int count = svSST26LockBits.Get();
    const auto bytes = LockDownBytes(svPtStr.Get(), count, ok);
    if (!ok) {
        LogPrintf("Wrong lock-down selection: %s", svPtStr.Get());
        return kFailure;
    }
    return WaitResult(WriteRegWait(Port(), kCmdLockDown, bytes, 100));
}

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    struct Off {
        ~Off() { Wire().qpi = false; }
    } off;
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device table --------------------------------------------------------------

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t lockBits;
    std::uint16_t eraseA;
};
// clang-format off
constexpr Dev kDevices[] = {
    {"SST26VF016B", 2 * M, 0x2641, 48, 1}, {"SST26VF016B(Quad_IO)", 2 * M, 0x2641, 48, 1},
    {"SST26VF016BA", 2 * M, 0x2641, 48, 1}, {"SST26VF016BA(Quad_IO)", 2 * M, 0x2641, 48, 1},
    {"SST26VF032B", 4 * M, 0x2642, 80, 1}, {"SST26VF032B(Quad_IO)", 4 * M, 0x2642, 80, 1},
    {"SST26VF032BA", 4 * M, 0x2642, 80, 1}, {"SST26VF032BA(Quad_IO)", 4 * M, 0x2642, 80, 1},
    {"SST26VF064B", 8 * M, 0x2643, 144, 1}, {"SST26VF064B(Quad_IO)", 8 * M, 0x2643, 144, 1},
    {"SST26VF064BA", 8 * M, 0x2643, 144, 1}, {"SST26VF064BA(Quad_IO)", 8 * M, 0x2643, 144, 1},
    {"SST26WF040B", 512 * K, 0x2654, 24, 1}, {"SST26WF040BA", 512 * K, 0x2654, 24, 1},
    {"SST26WF080B", 1 * M, 0x2658, 32, 1}, {"SST26WF080BA", 1 * M, 0x2658, 32, 1},
    {"SST26WF016B", 2 * M, 0x2651, 48, 1}, {"SST26WF016BA", 2 * M, 0x2651, 48, 1},
    {"SST26WF064C", 8 * M, 0x2653, 144, 1},
};
// clang-format on
constexpr std::uint32_t kFeatureWord = 0x111010;

}  // namespace

std::vector<std::uint8_t> LockDownBytes(std::string_view text, int count, bool& ok) {
    ok = false;
    if (count <= 0 || count % 8 != 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count / 8), 0);
    ok = true;
    if (text.empty()) return bytes;
    CSelInput sel;
    if (sel.Parse(text, count) != 1) {
        ok = false;
        return {};
    }
    for (int i = 0; i < count; ++i)
        if (sel.Selected(i)) bytes[static_cast<std::size_t>(count / 8 - 1 - i / 8)] |= static_cast<std::uint8_t>(1u << (i % 8));
    return bytes;
}

void RegDevS26VFx(cSelDevSetup& setup) {
    for (const Dev& d : kDevices) {
        const std::string name = d.name;
        const bool quad = name.find("Quad_IO") != std::string::npos;
        const bool wf = name.starts_with("SST26WF");
        SpiRow row;
        row.Mfg = 32;
        row.Name = d.name;
        // SubAlgo 1 only marks a row with option areas (a row with 0 gets no
        // Option command); the family reads no SubAlgo.
        row.AlgoWord = kAlgoSST26 | 1u << 16;
        row.Size = d.size;
        row.PageMfgId = 256u | 0xBFu << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(wf ? 180 : (quad ? 250 : 300)) << 16;
        row.Tpwp = 1500;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = kFeatureWord;
        row.UesLen = d.lockBits;
        row.Variants = 0x103;
        setup.AddSpi(row);
    }
}

void Init_S26VFxY2_434(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask434, [] {
        svSST26Config.Set(0);
        svPtStr.Set("");
        svSST26LockBits.Set(static_cast<std::uint16_t>(std::max(CurDev.UesLen, 0)));
    });
}

AlgoRecord SST26Record() {
    AlgoRecord r;
    r.ReadId = [] {
        // The identifier is read in single-bit mode (0xAF would be its QPI form).
        return RunIdentify(Port(), Prepare, kSfIdentify, [] { return ReadJedecIds(Port()); });
    };
    r.Read = [](int type) {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, ReadFlash},
                                          {Bit(Area.config), [](int t) { return Config(kSfRead, t); }},
                                          {Bit(Area.secId), [](int t) { return SecurityId(kSfRead, t); }}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        SetUp();
        const std::vector<AreaStep> steps{{0xFFFF, GlobalUnlock},
                                          {kAreaFlash, ProgramFlash},
                                          {Bit(Area.config), [](int) { return Config(kSfProgram, 0); }},
                                          {Bit(Area.secId), [](int) { return SecurityId(kSfProgram, 0); }},
                                          {Bit(Area.lockout), Lockout},
                                          {Bit(Area.lockDown), LockDown}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        const std::vector<AreaStep> steps{{kAreaFlash, GlobalUnlock}, {kAreaFlash, EraseFlash}};
        return RunFlashOnly(Port(), Prepare, kSfProgram, steps);
    };
    r.Option = DevOptionRoutine(kAlgoSST26);
    return r;
}

}  // namespace fennick
