// 87LPC76x parts on the eight-socket programmer: the serial programming mode
// of every socket at once. Each socket has a data line of its own (socket
// pin s + 1) and a clock line (socket pins 41..48, all clocked together);
// every socket receives the same bits, and a read samples the data line of
// the socket in SocketNo only.
#pragma once

namespace fennick {

void Register87LPC76xGang();

}  // namespace fennick
