// Word-wide (16-bit) UV and OTP EPROMs on the latch bus of the parallel-port
// models. Record 75 programs with its own control values and reads the
// signature with 12 V on A9; records 3 and 4 pulse with the supply held for
// the run, verify every gang socket on the eight-socket model and erase the
// electrically erasable parts by pulses on their erase pin; record 69 switches
// the programming supply inside each pulse; record 84 gives one pulse a word
// and no read-back. Words are little endian on the bus: register 6 the low
// byte, register 7 the high byte.
#include "algo/parallel/eprom_27xx0_word.h"

#include <cstdint>
#include <memory>

#include "algo/parallel/parallel_bus.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgoSig = 75, kAlgoGang = 3, kAlgoGangTwin = 4, kAlgoVppPulse = 69, kAlgoSinglePulse = 84;
constexpr int kOpProgram = 1;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegGate = 3, kRegControl = 4, kRegMode = 5, kRegData = 6,
              kRegDataHigh = 7, kRegWide = 8;
constexpr int kSocketsOff = 255, kSocketsAll = 0;
constexpr int kCtlIdle = 31, kCtlRead = 15, kCtlPulse = 21;
constexpr int kCtlIdleSig = 159, kCtlPulseSig = 149, kCtlVerifySig = 151;
constexpr int kModeSetup = 8, kModeAutoRead = 9;
constexpr int kHighFlag = 0x10;
constexpr int kPullCap = 33;
constexpr int kIdLevel = 120, kRestLevel = 50;
constexpr int kGangModel = 3;
constexpr int kGangTolerance = 100;  // failing words passed over in one run
constexpr std::uint32_t kEraseLevel = 140, kErasePulseUs = 50000;
constexpr int kErasePulses = 20;

int Algo() { return static_cast<int>(CurDev.Algo); }
bool IsGangRecord() { return Algo() == kAlgoGang || Algo() == kAlgoGangTwin; }
bool GangModel() { return HwModel == kGangModel; }
int PackagePins() { return PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount; }

// Bit 4 of the high address register: set by records 75 and 3/4 (cleared for
// the 3/4 parts of sub-algorithm 1).
int HighFlag() {
    if (Algo() == kAlgoSig) return kHighFlag;
    if (IsGangRecord()) return SubAlgo == 1 ? 0 : kHighFlag;
    return 0;
}

int SocketOf(int n) { return ~(1 << n) & 0xFF; }

void SetHigh(std::uint32_t a) { HwFunc.WrReg(kRegAddr2, static_cast<int>((a >> 16) & 0xFF) + HighFlag()); }
void SetWhole(std::uint32_t a) {
    HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
    HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
    SetHigh(a);
}
void SetData(std::uint32_t w) {
    HwFunc.WrReg(kRegData, static_cast<int>(w & 0xFF));
    HwFunc.WrReg(kRegDataHigh, static_cast<int>((w >> 8) & 0xFF));
}
std::uint32_t ReadWord() {
    const auto lo = static_cast<std::uint32_t>(HwFunc.RdReg(kRegData) & 0xFF);
    const auto hi = static_cast<std::uint32_t>(HwFunc.RdReg(kRegDataHigh) & 0xFF);
    return lo | (hi << 8);
}

// The socket powered through the latch-bus transport, off however the entry
// ends.
class WordSocket {
public:
    int Open(int op) {
        const int vccp = op == kOpProgram ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : kRestLevel);
        OpState.VCCP = vccp;
        BusSetup s;
        s.dataWidth = 16;
        s.restLevel = 0;
        s.settleMs = 10;
        s.selectSockets = true;
        bus_ = OpenParallelBus(s);
        if (!bus_) {
            LogPrintfRed("The bus of this programmer is not available for %s.", CurDevName);
            return kFailure;
        }
        const int pull = Algo() == kAlgoSig && SubAlgo == 1 ? kPullCap : vccp;
        if (IsGangRecord() && SubAlgo == 1) HwFunc.WrReg(kRegWide, 1);
        if (bus_->PowerUp(vccp, pull) != 1) {
            Close();
            return kFailure;
        }
        if (Algo() == kAlgoSinglePulse && GangModel() && op == kOpProgram) HwFunc.WrReg(kRegGate, kSocketsOff);
        return kSuccess;
    }
    ~WordSocket() { Close(); }
    void Close() {
        if (!bus_) return;
        bus_->PowerDown();
        bus_.reset();
    }

