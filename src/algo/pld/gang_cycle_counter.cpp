// The 22V10-type part with a program/erase cycle counter on the eight-socket
// programmer. It is addressed cell word by cell word: a command, a six-bit
// column and a five-bit product-term address go through one serial pin,
// then one 10-bit word (a bit an output) is written or read. The part keeps
// its cycle counter and the counter's limit in two columns of nineteen
// words; they are read at every power-up, printed by a read, and counted up
// and written back by every erase.
//
// The serial clock is each socket's own line (pins 1-8, driven together);
// the part of socket SocketNo answers on pin 48 - SocketNo. Everything else
// is common to the eight sockets, so a program, erase or security pass
// writes all of them at once.
#include "algo/pld/gang_cycle_counter.h"

#include <array>
#include <cstdint>

#include "algo/pld/pld_fuse_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

constexpr int kAlgo = 237;
constexpr int kPackagePins = 24;

// Pins (socket pins; the clock and the read pin are the sockets' own).
constexpr int kModeGroup = 0;   // pins 22 (bit 0) and 23 (bit 1)
constexpr int kClockGroup = 1;  // pins 1-8
constexpr int kSerialData = 21;
constexpr int kStrobe = 19;  // read strobe and program pulse (high)
constexpr int kHeldLow = 20;
constexpr int kVppPin = 18, kVppChannel = 2;
constexpr int kFirstReadPin = 48;  // socket s: pin 48 - s
constexpr std::uint64_t kAllClocks = 0xFF;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVpp = 120, kVppRest = 50;

// Modes of the serial pin and the commands.
constexpr int kModeCommand = 0, kModeColumn = 1, kModeTerm = 2, kModeData = 3;
constexpr int kCmdErase = 1, kCmdProgram = 2, kCmdRead = 3;
constexpr int kMsbFirst = 0, kLsbFirst = 1;
constexpr int kWordBits = 10;
constexpr std::uint32_t kWordMask = 0x3FF;

constexpr std::uint32_t kProgramPulseUs = 2000;
constexpr std::uint32_t kErasePulseUs = 1000000;

// Columns.
constexpr int kArchColumn = 44, kSigColumn0 = 45, kSigColumn1 = 46, kSecurityColumn = 56, kIdColumn = 63;
constexpr int kArrayColumns = 44;
constexpr int kIdA = 65, kIdB = 66;  // the identification word; A takes column 56 before an erase

// Cell kinds.
enum Kind {
    kArray = 0,
    kOeRow = 1,
    kResetRow = 2,
    kPresetRow = 3,
    kArch0 = 4,
    kArch1 = 5,
    kSecurity = 6,
    kSig0 = 10,
    kSig1 = 11
};
constexpr int kOeTerm = 16, kPresetTerm = 17, kResetTerm = 18;

