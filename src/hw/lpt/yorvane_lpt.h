// The hardware-vector routines of the Yorvane (model 0) and the eight-socket
// Yorvane-8Gang (model 3) on the parallel port: the banked register map,
// switch tables for all 48 socket pins with ground and VCC relays, four
// calibrated supply channels, pull settings, the result LED and the socket
// select.
#pragma once

namespace fennick {

void RegisterYorvaneLptRoutines();

// 1 when the pin has a ground relay, else -1 (the self test).
int HasGndRelayLpt(int pin);
// A strobe edge on register 13 (parallel EPROM families).
void ClockLatch13();

}  // namespace fennick
