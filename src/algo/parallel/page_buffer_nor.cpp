#include "algo/parallel/page_buffer_nor.h"

#include <algorithm>
#include <string>

#include "algo/parallel/jedec_ppb_protect.h"
#include "algo/parallel/norf.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr std::uint32_t kFlagUnlockBypass = 0x0400, kFlagNoAccErase = 0x8000;
constexpr int kPollTime = 2000;
constexpr int kDivClk = 4, kPollToggle = 1, kPollDq7 = 0;
constexpr int kReadMode = 0x65;  // register 4
constexpr std::uint32_t kEngineReadWords = 0x4000;
constexpr int kSectorEraseWait = 3500;  // NorfWaitDq7: 1751 polls of 1.8 ms
constexpr int kPpbTries = 25;
constexpr int kToggleReads = 1000;
constexpr std::uint8_t kPpbEntry = 0xC0;

bool lcAccPgm = false;

bool Engine() { return HwBusEngine != 0; }

// The part's set-up, or a refusal before any supply: a page mode with pages
// of no words, or (on the bus engine) an adapter without a pin map.
int Setup504(int operation) {
    norf.PollTime = kPollTime;
    norf.EraTime = EraTime504(CurDev.Size);
    if (Engine()) {
        norf.DivClk = kDivClk;
        norf.PollMode = kPollToggle;
    } else {
        norf.PollMode = kPollDq7;
        SchNo = 0;
    }
    norf.UnlockBypass = (CurDev.DevFlags & kFlagUnlockBypass) ? 1 : 0;
    norf.NoAccEra = (CurDev.DevFlags & kFlagNoAccErase) ? 1 : 0;
    lcAccPgm = !(Engine() && DevNameHas("S29GL128P"));
    DbgPrintf("DownNoOrg:%d", static_cast<int>(CurDevEntry.DownNo));
    DbgPrintf("*lcAccPgm:%d", lcAccPgm ? 1 : 0);
    const int r = NorfInit(norf, operation);
    DbgPrintf("*norf.UnlockBypass:%d norf.NoAccEra:%d", norf.UnlockBypass, norf.NoAccEra);
    return r;
}

bool WordMode() { return SubAlgo1 == 1 || SubAlgo1 == 2; }

int Id504() {
    PowerScope power(NorfPowerDown);
    if (Setup504(kOpRead) != 1) return -1;
    NorfReadId(norf);
    return 1;
}

int RdChunk504() {
    const std::uint32_t a = OpState.CurAddr;
    // The high lines at the first chunk too, not only at each 64 K start.
    if (a == ChipStart || (a & 0xFFFF) == 0) {
        NorfSetAddrHi(norf, a);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(reg::kAddr8, static_cast<int>((a >> 8) & 0xFF));
    }
    return NorfRdWords(norf, CurPageCells()) == 1 ? 1 : -1;
}

int Rd504(int type) {
    PowerScope power(NorfPowerDown);
    if (Setup504(type) != 1) return -1;
    if (Engine()) {
        OpState.Page = kEngineReadWords;
        return RdLoopChunk16(RdChunk504, type);
    }
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopRom16Hi(type, ChipStart, ChipEnd);
}

// The high lines at each 64 K start, and on the bus engine at the range's
// first step too: its loop sets only the address registers there (the
// register path's loop latches them itself).
void HighLines504() {
    const std::uint32_t a = OpState.CurAddr;
    if ((a & 0xFFFF) == 0 || (Engine() && a == ChipStart)) NorfSetAddrHi(norf, a);
}

