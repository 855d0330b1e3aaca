#include "algo/mcu/avr_hvpp.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kDataGroup = 0, kXaGroup = 1;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;

void Wait(std::uint32_t n) {
    if (n) HwFunc.Delay(n);
}

}  // namespace

void AvrHvpp::SetGroups() {
    PinGroups[kDataGroup].fill(0);
    PinGroups[kXaGroup].fill(0);
    for (std::size_t i = 0; i < 8; ++i) PinGroups[kDataGroup][i] = pins.data[i];
    PinGroups[kXaGroup][0] = pins.xa0;
    PinGroups[kXaGroup][1] = pins.xa1;
    USB_Func.ReadFunc = [] { return Decode(); };
}

void AvrHvpp::SetXa(int kind) { HwFunc.SetGroup(kXaGroup, 0, 1, static_cast<std::uint64_t>(kind & 3)); }
void AvrHvpp::SetBs1(int level) { HwFunc.SetPin(pins.bs1, level); }
void AvrHvpp::SetBs2(int level) { HwFunc.SetPin(pins.bs2, level); }
void AvrHvpp::SetData(std::uint8_t value) { HwFunc.SetGroup(kDataGroup, 0, 7, value); }
void AvrHvpp::FloatData() { HwFunc.FloatGroup(kDataGroup, 0, 7); }

void AvrHvpp::Strobe(int pin, bool highPulse, const AvrStrobe& s) {
    Wait(s.lead);
    HwFunc.SetPin(pin, highPulse ? kHigh : kLow);
    if (s.inUs)
        HwFunc.DelayUs(s.hold);
    else
        Wait(s.hold);
    HwFunc.SetPin(pin, highPulse ? kLow : kHigh);
    Wait(s.tail);
}

void AvrHvpp::Load(int xa, bool high, std::uint8_t value) {
    SetXa(xa);
    SetBs1(high ? kHigh : kLow);
    SetData(value);
    Strobe(pins.xtal1, true, high ? style.loadHigh : style.load);
    SetXa(kXaAddress);
}

void AvrHvpp::LoadAddr16(std::uint32_t address) {
    SetXa(kXaAddress);
    SetData(static_cast<std::uint8_t>(address >> 8));
    SetBs1(kHigh);
    Strobe(pins.xtal1, true, style.addr);
    SetData(static_cast<std::uint8_t>(address));
    SetBs1(kLow);
    Strobe(pins.xtal1, true, style.addr);
}

void AvrHvpp::LoadAddrLow(std::uint8_t value) {
    SetXa(kXaAddress);
    SetData(value);
    SetBs1(kLow);
    Strobe(pins.xtal1, true, style.addrLow);
}

void AvrHvpp::LoadAddrHigh(std::uint8_t value) {
    SetXa(kXaAddress);
    SetBs1(kHigh);
    SetData(value);
    Strobe(pins.xtal1, true, style.addr);
}

void AvrHvpp::IssueRead() {
    FloatData();
    HwFunc.SetPin(pins.oe, kLow);
    Wait(style.readDelay);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(pins.oe, kHigh);
}

std::uint32_t AvrHvpp::Decode() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF);
    return OpState.read_d;
}

int AvrHvpp::WriteAndWait(const AvrStrobe& wr, int tries, std::uint32_t pollUs) {
    Strobe(pins.wr, false, wr);
    return WaitReady(tries, pollUs);
}

int AvrHvpp::WaitReady(int tries, std::uint32_t pollUs) { return PollPin(pins.rdy, kHigh, pollUs, tries); }

int AvrHvpp::Collect(std::span<std::uint8_t> out) {
    // On the direct models each read has been taken already; the caller
    // collects them one at a time (out has one byte).
    if (LptDirect) {
        if (!out.empty()) out[0] = static_cast<std::uint8_t>(OpState.read_d);
        return 1;
    }
    if (UsbExecute() != 1) return -1;
    for (auto& b : out) b = static_cast<std::uint8_t>(Decode());
    return 1;
}

