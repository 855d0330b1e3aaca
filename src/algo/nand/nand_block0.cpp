// Small-page NAND with device information in block 0, on the parallel-port
// programmers in up to eight gang sockets (records 83 and 86). Every set-up
// reads the information of each socket's chip; a chip without it gets it
// built from a bad-block scan. Only program and erase write block 0: a read,
// verify, blank check or bad-block list keeps what it built in memory, so a
// foreign chip's block 0 survives them.
//
// - 83: the list form. Program numbers the first NandPgmBlocks good blocks
//   and writes the image into them in order; a logical read reads them back.
// - 86: the map form. Program places the image's blocks at the end of the
//   chip, past its bad blocks; a logical read follows the map.
// A physical read reads every page as it lies.
#include "algo/nand/nand_block0.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "algo/nand/nand_block0_info.h"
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
#include "engine/presets.h"
#include "hw/hw_func.h"
#include "hw/result_sound.h"

namespace fennick {
namespace {

using namespace nand_latch;

constexpr int kAlgo83 = 83, kAlgo86 = 86;
constexpr int kSetupProgram = 1, kSetupRead = 2, kSetupErase = 5;
constexpr int kDevicePage = 512, kSpareBytes = 16;
constexpr std::uint32_t kSpareFlag = 0x100;  // the buffer pages carry the spare area
constexpr int kScanStop = 32;
constexpr int kStructurePolls = 100;
constexpr int kMfgSamsung = 46;
constexpr int kMsgWrongSetting = 186;
constexpr std::uint32_t kMapSecondPage = 0xE00;  // page 7 holds the map's second half
constexpr int kPkgTsop48 = 227;
constexpr int kAdapters[] = {0, 81};

// The settings of the NAND option form, preset at device selection.
int& NandPgmBlocks() { return NandValues.PgmBlockSize; }
int& NandReadPhys() { return NandValues.ReadMode[0]; }
int& NandReadPhys86() { return NandValues.ReadMode[1]; }

struct Socket {
    std::vector<std::uint8_t> skip;  // one byte a block: 1 block 0 or bad
    Block0List list{};
    Block0Map map{};
    int skipped = 0;
};

struct Block0Gang {
    int algo = 0, pages = 0, blocks = 0, bufPage = 0;
    std::uint32_t devBlock = 0, bufBlock = 0;
    bool spare = false, fourCycles = false;
    std::array<Socket, kMaxSockets> sockets;
} g;

Socket& S(int s) { return g.sockets[static_cast<std::size_t>(s)]; }

bool Valid(int algo) {
    const int lastSub = algo == kAlgo83 ? 7 : 6;
    g.algo = algo;
    g.spare = (CurDev.DevFlags & kSpareFlag) != 0;
    g.bufPage = pg.Page;
    const bool pageOk = g.bufPage == (g.spare ? kDevicePage + kSpareBytes : kDevicePage);
    if (SubAlgo < 3 || SubAlgo > lastSub || !pageOk || CurDev.PinStyle != kPkgTsop48 ||
        std::find(std::begin(kAdapters), std::end(kAdapters), static_cast<int>(CurDev.AdtNo)) == std::end(kAdapters)) {
        LogMsgNo(kMsgWrongSetting);
        DbgPrintf("NAND %d: SubAlgo %d, page %d, package %d, adapter %d not served", algo, SubAlgo, g.bufPage,
                  CurDev.PinStyle, CurDev.AdtNo);
        return false;
    }
    g.pages = SubAlgo <= 4 ? 16 : 32;
    g.devBlock = static_cast<std::uint32_t>(kDevicePage * g.pages);
    g.bufBlock = static_cast<std::uint32_t>(g.bufPage * g.pages);
    g.blocks = static_cast<int>(CurDev.Size / g.bufBlock);
    g.fourCycles = algo == kAlgo83 && SubAlgo == 7;
    if (g.blocks < 2 || ChipEnd >= CurDev.Size || ChipStart % g.bufBlock != 0) {
        LogMsgNo(kMsgWrongSetting);
        return false;
    }
    return true;
}

// Device byte address A: A >> 1, A >> 9, A >> 17 (and A >> 25 on the largest
// parts), then the ready wait.
bool PageAddress(std::uint32_t a) {
    std::vector<std::uint8_t> c = {static_cast<std::uint8_t>(a >> 1), static_cast<std::uint8_t>(a >> 9),
                                   static_cast<std::uint8_t>(a >> 17)};
    if (g.fourCycles) c.push_back(static_cast<std::uint8_t>(a >> 25));
    AddressCycles(c);
    return WaitReady(kAddressPolls);
}

int EraseBlock(int block) {
    const std::uint32_t a = static_cast<std::uint32_t>(block) * g.devBlock;
    Command(kNandErase);
    std::vector<std::uint8_t> rows = {static_cast<std::uint8_t>(a >> 9), static_cast<std::uint8_t>(a >> 17)};
    if (g.fourCycles) rows.push_back(static_cast<std::uint8_t>(a >> 25));
    AddressCycles(rows);
    Command(kNandEraseConfirm);
    return Completion();
}

// One page of block 0: the bytes given, then FFh to `total`.
int ProgramPage(std::uint32_t a, std::span<const std::uint8_t> lead, std::span<const std::uint8_t> data, int total) {
    Command(kNandProgram);
    if (!PageAddress(a)) return -1;
    int n = 0;
    for (std::uint8_t b : lead) WriteByte(b), ++n;
    for (std::uint8_t b : data) WriteByte(b), ++n;
    for (; n < total; ++n) WriteByte(0xFF);
    Command(kNandProgramConfirm);
    return Completion();
}

int InitFail(const char* why) {
    LogPrintf("Device Initialization Fail!");
    LogPrintf(why);
    return -1;
}

std::uint64_t BufPos() {
    return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur);
}

// Pages of block 0 that the list form uses: 17, but never past block 0.
int ListPages() { return std::min(static_cast<int>(kBlock0ListBytes / kDevicePage), g.pages); }

// The bad blocks of a socket's chip from the spare areas (block 0 always
// counts); the page-by-page look at the first data byte for makers whose
// marks are not in the spare area (list form only). Stops at the 32nd.
std::vector<int> Scan(int socket, bool dataBytes) {
    Reg(kRegMode, kModeRaw);
    HwFunc.SelSocket(SocketOnly(socket));
    std::vector<int> bad = {0};
    for (int j = 1; j < g.blocks && static_cast<int>(bad.size()) < kScanStop; ++j) {
        const std::uint32_t a = static_cast<std::uint32_t>(j) * g.devBlock;
        OpState.CurAddr = a;
        bool isBad = false;
        if (!dataBytes) {
            Command(kNandReadSpare);
            isBad = !PageAddress(a);
            for (int i = 0; i < kSpareBytes; ++i) isBad = (DataByte() != 0xFF) || isBad;
        } else {
            for (int p = 0; p < g.pages && !isBad; ++p) {
                Command(kNandReset);
                Command(kNandRead);
                isBad = !PageAddress(a + static_cast<std::uint32_t>(p * kDevicePage)) || DataByte() != 0xFF;
            }
        }
        if (isBad) bad.push_back(j);
    }
    Command(kNandReset);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegMode, kModeIdle);
    return bad;
}

