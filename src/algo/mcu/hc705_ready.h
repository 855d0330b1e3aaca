// 68HC705 EPROM and OTP parts through a resident routine that their
// bootstrap ROM loads into RAM: after the upload the routine answers a ready
// value (0xAA) and takes mode, address and command bytes on a strobed port.
// Algorithm 130 serves the 68HC705C8A group and its larger kin; each record
// exists for the parallel-port models (programmer registers) and the USB
// models (socket pins).
#pragma once

namespace fennick {

inline constexpr int kAlgoHc705C8 = 130;

int Rd_130(int type);
int Pgm_130();
int Sec_130();
int RdHC705C8Y2(int type);
int PgmHC705C8Y2();
int SecHC705C8Y2();

void RegisterHc705Ready();
// Algorithms 138, 146 and 136, the smaller members.
void RegisterHc705ReadyKin();

}  // namespace fennick
