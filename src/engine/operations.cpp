#include "engine/operations.h"

#include <cstdio>
#include <map>
#include <memory>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "engine/op_state.h"
#include "engine/usb_encrypt_routines.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "platform/file_io.h"

namespace fennick {
namespace {

constexpr int kKindTest = kKindRam;  // memory test devices
constexpr int kModelGang8 = 3;
constexpr int kGangStepResult = 0x820000;

// Message triples: progress, success, failure.
struct StepTexts {
    int progress, ok, error;
};
constexpr StepTexts kBlankTexts{143, 144, 145};
constexpr StepTexts kProgramTexts{146, 147, 148};
constexpr StepTexts kVerifyTexts{149, 150, 151};
constexpr StepTexts kReadTexts{152, 153, 154};
constexpr StepTexts kEncryptTexts{155, 156, 157};
constexpr StepTexts kSecureTexts{158, 159, 160};
constexpr StepTexts kProtectTexts{164, 165, 166};
constexpr StepTexts kEraseTexts{140, 141, 142};
constexpr StepTexts kMemTestTexts{167, 168, 169};
constexpr int kMsgComparing = 161;
constexpr int kMsgCompareError = 163;
constexpr int kMsgCompareCreated = 205;
constexpr int kMsgCompareSee = 206;
constexpr int kMsgCannotOpen = 306;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
// COMPARE.TXT while a data compare runs.
std::unique_ptr<std::FILE, FileCloser> cmpFile;

std::map<int, EncryptRoutine>& UsbEncryptTable() {
    static std::map<int, EncryptRoutine> table;
    return table;
}

std::map<std::pair<int, bool>, EncryptRoutine>& EncryptTable() {
    static std::map<std::pair<int, bool>, EncryptRoutine> table;
    return table;
}

bool Has(std::uint32_t bit) { return (CurDev.OpFlags & bit) != 0; }

// A status line goes to the serial remote panel in its pass or fail colour.
void EchoRemoteStatus(std::string_view text, bool fail) {
    if (SerialRemote != 1) return;
    if (Svc().SerialEchoStatus)
        Svc().SerialEchoStatus(text, fail);
    else if (Svc().SerialEcho)
        Svc().SerialEcho(text);
}

void ProgressDone() {
    ShowProgressAddr(100, ChipEnd);
    ShowProgressBar(100);
}

// The result line of a whole step: the success text over the progress line,
// the failure text as the last line; other results leave the line alone.
void StepResultLine(int logMark, int result, const StepTexts& t, const std::string& prefix = "") {
    if (result == 1) {
        LogSetLine(logMark, "%s%s", prefix, MsgText(t.ok));
    } else if (result == -1) {
        LogSetLineErr(logMark, "%s%s", prefix, MsgText(t.error));
    }
}

// A step that failed only on some gang sockets, the others having finished
// it, fails those alone.
void CopyResultToSockets(int result) {
    const unsigned failed = result == -1 ? OpState.SocketsFailed : 0;
    for (int i = 0; i < SocketCount(); ++i)
        OpState.OpResult[static_cast<std::size_t>(i)] = failed == 0 ? result : ((failed >> i) & 1u) ? -1 : 1;
}

std::string SocketPrefix(int socket) { return GangIdx != 0 ? FormatTemp("Socket%d ", socket + 1) : std::string(); }

bool IsEmpty(const std::function<int()>& routine) {
    auto* target = routine.target<int (*)()>();
    return !routine || (target && *target == &OpNotAvail);
}

bool ReadIsVoid() {
    auto* target = CurAlgoOps.Read.target<int (*)(int)>();
    return !CurAlgoOps.Read || (target && *target == &OpVoid);
}

int CallRead(int type) {
    return RunAlgoStep([type] { return CurAlgoOps.Read(type); });
}

// One socket of a per-socket step: the algorithm's Read with `type`.
int ReadSocket(int socket, int type) {
    InitOpState();
    OpState.SocketNo = socket;
    OpType = type;
    return CallRead(type);
}

// The step's progress line, which its result text will replace. The mark is
// taken here, after InitOpState, whose own lines (a gang child's start
// address) come before it.
void ProgressLine(int& logMark, int msgNo) {
    logMark = LogLineCount();
    LogLine(MsgText(msgNo));
}

}  // namespace

int RunAlgoStep(const std::function<int()>& routine) {
    // A transfer lost since the last step (the power-down between steps) fails
    // this one: what the chip was left in is not known.
    if (HwLinkFailed()) {
        LogLine("The link to the programmer failed.");
        return kFailure;
    }
    const int result = routine ? routine() : 0;
    if (HwLinkFailed() && result != kUserBreak) {
        LogLine("The link to the programmer failed.");
        return kFailure;
    }
    return result;
}

void LogSetLineText(int logMark, std::string_view text) {
    if (logMark >= 0 && logMark < LogLineCount())
        LogSetLineAt(logMark, text);
    else
        LogLineUnechoed(text);
    EchoRemoteStatus(text, false);
}

void LogSetLineErrText(int logMark, std::string_view text) {
    LogRemoveLineAt(logMark);
    LogLineUnechoed(text);
    EchoRemoteStatus(text, true);
}

void LogGangUnsupported() { LogLine("Cannot support Gang Socket!"); }

void PostGangMsg(int code) {
    if (Svc().PostGangStatus) Svc().PostGangStatus(code);
}

void RegisterEncryptRoutine(int algo, bool gangModel, EncryptRoutine routine) {
    EncryptTable()[{algo, gangModel}] = std::move(routine);
}

void RegisterUsbEncryptRoutine(int algo, EncryptRoutine routine) { UsbEncryptTable()[algo] = std::move(routine); }

void ClearEncryptRoutines() {
    EncryptTable().clear();
    UsbEncryptTable().clear();
}

int OpBlankCheck(int& logMark) {
    if (!Has(kOpBlank)) return 1;
    ClearOpResults();
    int overall = 1, last = 1;
    for (int i = 0; i < SocketCount(); ++i) {
        const std::string prefix = SocketPrefix(i);
        if (i > 0) logMark = LogLineCount();  // this socket's own progress line
        LogPrintf("%s%s", prefix, MsgText(kBlankTexts.progress));
        last = ReadSocket(i, kRdBlank);
        OpState.OpResult[static_cast<std::size_t>(i)] = last;
        if (last == 1) {
            ProgressDone();
        } else if (last == -1) {
            overall = -1;
        }
        StepResultLine(logMark, last, kBlankTexts, prefix);
        if (last != 1 && last != -1) break;
    }
    PostGangMsg(kGangStepResult | (overall & 0xFFFF));
    return overall == -1 ? -1 : last;
}

int OpVerify(int& logMark) {
    if (!Has(kOpVerify)) return 1;
    ClearOpResults();
    const bool twoLevels = pg.VccL != pg.VccH;
    int overall = 1, last = 1;
    for (int i = 0; i < SocketCount(); ++i) {
        const std::string prefix = SocketPrefix(i);
        if (i > 0) logMark = LogLineCount();  // this socket's own progress line
        LogPrintf("%s%s", prefix, MsgText(kVerifyTexts.progress));
        int socketResult = 1;
        for (int pass = 0; pass < (twoLevels ? 2 : 1); ++pass) {
            InitOpState();  // resets VCCV: the level is set after it
            OpState.VCCV = pass == 0 ? pg.VccL : pg.VccH;
            OpState.SocketNo = i;
            OpType = kRdVerify;
            const int r = CallRead(kRdVerify);
            if (twoLevels)
                LogPrintf(" %s(%d.%dV) %s", pass == 0 ? "VCCL" : "VCCH", OpState.VCCV / 10, OpState.VCCV % 10,
                          MsgText(r == 1 ? kVerifyTexts.ok : kVerifyTexts.error));
            if (r == -1) {
                socketResult = -1;
            } else if (socketResult != -1) {
                socketResult = r;
            }
            if (r != 1 && r != -1) break;
        }
        last = socketResult;
        OpState.OpResult[static_cast<std::size_t>(i)] = last;
        if (last == 1) {
            ProgressDone();
        } else if (last == -1) {
            overall = -1;
        }
        StepResultLine(logMark, last, kVerifyTexts, prefix);
        if (last != 1 && last != -1) break;
    }
    PostGangMsg(kGangStepResult | (overall & 0xFFFF));
    return overall == -1 ? -1 : last;
}

int OpProgram(int& logMark) {
    if (!Has(kOpProgram) || IsEmpty(CurAlgoOps.Program)) return 1;
    ClearOpResults();
    InitOpState();
    ProgressLine(logMark, kProgramTexts.progress);
    OpType = kCmdProgram;
    const int result = RunAlgoStep(CurAlgoOps.Program);
    CopyResultToSockets(result);
    StepResultLine(logMark, result, kProgramTexts);
    PostGangMsg(kGangStepResult | (result & 0xFFFF));
    return result;
}

int OpMemTest(int& logMark) {
    if (DevType != kKindTest || IsEmpty(CurAlgoOps.Program)) return 1;
    InitOpState();
    ProgressLine(logMark, kMemTestTexts.progress);
    OpType = kCmdMemTest;
    const int result = RunAlgoStep(CurAlgoOps.Program);
    StepResultLine(logMark, result, kMemTestTexts);
    PostGangMsg(kGangStepResult | (result & 0xFFFF));
    return result;
}

int OpErase(int& logMark) {
    if (!Has(kOpErase)) return 1;
    ClearOpResults();
    InitOpState();
    ProgressLine(logMark, kEraseTexts.progress);
    OpType = kCmdErase;
    int result = RunAlgoStep(CurAlgoOps.Erase);
    CopyResultToSockets(result);
    if (result == 1 && OpState.BlankChkAfterEra == 1 && CurOp != kCmdAuto) {
        int quietMark = logMark;
        result = OpRead(quietMark, kRdBlank, 0);
    }
    StepResultLine(logMark, result, kEraseTexts);
    PostGangMsg(kGangStepResult | (result & 0xFFFF));
    return result;
}

int OpSecurity(int& logMark, int ask) {
    if (!Has(kOpSecurity)) return 1;
    if (ask && AskYesNo("Are you sure?") != 1) return kUserBreak;
    ClearOpResults();
    InitOpState();
    const StepTexts& t = DevType == kKindMemory ? kProtectTexts : kSecureTexts;
    ProgressLine(logMark, t.progress);
    OpType = kCmdSecurity;
    int result = RunAlgoStep(CurAlgoOps.Security);
    CopyResultToSockets(result);
    if (result == 1 && OpState.ChkAfterSec == 1) {
        int quietMark = logMark;
        result = OpRead(quietMark, kRdSecured, 0);
    }
    StepResultLine(logMark, result, t);
    PostGangMsg(kGangStepResult | (result & 0xFFFF));
    return result;
}

int OpRead(int& logMark, int type, int messages) {
    if (!Has(kOpRead)) return 1;
    ClearOpResults();
    if (ReadIsVoid()) return 1;
    InitOpState();
    if (messages) ProgressLine(logMark, kReadTexts.progress);
    OpType = kCmdRead;
    const int result = CallRead(type);
    OpState.OpResult[0] = result;
    if (result == 1) {
        ProgressDone();
        if (messages) LogSetLine(logMark, "%s", MsgText(kReadTexts.ok));
    } else if (result == -1 && messages) {
        LogSetLineErr(logMark, "%s", MsgText(kReadTexts.error));
    }
    return result;
}

int OpCompare(int& logMark) {
    if (!Has(kOpCompare)) return 1;
    ClearOpResults();
    InitOpState();
    const std::string path = JoinPath(PerUserFolder(), kCompareFileName);
    cmpFile.reset(std::fopen(path.c_str(), "w+b"));
    if (!cmpFile) {
        LogMsgNo(kMsgCannotOpen);
        return -1;
    }
    std::fputs("Compare file\r\nAddress : (Buffer data)-(Chip data)\r\n", cmpFile.get());
    ProgressLine(logMark, kMsgComparing);
    const int result = CallRead(kRdCompare);
    OpState.OpResult[0] = result;
    RemoveLogLines(1);
    if (std::fflush(cmpFile.get()) != 0) {
        LogMsgNo(kMsgCannotOpen);
        cmpFile.reset();
        return -1;
    }
    if (result == 1) {
        LogMsgNo(kMsgCompareCreated);
        LogMsgNo(kMsgCompareSee);
    } else if (result == -1) {
        LogSetLineErr(logMark, "%s", MsgText(kMsgCompareError));
    }
    cmpFile.reset();
    return result;
}

int WriteCmpLine() {
    const auto& s = OpState;
    if ((s.read_d & s.DataMask) == (s.pgm_d & s.DataMask) || !cmpFile) return 1;
    const auto at = static_cast<unsigned long>(static_cast<std::int64_t>(s.BankNo) * s.BankSize + s.Cur);
    const char* format = CurDev.DataWidth <= 8    ? "%08lXh:(%02X)-(%02X)\r\n"
                         : CurDev.DataWidth <= 16 ? "%08lXh:(%04X)-(%04X)\r\n"
                                                  : "%08lXh:(%08X)-(%08X)\r\n";
    const std::string line = FormatTemp(format, at, s.pgm_d, s.read_d);
    std::fwrite(line.data(), 1, line.size(), cmpFile.get());
    return 1;
}

int OpEncrypt(int& logMark) {
    if (!Has(kOpEncrypt)) return 1;
    ClearOpResults();
    InitOpState();
    ProgressLine(logMark, kEncryptTexts.progress);
    OpType = kCmdEncrypt;
    const auto& table = EncryptTable();
    auto it = table.find({static_cast<int>(CurDev.Algo), HwModel == kModelGang8});
    const auto usbIt = UsbEncryptTable().find(static_cast<int>(CurDev.Algo));
    int result = kNotAvailable;
    if (!LptDirect && usbIt != UsbEncryptTable().end() && usbIt->second) {
        result = RunAlgoStep(usbIt->second);
    } else if (it != table.end() && it->second) {
        result = RunAlgoStep(it->second);
    } else {
        LogLine(NotAvailableText("Encryption"));
    }
    CopyResultToSockets(result);
    StepResultLine(logMark, result, kEncryptTexts);
    return result;
}

}  // namespace fennick
