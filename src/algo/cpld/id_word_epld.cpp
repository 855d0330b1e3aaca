// EPROM-cell EPLDs with identity words. The chip latches a 4-bit mode code
// at power-up (mode 12: programming and blank check, mode 13: verify, read
// and the identity check) and then behaves like a small EPROM: an address
// on its address pins, a cell on its data pins while output enable is low,
// and a program strobe that writes the data pins' zeros at the programming
// voltage. The cells that matter are listed in a block table; each block's
// filter word names the data bits its cells program, so a bit outside it is
// never driven to 0 and reads back as the buffer had it.
#include "algo/cpld/id_word_epld.h"

#include <algorithm>
#include <array>

#include "algo/cpld/fuse_map_item.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/data_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "platform/port_io.h"
#include "platform/stand_in.h"
#include "platform/stand_in_table.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kMsgSecured = 193;
constexpr int kModeProgram = 12, kModeRead = 13;
constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeRead = 2, kTypeVerify = 3, kTypeCompare = 4;
constexpr int kGroupAddress = 0, kGroupData = 1, kGroupMode = 2;
constexpr int kBatch = 100;
constexpr std::uint32_t kMaxTableWords = 65535;
constexpr std::uint16_t kNextBlock = 0xFFFF, kEndOfTable = 0xFFFE;
constexpr std::uint32_t kHighNibblePage = 0x10000;  // bits 8-11 of the 12-bit cells
constexpr std::uint32_t kHighNibbleBytes = 65520;
constexpr int kVcc = 50, kVccBlank = 45;  // 0.1 V
constexpr int kVppRest = 50, kVppConditioning = 100;

// Record 250: the identity record of each sub-algorithm.
struct IdRecord250 {
    std::array<std::uint16_t, 4> mfg;
    std::uint16_t mfgMask;
    std::array<std::uint16_t, 4> product;
    std::uint16_t productMask;
    std::array<std::uint16_t, 4> security;
    std::uint16_t securityMask;
    std::uint16_t progressDivisor;
    int addressBits, dataBits;
};
constexpr IdRecord250 EpldIdTbl_250[4] = {
    {{0xC, 0xC, 0x4, 0x4}, 0x0F, {0xE, 0xE, 0x0, 0x0}, 0x0F, {0x5E2, 0x5E8, 0xBE2, 0xBE8}, 0x00F, 0x3EF7, 14, 8},
    {{0x30, 0x30, 0x10, 0x10}, 0x3C, {0x30, 0x30, 0x0, 0x0}, 0x3C, {0x5E2, 0x5E8, 0xA62, 0xA68}, 0x03C, 0x767F, 15, 8},
    {{0x30, 0x30, 0x10, 0x10}, 0x3C, {0x4, 0x4, 0x4, 0x4}, 0x3C, {0x5E2, 0x5E8, 0xA62, 0xA68}, 0x0FC, 0x7EF7, 15, 8},
    {{0x30, 0x30, 0x10, 0x10}, 0x3C, {0x0, 0x0, 0x4, 0x4}, 0x3C, {0x5E2, 0x5E8, 0xA62, 0xA68}, 0xFFC, 0xBEF7, 16, 12},
};
constexpr std::array<std::uint16_t, 4> kMfgWords250 = {0x463, 0x4E3, 0x462, 0x4E2};
constexpr std::array<std::uint16_t, 4> kProductWords250 = {0x464, 0x4E4, 0x468, 0x4E8};
// The alternative product words: the part that programs the skip list too.
constexpr std::array<std::uint16_t, 4> kAltProduct250a = {6, 6, 1, 1}, kAltProduct250b = {6, 6, 0, 0},
                                       kAltProduct250Sub3 = {0x2C, 0x2C, 0, 0};
// Record 250, sub-algorithm 0: cells the part without the alternative
// product words leaves alone, in table order.
constexpr std::array<std::uint16_t, 9> kSkipList250 = {0x08E0, 0x08E1, 0x08E2, 0x08E3, 0x08E4,
                                                       0x08E8, 0x08E9, 0x08EA, 0x08EB};

// Records 251 and 252: identity triples (address, mask, expected).
struct IdTriple {
    std::uint16_t address, mask, expected;
};
constexpr IdTriple kIdTriples251[5] = {
    {0x462, 0x0F, 0x4}, {0x463, 0x0F, 0xC}, {0x464, 0x0F, 0x9}, {0x468, 0x0F, 0x0}, {0x5EB, 0x01, 0x1}};
constexpr IdTriple kIdTriples252[3] = {{0x7C7, 0xFF, 0xC4}, {0x7C6, 0xFF, 0x0A}, {0x8000, 0x80, 0x80}};
constexpr std::uint16_t kSecurityCell251 = 0x5EB;
constexpr std::uint16_t kSecurityCells252[2] = {0x8000, 0xBFFF};
constexpr std::uint16_t kProgressDivisor251 = 0x3E34;

// Socket pins of a pin-driven record.
struct EpldPins {
    std::array<int, 16> address{};
    std::array<int, 12> data{};
    std::array<int, 4> mode{};
    int vpp = 0, powerPulse = 0, pgm = 0, oe = 0, ms = 0;
    std::array<int, 7> ground{};  // 0 ends
};

