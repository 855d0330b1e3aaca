#include "hw/service/insertion_test.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_groups.h"
#include "hw/pin_samples.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

std::array<std::uint8_t, 48> InsExpect{};
std::array<std::uint8_t, 48> InsMeasured{};
int InsGndPin = 0;
std::string InsTestText;
int EpromPinCount = 0;

namespace {

constexpr int kPins = 48;
constexpr std::uint64_t kAllPins = (std::uint64_t{1} << 48) - 1;
constexpr int kProbeDelay = 100;
constexpr int kIdThreshold = 20;
constexpr int kModelTestCancelled = -5;

// Messages.
constexpr int kMsgSocketEmpty = 197, kMsgAbort = 198, kMsgPoorContact = 199, kMsgInsertionError = 200,
              kMsgSocketNumbers = 201;
// Status codes posted to the gang window.
constexpr int kGangSocketEmpty = 0x90001, kGangPoorContact = 0x90002, kGangInsertionError = 0x90003;

// Registers of the parallel-port models: the pull of the pin drivers.
constexpr int kPullReg13 = 13, kPullUp13 = 4, kPullDown13 = 12;
constexpr int kPullLevelLatch = 25;
// USB: the status LED latch.
constexpr int kLedLatch52 = 52, kFirstLedOn = 8;

// Socket pins of a bottom-seated JEDEC EPROM during the identification probe.
constexpr int kGnd = 24, kCe = 30, kOe = 32, kA0 = 20, kA9 = 34, kPin9 = 9, kPin11 = 11;
constexpr int kProbeGroup = 1, kDataGroup = 0;
struct EpromPins {
    int pins, vcc, pgm;
};
constexpr EpromPins kEpromPins[] = {{24, 36, 1}, {28, 38, 37}, {32, 40, 39}};

constexpr int kAdaptersShowingDevicePins[] = {0, 3, 29, 30, 80, 81, 82, 84, 118, 132, 146, 238};
constexpr const char* kAdapterOwnGrounds = "..........................G.........G........G..";

bool Direct() { return LptDirect == 1; }
bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
std::size_t Ix(int pin) { return static_cast<std::size_t>(pin - 1); }

const EpromPins* PinsOfEprom(int count) {
    for (const auto& e : kEpromPins)
        if (e.pins == count) return &e;
    return nullptr;
}

using Samples = PinSamples;

SocketPattern PatternOf(const std::array<int, kPins>& count, int threshold) {
    SocketPattern s(kPins, '.');
    for (int p = 1; p <= kPins; ++p)
        if (count[Ix(p)] >= threshold) s[Ix(p)] = 'G';
    return s;
}

bool HasGround(const SocketPattern& s) { return s.find('G') != std::string::npos; }

// Contact pattern by the model's probe; empty when the programmer could not be read.
SocketPattern ContactPattern(int threshold) {
    return Direct() ? SocketPatternLpt(threshold) : SocketPatternUsb(threshold, kProbeDelay);
}

int LoadTestLogic() { return CurLogic == kInsTestLogic ? 1 : HwFunc.DownLogic(kInsTestLogic); }

bool AdapterShowsSocketPins() {
    const int ad = static_cast<int>(CurDev.AdtNo);
    return std::find(std::begin(kAdaptersShowingDevicePins), std::end(kAdaptersShowingDevicePins), ad) ==
           std::end(kAdaptersShowingDevicePins);
}

void PostGang(int code) {
    if (Svc().PostGangStatus) Svc().PostGangStatus(code);
}

void ChooseGroundPin() {
    const int a = static_cast<int>(CurDev.Algo), ad = static_cast<int>(CurDev.AdtNo);
    const auto& row = PinInfo(CurDev.PinStyle);
    if (a == 46) {
        // Another adapter names no pin here; the package row may still give
        // one below. The previous device's pin would test the wrong pin.
        InsGndPin = ad == 80 ? 15 : In(ad, {81, 107}) ? 27 : 0;
    } else if (a == 30) {
        InsGndPin = In(ad, {82, 129}) ? 26 : 25;
    } else {
        const auto gnd = ParsePinList(row.GndPins);
        InsGndPin = gnd.empty() ? 0 : ZifPinOfDevPin(gnd.front());
    }
    if (row.SupplyPinMode != kSupplyByAdapter) {
        const auto socket = ParsePinList(row.GndSocketPins);
        if (!socket.empty()) InsGndPin = socket.front();
    }
}

// 1 good, -1 a pin without contact, 0 the programmer could not be read.
int ContactMeasure() {
    const int settle = CurDev.AdtNo == 167 ? 100 : 20;
    HwFunc.Reset();
    ReleasePins(1, kPins);
    if (HwModel == 0) {
        HwFunc.WrReg(kPullLevelLatch, 8);
        HwFunc.WrReg(kPullLevelLatch, 10);
        HwFunc.WrReg(kPullReg13, kPullUp13);
    } else if (!Direct()) {
        int level = 27;
        if (HwBusEngine == 1 && (DevNameHas("S29GL256") || DevNameHas("RC28F128K18"))) level = 18;
        if (HwModel == 4 && CurDev.AdtNo == 360) level = 18;
        HwFunc.SetPull(1, level);
    }
    HwFunc.DelayMs(100);
    Samples s;
    for (int p = 1; p <= kPins; ++p) {
        HwFunc.GndPin(p, 1);
        HwFunc.DelayUs(static_cast<std::uint32_t>(settle));
        s.Pin(InsGndPin);
        HwFunc.GndPin(p, 0);
        HwFunc.DelayUs(static_cast<std::uint32_t>(settle));
    }
    const bool read = s.Collect();
    bool good = true;
    for (int p = 1; p <= kPins; ++p) {
        InsMeasured[Ix(p)] = static_cast<std::uint8_t>(read ? s[Ix(p)] & 1 : 1);
        if (InsExpect[Ix(p)] && InsMeasured[Ix(p)] != 0) good = false;
    }
    HwFunc.Reset();
    if (!read) return 0;
    return good ? 1 : -1;
}

void TraceMeasurement() {
    const std::uint64_t org = CurDev.TestInsData;
    unsigned long hi = 0, lo = 0;
    for (int p = 1; p <= 24; ++p) {
        if (!InsMeasured[Ix(p)]) hi |= 1ul << (24 - p);
        if (!InsMeasured[Ix(p + 24)]) lo |= 1ul << (24 - p);
    }
    DbgPrintf("GndPin %d", InsGndPin);
    DbgPrintf("Org    0x%06lx%06lx", static_cast<unsigned long>((org >> 24) & 0xFFFFFF),
              static_cast<unsigned long>(org & 0xFFFFFF));
    DbgPrintf("Result 0x%06lx%06lx", hi, lo);
}

void ContactReport() {
    const bool socketNumbers = AdapterShowsSocketPins();
    const int shift = (kPins - PinInfo(CurDev.PinStyle).PinCount) / 2;
    std::string list;
    int count = 0;
    for (int p = 1; p <= kPins; ++p) {
        if (p == InsGndPin || !InsExpect[Ix(p)] || InsMeasured[Ix(p)] != 1) continue;
        list += fmt::sprintf("%d,", socketNumbers ? p : p - shift);
        ++count;
    }
    if (count >= 5) {
        InsTestText = MsgText(kMsgInsertionError);
        PostGang(kGangInsertionError);
        return;
    }
    if (!list.empty()) list.back() = '!';
    if (socketNumbers) LogPrintf("%s", MsgText(kMsgSocketNumbers));
    InsTestText = fmt::sprintf("%s %s", MsgText(kMsgPoorContact), list);
    PostGang(kGangPoorContact);
}

int AskAbort() {
    InsTestText += "\n\n" + MsgText(kMsgAbort);
    return AskYesNo(InsTestText) == 1 ? -1 : 1;
}

// The pin count of a chip seated at the bottom of the socket, from which pins
// conduct to the reference pins; -1 when the programmer could not be read.
int PinCount(int reference) {
    std::vector<int> refs;
    if (reference) {
        refs.push_back(reference);
    } else {
        for (int p : ParsePinList(PinInfo(CurDev.PinStyle).GndPins)) refs.push_back(ZifPinOfDevPin(p));
    }
    const auto isRef = [&](int p) { return std::find(refs.begin(), refs.end(), p) != refs.end(); };
    std::string pattern(kPins, 'O');
    if (Direct()) {
        HwFunc.Reset();
    } else {
        HwFunc.SetPull(1, 50);
        ReleasePins(1, kPins);
        HwFunc.DelayMs(1);
    }
    ReleasePins(1, kPins);
    for (int s = 1; s <= kPins; ++s) {
        if (isRef(s)) continue;
        // Grounding the pin pulls a reference low through the chip.
        Samples grounded;
        if (Direct())
            HwFunc.WrReg(kPullReg13, kPullUp13);
        else
            HwFunc.SetPullMode(1);
        HwFunc.GndPin(s, 1);
        if (!Direct()) HwFunc.Delay(100);
        for (int r : refs) grounded.Pin(r);
        HwFunc.GndPin(s, 0);
        if (!grounded.Collect()) return -1;
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (grounded[i] == 0 && pattern[Ix(s)] == 'O') pattern[Ix(s)] = 'A';
        // A reference that follows the pin driven high and low.
        Samples driven;
        if (Direct()) {
            HwFunc.WrReg(kPullReg13, kPullDown13);
        } else {
            HwFunc.SetPullMode(0);
            HwFunc.Delay(100);
        }
        for (int r : refs) {
            HwFunc.SetPin(s, 1);
            if (!Direct()) HwFunc.Delay(5);
            driven.Pin(r);
            HwFunc.SetPin(s, 0);
            if (!Direct()) HwFunc.Delay(5);
            driven.Pin(r);
        }
        HwFunc.SetPin(s, 2);
        if (!driven.Collect()) return -1;
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (driven[2 * i] != driven[2 * i + 1] && pattern[Ix(s)] == 'O') pattern[Ix(s)] = 'S';
    }
    if (Direct()) HwFunc.Reset();
    int k = 0;
    while (k < kPins / 2 && pattern[static_cast<std::size_t>(k)] == 'O' &&
           pattern[static_cast<std::size_t>(kPins - 1 - k)] == 'O')
        ++k;
    return kPins - 2 * k;
}

void ReadSignatureLpt(int* mfgId, int* devId) {
    const EpromPins* e = PinsOfEprom(EpromPinCount);
    if (!e) return;
    auto dataByte = [] {
        const int r2 = HwFunc.RdReg(2), r3 = HwFunc.RdReg(3);
        return ((r2 & 0x70) >> 4) | ((r3 & 0x1F) << 3);
    };
    HwFunc.Reset();
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(0, 120, 50, 50);
    HwFunc.GndPin(kGnd, 1);
    HwFunc.DelayMs(100);
    ReleasePins(21, 29);
    for (int p : {kPin9, e->pgm, kOe, kCe}) HwFunc.SetPin(p, 1);
    HwFunc.VccPin(e->vcc, 1);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(kA9, 1);  // 12 V on A9 selects the signature
    HwFunc.SetPin(kCe, 0);
    HwFunc.SetPin(kOe, 0);
    *mfgId = dataByte();
    HwFunc.SetPin(kA0, 1);
    *devId = dataByte();
    HwFunc.SetPin(kCe, 1);
    HwFunc.SetPin(kOe, 1);
    HwFunc.VppPin(kA9, 0);
    HwFunc.VccPin(e->vcc, 0);
    HwFunc.Reset();
}

// False when the programmer could not be read.
bool ReadSignatureUsb(int pins, int* mfgId, int* devId) {
    const EpromPins* e = PinsOfEprom(pins);
    if (!e) return false;
    HwFunc.SetPull(0, 50);
    HwFunc.SetLevels(120, 120, 0, 0);
    HwFunc.GndPin(kGnd, 1);
    HwFunc.DelayMs(1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kPin9, 1);
    if (pins == 28) HwFunc.SetPin(kPin11, 1);
    for (int p : {e->pgm, kOe, kCe}) HwFunc.SetPin(p, 1);
    HwFunc.VccPin(e->vcc, 1);
    HwFunc.RampUp(4, 0, 50, 1, 10);
    HwFunc.DelayMs(100);
    HwFunc.VppPin(kA9, 1);
    HwFunc.Delay(10);
    HwFunc.SetPin(kA0, 0);
    HwFunc.SetPin(kCe, 0);
    HwFunc.SetPin(kOe, 0);
    HwFunc.Delay(10);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kOe, 1);
    HwFunc.SetPin(kA0, 1);
    HwFunc.SetPin(kOe, 0);
    HwFunc.Delay(10);
    HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kOe, 1);
    HwFunc.SetPin(kCe, 1);
    HwFunc.VppPin(kA9, 0);
    HwFunc.Delay(100);
    HwFunc.RampDown(4, 50, 0, 1, 10);
    HwFunc.VccPin(e->vcc, 0);
    if (UsbExecute() != 1) return false;
    *mfgId = static_cast<int>(HwFunc.GetGroup(kDataGroup, 0, 7));
    *devId = static_cast<int>(HwFunc.GetGroup(kDataGroup, 0, 7));
    DbgPrintf("%02x %02x", *mfgId, *devId);
    return true;
}

