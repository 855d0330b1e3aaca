#include "algo/serial/basic25.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cstring>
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
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

// --- Family rows --------------------------------------------------------------

enum class IdCmd { Jedec, Jedec4, Ab, At25, Id90, Qpi };

struct Family {
    int algo;
    const char* banner;
    std::uint32_t opsUnlocked;  // bit op: ops whose set-up clears the lock bits
    std::uint32_t srWriteMs;    // status-register write wait
    int statusBytes;            // bytes of the status write (0: no status area)
    bool storeOnly;             // the status area is only read into the option byte (type 2)
    IdCmd id;
    int idOp;                   // set-up op of ReadId
};

// clang-format off
constexpr Family kFamilies[] = {
    {kAlgoM25P, "__SM25PxxY2_531", 1u << kSfProgram, 300, 1, true, IdCmd::Jedec, kSfRead},
    {kAlgoPm25, "__SPm25xxxY2_537", 1u << kSfProgram | 1u << kSfErase, 300, 1, false, IdCmd::Jedec, kSfIdentify},
    {kAlgoA25L, "__SA25LxxxY2", 1u << kSfProgram, 300, 1, true, IdCmd::Jedec4, kSfRead},
    {kAlgoA25LQ, "__SA25LQxxxY2", 1u << kSfProgram, 300, 2, true, IdCmd::Jedec, kSfRead},
    {kAlgoAT25, "__S25LCxxxY2", 1u << kSfProgram, 300, 1, true, IdCmd::At25, kSfRead},
    {kAlgoSST25WF, "__S25WFxY2_526", 1u << kSfProgram, 300, 1, true, IdCmd::Ab, kSfIdentify},
    {kAlgoS26VF016, "__S26VF016Y2", 0, 0, 0, true, IdCmd::Qpi, kSfIdentify},
    {kAlgoSST25VF, "__S25VFxY2", 1u << kSfProgram, 0, 0, true, IdCmd::Id90, kSfIdentify},
    {kAlgoSST26VF0x0, "__S26VF0x0Y2_564", 1u << kSfProgram | 1u << kSfErase, 100, 0, false, IdCmd::Jedec, kSfRead},
};
// clang-format on

const Family* FindFamily(int algo) {
    for (const auto& f : kFamilies)
        if (f.algo == algo) return &f;
    return nullptr;
}

constexpr std::uint8_t kCmdReadSr2 = 0x35;
constexpr std::uint8_t kCmdFastRead = 0x0B;
constexpr std::uint8_t kCmdGlobalUnlock = 0x98;
constexpr std::uint8_t kCmdQpiId = 0xAF;
constexpr std::uint8_t kCmdAaiByte = 0xAF;
constexpr std::uint8_t kCmdAaiWord = 0xAD;
constexpr std::uint8_t kCmdEnableWrsr = 0x50;
constexpr std::uint8_t kCmdAt25Id = 0x15;
constexpr std::uint8_t kCmdAt25Erase = 0x62;
constexpr std::uint8_t kCmdAt25Page8 = 0x0A;  // AT25040 page program with address bit 8
constexpr std::uint8_t kCmdSecIdRead = 0x88;
constexpr std::uint8_t kCmdSecIdProgram = 0xA5;
constexpr std::uint8_t kCmdSecIdLock = 0x85;
constexpr std::uint8_t kCmdQpiExit = 0xFF;
constexpr std::uint32_t kBlock64K = 0x10000;
// Chip-erase limit of the rows whose erase field is 0.
constexpr std::uint32_t kEraseFloorMs = 10000;
constexpr std::uint32_t kSecIdSize = 2048;
constexpr std::uint32_t kSecIdFactory = 16;  // bytes of the SST26VF0x0A security ID never written

// --- Per-operation state ----------------------------------------------------------

const Family* Fam = nullptr;
FlashPort* TestPort = nullptr;
std::uint8_t Sr1 = 0, Sr2 = 0, Cr = 0;
std::uint8_t LockMask = 0;
std::uint32_t ProgramTime = 0, EraseTime = 0;
bool Quad = false;  // the row runs its main array in QPI
int AddrBytes = 3;

// The wire, which follows the chip into QPI.
QpiPort& Wire() {
    static QpiPort port([]() -> FlashPort& { return TestPort ? *TestPort : SpiPort(); });
    return port;
}
FlashPort& Port() { return Wire(); }

bool NameIs(const char* n) { return CurDevName == n; }
bool NameIsOneOf(std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [](const char* n) { return NameIs(n); });
}
bool NameHasAny(std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}
bool Selected(int area) { return (PrcStr.Mask & AreaBit(area)) != 0; }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }
int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
std::uint32_t Field(std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); }

// The slower bus clock of the wide modes (also the engine's divider).
void SlowClock(int on) {
    spi.DivClk = static_cast<std::uint8_t>(on);
    if (HwBusEngine) HwFunc.WrReg(busreg::kClockDiv, on);
}

void QpiOn(std::uint8_t cmd) { EnterQpi(Wire(), cmd); }
void QpiOff() { LeaveQpi(Wire(), kCmdQpiExit); }

