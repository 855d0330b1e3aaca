// The log report: a fixed-form account of the programmer, the device, the
// counters, the checksum and the options, appended to the main log; and the
// two commands that save the report or the whole log as a text file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fennick {

// The programmer model and the current device as the report names them. The
// names come from the edition and the catalogue's tables; app/ connects the
// source.
struct ReportDevice {
    std::string product;
    std::string maker;
    std::string name;
    int kind = 0;  // 1: fuse map, size in bits
    std::uint32_t size = 0;
    int dataWidth = 8;
    std::string packageKind;
    int pinCount = 0;
    std::string adapter;  // empty: no adapter
};
using ReportDeviceFn = std::function<ReportDevice()>;
void SetReportDeviceSource(ReportDeviceFn fn);

// Every line of the main log, oldest first; the main window connects it.
using LogLinesFn = std::function<std::vector<std::string>()>;
void SetLogLinesSource(LogLinesFn fn);

// The 34 report lines for the given time text ("yyyy-mm-dd hh:nn:ss").
std::vector<std::string> ReportLines(const std::string& dateText);
// Appends the report to the main log, dated now; returns its lines.
std::vector<std::string> LogReport();

// Writes lines as a text file, one a line; a failure is shown in a box.
bool SaveTextLines(const std::string& path, const std::vector<std::string>& lines);

void SmLogSaveClick();
void SmAllMessageSaveClick();
void RegisterLogCommands();

}  // namespace fennick