private:
    std::unique_ptr<ParallelBus> bus_;
};

// ---- Reading ----

int ReadEntry(int type) {
    WordSocket s;
    if (s.Open(type) != kSuccess) return kFailure;
    const bool vppAtVcc = IsGangRecord() || Algo() == kAlgoSinglePulse;
    if (vppAtVcc) HwFunc.VppOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kRegMode, kModeAutoRead);
    HwFunc.SelSocket(SocketOf(OpState.SocketNo));
    HwFunc.WrReg(kRegControl, kCtlRead);
    CellReader r;
    r.width = 16;
    // The counter steps the low 16 bits: the whole address goes out for the
    // first word, wherever the range starts, and again at each 64 K-word bank.
    r.SetAddress = SetWhole;
    r.addrBlock = 0x10000;
    r.Issue = [](std::uint32_t) {
        OpState.read_d = ReadWord();
        return kSuccess;
    };
    const int result = WalkRead(DeviceRange(), r, type);
    if (vppAtVcc) HwFunc.VppOnOff(0, 0);
    return result;
}

// ---- Programming ----

// Words that failed all pulses on the eight-socket model, in this run.
int gTolerated = 0;

bool TolerateFailedWord() {
    if (!GangModel() || gTolerated >= kGangTolerance + 1) return false;
    ++gTolerated;
    DbgPrintf("Addr:%X passed over, %d tolerated", OpState.CurAddr, gTolerated);
    return true;
}

void PulseFor(std::uint32_t us, bool enableAll) {
    HwFunc.WrReg(kRegControl, kCtlPulse);
    if (enableAll) HwFunc.SelSocket(kSocketsAll);
    HwFunc.DelayUs(us);
    if (enableAll) HwFunc.SelSocket(kSocketsOff);
}

// The over-program pulse after a word verified in `pulses` pulses.
void OverProgramFor(std::uint32_t pulses, bool enableAll) {
    if (pg.Topwp == 0) return;
    const auto t = static_cast<std::uint32_t>(pg.Topwpm ? static_cast<int>(pulses) * pg.Topwp : pg.Topwp);
    PulseFor(t, enableAll);
}

PulseRow RowOf(bool overProgram) {
    PulseRow row;
    row.count = pg.Retry;
    row.width = 16;
    row.unit = 1;  // OverPgm receives the pulses used
    row.overFactor = overProgram && pg.Topwp != 0 ? 1 : 0;
    // A word that reads back wrong gets all its pulses before it fails or,
    // on the eight-socket model, is passed over, whatever bits it shows.
    row.overPgmEnds = false;
    return row;
}

PulseSteps WordSteps() {
    PulseSteps st;
    st.BatchSetup = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        SetHigh(a);
    };
    st.CellSetup = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        SetData(OpState.pgm_d);
    };
    return st;
}

int ProgramSig() {
    WordSocket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegControl, kCtlIdleSig);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    gTolerated = 0;
    PulseSteps st = WordSteps();
    st.Pulse = [] {
        if (GangModel()) HwFunc.SelSocket(kSocketsAll);
        HwFunc.WrReg(kRegControl, kCtlPulseSig);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        if (GangModel()) HwFunc.SelSocket(kSocketsOff);
        return kSuccess;
    };
    st.AfterPulse = [] {
        HwFunc.WrReg(kRegControl, kCtlVerifySig);
        OpState.read_d = ReadWord();
    };
    PulseRow row = RowOf(false);
    row.passFailed = TolerateFailedWord;
    const int r = PulseProgram(ChipStart, ChipEnd, row, st);
    HwFunc.VppOnOff(0, 0);
    return r;
}