// Per output i: product terms, first array fuse, output-enable fuse base.
constexpr std::array<int, 10> kTermCount{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr std::array<std::uint32_t, 10> kFirstFuse{88, 484, 968, 1540, 2200, 2948, 3696, 4356, 4928, 5412};
constexpr std::array<std::uint32_t, 10> kOeFuse{44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};
constexpr std::uint32_t kPresetFuse = 5764, kArchFuse = 5808;

// The counter blocks: words 0-18 at column 45, 19-37 at column 46.
constexpr int kSigWords = 38, kBlockWords = 19;
constexpr std::array<std::uint16_t, kSigWords> kDefaultWords{
    0, 0, 0,   0, 0, 0, 0, 0, 513, 513, 771, 771, 903, 903, 975, 975, 0, 1022, 511,
    6, 0, 100, 0, 0, 0, 0, 0, 513, 513, 771, 771, 999, 903, 975, 975, 0, 1022, 511};
constexpr int kCycleLow = 19, kCycleHigh = 20, kLimitLow = 21, kLimitHigh = 22;

// What one entry read from the part; nothing of it outlives the entry.
struct Session {
    int lastTerm = -1;
    int readPin = kFirstReadPin;
    int id = 0;
    std::array<std::uint32_t, kSigWords> words{};
    int cycle = 0, limit = 0;
    std::uint32_t mask = 0;
};
Session ses;

void ClockPulse() {
    HwFunc.SetGroup(kClockGroup, 0, 7, kAllClocks);
    HwFunc.SetGroup(kClockGroup, 0, 7, 0);
}

void SetMode(int mode) { HwFunc.SetGroup(kModeGroup, 0, 1, static_cast<std::uint64_t>(mode)); }

// The mode on its pins, then count bits of value (most significant first
// for order 0, least significant first for order 1).
void SendGangCyc_237(int mode, std::uint32_t value, int count, int order) {
    SetMode(mode);
    for (int k = 0; k < count; ++k) {
        const int bit = order == kMsbFirst ? count - 1 - k : k;
        HwFunc.SetPin(kSerialData, static_cast<int>((value >> bit) & 1u));
        ClockPulse();
        HwFunc.SetPin(kSerialData, 0);
    }
}

// A word from the addressed cell: the strobe loads it, each clock brings the
// next bit to the socket's read pin. Order 1: the k-th bit read is bit k;
// order 0: bit 9 - k.
std::uint32_t RdWordGangCyc_237(int order) {
    SetMode(kModeData);
    HwFunc.SetPin(kStrobe, 1);
    std::uint32_t w = 0;
    for (int k = 0; k < kWordBits; ++k) {
        HwFunc.SetPin(kSerialData, 0);
        ClockPulse();
        HwFunc.SetPin(kStrobe, 0);
        const auto bit = static_cast<std::uint32_t>(HwFunc.RdPin(ses.readPin) & 1);
        w |= bit << (order == kLsbFirst ? k : kWordBits - 1 - k);
    }
    return w;
}

void Command(int cmd) { SendGangCyc_237(kModeCommand, static_cast<std::uint32_t>(cmd), 5, kMsbFirst); }
void Column(int b) { SendGangCyc_237(kModeColumn, static_cast<std::uint32_t>(b), 6, kMsbFirst); }
void Term(int a) { SendGangCyc_237(kModeTerm, static_cast<std::uint32_t>(a), 5, kMsbFirst); }

// The outputs a cell word of product-term address a covers.
std::uint32_t WordMask(int a) {
    if (a == kOeTerm) return kWordMask;
    if (a == kPresetTerm) return 1u << 9;
    if (a == kResetTerm) return 1u;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < kTermCount.size(); ++i)
        if (a < kTermCount[i]) m |= 1u << i;
    return m;
}

int CounterOf(int low, int high) {
    return static_cast<int>(ses.words[static_cast<std::size_t>(low)] +
                            ses.words[static_cast<std::size_t>(high)] * 1024);
}

void PowerDownGangCyc_237() {
    SupplyPinSwitch(kVppChannel, kVppPin, 0, kVppRest);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDownGangCyc_237();
        PowerDownSocket();
    });
}

// Power-up, the identification and the counter blocks: 1, or -1 for a part
// that is not this one (the caller's scope powers down).
int SetupGangCyc_237(int type) {
    ses = Session{};
    OpState.blankchar = 0;  // erased cells read 0
    OpState.secchar = 1;
    SetPinGroup(kModeGroup, {22, 23});
    SetPinGroup(kClockGroup, {1, 2, 3, 4, 5, 6, 7, 8});
    ses.readPin = kFirstReadPin - OpState.SocketNo;

    if (type == kFuseProgram) pg.Vccp = kVcc5 * 10;
    OpState.VCCP = type == kFuseProgram ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.SetPin(kHeldLow, 0);
    HwFunc.SetGroup(kClockGroup, 0, 7, 0);
    HwFunc.SetPin(kSerialData, 1);
    SetMode(kModeData);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(50);
    SupplyPinSwitch(kVppChannel, kVppPin, 1, kVpp);
    HwFunc.Delay(50);

    Command(kCmdRead);
    Column(kIdColumn);
    ses.id = static_cast<int>(RdWordGangCyc_237(kLsbFirst));
    for (int k = 0; k < kSigWords; ++k) {
        if (k == 0) Column(kSigColumn0);
        if (k == kBlockWords) Column(kSigColumn1);
        Term(k % kBlockWords);
        ses.words[static_cast<std::size_t>(k)] = RdWordGangCyc_237(kLsbFirst);
    }
    ses.cycle = CounterOf(kCycleLow, kCycleHigh);
    ses.limit = CounterOf(kLimitLow, kLimitHigh);
    if (ses.id != kIdA && ses.id != kIdB) {
        LogPrintf(" Invalid Chip ID.");
        return kFailure;
    }
    if (ses.limit < ses.cycle) LogPrintf(" Device exceeded the program/erase cycle!");  // the operation goes on
    return kSuccess;
}