int Deliver(int* out, int value) {
    if (out) *out = value;
    return value;
}

}  // namespace

bool NoContactAlgo(int algo) {
    if (algo == 97) return CurMfgNo != 104;
    return In(algo, {50, 51, 92, 98, 321, 428, 578, 582, 584});
}

SocketPattern SocketPatternLpt(int threshold) {
    HwFunc.Reset();
    HwFunc.WrReg(kPullReg13, kPullUp13);
    ReleasePins(1, kPins);
    std::array<int, kPins> count{};
    for (int i = 1; i <= kPins; ++i) {
        for (int j = 1; j <= kPins; ++j) {
            if (j == i) continue;
            HwFunc.GndPin(j, 1);
            HwFunc.Delay(100);
            if (HwFunc.RdPin(i) == 0) ++count[Ix(i)];
            HwFunc.GndPin(j, 0);
        }
    }
    const SocketPattern s = PatternOf(count, threshold);
    HwFunc.Reset();
    DbgPrintf("%s", s);
    return s;
}

SocketPattern SocketPatternUsb(int threshold, int delay) {
    SetPinGroup(kProbeGroup,
                {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48});
    HwFunc.SetPull(1, 50);
    ReleasePins(1, kPins);
    HwFunc.DelayMs(1);
    for (int i = 1; i <= kPins; ++i) {
        HwFunc.Delay(10);
        HwFunc.GndPin(i, 1);
        HwFunc.Delay(static_cast<std::uint32_t>(delay));
        HwFunc.RdGroup(kProbeGroup, 0, kPins - 1);
        HwFunc.GndPin(i, 0);
    }
    if (UsbExecute() != 1) return {};
    std::array<int, kPins> count{};
    for (int i = 1; i <= kPins; ++i) {
        const std::uint64_t v = HwFunc.GetGroup(kProbeGroup, 0, kPins - 1);
        for (int j = 1; j <= kPins; ++j)
            if (j != i && !((v >> (j - 1)) & 1)) ++count[Ix(j)];
    }
    return PatternOf(count, threshold);
}

