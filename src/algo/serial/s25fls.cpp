#include "algo/serial/s25fls.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "algo/serial/any_register.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/flash_record.h"
#include "algo/serial/quad_bit_array.h"
#include "algo/serial/secure_silicon.h"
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
#include "engine/sel_input.h"

namespace fennick {
namespace {

constexpr std::uint32_t M = 1024 * 1024, k16M = 16 * M;
constexpr std::uint8_t kMfgSpansion = 100, kMfgCypress = 9;

constexpr std::uint8_t kSpiReadSr2 = 0x07, kSpiReadCr1 = 0x35;
constexpr std::uint8_t kAbRead = 0x14, kAbWrite = 0x15, kAspRead = 0x2B, kAspProgram = 0x2F;
constexpr std::uint8_t kPwdRead = 0xE7, kPwdProgram = 0xE8, kDlpRead = 0x41, kDlpProgram = 0x43;
constexpr std::uint8_t kPpbRead = 0xE2, kPpbProgram = 0xE3, kPpbEraseAll = 0xE4;
constexpr std::uint8_t kBankWrite = 0x17;
constexpr std::uint8_t kCr1Quad = 0x02, kCr1Tbparm = 0x04;
constexpr std::uint8_t kLockBits = 0x1C;
constexpr std::uint32_t kOtpSize = 1024, kOtpFactory = 32;
constexpr std::uint32_t kRegTime = 2000, kPpbTime = 100, kPpbEraseTime = 500;
constexpr std::uint32_t kEraseUnit = 3000;

// clang-format off
constexpr SectorRun kLayouts[11][3] = {
    {},
    {{256, 64}},             // 1 uniform
    {{64, 255}, {4, 16}},    // 2 top parameter sectors
    {{4, 16}, {64, 255}},    // 3 bottom
    {{256, 64}},             // 4
    {{64, 254}, {4, 32}},    // 5
    {{4, 32}, {64, 254}},    // 6
    {{256, 128}},            // 7
    {{64, 510}, {4, 32}},    // 8
    {{4, 32}, {64, 510}},    // 9
    {{256, 256}},            // 10
};
// clang-format on

struct Dev {
    const char* name;
    std::uint32_t size, page;
    std::uint16_t devId, tpwp, eraseA, fieldB, fieldC;
    std::uint8_t layout;
};
constexpr Dev kDevs[] = {
    {"S25FL127S", 16 * M, 512, 0x2018, 640, 33, 520, 130, 1},
    {"S25FL128S", 16 * M, 256, 0x2018, 340, 33, 520, 130, 4},
    {"S25FL256S", 32 * M, 256, 0x0219, 340, 66, 520, 130, 7},
    {"S25FL512S", 64 * M, 512, 0x0220, 340, 103, 520, 520, 10},
};
constexpr std::uint64_t kVariants = 0x503;  // DIP8, SOIC8, WSON8 and SOIC16

// --- State of one operation --------------------------------------------------------

FlashPort* TestPort = nullptr;
FlashPort& Port() { return TestPort ? *TestPort : SpiPort(); }

struct Regs {
    std::uint8_t sr1 = 0, sr2 = 0, cr1 = 0, dlp = 0;
    std::uint32_t ab = 0;
    std::uint16_t asp = 0;
    std::uint64_t pwd = 0;
};
Regs Chip;
int SectorIdx = -1;  // layout row found from the parameter table, -1 none
int Bank = -1;
bool Quad = false;
std::uint32_t EraseTime = 0, ProgramTime = 0;

bool Is127() { return DevNameHas("S25FL127S"); }

void SetUp() {
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * kEraseUnit;
    spi.TeraSec = CurDev.UesAddr * 4;  // sector erase; not waited on by the family
    spi.TeraAux = static_cast<std::uint32_t>(std::max(CurDev.UesLen, 0)) * 3;
    spi.DivClk = 0;
    spi.ExtSize = kOtpSize;
    const std::vector<std::string> names{
        "Flash",
        "Status Register && Configuration Register",
        fmt::sprintf("Secure Silicon Memory (OTP) 0x%X-0x%X", CurDev.Size + kOtpFactory, CurDev.Size + kOtpSize - 1),
        "AutoBoot Register",
        "Advanced Sector Protection Register (OTP)",
        "Password Register (OTP)",
        "Persistent Protection Bits",
        "Data Learning Register (OTP)"};
    SetFlashAreas(names);
}

int ReadN(std::uint8_t cmd, std::span<std::uint8_t> b) { return ReadBytes(Port(), cmd, b); }
std::uint64_t Le(std::span<const std::uint8_t> b) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < b.size(); ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return v;
}

int WriteWait(std::uint8_t cmd, std::span<const std::uint8_t> bytes, std::uint32_t time) {
    const int r = WriteRegWait(Port(), cmd, bytes, time);
    return r == kSuccess ? kSuccess : (r == kUserBreak || r == kWaitBreak ? kUserBreak : kFailure);
}

// The sectors of the part as found: (address, size) in order from 0.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Sectors() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint32_t at = 0;
    for (const SectorRun& r : S25FLSLayout(SectorIdx))
        for (std::uint32_t k = 0; k < r.count; ++k, at += r.kb * 1024) out.emplace_back(at, r.kb * 1024);
    return out;
}