// The per-fuse step of a cell bit: for programming the buffer's fuse as bit
// `shift` of the word, otherwise the judged read bit (ErrFlag on a failing
// fuse). A confirmed "Abort?" at the fuse gives 3.
int CellStep(std::uint32_t fuse, int shift, int type, std::uint32_t& wr) {
    if (type == kFuseProgram) {
        OpState.FailAddr = fuse;
        if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
        wr |= GetBufBitShl(fuse, shift);
        return kSuccess;
    }
    const int r = PldFuseBit(fuse, shift, OpState.read_d, type);
    if (r == kUserBreak) return r;
    if (r == kFailure) OpState.ErrFlag = 1;
    return kSuccess;
}

}  // namespace

int CellFuseGangCyc_237(int a, int b, int kind, int bit) {
    if (bit < 0 || bit >= kWordBits) return -1;
    std::uint32_t covered = 0;
    switch (kind) {
        case kArray:
            covered = WordMask(a);
            break;
        case kOeRow:
        case kArch0:
        case kArch1:
            covered = kWordMask;
            break;
        case kResetRow:
            covered = 1u;
            break;
        case kPresetRow:
            covered = 1u << 9;
            break;
        default:
            return -1;
    }
    if (!((covered >> bit) & 1u)) return -1;
    const auto i = static_cast<std::size_t>(bit);
    const auto ub = static_cast<std::uint32_t>(b), ua = static_cast<std::uint32_t>(a), ui = static_cast<std::uint32_t>(bit);
    switch (kind) {
        case kArray:
            return static_cast<int>(kFirstFuse[i] + 44 * ua + ub);
        case kOeRow:
            return static_cast<int>(kOeFuse[i] + ub);
        case kResetRow:
            return static_cast<int>(ub);
        case kPresetRow:
            return static_cast<int>(kPresetFuse + ub);
        case kArch0:
            return static_cast<int>(kArchFuse + 2 * ui);
        default:
            return static_cast<int>(kArchFuse + 1 + 2 * ui);
    }
}