namespace {

int InsertTestSteps() {
    const int algo = static_cast<int>(CurDev.Algo);
    const bool noContact = NoContactAlgo(algo);
    if (noContact && CurOp != 1) return 1;
    InsTestText.clear();
    ChooseGroundPin();
    for (int p = 1; p <= kPins; ++p) InsExpect[Ix(p)] = static_cast<std::uint8_t>((CurDev.TestInsData >> (48 - p)) & 1);
    // Measuring under another logic would read whatever that logic makes of
    // the pins: a failed load stops here.
    if (LoadTestLogic() != 1) {
        CurLogic = -1;
        return -1;
    }
    if (!noContact) {
        const SocketPattern s = ContactPattern(1);
        if (s.empty()) return -1;
        DbgPrintf("InsertTestWin() %s", s);
        if (!HasGround(s)) {
            InsTestText = MsgText(kMsgSocketEmpty);
            PostGang(kGangSocketEmpty);
            return AskAbort();
        }
    }
    if (CurDev.TestInsData == kAllPins) return 1;
    if (InsGndPin < 1 || InsGndPin > kPins) {
        LogPrintfRed("No ground pin is known for package %d; the contacts cannot be tested.",
                     static_cast<int>(CurDev.PinStyle));
        return -1;
    }
    DbgPrintf("GndPin:%d", InsGndPin);
    const int r = ContactMeasure();
    if (r == 0) return -1;
    TraceMeasurement();
    if (r == 1) return 1;
    TraceMeasurement();
    ContactReport();
    return AskAbort();
}

}  // namespace

