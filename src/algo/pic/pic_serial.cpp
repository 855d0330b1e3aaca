#include "algo/pic/pic_serial.h"

#include <algorithm>
#include <array>

#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/bus/pic_icsp.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kDataBits = 14;
constexpr int kSettleMs = 100;
constexpr int kVppFirstStep = 110;  // 11.0 V
constexpr int kVppRest = 20;        // channel level left after VPP off
constexpr int kParitySubAlgo = 5;   // module 111 with 16-bit parity frames
constexpr int kKindTqfp = 12, kKindQfn = 22;

using S = PicStep;
using P = PicPowerStep;

// Power sequences. Every set-up first does the common steps (pull level,
// supplies to 0, ground on, 100 ms, pins released).
constexpr P kUpVccVpp100[] = {{S::VccOn}, {S::Delay, 100}, {S::VppOn}, {S::Delay, 100}};
constexpr P kUp112[] = {{S::VccOn}, {S::DelayMs, 1}, {S::VppOn}, {S::Delay, 100}};
constexpr P kUp114[] = {{S::VccOn}, {S::Delay, 100}, {S::VppOn110}, {S::VppOn}, {S::Delay, 5}};
// Module 121 raises VPP first for the calibration, slow-data and end-10 parts.
constexpr P kUp121[] = {{S::ClkLow}, {S::SuppliesByFlags, 0x0E00}, {S::DelayMs, 1}};
constexpr P kUp336[] = {{S::VppOn}, {S::Delay, 10}, {S::VccOn}, {S::Delay, 100}};
constexpr P kUp395[] = {{S::VccOn}, {S::ClkLow}, {S::DatLow}, {S::VppOn}, {S::Delay, 10}};
constexpr P kUp403[] = {{S::ClkLow}, {S::VccOn}, {S::Delay, 10}, {S::VppOn}, {S::Delay, 100}};
constexpr P kUp404[] = {{S::ClkLow}, {S::VccOn}, {S::Delay, 100}, {S::VppOn}, {S::DelayMs, 1}};
constexpr P kUp460[] = {{S::ClkLow}, {S::DatLow},   {S::VppOn},     {S::Delay, 5},
                        {S::VccOn},  {S::Delay, 1}, {S::DatRelease}};
constexpr P kUp463[] = {{S::VccOn}, {S::DelayMs, 100}, {S::VppOn}, {S::DelayMs, 100}};
constexpr P kUp465[] = {{S::ClkLow},     {S::DatLow}, {S::DelayMs, 1}, {S::VppOn},
                        {S::Delay, 500}, {S::VccOn},  {S::Delay, 500}, {S::DatRelease}};

constexpr P kDown111[] = {{S::DatRelease}, {S::VppOff},     {S::Delay, 100}, {S::VccOff},
                          {S::GndOff},     {S::AllPinsLow}, {S::Flush}};
constexpr P kDown112[] = {{S::DatRelease}, {S::VppOff}, {S::Delay, 100}, {S::VccOff}, {S::GndOff}, {S::AllPinsLow}};
constexpr P kDown114[] = {{S::VppOff}, {S::Delay, 100}, {S::VccOff}, {S::GndOff}, {S::PinsLow}, {S::DelayMs, 100}};
constexpr P kDown115[] = {{S::VppOff}, {S::Delay, 100}, {S::VccOff}, {S::GndOff}, {S::AllPinsLow}};
constexpr P kDown116[] = {{S::VppOff}, {S::Delay, 100}, {S::VccOff}, {S::GndOff}, {S::AllPinsLow}, {S::Flush}};
constexpr P kDown121[] = {{S::DatRelease}, {S::VppOffRest}, {S::Delay, 100}, {S::VccOff}, {S::Flush}};
constexpr P kDown336[] = {{S::DatRelease}, {S::VppOff}, {S::Delay, 10}, {S::VccOff}, {S::GndOff}, {S::AllPinsLow}};
constexpr P kDown395[] = {{S::DatRelease}, {S::VppOffRest}, {S::Delay, 100}, {S::VccOff}, {S::AllPinsLow}, {S::Flush}};
constexpr P kDown403[] = {{S::DatRelease}, {S::VppOffRest}, {S::Delay, 10},
                          {S::VccOff},     {S::PinsLow},    {S::DelayMs, 100}};