// Reads the word back from every gang socket; read_d is the first value that
// differs from the word, or the word when all agree.
void ReadBackGang() {
    OpState.read_d = OpState.pgm_d;
    for (int n = 0; n <= GangIdx; ++n) {
        HwFunc.SelSocket(SocketOf(n));
        const std::uint32_t v = ReadWord();
        if (v != OpState.pgm_d && OpState.read_d == OpState.pgm_d) OpState.read_d = v;
    }
    HwFunc.SelSocket(kSocketsAll);
}

int ProgramGang() {
    WordSocket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    if (SubAlgo1 == 0) HwFunc.SelSocket(kSocketsAll);
    gTolerated = 0;
    const bool prePulseWait = (CurDev.DevFlags & 0x100) != 0;
    const bool enableAround = GangModel() && SubAlgo1 != 0;
    PulseSteps st = WordSteps();
    st.Pulse = [=] {
        if (prePulseWait) HwFunc.Delay(2);
        PulseFor(static_cast<std::uint32_t>(pg.Tpwp), enableAround);
        return kSuccess;
    };
    st.AfterPulse = [] {
        HwFunc.WrReg(kRegControl, kCtlIdle);
        if (GangModel() && SubAlgo1 == 0)
            ReadBackGang();
        else
            OpState.read_d = ReadWord();
    };
    st.OverPgm = [=](std::uint32_t pulses) {
        OverProgramFor(pulses, enableAround);
        HwFunc.WrReg(kRegControl, kCtlIdle);
    };
    PulseRow row = RowOf(true);
    row.passFailed = TolerateFailedWord;
    const int r = PulseProgram(ChipStart, ChipEnd, row, st);
    HwFunc.VppOnOff(0, 0);
    return r;
}

int ProgramVppPulse() {
    WordSocket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    PulseSteps st = WordSteps();
    st.Pulse = [] {
        HwFunc.WrReg(kRegControl, kCtlPulse);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        if (GangModel()) HwFunc.SelSocket(kSocketsAll);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        if (GangModel()) HwFunc.SelSocket(kSocketsOff);
        HwFunc.VppOnOff(0, 0);
        return kSuccess;
    };
    st.AfterPulse = [] {
        HwFunc.WrReg(kRegControl, kCtlIdle);
        HwFunc.SelSocket(kSocketsAll);
        OpState.read_d = ReadWord();
        HwFunc.SelSocket(kSocketsOff);
    };
    st.OverPgm = [](std::uint32_t pulses) {
        if (pg.Topwp == 0) return;
        HwFunc.WrReg(kRegControl, kCtlPulse);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        if (GangModel()) HwFunc.SelSocket(kSocketsAll);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Topwpm ? static_cast<int>(pulses) * pg.Topwp : pg.Topwp));
        if (GangModel()) HwFunc.SelSocket(kSocketsOff);
        HwFunc.VppOnOff(0, 0);
        HwFunc.WrReg(kRegControl, kCtlIdle);
    };
    return PulseProgram(ChipStart, ChipEnd, RowOf(true), st);
}