constexpr EpldPins kPins250Plcc44{{31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 16, 17, 0},
                                  {20, 21, 22, 19, 24, 26, 27, 28},
                                  {6, 9, 4, 5},
                                  43,
                                  3,
                                  30,
                                  44,
                                  46,
                                  {7, 8, 18, 29, 41, 42, 45}};
constexpr EpldPins kPins250Other{{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5},
                                 {21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33},
                                 {37, 38, 39, 40},
                                 1,
                                 41,
                                 35,
                                 36,
                                 34,
                                 {}};
constexpr EpldPins kPins251{{46, 45, 44, 43, 42, 40, 28, 23, 22, 21, 20, 18, 17, 16},
                            {39, 38, 35, 33, 32, 30, 29, 27},
                            {7, 8, 10, 15},
                            3,
                            0,
                            5,
                            6,
                            34,
                            {}};
constexpr int kVppPin252 = 1;

// Levels of channel 1 (0.1 V).
struct EpldLevels {
    int program, verify, read;
};
constexpr EpldLevels kLevels250{123, 80, 76}, kLevels251{119, 69, 59}, kLevels252{119, 69, 60};
constexpr int kVppFall252 = 100;  // record 252's pulse falls to 10.0 V within the pulse
constexpr int kPasses250 = 5, kPasses251 = 10, kPasses252 = 10;

// The module's state of one operation.
struct OpContext {
    int algo = 0;
    int sub = 0;
    EpldPins pins{};
    int addressBits = 0, dataBits = 0;
    std::vector<EpldBlock> blocks;
    std::size_t skipIndex = 0;
    bool alternative = false;  // record 250: the part with the alternative product words
    bool wide = false;         // 12-bit cells
    std::uint32_t highestShown = 0;
    int divisor = 1;
};
OpContext cur;

int TableOf(int algo, int sub) { return algo == kAlgoEpld250 ? sub : algo == kAlgoEpld251 ? 4 : 5; }

template <std::size_t N>
void SetGroup(int g, const std::array<int, N>& pins, int n) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (int i = 0; i < n && i < static_cast<int>(N); ++i) group[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pins[static_cast<std::size_t>(i)]);
}

std::uint64_t Bits(int n) { return (std::uint64_t{1} << n) - 1; }

// The record's pins, geometry and table, before anything is switched on.
int Prepare(int algo) {
    cur = {};
    cur.algo = algo;
    cur.sub = SubAlgo;
    if (algo == kAlgoEpld250) {
        if (cur.sub > 3) {
            LogPrintf("Wrong setting!");
            return kFailure;
        }
        const IdRecord250& id = EpldIdTbl_250[cur.sub];
        cur.addressBits = id.addressBits;
        cur.dataBits = id.dataBits;
        cur.divisor = id.progressDivisor;
        const bool plcc44 = PinInfo(CurDev.PinStyle).PinCount == 44;
        if (plcc44) {
            // The 44-pin map has no A15 and no D8-D11.
            if (cur.sub == 3) return RefusePinMap("EPLD address and data bus");
            cur.pins = kPins250Plcc44;
        } else {
            // The other map's A3 is socket pin 17, which the fourteen-bit kind
            // would also ground: no row for it.
            if (cur.sub == 0) return RefusePinMap("EPLD address and data bus");
            cur.pins = kPins250Other;
            if (cur.sub == 2) cur.pins.ground = {30, 31, 32, 33};
        }
        cur.wide = cur.sub == 3;
    } else if (algo == kAlgoEpld251) {
        cur.pins = kPins251;
        cur.addressBits = 14;
        cur.dataBits = 8;
        cur.divisor = kProgressDivisor251;
    } else {
        cur.addressBits = 16;
        cur.dataBits = 8;
    }
    auto blocks = LoadEpldBlocks(TableOf(algo, cur.sub));
    if (!blocks) return kFailure;
    cur.blocks = std::move(*blocks);
    auto& s = OpState;
    s.blankchar = cur.wide ? 4095 : 255;
    s.ChkAfterSec = 0;
    return kSuccess;
}

void DriveAddress(std::uint32_t address) {
    HwFunc.SetGroup(kGroupAddress, 0, cur.addressBits - 1, address & Bits(cur.addressBits));
}

// Buffer value of a cell: its byte, and under 12-bit cells the low nibble of
// the byte 64 KB above.
std::uint32_t BufferCell(std::uint32_t address) {
    std::uint32_t v = GetBufByte(address);
    if (cur.wide) v |= (GetBufByte(kHighNibblePage + address) & 0x0Fu) << 8;
    return v;
}

