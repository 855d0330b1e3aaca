#include "algo/mcs51/mcs51_gang.h"

#include <algorithm>

#include "algo/mcs51/mcs51_socket.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint32_t kAddrBlock = 256;

unsigned dropped = 0;

}  // namespace

void GangSelect(int mask) { HwFunc.SelSocket(mask & 0xFF); }
void GangClock(bool on) { HwFunc.WrReg(kGangClockReg, on ? 1 : 0); }

int GangLast() { return std::clamp(GangIdx, 0, kGangSockets - 1); }
int GangSocketNo() { return std::clamp(OpState.SocketNo, 0, kGangSockets - 1); }

std::uint8_t GangReadData(int dataGroup, int mask, std::uint32_t settleUs, std::uint32_t afterUs) {
    GangSelect(mask);
    if (settleUs) HwFunc.Delay(settleUs);
    const auto v = static_cast<std::uint8_t>(HwFunc.RdGroup(dataGroup, 0, 7) & 0xFF);
    GangSelect(kGangLinesHigh);
    if (afterUs) HwFunc.Delay(afterUs);
    return v;
}

void GangBegin() {
    dropped = 0;
    OpState.SocketsFailed = 0;
}

bool GangLive(int socket) { return socket >= 0 && socket <= GangLast() && !((dropped >> socket) & 1u); }

unsigned GangDropped() { return dropped; }

bool GangAllRead(std::uint8_t want, const std::function<std::uint8_t(int)>& readSocket) {
    for (int j = 0; j <= GangLast(); ++j) {
        if (!GangLive(j)) continue;
        const std::uint8_t v = readSocket(j);
        OpState.read_d = v;
        if (v != want) return false;
    }
    return true;
}

int GangByte(std::uint8_t want, int attempts, const std::function<int()>& attempt,
             const std::function<std::uint8_t(int)>& readSocket) {
    for (int k = 0; k < attempts; ++k) {
        const int r = attempt();
        if (r != 1) return r;
        if (GangAllRead(want, readSocket)) return 1;
    }
    // The chips that still differ leave the step; the byte is done on the others.
    bool left = false;
    for (int j = 0; j <= GangLast(); ++j) {
        if (!GangLive(j)) continue;
        const std::uint8_t v = readSocket(j);
        if (v == want) {
            left = true;
            continue;
        }
        dropped |= 1u << j;
        LogPrintf("Socket%d: Chip addr:%04lXh data:%02Xh  Buffer data:%02Xh", j + 1,
                  static_cast<unsigned long>(OpState.CurAddr), v, want);
        OpState.read_d = v;
    }
    return left ? 1 : -1;
}

int GangResult(int r) {
    if (r == 1 && dropped != 0) {
        OpState.SocketsFailed = dropped;
        return -1;
    }
    OpState.SocketsFailed = 0;
    return r;
}

int GangWalkRead(AddrRange range, const GangAddress& address, const std::function<std::uint8_t(int)>& readSocket,
                 bool decode, int type) {
    CellReader rd;
    rd.SetAddress = address.high;
    rd.addrBlock = kAddrBlock;
    rd.Issue = [&](std::uint32_t a) {
        if (address.low) address.low(a);
        const std::uint8_t raw = readSocket(GangOnly(GangSocketNo()));
        OpState.read_d = decode ? M51DecodeRead(raw, a) : raw;
        return 1;
    };
    return WalkRead(range, rd, type);
}

int GangWalkProgram(AddrRange range, const GangAddress& address, const std::function<int()>& byte) {
    CellWriter w;
    w.SetAddress = address.high;
    w.addrBlock = kAddrBlock;
    w.Cell = [&](std::uint32_t a) {
        if (address.low) address.low(a);
        return byte();
    };
    return WalkProgram(range, w);
}

}  // namespace fennick