int InsertTestWin() {
    const int r = InsertTestSteps();
    // A transfer lost on the way (the last reset included) leaves the
    // programmer in an unknown state: the operation must not go on.
    return HwLinkFailed() ? -1 : r;
}

int InsertTestPattern() {
    if (NoContactAlgo(static_cast<int>(CurDev.Algo))) return 0;
    if (LoadTestLogic() != 1) return 0;
    HwFunc.Reset();
    const SocketPattern s = ContactPattern(1);
    if (s.empty()) return 0;  // unread: a chip may still be seated
    const int ad = static_cast<int>(CurDev.AdtNo);
    if (ad == 81 || ad == 216) return s == kAdapterOwnGrounds || !HasGround(s) ? 1 : 0;
    return HasGround(s) ? 0 : 1;
}

int EpromIdLpt(int* mfgId, int* devId, int* pinCount) {
    HwFunc.SetPin(47, 2);
    HwFunc.SetPin(48, 2);
    if (HwFunc.RdPin(47) != 1 || HwFunc.RdPin(48) != 1) return -2;
    const SocketPattern s = SocketPatternLpt(kIdThreshold);
    if (!HasGround(s)) return -4;
    if (s[Ix(kGnd)] != 'G') return -3;
    EpromPinCount = Deliver(pinCount, PinCount(kGnd));
    if (!PinsOfEprom(EpromPinCount)) return -1;
    int mfg = 0, dev = 0;
    ReadSignatureLpt(&mfg, &dev);
    Deliver(mfgId, mfg);
    Deliver(devId, dev);
    return 1;
}

