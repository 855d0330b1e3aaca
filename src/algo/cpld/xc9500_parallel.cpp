// XC9500 (5 V) and XC9500XL (3.3 V) CPLDs in parallel programming mode.
// Both families enter their mode the same way and take their fuse map from
// a mask list; they differ in how cells are written: an XC9500 word is
// programmed by its own 100 us pulse and erases to 1, while the XC9500XL
// latches words one by one (a high pulse on the mode strobe) and programs
// a whole row with one 50 ms pulse when the list marks the row's end, and
// erases to 0. The identity words read at power-up choose the erase and
// programming voltages.
#include "algo/cpld/xc9500_parallel.h"

#include <array>
#include <span>

#include "algo/cpld/fuse_map_item.h"
#include "algo/cpld/fuse_step.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/data_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kMsgSecured = 193;
constexpr int kModeProgram = 12, kModeErase = 13;
constexpr int kTypeBlank = 0, kTypeProgram = 1, kOpErase = 5;
constexpr int kGroupData = 0, kGroupAddress = 1, kGroupMode = 2;
constexpr int kManufacturerCode = 0xC9;

// Levels of channel 1, 0.1 V.
constexpr int kVcc95 = 52, kVerify95 = 70, kRead95 = 66, kBlank95 = 35, kEnable95 = 113, kRamp95From = 50,
              kEraseBlank95 = 33;
constexpr int kVcc95Xl = 33, kVerify95Xl = 16, kRead95Xl = 19, kBlank95Xl = 55, kEnable95Xl = 80;
constexpr int kPasses95 = 5, kErasePasses95Xl = 15;

// Socket pins of a map.
struct Xc95Pins {
    std::array<int, 16> address{};
    int addressBits = 16;
    std::array<int, 8> data{};
    std::array<int, 4> mode{};
    int pgm = 0, oe = 0, ce = 0, ms = 0, vpp = 0;
    std::array<int, 9> ground{};   // 0 ends
    std::array<int, 5> extraLow{};  // driven low at power-up
};

constexpr Xc95Pins kMap95Plcc44Sub0{{31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 16, 1, 2}, 16,
                                    {20, 21, 22, 17, 24, 26, 27, 28}, {6, 9, 4, 5}, 30, 44, 3, 46, 43,
                                    {7, 8, 18, 41, 42, 45, 19, 29}, {}};
constexpr Xc95Pins kMap95Plcc44Sub1{{44, 46, 4, 9, 16, 17, 19, 26, 27, 28, 29, 30, 31, 32, 36, 1}, 16,
                                    {10, 11, 13, 14, 15, 20, 21, 22}, {37, 38, 39, 40}, 5, 6, 3, 35, 43,
                                    {7, 8, 18, 41, 42, 45, 24}, {}};
constexpr Xc95Pins kMap95Sub3{{36, 34, 38, 40, 12, 8, 6, 21, 22, 3, 29, 30, 19, 18, 17}, 15,
                              {11, 10, 9, 7, 5, 23, 25, 26}, {16, 15, 14, 13}, 37, 39, 41, 20, 1, {},
                              {27, 31, 32, 33, 35}};
constexpr Xc95Pins kMap95Plcc84{{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5}, 16,
                                {21, 22, 23, 25, 26, 27, 28, 29}, {37, 38, 39, 40}, 35, 36, 41, 34, 1, {}, {}};
constexpr Xc95Pins kMap95XlSub0{{31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 47, 1, 2}, 16,
                                {20, 21, 22, 17, 24, 26, 27, 28}, {6, 9, 4, 5}, 30, 44, 3, 46, 0, {}, {}};
constexpr Xc95Pins kMap95XlSub1{{44, 46, 4, 9, 16, 17, 19, 26, 27, 28, 29, 30, 31, 32, 2, 2}, 16,
                                {10, 11, 13, 14, 15, 20, 21, 22}, {37, 38, 39, 40}, 5, 6, 3, 35, 0, {}, {}};

// The voltages a device code selects (Vppers, Vpprog before the raise of
// record 253; as used on record 254).
struct CodeLevels {
    int sub, code, vppers, vpprog;
};
// Record 253: the identity check raises both by 0.1 V.
constexpr CodeLevels kCodes95[] = {{0, 0x22, 121, 108}, {0, 0x29, 104, 107}, {1, 0x23, 121, 108},
                                   {1, 0x2B, 102, 104}, {3, 0x23, 121, 108}, {3, 0x2B, 102, 104},
                                   {2, 0x20, 121, 108}, {2, 0x26, 102, 106}, {2, 0x27, 112, 112}};
