#include "engine/data_steps.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"

namespace fennick {
namespace {

constexpr int kBlank = 0, kProgram = 1, kRead = 2, kVerify = 3, kCompare = 4, kSecured = 6;

std::uint32_t Swap16(std::uint32_t v) { return ((v & 0xFF) << 8) | ((v >> 8) & 0xFF); }

bool InWindow(int cur, int cells) { return cur >= 0 && cur < cells; }

// A store outside the buffer window would write past the buffer: the loop
// that called us lost its page change. Fail the cell rather than write there.
int OutsideWindow() {
    LogPrintf("Buffer position %Xh is outside the buffer window", OpState.Cur);
    return -1;
}

// A cell that reads wrong: Cur stays on it, and the failure report may name
// it even outside the device range (a data EEPROM kept behind program memory).
int Mismatch() {
    OpState.MismatchAt = static_cast<std::int64_t>(OpState.BankNo) * OpState.BankSize + OpState.Cur;
    return -1;
}

}  // namespace

int BlkRdVfy8(int type) {
    auto& s = OpState;
    s.pgm_d = Buffer8[s.Cur & 0xFFFF];
    switch (type) {
        case kBlank:
            if ((s.read_d & s.DataMask) != static_cast<std::uint32_t>(s.blankchar)) return Mismatch();
            s.Cur += 1;
            return 1;
        case kProgram:
        case kVerify:
            if ((s.read_d & s.DataMask) != (s.pgm_d & s.DataMask)) return Mismatch();
            s.Cur += s.BuffInc;
            return 1;
        case kRead:
            if (!InWindow(s.Cur, kWindowCells8)) return OutsideWindow();
            Buffer8[s.Cur] = static_cast<std::uint8_t>(s.read_d & s.DataMask);
            s.Cur += s.BuffInc;
            return 1;
        case kCompare:
            WriteCmpLine();
            s.Cur += s.BuffInc;
            return 1;
        case kSecured:
            if ((s.read_d & s.DataMask) != static_cast<std::uint32_t>(s.secchar)) return Mismatch();
            s.Cur += 1;
            return 1;
        default:
            return 1;
    }
}

int BlkRdVfy16(int type) {
    auto& s = OpState;
    const bool swap = svByteSwap.Get() != 0;
    s.pgm_d = Buffer16[s.Cur & 0x7FFF];
    if (swap) s.pgm_d = Swap16(s.pgm_d);
    switch (type) {
        case kBlank:
            if ((s.read_d & s.DataMask) != static_cast<std::uint32_t>(s.blankcharxx)) return Mismatch();
            s.Cur += 1;
            return 1;
        case kRead: {
            if (!InWindow(s.Cur, kWindowCells16)) return OutsideWindow();
            const std::uint32_t v = swap ? Swap16(s.read_d) : s.read_d;
            Buffer16[s.Cur] = static_cast<std::uint16_t>(v & s.DataMask);
            s.Cur += s.BuffInc;
            return 1;
        }
        case kVerify:
            if ((s.read_d & s.DataMask) != (s.pgm_d & s.DataMask)) return Mismatch();
            s.Cur += s.BuffInc;
            return 1;
        case kCompare:
            WriteCmpLine();
            s.Cur += s.BuffInc;
            return 1;
        default:
            return 1;
    }
}

int BlkRdVfy32(int type) {
    auto& s = OpState;
    s.pgm_d = Buffer32[s.Cur & 0x3FFF];
    switch (type) {
        case kBlank:
            if ((s.read_d & s.blankchar32) != s.blankchar32) return Mismatch();
            s.Cur += 1;
            return 1;
        case kRead:
            if (!InWindow(s.Cur, kWindowCells32)) return OutsideWindow();
            Buffer32[s.Cur] = s.read_d & s.blankchar32;
            s.Cur += s.BuffInc;
            return 1;
        case kVerify:
            if ((s.read_d & s.blankchar32) != (s.pgm_d & s.blankchar32)) return Mismatch();
            s.Cur += s.BuffInc;
            return 1;
        case kCompare:
            WriteCmpLine();
            s.Cur += s.BuffInc;
            return 1;
        default:
            return 1;
    }
}

int BlkRdVfyBuf8(int type, std::span<const std::uint8_t> values) {
    for (std::uint8_t v : values) {
        OpState.read_d = v;
        if (BlkRdVfy8(type) == -1) return -1;
        if (type != kBlank && OpState.Cur >= 0x10000 && NextBufPage() == -1) return -1;
    }
    return 1;
}

int BlkRdVfyBuf16(int type, std::span<const std::uint16_t> values) {
    for (std::uint16_t v : values) {
        OpState.read_d = v;
        if (BlkRdVfy16(type) == -1) return -1;
        if (type != kBlank && OpState.Cur >= 0x8000 && NextBufPage() == -1) return -1;
    }
    return 1;
}

int ApplyRdDataPtr(int type, std::uint8_t& cell, std::uint8_t mask) {
    const auto m = static_cast<std::uint32_t>(mask);
    switch (type) {
        case kRead:
            cell = static_cast<std::uint8_t>((cell & ~m) | (m & OpState.read_d));
            return 1;
        case kBlank:
            return (m & OpState.read_d) == m ? 1 : -1;
        case kVerify:
            return (m & cell) == (m & OpState.read_d) ? 1 : -1;
        default:
            return 1;
    }
}

int ApplyRdData8(int type, int index, std::uint8_t mask) {
    if (!InWindow(index, kWindowCells8)) return -1;
    return ApplyRdDataPtr(type, Buffer8[index], mask);
}

int ApplyRdData16(int type, int index, std::uint16_t mask) {
    if (!InWindow(index, kWindowCells16)) return -1;
    std::uint16_t& cell = Buffer16[index];
    const std::uint32_t m = mask;
    switch (type) {
        case kRead:
            cell = static_cast<std::uint16_t>((cell & ~m) | (m & OpState.read_d));
            return 1;
        case kBlank:
            return (m & OpState.read_d) == m ? 1 : -1;
        case kVerify:
            return (m & cell) == (m & OpState.read_d) ? 1 : -1;
        default:
            return 1;
    }
}

int PldFuseBitPack(std::uint32_t fuse, int shift, std::uint32_t value, int type) {
    auto& s = OpState;
    s.FailAddr = fuse;
    if (fuse >= kBufWindowFuses || shift < 0 || shift > 31) return -1;
    const int bit = static_cast<int>((value >> shift) & 1);
    const bool inUes = CurDev.UesAddr != 0 && fuse >= CurDev.UesAddr &&
                       fuse < CurDev.UesAddr + static_cast<std::uint32_t>(std::max(CurDev.UesLen, 0));
    switch (type) {
        case kBlank:
            return bit == s.blankchar ? 1 : -1;
        case kProgram:
            s.pgm_d |= static_cast<std::uint32_t>(GetBufBit(fuse)) << shift;
            return 1;
        case kRead:
            SetBufBit(fuse, bit);
            return 1;
        case kVerify:
            return inUes || bit == GetBufBit(fuse) ? 1 : -1;
        case kSecured:
            return (CurDev.UesAddr != 0 && fuse >= CurDev.UesAddr) || bit == s.secchar ? 1 : -1;
        default:
            return 1;
    }
}

}  // namespace fennick
