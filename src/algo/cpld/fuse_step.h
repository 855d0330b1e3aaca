// The per-fuse step of the CPLD modules. A fuse read from the chip meets the
// buffer here: the progress report (a confirmed "Abort?" stops the walk with
// 3), the blank, read, verify and secured-check steps, and for a data
// compare one line in the compare file for each fuse that differs.
#pragma once

#include <cstdint>

namespace fennick {

// One fuse read back: 1 go on, -1 the fuse failed (FailAddr holds it), 3 the
// user broke off.
int CpldFuseRead(std::uint32_t fuse, int bit, int type);
// The fuse's value for programming into bit; 1, or 3 when the user broke off
// (bit is set all the same, so that the row can be finished or dropped).
int CpldFuseWrite(std::uint32_t fuse, int& bit);
// A fuse between a chip's register images: type 1 stages the fuse's value
// at writeBit; other types hand the bit read at readBit to CpldFuseRead
// (ErrFlag set on a failing fuse). RdData and WrData keep the two values.
int CpldStagedFuse(std::uint32_t fuse, std::uint32_t readBit, std::uint32_t writeBit, int type);

// The read-back of an operation that goes on past a failing fuse (to the
// end of its row or of a further check): each failure sets ErrFlag, and
// Settle() leaves the first failing fuse in FailAddr.
class FirstFailingFuse {
public:
    // CpldFuseRead, with a failure noted and passed over: 1 or 3.
    int Check(std::uint32_t fuse, int bit, int type);
    bool Failed() const { return failed_; }
    // FailAddr back to the first failure; true when there was one.
    bool Settle() const;

private:
    bool failed_ = false;
    std::uint32_t first_ = 0;
};

}  // namespace fennick