int AvrHvpp::ReadFuseLock(bool high, bool ext, bool calibration, AvrFuseLock& out) {
    // (BS2, BS1) of each byte, in read order: low, high, extended, lock.
    struct Sel {
        int bs2, bs1;
        bool present;
    };
    const Sel sels[] = {{kLow, kLow, true}, {kHigh, kHigh, high}, {kHigh, kLow, ext}, {kLow, kHigh, true}};
    std::vector<std::uint8_t> got;
    std::uint8_t one = 0;
    auto read = [&]() -> int {
        IssueRead();
        if (LptDirect) {
            if (Collect({&one, 1}) != 1) return -1;
            got.push_back(one);
        }
        return 1;
    };
    Command(kAvrReadFuseLock);
    for (const Sel& s : sels) {
        if (!s.present) continue;
        SetBs2(s.bs2);
        SetBs1(s.bs1);
        if (read() != 1) return -1;
    }
    SetBs1(kLow);
    SetBs2(kLow);
    if (calibration) {
        Command(kAvrReadSignature);
        LoadAddrLow(0);
        SetBs1(kHigh);
        if (read() != 1) return -1;
        SetBs1(kLow);
    }
    if (!LptDirect) {
        const std::size_t n = 2 + (high ? 1 : 0) + (ext ? 1 : 0) + (calibration ? 1 : 0);
        got.resize(n);
        if (Collect(got) != 1) return -1;
    }
    std::size_t i = 0;
    out.fuses = got[i++];
    if (high) out.fuses |= static_cast<std::uint32_t>(got[i++]) << 8;
    if (ext) out.fuses |= static_cast<std::uint32_t>(got[i++]) << 16;
    out.lock = got[i++];
    if (calibration) out.calibration = got[i++];
    return 1;
}

int AvrHvpp::WriteFuseByte(int kind, std::uint8_t value, int tries) {
    Command(kAvrWriteFuse);
    LoadData(value);
    SetBs1(kind == kFuseHigh ? kHigh : kLow);
    SetBs2(kind == kFuseExt ? kHigh : kLow);
    const int r = WriteAndWait(style.wrFuse, tries);
    SetBs1(kLow);
    SetBs2(kLow);
    return r;
}

int AvrHvpp::WriteLock(std::uint8_t value, int tries) {
    Command(kAvrWriteLock);
    LoadData(value);
    return WriteAndWait(style.wrFuse, tries);
}

int AvrHvpp::ChipErase(bool loadAddressFirst, int tries) {
    if (loadAddressFirst) Load(kXaAddress, false, 0);
    Command(kAvrChipErase);
    return WriteAndWait(style.wrFuse, tries);
}

int AvrHvpp::ReadSignature(std::array<std::uint8_t, 3>& out) {
    Command(kAvrReadSignature);
    std::array<std::uint8_t, 3> got{};
    for (std::uint8_t i = 0; i < 3; ++i) {
        LoadAddrLow(i);
        IssueRead();
        if (LptDirect && Collect({&got[i], 1}) != 1) return -1;
    }
    if (!LptDirect && Collect(got) != 1) return -1;
    out = got;
    return 1;
}

int AvrHvpp::WriteFlashPage(std::uint32_t addr, std::span<const std::uint8_t> bytes, bool pagelLow, int tries) {
    // A range may begin on an odd byte: the word's other byte is sent as
    // 0xFF, which leaves the cell as it is.
    const std::uint32_t first = addr & ~1u;
    const std::size_t lead = addr - first;
    const std::size_t words = (lead + bytes.size() + 1) / 2;
    auto byteAt = [&](std::size_t k) -> std::uint8_t {
        return k >= lead && k - lead < bytes.size() ? bytes[k - lead] : 0xFF;
    };
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t word = first / 2 + static_cast<std::uint32_t>(i);
        Load(kXaAddress, false, static_cast<std::uint8_t>(word));
        LoadData(byteAt(2 * i));
        if (pagelLow) PagelPulse();
        Load(kXaData, true, byteAt(2 * i + 1));
        SetBs1(kHigh);
        PagelPulse();
    }
    LoadAddrHigh(static_cast<std::uint8_t>(first >> 9));
    return WriteAndWait(style.wrPage, tries);
}

int AvrHvpp::WriteEepromPage(std::uint32_t addr, std::span<const std::uint8_t> bytes, bool paged, int tries) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        LoadAddr16(addr + static_cast<std::uint32_t>(i));
        LoadData(bytes[i]);
        if (paged) PagelPulse();
    }
    SetBs1(kLow);
    return WriteAndWait(style.wrEeprom, tries);
}