constexpr int kDefaultVppers95 = 120, kDefaultVpprog95 = 110;
constexpr CodeLevels kCodes95Xl[] = {{0, 0x36, 80, 75}, {0, 0x30, 92, 86}, {0, 0x4B, 92, 86},
                                     {1, 0x37, 80, 75}, {1, 0x31, 92, 86}, {1, 0x4A, 92, 86},
                                     {2, 0x35, 80, 75}, {2, 0x32, 92, 86}, {2, 0x4C, 92, 86},
                                     {3, 0x3A, 80, 75}, {3, 0x33, 92, 86}, {3, 0x4D, 92, 86}};
constexpr int kDefaultVppers95Xl = 80, kDefaultVpprog95Xl = 75;

constexpr std::array<std::uint16_t, 4> kMfgWords95 = {0x28E, 0x24E, 0x20E, 0x1CE};
constexpr std::array<std::uint16_t, 4> kCodeWords95 = {0x18E, 0x14E, 0x10E, 0x0CE};
constexpr std::array<std::uint16_t, 13> kSecurityWords95 = {0x060,  0x163,  0x883,  0x2163, 0x2883, 0x4163, 0x4883,
                                                            0x6163, 0x6883, 0x8163, 0x8883, 0xA163, 0xA883};
// Words whose bit 6 is programmed as 1 whatever the map holds, in list order.
constexpr std::array<std::uint16_t, 7> kForcedBit6Words = {128, 2176, 10368, 18560, 26752, 34944, 43136};
constexpr std::uint16_t kEraseWordA = 0x1010, kEraseWordB = 0x0010, kEraseWordXl = 16;
constexpr std::uint16_t kMfgWordXl = 24, kCodeWordXl = 25, kTraceWordsXl[2] = {7584, 7585}, kSecurityWordXl = 355;

// The module's state of one operation.
struct OpContext {
    int algo = 0;
    int sub = 0;
    Xc95Pins pins{};
    std::vector<MaskWord> words;
    int vppers = 0, vpprog = 0;
    std::size_t forced = 0;
    std::vector<std::uint32_t> kept;  // the words a first pass read (USB models)
};
OpContext cur;

template <std::size_t N>
void SetGroup(int g, const std::array<int, N>& pins, int n) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (int i = 0; i < n && i < static_cast<int>(N); ++i)
        group[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins[static_cast<std::size_t>(i)]);
}

// ---- The mask-list parser shared by both records ----

struct MaskSyntax {
    const char* header1;
    const char* header2;
    bool dropLastOfAddress;  // record 253: "0080h"; record 254: "0080"
    bool newRowToken;        // record 254: "NWL" before an entry
};
constexpr MaskSyntax kSyntax253{"Version", "1.00", true, false};
constexpr MaskSyntax kSyntax254{"'00'", "value.", false, true};

