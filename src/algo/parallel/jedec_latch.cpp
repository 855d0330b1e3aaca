#include "algo/parallel/jedec_latch.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/loops.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"

namespace fennick::latch {

void JedecLatch::Write(int reg, int value) const { HwFunc.WrReg(reg, value); }
int JedecLatch::ReadReg(int reg) const { return HwFunc.RdReg(reg); }

void JedecLatch::Gate(int value) const {
    if (s_.selectSocket)
        HwFunc.SelSocket(value);
    else
        Write(kRegGate, value);
}

void JedecLatch::SetAddress(std::uint32_t a) const {
    Write(kRegAddr0, static_cast<int>(a & 0xFF));
    Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
    Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
}

std::uint32_t JedecLatch::CommandAddress(std::uint32_t a) const { return s_.widen ? a | ((a & 0xFF) << 8) : a; }

void JedecLatch::Cycle(std::uint32_t address, std::uint8_t data) const {
    const std::uint32_t a = CommandAddress(address);
    Write(kRegAddr0, static_cast<int>(a & 0xFF));
    Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
    if (!s_.commandKeepsBank) Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    Write(kRegData, data);
}

void JedecLatch::Command(std::uint32_t unlock1, std::uint32_t unlock2, std::uint8_t command) const {
    Cycle(unlock1, 0xAA);
    Cycle(unlock2, 0x55);
    Cycle(unlock1, command);
}

void JedecLatch::Data(std::uint16_t word) const {
    if (s_.dataWidth > 8) Write(kRegDataHigh, word >> 8);
    Write(kRegData, word & 0xFF);
}

std::uint16_t JedecLatch::ReadData() const {
    int v = ReadReg(kRegData) & 0xFF;
    if (s_.dataWidth > 8) v |= (ReadReg(kRegDataHigh) & 0xFF) << 8;
    return static_cast<std::uint16_t>(v);
}

std::uint16_t JedecLatch::ReadUnder(int readValue, int backValue) const {
    Control(readValue);
    const std::uint16_t v = ReadData();
    Control(backValue);
    return v;
}

bool GangPoll(const JedecLatch& bus, const std::function<bool(int socket)>& test) {
    if (GangIdx <= 0) return test(0);
    bool ok = true;
    for (int n = 0; n <= GangIdx; ++n) {
        bus.SocketOnly(n);
        if (!test(n)) ok = false;
    }
    bus.AllSockets();
    return ok;
}

int ReadWalk16(const JedecLatch& bus, int type, const std::function<void(std::uint32_t, bool)>& atBank) {
    std::uint16_t value = 0;
    CellReader r;
    r.width = 16;
    r.addrBlock = 0x10000;
    r.SetAddress = [&](std::uint32_t a) {
        const bool first = a == ChipStart;
        if (!first) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        if (atBank) atBank(a, first);
    };
    r.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), r, type);
}

int EraseWait(const JedecLatch& bus, int steps, int readValue, int backValue) {
    int socket = 0;
    for (int step = 0; step < steps; ++step) {
        if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        bus.SocketOnly(socket);
        if (bus.ReadUnder(readValue, backValue) & 0x80) {
            if (socket >= GangIdx) return kSuccess;
            ++socket;
        }
    }
    return kFailure;
}

ProtectionLevel::ProtectionLevel(int level) {
    HwFunc.SetLevel(1, level);
    HwFunc.SetLevel(2, level);
}

ProtectionLevel::~ProtectionLevel() {
    HwFunc.SetLevel(1, 0);
    HwFunc.SetLevel(2, 0);
}

void PowerScope::Open(PowerPlan plan) {
    plan_ = std::move(plan);
    open_ = true;
    Run(plan_.up);
}

void PowerScope::Close() {
    if (!open_) return;
    open_ = false;
    for (int pin : raised_) HwFunc.VppPin(pin, 0);
    raised_.clear();
    if (vpp_) HwFunc.VppOnOff(0, 0);
    vpp_ = false;
    Run(plan_.down);
}

void PowerScope::PinHigh(int pin) {
    HwFunc.VppPin(pin, 1);
    if (std::find(raised_.begin(), raised_.end(), pin) == raised_.end()) raised_.push_back(pin);
}

void PowerScope::PinOff(int pin) {
    HwFunc.VppPin(pin, 0);
    std::erase(raised_, pin);
}

void PowerScope::PinSwitch(int pin, int level) {
    VppPinSwitch(pin, 1, level);
    if (std::find(raised_.begin(), raised_.end(), pin) == raised_.end()) raised_.push_back(pin);
}

void PowerScope::PinSwitchOff(int pin, int restLevel) {
    VppPinSwitch(pin, 0, restLevel);
    std::erase(raised_, pin);
}

void PowerScope::VppOn(int level) {
    HwFunc.VppOnOff(1, level);
    vpp_ = true;
}

void PowerScope::VppOff(int restLevel) {
    HwFunc.VppOnOff(0, restLevel);
    vpp_ = false;
}

void PowerScope::Run(const std::vector<Step>& steps) const {
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Pull:
                HwFunc.SetPull(s.a, plan_.pull);
                break;
            case Step::Levels:
                HwFunc.SetLevels(s.a, s.b, 0, 0);
                break;
            case Step::Ground:
                HwFunc.GndOnOff(s.a);
                break;
            case Step::Vcc:
                HwFunc.VccOnOff(s.a, plan_.vcc);
                break;
            case Step::WaitMs:
                HwFunc.DelayMs(static_cast<std::uint32_t>(s.a));
                break;
            case Step::Reg:
                bus_.Write(s.a, s.b);
                break;
            case Step::StartAddress:
                bus_.SetAddress(ChipStart);
                break;
            case Step::Gate:
                bus_.Gate(s.a);
                break;
            case Step::Reset:
                HwFunc.Reset();
                break;
            case Step::Skip:
                break;
        }
    }
}

std::vector<std::uint32_t> SectorProtTbl(int subAlgo) {
    const SectorLayout* l = SectorLayoutOf(subAlgo);
    if (!l) return {};
    const auto& runs = l->groups.empty() || l->groups[0].count == 0 ? l->sectors : l->groups;
    std::vector<std::uint32_t> starts;
    std::uint32_t a = 0;
    for (const SectorRun& r : runs)
        for (std::uint32_t i = 0; i < r.count; ++i) {
            starts.push_back(a >> 12);
            a += r.size;
        }
    if (starts.empty()) return {};
    starts.push_back(a >> 12);
    return starts;
}

}  // namespace fennick::latch
