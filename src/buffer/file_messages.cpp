#include "buffer/file_messages.h"

#include "core/messages.h"

namespace fennick {

std::string FileMsgText(int number) { return MsgText(number); }

void LogFileMsg(int number) { LogMsgNo(number); }

}  // namespace fennick