constexpr P kDown460[] = {{S::DatRelease}, {S::VppOffRest}, {S::ClkLow}, {S::DatLow},
                          {S::Delay, 1},   {S::VccOff},     {S::Flush}};

bool Sub114High() { return SubAlgo == 7 || SubAlgo == 8 || SubAlgo == 10 || SubAlgo == 11; }
bool Sub406Row17() { return SubAlgo1 == 17; }

using R = PicPinRule;
constexpr R kPins111[] = {{18, -1, -1, false, nullptr, 27, 28},
                          {28, -1, -1, false, nullptr, 37, 38},
                          {40, -1, -1, false, nullptr, 43, 44},
                          {44, -1, -1, false, nullptr, 45, 46},
                          {68, -1, -1, false, nullptr, 43, 44}};
constexpr R kPins112[] = {{18, -1, -1, false, nullptr, 27, 28},
                          {28, -1, -1, false, nullptr, 37, 38},
                          {40, -1, -1, false, nullptr, 43, 44},
                          {44, 1, -1, false, nullptr, 45, 46},
                          {44, 2, kKindTqfp, false, nullptr, 24, 25}};
constexpr R kPins114[] = {{8, -1, -1, false, Sub114High, 24, 25}, {8, -1, -1, false, nullptr, 26, 27},
                          {6, -1, -1, false, nullptr, 24, 25},    {14, -1, -1, false, nullptr, 29, 30},
                          {18, -1, -1, false, nullptr, 31, 32},   {20, -1, -1, false, nullptr, 32, 33}};
constexpr R kPins115[] = {{0, -1, -1, false, nullptr, 26, 27}};
constexpr R kPins116[] = {{0, -1, -1, false, nullptr, 22, 21}};
constexpr R kPins121[] = {{8, -1, -1, false, nullptr, 26, 27},  {14, -1, -1, false, nullptr, 29, 30},
                          {18, -1, -1, false, nullptr, 27, 28}, {20, -1, -1, false, nullptr, 27, 28},
                          {28, -1, -1, false, nullptr, 37, 38}, {40, -1, -1, false, nullptr, 43, 44},
                          {44, 1, -1, false, nullptr, 45, 46},  {44, 2, kKindTqfp, false, nullptr, 24, 25}};
constexpr R kPins18or20[] = {{18, -1, -1, false, nullptr, 27, 28}, {20, -1, -1, false, nullptr, 27, 28}};
constexpr R kPins403[] = {
    {18, -1, -1, false, nullptr, 27, 28}, {20, -1, -1, false, nullptr, 27, 28}, {28, -1, -1, false, nullptr, 37, 38}};
constexpr R kPins404[] = {
    {18, -1, -1, false, nullptr, 27, 28}, {20, -1, -1, false, nullptr, 27, 28}, {28, -1, -1, false, nullptr, 26, 27}};
constexpr R kPins406[] = {{8, -1, -1, false, nullptr, 26, 27},      {18, -1, -1, false, nullptr, 27, 28},
                          {20, -1, -1, false, Sub406Row17, 32, 33}, {20, -1, -1, false, nullptr, 27, 28},
                          {28, -1, -1, false, nullptr, 37, 38},     {40, -1, -1, false, nullptr, 43, 44},
                          {44, -1, -1, false, nullptr, 24, 25}};
constexpr R kPins460[] = {{28, kKindQfn, -1, false, nullptr, 38, 11},
                          {28, -1, -1, false, nullptr, 37, 38},
                          {40, -1, -1, false, nullptr, 43, 44},
                          {44, -1, -1, false, nullptr, 24, 25}};
constexpr R kPins463[] = {{20, -1, -1, false, nullptr, 27, 28}, {28, -1, -1, false, nullptr, 37, 38}};
constexpr R kPins465[] = {{40, -1, -1, false, nullptr, 43, 44}, {28, -1, -1, false, nullptr, 37, 38}};
constexpr R kPins470[] = {{14, -1, -1, false, nullptr, 29, 30}, {18, -1, -1, false, nullptr, 27, 28}};