void SkipFromList(int s) {
    auto& k = S(s).skip;
    k.assign(static_cast<std::size_t>(g.blocks), 0);
    for (int b = 0; b < g.blocks; ++b) {
        const std::uint16_t e = Block0ListEntry(S(s).list, b);
        k[static_cast<std::size_t>(b)] = (b == 0 || e == kBlock0Entry || e == kBadEntry) ? 1 : 0;
    }
}
void SkipFromMap(int s) {
    auto& k = S(s).skip;
    k.assign(static_cast<std::size_t>(g.blocks), 0);
    k[0] = 1;
    for (int b : Block0MapBadBlocks(S(s).map))
        if (b >= 0 && b < g.blocks) k[static_cast<std::size_t>(b)] = 1;
}

int PowerUpBlock0(int type, int mode) {
    for (auto& s : g.sockets) s = Socket{};
    OpState.VCCP = type == kSetupProgram || type == kSetupErase ? pg.Vccp / 10 : OpState.VCCV;
    PowerUp(OpState.VCCP, false, mode);
    return 1;
}

void PowerDownBlock0() {
    PowerDown(OpState.VCCP);
    for (auto& s : g.sockets) s.skip.clear();
    HwFunc.Reset();
}

bool Writes(int type) { return type == kSetupProgram || type == kSetupErase; }