// Hexadecimal text with leading zeros and either case; false on anything else.
bool Hex(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

std::string DropLast(const std::string& t) { return t.empty() ? t : t.substr(0, t.size() - 1); }

class MaskParser {
public:
    MaskParser(const MaskSyntax& syntax, const std::function<bool(std::string&)>& next)
        : syntax_(syntax), next_(next) {}
    // Skips to the header; false when the list ends first.
    bool Start() {
        std::string t;
        bool ready = false;
        while (next_(t)) {
            if (ready && t == syntax_.header2) return true;
            ready = t == syntax_.header1;
        }
        return false;
    }
    // The next word: 1, 0 at the list's end, -1 on an entry cut short or not hexadecimal.
    int Next(MaskWord& word) {
        std::string t;
        if (!next_(t)) return 0;
        word.newRow = false;
        if (syntax_.newRowToken && t == "NWL") {
            word.newRow = true;
            if (!next_(t)) return 0;
        }
        if (t == "MASK") {
            std::string skip, mask;
            std::uint32_t m = 0;
            if (!next_(skip) || !next_(mask) || !Hex(DropLast(mask), m) || m > 0xFF || !next_(skip) || !next_(skip) ||
                !next_(t))
                return -1;
            mask_ = static_cast<std::uint8_t>(m);
        }
        std::uint32_t a = 0;
        if (!Hex(syntax_.dropLastOfAddress ? DropLast(t) : t, a) || a > 0xFFFF) return -1;
        word.mask = mask_;
        word.address = static_cast<std::uint16_t>(a);
        return 1;
    }

private:
    const MaskSyntax& syntax_;
    const std::function<bool(std::string&)>& next_;
    std::uint8_t mask_ = 0;
};

const MaskSyntax& SyntaxOf(int algo) { return algo == kAlgoXc9500 ? kSyntax253 : kSyntax254; }

// The open item's tokens through GetDatToken.
struct ItemTokens {
    std::uint32_t position = 0;
    bool operator()(std::string& text) {
        if (position >= DatItemLen) return false;
        text.clear();
        position = GetDatToken(position, text);
        return !text.empty();
    }
};

std::optional<std::vector<MaskWord>> ParseWith(int algo, const std::function<bool(std::string&)>& next) {
    MaskParser parser(SyntaxOf(algo), next);
    if (!parser.Start()) return std::nullopt;
    std::vector<MaskWord> words;
    MaskWord w;
    for (int r; (r = parser.Next(w)) != 0;) {
        if (r < 0) return std::nullopt;
        words.push_back(w);
    }
    return words;
}

// The named parser entries of each record: the whole list at once, before
// any supply, so that a list that does not fit the device is refused
// unpowered.
std::optional<std::vector<MaskWord>> NextMaskWord_253() {
    ItemTokens tokens;
    return ParseWith(kAlgoXc9500, std::ref(tokens));
}
std::optional<std::vector<MaskWord>> NextMaskWordXL_254() {
    ItemTokens tokens;
    return ParseWith(kAlgoXc9500Xl, std::ref(tokens));
}

int LoadMaskList() {
    const int item = MaskListItem(cur.algo, cur.sub);
    const int len = item < 0 ? 0 : OpenDatItem(item);
    if (len <= static_cast<int>(kDatAbsentLen)) {
        LogPrintf("The mask list of this device (data item %d) is missing or empty.", item);
        return kFailure;
    }
    const std::vector<std::uint8_t> head = ReadDatItem(item);
    if (IsStandIn(head) && CpldOnRealProgrammer()) {
        LogPrintf("The mask list (data item %d) is a stand-in: this device runs on the simulated programmer only.",
                  item);
        return kFailure;
    }
    OpenDatItem(item);
    auto words = cur.algo == kAlgoXc9500 ? NextMaskWord_253() : NextMaskWordXL_254();
    if (!words || words->empty()) {
        LogPrintf("The mask list of this device (data item %d) has no header or no word.", item);
        return kFailure;
    }
    std::uint32_t fuses = 0;
    for (const MaskWord& w : *words)
        for (int b = 0; b < 8; ++b) fuses += (w.mask >> b) & 1u;
    if (fuses > CurDev.Size) {
        LogPrintf("The mask list of this device (data item %d) names %u fuses, the device has %u.", item, fuses,
                  CurDev.Size);
        return kFailure;
    }
    cur.words = std::move(*words);
    return kSuccess;
}

// ---- Pins and levels ----

std::optional<Xc95Pins> PinsOf(int algo, int sub, int pinCount) {
    if (algo == kAlgoXc9500) {
        if (pinCount == 44 && sub == 0) return kMap95Plcc44Sub0;
        if (pinCount == 44 && sub == 1) return kMap95Plcc44Sub1;
        if ((pinCount == 84 || pinCount == 100) && sub == 3) return kMap95Sub3;
        if (pinCount == 84) return kMap95Plcc84;
        return std::nullopt;
    }
    if (sub > 1) return std::nullopt;  // no pins are known for the other kinds
    Xc95Pins p = sub == 0 ? kMap95XlSub0 : kMap95XlSub1;
    if (pinCount == 44 || pinCount == 64) {
        p.vpp = 43;
        std::array<int, 9> g{7, 8, 18, 41, 42, 45};
        std::size_t n = 6;
        if (sub == 0) {
            g[n++] = 19;
            g[n++] = 29;
        } else {
            g[n++] = 24;
        }
        if (pinCount == 64) {
            // The 64-pin package grounds pin 16, which the second map drives as A4.
            if (sub == 1) return std::nullopt;
            g[n++] = 16;
        }
        p.ground = g;
        return p;
    }
    if (pinCount == 100) {
        // The 100-pin package takes the second map whatever the kind.
        p = kMap95XlSub1;
        p.vpp = 1;
        p.ground = {24};
        return p;
    }
    return std::nullopt;
}

int Prepare(int algo) {
    cur = {};
    cur.algo = algo;
    cur.sub = SubAlgo;
    const auto pins = PinsOf(algo, cur.sub, PinInfo(CurDev.PinStyle).PinCount);
    if (!pins) return RefusePinMap(algo == kAlgoXc9500 ? "XC9500 parallel mode" : "XC9500XL parallel mode");
    cur.pins = *pins;
    if (algo == kAlgoXc9500) {
        cur.vppers = kDefaultVppers95;
        cur.vpprog = kDefaultVpprog95;
    } else {
        cur.vppers = kDefaultVppers95Xl;
        cur.vpprog = kDefaultVpprog95Xl;
    }
    return LoadMaskList();
}

void DriveAddress(std::uint32_t a) { HwFunc.SetGroup(kGroupAddress, 0, cur.pins.addressBits - 1, a); }

// Mode entry of both records: the mode code latched by a 1 us pulse on the
// mode strobe with the three control pins low.
void EnterModeXC95xx(int mode) {
    const Xc95Pins& p = cur.pins;
    for (int pin : {p.oe, p.pgm, p.ce}) HwFunc.SetPin(pin, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, static_cast<std::uint64_t>(mode));
    PinPulseUs(p.ms, kPulseHighLow, 1);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    for (int pin : {p.ce, p.oe, p.pgm}) HwFunc.SetPin(pin, 1);
    DriveAddress(0);
}

void PowerUpPins(int vcc, int pull, int enable, int enableRest) {
    const Xc95Pins& p = cur.pins;
    SetGroup(kGroupData, p.data, 8);
    SetGroup(kGroupAddress, p.address, p.addressBits);
    SetGroup(kGroupMode, p.mode, 4);
    OpState.VCCP = vcc;
    HwFunc.SetPull(pull, vcc);
    HwFunc.SetLevels(vcc, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : p.ground)
        if (pin) HwFunc.GndPin(pin, 1);
    for (int pin : {p.pgm, p.oe, p.ce, p.ms}) HwFunc.SetPin(pin, 0);
    for (int pin : p.extraLow)
        if (pin) HwFunc.SetPin(pin, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.VppPin(p.vpp, 1);
    HwFunc.Delay(100);
    // The enable pulse: the three control pins high and the programming pin
    // raised for 200 units.
    for (int pin : {p.ce, p.oe, p.pgm}) HwFunc.SetPin(pin, 1);
    HwFunc.SetLevel(1, enable);
    HwFunc.Delay(200);
    HwFunc.SetLevel(1, vcc);
    HwFunc.Delay(static_cast<std::uint32_t>(enableRest));
    for (int pin : {p.oe, p.pgm, p.ce}) HwFunc.SetPin(pin, 0);
}

// The power-down of both records: data and address released, the
// programming supply dropped and the control pins low, then VCC off. The
// XC9500 also pulls every pin low and waits 100 ms before the flush.
void PowerDownPins(int vcc, bool allPinsLowAfter) {
    const Xc95Pins& p = cur.pins;
    HwFunc.FloatGroup(kGroupData, 0, 7);
    HwFunc.FloatGroup(kGroupAddress, 0, p.addressBits - 1);
    HwFunc.SetLevel(1, vcc);
    HwFunc.VppPin(p.vpp, 0);
    for (int pin : {p.pgm, p.oe, p.ms}) HwFunc.SetPin(pin, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, vcc);
    if (allPinsLowAfter) {
        AllPinsLow();
        HwFunc.DelayMs(100);
    }
    UsbFlush();
}

void PowerDownXC95xx() { PowerDownPins(kVcc95, true); }

void PowerDownXC95xxXL() { PowerDownPins(kVcc95Xl, false); }

// Reads of the listed words with output enable held low (record 253) or
// dropped around each read (record 254); the values, or nothing when the
// read-back was lost.
std::optional<std::vector<std::uint32_t>> ReadWords(const std::vector<std::uint16_t>& words, bool oeEach) {
    std::vector<std::uint32_t> v;
    for (std::uint16_t a : words) {
        DriveAddress(a);
        HwFunc.DelayQ(3);
        if (oeEach) HwFunc.SetPin(cur.pins.oe, 0);
        v.push_back(static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7)));
        if (oeEach) HwFunc.SetPin(cur.pins.oe, 1);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return std::nullopt;
        for (auto& x : v) x = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7));
    }
    return v;
}

