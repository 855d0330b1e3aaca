#include "algo/nand/nand_select_latch.h"

#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::nandlatch {

using namespace latch;

latch::PowerPlan PowerPlan(int vcc, int selectUp, int selectDown, bool settle, bool reset) {
    latch::PowerPlan p;
    p.vcc = vcc;
    p.pull = kPullLevel;
    p.up = {PullMode(1),
            LevelsOff(),
            GroundOn(),
            Wait(100),
            Reg(kRegNorAddr0, 0),
            Reg(kRegNorAddr1, 0),
            Reg(kRegNorAddr2, 0),
            Reg(kRegSelect, selectUp),
            Reg(kRegMode, kModeOff),
            Reg(kRegReadMode, 0),
            Reg(kRegCycleMode, 4),
            Reg(kRegLatch, kLatchData),
            VccOn(),
            Wait(10),
            Reg(kRegMode, kModeIdle),
            Wait(100)};
    p.down = {Reg(kRegMode, kModeOff), Reg(kRegSelect, selectDown), VccOff()};
    if (settle) p.down.push_back(Wait(100));
    p.down.push_back(GroundOff());
    if (reset) p.down.push_back(HwReset());
    return p;
}

void PowerDown(const NandLatch& bus, latch::PowerPlan plan) {
    plan.up.clear();
    latch::PowerScope scope(bus.Bus());
    scope.Open(std::move(plan));  // nothing to run; the scope's end runs the power-down
}

void NandLatch::Command(std::uint8_t command) const {
    if (style_.idleBeforeCommand) Mode(kModeWideIdle);
    Write(kRegLatch, kLatchCommand);
    Write(kRegData, command);
    Write(kRegLatch, kLatchData);
}

bool NandLatch::Address(std::span<const std::uint8_t> cycles, bool read) const {
    if (read && style_.readFraming) Mode(kModeWrite);
    Write(kRegLatch, kLatchAddress);
    for (std::uint8_t c : cycles) Write(kRegData, c);
    Write(kRegLatch, kLatchData);
    if (read && style_.readFraming) Mode(kModeRead);
    return WaitReady(style_.readyPolls);
}

bool NandLatch::WaitReady(int polls) const {
    for (int i = 0; i < polls; ++i)
        if (Read(kRegReady) & 1) return true;
    return false;
}

std::uint16_t NandLatch::ReadUnit() const {
    if (!style_.wide && !style_.wordReadFraming) return static_cast<std::uint16_t>(Read(kRegData) & 0xFF);
    Mode(kModeReLow);
    std::uint16_t v = static_cast<std::uint16_t>(Read(kRegData) & 0xFF);
    if (style_.wide) v = static_cast<std::uint16_t>(v | ((Read(kRegDataHigh) & 0xFF) << 8));
    Mode(kModeReHigh);
    return v;
}

void NandLatch::WriteUnit(std::uint16_t unit) const {
    if (style_.wide) Write(kRegDataHigh, unit >> 8);
    Write(kRegData, unit & 0xFF);
}

int NandLatch::Completion() const {
    bool ready = false;
    for (int i = 0; i < style_.completionRounds && !ready; ++i) {
        HwFunc.Delay(static_cast<std::uint32_t>(style_.completionDelay));
        ready = (Read(kRegReady) & 1) != 0;
    }
    Command(kCmdStatus);
    // An 8-bit part without the RE# framing reads under the read strobe.
    const bool strobe = !style_.wide && !style_.wordReadFraming;
    if (strobe) Mode(kModeRead);
    const std::uint16_t status = ReadUnit();
    if (style_.wide || style_.idleBeforeCommand)
        Mode(kModeWideIdle);
    else if (strobe)
        Mode(kModeWrite);
    return ready && !(status & 1) ? 1 : -1;
}

Cycles AddressCycles(std::uint32_t a, std::span<const int> shifts) {
    Cycles c;
    for (int s : shifts) {
        if (c.n == 4) break;
        c.at[c.n++] = static_cast<std::uint8_t>(a >> s);
    }
    return c;
}

void LogBadBlockList(const BadBlocks& t, std::uint32_t blockUnits, int maxLines) {
    LogLine("-NAND Bad Block List");
    int lines = 0;
    for (int b = 0; b < t.Blocks() && lines < maxLines; ++b) {
        if (!t.Bad(b)) continue;
        LogPrintf("Address:%08X Block No:%d", static_cast<std::uint32_t>(b) * blockUnits, b);
        ++lines;
    }
}

std::uint16_t BufUnit(std::uint32_t byteAddress, bool wide) {
    if (!wide) return GetBufByte(byteAddress);
    return static_cast<std::uint16_t>(GetBufByte(byteAddress) | (GetBufByte(byteAddress + 1) << 8));
}

int StepUnit(std::uint32_t byteAddress, std::uint16_t value, int type, bool wide) {
    if (static_cast<int>(byteAddress >> 16) != BufPage && SetBufPage(byteAddress) != 1) return -1;
    OpState.BankNo = static_cast<int>(byteAddress >> 16);
    OpState.Cur = static_cast<int>((byteAddress & 0xFFFF) >> (wide ? 1 : 0));
    OpState.read_d = value;
    return wide ? HwFunc.RdVfy16(type) : HwFunc.RdVfy8(type);
}

bool DroppedDataBlank(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t a = from; a < to; ++a) {
        if (GetBufByte(a) == OpState.blankchar) continue;
        LogPrintf("-Data past the last good block are not blank: %u bytes from %08Xh do not fit", to - from, from);
        return false;
    }
    return true;
}

void BlankDropped(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t a = from; a < to; ++a) SetBufByte(a, static_cast<std::uint8_t>(OpState.blankchar));
}

int EraseBlocks(int blocks, std::uint32_t blockUnits, const std::function<bool(int block)>& keep,
                const std::function<int(int block)>& erase) {
    for (int b = 0; b < blocks; ++b) {
        if (keep(b)) continue;
        const std::uint32_t at = static_cast<std::uint32_t>(b) * blockUnits;
        if (const int e = CheckEvent(at); e != kSuccess) return e;
        if (erase(b) != kSuccess) {
            OpState.CurAddr = at;
            return kFailure;
        }
    }
    return kSuccess;
}

void AddRecords(std::span<const RecordEntry> entries, int group) {
    for (const RecordEntry& e : entries) {
        AlgoRecord r;
        r.Group = static_cast<std::uint8_t>(group);
        r.ReadId = e.readId;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        if (e.option)
            r.Option = e.option;
        else
            r.Option = DevOptionRoutine(e.algo);
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick::nandlatch
