// Byte-serial flash on the bus-register frame (catalogue algorithm 339).
// Register 0 selects the part (0) or releases it (1) around each frame;
// register 6 takes the byte to send and 8 written into register 7 starts
// the transfer, whose bit 1 stays set while it runs; register 8 then holds
// the byte received. A frame is a command byte and the address in four
// bytes (bits 17-23, 9-16, 7-8, 0-6). The part programs a page per frame
// and erases by block; its status shows done in bit 0.
#include "algo/parallel/byte_serial_flash.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "algo/parallel/bus_register.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 339;
constexpr int kRegSelect = 0, kRegMode = 4, kRegSend = 6, kRegXfer = 7, kRegReceived = 8;
constexpr int kSelect = 0, kRelease = 1, kStartXfer = 8, kXferBusy = 0x02;
constexpr int kCmdId = 0x85, kCmdStatus = 0x83, kCmdRead = 0x52, kCmdProgram = 0xF2, kCmdErase = 0xF1;
constexpr int kProgramDone = 0x89, kEraseDone = 0x91;  // masks that must read 1
constexpr int kProgramPolls = 500, kErasePolls = 4000, kErasePollUs = 1000;
constexpr std::uint32_t kReadFrame = 512;
// A transfer that never ends: the wait gives up after this many reads.
constexpr int kXferPolls = 1000;

struct VppPinRow {
    int pinCount, pin;
};
constexpr VppPinRow kVppPins[] = {{28, 28}, {32, 30}};
struct BlockRow {
    int subAlgo, blocks;
};
constexpr BlockRow kBlocks[] = {{0, 256}, {1, 128}};

int VppPin339 = 0, Blocks339 = 0;
std::uint32_t PageLen339 = 0;

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, false, false, 8});
    return bus;
}

// A register's value now: on the queued models the queue runs first and the
// value comes from its read-back. -1 when the transfer fails.
int RegNow(int reg) {
    const int v = HwFunc.RdReg(reg);
    if (LptDirect) return v & 0xFF;
    if (UsbExecute() != 1) return -1;
    return UsbRbWord(0) & 0xFF;
}

int WaitXfer339() {
    for (int n = 0; n < kXferPolls; ++n) {
        const int v = RegNow(kRegXfer);
        if (v < 0) return kFailure;
        if ((v & kXferBusy) == 0) return kSuccess;
    }
    DbgPrintf("WaitXfer339() the transfer did not end");
    return kFailure;
}

int PutByte339(int b) {
    Bus().Write(kRegSend, b & 0xFF);
    Bus().Write(kRegXfer, kStartXfer);
    return WaitXfer339();
}

int GetByte339() {
    Bus().Write(kRegXfer, kStartXfer);
    if (WaitXfer339() != kSuccess) return kFailure;
    const int v = RegNow(kRegReceived);
    if (v < 0) return kFailure;
    OpState.read_d = static_cast<std::uint32_t>(v);
    return kSuccess;
}

int AddrFrame339(int command, std::uint32_t a) {
    for (int b : {command, static_cast<int>((a >> 17) & 0x7F), static_cast<int>((a >> 9) & 0xFF),
                  static_cast<int>((a >> 7) & 0x03), static_cast<int>(a & 0x7F)})
        if (PutByte339(b) != kSuccess) return kFailure;
    return kSuccess;
}

int WaitStatus339(int count, int delayUs, int mask) {
    Bus().Write(kRegSelect, kSelect);
    int r = PutByte339(kCmdStatus) == kSuccess && PutByte339(0) == kSuccess ? kFailure : -2;
    for (int n = 0; r == kFailure && n < count; ++n) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(delayUs));
        if (GetByte339() != kSuccess) break;
        if ((OpState.read_d & static_cast<std::uint32_t>(mask)) == 1) r = kSuccess;
    }
    Bus().Write(kRegSelect, kRelease);
    return r == kSuccess ? kSuccess : kFailure;
}

// The VPP pin and the block count come from tables: a package or SubAlgo
// that they do not list is refused before any supply is on.
bool Settings339() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    std::optional<int> vpp, blocks;
    for (const VppPinRow& r : kVppPins)
        if (r.pinCount == pins) vpp = r.pin;
    for (const BlockRow& r : kBlocks)
        if (r.subAlgo == SubAlgo) blocks = r.blocks;
    if (!vpp) LogPrintf("Wrong setting!");
    if (!blocks) LogPrintf("Wrong setting!");
    if (!vpp || !blocks) return false;
    VppPin339 = *vpp;
    Blocks339 = *blocks;
    PageLen339 = static_cast<std::uint32_t>(pg.Page);
    return true;
}

std::vector<Step> PowerDownSer339() { return {Reg(kRegSelect, kRelease), VccOff(), GroundOff()}; }
// The power-down: on the queued models the queue holds it until it is
// sent, so every way out sends it (the register reads send the queue as
// they go, the last writes would otherwise stay behind).
void SendPowerDown339(PowerScope& power) {
    const bool wasOpen = power.IsOpen();
    power.Close();
    if (wasOpen && !LptDirect) UsbExecute();
}

