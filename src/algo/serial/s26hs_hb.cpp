#include "algo/serial/s26hs_hb.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_record.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/hyperbus.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgCypress = 9;
constexpr std::uint32_t kPageWords = 256;
constexpr std::uint32_t kSectorWords = 0x20000;
constexpr std::uint16_t kExtWords = 512, kExtFactory = 16;
constexpr std::uint16_t kLatency = 15, kLatencyCfrErase = 19;
constexpr std::uint32_t kEraseUnit = 3000;
constexpr std::uint32_t kRegPoll = 500;
constexpr std::uint32_t kIdAddr = 2048;
constexpr std::uint16_t kStatusNotErased = 0x20;

// Commands after the unlock cycles.
constexpr int kEfx = 0x16, kPorRead = 0x3C, kPorProgram = 0x34, kAtb = 0x14, kAsp = 0x40, kPwd = 0x60, kSecv = 0x15;
constexpr int kSecure = 0x88, kEvalErase = 0x33, kStatusRead = 0x70, kStatusClear = 0x71;
constexpr int kCfr1Read = 0xC6, kCfr2Read = 0xCA, kCfr1vRead = 0xC7, kCfr2vRead = 0xC9;
constexpr int kCfr1vLoad = 0x38, kCfr2vLoad = 0x3A, kCfr1Program = 0x39, kCfr2Program = 0x3B;
constexpr int kWordProgram = 0xA0;
constexpr std::uint32_t kUnlock1 = 0x555;

struct Dev {
    const char* name;
    std::uint32_t words;  // 16-bit words
    std::uint16_t devId, vcc, eraseA;
};
// clang-format off
constexpr Dev kDevs[] = {
    {"S26HS256TxxBxx00x(HyperBus)", 0x1000000, 0x7B19, 190, 101},
    {"S26HS512TxxBxx00x(HyperBus)", 0x2000000, 0x7B1A, 190, 201},
    {"S26HS01GTxxBxx00x(HyperBus)", 0x4000000, 0x7B1B, 190, 398},
    {"S26HL256TxxBxx00x(HyperBus)", 0x1000000, 0x6A19, 280, 101},
    {"S26HL512TxxBxx00x(HyperBus)", 0x2000000, 0x6A1A, 280, 201},
    {"S26HL01GTxxBxx00x(HyperBus)", 0x4000000, 0x6A1B, 280, 398},
};
// clang-format on
constexpr std::uint32_t kSectorEraseB = 0x305, kFieldC = 42;
// The 24-ball adapter package whose HyperBus supply pins the package table
// does not give yet: the part is refused before any supply is switched on.
constexpr std::uint64_t kBga = 1ull << 12;

// Non-volatile registers: the word each holds, its option and the bits a
// verify compares.
struct Reg {
    const char* name;
    SvSlot option;
    std::uint64_t factory, cmpMask;
};
// clang-format off
const Reg kCfr1{"CFR1N", Slot(svS26HBCfr1n), 0xDEBF, 0xFFF7};
const Reg kCfr2{"CFR2N", Slot(svS26HBCfr2n), 0xFFDF, 0x00F5};
const std::array<Reg, 5> kEfxRegs{{
    {"EFX0O", Slot(svS26HBEfx[0]), 0xFFFF, 0x0003}, {"EFX1O", Slot(svS26HBEfx[1]), 0xFFFF, 0x07FF},
    {"EFX2O", Slot(svS26HBEfx[2]), 0xFFFF, 0x07FF}, {"EFX3O", Slot(svS26HBEfx[3]), 0xFFFF, 0x07FF},
    {"EFX4O", Slot(svS26HBEfx[4]), 0xFFFF, 0x07FF},
}};
const Reg kPor{" PORN", Slot(svS26HBPor), 0xFFFF, 0xFFFF};
const Reg kAtbReg{" ATBN", Slot(svS26HBAutoBoot), 0, 0xFFFFFFFF};
const Reg kAspReg{" ASPO", Slot(svS26HBAsp), 0xFFFF, 0xFFFF};
const Reg kPwdReg{" PWDO", Slot(svS26HBPassword), ~0ull, ~0ull};
// clang-format on