// The image's blocks of a socket: the physical block of buffer block k, or
// -1 when the socket holds no more of the image.
int Placement83(int s, int k) {
    if (k >= NandPgmBlocks()) return -1;
    int n = 0;
    for (int b = static_cast<int>(ChipStart / g.bufBlock); b < g.blocks; ++b) {
        if (S(s).skip[static_cast<std::size_t>(b)]) continue;
        if (n++ == k) return b;
    }
    return -1;
}
int Placement86(int s, int k) { return Block0MapPlacement(S(s).map, k); }

// The gang page loop: at each buffer block every socket gets its block, each
// page goes to the sockets that have one. A page that some socket drops must
// be blank.
int GangProgram(const std::function<int(int, int)>& placement) {
    const int sockets = SocketCount();
    std::array<int, kMaxSockets> phys{};
    std::int64_t dropped = -1;
    int r = 1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += static_cast<std::uint32_t>(g.bufPage)) {
        OpState.CurAddr = a;
        if ((r = CheckEvent(a)) != 1) break;
        const std::uint32_t off = a - ChipStart;
        const int k = static_cast<int>(off / g.bufBlock);
        const auto page = static_cast<std::uint32_t>((off % g.bufBlock) / static_cast<std::uint32_t>(g.bufPage));
        if (off % g.bufBlock == 0)
            for (int i = 0; i < sockets; ++i) phys[static_cast<std::size_t>(i)] = placement(i, k);
        int mask = kSocketsNone;
        bool out = false;
        for (int i = 0; i < sockets && r == 1; ++i) {
            const int b = phys[static_cast<std::size_t>(i)];
            if (b < 0) {
                out = true;
                continue;
            }
            HwFunc.SelSocket(SocketOnly(i));
            Command(kNandProgram);
            if (!PageAddress(static_cast<std::uint32_t>(b) * g.devBlock + page * kDevicePage)) r = -1;
            mask &= ~(1 << i);
        }
        if (r != 1) break;
        const std::uint64_t at = BufPos();
        if (out && dropped < 0) {
            for (int j = 0; j < g.bufPage; ++j)
                if (Buffer8[(OpState.Cur + j) & 0xFFFF] != 0xFF && dropped < 0)
                    dropped = static_cast<std::int64_t>(at + j);
        }
        if (mask == kSocketsNone) {
            if (dropped < 0) dropped = NandDroppedData(at, at + (ChipEnd - a + 1));
            break;
        }
        HwFunc.SelSocket(mask);
        for (int j = 0; j < g.bufPage; ++j) {
            WriteByte(Buffer8[OpState.Cur & 0xFFFF]);
            OpState.Cur += OpState.BuffInc;
            if (OpState.Cur > 0xFFFF) NextBufPage();
        }
        Command(kNandProgramConfirm);
        if ((r = Completion()) != 1) {
            LogPrintf("-Program error at %08Xh.", a);
            break;
        }
    }
    if (r == 1 && dropped >= 0) {
        LogPrintf("-The image data from %llXh on have no good block left to go to and were not programmed.",
                  static_cast<unsigned long long>(dropped));
        return -1;
    }
    return r;
}