// --- Register descriptions -------------------------------------------------------

// clang-format off
constexpr SrNames kM25PNames[] = {
    {1, {"SRWD", "R", "R", "R", "BP1", "BP0", "WEL", "WIP"}, 0x8C},
    {2, {"SRWD", "R", "R", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {3, {"SRWD", "R", "TB", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
};
constexpr SrNames kPm25Names[] = {
    {1, {"SRWD", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "WIP"}, 0x8C},
    {2, {"SRWD", "-R-", "-R-", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
};
// clang-format on

std::uint8_t A25LMask() {
    if (SubAlgo == 0) return 0x8C;
    return SubAlgo >= 8 && SubAlgo <= 11 ? 0xFC : 0x9C;
}
std::uint8_t A25LQSr2Mask() {
    if (DevNameHas("A25L032")) return 0x45;
    return DevNameHas("A25LQ080") ? 0x46 : 0x47;
}

struct S26VF0x0Layout {
    bool config, lockout, quadVariant;
    std::uint32_t secSize;
};
S26VF0x0Layout S26Layout() {
    const std::uint32_t b = CurDev.UesAddr;
    S26VF0x0Layout l{((b >> 4) & 0xF) != 0, ((b >> 16) & 0xF) != 0, ((b >> 24) & 0xFF) >= 16, 0};
    const std::uint32_t sec = (b >> 12) & 0xF;
    if (sec == 1)
        l.secSize = kSecIdSize;
    else if (sec != 0)
        DbgPrintf("Init_S26VF0x0Y2_564() Wrong setting");
    return l;
}
// Area bits of 564 in their order (-1 absent).
struct S26Areas {
    int config = -1, secId = -1, lockout = -1;
};
S26Areas S26AreaBits() {
    const S26VF0x0Layout l = S26Layout();
    S26Areas a;
    int next = 1;
    if (l.config) a.config = next++;
    if (l.secSize) a.secId = next++;
    if (l.lockout) a.lockout = next++;
    return a;
}

void SetS26Areas() {
    const S26VF0x0Layout l = S26Layout();
    std::vector<std::string> names{"Flash"};
    ClearRegDesc();
    if (l.config) {
        names.emplace_back("Configuration Register");
        RegDesc[kRegConfig].EditMask = 0xC0;
        RegDesc[kRegConfig].Default = 0;
    }
    if (l.secSize)
        names.push_back(fmt::sprintf("Security ID (OTP) (Size:0x%X, 0x%X-0x%X)", l.secSize, CurDev.Size,
                                     CurDev.Size + l.secSize - 1));
    if (l.lockout) names.emplace_back("Lockout Security ID (OTP)");
    SetFlashAreas(names);
}

// --- Set-up ---------------------------------------------------------------------------

void SetTimes(int op) {
    const std::uint32_t tpwp = Field(pg.Tpwp);
    switch (Fam->algo) {
        case kAlgoM25P:
            ProgramTime = tpwp * 2;
            EraseTime = SubAlgo1 != 0 ? SubAlgo1 * 1000u : CurDev.Size / 0x80000 * 10000u;
            break;
        case kAlgoPm25:
            ProgramTime = tpwp * 4;
            EraseTime = Field(CurDev.FuseRowLen) * 3000;
            break;
        case kAlgoA25L:
            ProgramTime = tpwp * 3;
            EraseTime = SubAlgo1 * 1500u;
            break;
        case kAlgoA25LQ:
            ProgramTime = tpwp * 3;
            EraseTime = SubAlgo1 * 1000u;
            break;
        case kAlgoAT25:
            ProgramTime = 25000;
            EraseTime = 6000;
            break;
        case kAlgoSST25WF:
            ProgramTime = 10000;
            EraseTime = 6000;
            break;
        case kAlgoS26VF016:
            ProgramTime = 3000;
            EraseTime = 100;
            break;
        case kAlgoSST25VF:
            ProgramTime = 5000;
            EraseTime = 500;
            break;
        case kAlgoSST26VF0x0:
            ProgramTime = tpwp * 10;
            EraseTime = Field(CurDev.FuseRowLen) * 1000;
            break;
        default:
            break;
    }
    // A row without an erase time must not fail a good erase.
    if (EraseTime == 0 && Fam->algo != kAlgoAT25) EraseTime = kEraseFloorMs;
    (void)op;
}

int AT25AddrBytes() {
    if (NameIs("AT25040")) return 1;
    if (NameIsOneOf({"AT25F512A", "AT25F512B"})) return 3;
    if (CurDev.Size <= 256) return 1;
    return CurDev.Size <= 0x10000 ? 2 : 3;
}
bool AT25FOld() { return NameIsOneOf({"AT25F512A", "AT25F512", "AT25F1024", "AT25F2048", "AT25F4096"}); }

void SetLockMask() {
    switch (Fam->algo) {
        case kAlgoM25P:
            DescribeBySubAlgo(kM25PNames, "Init_SM25PxxY2_531");
            LockMask = RegDesc[kRegSingle].EditMask;
            break;
        case kAlgoPm25:
            DescribeBySubAlgo(kPm25Names, "Init_SPm25xxxY2_537");
            LockMask = RegDesc[kRegSingle].EditMask;
            break;
        case kAlgoA25L:
            LockMask = A25LMask();
            break;
        case kAlgoA25LQ:
            LockMask = 0xFC;
            break;
        case kAlgoAT25:
            LockMask = AT25LockMask(SubAlgo);
            break;
        case kAlgoSST25WF:
            LockMask = NameIs("SST25WF020A") ? 0xAC : 0xBC;
            break;
        default:
            LockMask = 0xFF;
            break;
    }
}

int ClearLock(int op) {
    FlashPort& port = Port();
    if ((Fam->opsUnlocked & (1u << op)) == 0) return kSuccess;
    if (Fam->algo == kAlgoM25P && DevNameHas("M45PE")) return kSuccess;  // no block protection to clear
    if (Fam->algo == kAlgoSST25VF) {
        // The status write is enabled by 0x50, not by write enable.
        const std::array<std::uint8_t, 1> zero{0};
        if (SendCmd(port, kCmdEnableWrsr) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSpiWriteStatus;
        f.out = zero;
        return port.Transfer(f);
    }
    if (Fam->algo == kAlgoSST26VF0x0) {
        const std::array<std::uint8_t, 1> zero{0};
        return WaitResult(WriteRegWait(port, kSpiWriteStatus, zero, Fam->srWriteMs));
    }
    const std::uint8_t locked = Sr1 & LockMask;
    if (Fam->algo == kAlgoSST25WF) DbgPrintf("STATUS:0x%02X", locked);
    if (locked == 0) return kSuccess;
    if (Fam->algo == kAlgoPm25) DbgPrintf("**Deivce locked(StatusReg:0x%02X)", Sr1);
    const std::array<std::uint8_t, 2> zero{0, 0};
    const int r = WriteRegWait(port, kSpiWriteStatus, std::span(zero).first(Fam->algo == kAlgoA25LQ ? 2 : 1),
                               Fam->srWriteMs);
    if (Fam->algo == kAlgoSST25WF) {
        const int v = ReadReg(port, kSpiReadStatus);
        DbgPrintf("STATUS:0x%02X", v < 0 ? 0 : (v & LockMask));
    }
    return WaitResult(r);
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("%s", Fam->banner);
    SetTimes(op);
    SetLockMask();
    SpiDefaults();
    AddrBytes = 3;
    switch (Fam->algo) {
        case kAlgoM25P:
            DbgPrintf("Tera:%dms", EraseTime);
            break;
        case kAlgoPm25:
            spi.DivClk = SubAlgo == 1 ? 1 : 0;
            break;
        case kAlgoAT25:
            spi.DivClk = DevNameHas("AT25P1024") ? 24 : 12;
            AddrBytes = AT25AddrBytes();
            break;
        case kAlgoS26VF016:
            spi.DivClk = 2;
            spi.PollType = 2;
            spi.PollingMask = 0x80;
            break;
        case kAlgoSST26VF0x0:
            spi.VlimitPullUpDown = 2;
            spi.VlimitOffset = Quad ? -4 : 0;
            break;
        default:
            break;
    }
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    if (Fam->algo == kAlgoS26VF016) QpiOn(0x38);
    if (Fam->algo == kAlgoPm25 && Quad && op != kSfIdentify && op != kSfErase) {
        SlowClock(1);
        QpiOn(0x35);
        DbgPrintf("**QPI:%d", 1);
    }
    if (Fam->algo == kAlgoPm25) DbgPrintf("**spi.DivClk:%d", spi.DivClk);
    if (Fam->algo != kAlgoS26VF016 && Fam->algo != kAlgoSST25VF) {
        int v = ReadReg(port, kSpiReadStatus);
        if (v < 0) return kFailure;
        Sr1 = static_cast<std::uint8_t>(v);
        if (Fam->algo == kAlgoA25LQ || (Fam->algo == kAlgoSST26VF0x0 && S26Layout().config)) {
            if ((v = ReadReg(port, kCmdReadSr2)) < 0) return kFailure;
            (Fam->algo == kAlgoA25LQ ? Sr2 : Cr) = static_cast<std::uint8_t>(v);
        }
    }
    return ClearLock(op);
}

// --- Main array -----------------------------------------------------------------------

int ReadFlash(int type) {
    MainRead how;
    how.addrBytes = AddrBytes;
    if (Wire().qpi) {
        how.cmd = kCmdFastRead;
        how.dummyBytes = Fam->algo == kAlgoS26VF016 ? 1 : 3;
    }
    if (Fam->algo == kAlgoAT25) {
        how.blockLimit = std::min<std::uint32_t>(CurDev.Size, 4096);
        if (AddrBytes == 1)
            how.shape = [](SpiFrame& f) {
                if (f.addr & 0x100) f.cmd |= 0x08;  // address bit 8 in the command
            };
    }
    return ReadMainArray(Port(), how, type, LastCell());
}

int SendAai(std::uint32_t address, std::span<const std::uint8_t> data, bool words) {
    return ProgramAai(Port(), address, data, words, ProgramTime);
}
int SendByteByByte(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    FlashPort& port = Port();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0xFF) continue;
        const std::array<std::uint8_t, 1> b{bytes[i]};
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSpiPageProgram;
        f.addrBytes = 3;
        f.addr = address + static_cast<std::uint32_t>(i);
        f.out = b;
        f.program = true;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = port.WaitProgram(ProgramTime);
        if (r != kWaitReady) return WaitResult(r);
    }
    return kSuccess;
}

int ProgramFlash(int) {
    MainProgram how;
    how.addrBytes = AddrBytes;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = ProgramTime;
    if (Fam->algo == kAlgoAT25 && AddrBytes == 1)
        how.shape = [](SpiFrame& f) {
            if (f.addr & 0x100) f.cmd = kCmdAt25Page8;
        };
    if (Fam->algo == kAlgoSST25VF) {
        how.pageSize = SubAlgo == 2 && pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
        if (SubAlgo == 0)
            how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) { return SendAai(a, b, false); };
        else if (SubAlgo == 1 && HwBusEngine)
            how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) { return SendAai(a, b, true); };
        else if (SubAlgo == 1)
            how.sendChunk = SendByteByByte;
    }
    if (Fam->algo == kAlgoS26VF016 || Fam->algo == kAlgoSST26VF0x0) how.skipBlank = Fam->algo != kAlgoS26VF016;
    return ProgramMainArray(Port(), how, LastCell());
}

int ChipErase(std::uint8_t cmd) { return ChipEraseWait(Port(), cmd, EraseTime); }

// M45PE parts have no chip erase: 64 KB blocks, each with the erase limit.
int EraseBlocks() {
    FlashPort& port = Port();
    for (std::uint32_t a = 0; a < CurDev.Size; a += kBlock64K) {
        const int e = CheckEvent(a);
        if (e != kSuccess) return e;
        if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = kSpiBlockErase64K;
        f.addrBytes = 3;
        f.addr = a;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = WaitResult(port.WaitReady(EraseTime, false));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int EraseFlash(int) {
    switch (Fam->algo) {
        case kAlgoM25P:
            return DevNameHas("M45PE") ? EraseBlocks() : ChipErase(kSpiChipErase);
        case kAlgoA25L:
        case kAlgoA25LQ:
            DbgPrintf("Tera:%dms", EraseTime);
            return ChipErase(kSpiChipErase);
        case kAlgoAT25:
            DbgPrintf("Tera:%dms", EraseTime);
            return ChipErase(AT25FOld() ? kCmdAt25Erase : kSpiChipErase);
        case kAlgoSST25VF:
            return ChipErase(kSpiChipEraseAlt);
        default:
            return ChipErase(kSpiChipErase);
    }
}

// The global block-protection unlock of the S26VF016.
int GlobalUnlock(int) {
    if (SendCmd(Port(), kSpiWriteEnable) != kSuccess) return kFailure;
    return SendCmd(Port(), kCmdGlobalUnlock);
}

// --- Status register ---------------------------------------------------------------

struct StatusFields {
    SvField<std::uint8_t> reg1, reg2;
};
StatusFields FieldsOf(int algo) {
    switch (algo) {
        case kAlgoM25P:
            return {svSM25PStatus, {0}};
        case kAlgoPm25:
            return {svPm25Status, {0}};
        case kAlgoA25L:
            return {svSA25LStatus, {0}};
        case kAlgoA25LQ:
            return {svSA25LQStatus1, svSA25LQStatus2};
        case kAlgoAT25:
            return {svS25LCStatus, {0}};
        case kAlgoSST25WF:
            return {svS25WFStatus, {0}};
        default:
            return {{0}, {0}};
    }
}

int ReadStatusArea(int type) {
    const StatusFields f = FieldsOf(Fam->algo);
    if (!Fam->storeOnly) {
        std::uint8_t v = f.reg1.Get();
        const int r = CmpRegByte(Sr1, v, LockMask, type);
        f.reg1.Set(v);
        return r;
    }
    if (type != 2) return kSuccess;
    f.reg1.Set(Sr1 & LockMask);
    if (Fam->algo == kAlgoA25LQ) {
        f.reg2.Set(Sr2 & A25LQSr2Mask());
        DbgPrintf("Status reg-1:0x%02X", Sr1);
        DbgPrintf("Status reg-2:0x%02X", Sr2);
    } else {
        DbgPrintf(Fam->algo == kAlgoM25P ? "Status reg-1:0x%02X" : "Status reg:0x%02X", Sr1);
    }
    return kSuccess;
}

int ProgramStatusArea(int) {
    const StatusFields f = FieldsOf(Fam->algo);
    const std::array<std::uint8_t, 2> b{f.reg1.Get(), f.reg2.offset ? f.reg2.Get() : std::uint8_t{0}};
    return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, std::span(b).first(static_cast<std::size_t>(Fam->statusBytes)),
                                   Fam->srWriteMs));
}

// --- SST26VF0x0A configuration register and security ID ---------------------------

int S26Config(int op, int type) {
    if (op == kSfProgram) {
        const std::array<std::uint8_t, 2> b{0x00, static_cast<std::uint8_t>(svS26VF0x0Config.Get() & 0xC0)};
        return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, Fam->srWriteMs));
    }
    std::uint8_t v = svS26VF0x0Config.Get();
    const int r = CmpRegByte(Cr, v, 0xC0, type);
    svS26VF0x0Config.Set(v);
    return r;
}

int S26SecurityId(int op, int type) {
    FlashPort& port = Port();
    if (op == kSfProgram) {
        const auto head = ExtraBytes(CurDev.Size, 32);
        DbgPrintf("SecID %02X %02X %02X %02X ...", head[0], head[1], head[2], head[3]);
        return ProgramSecIdPages(port, kCmdSecIdProgram, kSecIdSize, kSecIdFactory, ProgramTime);
    }
    std::vector<std::uint8_t> data(kSecIdSize);
    SpiFrame f;
    f.cmd = kCmdSecIdRead;
    f.addrBytes = 3;
    f.in = data;
    if (port.Transfer(f) != kSuccess) return kFailure;
    DbgPrintf("SecID %02X %02X %02X %02X ...", data[0], data[1], data[2], data[3]);
    if (type == 2) return CheckExtraBytes(CurDev.Size, data, type);
    return CheckExtraBytes(CurDev.Size + kSecIdFactory, std::span(data).subspan(kSecIdFactory), type);
}

int S26Lockout(int) {
    if (SendCmd(Port(), kSpiWriteEnable) != kSuccess || SendCmd(Port(), kCmdSecIdLock) != kSuccess) return kFailure;
    return WaitResult(Port().WaitReady(10, false));
}

// --- Entries ----------------------------------------------------------------------------

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    // The S26VF016's busy bit 7 is not left to the next family.
    struct QpiOff {
        ~QpiOff() { SpiDefaults(); }
    } off;
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

void Begin(int algo) {
    Fam = FindFamily(algo);
    Quad = (algo == kAlgoPm25 && (DevNameHas("Quad_IO") || DevNameHas("QPI"))) ||
           (algo == kAlgoSST26VF0x0 && DevNameHas("QUAD"));
}

// Steps of the main array, inside QPI for the quad rows of 564.
AreaStep FlashStep(int (*body)(int)) {
    if (Fam->algo != kAlgoSST26VF0x0 || !Quad) return {kAreaFlash, body};
    return {kAreaFlash, [body](int type) {
                SlowClock(1);
                QpiOn(0x38);
                const int r = body(type);
                QpiOff();
                return r;
            }};
}

int ReadIdEntry(int algo) {
    Begin(algo);
    auto id = [](int) {
        FlashPort& port = Port();
        std::array<std::uint8_t, 4> b{};
        if (Fam->algo == kAlgoM25P || Fam->algo == kAlgoA25L || Fam->algo == kAlgoAT25)
            DbgPrintf("**Status reg:0x%02X", Sr1);
        if (Fam->algo == kAlgoA25LQ) {
            DbgPrintf("**Status reg-1:0x%02X", Sr1);
            DbgPrintf("**Status reg-2:0x%02X", Sr2);
        }
        if (Fam->algo == kAlgoSST26VF0x0) {
            DbgPrintf("**SR:0x%02X", Sr1);
            if (S26Layout().config) DbgPrintf("**CR:0x%02X", Cr);
        }
        if (Fam->algo == kAlgoSST25WF) {
            DbgPrintf("STATUS:0x%02X", Sr1);
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            const int v = ReadReg(port, kSpiReadStatus);
            DbgPrintf("STATUS:0x%02X", v < 0 ? 0 : v);
        }
        IdCmd cmd = Fam->id;
        if (Fam->algo == kAlgoPm25 && SubAlgo == 1) cmd = IdCmd::Ab;
        if (Fam->algo == kAlgoAT25) {
            if (AT25FOld())
                cmd = IdCmd::At25;
            else if (NameHasAny({"AT25F512B", "AT25FS010", "AT25FS040"}))
                cmd = IdCmd::Jedec;
            else
                cmd = IdCmd::Ab;
        }
        SpiFrame f;
        switch (cmd) {
            case IdCmd::Jedec:
            case IdCmd::Qpi:
                f.cmd = cmd == IdCmd::Qpi ? kCmdQpiId : kSpiJedecId;
                f.in = std::span(b).first(3);
                break;
            case IdCmd::Jedec4:
                f.cmd = kSpiJedecId;
                f.in = b;
                break;
            case IdCmd::Ab:
                f.cmd = kSpiReleaseId;
                f.addrBytes = 3;
                f.in = std::span(b).first(Fam->algo == kAlgoPm25 ? 2 : 1);
                break;
            case IdCmd::At25:
                f.cmd = kCmdAt25Id;
                f.in = std::span(b).first(2);
                break;
            case IdCmd::Id90:
                f.cmd = kSpiMfgDevId;
                f.addrBytes = 3;
                f.in = std::span(b).first(2);
                break;
        }
        if (port.Transfer(f) != kSuccess) return kFailure;
        switch (Fam->algo) {
            case kAlgoPm25:
                IdRd = SubAlgo == 1 ? b[0] : b[1];
                IdRd2 = SubAlgo == 1 ? b[1] : b[2];
                break;
            case kAlgoA25L:
                IdRd = SubAlgo <= 1 ? b[1] : b[0];
                IdRd2 = SubAlgo <= 1 ? (b[2] << 8 | b[3]) : (b[1] << 8 | b[2]);
                break;
            case kAlgoAT25:
                IdRd = b[0];
                IdRd2 = cmd == IdCmd::Jedec ? (b[2] << 8 | b[1]) : (cmd == IdCmd::At25 ? b[1] : 0);
                break;
            case kAlgoSST25WF:
                IdRd = 0;
                IdRd2 = b[0];
                break;
            case kAlgoSST25VF:
                IdRd = b[0];
                IdRd2 = b[1];
                break;
            default:
                IdRd = b[0];
                IdRd2 = b[1] << 8 | b[2];
                break;
        }
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    };
    const int r = RunIdentify(Port(), Prepare, Fam->idOp, [&id] { return id(0); });
    SpiDefaults();
    return r;
}

// The families without an option area work on the main array alone.
bool WholeDevice() { return Fam->algo == kAlgoS26VF016 || Fam->algo == kAlgoSST25VF; }

int ReadEntry(int algo, int type) {
    Begin(algo);
    std::vector<AreaStep> steps{FlashStep(ReadFlash)};
    if (Fam->algo == kAlgoSST26VF0x0) {
        const S26Areas a = S26AreaBits();
        if (a.secId > 0) steps.push_back({AreaBit(a.secId), [](int t) { return S26SecurityId(kSfRead, t); }});
        if (a.config > 0) steps.push_back({AreaBit(a.config), [](int t) { return S26Config(kSfRead, t); }});
    } else if (Fam->statusBytes != 0) {
        steps.push_back({AreaBit(1), ReadStatusArea});
    }
    const std::uint16_t mask = PrcStr.Mask;
    if (WholeDevice()) PrcStr.Mask = kAreaFlash;
    const int r = Run(kSfRead, steps, type);
    PrcStr.Mask = mask;
    return r;
}

int ProgramEntry(int algo) {
    Begin(algo);
    if (Fam->algo == kAlgoSST25VF && SubAlgo > 2) return kNotAvailable;
    std::vector<AreaStep> steps;
    if (Fam->algo == kAlgoS26VF016) steps.push_back({kAreaFlash, GlobalUnlock});
    steps.push_back(FlashStep(ProgramFlash));
    if (Fam->algo == kAlgoSST26VF0x0) {
        const S26Areas a = S26AreaBits();
        if (a.secId > 0) steps.push_back({AreaBit(a.secId), [](int) { return S26SecurityId(kSfProgram, 0); }});
        if (a.lockout > 0) steps.push_back({AreaBit(a.lockout), S26Lockout});
        if (a.config > 0) steps.push_back({AreaBit(a.config), [](int) { return S26Config(kSfProgram, 0); }});
    } else if (Fam->statusBytes != 0) {
        steps.push_back({AreaBit(1), ProgramStatusArea});
    }
    const std::uint16_t mask = PrcStr.Mask;
    if (WholeDevice()) PrcStr.Mask = kAreaFlash;
    const int r = Run(kSfProgram, steps, 0);
    PrcStr.Mask = mask;
    return r;
}

int EraseEntry(int algo) {
    Begin(algo);
    if (Fam->algo == kAlgoAT25 && !Selected(0)) return kNotAvailable;
    // The SST25WF and SST26VF0x0A erase only a chosen main array; with the
    // registers alone there is nothing to erase.
    if ((Fam->algo == kAlgoSST25WF || Fam->algo == kAlgoSST26VF0x0) && !Selected(0)) return kSuccess;
    std::vector<AreaStep> steps;
    if (Fam->algo == kAlgoS26VF016) steps.push_back({kAreaFlash, GlobalUnlock});
    steps.push_back({kAreaFlash, EraseFlash});
    // The SST25VF020B and SST26VF0x0A are unprotected by the program set-up.
    const int op = Fam->algo == kAlgoSST25VF || Fam->algo == kAlgoSST26VF0x0 ? kSfProgram : kSfErase;
    const int r = RunFlashOnly(Port(), Prepare, op, steps);
    SpiDefaults();
    return r;
}

template <int Algo>
AlgoRecord MakeRecord() {
    AlgoRecord r;
    r.ReadId = [] { return ReadIdEntry(Algo); };
    r.Read = [](int type) { return ReadEntry(Algo, type); };
    r.Program = [] { return ProgramEntry(Algo); };
    r.Erase = [] { return EraseEntry(Algo); };
    if constexpr (Algo != kAlgoS26VF016 && Algo != kAlgoSST25VF)
        r.Option = DevOptionRoutine(Algo);
    return r;
}

// --- Device tables ---------------------------------------------------------------------------

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint64_t kVariants8 = 0x103;

struct Pm25Dev {
    std::uint8_t mfg;
    const char* name;
    std::uint8_t subAlgo;
    std::uint32_t size;
    std::uint16_t devId;
    std::uint16_t vcc;
    std::uint16_t tpwp;
    std::uint16_t eraseA;
    bool confirmed;
};
constexpr std::uint8_t kPmc = 82, kChingis = 134, kIssi = 28;
// Sizes and identifiers from the data sheets (the 0xAB answer of the first
// two parts, the 0x9F device byte of the others); erase limits of the rows
// marked unconfirmed are those of the nearest part of the same line.
// clang-format off
constexpr Pm25Dev kPm25Devices[] = {
    {kPmc, "Pm25LV512", 1, 64 * K, 0x7B, 280, 2000, 1, false},
    {kPmc, "Pm25LV010", 1, 128 * K, 0x7C, 280, 2000, 1, false},
    {kPmc, "Pm25LV512A", 2, 64 * K, 0x7B, 280, 2000, 1, false},
    {kPmc, "Pm25LV010A", 2, 128 * K, 0x7C, 280, 2000, 1, false},
    {kPmc, "Pm25LV020", 2, 256 * K, 0x7D, 280, 2000, 1, false},
    {kPmc, "Pm25LV040", 2, 512 * K, 0x7E, 280, 2000, 2, false},
    {kChingis, "Pm25LV512", 1, 64 * K, 0x7B, 280, 2000, 1, false},
    {kChingis, "Pm25LV010", 1, 128 * K, 0x7C, 280, 2000, 1, false},
    {kChingis, "Pm25LV512A", 2, 64 * K, 0x7B, 280, 2000, 1, false},
    {kChingis, "Pm25LV010A", 2, 128 * K, 0x7C, 280, 2000, 1, false},
    {kChingis, "Pm25LV020", 2, 256 * K, 0x7D, 280, 2000, 1, false},
    {kChingis, "Pm25LV040", 2, 512 * K, 0x7E, 280, 2000, 2, false},
    {kChingis, "Pm25LV080B", 2, 1 * M, 0x13, 280, 2000, 3, false},
    {kChingis, "Pm25LV016B", 2, 2 * M, 0x14, 280, 2000, 5, false},
    {kChingis, "Pm25LD512", 2, 64 * K, 0x20, 280, 2000, 1, false},
    {kChingis, "Pm25LD010", 2, 128 * K, 0x21, 280, 2000, 1, false},
    {kChingis, "Pm25LD020", 2, 256 * K, 0x22, 280, 2000, 1, false},
    {kChingis, "Pm25LD040", 2, 512 * K, 0x7E, 280, 2000, 2, false},
    {kChingis, "Pm25LD256C", 2, 32 * K, 0x2F, 280, 2000, 1, false},
    {kChingis, "Pm25LD512C", 2, 64 * K, 0x20, 280, 2000, 1, false},
    {kChingis, "Pm25LD010C", 2, 128 * K, 0x21, 280, 2000, 1, false},
    {kIssi, "Pm25LD010C", 2, 128 * K, 0x21, 280, 2000, 1, false},
    {kChingis, "Pm25LD020C", 2, 256 * K, 0x22, 280, 2000, 1, false},
    {kIssi, "Pm25LD020C", 2, 256 * K, 0x22, 280, 2000, 1, false},
    {kChingis, "Pm25LD040C", 2, 512 * K, 0x7E, 280, 2000, 2, false},
    {kChingis, "Pm25LQ032C", 2, 4 * M, 0x46, 280, 1000, 10, false},
    {kChingis, "Pm25WD020", 2, 256 * K, 0x22, 180, 2000, 1, false},
    {kIssi, "Pm25WD020", 2, 256 * K, 0x22, 180, 2000, 1, false},
    {kChingis, "Pm25WD040", 2, 512 * K, 0x7E, 180, 2000, 2, false},
    {kIssi, "Pm25WD040", 2, 512 * K, 0x7E, 180, 2000, 2, false},
};
// clang-format on

SpiRow BaseRow(std::uint8_t mfg, const char* name, int algo, std::uint8_t subAlgo, std::uint32_t size,
               std::uint16_t mfgId, std::uint16_t devId, std::uint16_t vcc, std::uint16_t tpwp, bool confirmed) {
    SpiRow row;
    row.Mfg = mfg;
    row.Name = name;
    row.AlgoWord = static_cast<std::uint32_t>(algo) | static_cast<std::uint32_t>(subAlgo) << 16;
    row.Size = size;
    row.PageMfgId = 256u | static_cast<std::uint32_t>(mfgId) << 16;
    row.DevIdVcc = devId | static_cast<std::uint32_t>(vcc) << 16;
    row.Tpwp = tpwp;
    row.Note = confirmed ? "" : "unconfirmed";
    row.Variants = kVariants8;
    return row;
}

}  // namespace