int PgmPage504() {
    HighLines504();
    if (IsBufBlankChunk16()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int n = CurPageCells();
    NorfWrite(norf, 0x5555, 0xAA);
    NorfWrite(norf, 0x2AAA, 0x55);
    NorfWrite(norf, a, 0x25);
    NorfWrite(norf, a, static_cast<std::uint32_t>(n - 1));
    const auto page = OpState.Page;
    OpState.Page = static_cast<std::uint32_t>(n);
    NorfWrPage();
    OpState.Page = page;
    NorfWrite(norf, a + static_cast<std::uint32_t>(n) - 1, 0x29);
    HwFunc.Delay(4);
    return NorfPoll(norf);
}

int PgmWord504() {
    HighLines504();
    if (IsBufBlankChunk16()) return 1;
    NorfWrite(norf, 0x5555, 0xAA);
    NorfWrite(norf, 0x2AAA, 0x55);
    NorfWrite(norf, 0x5555, 0xA0);
    OpState.pgm_d = Buffer16[OpState.Cur];
    SwapWrDataOpt();
    NorfWrite(norf, OpState.CurAddr, OpState.pgm_d);
    HwFunc.Delay(4);
    return NorfPoll(norf);
}

int Pgm504() {
    if (!WordMode() && pg.Page < 1) {
        LogPrintf("-%s: the device has no write-buffer size", CurDevName.c_str());
        return -1;
    }
    PowerScope power(NorfPowerDown);
    if (Setup504(kOpProgram) != 1) return -1;
    const bool acc = lcAccPgm;
    if (acc) VppOnOff(1);
    OpState.Page = WordMode() ? 1u : static_cast<std::uint32_t>(pg.Page);
    const auto step = WordMode() ? PgmWord504 : PgmPage504;
    int r = Engine() ? PgmLoopChunk16(step) : PgmLoopChunk16Hi(step);
    // The polling latch of the last stretch, which the loop's periodic checks miss.
    if (r == 1) r = FinalPollingCheck(ChipEnd);
    if (acc) VppOnOff(0);
    return r;
}

int EraSector504(std::uint32_t address) {
    if (norf.UnlockBypass == 1) {
        NorfWrite(norf, 0x555, 0xAA);
        NorfWrite(norf, 0x2AA, 0x55);
        NorfWrite(norf, 0x555, 0x20);
        NorfWrite(norf, 0, 0x80);
    } else {
        NorfWrite(norf, 0x5555, 0xAA);
        NorfWrite(norf, 0x2AAA, 0x55);
        NorfWrite(norf, 0x5555, 0x80);
        NorfWrite(norf, 0x5555, 0xAA);
        NorfWrite(norf, 0x2AAA, 0x55);
    }
    NorfWriteHi(norf, address, 0x30);
    return NorfWaitDq7(norf, kSectorEraseWait, false, address);
}

int Era504() {
    PowerScope power(NorfPowerDown);
    if (Setup504(kOpProgram) != 1) return -1;
    const bool supply = norf.NoAccEra == 0;
    if (supply) VppOnOff(1);
    const int r = SubAlgo1 == 2 ? NorfEraChip(norf) : NorfAddrLoop(norf, EraSector504);
    if (supply) VppOnOff(0);
    return r;
}

// ---- Persistent protection bits ----

// Set by a status read whose transfer failed: the protection-bit loops stop
// there rather than judge no status.
bool statusLost = false;

int RdStatus504() {
    if (NorfRdWords(norf, 2) != 1) {
        statusLost = true;
        return -1;
    }
    OpState.read_d = UsbRbWord(0);
    return 1;
}

// A programmed (protecting) bit reads 0.
int PpbBitIs504(int value) {
    if (RdStatus504() != 1) return -1;
    return static_cast<int>(OpState.read_d & 1) == value ? 1 : -1;
}

int WaitToggle504() {
    if (RdStatus504() != 1) return -1;
    for (int i = 0; i < kToggleReads; ++i) {
        const auto prev = OpState.read_d;
        if (RdStatus504() != 1) return -1;
        if (((prev ^ OpState.read_d) & 0x40) == 0) return 1;
    }
    return -1;
}

void EnterPpb504() {
    NorfWrite(norf, 0x555, 0xAA);
    NorfWrite(norf, 0x2AA, 0x55);
    NorfWrite(norf, 0x555, kPpbEntry);
}

bool Groups(std::vector<std::uint32_t>& groups, std::span<std::uint8_t>& marks) {
    if (BuildSectorTables() != 1) return false;
    const auto n = static_cast<std::size_t>(std::max(GroupCount, 0));
    groups.assign(GroupStart.begin(), GroupStart.begin() + static_cast<std::ptrdiff_t>(std::min(n, GroupStart.size())));
    marks = SectorProtByte.Get();
    if (groups.empty() || groups.size() > marks.size()) {
        LogLine("The device has no sector layout");
        return false;
    }
    return true;
}

int PgmPpb504(int which) {
    std::vector<std::uint32_t> groups;
    std::span<std::uint8_t> marks;
    if (!Groups(groups, marks)) return -1;
    statusLost = false;
    NorfSetAddrHi(norf, 0);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (which == 1 && !marks[i]) continue;
        int done = -1;
        // The bit decides each try; a toggle wait that runs out only ends the wait.
        for (int t = 0; t < kPpbTries && done != 1 && !statusLost; ++t) {
            OpState.CurAddr = groups[i];
            EnterPpb504();
            NorfWrite(norf, 0, 0xA0);
            NorfWriteHi(norf, OpState.CurAddr, 0);
            WaitToggle504();
            HwFunc.Delay(500);
            done = PpbBitIs504(0);
        }
        if (done != 1) {
            LogPrintf("-Sector group %d (%Xh) did not protect", static_cast<int>(i), groups[i]);
            return -1;
        }
    }
    return 1;
}