// The per-cell decision on the merged value read (OpState.read_d) and the
// buffer value (OpState.pgm_d).
int CellStepEpld(int type, std::uint32_t filter) {
    auto& s = OpState;
    const std::uint32_t read = s.read_d, wr = s.pgm_d;
    switch (type) {
        case kTypeBlank:
            return (read & filter) == filter ? kSuccess : kFailure;
        case kTypeProgram:
        case kTypeVerify:
            return ((read ^ wr) & filter) == 0 ? kSuccess : kFailure;
        case kTypeRead:
            SetBufByte(s.CurAddr, static_cast<std::uint8_t>(read & 0xFF));
            if (cur.wide)
                SetBufByte(kHighNibblePage + s.CurAddr, static_cast<std::uint8_t>(0xF0 | ((read >> 8) & 0x0F)));
            return kSuccess;
        case kTypeCompare: {
            // One compare line for each cell whose filtered bits differ.
            const int at = s.Cur, bank = s.BankNo;
            const std::uint32_t mask = s.DataMask;
            s.Cur = static_cast<int>(s.CurAddr);
            s.BankNo = 0;
            s.DataMask = filter;
            s.read_d = read & filter;
            s.pgm_d = wr & filter;
            WriteCmpLine();
            s.Cur = at;
            s.BankNo = bank;
            s.DataMask = mask;
            return kSuccess;
        }
        default:
            return kSuccess;
    }
}

// A cell of the walk, kept until its read-back comes.
struct KeptCell {
    std::uint16_t address;
    std::uint32_t value, wr;
};

int CheckKept(std::vector<KeptCell>& kept, int type, std::uint32_t filter) {
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (auto& k : kept) k.value = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, cur.dataBits - 1));
    }
    auto& s = OpState;
    for (const KeptCell& k : kept) {
        s.CurAddr = k.address;
        s.FailAddr = k.address;
        std::uint32_t read = (k.value & filter) | (~filter & k.wr);
        if (cur.algo == kAlgoEpld251) read &= 0xFF;
        s.read_d = read;
        s.pgm_d = k.wr;
        if (CellStepEpld(type, filter) == kFailure) return kFailure;
    }
    kept.clear();
    return kSuccess;
}

// A program pulse on the current address: (NOT filter) OR value on the data
// pins, so that only the filter's zeros are written.
void ProgramPulse250(std::uint32_t filter, std::uint32_t wr) {
    const int last = cur.dataBits - 1;
    HwFunc.SetGroup(kGroupData, 0, last, (~filter | wr) & Bits(cur.dataBits));
    HwFunc.SetPin(cur.pins.pgm, 0);
    HwFunc.Delay(100);
    HwFunc.SetLevel(1, kLevels250.program);
    HwFunc.Delay(100);
    HwFunc.SetLevel(1, kVppRest);
    HwFunc.Delay(100);
    HwFunc.SetPin(cur.pins.pgm, 1);
    HwFunc.FloatGroup(kGroupData, 0, last);
}

void ProgramPulse251(std::uint32_t filter, std::uint32_t wr) {
    HwFunc.SetGroup(kGroupData, 0, 7, (~filter | wr) & 0xFF);
    HwFunc.DelayQ(3);
    PinPulseUs(cur.pins.pgm, kPulseLowHigh, 2);
    HwFunc.DelayQ(3);
    HwFunc.FloatGroup(kGroupData, 0, 7);
}

// The walk of the block table of records 250 and 251: 1, -1 at the first
// failing cell (FailAddr holds it), 3 when the user broke off.
int BlockLoop(int type) {
    auto& s = OpState;
    std::vector<KeptCell> kept;
    kept.reserve(kBatch);
    for (const EpldBlock& block : cur.blocks) {
        const std::uint32_t filter = block.filter;
        DbgPrintf("BlockSize:%d Filter:%04X", static_cast<int>(block.cells.size()) + 1, filter);
        for (std::uint16_t address : block.cells) {
            if (cur.algo == kAlgoEpld250 && cur.sub == 0 && !cur.alternative && cur.skipIndex < kSkipList250.size() &&
                address == kSkipList250[cur.skipIndex]) {
                ++cur.skipIndex;
                continue;
            }
            s.CurAddr = address;
            if (address > cur.highestShown) {
                cur.highestShown = address;
                const int percent = std::min(99, static_cast<int>(address * 99u / static_cast<unsigned>(cur.divisor)));
                if (ShowProgressAt(address, percent) != kSuccess) return kUserBreak;
            }
            const std::uint32_t wr = BufferCell(address);
            DriveAddress(address);
            if (type == kTypeProgram) {
                ShowStatusAddr(address);
                if (cur.algo == kAlgoEpld250)
                    ProgramPulse250(filter, wr);
                else
                    ProgramPulse251(filter, wr);
                continue;
            }
            std::uint32_t value = 0;
            if (cur.algo == kAlgoEpld250) {
                HwFunc.Delay(3);
                value = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, cur.dataBits - 1));
            } else {
                HwFunc.SetPin(cur.pins.oe, 0);
                HwFunc.DelayQ(3);
                value = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
                HwFunc.SetPin(cur.pins.oe, 1);
            }
            kept.push_back({address, value, wr});
            if (kept.size() == kBatch && CheckKept(kept, type, filter) != kSuccess) return kFailure;
        }
        if (!kept.empty() && CheckKept(kept, type, filter) != kSuccess) return kFailure;
        if (type == kTypeProgram) UsbFlush();
    }
    return kSuccess;
}

