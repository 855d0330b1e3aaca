#include "algo/serial/dataflash.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "algo/serial/shift_port.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {

PageAddr DataFlashPageAddr(std::uint32_t address, std::uint32_t pageLength, bool powerOfTwo) {
    PageAddr a;
    if (pageLength == 0) return a;
    std::uint32_t v = 0;
    if (powerOfTwo) {
        v = address;
    } else {
        int shift = 0;
        switch (pageLength) {
            case 264:
                shift = 9;
                break;
            case 528:
                shift = 10;
                break;
            case 1056:
                shift = 11;
                break;
            default:
                return a;
        }
        v = (address / pageLength) << shift | address % pageLength;
    }
    a.bytes = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    a.count = 3;
    return a;
}

int SendDataFlashPage(FlashPort& port, std::uint32_t start, std::span<const std::uint8_t> bytes,
                      std::uint32_t pageLength, bool powerOfTwo) {
    constexpr std::uint8_t kRead = 0x52, kProgram = 0x82;
    constexpr int kReadDummy = 4;
    const std::uint32_t base = start - start % pageLength;
    auto frame = [&](std::uint8_t cmd) {
        SpiFrame f;
        f.cmd = cmd;
        f.addrBytes = 3;
        f.addr = DataFlashPageAddr(base, pageLength, powerOfTwo).Value();
        return f;
    };
    std::vector<std::uint8_t> page(pageLength, 0xFF);
    if (bytes.size() != pageLength) {
        SpiFrame rd = frame(kRead);
        rd.dummyBytes = kReadDummy;
        rd.in = page;
        if (port.Transfer(rd) != kSuccess) return kFailure;
    }
    std::copy(bytes.begin(), bytes.end(), page.begin() + (start - base));
    SpiFrame f = frame(kProgram);
    f.out = page;
    f.program = true;
    return port.Transfer(f);
}

namespace {

// --- The classic-table family: the byte shifter of the serial logic -----------

constexpr std::uint8_t kStatus = 0x57;
constexpr std::uint8_t kPageRead = 0x52;
constexpr std::uint8_t kBlockErase = 0x50;
constexpr std::uint32_t kPollProgram = 300;
constexpr std::uint32_t kPollErase = 200, kPollEraseLong = 1000;
// A block erase takes up to 100 ms: its polls are a millisecond apart, so that
// the budget outlasts it (polls 100 units apart would give up after 20 ms).
constexpr std::uint32_t kErasePollDelay = 1000, kPollDelay = 100;
constexpr int kRegMode = 3;
constexpr int kModeId = 3;

ShifterPort Shifter;

// The one device that has the JEDEC identifier and erases its blocks slower.
bool JedecPart() { return pg.MfgId == 0x1F && pg.DevId == 0x26; }
std::uint32_t PageLen() { return static_cast<std::uint32_t>(std::max(pg.Page, 1)); }

int PowerUp(int kind) {
    if (DataFlashPageAddr(0, PageLen(), false).count == 0) {
        LogPrintf("Wrong setting: page length %d", pg.Page);
        return kFailure;
    }
    OpState.Page = PageLen();
    ShifterProfile p;
    p.select = 0;
    p.release = 1;
    p.beforeVcc = {{{3, 7}, {4, 1}, {0, 0}}};
    p.onReg4 = -1;
    p.offReg4 = 2;
    p.releaseAtClose = false;
    p.resetAfter = false;
    Shifter.profile = p;
    Shifter.level = kind == 1 ? pg.Vccp / 10 : OpState.VCCV;
    Shifter.block = PageLen();
    Shifter.streaming = true;
    Shifter.statusCmd = kStatus;
    Shifter.readyMask = 0x80;
    Shifter.readyHigh = true;
    const int r = Shifter.Open(kind == 1 ? kSfProgram : kSfRead);
    OpState.AddrMod = PageLen();
    return r;
}

template <typename Fn>
int Powered(int kind, Fn&& work) {
    struct Down {
        ~Down() { Shifter.Close(); }
    } down;
    if (PowerUp(kind) != kSuccess) return kFailure;
    return work();
}

SpiFrame PageFrame(std::uint8_t cmd, std::uint32_t address) {
    const PageAddr a = DataFlashPageAddr(address, PageLen(), false);
    SpiFrame f;
    f.cmd = cmd;
    f.addrBytes = 3;
    f.addr = a.Value();
    return f;
}

int IdDataFlash_43() {
    return Powered(2, [] {
        HwFunc.WrReg(kRegMode, kModeId);
        std::array<std::uint8_t, 2> b{};
        int r = kSuccess;
        if (JedecPart()) {
            r = ReadBytes(Shifter, 0x9F, b);
            IdRd = b[0];
            IdRd2 = b[1];
        } else {
            r = ReadBytes(Shifter, kStatus, std::span(b).first(1));
            IdRd = 0;
            IdRd2 = b[0] & 0x3C;
        }
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return r == kSuccess ? kSuccess : kFailure;
    });
}

int RdDataFlash_43(int type) {
    return Powered(2, [type] {
        MainRead how;
        how.cmd = kPageRead;
        how.dummyBytes = 4;
        how.blockLimit = PageLen();
        how.shape = [](SpiFrame& f) { f.addr = PageFrame(f.cmd, f.addr).addr; };
        return ReadMainArray(Shifter, how, type, ChipEnd);
    });
}

int ProgramPage(std::uint32_t start, std::uint32_t count) {
    if (SendDataFlashPage(Shifter, start, BufferCells(start, count), PageLen(), false) != kSuccess) return kFailure;
    return Shifter.WaitReady(kPollProgram, false) == kWaitReady ? kSuccess : kFailure;
}

int PgmDataFlash_43() {
    return Powered(1, [] {
        const bool erasable = (CurDev.OpFlags & 0x20) != 0;
        const auto blank = static_cast<std::uint8_t>(OpState.blankchar);
        for (const Chunk& c : PageChunks(ChipStart, ChipEnd, PageLen())) {
            const int e = RangeEvent(c.start, c.start + c.count - 1);
            if (e != kSuccess) return e;
            OpState.CurAddr = c.start;
            const auto cells = BufferCells(c.start, c.count);
            if (erasable && std::all_of(cells.begin(), cells.end(), [blank](std::uint8_t b) { return b == blank; }))
                continue;
            if (ProgramPage(c.start, c.count) != kSuccess) return kFailure;
        }
        return kSuccess;
    });
}

int EraDataFlash_43() {
    return Powered(1, [] {
        const std::uint32_t step = PageLen() * 8;
        for (std::uint64_t a = ChipStart; a <= ChipEnd; a += step) {
            const auto at = static_cast<std::uint32_t>(a);
            const int e = RangeEvent(at, std::min<std::uint32_t>(at + step - 1, ChipEnd));
            if (e != kSuccess) return e;
            if (Shifter.Transfer(PageFrame(kBlockErase, at)) != kSuccess) return kFailure;
            Shifter.pollDelay = kErasePollDelay;
            const int w = Shifter.WaitReady(JedecPart() ? kPollEraseLong : kPollErase, false);
            Shifter.pollDelay = kPollDelay;
            if (w != kWaitReady) return kFailure;
        }
        return kSuccess;
    });
}

}  // namespace

AlgoRecord DataFlashClassicRecord() {
    AlgoRecord r;
    r.ReadId = IdDataFlash_43;
    r.Read = RdDataFlash_43;
    r.Program = PgmDataFlash_43;
    r.Erase = EraDataFlash_43;
    r.Group = 4;
    r.Kind = 2;
    // No security and no option operation on the parallel-port models.
    return r;
}

}  // namespace fennick