int EraPpb504() {
    const int tries = EraPpbTries504(CurDev.Size);
    statusLost = false;
    NorfSetAddrHi(norf, 0);
    EnterPpb504();
    NorfWrite(norf, 0, 0x80);
    NorfWrite(norf, 0, 0x30);
    for (int t = 0; t < tries && !statusLost; ++t) {
        WaitToggle504();
        HwFunc.Delay(500);
        if (PpbBitIs504(1) == 1) return 1;
    }
    return -1;
}

// Dialog Read.
int SecStatus504() {
    std::vector<std::uint32_t> groups;
    std::span<std::uint8_t> marks;
    if (!Groups(groups, marks)) return -1;
    PowerScope power(NorfPowerDown);
    if (Setup504(kOpRead) != 1) return -1;
    NorfSetAddrHi(norf, 0);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        OpState.CurAddr = groups[i];
        EnterPpb504();
        // The low lines keep the last command's address; the groups are 64 K-word aligned.
        NorfSetAddrHi(norf, OpState.CurAddr);
        if (RdStatus504() != 1) return -1;
        marks[i] = (OpState.read_d & 1) == 0 ? 1 : 0;
    }
    return 1;
}

// Dialog Write: every bit programmed, all erased, the marked ones programmed.
int SecProt504() {
    PowerScope power(NorfPowerDown);
    if (Setup504(kOpProgram) != 1) return -1;
    int r = PgmPpb504(0);
    if (r != -1) r = EraPpb504();
    if (r != -1) r = PgmPpb504(1);
    return r;
}

int Option504() { return ShowDevOptionOf(kAlgoPageBufferNor); }

}  // namespace

int EraTime504(std::uint32_t size) {
    if (size <= 0x800000) return 200000000;
    if (size <= 0x1000000) return 400000000;
    if (size <= 0x2000000) return 800000000;
    return 1600000000;
}

// The same budget as the protection bits of the page-program family.
int EraPpbTries504(std::uint32_t size) { return PpbEraseTries(size); }

std::vector<std::pair<const char*, std::function<int()>>> PageBufferNorOptionRoutines() {
    return {{"RdSecProtY2_504", SecStatus504}, {"PgmSecProtY2_504", SecProt504}};
}

void RegisterPageBufferNor() {
    AlgoRecord r;
    r.ReadId = Id504;
    r.Read = Rd504;
    r.Program = Pgm504;
    r.Erase = Era504;
    r.Option = Option504;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoPageBufferNor, r);
}

}  // namespace fennick