constexpr std::uint32_t kCalFlags = 0x200 | 0x400 | 0x800;

int Vccp121(int op) {
    if (op == kPicOpProgram) return pg.Vccp / 10;
    if (op == kPicOpReadId) return 33;
    if (op == kPicOpConfig) return (CurDev.DevFlags & kCalFlags) ? pg.Vccp / 10 : 33;
    return OpState.VCCV;
}
int Vccp395(int op) {
    if (op == kPicOpProgram) return pg.Vccp / 10;
    if (op == kPicOpErase5V) return 50;
    return OpState.VCCV;
}

using W = PicWait;
using Sh = PicPulse;

const PicLinkRow kRows[] = {
    {111, kPins111, Sh::C, W::Delay, 1, kUpVccVpp100, kDown111, 0x3FFF, 16, 256, false},
    {112, kPins112, Sh::B, W::DelayQ, 2, kUp112, kDown112, 0x3FFF, 16, 256, false},
    {114, kPins114, Sh::B, W::Delay, 2, kUp114, kDown114, 0xFFF, 16, 16, false, true},
    {115, kPins115, Sh::C, W::None, 0, kUpVccVpp100, kDown115, 0x3FFF, 16, 256, false},
    {116, kPins116, Sh::C, W::None, 0, kUpVccVpp100, kDown116, 0x3FFF, 16, 256, false},
    {121, kPins121, Sh::B, W::Delay, 1, kUp121, kDown121, 0x3FFF, 16, 256, true, false, Vccp121},
    {336, kPins18or20, Sh::B, W::Delay, 1, kUp336, kDown336, 0x3FFF, 16, 256, false},
    {395, kPins18or20, Sh::C, W::Delay, 1, kUp395, kDown395, 0x3FFF, 16, 256, true, false, Vccp395},
    {403, kPins403, Sh::A, W::Delay, 2, kUp403, kDown403, 0x3FFF, 256, 256, true},
    {404, kPins404, Sh::C, W::Delay, 1, kUp404, kDown395, 0xFFF, 16, 256, true},
    {406, kPins406, Sh::A, W::Delay, 2, kUp403, kDown403, 0x3FFF, 256, 256, true},
    {460, kPins460, Sh::A, W::Delay, 1, kUp460, kDown460, 0x3FFF, 16, 256, true},
    {463, kPins463, Sh::B, W::DelayQ, 2, kUp463, kDown403, 0x3FFF, 256, 256, true},
    {465, kPins465, Sh::A, W::Delay, 1, kUp465, kDown460, 0x3FFF, 16, 256, true},
    {470, kPins470, Sh::A, W::Delay, 1, kUp460, kDown460, 0x3FFF, 16, 256, true},
};

bool Matches(const PicPinRule& r, const PinInfoRow& pkg) {
    if (r.pins && r.pins != pkg.PinCount) return false;
    if (r.kind >= 0) {
        const bool is = pkg.PkgKind == r.kind || (r.kind2 >= 0 && pkg.PkgKind == r.kind2);
        if (is == r.notKind) return false;
    }
    return !r.when || r.when();
}

bool Parity16(int algo) { return algo == 111 && SubAlgo == kParitySubAlgo; }

}  // namespace

const PicLinkRow* PicLinkRowOf(int algo) {
    for (const PicLinkRow& r : kRows)
        if (r.algo == algo) return &r;
    return nullptr;
}

PicLink*& ActivePicLink() {
    static PicLink* link = nullptr;
    return link;
}

std::uint32_t PicGetWord() {
    PicLink* l = ActivePicLink();
    const int pin = l ? l->dat() : 0;
    const int bits = Parity16(static_cast<int>(CurDev.Algo)) ? 16 : kDataBits;
    std::uint32_t w = 0;
    for (int b = 0; b < bits; ++b) w |= static_cast<std::uint32_t>(HwFunc.GetPin(pin) & 1) << b;
    if (bits == 16) w >>= 2;
    OpState.read_d = w;
    return w;
}