// What the set-up read from the chip.
struct ChipRegs {
    std::uint16_t cfr1 = 0, cfr2 = 0, por = 0, asp = 0;
    std::array<std::uint16_t, 5> efx{};
    std::uint32_t atb = 0, secv = 0;
    std::uint64_t pwd = 0;
};
ChipRegs Chip;

bool Hs() { return !DevNameHas("S26HL"); }

void SetUp() {
    hb.Tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    hb.Tera = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    hb.TeraSec = CurDev.UesAddr * 4;
    hb.TeraAux = static_cast<std::uint32_t>(std::max(CurDev.UesLen, 0)) * 3;
    hb.SecSize = kSectorWords;
    hb.SecCount = CurDev.Size / kSectorWords;
    hb.ExtMemory = kExtWords;
    hb.DivClk = 1;
    hb.VlimitPullUpDown = 1;
    hb.VlimitOffset = 0;
    hb.DoubleVcc = Hs() ? 1 : 0;
    hb.VccOverride = 0;
    hb.Latency = kLatency;
    const std::vector<std::string> names{
        "Flash",
        fmt::sprintf("Secure Silicon Memory (OTP) 0x%X-0x%X", CurDev.Size + kExtFactory, CurDev.Size + kExtWords - 1),
        "Configuration Registers",
        "EnduraFlex Architecture Selection Registers (OTP)",
        "POR Timer (OTP)",
        "AutoBoot Register",
        "Advanced Sector Protection Register (OTP)",
        "Password Register (OTP)"};
    SetFlashAreas(names);
}

int Words(int cmd, int n, std::vector<std::uint16_t>& out) {
    if (!hb.CmdRd(cmd, 0, n)) return kFailure;
    out.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = hb.Word(k);
    return kSuccess;
}

int ReadRegisters() {
    std::vector<std::uint16_t> w;
    if (Words(kCfr1Read, 1, w) != kSuccess) return kFailure;
    Chip.cfr1 = w[0];
    if (Words(kCfr2Read, 1, w) != kSuccess) return kFailure;
    Chip.cfr2 = w[0];
    if (Words(kEfx, 5, w) != kSuccess) return kFailure;
    for (std::size_t k = 0; k < 5; ++k) Chip.efx[k] = static_cast<std::uint16_t>(w[k] & (k == 0 ? 0x3 : 0x7FF));
    hb.Reset();
    if (Words(kPorRead, 1, w) != kSuccess) return kFailure;
    Chip.por = w[0];
    if (Words(kAtb, 2, w) != kSuccess) return kFailure;
    Chip.atb = static_cast<std::uint32_t>(w[0]) | static_cast<std::uint32_t>(w[1]) << 16;
    hb.Reset();
    if (Words(kAsp, 1, w) != kSuccess) return kFailure;
    Chip.asp = w[0];
    hb.Reset();
    if (Words(kPwd, 4, w) != kSuccess) return kFailure;
    Chip.pwd = 0;
    for (int k = 0; k < 4; ++k) Chip.pwd |= static_cast<std::uint64_t>(w[static_cast<std::size_t>(k)]) << (16 * k);
    hb.Reset();
    hb.Cmd(kSecv);
    hb.WrWord(0, kWordProgram);
    hb.WrWord(0, 0x5D);
    HwFunc.Delay(60);
    if (!hb.RdAt(0, 2)) return kFailure;
    Chip.secv = static_cast<std::uint32_t>(hb.Word(0)) | static_cast<std::uint32_t>(hb.Word(1)) << 16;
    hb.Reset();
    return kSuccess;
}

