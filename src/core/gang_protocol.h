// The orders and reports between the gang window and its children: each is a
// code and a 16-bit value packed into one lParam (code in bits 16 to 23), with
// the socket number in the low byte of wParam. The texts a report puts in a
// socket's step label are here too.
#pragma once

#include <cstdint>
#include <string>

namespace fennick {

namespace gang {
// Gang window to child.
inline constexpr int kSetMask = 0x01;
inline constexpr int kSetProgrammer = 0x02;
inline constexpr int kRun = 0x03;
inline constexpr int kClose = 0x04;
inline constexpr int kHide = 0x05;
inline constexpr int kMoveLeft = 0x06;
inline constexpr int kMoveTop = 0x07;
inline constexpr int kGangHandle = 0x0A;
// Child to gang window.
inline constexpr int kRunEnd = 0x08;
inline constexpr int kInsertion = 0x09;
inline constexpr int kProgress = 0x80;
inline constexpr int kStepStart = 0x81;
inline constexpr int kStepResult = 0x82;
}  // namespace gang

constexpr std::uint32_t GangLParam(int code, int value) {
    return (static_cast<std::uint32_t>(code & 0xFF) << 16) | (static_cast<std::uint32_t>(value) & 0xFFFF);
}
constexpr int GangCode(std::uint32_t lParam) { return static_cast<int>((lParam >> 16) & 0xFF); }
// The value as the signed 16-bit number it was sent as.
constexpr int GangValue(std::uint32_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
constexpr int GangSocketOf(std::uint32_t wParam) { return static_cast<int>(wParam & 0xFF); }

// The gang window's handle travels in two halves: the high one in wParam's
// bits 16 to 31, the low one as the value.
constexpr std::uint32_t GangHandleWParam(int socket, std::uint32_t handle) {
    return (handle & 0xFFFF0000u) | static_cast<std::uint32_t>(socket & 0xFF);
}
constexpr std::uint32_t GangHandleOf(std::uint32_t wParam, std::uint32_t lParam) {
    return (wParam & 0xFFFF0000u) | (lParam & 0xFFFFu);
}

// Step label when a step starts ("" for a code that leaves the label), and
// after it with its result (" ok!" for 1, " error!" for -1, nothing else for
// other results). A memory device secures by protecting.
std::string GangStepStartText(int opCode, bool memoryDevice);
std::string GangStepResultText(int opCode, int result, bool memoryDevice);
// The insertion and identifier failures 1 to 4 ("" for any other value).
std::string GangInsertionText(int value);

}  // namespace fennick