// ---- The walk of both records ----

// The masked bits of one word read back, into the per-fuse step.
int CheckWord(const MaskWord& w, std::uint32_t value, std::uint32_t& fuse, int type) {
    OpState.read_d = value;
    for (int b = 0; b < 8; ++b) {
        if (!((w.mask >> b) & 1)) continue;
        const int r = CpldFuseRead(fuse++, static_cast<int>((value >> b) & 1), type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// The word's fuses for programming, bit 0 first; 3 when the user broke off.
int WordFromFuses(const MaskWord& w, std::uint32_t& fuse, std::uint32_t& value) {
    value = 0;
    for (int b = 0; b < 8; ++b) {
        if (!((w.mask >> b) & 1)) continue;
        int bit = 0;
        if (CpldFuseWrite(fuse++, bit) != kSuccess) return kUserBreak;
        value |= static_cast<std::uint32_t>(bit) << b;
    }
    return kSuccess;
}

int WalkXC95xx(int type, bool secondPass) {
    std::uint32_t fuse = 0;
    cur.forced = 0;
    if (secondPass && UsbExecute() != 1) return kFailure;
    if (!secondPass) cur.kept.clear();
    std::size_t k = 0;
    for (const MaskWord& w : cur.words) {
        OpState.CurAddr = w.address;
        if (secondPass) {
            const int r = CheckWord(w, static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7)), fuse, type);
            if (r != kSuccess) return r;
            ++k;
            continue;
        }
        if (type == kTypeProgram) {
            if (UpdateProgress(w.address) != kSuccess) return kUserBreak;
            std::uint32_t wr = 0;
            if (WordFromFuses(w, fuse, wr) != kSuccess) return kUserBreak;
            if (cur.forced < kForcedBit6Words.size() && w.address == kForcedBit6Words[cur.forced]) {
                wr |= 0x40;
                ++cur.forced;
            }
            OpState.pgm_d = wr;
            DriveAddress(w.address);
            HwFunc.SetGroup(kGroupData, 0, 7, (~static_cast<std::uint32_t>(w.mask) | wr) & 0xFF);
            PinPulseUs(cur.pins.pgm, kPulseLowHigh, 100);
            HwFunc.FloatGroup(kGroupData, 0, 7);
            continue;
        }
        DriveAddress(w.address);
        const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
        if (LptDirect) {
            const int r = CheckWord(w, v, fuse, type);
            if (r != kSuccess) return r;
        }
    }
    return kSuccess;
}

int WalkXC95xxXL(int type, bool secondPass) {
    std::uint32_t fuse = 0;
    ResetStatus();
    if (secondPass && UsbExecute() != 1) return kFailure;
    for (const MaskWord& w : cur.words) {
        OpState.CurAddr = w.address;
        if (secondPass) {
            const int r = CheckWord(w, static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7)), fuse, type);
            if (r != kSuccess) return r;
            continue;
        }
        if (type == kTypeProgram) {
            // The row before this word is complete: one pulse programs it.
            if (w.newRow) {
                PinPulseUs(cur.pins.pgm, kPulseLowHigh, 50000);
                UsbFlush();
            }
            std::uint32_t wr = 0;
            if (WordFromFuses(w, fuse, wr) != kSuccess) return kUserBreak;
            OpState.pgm_d = wr;
            if (wr != 0) {
                DriveAddress(w.address);
                HwFunc.DelayQ(3);
                HwFunc.SetGroup(kGroupData, 0, 7, w.mask & wr);
                PinPulse(cur.pins.ms, kPulseHighLow);
            }
            continue;
        }
        DriveAddress(w.address);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(cur.pins.oe, 0);
        const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
        HwFunc.SetPin(cur.pins.oe, 1);
        if (LptDirect) {
            const int r = CheckWord(w, v, fuse, type);
            if (r != kSuccess) return r;
        }
    }
    return kSuccess;
}