void LogRegisters() {
    DbgPrintf("CFR1N:0x%04X", Chip.cfr1);
    DbgPrintf("CFR2N:0x%04X", Chip.cfr2);
    DbgPrintf("EFX0O:0x%X", Chip.efx[0]);
    for (int k = 1; k < 5; ++k) DbgPrintf("EFX%dO:0x%03X", k, Chip.efx[static_cast<std::size_t>(k)]);
    DbgPrintf(" PORN:0x%04X", Chip.por);
    DbgPrintf(" ATBN:0x%08X", Chip.atb);
    DbgPrintf(" ASPO:0x%04X", Chip.asp);
    DbgPrintf(" PWDO:%s", kPasswordNotShown);
    DbgPrintf(" SECV:0x%08X", Chip.secv);
}

bool AreaOn(int bit) { return (PrcStr.Mask & AreaBit(bit)) != 0; }

int Prepare(int op) {
    DbgPrintf("__S26HS_HBY2_543");
    SetUp();
    DbgPrintf(" hb.Tpwp:%d us", hb.Tpwp);
    DbgPrintf(" hb.ExtMemory:0x%x", hb.ExtMemory);
    if (!hb.Init(op)) return kFailure;
    hb.SetPinMap();
    hb.SetPollTime(hb.Tpwp);
    HwFunc.DelayMs(150);
    hb.ResetWait(1);
    if (ReadRegisters() != kSuccess) return kFailure;
    if (op == kSfProgram && AreaOn(2)) {
        const auto want1 = static_cast<std::uint16_t>(svS26HBCfr1n.Get()), want2 = svS26HBCfr2n.Get();
        // Programming only clears bits: a bit wanted back needs the erase.
        if ((want1 & ~Chip.cfr1) != 0 || (want2 & ~Chip.cfr2) != 0) {
            DbgPrintf("***Erase CFRx");
            hb.Latency = kLatencyCfrErase;
            hb.CmdC8();
            if (hb.WaitReady(1000, 0, 1) != 1) return kFailure;
        }
    }
    hb.Latency = kLatency;
    hb.Cmd(kCfr1vLoad);
    hb.WrWord(0, Hs() ? 0x9FBF : 0x8FBF);
    HwFunc.DelayMs(1);
    hb.Cmd(kCfr2vLoad);
    hb.WrWord(0, Hs() ? 0xFFDE : 0xFFDF);
    HwFunc.DelayMs(1);
    std::vector<std::uint16_t> w;
    if (Words(kCfr1vRead, 1, w) == kSuccess) DbgPrintf("*RDVCR1_4_0:0x%04X", w[0]);
    if (Words(kCfr2vRead, 1, w) == kSuccess) DbgPrintf("*RDVCR2_4_0:0x%04X", w[0]);
    if (ReadRegisters() != kSuccess) return kFailure;
    if (op == kSfIdentify) LogRegisters();
    return kSuccess;
}

