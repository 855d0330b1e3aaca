#include "algo/serial/mx25_list.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "algo/serial/flash_array.h"
#include "algo/serial/flash_common.h"
#include "algo/serial/mx25_core.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint32_t kSvMask = 17519, kSvStatus = 17520, kSvConfig = 17521, kSvSecurity = 17522,
                        kSvFastBoot = 17523;

using Names = std::array<const char*, 8>;
constexpr Names kStatusNames{"SRWD", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"};
constexpr Names kSecurityNames{"-R-", "E_FAIL", "P_FAIL", "-R-", "-R-", "-R-", "LDSO", "SOIB"};
constexpr Names kConfigNames{"-R-", "DC", "-R-", "-R-", "TB", "-R-", "-R-", "ODS"};

enum Which { kStatus, kSecurity, kConfig };

// Bit names and editable bits by SubAlgo and device name; within each
// register the first row that matches wins. An empty name list matches any
// part of the SubAlgo.
struct NameRule {
    int subAlgo;
    Which reg;
    std::initializer_list<const char*> parts;
    Names names;
    std::uint8_t mask;
};
// clang-format off
const NameRule kRules[] = {
    {1, kStatus, {"MX25L512", "MX25L1005", "MX25L1006E", "MX25L2005", "MX25L2006E", "MX25V512E", "MX25V1006E", "MX25V2006E"},
     {"SRWD", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x8C},
    {1, kStatus, {"MX25L4005", "MX25L4006E", "MX25L8005", "MX25L1605A", "MX25V4005", "MX25V8005"},
     {"SRWD", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {1, kStatus, {"MX25L1605", "MX25L3205"}, {"WPEN", "P/E", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {1, kStatus, {"MX25L6405"}, {"WPEN", "P/E", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {1, kStatus, {"MX25L12805N"}, {"WPEN", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {2, kStatus, {"MX25L1605D", "MX25L3205D", "MX25L6405D", "MX25L12805D"}, {"SRWD", "CP", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {2, kStatus, {"MX25L8006E"}, {"WPEN", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {2, kStatus, {"MX25L1606E", "MX25L3206E", "MX25L6406E"}, {"WPEN", "-R-", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {2, kStatus, {"MX25U2032E", "MX25U2033E"}, {"WPEN", "QE", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xDC},
    {2, kStatus, {"MX25L1673E"}, {"WPEN", "QE(1)", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {2, kStatus, {"MX25L3255D"}, {"-R-", "-R-", "-R-", "-R-", "-R-", "-R-", "WEL", "WIP"}, 0xFC},
    {2, kSecurity, {"MX25L1605D", "MX25L3205D", "MX25L6405D", "MX25L12805D", "MX25L8006E", "MX25L8035E", "MX25L1606E",
                    "MX25L1635E", "MX25L1673E", "MX25L3206E", "MX25L6406E"},
     {"-R-", "-R-", "-R-", "-R-", "-R-", "-R-", "LDSO", "SOIB"}, 0x03},
    {2, kSecurity, {"MX25L1635D", "MX25L3235D", "MX25L3237D", "MX25L3255D", "MX25V4035", "MX25V8035"},
     {"-R-", "-R-", "-R-", "CP", "-R-", "-R-", "LDSO", "SOIB"}, 0x03},
    {2, kSecurity, {"MX25L25635E"}, {"WPSEL", "E_FAIL", "P_FAIL", "CP", "-R-", "4BYTE", "LDSO", "SOIB"}, 0x83},
    {2, kSecurity, {"MX25L6436E", "MX25L6445E", "MX25L12845E", "MX25L25735E"}, {"WPSEL", "E_FAIL", "P_FAIL", "CP", "-R-", "-R-", "LDSO", "SOIB"}, 0x83},
    {2, kSecurity, {"MX25U1635E"}, {"WPSEL", "E_FAIL", "P_FAIL", "-R-", "ESB", "PSB", "LDSO", "SOIB"}, 0x83},
    {2, kSecurity, {}, {"WPSEL", "E_FAIL", "P_FAIL", "-R-", "-R-", "-R-", "LDSO", "SOIB"}, 0x83},
    {3, kStatus, {"MX25L3273E"}, {"SRWD", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {3, kStatus, {"MX25L6473E"}, {"-R-", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x3C},
    {3, kSecurity, {"MX25U12835F"}, {"WPSEL", "E_FAIL", "P_FAIL", "-R-", "ESB", "PSB", "LDSO", "SOIB"}, 0x83},
    {3, kSecurity, {"MX25L3235E", "MX25L3255E", "MX25L3273E", "MX25L6435E"}, {"-R-", "E_FAIL", "P_FAIL", "-R-", "ESB", "PSB", "LDSO", "SOIB"}, 0x03},
    {3, kSecurity, {}, {"WPSEL", "E_FAIL", "P_FAIL", "CP", "-R-", "-R-", "LDSO", "SOIB"}, 0x83},
    {3, kConfig, {"MX25L3235E", "MX25L3255E", "MX25L3273E", "MX25L6435E", "MX25L6473E"}, {"DC", "-R-", "-R-", "-R-", "TB", "-R-", "-R-", "-R-"}, 0x08},
    {3, kConfig, {"MX25L3233F", "MX25L6433F", "MX25L6473F"}, {"-R-", "DC", "-R-", "-R-", "TB", "-R-", "-R-", "ODS"}, 0x08},
    {3, kConfig, {"MX25U12835F"}, {"-R-", "-R-", "-R-", "-R-", "TB", "OSD2", "OSD1", "ODS0"}, 0x08},
    {3, kConfig, {}, {"-R-", "DC", "-R-", "-R-", "TB", "-R-", "-R-", "-R-"}, 0x08},
    {4, kSecurity, {"MX25U25635F"}, {"-R-", "E_FAIL", "P_FAIL", "-R-", "ESB", "PSB", "LDSO", "SOIB"}, 0x03},
    {4, kConfig, {"MX25U25635F"}, {"DC1", "DC0", "4BYTE", "-R-", "TB", "OSD2", "OSD1", "ODS0"}, 0x08},
    {5, kSecurity, {"MX25L12835F", "MX25L12855F", "MX25L12873F", "MX25L25635F", "MX25L25735F", "MX66L51235F", "MX25L51245G", "MX66L1G45G"},
     {"WPSEL", "E_FAIL", "P_FAIL", "-R-", "ESB", "PSB", "LDSO", "SOIB"}, 0x83},
    {5, kConfig, {"MX25L12835F", "MX25L12855F", "MX25L12873F", "MX25L25735F"}, {"DC1", "DC0", "-R-", "-R-", "TB", "ODS2", "ODS1", "ODS0"}, 0x08},
    {5, kConfig, {"MX25L25635F", "MX66L25655F", "MX66L51235F"}, {"DC1", "DC0", "4BYTE", "-R-", "TB", "OSD2", "OSD1", "ODS0"}, 0x08},
    {5, kConfig, {"MX25L51245G", "MX66L1G45G"}, {"DC1", "DC0", "4BYTE", "PBE", "TB", "OSD2", "OSD1", "ODS0"}, 0x08},
};
constexpr const char* kOtp1K[] = {"MX25L6433F", "MX25L6473F", "MX25R512F", "MX25R1035F", "MX25R2035F", "MX25R4035F", "MX25R8035F",
                                  "MX25R1635F", "MX25R3235F", "MX25R6435F", "MX25V6433F", "MX25U2035F", "MX25U4035F"};
constexpr const char* kOtp64[] = {"MX25L1605D", "MX25L6405D", "MX25L12805D", "MX25L8006E", "MX25L1606E", "MX25L1635D",
                                  "MX25L1673E", "MX25L3206E", "MX25V4035", "MX25V8035", "MX25L3205D"};
// clang-format on

bool Matches(std::initializer_list<const char*> parts) {
    if (parts.size() == 0) return true;
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}
bool Listed(std::span<const char* const> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}

struct Variant {
    int sub = 0;
    FlashReg status, security, config, fastBoot;
    std::uint32_t otpSize = 0;
    int aStatus = -1, aOtp = -1, aSecurity = -1, aConfig = -1, aFastBoot = -1;
    std::uint32_t programTime = 0, eraseTime = 0;
    bool qpi = false;
};
Variant Var;
FlashPort* TestPort = nullptr;
std::uint8_t Sr = 0, Cr = 0, SecReg = 0;
std::uint64_t FastBoot = 0;
bool FourByteOnly = false;
ExtAddrReg Bank;

FlashPort& Port() { return TestPort ? *TestPort : SpiPort(); }
std::uint16_t Bit(int area) { return area < 0 ? 0 : AreaBit(area); }

FlashReg Grid(Which which, const Names& names, std::uint8_t mask) {
    FlashReg r;
    r.readCmd = which == kStatus ? kSpiReadStatus : which == kSecurity ? kMx25ReadSecurity : kMx25ReadConfig;
    r.writeCmd = which == kStatus ? kSpiWriteStatus : which == kSecurity ? kMx25LockDownOtp : kSpiWriteStatus;
    r.svOffset = which == kStatus ? kSvStatus : which == kSecurity ? kSvSecurity : kSvConfig;
    r.bitNames = names;
    r.mask = mask;
    r.writeTime = 300;
    return r;
}

void SetUpVariant() {
    Var = Variant{};
    auto& v = Var;
    v.sub = SubAlgo;
    v.qpi = DevNameHas("Quad_IO") || DevNameHas("QPI");
    const int tpwp = pg.Tpwp;
    v.programTime = tpwp > 199 ? static_cast<std::uint32_t>(tpwp) * 10 : 2000;
    const auto a = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0));
    v.eraseTime = a == 0 ? 600000 : a * 3000;
    v.status = Grid(kStatus, kStatusNames, 0xFC);
    v.security = Grid(kSecurity, kSecurityNames, 0);
    v.config = Grid(kConfig, kConfigNames, 0);
    v.fastBoot = Mx25FastBootReg(kSvFastBoot);
    bool done[3] = {false, false, false};
    for (const NameRule& r : kRules) {
        if (r.subAlgo != v.sub || done[r.reg] || !Matches(r.parts)) continue;
        FlashReg& reg = r.reg == kStatus ? v.status : r.reg == kSecurity ? v.security : v.config;
        reg.bitNames = r.names;
        reg.mask = r.mask;
        done[r.reg] = true;
    }
    v.otpSize = Listed(kOtp1K) ? 1024 : Listed(kOtp64) ? 64 : 512;
    std::vector<std::string> names{"Flash"};
    auto area = [&names](int& index, std::string name) {
        index = static_cast<int>(names.size());
        names.push_back(std::move(name));
    };
    if (v.sub < 0 || v.sub > 5) DbgPrintf("**%s Worng SubAlgo", "Init_SMX25xxxY2_538");
    if (v.sub == 0) DbgPrintf("**%s No option", "Init_SMX25xxxY2_538");
    if (v.sub >= 1 && v.sub <= 5) {
        const char* st = "Status Register";
        if (v.sub == 3 && (DevNameHas("MX25L3273E") || DevNameHas("MX25L6473E"))) st = "Status Register (QE:'1')";
        if (v.sub == 3 && DevNameHas("MX25L6473F")) st = "Status Register (QE:OTP)";
        area(v.aStatus, st);
    } else {
        v.status.mask = 0;
    }
    if (v.sub >= 2 && v.sub <= 5) {
        area(v.aOtp, fmt::sprintf("Secured OTP memory (0x%X-0x%X)", CurDev.Size, CurDev.Size + v.otpSize - 1));
        area(v.aSecurity, "Security Register (OTP)");
    }
    if (v.sub >= 3 && v.sub <= 5) area(v.aConfig, "Configuration Register (OTP)");
    if (v.sub == 4 || v.sub == 5) area(v.aFastBoot, "FastBoot Register");
    // The three grids of the option panel: status, security, configuration.
    ClearRegDesc();
    const std::pair<int, const FlashReg*> grids[] = {{kRegSingle, &v.status}, {kRegOtp, &v.security}, {kRegConfig, &v.config}};
    for (const auto& [desc, reg] : grids) {
        SetSrBitNames(desc, reg->bitNames);
        RegDesc[static_cast<std::size_t>(desc)].EditMask = static_cast<std::uint8_t>(reg->mask);
    }
    SetFlashAreas(names);
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("__SMX25xxxY2_538");
    spi.DivClk = 0;
    spi.VlimitOffset = 0;
    spi.VlimitPullUpDown = DevNameHas("MX25U") ? 1 : 0;
    if (spi.VlimitPullUpDown) DbgPrintf("**spi.VlimitPullUpDown:%d", spi.VlimitPullUpDown);
    port.SetTimes(Var.programTime, Var.eraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    Bank.Forget();
    FourByteOnly = DevNameHas("MX25L25735E") || DevNameHas("MX25L25735F");
    const int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    std::uint64_t x = 0;
    if (Var.aSecurity >= 0) {
        if (ReadFlashReg(port, Var.security, x) != kSuccess) return kFailure;
        SecReg = static_cast<std::uint8_t>(x);
    }
    if (Var.aConfig >= 0) {
        if (ReadFlashReg(port, Var.config, x) != kSuccess) return kFailure;
        Cr = static_cast<std::uint8_t>(x);
    }
    if (Var.aFastBoot >= 0 && ReadFlashReg(port, Var.fastBoot, FastBoot) != kSuccess) return kFailure;
    if (op == kSfProgram || op == kSfErase) return Mx25Unprotect(port, Sr, DevNameHas("MX25L12805N"), 300, false, 0);
    return kSuccess;
}

ArrayModes ArrayOf() {
    ArrayModes m;
    if (Var.qpi) {
        m.read = m.write = SpiLines::Qpi;
        m.readDivider = m.writeDivider = DevNameHas("MX25U") || DevNameHas("MX25L12855F") ? 1 : 0;
    }
    m.fourByte = FourByteOnly;
    m.qpiEnter = kMx25EnterQpi;
    m.qpiExit = kMx25ExitQpi;
    m.programTime = Var.programTime;
    return m;
}

int Otp(int op, int type) { return RunExtraArea(Port(), Mx25SecuredOtp(Var.otpSize), op, type, CurDev.Size); }

// The lock-down of the secured OTP is for good: it is sent only when the
// LDSO bit is chosen in the security register's byte. The other bits (WPSEL,
// the factory-lock indicator, as a read-back stores them) lock nothing.
constexpr std::uint8_t kLdso = 0x02;
int ProgramSecurity(int) {
    if ((RegOption(Var.security) & kLdso) == 0) return kSuccess;
    const int r = Mx25Command(Port(), kMx25LockDownOtp, 0);
    if (r == kSuccess) HwFunc.DelayMs(100);
    return r;
}
int ProgramConfig(int) {
    const auto cr = static_cast<std::uint8_t>(RegOption(Var.config));
    if (cr == 0) return kSuccess;
    return Mx25WriteStatusConfig(Port(), static_cast<std::uint8_t>(RegOption(Var.status)), cr, 300);
}
int ProgramFastBoot(int) {
    FlashReg f = Var.fastBoot;
    f.writeTime = 0;
    const int r = ProgramFlashReg(Port(), f);
    if (r == kSuccess) HwFunc.DelayMs(100);
    return r;
}

int Run(int op, const std::vector<AreaStep>& steps, int type) { return RunFlashSteps(Port(), Prepare, op, steps, type); }

int ReadId() {
    SetUpVariant();
    return RunIdentify(Port(), Prepare, kSfIdentify, [] {
        DbgPrintf("**Status reg:0x%02X", Sr);
        if (Var.aSecurity >= 0) DbgPrintf("**Security reg:0x%02X", SecReg);
        if (Var.aConfig >= 0) DbgPrintf("**Configuration reg:0x%02X", Cr);
        if (Var.aFastBoot >= 0) DbgPrintf("**FastBoot reg:0x%02X", static_cast<unsigned>(FastBoot));
        return ReadJedecIds(Port());
    });
}

int Read(int type) {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int t) { return ReadArray(Port(), ArrayOf(), Bank, t); }},
        {Bit(Var.aStatus), [](int t) { return CmpFlashReg(Var.status, Sr, t); }},
        {Bit(Var.aOtp), [](int t) { return Otp(kSfRead, t); }},
        {Bit(Var.aSecurity), [](int t) { return CmpFlashReg(Var.security, SecReg, t); }},
        {Bit(Var.aConfig), [](int t) { return CmpFlashReg(Var.config, Cr, t); }},
        {Bit(Var.aFastBoot), [](int t) { return CmpFlashReg(Var.fastBoot, FastBoot, t); }},
    };
    return Run(kSfRead, steps, type);
}

int Program() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int) { return ProgramArray(Port(), ArrayOf(), Bank); }},
        {Bit(Var.aOtp), [](int) { return Otp(kSfProgram, 0); }},
        {Bit(Var.aStatus), [](int) { return ProgramFlashReg(Port(), Var.status); }},
        {Bit(Var.aSecurity), ProgramSecurity},
        {Bit(Var.aConfig), ProgramConfig},
        {Bit(Var.aFastBoot), ProgramFastBoot},
    };
    return Run(kSfProgram, steps, 0);
}

int Erase() {
    SetUpVariant();
    const std::vector<AreaStep> steps{
        {kAreaFlash, [](int) { return ChipErase(Port(), Var.eraseTime); }},
        {Bit(Var.aFastBoot), [](int) { return Mx25Command(Port(), kMx25EraseFastBoot, 300); }},
    };
    return Run(kSfErase, steps, 0);
}

}  // namespace

void UseMx25ListPort(FlashPort* port) { TestPort = port; }

void Init_SMX25xxxY2_538(int action) {
    SetUpVariant();
    const SvField<std::uint8_t> mask{kSvMask};
    // The parts whose QE bit is set for good show it set.
    const bool qeSet = Var.sub == 3 && (DevNameHas("MX25L3273E") || DevNameHas("MX25L6473E"));
    KeepAreaMask(action, mask, [] {
        SvRecord.bytes[kSvStatus] = SvRecord.bytes[kSvConfig] = SvRecord.bytes[kSvSecurity] = 0;
        SvField<std::uint32_t>{kSvFastBoot}.Set(0xFFFFFFFF);
    });
    if (qeSet && action != 1) SvRecord.bytes[kSvStatus] |= 0x40;
}

AlgoRecord Mx25ListRecord() {
    AlgoRecord r;
    r.ReadId = ReadId;
    r.Read = Read;
    r.Program = Program;
    r.Erase = Erase;
    r.Option = DevOptionRoutine(kAlgoMx25List);
    return r;
}

}  // namespace fennick