// ---- Record 250 ----

void SetupEpld_250() {
    SetGroup(kGroupAddress, cur.pins.address, cur.addressBits);
    SetGroup(kGroupData, cur.pins.data, cur.dataBits);
    SetGroup(kGroupMode, cur.pins.mode, 4);
    cur.skipIndex = 0;
}

void PowerUpEpld_250(int mode) {
    auto& s = OpState;
    const EpldPins& p = cur.pins;
    s.VCCP = kVcc;
    HwFunc.SetPull(1, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.pgm, p.oe, p.powerPulse, p.ms}) HwFunc.SetPin(pin, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    for (int pin : p.ground)
        if (pin) HwFunc.GndPin(pin, 1);
    VppPinSwitch(p.vpp, 1, kVppRest);
    HwFunc.Delay(200);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(p.powerPulse, 1);
    HwFunc.Delay(10);
    HwFunc.SetPin(p.powerPulse, 0);
    HwFunc.Delay(200);
    HwFunc.SetPin(p.powerPulse, 1);
    HwFunc.Delay(10);
    HwFunc.SetPin(p.pgm, 1);
    HwFunc.SetPin(p.oe, 1);
    HwFunc.Delay(10);
    HwFunc.SetLevel(1, kVppConditioning);
    HwFunc.Delay(500);
    HwFunc.SetLevel(1, kVppRest);
    HwFunc.Delay(500);
    HwFunc.SetPin(p.oe, 0);
    HwFunc.Delay(100);
    HwFunc.SetPin(p.pgm, 0);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kGroupMode, 0, 3, static_cast<std::uint64_t>(mode));
    HwFunc.Delay(100);
    HwFunc.SetPin(p.ms, 1);
    HwFunc.Delay(60);
    HwFunc.SetPin(p.ms, 0);
    HwFunc.Delay(20);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    HwFunc.Delay(20);
    HwFunc.SetPin(p.pgm, 1);
    HwFunc.Delay(20);
    HwFunc.SetPin(p.oe, 1);
    DriveAddress(0);
    HwFunc.Delay(10);
}

void PowerDownEpld_250() {
    const EpldPins& p = cur.pins;
    HwFunc.FloatGroup(kGroupData, 0, cur.dataBits - 1);
    HwFunc.FloatGroup(kGroupAddress, 0, cur.addressBits - 1);
    HwFunc.SetLevel(1, kVppRest);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    for (int pin : {p.oe, p.pgm, p.ms}) HwFunc.SetPin(pin, 0);
    HwFunc.Delay(100);
    UsbFlush();
}

bool WordsMatch(const std::array<std::uint32_t, 4>& read, const std::array<std::uint16_t, 4>& expected,
                std::uint16_t mask, int words) {
    for (int i = 0; i < words; ++i)
        if ((read[static_cast<std::size_t>(i)] & mask) != expected[static_cast<std::size_t>(i)]) return false;
    return true;
}

int ReadID_250() {
    cur.alternative = false;
    SetupEpld_250();
    const IdRecord250& id = EpldIdTbl_250[cur.sub];
    PowerScope power([] {
        PowerDownEpld_250();
        PowerDownSocket();
    });
    PowerUpEpld_250(kModeRead);
    HwFunc.SetPin(cur.pins.oe, 0);
    std::array<std::uint32_t, 12> words{};
    std::array<std::uint16_t, 12> addresses{};
    for (int i = 0; i < 4; ++i) {
        addresses[static_cast<std::size_t>(i)] = kMfgWords250[static_cast<std::size_t>(i)];
        addresses[static_cast<std::size_t>(4 + i)] = kProductWords250[static_cast<std::size_t>(i)];
        addresses[static_cast<std::size_t>(8 + i)] = id.security[static_cast<std::size_t>(i)];
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        DriveAddress(addresses[i]);
        HwFunc.Delay(3);
        words[i] = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, cur.dataBits - 1));
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (auto& w : words) w = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, cur.dataBits - 1));
    }
    std::array<std::uint32_t, 4> mfg{}, product{}, security{};
    for (std::size_t i = 0; i < 4; ++i) {
        mfg[i] = words[i];
        product[i] = words[4 + i];
        security[i] = words[8 + i];
    }
    for (std::size_t i = 0; i < 4; ++i) {
        DbgPrintf("ReadID() Mfg ID %02x", mfg[i] & id.mfgMask);
        if ((mfg[i] & id.mfgMask) != id.mfg[i]) {
            LogPrintf("-Manufacturer's Code Error!");
            return kFailure;
        }
    }
    for (std::size_t i = 0; i < 4; ++i) DbgPrintf("ReadID() Product ID %02x", product[i] & id.productMask);
    // The second kind shows its product in words 0 and 1 only.
    const int productWords = cur.sub == 1 ? 2 : 4;
    if (!WordsMatch(product, id.product, id.productMask, productWords)) {
        const bool alt = (cur.sub == 0 && (WordsMatch(product, kAltProduct250a, id.productMask, 4) ||
                                           WordsMatch(product, kAltProduct250b, id.productMask, 4))) ||
                         (cur.sub == 3 && WordsMatch(product, kAltProduct250Sub3, id.productMask, 4));
        if (!alt) {
            LogPrintf("-Product Code Error!");
            return kFailure;
        }
        cur.alternative = true;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        DbgPrintf("ReadID() Sec ID %02x", security[i] & id.securityMask);
        if ((security[i] & id.securityMask) != id.securityMask) {
            LogMsgNo(kMsgSecured);
            return kFailure;
        }
    }
    return kSuccess;
}

