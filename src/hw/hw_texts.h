// Message-table texts of the hardware layer, by their numbers in the message
// table. English only until the shared message table serves them.
#pragma once

namespace fennick {

inline constexpr const char* kMsgFindingUsb = "Finding USB device.";                           // 170
inline constexpr const char* kMsgUsb11 = "USB 1.1 connected.";                                 // 171
inline constexpr const char* kMsgUsb20 = "USB 2.0 connected.";                                 // 172
inline constexpr const char* kMsgDone = "Done.";                                               // 175
inline constexpr const char* kMsgFound = "found.";                                             // 183
inline constexpr const char* kMsgFpgaFail = "FPGA data download fail.";                        // 189
inline constexpr const char* kMsgCannotFind = "Can not find programming module";               // 276
inline constexpr const char* kMsgCommError = "Can not be executed with Communication Error!";  // 277

}  // namespace fennick
