// A one-time-programmable logic array programmed one fuse at a time: the
// address selects a cell of ten fuses, and a fuse is blown by raising its own
// data pin to the programming voltage while two control pins sit on the
// second supply. Every fuse is read back alone after each attempt; Read,
// Program and every check visit the fuses in the order of the walk.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

int RdOtpBitArray_275(int type);
int PgmOtpBitArray_275();
int SecOtpBitArray_275();

int PowerUpOtpBitArray_275(int op);
void PowerDownOtpBitArray_275();
int RdBitOtpBitArray_275(int lane);
int PgmBitOtpBitArray_275(int lane);
int FuseOtpBitArray_275(int a, int b, int lane, int select, int type, std::uint32_t fuse);
int WalkOtpBitArray_275(int type);

// The walk without the chip: each fuse with its field A, field B, lane and
// select in visiting order; a result other than 1 ends it.
int ForEachOtpBitArrayFuse(const std::function<int(int a, int b, int lane, int select, std::uint32_t fuse)>& visit);

void RegisterOtpBitArray();

}  // namespace fennick