// One socket's read: logical through the placement, or physical. With
// `readOnce` the read command goes out once and each page's address alone
// starts its read; without it every page's read begins with the command.
int ReadSocket(int type, bool physical, bool readOnce, const std::function<int(int, int)>& placement) {
    const int s = std::clamp(OpState.SocketNo, 0, kMaxSockets - 1);
    HwFunc.SelSocket(SocketOnly(s));
    if (readOnce) Command(kNandRead);
    const std::uint64_t start = BufPos();
    int block = -1;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; a += static_cast<std::uint32_t>(g.bufPage)) {
        if (const int r = CheckEvent(a); r != 1) return r;
        const std::uint32_t off = a - ChipStart;
        if (physical) {
            block = static_cast<int>(a / g.bufBlock);
        } else if (off % g.bufBlock == 0) {
            block = placement(s, static_cast<int>(off / g.bufBlock));
            if (block < 0) break;
        }
        const auto page = static_cast<std::uint32_t>((a % g.bufBlock) / static_cast<std::uint32_t>(g.bufPage));
        OpState.CurAddr = a;
        Reg(kRegStrobe, kStrobeIdle);
        if (!readOnce) Command(kNandRead);
        if (!PageAddress(static_cast<std::uint32_t>(block) * g.devBlock + page * kDevicePage)) return -1;
        Reg(kRegStrobe, kStrobeRead);
        for (int i = 0; i < g.bufPage; ++i) {
            OpState.read_d = ReadPhaseByte();
            if (const int r = HwFunc.RdVfy8(type); r != 1) return r;
            if (OpState.Cur > 0xFFFF) NextBufPage();
        }
        Reg(kRegStrobe, kStrobeIdle);
    }
    if (type == kCmdVerify || type == kRdCompare) {
        const std::uint64_t end = start + (ChipEnd - ChipStart + 1);
        if (const std::int64_t at = NandDroppedData(BufPos(), end); at >= 0) {
            LogPrintf("-The image data from %llXh on lie past the blocks the chip holds and were not verified.",
                      static_cast<unsigned long long>(at));
            return -1;
        }
    }
    return 1;
}

int EraseGood() {
    Reg(kRegMode, kModeWrite);
    for (int s = 0; s < SocketCount(); ++s) {
        HwFunc.SelSocket(SocketOnly(s));
        for (int b = 0; b < g.blocks; ++b) {
            if (S(s).skip[static_cast<std::size_t>(b)]) continue;
            OpState.CurAddr = static_cast<std::uint32_t>(b) * g.bufBlock;
            if (const int r = CheckEvent(OpState.CurAddr); r != 1) return r;
            if (EraseBlock(b) != 1) {
                LogPrintf("-Socket#%d: erase error at block %d.", s + 1, b);
                return -1;
            }
        }
    }
    HwFunc.SelSocket(kSocketsNone);
    return 1;
}

// The image's block count: the buffer blocks before the first blank one.
int ImageBlocks86() {
    int u = 0;
    const std::uint64_t base = static_cast<std::uint64_t>(BufStart);
    for (; u < g.blocks; ++u) {
        const std::uint64_t from = base + static_cast<std::uint64_t>(u) * g.bufBlock;
        if (NandDroppedData(from, from + g.bufBlock) < 0) break;
    }
    return u;
}

}  // namespace

// ---- Record 83 ----

int ScanNand83(int socket) {
    const auto bad = Scan(socket, CurMfgNo != kMfgSamsung);
    return static_cast<int>(bad.size());
}

int InitDevNand83(int mode, int socket) {
    Socket& s = S(socket);
    if (mode == 0) {
        const auto bad = Scan(socket, CurMfgNo != kMfgSamsung);
        if (static_cast<int>(bad.size()) > kBlock0ListMaxBad) return InitFail(" To many bad block.");
        s.list = *EncodeBlock0List(SubAlgo, bad, g.blocks, g.devBlock);
    } else {
        NumberBlock0List(s.list, g.blocks, NandPgmBlocks());
    }
    SkipFromList(socket);
    return 1;
}

// Block 0 of a socket as its list says, byte for byte.
int WriteList83(int socket) {
    Reg(kRegMode, kModeWriteSpare);
    Reg(kRegStrobe, kStrobeIdle);
    HwFunc.SelSocket(SocketOnly(socket));
    int r = EraseBlock(0) == 1 ? 1 : InitFail(" Block #0 erase error.");
    for (int p = 0; p < ListPages() && r == 1; ++p)
        if (ProgramPage(static_cast<std::uint32_t>(p * kDevicePage), {},
                        std::span<const std::uint8_t>(S(socket).list)
                            .subspan(static_cast<std::size_t>(p * kDevicePage), kDevicePage),
                        kDevicePage + kSpareBytes) != 1)
            r = InitFail(" Block #0 program error.");
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegMode, kModeIdle);
    return r;
}