void AvrHvpp::IssueFlashRead(std::uint32_t addr, bool loadAddress, std::uint32_t readDelay) {
    const bool odd = addr % 2 == 1;
    if (!odd || loadAddress) LoadAddr16(addr / 2);
    FloatData();
    HwFunc.SetPin(pins.oe, kLow);
    SetBs1(odd ? kHigh : kLow);
    Wait(readDelay);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    if (odd) HwFunc.SetPin(pins.oe, kHigh);
}

void AvrHvpp::IssueEepromRead(std::uint32_t addr) {
    LoadAddr16(addr);
    IssueRead();
}

void AvrHvpp::IssueWordRead(std::uint32_t readDelay) {
    FloatData();
    HwFunc.SetPin(pins.oe, kLow);
    Wait(readDelay);
    const auto lo = HwFunc.RdGroup(kDataGroup, 0, 7);
    SetBs1(kHigh);
    Wait(readDelay);
    const auto hi = HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(pins.oe, kHigh);
    SetBs1(kLow);
    if (LptDirect) {
        lastWord = static_cast<std::uint16_t>((lo & 0xFF) | ((hi & 0xFF) << 8));
        OpState.read_d = lastWord & 0xFF;
    }
}

CellReader WordPairReader(AvrHvpp& hv, std::uint32_t first, std::function<void(std::uint32_t word)> loadWord,
                          std::uint32_t readDelay) {
    // What each issued cell gives back, in issue order: the low or the high
    // byte of a word read for it, or the high byte held from the last word.
    enum Kind { kWordLow, kWordHigh, kHeld };
    struct Plan {
        std::deque<Kind> kinds;
        std::uint8_t held = 0xFF;
    };
    auto plan = std::make_shared<Plan>();
    CellReader r;
    r.Issue = [&hv, first, loadWord, readDelay, plan](std::uint32_t addr) {
        const bool odd = addr % 2 == 1;
        if (odd && addr != first) {
            plan->kinds.push_back(kHeld);
            return 1;
        }
        loadWord(addr / 2);
        hv.IssueWordRead(readDelay);
        plan->kinds.push_back(odd ? kWordHigh : kWordLow);
        return 1;
    };
    r.Value = [&hv, plan]() -> std::uint32_t {
        const Kind k = plan->kinds.empty() ? kHeld : plan->kinds.front();
        if (!plan->kinds.empty()) plan->kinds.pop_front();
        if (k == kHeld) return plan->held;
        std::uint16_t w = hv.lastWord;
        if (!LptDirect) {
            const auto lo = AvrHvpp::Decode();
            const auto hi = AvrHvpp::Decode();
            w = static_cast<std::uint16_t>(lo | (hi << 8));
        }
        plan->held = static_cast<std::uint8_t>(w >> 8);
        OpState.read_d = k == kWordLow ? (w & 0xFFu) : plan->held;
        return OpState.read_d;
    };
    return r;
}

int QueuedWaitsPassed() {
    if (LptDirect) return 1;
    if (UsbFlush() != 1) return -1;
    return USB_PollingErrCheck() == 1 ? 1 : -1;
}

void ClearQueuedWaitLatch() {
    if (LptDirect) return;
    HwFunc.WrReg(kCmdClearError, 1);
    HwFunc.WrReg(kCmdClearError, 0);
}

int FinishWithWaits(int r) {
    const int waits = QueuedWaitsPassed();
    return r == 1 && waits != 1 ? -1 : r;
}

int AvrPowerUp(const AvrHvpp& hv, int pull, int groundMs, bool program, void (*powerOff)(),
               std::optional<PowerScope>& power) {
    const std::array<PinLevel, 9> rest = {{{hv.pins.reset, kLvLow},
                                           {hv.pins.bs1, kLvLow},
                                           {hv.pins.bs2, kLvLow},
                                           {hv.pins.wr, kLvHigh},
                                           {hv.pins.oe, kLvHigh},
                                           {hv.pins.xtal1, kLvLow},
                                           {hv.pins.pagel, kLvLow},
                                           {hv.pins.xa0, kLvLow},
                                           {hv.pins.xa1, kLvLow}}};
    PinPowerUp up;
    up.pull = pull;
    up.groundMs = groundMs;
    up.groundFirst = true;
    up.rest = rest;
    up.vccMs = 1;
    power.emplace([powerOff] {
        powerOff();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    constexpr int kModeProgram = 1, kModeRead = 2;
    return PinPowerOn(up, program ? kModeProgram : kModeRead);
}

}  // namespace fennick