int PpbProtected(std::uint32_t addr) {
    std::array<std::uint8_t, 1> b{};
    SpiFrame f;
    f.cmd = kPpbRead;
    f.addrBytes = 4;
    f.addr = addr;
    f.in = b;
    if (Port().Transfer(f) != kSuccess) return -1;
    return b[0] == 0 ? 1 : 0;  // 0: protected
}

// The protected sectors, or an error when the layout is not known.
int ReadPpb(std::vector<int>& marked) {
    marked.clear();
    if (SectorIdx < 0) return kFailure;
    const auto sectors = Sectors();
    for (std::size_t n = 0; n < sectors.size(); ++n) {
        const int p = PpbProtected(sectors[n].first);
        if (p < 0) return kFailure;
        if (p == 1) {
            DbgPrintf("PPB READ(Protected) no:%3d addr:0x%07X size:0x%X data:0x%02X", static_cast<int>(n),
                      sectors[n].first, sectors[n].second, 0);
            marked.push_back(static_cast<int>(n));
        }
    }
    return kSuccess;
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("__S25FLxxxY2_540");
    spi.VlimitOffset = 0;
    spi.VlimitPullUpDown = 0;
    spi.DoubleVcc = 0;
    Quad = (op == kSfProgram || op == kSfRead) && DevNameHas("Quad_IO");
    Bank = -1;
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    if (ReadReg(port, kSpiReadStatus) < 0) return kFailure;  // the first answer is dropped
    std::array<std::uint8_t, 8> b{};
    int v;
    if ((v = ReadReg(port, kSpiReadStatus)) < 0) return kFailure;
    Chip.sr1 = static_cast<std::uint8_t>(v);
    if ((v = ReadReg(port, kSpiReadSr2)) < 0) return kFailure;
    Chip.sr2 = static_cast<std::uint8_t>(v);
    if ((v = ReadReg(port, kSpiReadCr1)) < 0) return kFailure;
    Chip.cr1 = static_cast<std::uint8_t>(v);
    if (ReadN(kAbRead, std::span(b).first(4)) != kSuccess) return kFailure;
    Chip.ab = static_cast<std::uint32_t>(Le(std::span(b).first(4)));
    if (ReadN(kAspRead, std::span(b).first(2)) != kSuccess) return kFailure;
    Chip.asp = static_cast<std::uint16_t>(Le(std::span(b).first(2)));
    if (ReadN(kPwdRead, b) != kSuccess) return kFailure;
    Chip.pwd = Le(b);
    if ((v = ReadReg(port, kDlpRead)) < 0) return kFailure;
    Chip.dlp = static_cast<std::uint8_t>(v);
    DbgPrintf("** SR1:0x%02X", Chip.sr1);
    DbgPrintf("** SR2:0x%02X", Chip.sr2);
    DbgPrintf("** CR1:0x%02X", Chip.cr1);
    DbgPrintf("**ABRD:0x%08X", Chip.ab);
    DbgPrintf("**ASPR:0x%04X", Chip.asp);
    DbgPrintf("** PASS:%s", kPasswordNotShown);
    DbgPrintf("**NVDLP:0x%02X", Chip.dlp);

    if (ReadN(kSpiJedecId, spi.CFI) != kSuccess) return kFailure;
    const int pageCode = spi.CFI[0x2A] | spi.CFI[0x2B] << 8;
    if (op == kSfIdentify) {
        DbgPrintf("(U16 *)(spi.CFI+0x2a)(0x0008:256,0x0009:512):0x%04X", pageCode);
        DbgPrintf("       (spi.CFI+0x2c)(0x01:Uniform,0x02:Bottom/Top):0x%02X", spi.CFI[0x2C]);
    }
    if (op == kSfProgram && pageCode == 9) {
        pg.Page = 512;
        DbgPrintf("Set Page to 512Byte");
    }
    SectorIdx = -1;
    switch (spi.CFI[0x2C]) {
        case 1:
            SectorIdx = SubAlgo;
            DbgPrintf("Uniform Sector found.");
            break;
        case 2:
            SectorIdx = (Chip.cr1 & kCr1Tbparm) ? SubAlgo + 1 : SubAlgo + 2;
            DbgPrintf((Chip.cr1 & kCr1Tbparm) ? "Top Sector found." : "Bottom Sector found.");
            break;
        default:
            DbgPrintf("**Wrong sectortype:0x%02X", spi.CFI[0x2C]);
            break;
    }
    // A layout the part cannot have (parameter sectors on the uniform-only
    // 512 Mbit part) is no layout: the protection steps fail.
    if (SectorIdx >= 0 && S25FLSLayout(SectorIdx).empty()) SectorIdx = -1;
    DbgPrintf("lcSectorIdx:%d", SectorIdx);

    if (op == kSfProgram || op == kSfErase) {
        std::vector<int> marked;
        if (SectorIdx >= 0 && ReadPpb(marked) == kSuccess && !marked.empty()) {
            if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kPpbEraseAll) != kSuccess) return kFailure;
            if (port.WaitReady(kPpbEraseTime, false) != kWaitReady) return kFailure;
        }
        if ((Chip.sr1 & kLockBits) != 0) {
            DbgPrintf("**Deivce locked(StatusReg:0x%02X)", Chip.sr1);
            const std::array<std::uint8_t, 2> clear{0, Chip.cr1};
            if (WriteWait(kSpiWriteStatus, clear, kRegTime) != kSuccess) return kFailure;
        }
    }
    return kSuccess;
}