// The entries' power scope: the power-down of every way out.
class SerPower339 {
public:
    SerPower339() : scope_(Bus()) {}
    ~SerPower339() { SendPowerDown339(scope_); }
    SerPower339(const SerPower339&) = delete;
    SerPower339& operator=(const SerPower339&) = delete;
    PowerScope& Scope() { return scope_; }

private:
    PowerScope scope_;
};

bool SetupSer339(PowerScope& power, int mode) {
    OpState.BlankChkAfterEra = 0;
    if (!Settings339()) return false;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    p.up = {PullMode(0), GroundOn(), LevelsOff(), Reg(kRegSelect, kRelease), VccOn(), Reg(kRegMode, 1), Wait(10)};
    p.down = PowerDownSer339();
    power.Open(std::move(p));
    return true;
}

void VppOn(PowerScope& power) {
    if (pg.Vpp) power.PinSwitch(VppPin339, pg.Vpp / 10);
}
void VppOff(PowerScope& power) {
    if (pg.Vpp) power.PinSwitchOff(VppPin339, 20);
}

int IdSer339() {
    SerPower339 guard;
    PowerScope& power = guard.Scope();
    if (!SetupSer339(power, 2)) return kFailure;
    Bus().Write(kRegSelect, kSelect);
    if (PutByte339(kCmdId) != kSuccess || PutByte339(0) != kSuccess || GetByte339() != kSuccess) return kFailure;
    IdRd = static_cast<int>(OpState.read_d);
    if (GetByte339() != kSuccess) return kFailure;
    IdRd2 = static_cast<int>(OpState.read_d);
    Bus().Write(kRegSelect, kRelease);
    return kSuccess;
}

// Pages whose bytes are all FFh are not sent (whatever the blank value).
int PgmSer339() {
    if (pg.Page <= 0) {
        LogPrintf("-%s: no page size", CurDevName.c_str());
        return kFailure;
    }
    SerPower339 guard;
    PowerScope& power = guard.Scope();
    if (!SetupSer339(power, kModeProgram)) return kFailure;
    VppOn(power);
    CellWriter w;
    w.width = 8;
    w.pageCells = static_cast<int>(PageLen339);
    w.Page = [](std::uint32_t a, std::span<const std::uint32_t> bytes) {
        bool blank = true;
        for (std::uint32_t b : bytes) blank = blank && (b & 0xFF) == 0xFF;
        if (blank) return kSuccess;
        Bus().Write(kRegSelect, kSelect);
        if (AddrFrame339(kCmdProgram, a) != kSuccess) return kFailure;
        for (std::uint32_t b : bytes) {
            OpState.pgm_d = b;
            if (PutByte339(static_cast<int>(b & 0xFF)) != kSuccess) return kFailure;
        }
        Bus().Write(kRegSelect, kRelease);
        return WaitStatus339(kProgramPolls, 0, kProgramDone);
    };
    const int r = WalkProgram(DeviceRange(), w);
    Bus().Write(kRegSelect, kRelease);
    VppOff(power);
    return r;
}

int RdSer339(int type) {
    SerPower339 guard;
    PowerScope& power = guard.Scope();
    if (!SetupSer339(power, 2)) return kFailure;
    std::uint32_t nextFrame = ChipStart;
    CellReader r;
    r.width = 8;
    r.batch = 1;
    r.Issue = [&nextFrame](std::uint32_t a) {
        if (a == nextFrame || a == ChipStart) {
            Bus().Write(kRegSelect, kRelease);
            Bus().Write(kRegSelect, kSelect);
            if (AddrFrame339(kCmdRead, a) != kSuccess) return kFailure;
            for (int n = 0; n < 4; ++n)
                if (PutByte339(0) != kSuccess) return kFailure;
            nextFrame = a + kReadFrame;
        }
        return GetByte339();
    };
    r.Value = [] { return OpState.read_d; };
    const int result = WalkRead(DeviceRange(), r, type);
    Bus().Write(kRegSelect, kRelease);
    return result;
}

int EraSer339() {
    SerPower339 guard;
    PowerScope& power = guard.Scope();
    if (!SetupSer339(power, kModeProgram)) return kFailure;
    VppOn(power);
    const std::uint32_t blockBytes = CurDev.Size / static_cast<std::uint32_t>(Blocks339);
    for (int i = 0; i < Blocks339; ++i) {
        OpState.CurAddr = static_cast<std::uint32_t>(i) * blockBytes;
        if (const int e = CheckEvent(OpState.CurAddr); e != kSuccess) return e;
        Bus().Write(kRegSelect, kSelect);
        if (PutByte339(kCmdErase) != kSuccess ||
            PutByte339(static_cast<int>((OpState.CurAddr >> 17) & 0x7F)) != kSuccess ||
            PutByte339(static_cast<int>((OpState.CurAddr >> 9) & 0xFF)) != kSuccess)
            return kFailure;
        Bus().Write(kRegSelect, kRelease);
        if (WaitStatus339(kErasePolls, kErasePollUs, kEraseDone) != kSuccess) return kFailure;
    }
    VppOff(power);
    return kSuccess;
}

}  // namespace

void RegisterByteSerialFlash() {
    AlgoRecord r;
    r.ReadId = IdSer339;
    r.Read = RdSer339;
    r.Program = PgmSer339;
    r.Erase = EraSer339;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
