#include "algo/cpld/fuse_step.h"

#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/operations.h"

namespace fennick {

namespace {
constexpr int kFuseProgram = 1;  // the step type of a program walk
}  // namespace

int CpldFuseRead(std::uint32_t fuse, int bit, int type) {
    auto& s = OpState;
    if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
    if (type == kRdCompare) {
        // The compare file counts cells by buffer position: the fuse number.
        const int cur = s.Cur, bank = s.BankNo;
        s.Cur = static_cast<int>(fuse);
        s.BankNo = 0;
        s.read_d = static_cast<std::uint32_t>(bit & 1);
        s.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse) & 1);
        WriteCmpLine();
        s.Cur = cur;
        s.BankNo = bank;
        return kSuccess;
    }
    // The progress report was made above, with its abort.
    const int progress = s.FuseProgress;
    s.FuseProgress = 0;
    const int r = PldFuseBit(fuse, 0, static_cast<std::uint32_t>(bit & 1), type);
    s.FuseProgress = progress;
    return r;
}

int CpldFuseWrite(std::uint32_t fuse, int& bit) {
    OpState.FailAddr = fuse;
    bit = GetBufBit(fuse) & 1;
    return UpdateProgress(fuse) == kSuccess ? kSuccess : kUserBreak;
}

int CpldStagedFuse(std::uint32_t fuse, std::uint32_t readBit, std::uint32_t writeBit, int type) {
    auto& s = OpState;
    s.read_d = static_cast<std::uint32_t>(GetBufBit(readBit) & 1);
    if (type == kFuseProgram) {
        int bit = 1;
        const int r = CpldFuseWrite(fuse, bit);
        s.pgm_d = static_cast<std::uint32_t>(bit);
        SetBufBit(writeBit, bit);
        return r;
    }
    const int r = CpldFuseRead(fuse, static_cast<int>(s.read_d), type);
    if (r == kFailure) s.ErrFlag = 1;
    return r;
}

int FirstFailingFuse::Check(std::uint32_t fuse, int bit, int type) {
    const int r = CpldFuseRead(fuse, bit, type);
    if (r != kFailure) return r;
    if (!failed_) first_ = OpState.FailAddr;
    failed_ = true;
    OpState.ErrFlag = 1;
    return kSuccess;
}

bool FirstFailingFuse::Settle() const {
    if (failed_) OpState.FailAddr = first_;
    return failed_;
}

}  // namespace fennick