// Record 250's blank check runs at 4.5 V; reads and verifies at 7.6 V on
// the programming pin.
void ReadLevels250(int type) {
    auto& s = OpState;
    if (type == kTypeBlank) {
        PowerUpEpld_250(kModeProgram);
        s.VCCP = kVccBlank;
        HwFunc.SetLevel(3, kVccBlank);
        if (LptDirect)
            HwFunc.SetLevel(4, s.VCCP - 11);
        else if (PinInfo(CurDev.PinStyle).PinCount == 44)
            HwFunc.SetLevel(4, kVccBlank);
        else if (HwFunc.VccRelayPin(48, 2) == 1)
            HwFunc.SetLevel(5, kVccBlank);
        else
            HwFunc.SetLevel(4, kVccBlank);
        HwFunc.Delay(200);
        HwFunc.SetLevel(1, kVccBlank);
        HwFunc.Delay(50);
        return;
    }
    PowerUpEpld_250(kModeRead);
    HwFunc.SetLevel(1, kLevels250.read);
    HwFunc.Delay(50);
}

int RdEpld_250(int type) {
    if (Prepare(kAlgoEpld250) != kSuccess) return kFailure;
    if (ReadID_250() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_250();
        PowerDownSocket();
    });
    cur.skipIndex = 0;
    ReadLevels250(type);
    HwFunc.SetPin(cur.pins.oe, 0);
    return BlockLoop(type);
}

int PgmEpld_250() {
    if (Prepare(kAlgoEpld250) != kSuccess) return kFailure;
    if (ReadID_250() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_250();
        PowerDownSocket();
    });
    int result = kFailure;
    for (int pass = 1; pass <= kPasses250; ++pass) {
        DbgPrintf("Pass = %d", pass);
        cur.skipIndex = 0;
        PowerUpEpld_250(kModeProgram);
        const int r = BlockLoop(kTypeProgram);
        PowerDownEpld_250();
        if (r != kSuccess) return r;
        cur.skipIndex = 0;
        PowerUpEpld_250(kModeRead);
        HwFunc.SetLevel(1, kLevels250.verify);
        HwFunc.Delay(50);
        HwFunc.SetPin(cur.pins.oe, 0);
        result = BlockLoop(kTypeVerify);
        PowerDownEpld_250();
        if (result != kFailure) break;
    }
    return result;
}

int SecEpld_250() {
    if (Prepare(kAlgoEpld250) != kSuccess) return kFailure;
    if (ReadID_250() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_250();
        PowerDownSocket();
    });
    const IdRecord250& id = EpldIdTbl_250[cur.sub];
    PowerUpEpld_250(kModeProgram);
    for (std::uint16_t address : id.security) {
        DriveAddress(address);
        ProgramPulse250(id.securityMask, ~static_cast<std::uint32_t>(id.securityMask));
    }
    return kSuccess;
}

// ---- Record 251 ----

void SetupEpld_251() {
    auto& s = OpState;
    SetGroup(kGroupAddress, cur.pins.address, cur.addressBits);
    SetGroup(kGroupData, cur.pins.data, cur.dataBits);
    SetGroup(kGroupMode, cur.pins.mode, 4);
    s.blankchar = 255;
    s.ChkAfterSec = 0;
    s.VCCP = kVcc;
    HwFunc.SetPull(1, kVcc);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
}

