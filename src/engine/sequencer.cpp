#include "engine/sequencer.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/model1_gaps.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/own_address.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/pin_latch.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/port_io.h"
#include "platform/usb_port.h"

namespace fennick {

int RunOpCode = -1;
std::uint8_t RunStepNo = 0;
std::uint8_t RunAutoStepsDone = 0;

namespace {

constexpr int kMsgDemoMode = 274;
constexpr int kMsgUserBreak = 182;
constexpr int kMsgSecuredOrWrong = 207;
constexpr int kMsgWrongId = 208;
constexpr int kMsgSignature = 209;
constexpr int kMsgAbort = 198;

constexpr int kKindWordMcu = kKindMcu;
constexpr int kModelGang8 = 3;
constexpr int kUsbSettleMs = 100;
constexpr int kVectorSettleMs = 1000;
constexpr int kMaxVectorPins = 48;
constexpr int kUsbPage = 256;

constexpr int kGangStepStart = 0x810000;
constexpr int kGangRunEnd = 0x80000;
constexpr int kGangIdMismatch = 0x90004;

// Model-0 socket LEDs and the model-3 LED latch.
constexpr int kModel0LedGroup = 30;
constexpr int kGang8LatchCtrl = 15;
constexpr int kGang8LedReg = 31;

using Clock = std::chrono::steady_clock;

float SecondsSince(Clock::time_point start) { return std::chrono::duration<float>(Clock::now() - start).count(); }

void Beep(int result) {
    if (Svc().BeepResult) Svc().BeepResult(result);
}

void ShowInfo() {
    if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();
}

bool IsEmptyOp(const std::function<int()>& op) {
    auto* target = op.target<int (*)()>();
    return !op || (target && *target == &OpNotAvail);
}

int AlgoNo() { return static_cast<int>(CurDev.Algo); }

bool AlgoIn(std::initializer_list<int> list) {
    for (int a : list)
        if (a == AlgoNo()) return true;
    return false;
}

bool KeepsPowerBetweenSteps() { return HwModel == kModelGang8 && (CurDev.Adt3No == 5 || CurDev.Adt3No == 7); }

// Devices that may come secured: an erase or auto run does not compare their
// identifiers.
bool MayBeSecured() { return AlgoIn({105, 106, 108, 122, 196}); }

// The buffer range of the device, kept while the checksum read-back reads the
// device into the buffer: the user's data (a serial number just counted up,
// say) must come back as it was.
class BufferKeeper {
public:
    bool Save() {
        if (BufEnd < BufStart || FlushBufWindow() != 1) return false;
        try {
            bytes_.resize(static_cast<std::size_t>(BufEnd - BufStart) + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return Walk([](std::uint8_t* window, std::uint8_t* kept, std::size_t n) { std::memcpy(kept, window, n); });
    }
    bool Restore() {
        const bool ok =
            Walk([](std::uint8_t* window, std::uint8_t* kept, std::size_t n) { std::memcpy(window, kept, n); });
        return ok && FlushBufWindow() == 1;
    }

private:
    template <typename Copy>
    bool Walk(Copy copy) {
        std::uint64_t at = BufStart;
        while (at <= BufEnd) {
            if (SetBufPage(static_cast<std::uint32_t>(at)) != 1) return false;
            const std::uint64_t pageEnd = (at | 0xFFFF);
            const std::uint64_t last = std::min<std::uint64_t>(pageEnd, BufEnd);
            const auto n = static_cast<std::size_t>(last - at + 1);
            copy(Buffer8 + (at & 0xFFFF), bytes_.data() + (at - BufStart), n);
            // The window is written back when the next page is selected.
            at = last + 1;
        }
        return true;
    }

    std::vector<std::uint8_t> bytes_;
};

int RunProgramChain(int& logMark) {
    int result = 1;
    logMark = LogLineCount();
    if (svEraseBeforePgm.Get()) result = OpErase(logMark);
    ++RunStepNo;
    if (result != 1) return result;
    logMark = LogLineCount();
    if (svBlankBeforePgm.Get()) result = OpBlankCheck(logMark);
    ++RunStepNo;
    if (result != 1) return result;
    logMark = LogLineCount();
    result = OpProgram(logMark);
    if (result == 1 && svVfyAfterPgm.Get()) {
        logMark = LogLineCount();
        result = OpVerify(logMark);
    }
    return result;
}

int RunReadChain(int& logMark) {
    logMark = LogLineCount();
    int result = OpRead(logMark, kRdStore, 1);
    if (result != 1) return result;
    ++RunStepNo;
    if (svVfyAfterRd.Get()) {
        logMark = LogLineCount();
        result = OpVerify(logMark);
    }
    return result;
}

int VectorTestSlot(int& result) {
    if (DevType != kKindFuseMap || !Svc().HasVectors || !Svc().HasVectors()) return 0;
    if (PinInfo(CurDev.PinStyle).PinCount > kMaxVectorPins) return 1;  // ends the chain
    HwFunc.DelayMs(kVectorSettleMs);
    if (!Svc().VectorTest) {
        LogLine(NotAvailableText("Vector test"));
        result = kNotAvailable;
    } else {
        result = RunAlgoStep([] {
            int failLine = 0;
            return Svc().VectorTest(svVectorVcc.Get(), failLine);
        });
    }
    return 0;
}

int RunAutoChain(int& logMark) {
    struct Slot {
        std::uint16_t bit;
        int gangCode;
    };
    static constexpr Slot kSlots[] = {{kAutoErase, kCmdErase},       {kAutoBlank, kCmdBlankCheck},
                                      {kAutoProgram, kCmdProgram},   {kAutoVerify, kCmdVerify},
                                      {kAutoSecurity, kCmdSecurity}, {kAutoVectorTest, kCmdVectorTest}};
    const std::uint16_t mask = AutoMask.Get();
    int result = 1;
    for (const Slot& slot : kSlots) {
        if (mask & slot.bit) {
            const auto start = Clock::now();
            PostGangMsg(kGangStepStart | slot.gangCode);
            logMark = LogLineCount();
            switch (slot.gangCode) {
                case kCmdErase:
                    result = OpErase(logMark);
                    break;
                case kCmdBlankCheck:
                    result = OpBlankCheck(logMark);
                    break;
                case kCmdProgram:
                    result = OpProgram(logMark);
                    break;
                case kCmdVerify:
                    result = OpVerify(logMark);
                    break;
                case kCmdSecurity:
                    result = OpSecurity(logMark, 0);
                    break;
                default:
                    if (VectorTestSlot(result) != 0) return result;
                    break;
            }
            if (result == 1 && slot.gangCode != kCmdVectorTest) ShowOpTime(SecondsSince(start), true);
            if (result != 1) return result;
            ++RunAutoStepsDone;
        }
        ++RunStepNo;
    }
    return result;
}

int RunChain(int& logMark, int opCode) {
    switch (opCode) {
        case kCmdBlankCheck:
            logMark = LogLineCount();
            return OpBlankCheck(logMark);
        case kCmdProgram:
            return RunProgramChain(logMark);
        case kCmdRead:
            return RunReadChain(logMark);
        case kCmdVerify:
            logMark = LogLineCount();
            return OpVerify(logMark);
        case kCmdCompare:
            logMark = LogLineCount();
            return OpCompare(logMark);
        case kCmdErase:
            logMark = LogLineCount();
            return OpErase(logMark);
        case kCmdSecurity:
            logMark = LogLineCount();
            return OpSecurity(logMark, 1);
        case kCmdEncrypt:
            logMark = LogLineCount();
            return OpEncrypt(logMark);
        case kCmdAuto:
            return RunAutoChain(logMark);
        case kCmdMemTest:
            logMark = LogLineCount();
            return OpMemTest(logMark);
        default:
            return 1;
    }
}

void ShowBufferChecksum() {
    SetBufPage(0);
    CalcChecksum(BufStart, BufEnd);
    ShowInfo();
    ShowChecksums(2);
}

void CountRun(int opCode, int result, float seconds) {
    if (opCode != kCmdProgram && opCode != kCmdAuto) return;
    const int n = SocketCount();
    if (result == 1) {
        // A run too short for the clock counts as one millisecond.
        const float s = std::max(seconds, 0.001f);
        Counters.DeviceHour = static_cast<int>(3600.0f / s * static_cast<float>(n));
        Counters.Success += n;
        if (DevType != kKindFuseMap && Svc().CalcAutoIncSerial) Svc().CalcAutoIncSerial();
    } else {
        Counters.Failure += n;
    }
    Counters.Total += n;
    if (Svc().ShowCounters) Svc().ShowCounters();
    ShowInfo();
}

bool WantsChecksumAfter() {
    if (!svChecksumDevAfterAuto.Get()) return false;
    auto writes = [](int code) { return code == kCmdProgram || code == kCmdVerify || code == kCmdSecurity; };
    return writes(CurOp) || (CurOp == kCmdAuto && writes(OpType));
}

// The device read back into the buffer for its checksum, after a good run;
// the buffer is then given back as it was.
int ChecksumAfterRun(int& logMark, int result) {
    if (result != 1 || !WantsChecksumAfter()) return result;
    LogLine("Calculating checksum...");
    const int keptType = OpType;
    BufferKeeper keeper;
    if (!keeper.Save()) {
        LogLine("The buffer cannot be kept for the device checksum.");
        return -1;
    }
    // The run's per-socket results stay what the LEDs and a gang parent show.
    const auto keptResults = OpState.OpResult;
    int readResult;
    {
        PowerScope power;
        readResult = OpRead(logMark, kRdStore, 0);
    }
    OpType = keptType;
    if (readResult == 1) OpState.OpResult = keptResults;
    if (readResult == 1) ShowBufferChecksum();
    if (!keeper.Restore()) {
        LogMsgNo(308);
        return -1;
    }
    SetBufPage(0);
    return readResult;
}

int LogicDownload() {
    const bool need = HwModel == 1 || CurLogic != static_cast<int>(CurDev.DownNo);
    if (need && HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)) != 1) {
        CurLogic = -1;  // whatever the programmer holds now, it is not this
        return -1;
    }
    if (Svc().GangAdapterCfgLoad) Svc().GangAdapterCfgLoad();
    return 1;
}

int RunSteps(int& logMark, int opCode) {
    if (PreOpCheck(logMark) != 1) return -1;
    // Nothing is known yet of the chip in the socket.
    SocketChip::Clear();
    // The programmer answers: a failure of an earlier run is no failure of this one.
    ClearLinkFailure();
    PowerScope power;

    if (HwModel != 1 && HwModel != 2 && HwModel != 3 && svInsertTest.Get() && GangIdx == 0 && !DemoMode) {
        const int r = Svc().InsertTest ? Svc().InsertTest() : 1;
        if (r != 1) return r;  // the power scope resets the programmer
    }
    if (LogicDownload() != 1) return -1;
    const int id = OpIdCheck(logMark);
    if (id != 1) return id;
    if (LptDirect == 0) HwFunc.DelayMs(kUsbSettleMs);

    RunOnceFlag = 0;
    AbortReq = 0;
    const auto start = Clock::now();
    logMark = LogLineCount();
    RunOpCode = opCode;

    int result;
    try {
        result = RunChain(logMark, opCode);
    } catch (const std::exception& e) {
        LogPrintfRed("%s", e.what());
        result = -1;
    }

    power.Off();
    // The chip may be changed once the run is over.
    SocketChip::Clear();
    // A lost power-down may have left the socket powered: the run is no success.
    if (result == 1 && HwLinkFailed()) {
        LogLine("The link to the programmer failed.");
        result = -1;
    }

    if (result == 1) {
        ShowProgressAddr(100, ChipEnd);
        ShowProgressBar(100);
    } else if (result == -1) {
        if (GangIdx == 0) ReportFailAddr(logMark, opCode);
        if (SerialRemote == 1) Beep(-1);
    } else if (result == kUserBreak) {
        ClearOpResults();
        LogMsgNo(kMsgUserBreak);
    }

    const float seconds = SecondsSince(start);
    ShowOpTime(seconds, false);
    CountRun(opCode, result, seconds);
    if (opCode == kCmdRead) ShowBufferChecksum();
    HwFunc.Delay(1);
    return ChecksumAfterRun(logMark, result);
}

}  // namespace

int PreOpCheck(int&) {
    if (!Svc().ConnectProgrammer) {
        LogLine(NotAvailableText("Programmer connection"));
        return -1;
    }
    if (Svc().ConnectProgrammer(kConnectCheck) == -1) return -1;
    if (HwModel != 0) return 1;
    RdAdapterId();
    if (GangIdx == 0) return 1;
    if ((CurDev.Option & 0x30) == 0) {
        LogGangUnsupported();
        Beep(-1);
        return -1;
    }
    if (AdapterBits == 1) return 1;
    LogLine("Change Adaper to YV-A32G8.");
    Beep(-1);
    return -1;
}

int OpIdCheck(int& logMark) {
    const bool always = AlgoIn({364, 30, 34, 96});
    if (!always) {
        if (IsEmptyOp(CurAlgoOps.ReadId)) return 1;
        if (pg.MfgId == 0 && pg.DevId == 0) return 1;
        if (!svIdCheck.Get() && DevType != kKindWordMcu) return 1;
    }
    if (AlgoIn({30, 34}) && LptDirect == 1) return 1;
    // Record 466 reads 16-bit identifier halves from a fuse-map device: its
    // members differ above the low byte.
    const int mask = (CurDev.DataWidth <= 8 && !AlgoIn({329, 560, 466})) ? 0xFF : 0xFFFF;

    InitOpState(logMark);
    int read;
    if (KeepsPowerBetweenSteps()) {
        read = RunAlgoStep(CurAlgoOps.ReadId);
    } else {
        PowerScope power;
        read = RunAlgoStep(CurAlgoOps.ReadId);
    }
    // Identifiers of a read whose transfers were lost are not the chip's.
    if (HwLinkFailed()) return -1;
    // A record that refuses this programmer read nothing: the operation is not
    // available, whatever the identifiers still hold.
    if (read == kNotAvailable) return kNotAvailable;
    if (MayBeSecured() && (CurOp == kCmdErase || CurOp == kCmdAuto)) return 1;
    if ((IdRd & mask) == (pg.MfgId & mask) && (IdRd2 & mask) == (pg.DevId & mask)) return 1;

    LogMsgNo(MayBeSecured() ? kMsgSecuredOrWrong : kMsgWrongId);
    PostGangMsg(kGangIdMismatch);
    const std::string question = FormatTemp("%s\n\n%s", MsgText(kMsgSignature), MsgText(kMsgAbort));
    if (AskYesNo(question) != 1) return 1;
    Beep(-1);
    return -1;  // the sequencer's power scope resets the programmer
}

void ReportFailAddr(int&, int opCode) {
    if (FailRptOff || AlgoIn({143, 329, 346, 457, 509})) return;
    const auto& s = OpState;
    if (DevType == kKindFuseMap) {
        LogPrintfCourier(" Fail address:%lu(%lXh)", static_cast<unsigned long>(s.FailAddr),
                         static_cast<unsigned long>(s.FailAddr));
        return;
    }
    if (opCode != kCmdBlankCheck && opCode != kCmdProgram && opCode != kCmdVerify) return;
    // The cell's place in the device: cells passed since the step's first
    // cell, over the cells' stride. A blank check steps by one, also the one
    // that a program run makes before programming.
    const std::int64_t first = BufStartCell();
    const std::int64_t passed = static_cast<std::int64_t>(s.BankNo) * s.BankSize + s.Cur - first;
    const bool blankStep = opCode == kCmdBlankCheck || OpType == kRdBlank;
    const int stride = blankStep ? 1 : std::max(s.BuffInc, 1);
    const auto cell = static_cast<unsigned long>(static_cast<std::int64_t>(BufPage) * s.BankSize + s.Cur);
    // A failure that no cell caused (a transfer lost once the walk had passed
    // the last cell, or before it reached the first) leaves the walk outside
    // the range: there is no failing cell to name. A cell of an area behind
    // the range that read wrong (a PIC's data EEPROM behind program memory)
    // is named all the same, by its own place: the buffer cell that holds it,
    // which the device range does not move.
    // A record that keeps each cell at its own address (the loader
    // families) names it by that place as well.
    const bool cellReadWrong =
        s.CellsBehindRange && s.MismatchAt == static_cast<std::int64_t>(s.BankNo) * s.BankSize + s.Cur;
    const auto chip = cellReadWrong || CellsAtOwnAddress()
                          ? cell
                          : static_cast<unsigned long>(static_cast<std::int64_t>(ChipStart) + passed / stride);
    const int width = CurDev.DataWidth;
    if (!cellReadWrong && (chip < ChipStart || chip > ChipEnd)) return;

    if (opCode == kCmdBlankCheck) {
        if (width <= 8) {
            LogPrintf(" Chip addr:%07lXh  data:%02Xh", chip, s.read_d & 0xFF);
        } else if (width <= 16) {
            LogPrintf(" Chip addr:%07lXh  data:%04Xh", chip, s.read_d & 0xFFFF);
        } else {
            LogPrintf(" Chip addr:%07lXh  data:%08Xh", chip, s.read_d);
        }
        return;
    }
    if (width <= 8) {
        LogPrintf("  Chip addr:%07lXh  data:%02Xh", chip, s.read_d & 0xFF);
        LogPrintf("Buffer addr:%07lXh  data:%02Xh", cell, s.pgm_d & 0xFF);
    } else if (width <= 16) {
        LogPrintf("  Chip addr:%07lXh  data:%04Xh", chip, s.read_d & 0xFFFF);
        LogPrintf("Buffer addr:%07lXh  data:%04Xh", cell * 2, s.pgm_d & 0xFFFF);
    } else {
        LogPrintf("  Chip addr:%07lXh  data:%08Xh", chip, s.read_d);
        LogPrintf("Buffer addr:%07lXh  data:%08Xh", cell * 4, s.pgm_d);
    }
}

void ShowOpTime(float seconds, bool stepLine) {
    if (!stepLine) {
        LogPrintf("--------------------------------> %3.2f Sec.", seconds);
        return;
    }
    const char* format = nullptr;
    switch (OpType) {
        case 0:
            format = "BLANK CHECK : %3.2f Sec.";
            break;
        case 1:
            format = "PROGRAM     : %3.2f Sec.";
            break;
        case 2:
            format = "READ        : %3.2f Sec.";
            break;
        case 3:
            format = "VERIFY      : %3.2f Sec.";
            break;
        case 5:
            format = "ERASE       : %3.2f Sec.";
            break;
        default:
            return;
    }
    DbgPrintf(format, seconds);
}

void ShowResultLeds(int&, int result) {
    const auto led = [](int r) {
        if (Svc().ResultLed) {
            Svc().ResultLed(r);
        } else {
            HwFunc.ResultLed(r);
        }
    };
    if (HwModel == 0) {
        if (AdapterBits == 0) {
            if (result == 1) led(1);
            return;
        }
        for (int i = 0; i < SocketCount(); ++i)
            if (OpState.OpResult[static_cast<std::size_t>(i)] == 1) HwFunc.CSout(kModel0LedGroup, i, 1);
    } else if (HwModel == kModelGang8) {
        int mask = 0;
        for (int i = 0; i < SocketCount(); ++i)
            if (OpState.OpResult[static_cast<std::size_t>(i)] == 1) mask |= 1 << i;
        const int shadow = PinLatch[kGang8LatchCtrl];
        HwFunc.WrReg(kGang8LatchCtrl, shadow | 0x80);
        HwFunc.WrReg(kGang8LedReg, mask);
        HwFunc.WrReg(kGang8LatchCtrl, shadow & 0x7F);
    } else if (HwModel >= 4 && HwModel <= 9) {
        led(result == 1 ? 1 : -1);
    }
}

namespace {

// A device row whose values could not be checked against the data sheet is
// for the simulated programmer: a real one is refused before anything is sent.
bool MayRunOnThisProgrammer() {
    // Refused before anything is switched on: run anyway, the part would sit
    // with a pin unpowered or a supply on the wrong pin.
    if (HwModel == 1) {
        if (const char* why = Model1Refusal(CurDev.Algo, CurDev.PinStyle)) {
            LogPrintfRed("%s cannot be served by this programmer: %s.", CurDevName, why);
            return false;
        }
    }
    if (!IsUnconfirmedDevice(CurDevEntry)) return true;
    const bool real = IsParallelModel(HwModel) ? ThePortIo().IsReal() : TheUsbPort().IsReal();
    if (!real) return true;
    LogPrintfRed("%s is an unconfirmed device row: its values are not checked against the data sheet, so it runs "
                 "on the simulated programmer only.",
                 CurDevName);
    return false;
}

}  // namespace

int RunOp(int& logMark, int opCode) {
    RunStepNo = 0;
    RunAutoStepsDone = 0;
    OpState.SigMismatchOk = false;  // asked again in every command
    if (DemoMode) {
        LogPrintfRed("%s!", MsgText(kMsgDemoMode));
        return -1;
    }
    if (!MayRunOnThisProgrammer()) return -1;
    const bool usb = LptDirect == 0;
    if (usb && Svc().EnableStartKeyTimer) Svc().EnableStartKeyTimer(false);
    CurOp = opCode;
    USB_Func.ReadFunc = nullptr;
    USB_Func.OverPgm = nullptr;
    USB_Func.VfyPage = kUsbPage;
    USB_Func.PgmPage = kUsbPage;

    int result;
    try {
        result = RunSteps(logMark, opCode);
    } catch (const std::exception& e) {
        LogPrintfRed("%s", e.what());
        result = -1;
    }

    ShowResultLeds(logMark, result);
    if (usb) {
        if (USB_Func.Close) USB_Func.Close();
        if (Svc().EnableStartKeyTimer) Svc().EnableStartKeyTimer(true);
    }
    PostGangMsg(kGangRunEnd | (result & 0xFFFF));
    CurOp = -1;
    LastResult = result;
    SetBufPage(0);
    Beep(result);
    return result;
}

void RegisterEngineServices() {
    auto& s = Svc();
    s.RunOp = [](int& logMark, int opCode) { return RunOp(logMark, opCode); };
    s.PreOpCheck = [] {
        int mark = LogLineCount();
        return PreOpCheck(mark);
    };
    s.InitOpState = [] { InitOpState(); };
    OpIn().AddrMod = &OpState.AddrMod;

    // The buffer's page step keeps the cell inside the new window.
    BufHooks().OnNextBufPage = [] {
        OpState.Cur %= std::max(OpState.BankSize, 1);
        ++OpState.BankNo;
    };
    SetDirectDataSteps(BlkRdVfy8, BlkRdVfy16);
    auto& link = UsbDataSteps();
    link.CurAddr = [] { return OpState.CurAddr; };
    link.AddrMod = [] { return OpState.AddrMod; };
    link.SetReadD = [](std::uint32_t v) { OpState.read_d = v; };
    link.SetCur = [](std::int32_t c) { OpState.Cur = c; };
    link.Step8 = BlkRdVfy8;
    link.Step16 = BlkRdVfy16;
}

void ResetSequencer() {
    RunOpCode = -1;
    RunStepNo = 0;
    RunAutoStepsDone = 0;
    ResetOpState();
    ClearEncryptRoutines();
}

}  // namespace fennick
