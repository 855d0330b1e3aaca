#include "buffer/file_messages.h"

#include "buffer/buffer_texts.h"
#include "core/log.h"

namespace fennick {

std::string_view FileMsgText(int number) {
    switch (number) {
        case kMsgUnableToOpenFile:
            return buffer_texts::Msg(buffer_texts::kMsgUnableToOpen);
        case kMsgFileTypeInvalid:
            return "File type invalid.";
        default:
            return "";
    }
}

void LogFileMsg(int number) { LogLine(FileMsgText(number)); }

}  // namespace fennick