namespace {

// The fuses of a cell word into WrData (programming) or judged from RdData.
// 1, or 3 after a confirmed abort.
int CellBitsGangCyc_237(int a, int b, int kind, int type) {
    ses.mask = WordMask(a);
    std::uint32_t wr = 0;
    int r = kSuccess;
    switch (kind) {
        case kSecurity:
            wr = kWordMask;
            break;
        case kSig0:
            wr = ses.words[static_cast<std::size_t>(a)];
            break;
        case kSig1:
            wr = ses.words[static_cast<std::size_t>(kBlockWords + a)];
            break;
        default:
            for (int i = 0; i < kWordBits && r == kSuccess; ++i)
                if (const int fuse = CellFuseGangCyc_237(a, b, kind, i); fuse >= 0)
                    r = CellStep(static_cast<std::uint32_t>(fuse), i, type, wr);
            break;
    }
    OpState.pgm_d = wr;
    return r;
}

// One cell: address, then the word written with a 2 ms pulse (the socket's
// read pin high when it took it), or read and judged. 1, -1 or 3.
int CellGangCyc_237(int a, int b, int kind, int type) {
    if (type == kFuseProgram) {
        // An abort answered at a fuse stops before the pulse.
        if (const int r = CellBitsGangCyc_237(a, b, kind, type); r != kSuccess) return r;
    }
    Column(b);
    if (a != ses.lastTerm) {
        Term(a);
        ses.lastTerm = a;
    }
    if (type == kFuseProgram) {
        const std::uint32_t word = (~ses.mask | OpState.pgm_d) & kWordMask;
        SendGangCyc_237(kModeData, word, kWordBits, kind == kSig0 || kind == kSig1 ? kLsbFirst : kMsbFirst);
        PinPulseUs(kStrobe, kPulseHighLow, kProgramPulseUs);
        if (HwFunc.RdPin(ses.readPin) == 0) OpState.ErrFlag = 1;
    } else {
        OpState.read_d = RdWordGangCyc_237(kMsbFirst);
        if (const int r = CellBitsGangCyc_237(a, b, kind, type); r != kSuccess) return r;
    }
    return OpState.ErrFlag == 1 ? kFailure : kSuccess;
}

bool PackageFits() {
    if (PackagePinCount() == kPackagePins) return true;
    LogPrintf(" No pin assignment for this package.");
    return false;
}

// Read (types 0, 2, 3, 4, 6) and program (type 1) over every cell.
int WalkGangCyc_237(int type) {
    if (!PackageFits()) return kFailure;
    OpState.ErrFlag = 0;
    PowerScope power = Hold();
    if (SetupGangCyc_237(type) != kSuccess) return kFailure;
    if (type == kFuseStore) {
        LogPrintf(" Cycle Counter: %d", ses.cycle);
        LogPrintf(" Limit Counter: %d", ses.limit);
    }
    Command(type == kFuseProgram ? kCmdProgram : kCmdRead);
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < kArrayColumns; ++b)
            if (const int r = CellGangCyc_237(a, b, kArray, type); r != kSuccess) return r;
    for (int b = 0; b < kArrayColumns; ++b) {
        if (const int r = CellGangCyc_237(kOeTerm, b, kOeRow, type); r != kSuccess) return r;
        if (const int r = CellGangCyc_237(kResetTerm, b, kResetRow, type); r != kSuccess) return r;
        if (const int r = CellGangCyc_237(kPresetTerm, b, kPresetRow, type); r != kSuccess) return r;
    }
    if (const int r = CellGangCyc_237(0, kArchColumn, kArch0, type); r != kSuccess) return r;
    return CellGangCyc_237(1, kArchColumn, kArch1, type);
}

// The erase counts the cycle: the low word carries into the high one, and
// the count stays at its top once there.
void CountCycle() {
    auto& low = ses.words[kCycleLow];
    auto& high = ses.words[kCycleHigh];
    if (low < kWordMask) {
        ++low;
    } else if (high < kWordMask) {
        low = 0;
        ++high;
    }
}

}  // namespace

int RdGangCyc_237(int type) { return WalkGangCyc_237(type); }
int PgmGangCyc_237() { return WalkGangCyc_237(kFuseProgram); }

int EraGangCyc_237() {
    if (!PackageFits()) return kFailure;
    OpState.ErrFlag = 0;
    PowerScope power = Hold();
    if (SetupGangCyc_237(kFuseProgram) != kSuccess) return kFailure;
    if (ses.id == kIdA) Column(kSecurityColumn);
    Command(kCmdErase);
    SetMode(kModeTerm);
    PinPulseUs(kStrobe, kPulseHighLow, kErasePulseUs);
    if (ses.cycle == 0)
        for (std::size_t k = 0; k < kDefaultWords.size(); ++k) ses.words[k] = kDefaultWords[k];
    CountCycle();
    Command(kCmdProgram);
    for (int k = 0; k < kBlockWords; ++k) {
        if (const int r = CellGangCyc_237(k, kSigColumn0, kSig0, kFuseProgram); r != kSuccess) return r;
        if (const int r = CellGangCyc_237(k, kSigColumn1, kSig1, kFuseProgram); r != kSuccess) return r;
    }
    return kSuccess;
}

int SecGangCyc_237() {
    OpState.ChkAfterSec = 0;
    if (!PackageFits()) return kFailure;
    OpState.ErrFlag = 0;
    PowerScope power = Hold();
    if (SetupGangCyc_237(kFuseProgram) != kSuccess) return kFailure;
    Command(kCmdProgram);
    return CellGangCyc_237(0, kSecurityColumn, kSecurity, kFuseProgram);
}

void RegisterGangCycleCounter() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdGangCyc_237;
    r.Program = PgmGangCyc_237;
    r.Erase = EraGangCyc_237;
    r.Security = SecGangCyc_237;
    AddAlgoRecord(AlgoTableId::M3, kAlgo, r);
}

}  // namespace fennick
