// Numbers of the messages that the buffer, the checksums and the file readers
// show (texts: core/messages.h, MsgText).
#pragma once

namespace fennick::buffer_texts {

inline constexpr int kMsgDone = 175;
inline constexpr int kMsgCalculating = 181;
inline constexpr int kMsgUserBreak = 182;
inline constexpr int kMsgFileNotFound = 191;
inline constexpr int kMsgAbort = 198;
inline constexpr int kMsgUnableToOpen = 306;
inline constexpr int kMsgCannotCreateSwap = 308;
inline constexpr int kMsgBufferChecksum = 309;
inline constexpr int kMsgFillingBuffer = 313;
inline constexpr int kMsgDeviceChecksum = 329;

}  // namespace fennick::buffer_texts