void PowerUpEpld_251(int mode) {
    const EpldPins& p = cur.pins;
    ReleasePins(1, 48);
    for (int pin : {p.vpp, p.pgm, p.oe}) HwFunc.SetPin(pin, 1);
    HwFunc.SetPin(p.ms, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(10);
    VppPinSwitch(p.vpp, 1, kVppRest);
    HwFunc.SetPin(p.vpp, 2);
    HwFunc.Delay(600);
    HwFunc.RampUp(1, kVppRest, kVppConditioning, 5, 10);
    HwFunc.Delay(600);
    HwFunc.RampDown(1, kVppConditioning, kVppRest, 5, 10);
    HwFunc.Delay(500);
    HwFunc.SetPin(p.pgm, 0);
    HwFunc.Delay(500);
    HwFunc.SetPin(p.oe, 0);
    HwFunc.Delay(500);
    HwFunc.SetGroup(kGroupMode, 0, 3, static_cast<std::uint64_t>(mode));
    HwFunc.Delay(500);
    HwFunc.SetPin(p.ms, 1);
    HwFunc.Delay(250);
    HwFunc.SetPin(p.ms, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    HwFunc.SetPin(p.oe, 1);
    HwFunc.SetPin(p.pgm, 1);
    DriveAddress(0);
    HwFunc.Delay(10);
}

void PowerDownEpld_251() {
    const EpldPins& p = cur.pins;
    HwFunc.FloatGroup(kGroupAddress, 0, cur.addressBits - 1);
    HwFunc.FloatGroup(kGroupData, 0, cur.dataBits - 1);
    HwFunc.SetPin(p.vpp, 1);
    SupplyPinSwitch(1, p.vpp, 0, kVppRest);
    HwFunc.Delay(100);
    HwFunc.SetPin(p.vpp, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    for (int pin : {p.pgm, p.oe, p.ms}) HwFunc.SetPin(pin, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    UsbFlush();
}

// Once before programming: the programming pin held at 13.5 V after a slow
// rise, then brought down again.
void VppConditionEpld_251() {
    const EpldPins& p = cur.pins;
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(10);
    HwFunc.FloatGroup(kGroupAddress, 0, cur.addressBits - 1);
    HwFunc.FloatGroup(kGroupData, 0, cur.dataBits - 1);
    HwFunc.SetPin(p.pgm, 1);
    HwFunc.SetPin(p.oe, 1);
    HwFunc.SetPin(p.ms, 0);
    HwFunc.SetGroup(kGroupMode, 0, 3, 0);
    HwFunc.VccOnOff(1, kVcc);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(p.vpp, 1);
    HwFunc.Delay(500);
    HwFunc.SetLevel(1, kVppConditioning);
    HwFunc.Delay(500);
    HwFunc.RampUp(1, kVppConditioning, 135, 1, 50000);
    HwFunc.Delay(500);
    HwFunc.RampDown(1, 135, kVppRest, 1, 0);
    HwFunc.Delay(15);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.SetPin(p.pgm, 0);
    HwFunc.SetPin(p.oe, 0);
    HwFunc.SetPin(p.ms, 0);
    HwFunc.DelayMs(50);
    HwFunc.VccOnOff(0, kVcc);
    HwFunc.DelayMs(10);
}

int ReadID_251() {
    SetupEpld_251();
    PowerScope power([] {
        PowerDownEpld_251();
        PowerDownSocket();
    });
    PowerUpEpld_251(kModeProgram);
    std::array<std::uint32_t, 5> read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        DriveAddress(kIdTriples251[i].address);
        HwFunc.SetPin(cur.pins.oe, 0);
        HwFunc.DelayQ(3);
        read[i] = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
        HwFunc.SetPin(cur.pins.oe, 1);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (auto& v : read) v = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7));
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        const IdTriple& t = kIdTriples251[i];
        const std::uint32_t v = read[i] & t.mask;
        DbgPrintf("ReadID() org:%02X read_d:%02X", t.expected, v);
        if (v == t.expected) continue;
        if (i < 2)
            LogPrintf("-Manufacturer's Code Error!");
        else if (i < 4)
            LogPrintf("-Product Code Error!");
        else
            LogMsgNo(kMsgSecured);
        return kFailure;
    }
    return kSuccess;
}

int RdEpld_251(int type) {
    if (Prepare(kAlgoEpld251) != kSuccess) return kFailure;
    if (ReadID_251() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_251();
        PowerDownSocket();
    });
    // The identity check left the socket idle: ground and levels again.
    SetupEpld_251();
    auto& s = OpState;
    if (type == kTypeBlank) {
        PowerUpEpld_251(kModeProgram);
        HwFunc.SetLevel(3, kVccBlank);
        s.VCCP = kVccBlank;
        HwFunc.SetLevel(4, kVccBlank);
        HwFunc.Delay(200);
        HwFunc.SetLevel(1, kVccBlank);
    } else {
        PowerUpEpld_251(kModeRead);
        HwFunc.SetLevel(1, kLevels251.read);
    }
    HwFunc.Delay(50);
    return BlockLoop(type);
}

int PgmEpld_251() {
    if (Prepare(kAlgoEpld251) != kSuccess) return kFailure;
    if (ReadID_251() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_251();
        PowerDownSocket();
    });
    // The identity check left the socket idle: ground and levels again.
    SetupEpld_251();
    VppConditionEpld_251();
    int result = kFailure;
    for (int pass = 1; pass <= kPasses251; ++pass) {
        DbgPrintf("Pass = %d", pass);
        PowerUpEpld_251(kModeProgram);
        HwFunc.SetLevel(1, kLevels251.program);
        HwFunc.Delay(50);
        const int r = BlockLoop(kTypeProgram);
        PowerDownEpld_251();
        if (r != kSuccess) return r;
        PowerUpEpld_251(kModeRead);
        HwFunc.SetLevel(1, kLevels251.verify);
        HwFunc.Delay(50);
        result = BlockLoop(kTypeVerify);
        PowerDownEpld_251();
        if (result != kFailure) break;
    }
    return result;
}