int EpromIdUsb(int* mfgId, int* devId, int* pinCount) {
    if (ConnectProgrammer(kConnectCheck) != 1) return -1;
    const auto finish = [](int r) {
        HwFunc.Reset();
        if (USB_Func.Close) USB_Func.Close();
        return r;
    };
    if (LoadTestLogic() != 1) {
        CurLogic = -1;
        return finish(-1);
    }
    SetPinGroup(kDataGroup, {21, 22, 23, 25, 26, 27, 28, 29});
    HwFunc.Reset();
    HwFunc.WrReg(kLedLatch52, kFirstLedOn);
    const SocketPattern s = SocketPatternUsb(kIdThreshold, kProbeDelay);
    if (s.empty()) return finish(-1);
    if (!HasGround(s)) return finish(-4);
    if (s[Ix(kGnd)] != 'G') return finish(-3);
    const int pins = PinCount(kGnd);
    if (pins < 0) return finish(-1);
    Deliver(pinCount, pins);
    DbgPrintf("Number of pin:%d", pins);
    if (!PinsOfEprom(pins)) return finish(-1);
    int mfg = 0, dev = 0;
    if (!ReadSignatureUsb(pins, &mfg, &dev)) return finish(-1);
    Deliver(mfgId, mfg);
    Deliver(devId, dev);
    return finish(1);
}

// Models 8 and 9 run the same USB identification probe.
namespace {
int ModelTestY3(int* mfgId, int* devId, int* pinCount) { return EpromIdUsb(mfgId, devId, pinCount); }
}  // namespace

void RegisterInsertionTest() {
    Svc().InsertTest = InsertTestWin;
    Svc().SocketEmpty = [] { return InsertTestPattern() == 1; };
    for (int model : {0, 3}) BindSlots(BindStep::ModelRoutines, model).ModelTest = EpromIdLpt;
    for (int model = 4; model <= 9; ++model)
        BindSlots(BindStep::ModelRoutines, model).ModelTest = model >= 8 ? ModelTestY3 : EpromIdUsb;
    Svc().ModelTest = [](int* mfgId, int* devId, int* pinCount) {
        // Model 1 identifies chips through its own dialog; the others
        // outside 0 to 9 have no probe at all.
        if (HwModel < 0 || HwModel > 9 || HwModel == 2) {
            LogPrintf("-%s", NotAvailableText("Auto device select on this programmer"));
            return kModelTestCancelled;
        }
        return HwFunc.ModelTest(mfgId, devId, pinCount);
    };
}

void ResetInsertionTest() {
    InsExpect = {};
    InsMeasured = {};
    InsGndPin = 0;
    InsTestText.clear();
    EpromPinCount = 0;
}

}  // namespace fennick
