#include "algo/pld/pld_fuse_steps.h"

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

// The check after security of the GAL records looks only at the main array:
// the user signature and the architecture fuses stay readable on a secured part.
struct SecuredArray {
    std::uint32_t algo;
    std::uint32_t lastFuse;  // physical index of the array's last fuse
};
constexpr SecuredArray kSecuredArrays[] = {
    {207, 2047}, {219, 2047}, {228, 2047}, {232, 2047}, {208, 2559}, {220, 2559}, {229, 2559}, {233, 2559},
};

bool CheckedAfterSecurity(std::uint32_t index) {
    for (const auto& a : kSecuredArrays)
        if (a.algo == CurDev.Algo) return index <= a.lastFuse;
    return true;
}

}  // namespace

int PldFuseBitPhys(std::uint32_t fuse, int shift, std::uint32_t word, int type) {
    auto& s = OpState;
    const std::uint32_t index = fuse - kPhysFuseBase;
    s.FailAddr = index;
    if (UpdateProgress(index) != kSuccess) return kUserBreak;
    if (fuse < kPhysFuseBase || fuse >= kBufWindowFuses || shift < 0 || shift > 31) return kFailure;
    const int bit = static_cast<int>((word >> shift) & 1);
    switch (type) {
        case kFuseStore:
            SetBufBit(fuse, bit);
            return kSuccess;
        case kFuseBlank:
            return bit == s.blankchar ? kSuccess : kFailure;
        case kFuseVerify:
            return bit == GetBufBit(fuse) ? kSuccess : kFailure;
        case kFuseCompare:
            if (bit != GetBufBit(fuse)) WriteFuseCmpLine(index, GetBufBit(fuse), bit);
            return kSuccess;
        case kFuseSecured:
            if (!CheckedAfterSecurity(index)) return kSuccess;
            return bit == s.secchar ? kSuccess : kFailure;
        default:
            return kSuccess;
    }
}

std::uint32_t GetFuseBits(std::uint32_t first, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count && i < 32; ++i)
        v |= static_cast<std::uint32_t>(GetBufBit(first + static_cast<std::uint32_t>(i)) & 1) << i;
    return v;
}

void GalFuseMapConvert(int direction) { fennick::GalFuseMapConvert(direction, CurFileDevice()); }

}  // namespace fennick
