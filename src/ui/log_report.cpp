#include "ui/log_report.h"

#include <ctime>

#include "buffer/checksums.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "ui/commands.h"
#include "ui/file_commands.h"

namespace fennick {

namespace {

constexpr int kMsgFileSaving = 176;
constexpr const char* kDashes = "------------------------------------------------";
constexpr const char* kLogFilter = "Log File(*.txt)|*.txt";

// Auto steps in report order, by their mask bits.
struct AutoStep {
    const char* name;
    std::uint16_t bit;
};
constexpr AutoStep kAutoSteps[] = {
    {"Erase", 0x20}, {"Blank", 0x01}, {"Program", 0x02}, {"Verify", 0x08}, {"Security", 0x40},
};

struct ConfigLine {
    const char* name;
    SvField<std::uint8_t> option;
};
constexpr ConfigLine kConfigLines[] = {
    {"Buffer Clear Before File Loading", svBufClearBeforeLoad},
    {"Erase Before Programming", svEraseBeforePgm},
    {"Blank Check Before Programming", svBlankBeforePgm},
    {"Verify After Reading", svVfyAfterRd},
    {"Verify After Programming", svVfyAfterPgm},
    {"Byte Order Swapping", svByteSwap},
    {"Device Insert Test", svInsertTest},
    {"Device Id Check", svIdCheck},
    {"Sound", svSound},
};

ReportDeviceFn deviceSource;
LogLinesFn logLines;

const char* Mark(bool on) { return on ? "[O]" : "[X]"; }

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string Unknown() { return NotAvailableText("Device names"); }

}  // namespace

void SetReportDeviceSource(ReportDeviceFn fn) { deviceSource = std::move(fn); }
void SetLogLinesSource(LogLinesFn fn) { logLines = std::move(fn); }

std::vector<std::string> ReportLines(const std::string& dateText) {
    ReportDevice dev;
    if (deviceSource) {
        dev = deviceSource();
    } else {
        dev.product = dev.maker = dev.name = dev.packageKind = Unknown();
    }
    std::uint32_t sum = ChkSumValue;
    if (!svChecksum32.Get()) sum &= 0xFFFF;
    std::uint16_t mask = SvField<std::uint16_t>{AutoMaskOffset(HwModel)}.Get();

    std::vector<std::string> l;
    l.push_back(kDashes);
    l.push_back(fmt::sprintf("Log Date : %s", dateText));
    l.push_back("---  Product info  ---");
    l.push_back(fmt::sprintf(" Product            : %s", dev.product));
    l.push_back(fmt::sprintf(" Fennick version : %s", kVersionText));
    l.push_back("---  Device info  ---");
    l.push_back(fmt::sprintf(" Manufacturer : %s", dev.maker));
    l.push_back(fmt::sprintf(" Device Name  : %s", dev.name));
    if (dev.kind == 1)
        l.push_back(fmt::sprintf(" Organization : %d bit", dev.size));
    else
        l.push_back(fmt::sprintf(" Organization : %Xh x %d bit", dev.size, dev.dataWidth));
    l.push_back(fmt::sprintf(" Package      : %s %d", dev.packageKind, dev.pinCount));
    l.push_back(fmt::sprintf(" AdapterName  : %s", dev.adapter.empty() ? std::string("None") : dev.adapter));
    l.push_back("---  Counter  ---");
    l.push_back(fmt::sprintf(" Total   : %d", Counters.Total));
    l.push_back(fmt::sprintf(" Success : %d", Counters.Success));
    l.push_back(fmt::sprintf(" Failure : %d", Counters.Failure));
    l.push_back("---  Checksum  ---");
    l.push_back(fmt::sprintf(" Checksum : %Xh", sum));
    l.push_back(fmt::sprintf("---  Auto option: %x  ---", mask));
    for (const auto& s : kAutoSteps) l.push_back(fmt::sprintf(" %s %s", s.name, Mark(mask & s.bit)));
    l.push_back("---  Config option  ---");
    for (const auto& c : kConfigLines) l.push_back(fmt::sprintf(" %s %s", c.name, Mark(c.option.Get() != 0)));
    l.push_back(kDashes);
    return l;
}

std::vector<std::string> LogReport() {
    auto lines = ReportLines(Now());
    for (const auto& line : lines) LogLine(line);
    return lines;
}

bool SaveTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    IoError err;
    if (WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &err))
        return true;
    Ui().ShowMessage(fmt::sprintf("The log could not be saved.\n%s", err.text), AppTitle, BoxIcon::Error);
    return false;
}

namespace {

std::optional<FileDialogChoice> AskLogFile(const char* title) {
    return AskFileName({true, title, kLogFilter, 1, "txt"});
}

}  // namespace

void SmLogSaveClick() {
    // The report stays in the log even when the dialog is cancelled.
    auto report = LogReport();
    auto choice = AskLogFile("SaveLog");
    if (!choice) return;
    LogMsgNo(kMsgFileSaving);
    // From "Log Date" through the closing dashes.
    SaveTextLines(choice->path, std::vector<std::string>(report.begin() + 1, report.end()));
}

void SmAllMessageSaveClick() {
    auto choice = AskLogFile("SaveAllMessage");
    if (!choice) return;
    LogMsgNo(kMsgFileSaving);
    if (!logLines) {
        LogPrintf("-%s", NotAvailableText("Main log text"));
        return;
    }
    SaveTextLines(choice->path, logLines());
}

void RegisterLogCommands() {
    RegisterCommand("SmLogSave", SmLogSaveClick);
    RegisterCommand("SmAllMessageSave", SmAllMessageSaveClick);
}

}  // namespace fennick