// ---- Record 253 ----

void SetupXC95xx() {
    auto& s = OpState;
    s.BlankChkAfterEra = 0;
    s.ChkAfterSec = 0;
    cur.forced = 0;
    PowerUpPins(kVcc95, 0, kEnable95, 500);
}

int CodeLevelsFor(std::span<const CodeLevels> table, int code, int& vppers, int& vpprog) {
    for (const CodeLevels& c : table)
        if (c.sub == cur.sub && c.code == code) {
            vppers = c.vppers;
            vpprog = c.vpprog;
            return kSuccess;
        }
    return kFailure;
}

int ReadIdXC95xx(int operation) {
    PowerScope power([] {
        PowerDownXC95xx();
        PowerDownSocket();
    });
    SetupXC95xx();
    EnterModeXC95xx(kModeProgram);
    HwFunc.SetPin(cur.pins.oe, 0);
    const int securityWords = cur.sub == 0 ? 5 : cur.sub == 2 ? 13 : 9;
    std::vector<std::uint16_t> addresses(kMfgWords95.begin(), kMfgWords95.end());
    addresses.insert(addresses.end(), kCodeWords95.begin(), kCodeWords95.end());
    addresses.insert(addresses.end(), kSecurityWords95.begin(), kSecurityWords95.begin() + securityWords);
    const auto v = ReadWords(addresses, false);
    HwFunc.SetPin(cur.pins.oe, 1);
    if (!v) return kFailure;
    int mfg = 0, code = 0;
    for (int k = 0; k < 4; ++k) {
        mfg |= static_cast<int>(((*v)[static_cast<std::size_t>(k)] >> 6) & 3) << (2 * k);
        code |= static_cast<int>(((*v)[static_cast<std::size_t>(4 + k)] >> 6) & 3) << (2 * k);
    }
    unsigned long security = 0;
    for (int k = 0; k < securityWords; ++k)
        security |= static_cast<unsigned long>(((*v)[static_cast<std::size_t>(8 + k)] >> 6) & 1) << k;
    DbgPrintf("%02x %02x %08lx", mfg, code, security);
    if (mfg != kManufacturerCode) {
        LogPrintf(" Manufacturer's Code Error!");
        return kFailure;
    }
    if (cur.sub < 4) {
        if (CodeLevelsFor(kCodes95, code, cur.vppers, cur.vpprog) != kSuccess) {
            LogPrintf(" Product Code Error!");
            return kFailure;
        }
    }
    cur.vppers += 1;
    cur.vpprog += 1;
    DbgPrintf("Vppers:%d Vpprog:%d", cur.vppers, cur.vpprog);
    if (operation != kOpErase && security != (1ul << securityWords) - 1) {
        LogMsgNo(kMsgSecured);
        return kFailure;
    }
    return kSuccess;
}