int SecEpld_251() {
    if (Prepare(kAlgoEpld251) != kSuccess) return kFailure;
    if (ReadID_251() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_251();
        PowerDownSocket();
    });
    // The identity check left the socket idle: ground and levels again.
    SetupEpld_251();
    PowerUpEpld_251(kModeProgram);
    DriveAddress(kSecurityCell251);
    HwFunc.SetLevel(1, kLevels251.program);
    HwFunc.Delay(50);
    ProgramPulse251(1, 254);
    HwFunc.SetLevel(1, kVppRest);
    HwFunc.Delay(50);
    return kSuccess;
}

// ---- Record 252: cells through the programmer's address and data registers ----

constexpr int kRegAddrLow = 0, kRegAddrHigh = 1, kRegRead = 2, kRegControl = 4, kRegSupply = 5, kRegData = 9;

void PowerUpEpld_252() {
    auto& s = OpState;
    s.VCCP = kVcc;
    HwFunc.SetPull(1, kVcc);
    HwFunc.SetLevels(kVcc, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegSupply, 6);
    HwFunc.WrReg(kRegControl, 3);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.WrReg(kRegSupply, 7);
    HwFunc.Delay(600);
    HwFunc.VppPin(kVppPin252, 1);
    HwFunc.Delay(600);
    HwFunc.RampUp(1, kVppRest, kVppConditioning, 10, 10);
    HwFunc.Delay(600);
    HwFunc.SetLevel(1, kVppRest);
    HwFunc.Delay(600);
    HwFunc.WrReg(kRegSupply, 11);
}

void PowerDownEpld_252() {
    HwFunc.WrReg(kRegSupply, 7);
    HwFunc.VppPin(kVppPin252, 0);
    for (int reg : {kRegAddrLow, kRegAddrHigh, kRegRead, kRegData, kRegSupply, kRegControl}) HwFunc.WrReg(reg, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(10);
    UsbFlush();
}

void Address252(std::uint32_t address) {
    HwFunc.WrReg(kRegAddrLow, static_cast<int>(address & 0xFF));
    HwFunc.WrReg(kRegAddrHigh, static_cast<int>((address >> 8) & 0xFF));
}

std::uint32_t ReadCell252() {
    HwFunc.WrReg(kRegControl, 0);
    const int v = HwFunc.RdReg(kRegData);
    HwFunc.WrReg(kRegControl, 1);
    return static_cast<std::uint32_t>(v) & 0xFF;
}

// As on the pin-driven records, the data written is (NOT filter) OR value,
// so that a bit outside the block's filter is never programmed.
void ProgramPulse252(std::uint32_t filter, std::uint32_t wr) {
    HwFunc.WrReg(kRegData, static_cast<int>((~filter | wr) & 0xFF));
    HwFunc.SetLevel(1, kLevels252.program);
    HwFunc.WrReg(kRegSupply, 9);
    HwFunc.WrReg(kRegControl, 2);
    HwFunc.Delay(100);
    HwFunc.SetLevel(1, kVppFall252);
    HwFunc.Delay(50);
    HwFunc.WrReg(kRegControl, 3);
    HwFunc.WrReg(kRegSupply, 11);
}

int ReadID_252() {
    auto& s = OpState;
    s.blankchar = 255;
    s.ChkAfterSec = 0;
    PowerScope power([] {
        PowerDownEpld_252();
        PowerDownSocket();
    });
    PowerUpEpld_252();
    HwFunc.WrReg(kRegControl, 1);
    HwFunc.WrReg(kRegRead, 1);
    constexpr const char* kErrors[3] = {" Manufacturer's Code Error!", " Product Code Error!", " Device Secured!"};
    for (int i = 0; i < 3; ++i) {
        const IdTriple& t = kIdTriples252[i];
        Address252(t.address);
        const std::uint32_t v = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData)) & t.mask;
        DbgPrintf("ReadID() read_d%02x", v);
        if (v != t.expected) {
            LogPrintf(kErrors[i]);
            return kFailure;
        }
    }
    return kSuccess;
}

// One cell at a time: no batches and no progress.
int BlockLoopEpld_252(int type) {
    auto& s = OpState;
    for (const EpldBlock& block : cur.blocks) {
        const std::uint32_t filter = block.filter;
        for (std::uint16_t address : block.cells) {
            s.CurAddr = address;
            s.FailAddr = address;
            const std::uint32_t wr = BufferCell(address);
            Address252(address);
            if (type == kTypeProgram) {
                ProgramPulse252(filter, wr);
                continue;
            }
            s.read_d = ((ReadCell252() & filter) | ~filter) & 0xFF;
            s.pgm_d = wr;
            if (CellStepEpld(type, filter) == kFailure) return kFailure;
        }
    }
    return kSuccess;
}

int RdEpld_252(int type) {
    if (Prepare(kAlgoEpld252) != kSuccess) return kFailure;
    if (ReadID_252() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_252();
        PowerDownSocket();
    });
    PowerUpEpld_252();
    HwFunc.WrReg(kRegRead, 1);
    if (type == kTypeBlank) {
        OpState.VCCP = kVccBlank;
        HwFunc.SetLevel(4, kVccBlank);
        HwFunc.Delay(100);
        HwFunc.SetLevel(1, kVccBlank);
    } else {
        HwFunc.SetLevel(1, kLevels252.read);
    }
    HwFunc.Delay(500);
    HwFunc.WrReg(kRegControl, 1);
    return BlockLoopEpld_252(type);
}