IcspFrame PicLink::Frame(std::function<void()> sample) {
    // The pulse shape goes into the clock line: B waits after the rising
    // edge, C around both edges.
    auto clock = [this](int level) {
        const bool c = row_.pulse == PicPulse::C;
        if (level == kHigh) {
            if (c) HwFunc.DelayQ(3);
            HwFunc.SetPin(clk_, kHigh);
            if (c || row_.pulse == PicPulse::B) HwFunc.DelayQ(3);
        } else {
            HwFunc.SetPin(clk_, kLow);
            if (c) HwFunc.DelayQ(3);
        }
    };
    auto wait = [this](std::uint32_t n) {
        if (row_.cmdWait == PicWait::Delay) HwFunc.Delay(n);
        if (row_.cmdWait == PicWait::DelayQ) HwFunc.DelayQ(n);
    };
    return IcspFrame({clock, [this](int level) { HwFunc.SetPin(dat_, level); }, std::move(sample), wait});
}

void PicLink::Clock() {
    IcspFrame f = Frame();
    f.Pulse();
}

void PicLink::Cmd(int code) { Frame().Command(code, row_.cmdWaitN); }

void PicLink::Load(int code, std::uint32_t word) {
    if (!Parity16(row_.algo)) {
        Frame().Load(code, word, kDataBits, row_.cmdWaitN);
        return;
    }
    // Two parity bits (even- and odd-numbered bits of the word) below it.
    const std::uint32_t v = word & row_.blank;
    int even = 0, odd = 0;
    for (int b = 0; b < 16; b += 2) {
        even ^= static_cast<int>((v >> b) & 1);
        odd ^= static_cast<int>((v >> (b + 1)) & 1);
    }
    const std::uint32_t frame = static_cast<std::uint32_t>(even) | static_cast<std::uint32_t>(odd) << 1 | (word << 2);
    Frame().Load(code, frame, 16, row_.cmdWaitN);
}

void PicLink::LowFramedRead(int code, int bits, const std::function<void()>& sample) {
    IcspFrame f = Frame();
    f.Command(code, row_.cmdWaitN);
    HwFunc.SetPin(dat_, kLow);
    f.Pulse();  // start bit
    HwFunc.SetPin(dat_, kRelease);
    for (int b = 0; b < bits; ++b) {
        f.Pulse();
        sample();
    }
    HwFunc.SetPin(dat_, kLow);
    f.Pulse();  // stop bit
    HwFunc.SetPin(dat_, kRelease);
}

void PicLink::Read(int code) {
    const int bits = Parity16(row_.algo) ? 16 : kDataBits;
    std::uint32_t w = 0;
    int bit = 0;
    auto sample = [&] { w |= static_cast<std::uint32_t>(HwFunc.RdPin(dat_) & 1) << bit++; };
    if (lowFramedReads_)
        LowFramedRead(code, bits, sample);
    else
        Frame(sample).Read(code, true, row_.cmdWaitN, bits);
    if (LptDirect) OpState.read_d = bits == 16 ? w >> 2 : w;
}

void PicLink::ReadInto(int code, PinSampler& samples) {
    if (lowFramedReads_) {
        LowFramedRead(code, kDataBits, [&] { samples.Sample(dat_); });
        return;
    }
    Frame([&] { samples.Sample(dat_); }).Read(code, true, row_.cmdWaitN);
}

int PicLink::ReadRun(int code, int count, std::vector<std::uint16_t>& words) {
    PinSampler samples;
    words.clear();
    for (int i = 0; i < count; ++i) {
        ReadInto(code, samples);
        Cmd(kPicIncrement);
    }
    if (samples.Collect() != 1) return -1;
    for (int i = 0; i < count; ++i) words.push_back(Word(samples));
    return HwLinkFailed() ? -1 : 1;
}

void PicLink::Skip(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Cmd(kPicIncrement);
}

