// The automatic device selection of the Dunmere: the user names the pin
// count of the EPROM or flash in the socket, and the programmer reads its
// manufacturer and device codes.
#pragma once

class QWidget;

namespace fennick {

// 1 with the codes and the pin count, -5 on Cancel, -1 when the read was
// refused (no pin count chosen).
int ShowAutoSelectDn(int* mfg, int* dev, int* pins, QWidget* parent = nullptr);

}  // namespace fennick
