#include "algo/nand/nand_latch.h"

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
    const std::uint16_t status = ReadUnit();
    if (style_.wide) Mode(kModeWideIdle);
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

}  // namespace fennick::nandlatch
