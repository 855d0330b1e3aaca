// One-time bipolar fuse PROMs (82S, MH74S, AM27S and HM-7648 kinds) on the
// USB programmers, driven as plain parallel memories through the pin-map bus:
// a fuse is blown one bit at a time by a high-voltage pulse, and the byte is
// read back before the next pass. The WS57C CMOS one-time PROMs share the
// pinouts and the frame, and are programmed EPROM-style.
#pragma once

namespace fennick {

class cSelDevSetup;

int Rd82S_586(int type);
int Pgm82S_586();
int RdMH74S_590(int type);
int PgmMH74S_590();
int RdAM27S_588(int type);
int PgmAM27S_588();
int RdHM7648_585(int type);
int PgmHM7648_585();
int RdWS57C_589(int type);
int PgmWS57C_589();

void RegDevProm586(cSelDevSetup& setup);
void RegDevProm590(cSelDevSetup& setup);
void RegDevAM27S12(cSelDevSetup& setup);
void RegDevHM7648(cSelDevSetup& setup);
void RegDevWS57C43(cSelDevSetup& setup);

void RegisterBipolarProm();

}  // namespace fennick