// Auto-address-increment programming of one chunk: the first frame carries
// the address, the following ones only data; write disable ends it. Words
// start at even addresses: an odd start or end is padded with 0xFF, which
// leaves the neighbouring cell as it is.
int ProgramAai(FlashPort& port, std::uint32_t address, std::span<const std::uint8_t> data, bool words,
               std::uint32_t programTime) {
    const std::size_t step = words ? 2 : 1;
    std::vector<std::uint8_t> padded;
    if (words && (address & 1)) padded.push_back(0xFF);
    padded.insert(padded.end(), data.begin(), data.end());
    if (words && (padded.size() & 1)) padded.push_back(0xFF);
    if (words) address &= ~1u;
    const std::span<const std::uint8_t> bytes = padded;
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        std::array<std::uint8_t, 2> pair{bytes[i], i + 1 < bytes.size() ? bytes[i + 1] : std::uint8_t{0xFF}};
        SpiFrame f;
        f.cmd = words ? kCmdAaiWord : kCmdAaiByte;
        f.addrBytes = i == 0 ? 3 : 0;
        f.addr = address;
        f.out = std::span(pair).first(step);
        f.program = true;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = port.WaitReady(programTime / 1000 + 1, false);
        if (r != kWaitReady) return r == kWaitBreak ? kUserBreak : kFailure;
    }
    return SendCmd(port, kSpiWriteDisable);
}