// Runs the set-up and the selected steps with the device powered down on
// every exit.
int Run(int op, const std::vector<AreaStep>& steps, int type) {
    HbPowerScope power;
    int r = Prepare(op);
    if (r != kSuccess) return r;
    for (const AreaStep& s : steps) {
        if ((PrcStr.Mask & s.areas) == 0) continue;
        r = s.run(type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// --- Areas ----------------------------------------------------------------------

int ReadFlash(int type) {
    const auto page = [] {
        if (!hb.RdAt(OpState.CurAddr, CurPageCells())) return -1;
        const auto bytes = hb.Bytes(CurPageCells());
        std::copy(bytes.begin(), bytes.end(), CmpBuf.begin());
        return 1;
    };
    return RdLoopChunk16(page, type);
}

// The page loop splits the range at the 256-word pages of the write buffer:
// a range that starts or ends inside a page sends only its own words.
int ProgramFlash(int) {
    return PgmLoopChunk16([] { return hb.PgmBuffer() ? 1 : -1; });
}

int EraseFlash(int) {
    const std::uint32_t sectors = CurDev.Size / kSectorWords;
    for (std::uint32_t n = 0; n < sectors; ++n) {
        const int p = ProgressAbort95(static_cast<int>(n * 100 / std::max<std::uint32_t>(sectors, 1)));
        if (p == kUserBreak) return kUserBreak;
        const std::uint32_t at = n * kSectorWords;
        hb.CmdUnlock(at | kUnlock1, kEvalErase);
        if (hb.WaitReady(20, 0, 0) != 1) return kFailure;
        const int status = hb.ReadStatus();
        if (status < 0) return kFailure;
        DbgPrintf("Erase Addr:0x%X STATUS:0x%04x", at, status);
        hb.WrWord(kUnlock1, kStatusClear);
        if ((status & kStatusNotErased) == 0) continue;
        if (hb.EraseSector(at, hb.TeraSec) != 1) return kFailure;
    }
    return kSuccess;
}

// The 16-bit data step over words of the buffer at a device word address.
int CheckWords(std::uint32_t wordAddr, std::span<const std::uint16_t> words, int type) {
    auto& s = OpState;
    const std::uint32_t byte = wordAddr * 2;
    SetBufPage(byte / 65536 * 65536);
    s.Cur = static_cast<int>((byte % 65536) / 2);
    const int inc = s.BuffInc;
    s.BuffInc = 1;
    const int r = BlkRdVfyBuf16(type, words);
    s.BuffInc = inc;
    return r;
}

std::uint16_t BufferWord(std::uint32_t wordAddr) {
    return static_cast<std::uint16_t>(GetBufByte(wordAddr * 2) | GetBufByte(wordAddr * 2 + 1) << 8);
}

int ReadSecure(int type) {
    hb.Cmd(kSecure);
    const bool ok = hb.RdAt(0, kExtWords) != nullptr;
    std::vector<std::uint16_t> words(kExtWords);
    for (int k = 0; ok && k < kExtWords; ++k) words[static_cast<std::size_t>(k)] = hb.Word(k);
    hb.Reset();
    if (!ok) return kFailure;
    // The factory words at the head are stored by a read, never compared.
    if (type == 2) return CheckWords(CurDev.Size, words, type);
    return CheckWords(CurDev.Size + kExtFactory, std::span(words).subspan(kExtFactory), type);
}

int ProgramSecure(int) {
    hb.Cmd(kSecure);
    int r = kSuccess;
    for (std::uint16_t k = kExtFactory; k < kExtWords && r == kSuccess; ++k) {
        const std::uint16_t w = BufferWord(CurDev.Size + k);
        if (w == 0xFFFF) continue;
        hb.PgmWord(k, w);
        r = hb.WaitReady(kRegPoll, 0, 0) == 1 ? kSuccess : kFailure;
    }
    hb.Reset();
    return r;
}

int Compare(const Reg& reg, std::uint64_t chip, int width, int type) {
    std::uint64_t option = reg.option.Get();
    const int r = CmpRegValue(chip, option, reg.cmpMask, width, type);
    if (type == 2) reg.option.Set(option);
    return r;
}

int ReadRegs(int type, int area) {
    int r = kSuccess;
    switch (area) {
        case 2:
            r = Compare(kCfr1, Chip.cfr1, 2, type);
            if (r == kSuccess) r = Compare(kCfr2, Chip.cfr2, 2, type);
            break;
        case 3:
            for (std::size_t k = 0; k < 5 && r == kSuccess; ++k) r = Compare(kEfxRegs[k], Chip.efx[k], 2, type);
            break;
        case 4:
            r = Compare(kPor, Chip.por, 2, type);
            break;
        case 5:
            r = Compare(kAtbReg, Chip.atb, 4, type);
            break;
        case 6:
            r = Compare(kAspReg, Chip.asp, 2, type);
            break;
        default:
            r = Compare(kPwdReg, Chip.pwd, 8, type);
            break;
    }
    return r;
}

// One-time words inside a register space: 0xA0 and the word at its index.
int ProgramSpace(int cmd, std::span<const std::uint16_t> words) {
    hb.Cmd(cmd);
    int r = kSuccess;
    for (std::size_t k = 0; k < words.size() && r == kSuccess; ++k) {
        hb.WrWord(0, kWordProgram);
        hb.WrWord(static_cast<std::uint32_t>(k), words[k]);
        r = hb.WaitReady(kRegPoll, 0, 0) == 1 ? kSuccess : kFailure;
    }
    hb.Reset();
    return r;
}

int ProgramWordCmd(int cmd, std::uint16_t w) {
    hb.Cmd(cmd);
    hb.WrWord(0, w);
    return hb.WaitReady(kRegPoll, 0, 0) == 1 ? kSuccess : kFailure;
}

int ProgramRegs(int area) {
    switch (area) {
        case 2:
            if (ProgramWordCmd(kCfr1Program, static_cast<std::uint16_t>(svS26HBCfr1n.Get())) != kSuccess)
                return kFailure;
            return ProgramWordCmd(kCfr2Program, svS26HBCfr2n.Get());
        case 3: {
            std::array<std::uint16_t, 5> w{};
            for (std::uint32_t k = 0; k < 5; ++k) w[k] = svS26HBEfx[k].Get();
            return ProgramSpace(kEfx, w);
        }
        case 4:
            return ProgramWordCmd(kPorProgram, svS26HBPor.Get());
        case 5: {
            const std::uint32_t v = svS26HBAutoBoot.Get();
            const std::array<std::uint16_t, 2> w{static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
            return ProgramSpace(kAtb, w);
        }
        case 6: {
            const std::array<std::uint16_t, 1> w{svS26HBAsp.Get()};
            return ProgramSpace(kAsp, w);
        }
        default: {
            const std::uint64_t v = svS26HBPassword.Get();
            std::array<std::uint16_t, 4> w{};
            for (int k = 0; k < 4; ++k) w[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(v >> (16 * k));
            return ProgramSpace(kPwd, w);
        }
    }
}

std::vector<AreaStep> ReadSteps() {
    std::vector<AreaStep> s{{kAreaFlash, ReadFlash}, {AreaBit(1), ReadSecure}};
    for (int a = 2; a <= 7; ++a) s.push_back({AreaBit(a), [a](int type) { return ReadRegs(type, a); }});
    return s;
}

std::vector<AreaStep> ProgramSteps() {
    std::vector<AreaStep> s{{kAreaFlash, ProgramFlash}, {AreaBit(1), ProgramSecure}};
    // The configuration registers go last, after every one-time register.
    for (int a : {3, 4, 5, 6, 7, 2}) s.push_back({AreaBit(a), [a](int) { return ProgramRegs(a); }});
    return s;
}

int ReadId() {
    HbPowerScope power;
    if (Prepare(kSfIdentify) != kSuccess) return kFailure;
    if (hb.ReadId(kIdAddr, 16) != 1) return kFailure;
    hb.RdAt(0, static_cast<int>(kPageWords));
    return kSuccess;
}

}  // namespace

void RegDevS26HS_HB(cSelDevSetup& setup) {
    for (const Dev& d : kDevs) {
        SpiRow row;
        row.Mfg = kMfgCypress;
        row.Name = d.name;
        row.AlgoWord = kAlgoS26HSHb | 1u << 16;
        row.Size = d.words;
        row.PageMfgId = kPageWords | 0x34u << 16;
        row.DevIdVcc = d.devId | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = 680;
        row.FuseRowLen = d.eraseA;
        row.UesAddr = kSectorEraseB;
        row.UesLen = kFieldC;
        row.BusEngine = 1;
        row.Variants = kBga;
        setup.AddSpi(row);
    }
}

void Init_S26HS_HBY2_543(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask543, [] {
        for (const Reg* r : {&kCfr1, &kCfr2, &kPor, &kAtbReg, &kAspReg, &kPwdReg}) r->option.Set(r->factory);
        for (const Reg& r : kEfxRegs) r.option.Set(r.factory);
    });
}

AlgoRecord S26HSHbRecord() {
    return FlashFamilyRecord(kAlgoS26HSHb, ReadId, [](int op, int type) {
        return op == kSfRead      ? Run(kSfRead, ReadSteps(), type)
               : op == kSfProgram ? Run(kSfProgram, ProgramSteps(), 0)
                                  : Run(kSfErase, {{kAreaFlash, EraseFlash}}, 0);
    });
}

}  // namespace fennick