// A read walk and, on the USB models, its second pass after the power-down.
template <typename Walk, typename Down>
int ReadWalk(int type, Walk walk, Down down) {
    int r = walk(type, false);
    down();
    if (r == kSuccess && !LptDirect) r = walk(type, true);
    return r;
}

int RdXC95xx(int type) {
    if (Prepare(kAlgoXc9500) != kSuccess) return kFailure;
    if (ReadIdXC95xx(type) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xx();
        PowerDownSocket();
    });
    SetupXC95xx();
    EnterModeXC95xx(kModeProgram);
    HwFunc.SetLevel(1, type == kTypeBlank ? kBlank95 : kRead95);
    HwFunc.Delay(50);
    HwFunc.SetPin(cur.pins.oe, 0);
    return ReadWalk(type, WalkXC95xx, [] {
        HwFunc.SetPin(cur.pins.oe, 1);
        PowerDownXC95xx();
    });
}

int PgmXC95xx() {
    if (Prepare(kAlgoXc9500) != kSuccess) return kFailure;
    if (ReadIdXC95xx(kTypeProgram) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xx();
        PowerDownSocket();
    });
    int result = kFailure;
    for (int pass = 1; pass <= kPasses95; ++pass) {
        DbgPrintf("Pass = %d %d", pass, kVerify95);
        SetupXC95xx();
        EnterModeXC95xx(kModeProgram);
        HwFunc.RampUp(1, kRamp95From, cur.vpprog, 5, 10);
        const int r = WalkXC95xx(kTypeProgram, false);
        PowerDownXC95xx();
        if (r != kSuccess) return r;
        SetupXC95xx();
        EnterModeXC95xx(kModeProgram);
        HwFunc.RampUp(1, kRamp95From, kVerify95, 5, 10);
        HwFunc.SetPin(cur.pins.oe, 0);
        result = ReadWalk(3, WalkXC95xx, [] {
            HwFunc.SetPin(cur.pins.oe, 1);
            PowerDownXC95xx();
        });
        if (result != kFailure) break;
    }
    return result;
}

