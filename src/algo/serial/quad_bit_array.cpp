#include "algo/serial/quad_bit_array.h"

#include <array>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"

namespace fennick {
namespace {

constexpr std::uint8_t kQuadRead = 0x6B, kQuadProgram = 0x32;
constexpr std::uint8_t kQuadRead4B = 0x6C, kQuadProgram4B = 0x34;

int QuadBit(FlashPort& port, const QuadBitArray& a, bool on) {
    if (!a.quad || (a.config & a.quadBit) != 0) return kSuccess;
    DbgPrintf("%s", on ? a.setText : a.restoreText);
    const std::array<std::uint8_t, 2> b{a.status, static_cast<std::uint8_t>(on ? a.config | a.quadBit : a.config)};
    const int r = WriteRegWait(port, kSpiWriteStatus, b, a.registerTime);
    return r == kSuccess ? kSuccess : (r == kUserBreak || r == kWaitBreak ? kUserBreak : kFailure);
}

int Around(FlashPort& port, const QuadBitArray& a, const std::function<int()>& body) {
    if (QuadBit(port, a, true) != kSuccess) return kFailure;
    const int r = body();
    const int q = QuadBit(port, a, false);
    return r != kSuccess ? r : q;
}

}  // namespace

int ReadQuadBitArray(FlashPort& port, const QuadBitArray& a, int type, std::uint32_t last) {
    return Around(port, a, [&] {
        MainRead how;
        const bool four = a.addrBytes == 4;
        how.cmd = a.quad ? (four ? kQuadRead4B : kQuadRead) : (four ? kSpiRead4B : kSpiRead);
        how.addrBytes = a.addrBytes;
        how.lines = a.quad ? SpiLines::QuadOut : SpiLines::Single;
        how.dummyBytes = a.quad ? 4 : 0;
        how.beforeBlock = a.beforeAccess;
        how.blockLimit = a.blockLimit;
        const int divider = a.quad ? a.readDivider : 0;
        how.shape = [divider](SpiFrame& f) { f.divider = divider; };
        return ReadMainArray(port, how, type, last);
    });
}

int ProgramQuadBitArray(FlashPort& port, const QuadBitArray& a, std::uint32_t last) {
    return Around(port, a, [&] {
        MainProgram how;
        const bool four = a.addrBytes == 4;
        how.cmd = a.quad ? (four ? kQuadProgram4B : kQuadProgram) : (four ? kSpiPageProgram4B : kSpiPageProgram);
        how.addrBytes = a.addrBytes;
        how.lines = a.quad ? SpiLines::QuadOut : SpiLines::Single;
        how.pageSize = a.pageSize;
        how.waitTime = a.programTime;
        how.beforePage = a.beforeAccess;
        return ProgramMainArray(port, how, last);
    });
}

}  // namespace fennick