int PgmEpld_252() {
    if (Prepare(kAlgoEpld252) != kSuccess) return kFailure;
    if (ReadID_252() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_252();
        PowerDownSocket();
    });
    int result = kFailure;
    for (int pass = 1; pass <= kPasses252; ++pass) {
        LogPrintf("Pass = %d", pass);
        PowerUpEpld_252();
        HwFunc.SetLevel(1, kLevels252.program);
        HwFunc.Delay(500);
        const int r = BlockLoopEpld_252(kTypeProgram);
        PowerDownEpld_252();
        if (r != kSuccess) return r;
        PowerUpEpld_252();
        HwFunc.WrReg(kRegControl, 1);
        HwFunc.WrReg(kRegRead, 1);
        HwFunc.SetLevel(1, kLevels252.verify);
        HwFunc.Delay(500);
        result = BlockLoopEpld_252(kTypeVerify);
        HwFunc.SetLevel(1, kVppRest);
        PowerDownEpld_252();
        if (result != kFailure) break;
    }
    return result;
}

int SecEpld_252() {
    if (Prepare(kAlgoEpld252) != kSuccess) return kFailure;
    if (ReadID_252() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownEpld_252();
        PowerDownSocket();
    });
    PowerUpEpld_252();
    for (std::uint16_t address : kSecurityCells252) {
        Address252(address);
        ProgramPulse252(0x80, 0x7F);
    }
    return kSuccess;
}

// The Option slot of records 250 to 253: nothing to set.
int OptEpld() { return kSuccess; }

}  // namespace

std::optional<std::vector<EpldBlock>> ParseEpldBlocks(std::span<const std::uint16_t> words) {
    std::vector<EpldBlock> blocks;
    std::size_t at = 0;
    for (;;) {
        if (at >= words.size()) return std::nullopt;
        EpldBlock block;
        block.filter = words[at++];
        std::uint32_t scanned = 0;
        for (;;) {
            if (at >= words.size() || ++scanned > kMaxTableWords) return std::nullopt;
            const std::uint16_t w = words[at++];
            if (w == kNextBlock || w == kEndOfTable) {
                blocks.push_back(std::move(block));
                if (w == kEndOfTable) return blocks;
                break;
            }
            block.cells.push_back(w);
        }
    }
}

std::optional<std::vector<EpldBlock>> LoadEpldBlocks(int n) {
    const int item = kEpldCellListItem + n;
    const std::vector<std::uint8_t> bytes = ReadDatItem(item);
    if (bytes.size() <= kDatAbsentLen) {
        LogPrintf("The cell list of this device (data item %d) is missing.", item);
        return std::nullopt;
    }
    std::size_t first = 0;
    if (IsStandIn(bytes)) {
        if (CpldOnRealProgrammer()) {
            LogPrintf("The cell list (data item %d) is a stand-in: this device runs on the simulated programmer only.",
                      item);
            return std::nullopt;
        }
        first = kStandInBody;
    }
    std::vector<std::uint16_t> words;
    for (std::size_t i = first; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    auto blocks = ParseEpldBlocks(words);
    if (!blocks) LogPrintf("-Unknown error!");
    return blocks;
}

std::uint32_t SumFuseMasked() {
    const int n = SubAlgo;
    if (n >= kEpldCellLists) return static_cast<std::uint32_t>(kFailure);
    const auto blocks = LoadEpldBlocks(n);
    if (!blocks) return static_cast<std::uint32_t>(kFailure);
    std::uint32_t sum = 0;
    std::size_t skip = 0;
    for (const EpldBlock& block : *blocks)
        for (std::uint16_t address : block.cells) {
            if (n == 0 && skip < kSkipList250.size() && address == kSkipList250[skip]) {
                ++skip;
                continue;
            }
            std::uint32_t value = GetBufByte(address);
            if (n == 3) value |= static_cast<std::uint32_t>(GetBufByte(kHighNibblePage + address)) << 8;
            sum += value & block.filter;
        }
    return sum;
}

void RegisterIdWordEpld() {
    struct Entries {
        int algo;
        int (*read)(int);
        int (*program)();
        int (*security)();
    };
    constexpr Entries kRecords[] = {{kAlgoEpld250, RdEpld_250, PgmEpld_250, SecEpld_250},
                                    {kAlgoEpld251, RdEpld_251, PgmEpld_251, SecEpld_251},
                                    {kAlgoEpld252, RdEpld_252, PgmEpld_252, SecEpld_252}};
    for (const Entries& e : kRecords) {
        AlgoRecord r;
        r.Group = 99;
        r.Kind = 0;
        r.NotOnBusEngine = e.algo == kAlgoEpld252;  // it drives the registers of its own logic
        r.Read = e.read;
        r.Program = e.program;
        r.Security = e.security;
        r.Option = OptEpld;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
    DevSumSlots()[static_cast<int>(DevSumSlot::FuseMasked)] = SumFuseMasked;
}

}  // namespace fennick
