#include "algo/serial/jtag_config_device.h"

#include <array>
#include <deque>
#include <optional>

#include "algo/serial/jtag_prom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kIrLen = 10;
constexpr std::uint32_t kIdcodePre = 68, kIdcode = 66, kAccess = 266, kRead = 290, kLoad = 6, kProgram = 406,
                        kStatus = 62, kErase = 402, kLeave = 74, kBypass = 1023;
constexpr std::uint32_t kExpectedId = 0x41393801;
constexpr int kMsgIncorrectId = 208;
constexpr std::uint32_t kBlock = 8;
constexpr std::uint32_t kMarkerByte = 3;
constexpr std::uint8_t kMarker = 0x40;  // set while the image is incomplete
constexpr int kSetupProgram = 1;

struct Pins {
    JtagPromPins jtag;
    int heldLow[2];
};
constexpr Pins kPins[] = {{{20, 33, 17, 25, 15}, {19, 28}}, {{32, 36, 11, 24, 39}, {14, 28}}};
Pins pins{};

void End() {
    JtagIr(kLeave);
    JtagIr(kBypass);
    HwFunc.SetPin(pins.jtag.tms, 1);
    HwFunc.VppOnOff(0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
    HwFunc.GndOnOff(0);
}

int Setup(int op) {
    if (op == kSetupProgram) {
        OpState.Page = kBlock;
        USB_Func.PgmPage = kBlock;
    } else {
        OpState.Page = 1024;
        USB_Func.VfyPage = 1024;
    }
    OpState.VCCP = op == kSetupProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : pins.heldLow) HwFunc.SetPin(p, 0);
    JtagInit(pins.jtag.tms, pins.jtag.tck, pins.jtag.tdi, pins.jtag.tdo, kIrLen);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayMs(10);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIdcodePre);
    JtagIr(kIdcode);
    HwFunc.DelayMs(200);
    std::array<std::uint8_t, 4> b{};
    if (JtagRdDrBytes(b) != 1) return kFailure;
    const std::uint32_t code = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    DbgPrintf("IdData:%X", kExpectedId);
    DbgPrintf("IdCode:%X", code);
    if (code != kExpectedId) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    return kSuccess;
}

template <typename Body>
int Operation(int op, Body body) {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    const Pins* found = nullptr;
    for (const Pins& p : kPins)
        if (p.jtag.packagePins == count) found = &p;
    if (!found) {
        DbgPrintf("Wrong pin info");
        return kFailure;
    }
    pins = *found;
    JtagPromReadBack(pins.jtag.tdo, 1024, static_cast<int>(kBlock));
    PowerScope power([] {
        End();
        PowerDownSocket();
    });
    const int r = Setup(op);
    if (r != kSuccess) return r;
    return body();
}

JtagPoll BlockStatus(std::uint32_t s) { return s == 0 ? JtagPoll::Done : s == 4 ? JtagPoll::Busy : JtagPoll::Failed; }

int Poll(int tries, std::uint32_t us) {
    JtagStatusPoll poll;
    poll.bits = 3;
    poll.waitUs = us;
    poll.tries = tries;
    poll.judge = BlockStatus;
    const JtagPollResult r = JtagPollStatus(poll);
    if (r.result != kSuccess)
        DbgPrintf("Polling error! Addr:%X Hit:%d status:%d", OpState.CurAddr, r.tries, static_cast<int>(r.status));
    return r.result;
}

int WriteBlock(const std::array<std::uint8_t, kBlock>& block) {
    JtagIr(kLoad);
    JtagWrDrBytes(block);
    JtagIr(kProgram);
    JtagIr(kStatus);
    return Poll(3, 100);
}

std::array<std::uint8_t, kBlock> Blank() {
    std::array<std::uint8_t, kBlock> b{};
    b.fill(0xFF);
    return b;
}

}  // namespace

int RdJtagCfg_62(int type) {
    return Operation(2, [type] {
        JtagIr(kAccess);
        JtagIr(kRead);
        // The chip hands out its blocks from block 0 on: the blocks before
        // the range are clocked past, and the range's first block is entered
        // at its first byte.
        const AddrRange range = DeviceRange();
        std::deque<std::uint32_t> values;
        CellReader reader;
        reader.SetAddress = [](std::uint32_t addr) {
            for (std::uint32_t b = 0; b < addr / kBlock; ++b) {
                JtagPromEnterShiftDr();
                JtagPromSkipBytes(kBlock);
                JtagPromLeaveShiftDr();
            }
            JtagPromEnterShiftDr();
            JtagPromSkipBytes(addr % kBlock);
        };
        reader.Issue = [range, &values](std::uint32_t addr) {
            if (addr % kBlock == 0 && addr != range.first) JtagPromEnterShiftDr();
            JtagPromReadByte();
            if (LptDirect) values.push_back(OpState.read_d);
            if (addr % kBlock == kBlock - 1 || addr == range.last) JtagPromLeaveShiftDr();
            return kSuccess;
        };
        // The completion marker is invisible to read and verify.
        std::uint32_t next = range.first;
        reader.Value = [&values, &next] {
            std::uint32_t v = 0;
            if (LptDirect) {
                v = values.front();
                values.pop_front();
            } else {
                v = USB_Func.ReadFunc();
            }
            if (next++ == kMarkerByte) {
                DbgPrintf("ReadLoop() TmpBuff[3]:%02X", v);
                v |= kMarker;
            }
            return v;
        };
        return WalkRead(range, reader, type);
    });
}

int PgmJtagCfg_62() {
    return Operation(kSetupProgram, [] {
        JtagIr(kAccess);
        // The chip takes its blocks from block 0 on: the blocks before the
        // range are sent blank, which leaves them as they are, and so are the
        // cells of a partly covered block outside the range.
        bool first = true;
        CellWriter w;
        w.pageCells = static_cast<int>(kBlock);
        w.Page = [&first](std::uint32_t addr, std::span<const std::uint32_t> values) {
            for (std::uint32_t b = 0; first && b < addr / kBlock; ++b)
                if (WriteBlock(Blank()) != kSuccess) return kFailure;
            first = false;
            auto block = Blank();
            for (std::size_t i = 0; i < values.size() && addr % kBlock + i < kBlock; ++i)
                block[addr % kBlock + i] = static_cast<std::uint8_t>(values[i]);
            if (addr < kBlock) block[kMarkerByte] |= kMarker;
            return WriteBlock(block);
        };
        const int r = WalkProgram(DeviceRange(), w);
        if (r != kSuccess) return r;
        // The marker last: block 0 again with only the marker bit at 0, which
        // changes no other cell (the range's were written already).
        auto last = Blank();
        last[kMarkerByte] = static_cast<std::uint8_t>(~kMarker);
        JtagIr(kAccess);
        OpState.CurAddr = 0;
        return WriteBlock(last);
    });
}

int EraJtagCfg_62() {
    return Operation(kSetupProgram, [] {
        JtagIr(kErase);
        JtagIr(kStatus);
        return Poll(290, 100000);
    });
}

void RegisterJtagConfigDevice() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdJtagCfg_62;
    r.Program = PgmJtagCfg_62;
    r.Erase = EraJtagCfg_62;
    AddAlgoRecord(AlgoTableId::Main, kAlgoJtagConfig, r);
}

}  // namespace fennick