int SetupNand83(int type) {
    PowerUpBlock0(type, kModeRaw);
    Reg(kRegMode, kModeReadSpare);
    Reg(kRegStrobe, kStrobeIdle);
    for (int s = 0; s < SocketCount(); ++s) {
        Socket& k = S(s);
        k.list.fill(0xFF);
        HwFunc.SelSocket(SocketOnly(s));
        Command(kNandRead);
        AddressCycles(std::vector<std::uint8_t>(g.fourCycles ? 4 : 3, 0));
        Reg(kRegStrobe, kStrobeRead);
        // Every page of the structure, read on in sequence (the spare dropped).
        for (int p = 0; p < ListPages(); ++p) {
            if (!WaitReady(kStructurePolls)) return -1;
            for (int i = 0; i < kDevicePage; ++i)
                k.list[static_cast<std::size_t>(p * kDevicePage + i)] = ReadPhaseByte();
            for (int i = 0; i < kSpareBytes; ++i) ReadPhaseByte();
        }
        Reg(kRegStrobe, kStrobeIdle);
        HwFunc.SelSocket(kSocketsNone);
    }
    for (int s = 0; s < SocketCount(); ++s) {
        const bool fresh = !Block0ListHasMode(S(s).list, SubAlgo);
        if (fresh && InitDevNand83(0, s) != 1) return -1;
        if (type == kSetupProgram && InitDevNand83(1, s) != 1) return -1;
        if (!fresh) SkipFromList(s);
        if ((fresh && Writes(type)) || type == kSetupProgram)
            if (WriteList83(s) != 1) return -1;
    }
    return 1;
}

int RdIdNand83() {
    if (!Valid(kAlgo83)) return -1;
    OpState.VCCP = pg.VccN;
    PowerScope power([] {
        PowerDown(OpState.VCCP);
        HwFunc.Reset();
    });
    PowerUp(pg.VccN, false);
    Reg(kRegStrobe, kStrobeIdle);
    return ReadIdBytes();
}

int ReadNand83(int type) {
    if (!Valid(kAlgo83)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand83(kSetupRead) != 1) return -1;
    Reg(kRegMode, g.spare ? kModeReadSpare : kModeRead);
    return ReadSocket(type, NandReadPhys() == 1, false, Placement83);
}

int PgmNand83() {
    if (!Valid(kAlgo83)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand83(kSetupProgram) != 1) return -1;
    Reg(kRegMode, g.spare ? kModeWriteSpare : kModeWrite);
    return GangProgram(Placement83);
}

int EraNand83() {
    if (!Valid(kAlgo83)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand83(kSetupErase) != 1) return -1;
    return EraseGood();
}

int ShowBadBlocksNand83() {
    if (!Valid(kAlgo83) || HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    int r;
    {
        PowerScope power(PowerDownBlock0);
        r = SetupNand83(kSetupRead);
        for (int s = 0; s < SocketCount() && r == 1; ++s) {
            if (SocketCount() > 1) LogPrintf("Socket%d", s + 1);
            const auto bad = Block0ListBadBlocks(S(s).list, SubAlgo, g.devBlock);
            for (int b : bad) LogPrintf("Address:%08lXh, Block No:%04d", static_cast<unsigned long>(b) * g.devBlock, b);
            LogPrintf("Bad Block Count: %d", static_cast<int>(bad.size()));
        }
    }
    BeepResult(r);
    return r;
}

// ---- Record 86 ----

int ScanNand86(int socket) { return static_cast<int>(Scan(socket, false).size()); }

int InitDevNand86(int mode, int socket) {
    Socket& s = S(socket);
    if (mode == 0) {
        const auto bad = Scan(socket, false);
        if (static_cast<int>(bad.size()) > kBlock0MapMaxBad) return InitFail(" To many bad block.");
        s.map = *EncodeBlock0Map(bad);
    } else if (!PlaceBlock0Map(s.map, g.blocks, ImageBlocks86())) {
        return InitFail(" The image does not fit the good blocks at the end of the device.");
    }
    SkipFromMap(socket);
    return 1;
}

// Block 0 of a socket as its map says: page 0 the first half, page 7 the second.
int WriteMap86(int socket) {
    Reg(kRegMode, kModeWrite);
    Reg(kRegStrobe, kStrobeIdle);
    HwFunc.SelSocket(SocketOnly(socket));
    const std::span<const std::uint8_t> m(S(socket).map);
    const std::array<std::uint8_t, 256> blank = [] {
        std::array<std::uint8_t, 256> b{};
        b.fill(0xFF);
        return b;
    }();
    int r = EraseBlock(0) == 1 ? 1 : InitFail(" Block #0 erase error.");
    if (r == 1 && (ProgramPage(0, m.first(256), blank, kDevicePage) != 1 ||
                   ProgramPage(kMapSecondPage, blank, m.subspan(256), kDevicePage) != 1))
        r = InitFail(" Block #0 program error.");
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegMode, kModeIdle);
    return r;
}

