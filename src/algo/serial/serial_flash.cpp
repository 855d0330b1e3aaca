#include "algo/serial/serial_flash.h"

#include <algorithm>
#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr std::uint32_t k16M = 0x1000000;
constexpr int kTypeRead = 2, kTypeVerify = 3;

// The port stays open for exactly one operation, whatever ends it.
class PortSession {
public:
    explicit PortSession(FlashPort& port) : port_(port) {}
    ~PortSession() { port_.Close(); }
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

private:
    FlashPort& port_;
};

// Buffer position (window page, Cur, BankNo) of a device address, as the
// data steps and the failure report count it.
void SetBufferPosition(std::uint32_t address) {
    auto& s = OpState;
    const int bank = std::max(s.BankSize, 1);
    const std::int64_t first = BufStartCell();
    const std::int64_t pos = first + static_cast<std::int64_t>(address - ChipStart) * std::max(s.BuffInc, 1);
    s.BankNo = static_cast<int>(pos / bank);
    s.Cur = static_cast<int>(pos % bank);
    SetBufPage(static_cast<std::uint32_t>((BufStart / 65536 + static_cast<std::uint32_t>(s.BankNo)) * 65536u));
    s.CurAddr = address;
}

}  // namespace

int RunFlashSteps(FlashPort& port, const PrepareFn& prepare, int op, std::span<const AreaStep> steps, int type) {
    // With no area selected the chip is still powered up, set up and powered
    // down, and the entry ends well.
    PortSession session(port);
    int r = prepare(op);
    if (r != kSuccess) return r;
    for (const AreaStep& step : steps) {
        if ((PrcStr.Mask & step.areas) == 0 || !step.run) continue;
        r = step.run(type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void SetFlashAreas(std::span<const std::string> names) {
    const auto count = std::min<std::size_t>(names.size(), static_cast<std::size_t>(kAreaMax));
    for (std::size_t i = 0; i < AreaNames.size(); ++i) AreaNames[i] = i < count ? names[i] : std::string();
    AreaCount = static_cast<int>(count);
}

std::array<SrDescRec, 7> RegDesc{};

void ClearRegDesc() { RegDesc.fill(SrDescRec{}); }

void SetSrBitNames(int reg, std::span<const char* const> names) {
    if (reg < 0 || reg >= static_cast<int>(RegDesc.size())) return;
    auto& r = RegDesc[static_cast<std::size_t>(reg)];
    for (std::size_t i = 0; i < r.BitNames.size(); ++i) r.BitNames[i] = i < names.size() ? names[i] : "";
}

// --- Commands -------------------------------------------------------------

int SendCmd(FlashPort& port, std::uint8_t cmd) {
    SpiFrame f;
    f.cmd = cmd;
    return port.Transfer(f);
}

int ReadBytes(FlashPort& port, std::uint8_t cmd, std::span<std::uint8_t> in) {
    SpiFrame f;
    f.cmd = cmd;
    f.in = in;
    return port.Transfer(f);
}

int ReadReg(FlashPort& port, std::uint8_t cmd) {
    std::array<std::uint8_t, 1> b{};
    if (ReadBytes(port, cmd, b) != kSuccess) return kFailure;
    return b[0];
}

int WriteRegWait(FlashPort& port, std::uint8_t cmd, std::span<const std::uint8_t> bytes, std::uint32_t time) {
    if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = cmd;
    f.out = bytes;
    if (port.Transfer(f) != kSuccess) return kFailure;
    return time == 0 ? kSuccess : port.WaitReady(time, false);
}

int ExtAddrReg::Select(FlashPort& port, std::uint32_t address) {
    const int top = static_cast<int>(address >> 24);
    if (top == last_) return kSuccess;
    const std::array<std::uint8_t, 1> b{static_cast<std::uint8_t>(top)};
    if (WriteRegWait(port, kSpiWriteExtAddr, b, 0) != kSuccess) return kFailure;
    DbgPrintf("Addr:%x ExtAddr:%x", address, top);
    last_ = top;
    return kSuccess;
}

// --- Main-array walkers ------------------------------------------------------

std::vector<Chunk> PageChunks(std::uint32_t first, std::uint32_t last, std::uint32_t pageSize) {
    std::vector<Chunk> out;
    if (last < first) return out;
    const std::uint64_t page = std::max<std::uint32_t>(pageSize, 1);
    std::uint64_t a = first;
    while (a <= last) {
        const std::uint64_t end = std::min<std::uint64_t>((a / page + 1) * page - 1, last);
        out.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(end - a + 1)});
        a = end + 1;
    }
    return out;
}

std::vector<std::uint8_t> BufferCells(std::uint32_t start, std::uint32_t count) {
    SetBufferPosition(start);
    std::vector<std::uint8_t> out(count);
    const auto stride = static_cast<std::uint32_t>(std::max(OpState.BuffInc, 1));
    const std::uint32_t base = BufStart + static_cast<std::uint32_t>(OpState.BuffOfs) + (start - ChipStart) * stride;
    // The window holds the page and 16 KB of the next: a page of the largest
    // chip page at stride 4 fits; anything longer goes through the image.
    const std::uint32_t inWindow = static_cast<std::uint32_t>(OpState.Cur);
    if (inWindow + (count ? (count - 1) * stride : 0) < kBufWindowSize) {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = Buffer8[inWindow + i * stride];
    } else {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = GetBufByte(base + i * stride);
        SetBufferPosition(start);
    }
    return out;
}

int RangeEvent(std::uint32_t first, std::uint32_t last) {
    const std::uint32_t step = std::max<std::uint32_t>(OpState.AddrMod, 1);
    const std::uint64_t m = (static_cast<std::uint64_t>(first) + step - 1) / step * step;
    if (m > last) return kSuccess;
    return CheckEvent(static_cast<std::uint32_t>(m));
}

int ReadMainArray(FlashPort& port, const MainRead& how, int type, std::uint32_t last) {
    if (last < ChipStart) return kSuccess;
    SetBufferPosition(ChipStart);
    std::uint32_t block = std::max<std::uint32_t>(port.BlockSize(), 1);
    if (how.blockLimit != 0) block = std::min(block, how.blockLimit);
    std::vector<std::uint8_t> data;
    for (const Chunk& c : PageChunks(ChipStart, last, block)) {
        int r = RangeEvent(c.start, c.start + c.count - 1);
        if (r != kSuccess) return r;
        OpState.CurAddr = c.start;
        if (how.beforeBlock && how.beforeBlock(c.start) != kSuccess) return kFailure;
        data.resize(c.count);
        SpiFrame f;
        f.cmd = how.cmd;
        f.addrBytes = how.addrBytes;
        f.addr = c.start;
        f.dummyBytes = how.dummyBytes;
        f.in = data;
        f.lines = how.lines;
        if (how.shape) how.shape(f);
        if (port.Transfer(f) != kSuccess) return kFailure;
        if (BlkRdVfyBuf8(type, data) != kSuccess) {
            if (type == kTypeVerify || type == 0) {
                // The failing cell: the data step stopped on it.
                const std::uint32_t stride = type == 0 ? 1u : static_cast<std::uint32_t>(std::max(OpState.BuffInc, 1));
                const std::int64_t first = BufStartCell();
                const std::int64_t pos = static_cast<std::int64_t>(OpState.BankNo) * OpState.BankSize + OpState.Cur;
                OpState.CurAddr = ChipStart + static_cast<std::uint32_t>((pos - first) / stride);
            }
            return kFailure;
        }
    }
    (void)kTypeRead;
    return kSuccess;
}

int ProgramMainArray(FlashPort& port, const MainProgram& how, std::uint32_t last) {
    if (last < ChipStart) return kSuccess;
    const bool skipBlank = how.skipBlank && (CurDev.OpFlags & kOpErase) != 0;
    const auto blank = static_cast<std::uint8_t>(OpState.blankchar);
    for (const Chunk& c : PageChunks(ChipStart, last, how.pageSize)) {
        int r = RangeEvent(c.start, c.start + c.count - 1);
        if (r != kSuccess) return r;
        std::vector<std::uint8_t> bytes = BufferCells(c.start, c.count);
        if (skipBlank && std::all_of(bytes.begin(), bytes.end(), [blank](std::uint8_t b) { return b == blank; }))
            continue;
        OpState.pgm_d = bytes.back();
        if (how.beforePage && how.beforePage(c.start) != kSuccess) return kFailure;
        if (how.sendChunk) {
            r = how.sendChunk(c.start, bytes);
            if (r != kSuccess) return r;
            continue;
        }
        SpiFrame we;
        we.cmd = kSpiWriteEnable;
        SpiFrame f;
        f.cmd = how.cmd;
        f.addrBytes = how.addrBytes;
        f.addr = c.start;
        f.out = bytes;
        f.lines = how.lines;
        f.program = true;
        if (how.shape) how.shape(f);
        we.die = f.die;  // the write enable goes to the die that is programmed
        // In QPI the chip takes every command on four lines, write enable too.
        if (f.lines == SpiLines::Qpi) we.lines = SpiLines::Qpi;
        we.divider = f.divider;
        if (port.Transfer(we) != kSuccess || port.Transfer(f) != kSuccess) return kFailure;
        r = port.WaitProgram(how.waitTime);
        if (r != kSuccess) {
            DbgPrintf("Program time-out Addr:%X", c.start);
            return r == kWaitBreak ? kUserBreak : kFailure;
        }
    }
    // A polling failure of the last pages shows only here.
    if (Svc().PollingErrCheck && Svc().PollingErrCheck() != kSuccess) {
        DbgPrintf("Polling Error! addr:%x", last);
        return kFailure;
    }
    return kSuccess;
}

int CheckExtraBytes(std::uint32_t bufAddr, std::span<const std::uint8_t> bytes, int type) {
    auto& s = OpState;
    const int bank = std::max(s.BankSize, 1);
    SetBufPage(bufAddr / 65536 * 65536);
    s.Cur = static_cast<int>(bufAddr % static_cast<std::uint32_t>(bank));
    // Extra regions are kept byte by byte, not split into lanes.
    const int inc = s.BuffInc;
    s.BuffInc = 1;
    s.CellsBehindRange = true;
    const int r = BlkRdVfyBuf8(type, bytes);
    s.BuffInc = inc;
    if (r == kSuccess) s.CellsBehindRange = false;
    return r;
}

std::vector<std::uint8_t> ExtraBytes(std::uint32_t bufAddr, std::uint32_t count) {
    std::vector<std::uint8_t> out(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = GetBufByte(bufAddr + i);
    return out;
}

int CmpRegByte(std::uint8_t chip, std::uint8_t& option, std::uint8_t mask, int type) {
    if (type == kTypeRead) {
        option = chip;
        return kSuccess;
    }
    if (type == kTypeVerify && ((chip ^ option) & mask) != 0) {
        DbgPrintf("Device Registger:0x%02X", chip);
        DbgPrintf("Buffer Registger:0x%02X", option);
        DbgPrintf("Mask:0x%02X", mask);
        return kFailure;
    }
    return kSuccess;
}

}  // namespace fennick