std::uint8_t AT25LockMask(int subAlgo) {
    constexpr std::uint8_t kMasks[] = {0x0C, 0x8C, 0x84, 0x9C, 0xEC, 0xFC};
    return subAlgo >= 0 && subAlgo < 6 ? kMasks[subAlgo] : 0x0C;
}

void UseBasic25Port(FlashPort* port) { TestPort = port; }

AlgoRecord Basic25Record(int algo) {
    switch (algo) {
        case kAlgoM25P:
            return MakeRecord<kAlgoM25P>();
        case kAlgoPm25:
            return MakeRecord<kAlgoPm25>();
        case kAlgoA25L:
            return MakeRecord<kAlgoA25L>();
        case kAlgoA25LQ:
            return MakeRecord<kAlgoA25LQ>();
        case kAlgoAT25:
            return MakeRecord<kAlgoAT25>();
        case kAlgoSST25WF:
            return MakeRecord<kAlgoSST25WF>();
        case kAlgoS26VF016:
            return MakeRecord<kAlgoS26VF016>();
        case kAlgoSST25VF:
            return MakeRecord<kAlgoSST25VF>();
        default:
            return MakeRecord<kAlgoSST26VF0x0>();
    }
}

void RegDevSPm25xxx(cSelDevSetup& setup) {
    for (const Pm25Dev& d : kPm25Devices) {
        SpiRow row = BaseRow(d.mfg, d.name, kAlgoPm25, d.subAlgo, d.size, 0x9D, d.devId, d.vcc, d.tpwp, d.confirmed);
        row.FuseRowLen = d.eraseA;
        setup.AddSpi(row);
    }
}

