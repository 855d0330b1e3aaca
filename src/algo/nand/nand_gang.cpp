// Small-page NAND in the gang sockets of the parallel-port programmers. The
// set-up scans the spare area of each block's first page in every socket
// (parts of 512-byte pages; the early parts of smaller pages have no marks)
// into one bad-block table a socket. Program walks the buffer a page at a
// time: each socket is addressed alone at its own next good page, then the
// sockets still within the range take the page's bytes together. A socket
// whose skipped blocks push the image past the end of the range drops out
// for the last pages; those pages must be blank, or the program fails.
#include "algo/nand/nand_gang.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/nand/nand_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "engine/algo_registry.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace nand_latch;

constexpr int kAlgo = 77;
constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kMaxBadBlocks = 100, kScanStop = 102;
constexpr int kSpareBytes = 16;
constexpr int kMsgWrongSetting = 186;
constexpr int kFirstMarkedSub = 3, kLastSmallPartSub = 2;

struct Geometry77 {
    int page, pages;  // bytes of a page (data only), pages of a block
};
constexpr Geometry77 kGeometry77[] = {{32, 128}, {256, 16}, {256, 16}, {512, 16}, {512, 16}, {512, 32}};

// The socket wiring of the logic is that of the TSOP-48 package, in the
// socket or on the adapter that keeps its positions.
constexpr int kPkgTsop48 = 227;
constexpr int kAdapters[] = {0, 81};

struct Gang77 {
    int page = 0, pages = 0, blocks = 0;
    std::uint32_t block = 0;
    std::array<std::vector<std::uint8_t>, kMaxSockets> bad;  // one byte a block and one more: 1 bad
} g;

// The device's row before anything is powered: a SubAlgo, package or
// adapter the family does not know, or a size that holds no block, is refused.
bool Valid77() {
    if (SubAlgo >= std::size(kGeometry77) || CurDev.PinStyle != kPkgTsop48 ||
        std::find(std::begin(kAdapters), std::end(kAdapters), static_cast<int>(CurDev.AdtNo)) == std::end(kAdapters)) {
        LogMsgNo(kMsgWrongSetting);
        DbgPrintf("NAND 77: SubAlgo %d, package %d, adapter %d not served", SubAlgo, CurDev.PinStyle, CurDev.AdtNo);
        return false;
    }
    const Geometry77 geo = kGeometry77[SubAlgo];
    g.page = geo.page;
    g.pages = geo.pages;
    g.block = static_cast<std::uint32_t>(geo.page * geo.pages);
    g.blocks = static_cast<int>(CurDev.Size / g.block);
    if (g.blocks == 0 || ChipEnd >= CurDev.Size || ChipStart % static_cast<std::uint32_t>(g.page) != 0) {
        LogMsgNo(kMsgWrongSetting);
        return false;
    }
    return true;
}

bool Bad(int socket, std::uint32_t a) { return g.bad[static_cast<std::size_t>(socket)][a / g.block] != 0; }

// A 512-byte page takes the byte address halved: the first cycle is then the
// column within the half.
std::uint32_t Cycles77(std::uint32_t a) { return g.page == 512 ? a >> 1 : a; }

std::uint64_t BufPos() {
    return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur);
}

void StepBuffer() {
    if (OpState.Cur > 0xFFFF) NextBufPage();
}

}  // namespace

void PowerDownNand77() {
    PowerDown(OpState.VCCP);
    for (auto& t : g.bad) t.clear();
    HwFunc.Reset();
}

int ScanNand77(int socket) {
    Reg(kRegMode, kModeRaw);
    HwFunc.SelSocket(SocketOnly(socket));
    auto& table = g.bad[static_cast<std::size_t>(socket)];
    int count = 0;
    for (int j = 0; j < g.blocks && count < kScanStop; ++j) {
        OpState.CurAddr = static_cast<std::uint32_t>(j) * g.block;
        Command(kNandReadSpare);
        if (!Address(Cycles77(OpState.CurAddr))) {
            count = -1;
            break;
        }
        bool bad = false;
        for (int i = 0; i < kSpareBytes; ++i) bad = (DataByte() != 0xFF) || bad;
        table[static_cast<std::size_t>(j)] = bad ? 1 : 0;
        if (bad) ++count;
    }
    Command(kNandReset);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegMode, kModeIdle);
    return count;
}