int EraXC95xx() {
    if (Prepare(kAlgoXc9500) != kSuccess) return kFailure;
    if (ReadIdXC95xx(kOpErase) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xx();
        PowerDownSocket();
    });
    for (int pass = 1; pass <= kPasses95; ++pass) {
        DbgPrintf("EraXC95xx() Pass = %d", pass);
        SetupXC95xx();
        EnterModeXC95xx(kModeErase);
        HwFunc.RampUp(1, kVcc95, cur.vppers, 2, 0);
        DriveAddress(kEraseWordA);
        PinPulseUs(cur.pins.pgm, kPulseLowHigh, 100000);
        DriveAddress(kEraseWordB);
        PinPulseUs(cur.pins.pgm, kPulseLowHigh, 100000);
        PowerDownXC95xx();
        SetupXC95xx();
        EnterModeXC95xx(kModeProgram);
        HwFunc.RampDown(1, kVcc95, kEraseBlank95, 1, 0);
        HwFunc.SetPin(cur.pins.oe, 0);
        const int r = ReadWalk(kTypeBlank, WalkXC95xx, [] {
            HwFunc.SetPin(cur.pins.oe, 1);
            PowerDownXC95xx();
        });
        if (r == kSuccess || r == kUserBreak) return r;
    }
    return kFailure;
}

int SecXC95xx() {
    if (Prepare(kAlgoXc9500) != kSuccess) return kFailure;
    if (ReadIdXC95xx(6) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xx();
        PowerDownSocket();
    });
    SetupXC95xx();
    EnterModeXC95xx(kModeProgram);
    OpState.pgm_d = 0xBF;
    HwFunc.RampUp(1, kVcc95, cur.vpprog, 2, 0);
    const int n = cur.sub == 0 ? 5 : cur.sub == 2 ? 13 : 9;
    const std::vector<std::uint16_t> words(kSecurityWords95.begin(), kSecurityWords95.begin() + n);
    for (std::uint16_t a : words) {
        DriveAddress(a);
        HwFunc.SetGroup(kGroupData, 0, 7, 0xBF);
        PinPulseUs(cur.pins.pgm, kPulseLowHigh, 100);
    }
    HwFunc.FloatGroup(kGroupData, 0, 7);
    HwFunc.RampDown(1, cur.vpprog, kVerify95, 1, 0);
    HwFunc.Delay(200);
    HwFunc.SetPin(cur.pins.oe, 0);
    const auto v = ReadWords(words, false);
    HwFunc.SetPin(cur.pins.oe, 1);
    if (!v) return kFailure;
    for (std::uint32_t x : *v)
        if (!((x >> 6) & 1)) return kSuccess;
    return kFailure;
}

// ---- Record 254 ----

// Power-up and identity check; the part stays powered on success.
int SetupXC95xxXL(int operation) {
    auto& s = OpState;
    s.blankchar = 0;
    s.BlankChkAfterEra = 0;
    s.ChkAfterSec = 0;
    PowerUpPins(kVcc95Xl, 1, kEnable95Xl, 10);
    EnterModeXC95xx(kModeProgram);
    const auto v = ReadWords({kMfgWordXl, kCodeWordXl, kTraceWordsXl[0], kTraceWordsXl[1], kSecurityWordXl}, true);
    auto fail = [] {
        PowerDownXC95xxXL();
        PowerDownSocket();
        return kFailure;
    };
    if (!v) return fail();
    const int mfg = static_cast<int>((*v)[0]), code = static_cast<int>((*v)[1]);
    const int security = static_cast<int>(((*v)[4] >> 6) & 3);
    DbgPrintf("%02x %02x %02x, %04x", mfg, code, security, ((*v)[3] >> 6) & 3);
    if (mfg != kManufacturerCode) {
        LogPrintf(" Manufacturer's Code Error!");
        return fail();
    }
    if (cur.sub < 4 && CodeLevelsFor(kCodes95Xl, code, cur.vppers, cur.vpprog) != kSuccess) {
        LogPrintf(" Product Code Error!");
        return fail();
    }
    if ((security & 1) && operation != kOpErase) {
        LogMsgNo(kMsgSecured);
        return fail();
    }
    return kSuccess;
}

int RdXC95xxXL(int type) {
    if (Prepare(kAlgoXc9500Xl) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xxXL();
        PowerDownSocket();
    });
    if (SetupXC95xxXL(type) != kSuccess) return kFailure;
    HwFunc.SetLevel(1, type == kTypeBlank ? kBlank95Xl : kRead95Xl);
    HwFunc.Delay(50);
    return ReadWalk(type, WalkXC95xxXL, [] { PowerDownXC95xxXL(); });
}