int SetupNand86(int type) {
    PowerUpBlock0(type, kModeIdle);
    Reg(kRegMode, kModeRead);
    for (int s = 0; s < SocketCount(); ++s) {
        Socket& k = S(s);
        HwFunc.SelSocket(SocketOnly(s));
        for (const std::uint32_t at : {0u, kMapSecondPage}) {
            Reg(kRegStrobe, kStrobeIdle);
            Command(kNandRead);
            if (!PageAddress(at)) return -1;
            Reg(kRegStrobe, kStrobeRead);
            for (int i = 0; i < kDevicePage; ++i) {
                const std::uint8_t v = ReadPhaseByte();
                if ((at == 0) == (i < 256)) k.map[static_cast<std::size_t>(i)] = v;
            }
        }
        Reg(kRegStrobe, kStrobeIdle);
        HwFunc.SelSocket(kSocketsNone);
    }
    for (int s = 0; s < SocketCount(); ++s) {
        const bool fresh = !Block0MapHasSignature(S(s).map);
        if (fresh && InitDevNand86(0, s) != 1) return -1;
        if (type == kSetupProgram && InitDevNand86(1, s) != 1) return -1;
        if (!fresh) SkipFromMap(s);
        if ((fresh && Writes(type)) || type == kSetupProgram)
            if (WriteMap86(s) != 1) return -1;
    }
    return 1;
}

int ReadNand86(int type) {
    if (!Valid(kAlgo86)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand86(kSetupRead) != 1) return -1;
    Reg(kRegMode, g.spare ? kModeReadSpare : kModeRead);
    return ReadSocket(type, NandReadPhys86() == 1, true, Placement86);
}

int PgmNand86() {
    if (!Valid(kAlgo86)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand86(kSetupProgram) != 1) return -1;
    Reg(kRegMode, g.spare ? kModeWriteSpare : kModeWrite);
    return GangProgram(Placement86);
}

int EraNand86() {
    if (!Valid(kAlgo86)) return -1;
    PowerScope power(PowerDownBlock0);
    if (SetupNand86(kSetupErase) != 1) return -1;
    return EraseGood();
}

int ShowBadBlocksNand86() {
    if (!Valid(kAlgo86) || HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) return -1;
    int r;
    {
        PowerScope power(PowerDownBlock0);
        r = SetupNand86(kSetupRead);
        for (int s = 0; s < SocketCount() && r == 1; ++s) {
            if (SocketCount() > 1) LogPrintf("Socket%d", s + 1);
            // The map names each bad block by its two half-block sectors.
            const auto sectors = Block0MapBadSectors(S(s).map);
            for (int k : sectors)
                LogPrintf("Address:%08lXh, Sector No:%d", static_cast<unsigned long>(k) * (g.devBlock / 2), k);
            LogPrintf("Bad Sector Count: %d", static_cast<int>(sectors.size()));
        }
    }
    BeepResult(r);
    return r;
}

void RegisterNandBlock0() {
    AlgoRecord r83;
    r83.Group = 4;
    r83.ReadId = RdIdNand83;
    r83.Read = ReadNand83;
    r83.Program = PgmNand83;
    r83.Erase = EraNand83;
    r83.Option = DevOptionRoutine(kAlgo83);
    AddAlgoRecord(AlgoTableId::Main, kAlgo83, r83);
    AlgoRecord r86;
    r86.Group = 4;
    r86.Read = ReadNand86;
    r86.Program = PgmNand86;
    r86.Erase = EraNand86;
    r86.Option = DevOptionRoutine(kAlgo86);
    AddAlgoRecord(AlgoTableId::Main, kAlgo86, r86);
}

}  // namespace fennick
