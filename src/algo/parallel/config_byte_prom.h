// One-time and windowed CMOS PROMs driven pin by pin that carry a
// configuration byte or word outside their array: the 16-bit CY7C276 kind
// (algorithm 301), the WS57C51 kind (303) and the CY7C235A/245A/271A kind of
// registered PROMs (320). The configuration bytes sit in the buffer just
// above the array, so a data file carries them.
#pragma once

namespace fennick {

// Adds the algorithm records.
void RegisterConfigByteProms();

int RdCY7C276_301(int type);
int PgmCY7C276_301();
int RdWS57C51_303(int type);
int PgmWS57C51_303();
int RdCY7C2xx_320(int type);
int PgmCY7C2xx_320();

}  // namespace fennick