int PgmXC95xxXL() {
    if (Prepare(kAlgoXc9500Xl) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xxXL();
        PowerDownSocket();
    });
    if (SetupXC95xxXL(kTypeProgram) != kSuccess) return kFailure;
    int result = kFailure;
    for (int pass = 1; pass <= kPasses95; ++pass) {
        DbgPrintf("PgmXC95xxXL() Pass = %d", pass);
        HwFunc.RampUp(1, kVcc95Xl, cur.vpprog, 5, 10);
        const int r = WalkXC95xxXL(kTypeProgram, false);
        if (r != kSuccess) return r;
        HwFunc.RampDown(1, cur.vpprog, kVerify95Xl, 1, 0);
        HwFunc.FloatGroup(kGroupData, 0, 7);
        result = WalkXC95xxXL(3, false);
        if (result == kSuccess && !LptDirect) result = WalkXC95xxXL(3, true);
        if (result != kFailure) break;
    }
    return result;
}

int EraXC95xxXL() {
    if (Prepare(kAlgoXc9500Xl) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xxXL();
        PowerDownSocket();
    });
    for (int pass = 1; pass <= kErasePasses95Xl; ++pass) {
        if (SetupXC95xxXL(kOpErase) != kSuccess) return kFailure;
        DbgPrintf("EraXC95xxXL() Pass = %d", pass);
        EnterModeXC95xx(kModeErase);
        HwFunc.RampUp(1, kVcc95Xl, cur.vppers, 2, 0);
        DriveAddress(kEraseWordXl);
        PinPulseUs(cur.pins.pgm, kPulseLowHigh, 200000);
        HwFunc.RampDown(1, cur.vppers, kVcc95Xl, 2, 0);
        EnterModeXC95xx(kModeProgram);
        HwFunc.RampUp(1, kVcc95Xl, kBlank95Xl, 2, 0);
        int r = WalkXC95xxXL(kTypeBlank, false);
        HwFunc.RampDown(1, kBlank95Xl, kVcc95Xl, 2, 0);
        PowerDownXC95xxXL();
        HwFunc.DelayMs(500);
        if (r == kSuccess && !LptDirect) r = WalkXC95xxXL(kTypeBlank, true);
        if (r == kSuccess || r == kUserBreak) return r;
    }
    return kFailure;
}

int SecXC95xxXL() {
    if (Prepare(kAlgoXc9500Xl) != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownXC95xxXL();
        PowerDownSocket();
    });
    if (SetupXC95xxXL(6) != kSuccess) return kFailure;
    HwFunc.RampUp(1, kVcc95Xl, cur.vpprog, 2, 0);
    OpState.pgm_d = 0x40;
    std::vector<std::uint16_t> words;
    for (int i = 0; i < (cur.sub == 0 ? 2 : 4); ++i) words.push_back(static_cast<std::uint16_t>(0x163 + 0x1000 * i));
    for (std::uint16_t a : words) {
        DriveAddress(a);
        HwFunc.DelayQ(3);
        HwFunc.SetGroup(kGroupData, 0, 7, 0x40);
        PinPulse(cur.pins.ms, kPulseHighLow);
    }
    PinPulseUs(cur.pins.pgm, kPulseLowHigh, 50000);
    HwFunc.RampDown(1, cur.vpprog, kVerify95Xl, 1, 0);
    HwFunc.FloatGroup(kGroupData, 0, 7);
    const auto v = ReadWords(words, true);
    if (!v) return kFailure;
    for (std::uint32_t x : *v)
        if (!((x >> 6) & 1)) return kFailure;
    return kSuccess;
}

// The Option slot of record 253 (the EPLD family's): nothing to set.
int OptEpld() { return kSuccess; }

}  // namespace

std::optional<std::vector<MaskWord>> ParseMaskList(int algo, const std::function<bool(std::string&)>& nextToken) {
    return ParseWith(algo, nextToken);
}

int MaskListItem(int algo, int subAlgo) {
    static constexpr int kItems253[4] = {291, 293, 292, 293}, kItems254[2] = {290, 289};
    if (algo == kAlgoXc9500 && subAlgo >= 0 && subAlgo < 4) return kXc95MaskListBase + kItems253[subAlgo];
    if (algo == kAlgoXc9500Xl && subAlgo >= 0 && subAlgo < 2) return kXc95MaskListBase + kItems254[subAlgo];
    return -1;
}

void RegisterXc9500Parallel() {
    AddMainRecords({{kAlgoXc9500, RdXC95xx, PgmXC95xx, EraXC95xx, SecXC95xx, OptEpld},
                    {kAlgoXc9500Xl, RdXC95xxXL, PgmXC95xxXL, EraXC95xxXL, SecXC95xxXL}});
}

}  // namespace fennick