// The bank register before the first access and at every 16 MB boundary.
int SelectBank(std::uint32_t address) {
    if (CurDev.Size <= k16M) return kSuccess;
    const int bank = static_cast<int>(address >> 24);
    if (bank == Bank) return kSuccess;
    const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(bank)};
    if (SendCmd(Port(), kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = kBankWrite;
    f.out = b;
    if (Port().Transfer(f) != kSuccess) return kFailure;
    Bank = bank;
    return kSuccess;
}

QuadBitArray Array() {
    QuadBitArray a;
    a.quad = Quad;
    a.status = static_cast<std::uint8_t>(Chip.sr1 & ~kLockBits);
    a.config = Chip.cr1;
    a.quadBit = kCr1Quad;
    a.registerTime = kRegTime;
    a.setText = "Program CR1 QUID bit";
    a.restoreText = "Restore CR1 QUID bit";
    a.programTime = ProgramTime;
    a.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    a.readDivider = 1;
    a.beforeAccess = SelectBank;
    a.blockLimit = k16M;  // a block never crosses a bank
    return a;
}

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }
int ReadFlash(int type) { return ReadQuadBitArray(Port(), Array(), type, LastCell()); }
int ProgramFlash(int) { return ProgramQuadBitArray(Port(), Array(), LastCell()); }