int SetupNand77(int type) {
    for (auto& t : g.bad) t.assign(static_cast<std::size_t>(g.blocks) + 1, 0);
    OpState.VCCP = type == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    PowerUp(OpState.VCCP, SubAlgo <= kLastSmallPartSub);
    Reg(kRegStrobe, kStrobeIdle);
    if (SubAlgo < kFirstMarkedSub) return 1;
    for (int s = 0; s < SocketCount(); ++s) {
        const int bad = ScanNand77(s);
        if (bad < 0) {
            LogPrintf("-Socket#%d: the chip did not get ready in the bad block scan.", s + 1);
            return -1;
        }
        if (bad > kMaxBadBlocks) {
            LogPrintf("-Socket#%d: more than %d bad blocks.", s + 1, kMaxBadBlocks);
            return -1;
        }
    }
    return 1;
}

int RdIdNand77() {
    if (!Valid77()) return -1;
    OpState.VCCP = pg.VccN;
    PowerScope power([] {
        PowerDown(OpState.VCCP);
        HwFunc.Reset();
    });
    PowerUp(pg.VccN, SubAlgo <= kLastSmallPartSub);
    Reg(kRegStrobe, kStrobeIdle);
    return ReadIdBytes();
}

int ReadNand77(int type) {
    if (!Valid77()) return -1;
    PowerScope power(PowerDownNand77);
    if (SetupNand77(kSetupRead) != 1) return -1;
    Reg(kRegMode, kModeRead);
    const int s = std::clamp(OpState.SocketNo, 0, kMaxSockets - 1);
    HwFunc.SelSocket(SocketOnly(s));
    // The read command once: each page's address alone starts its read.
    Command(kNandRead);
    const std::uint64_t start = BufPos();
    int skipped = 0;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += static_cast<std::uint32_t>(g.page)) {
        if (const int r = CheckEvent(a); r != 1) return r;
        if (a % g.block == 0 || a == ChipStart) {
            // A bad block is stepped over whole; it takes no buffer data.
            while (a <= ChipEnd && Bad(s, a)) {
                a += g.block;
                ++skipped;
            }
            if (a > ChipEnd) break;
        }
        OpState.CurAddr = a;
        if (!ReadAddress(Cycles77(a))) return -1;
        for (int i = 0; i < g.page; ++i) {
            OpState.read_d = ReadPhaseByte();
            if (const int r = HwFunc.RdVfy8(type); r != 1) return r;
            StepBuffer();
        }
        Reg(kRegStrobe, kStrobeIdle);
    }
    if (skipped && (type == kCmdVerify || type == kRdCompare)) {
        const std::uint64_t end = start + (ChipEnd - ChipStart + 1);
        if (const std::int64_t at = NandDroppedData(BufPos(), end); at >= 0) {
            LogPrintf(
                "-Socket#%d: %d bad block(s) skipped: the image data from %llXh on lie past the range and were "
                "not verified.",
                s + 1, skipped, static_cast<unsigned long long>(at));
            return -1;
        }
    }
    return 1;
}