void RegDevS25VFx(cSelDevSetup& setup) {
    // SST25VF020B: 256 KB, 0xBF / 0x8C (0x90), SubAlgo 1.
    for (std::uint8_t mfg : {std::uint8_t{56}, std::uint8_t{32}})
        setup.AddSpi(BaseRow(mfg, "SST25VF020B", kAlgoSST25VF, 1, 256 * K, 0xBF, 0x8C, 330, 20, true));
}

void RegDevS26VF0x0(cSelDevSetup& setup) {
    struct D {
        const char* name;
        std::uint32_t size;
        std::uint16_t devId;
    };
    constexpr D kDevs[] = {{"SST26VF020A", 256 * K, 0x2612}, {"SST26VF040A", 512 * K, 0x2614},
                           {"SST26VF080A", 1 * M, 0x2618}};
    constexpr std::uint32_t kLayout = 0x10011010;
    for (const D& d : kDevs) {
        // SubAlgo 1 only marks a row with option areas (a row with 0 gets no
        // Option command); the family reads no SubAlgo.
        SpiRow row = BaseRow(32, d.name, kAlgoSST26VF0x0, 1, d.size, 0xBF, d.devId, 300, 1500, true);
        row.FuseRowLen = 1;
        row.UesAddr = kLayout;
        setup.AddSpi(row);
        if ((kLayout >> 24) >= 16) {
            row.DevIdVcc = d.devId | 280u << 16;
            row.BusEngine = 1;  // the quad transfers need the bus engine
            setup.AddSpiNamed(row, "(QUAD I/O)");
        }
    }
}

void Init_SM25PxxY2_531() { DescribeBySubAlgo(kM25PNames, "Init_SM25PxxY2_531"); }

void Init_SPm25xxxY2_537(int action) {
    DescribeBySubAlgo(kPm25Names, "Init_SPm25xxxY2_537");
    const std::array<std::string, 2> names{"Flash", "Status Register"};
    SetFlashAreas(names);
    KeepAreaMask(action, svAreaMask537, [] { svPm25Status.Set(0); });
}

void Init_S26VF0x0Y2_564(int action) {
    SetS26Areas();
    KeepAreaMask(action, svAreaMask564, [] { svS26VF0x0Config.Set(0); });
}

}  // namespace fennick