int EraseFlash(int) {
    FlashPort& port = Port();
    if (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kSpiChipErase) != kSuccess) return kFailure;
    const int r = port.WaitReady(EraseTime, true);
    return r == kWaitReady ? kSuccess : (r == kWaitBreak ? kUserBreak : kFailure);
}

int CompareOne(std::uint64_t chip, SvSlot slot, std::uint64_t mask, int type) {
    std::uint64_t option = slot.Get();
    const int r = CmpRegValue(chip, option, mask, slot.width, type);
    if (type == 2) slot.Set(option);
    return r;
}

int ReadStatusArea(int type) {
    int r = CompareOne(Chip.sr1, Slot(svS25FLSStatus1), 0x9C, type);
    if (r == kSuccess) r = CompareOne(Chip.cr1, Slot(svS25FLSConfig1), DevNameHas("S25FL512S") ? 0xEB : 0xEF, type);
    if (r == kSuccess && Is127()) r = CompareOne(Chip.sr2, Slot(svS25FLSStatus2), 0xE0, type);
    return r;
}

int ProgramStatusArea(int) {
    std::vector<std::uint8_t> b{svS25FLSStatus1.Get(), svS25FLSConfig1.Get()};
    if (Is127()) b.push_back(svS25FLSStatus2.Get());
    return WriteWait(kSpiWriteStatus, b, kRegTime);
}

// 540 programs the region in pages of the part's page size, blank ones skipped.
SecureSilicon Otp() {
    SecureSilicon r;
    r.size = kOtpSize;
    r.factory = kOtpFactory;
    r.page = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    r.waitTime = kRegTime;
    return r;
}
int ReadOtp(int type) { return ReadSecureSilicon(Port(), Otp(), type); }
int ProgramOtp(int) { return ProgramSecureSilicon(Port(), Otp()); }