void PicLink::Run(std::span<const PicPowerStep> steps) {
    for (const PicPowerStep& s : steps) {
        switch (s.step) {
            case S::ClkLow:
                HwFunc.SetPin(clk_, kLow);
                break;
            case S::DatLow:
                HwFunc.SetPin(dat_, kLow);
                break;
            case S::DatRelease:
                HwFunc.SetPin(dat_, kRelease);
                break;
            case S::VccOn:
                HwFunc.VccOnOff(1, OpState.VCCP);
                break;
            case S::VppOn:
                HwFunc.VppOnOff(1, pg.Vpp / 10);
                break;
            case S::SuppliesByFlags:
                if (CurDev.DevFlags & s.arg) {
                    HwFunc.VppOnOff(1, pg.Vpp / 10);
                    HwFunc.Delay(100);
                    HwFunc.VccOnOff(1, OpState.VCCP);
                } else {
                    HwFunc.VccOnOff(1, OpState.VCCP);
                    HwFunc.Delay(100);
                    HwFunc.VppOnOff(1, pg.Vpp / 10);
                }
                break;
            case S::VppOn110:
                HwFunc.VppOnOff(1, kVppFirstStep);
                break;
            case S::VppOff:
                HwFunc.VppOnOff(0, 0);
                break;
            case S::VppOffRest:
                HwFunc.VppOnOff(0, kVppRest);
                break;
            case S::VccOff:
                HwFunc.VccOnOff(0, 0);
                break;
            case S::GndOff:
                HwFunc.GndOnOff(0);
                break;
            case S::AllPinsLow:
                AllPinsLow();
                break;
            case S::PinsLow:
                for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kLow);
                break;
            case S::Delay:
                HwFunc.Delay(s.arg);
                break;
            case S::DelayMs:
                HwFunc.DelayMs(s.arg);
                break;
            case S::Flush:
                UsbFlush();
                break;
        }
    }
}

int PicLink::Init(int op) {
    clk_ = dat_ = 0;
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    for (const PicPinRule& r : row_.pins)
        if (Matches(r, pkg)) {
            clk_ = r.clk;
            dat_ = r.dat;
            break;
        }
    if (!clk_) {
        // Without a rule the pins would be the previous device's.
        LogLine("Wrong setting!");
        return -1;
    }
    ActivePicLink() = this;
    USB_Func.ReadFunc = PicGetWord;
    USB_Func.VfyPage = row_.vfyPage;
    USB_Func.PgmPage = row_.rowPages ? std::max(pg.Page, 1) : 1;
    OpState.Page = static_cast<std::uint32_t>(USB_Func.PgmPage);
    OpState.blankcharxx = row_.blank;
    OpState.DataMask = row_.blank;
    OpState.AddrMod = row_.addrMod;
    OpState.VCCP = row_.vccp ? row_.vccp(op) : (op == kPicOpProgram ? pg.Vccp / 10 : OpState.VCCV);
    if (row_.releaseFirst) ReleasePins(1, 48);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    if (!row_.releaseFirst) ReleasePins(1, 48);
    powered_ = true;
    Run(row_.up);
    return HwLinkFailed() ? -1 : 1;
}

void PicLink::PowerOff() {
    if (!powered_) return;
    powered_ = false;
    Run(row_.down);
}

int PicCellStep(int type, std::uint32_t wordAddress, std::uint16_t value, std::uint16_t mask) {
    const std::uint16_t buf = PicBufWord(wordAddress);
    OpState.read_d = value;
    OpState.pgm_d = buf;
    if (type == 2) SetPicBufWord(wordAddress, static_cast<std::uint16_t>((buf & ~mask) | (value & mask)));
    if (type == 0 && (value & mask) != mask) return -1;
    if (type == 3 && (value & mask) != (buf & mask)) return -1;
    return 1;
}

}  // namespace fennick

namespace fennick {

int PicDataStep(int type, std::uint32_t wordAddress, std::uint8_t value) {
    // A data byte is the whole buffer word: its high byte reads 0.
    if (type == 2) {
        OpState.read_d = value;
        SetPicBufWord(wordAddress, value);
        return 1;
    }
    return PicCellStep(type, wordAddress, value, 0xFF);
}

}  // namespace fennick