int ProgramSinglePulse() {
    WordSocket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;
    w.SetAddress = SetWhole;
    w.addrBlock = 0x100;
    w.Cell = [](std::uint32_t a) {
        HwFunc.WrReg(kRegAddr0, static_cast<int>(a & 0xFF));
        HwFunc.WrReg(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        SetData(OpState.pgm_d);
        HwFunc.WrReg(kRegControl, kCtlPulse);
        HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.WrReg(kRegControl, kCtlIdle);
        return kSuccess;
    };
    const int r = WalkProgram(DeviceRange(), w);
    HwFunc.VppOnOff(0, 0);
    return r;
}

// ---- Erase (records 3 and 4) ----

// The walk stays at an address, one pulse at a time, until it reads blank or
// the run's pulse budget is spent.
int EraseEntry() {
    WordSocket s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    const bool pins40 = PackagePins() == 40;
    const int eraPin = pins40 ? 35 : 37;
    HwFunc.VppOnOff(1, static_cast<int>(kEraseLevel));
    HwFunc.SetLevel(pins40 ? 1 : 2, static_cast<int>(kEraseLevel));
    HwFunc.Delay(50);
    if (SubAlgo1 == 0) HwFunc.SelSocket(kSocketsAll);
    // The erase pulse is the program pulse: on the eight-socket model with
    // the sockets left deselected it enables them all for its length.
    const bool enableAround = GangModel() && SubAlgo1 != 0;
    int pulses = 0;
    auto blank = [](std::uint32_t a) {
        SetWhole(a);
        HwFunc.WrReg(kRegControl, kCtlIdle);
        return ReadWord() == 0xFFFF;
    };
    const int r = WalkAddresses(DeviceRange(), 1, [&](std::uint32_t a) {
        OpState.CurAddr = a;
        while (!blank(a)) {
            if (pulses >= kErasePulses) return kFailure;
            HwFunc.WrReg(kRegAddr0, 0);
            HwFunc.VppPin(eraPin, 1);
            PulseFor(kErasePulseUs, enableAround);
            HwFunc.WrReg(kRegControl, kCtlIdle);
            HwFunc.VppPin(eraPin, 0);
            ++pulses;
            DbgPrintf("EraEprom16() pulse:%d Addr:%X", pulses, a);
        }
        return kSuccess;
    });
    HwFunc.VppOnOff(0, 0);
    return r;
}

// ---- Signature (record 75) ----

int ReadIdEntry() {
    WordSocket s;
    if (s.Open(2) != kSuccess) return kFailure;
    const int a9 = !GangModel() && PackagePins() == 44 ? 44 : 43;
    HwFunc.VppOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kRegMode, kModeSetup);
    HwFunc.SetLevel(a9 % 2 ? 1 : 2, kIdLevel);
    HwFunc.VppPin(a9, 1);
    HwFunc.SelSocket(SocketOf(0));
    HwFunc.WrReg(kRegAddr1, 0);
    HwFunc.WrReg(kRegAddr2, 0);
    HwFunc.WrReg(kRegAddr0, 0);
    HwFunc.WrReg(kRegControl, kCtlRead);
    IdRd = static_cast<int>(ReadWord());
    HwFunc.WrReg(kRegAddr0, 1);
    IdRd2 = static_cast<int>(ReadWord());
    HwFunc.VppPin(a9, 0);
    HwFunc.SetLevel(a9 % 2 ? 1 : 2, kRestLevel);
    HwFunc.VppOnOff(0, 0);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// ---- The records' entries ----

int IdEprom16_75() { return ReadIdEntry(); }
int RdEprom16_75(int type) { return ReadEntry(type); }
int PgmEprom16_75() { return ProgramSig(); }
int RdEprom16_3(int type) { return ReadEntry(type); }
int PgmEprom16_3() { return ProgramGang(); }
int EraEprom16_3() { return EraseEntry(); }
int RdEprom16_69(int type) { return ReadEntry(type); }
int PgmEprom16_69() { return ProgramVppPulse(); }
int RdEprom16_84(int type) { return ReadEntry(type); }
int PgmEprom16_84() { return ProgramSinglePulse(); }

struct WordRecord {
    int algo;
    int (*readId)();
    int (*read)(int);
    int (*program)();
    int (*erase)();
};
// Records 3 and 4 hold the same entries.
constexpr WordRecord kWordRecords[] = {
    {kAlgoSig, IdEprom16_75, RdEprom16_75, PgmEprom16_75, nullptr},
    {kAlgoGang, nullptr, RdEprom16_3, PgmEprom16_3, EraEprom16_3},
    {kAlgoGangTwin, nullptr, RdEprom16_3, PgmEprom16_3, EraEprom16_3},
    {kAlgoVppPulse, nullptr, RdEprom16_69, PgmEprom16_69, nullptr},
    {kAlgoSinglePulse, nullptr, RdEprom16_84, PgmEprom16_84, nullptr},
};

}  // namespace

void RegisterEprom27xx0Word() {
    for (const WordRecord& w : kWordRecords) {
        AlgoRecord r;
        r.Group = 0;
        if (w.readId) r.ReadId = w.readId;
        r.Read = w.read;
        r.Program = w.program;
        if (w.erase) r.Erase = w.erase;
        AddAlgoRecord(AlgoTableId::Main, w.algo, r);
    }
}

}  // namespace fennick