int PgmNand77() {
    if (!Valid77()) return -1;
    PowerScope power(PowerDownNand77);
    if (SetupNand77(kSetupProgram) != 1) return -1;
    Reg(kRegMode, kModeWrite);
    const int sockets = SocketCount();
    std::array<std::uint32_t, kMaxSockets> p{};
    std::array<int, kMaxSockets> k{};
    p.fill(ChipStart);
    const std::uint64_t start = BufPos();
    int r = 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += static_cast<std::uint32_t>(g.page)) {
        OpState.CurAddr = a;
        if ((r = CheckEvent(a)) != 1) break;
        int mask = kSocketsNone;
        for (int i = 0; i < sockets && r == 1; ++i) {
            auto& at = p[static_cast<std::size_t>(i)];
            if (a % g.block == 0 || a == ChipStart)
                while (at / g.block < static_cast<std::uint32_t>(g.blocks) && Bad(i, at)) {
                    ++k[static_cast<std::size_t>(i)];
                    at += g.block;
                }
            HwFunc.SelSocket(SocketOnly(i));
            Command(kNandProgram);
            if (!Address(Cycles77(at))) r = -1;
            // A socket whose skipped blocks push this page past the range drops out.
            if (at <= ChipEnd) mask &= ~(1 << i);
            at += static_cast<std::uint32_t>(g.page);
        }
        if (r != 1 || mask == kSocketsNone) break;
        HwFunc.SelSocket(mask);
        for (int j = 0; j < g.page; ++j) {
            WriteByte(Buffer8[OpState.Cur & 0xFFFF]);
            OpState.Cur += OpState.BuffInc;
            StepBuffer();
        }
        Command(kNandProgramConfirm);
        if ((r = Completion()) != 1) {
            LogPrintf("-Program error at %08Xh.", a);
            break;
        }
    }
    if (r != 1) return r;
    // What the dropped pages held was never written: it must be blank.
    const std::uint64_t end = start + (ChipEnd - ChipStart + 1);
    for (int i = 0; i < sockets; ++i) {
        const auto skipped = static_cast<std::uint64_t>(k[static_cast<std::size_t>(i)]);
        if (skipped == 0) continue;
        const std::uint64_t from = end - std::min<std::uint64_t>(end - start, skipped * g.block);
        if (const std::int64_t at = NandDroppedData(from, end); at >= 0) {
            LogPrintf(
                "-Socket#%d: %d bad block(s) skipped: the image data from %llXh on lie past the range and were "
                "not programmed.",
                i + 1, static_cast<int>(skipped), static_cast<unsigned long long>(at));
            return -1;
        }
    }
    return 1;
}

int EraNand77() {
    if (!Valid77()) return -1;
    PowerScope power(PowerDownNand77);
    if (SetupNand77(kSetupProgram) != 1) return -1;
    Reg(kRegMode, kModeWrite);
    const int shift = g.page == 512 ? 9 : 8;
    for (int s = 0; s < SocketCount(); ++s) {
        HwFunc.SelSocket(SocketOnly(s));
        for (int j = 0; j < g.blocks; ++j) {
            const std::uint32_t a = static_cast<std::uint32_t>(j) * g.block;
            if (Bad(s, a)) continue;
            OpState.CurAddr = a;
            if (const int r = CheckEvent(a); r != 1) return r;
            Command(kNandErase);
            const std::uint8_t rows[] = {static_cast<std::uint8_t>(a >> shift),
                                         static_cast<std::uint8_t>(a >> (shift + 8))};
            AddressCycles(rows);
            Command(kNandEraseConfirm);
            if (Completion() != 1) {
                LogPrintf("-Socket#%d: erase error at block %d.", s + 1, j);
                return -1;
            }
        }
    }
    return 1;
}

int ShowBadBlocksNand77() {
    // Called from the option command, outside an operation: the device's logic first.
    if (!Valid77() || HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    PowerScope power(PowerDownNand77);
    if (SetupNand77(kSetupRead) != 1) return -1;
    for (int s = 0; s < SocketCount(); ++s) {
        if (SocketCount() > 1) LogPrintf("Socket#%d", s + 1);
        int count = 0;
        for (int j = 0; j < g.blocks; ++j)
            if (g.bad[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)]) {
                LogPrintf("Address:%08lXh, Block No:%d", static_cast<unsigned long>(j) * g.block, j);
                ++count;
            }
        LogPrintf("Bad Block Count: %d", count);
    }
    return 1;
}

void RegisterNandGang() {
    AlgoRecord r;
    r.Group = 4;
    r.ReadId = RdIdNand77;
    r.Read = ReadNand77;
    r.Program = PgmNand77;
    r.Erase = EraNand77;
    r.Option = ShowBadBlocksNand77;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
