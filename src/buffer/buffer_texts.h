// Numbers of the messages that the buffer, the checksums and the file readers
// show (texts: core/messages.h, MsgText). Msg gives the English text alone, for
// callers that have not moved to MsgText yet.
#pragma once

#include <string_view>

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

// The English text of message no (empty for a number not listed here).
constexpr std::string_view Msg(int no) {
    switch (no) {
        case kMsgDone:
            return "Done.";
        case kMsgCalculating:
            return "Calculating check sum...";
        case kMsgUserBreak:
            return "User break.";
        case kMsgFileNotFound:
            return "File not found.";
        case kMsgAbort:
            return "Abort?";
        case kMsgUnableToOpen:
            return "Unable to open file.";
        case kMsgCannotCreateSwap:
            return "Cannot create swap file.";
        case kMsgBufferChecksum:
            return "Buffer checksum";
        case kMsgFillingBuffer:
            return "Filling buffer.";
        case kMsgDeviceChecksum:
            return "Device checksum";
        default:
            return {};
    }
}

}  // namespace fennick::buffer_texts