template <std::size_t N>
std::array<std::uint8_t, N> Bytes(std::uint64_t v) {
    std::array<std::uint8_t, N> b{};
    for (std::size_t i = 0; i < N; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

int ReadPpbArea(int type) {
    if (type != 2) return kSuccess;
    std::vector<int> marked;
    if (ReadPpb(marked) != kSuccess) {
        LogPrintf("The sector layout of the part is unknown; its protection is not read.");
        return kFailure;
    }
    for (int i = 0; i < CSelInput::kMaxEntries; ++i) selin.Select(i, false);
    for (int n : marked) selin.Select(n, true);
    const std::string text = selin.ToText(static_cast<int>(Sectors().size()));
    DbgPrintf("%s", text);
    // A list longer than its field is shown whole and not stored cut.
    if (text.size() > svPtStr.size - 1) {
        LogPrintf("Protected sectors: %s", text);
        LogPrintf("The list of protected sectors is longer than its field.");
        return kFailure;
    }
    svPtStr.Set(text);
    return kSuccess;
}

int ProgramPpbArea(int) {
    if (SectorIdx < 0) {
        LogPrintf("The sector layout of the part is unknown; no protection bit is programmed.");
        return kFailure;
    }
    const auto sectors = Sectors();
    if (selin.Parse(svPtStr.Get(), static_cast<int>(sectors.size())) != 1) {
        LogPrintf("Wrong sector list: %s", svPtStr.Get());
        return kFailure;
    }
    for (std::size_t n = 0; n < sectors.size(); ++n) {
        if (!selin.Selected(static_cast<int>(n))) continue;
        if (SendCmd(Port(), kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kPpbProgram;
        f.addrBytes = 4;
        f.addr = sectors[n].first;
        if (Port().Transfer(f) != kSuccess || Port().WaitReady(kPpbTime, false) != kWaitReady) return kFailure;
        DbgPrintf("PPB PROGRAM no:%3d addr:0x%07X", static_cast<int>(n), sectors[n].first);
    }
    return kSuccess;
}

std::vector<AreaStep> ReadSteps() {
    return {
        {kAreaFlash, ReadFlash},
        {AreaBit(1), ReadStatusArea},
        {AreaBit(2), ReadOtp},
        {AreaBit(3), [](int t) { return CompareOne(Chip.ab, Slot(svS25FLSAutoBoot), 0xFFFFFFFF, t); }},
        {AreaBit(4), [](int t) { return CompareOne(Chip.asp, Slot(svS25FLSAsp), 0xFFFF, t); }},
        {AreaBit(5), [](int t) { return CompareOne(Chip.pwd, Slot(svS25FLSPassword), ~0ull, t); }},
        {AreaBit(6), ReadPpbArea},
        {AreaBit(7), [](int t) { return CompareOne(Chip.dlp, Slot(svS25FLSDataLearn), 0xFF, t); }},
    };
}

std::vector<AreaStep> ProgramSteps() {
    return {
        {kAreaFlash, ProgramFlash},
        {AreaBit(1), ProgramStatusArea},
        {AreaBit(2), ProgramOtp},
        {AreaBit(3), [](int) { return WriteWait(kAbWrite, Bytes<4>(svS25FLSAutoBoot.Get()), kRegTime); }},
        {AreaBit(4), [](int) { return WriteWait(kAspProgram, Bytes<2>(svS25FLSAsp.Get()), kRegTime); }},
        {AreaBit(5), [](int) { return WriteWait(kPwdProgram, Bytes<8>(svS25FLSPassword.Get()), kRegTime); }},
        {AreaBit(6), ProgramPpbArea},
        {AreaBit(7), [](int) { return WriteWait(kDlpProgram, Bytes<1>(svS25FLSDataLearn.Get()), kRegTime); }},
    };
}

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    SetUp();
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

int ReadId() {
    SetUp();
    auto id = [] {
        std::array<std::uint8_t, 3> b{};
        if (ReadN(kSpiJedecId, b) != kSuccess) return kFailure;
        IdRd = b[0];
        IdRd2 = b[1] << 8 | b[2];
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    };
    return RunIdentify(Port(), Prepare, kSfIdentify, id);
}

}  // namespace

std::span<const SectorRun> S25FLSLayout(int index) {
    if (index < 1 || index > 10) return {};
    const auto& row = kLayouts[index];
    std::size_t n = 0;
    while (n < 3 && row[n].count != 0) ++n;
    return std::span<const SectorRun>(row, n);
}

void UseS25FLSPort(FlashPort* port) { TestPort = port; }

void RegDevS25FLxxx(cSelDevSetup& setup) {
    for (const std::uint8_t mfg : {kMfgSpansion, kMfgCypress}) {
        for (const Dev& d : kDevs) {
            for (const bool quad : {false, true}) {
                SpiRow row;
                row.Mfg = mfg;
                const std::string name = std::string(d.name) + (quad ? "(Quad_IO)" : "");
                row.Name = name;
                row.AlgoWord = kAlgoS25FLS | static_cast<std::uint32_t>(d.layout) << 16;
                row.Size = d.size;
                row.PageMfgId = d.page | 1u << 16;
                row.DevIdVcc = d.devId | 300u << 16;
                row.Tpwp = d.tpwp;
                row.FuseRowLen = d.eraseA;
                row.UesAddr = d.fieldB;
                row.UesLen = d.fieldC;
                row.BusEngine = quad ? 1 : 0;
                row.Variants = kVariants;
                setup.AddSpi(row);
            }
        }
    }
}

void Init_S25FLxxxY2_540(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask540, [] {
        svS25FLSStatus1.Set(0);
        svS25FLSStatus2.Set(0);
        svS25FLSConfig1.Set(0);
        svS25FLSAutoBoot.Set(0);
        svS25FLSAsp.Set(0xFE7F);
        svS25FLSPassword.Set(~0ull);
        svS25FLSDataLearn.Set(0);
        svPtStr.Set("");
    });
}

AlgoRecord S25FLSRecord() {
    return FlashFamilyRecord(kAlgoS25FLS, ReadId, [](int op, int type) {
        return op == kSfRead      ? Run(kSfRead, ReadSteps(), type)
               : op == kSfProgram ? Run(kSfProgram, ProgramSteps(), 0)
                                  : Run(kSfErase, {{kAreaFlash, EraseFlash}}, 0);
    });
}

}  // namespace fennick
