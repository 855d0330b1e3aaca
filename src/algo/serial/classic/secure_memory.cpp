// The secure serial memories on the pin-level two-wire master, with chip
// select and reset lines of their own. A part first gives its four-byte
// answer to reset; an answer that is not the kind's refuses the part before
// any password is sent. Every command carries a password: the X76F100 kind
// then waits for the part to acknowledge a poll byte, the X76F041 kind asks
// with a check byte.
#include "algo/serial/classic/secure_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "engine/algo_registry.h"
#include "engine/bus/two_wire_master.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kMsgSyncFail = 185, kMsgWrongPassword = 298;
constexpr std::uint32_t kQ = 3;            // queued wait of the bus primitives
constexpr std::uint32_t kSelectWait = 10;  // hardware wait around chip-select changes
constexpr std::uint32_t kAnswerMs = 200;   // after the answer to reset (X76F100 kind)
constexpr std::uint32_t kCycleMs = 10;     // X76F041 kind: password check and write cycle

struct X76Pins {
    std::uint8_t cs, sda, scl, rst;
};

// Algorithm 45 by package kind, algorithm 453 for every 8-pin package.
struct KindPins {
    std::string_view kind;
    X76Pins pins;
};
constexpr KindPins kPins45[] = {
    {"SOIC", {22, 23, 26, 27}},
    {"MSOP", {23, 24, 25, 26}},
    {"DIP", {25, 26, 27, 28}},
};
constexpr X76Pins kPins453{27, 26, 23, 22};

// A map that puts a line on the package's supply or ground pin would drive
// against the supply: such a map does not serve the package.
bool ClearOfSupplies(const PinInfoRow& pkg, const X76Pins& p) {
    const int vcc = FirstSupplySocketPin(pkg.VccPins, pkg.PinCount);
    const int gnd = FirstSupplySocketPin(pkg.GndPins, pkg.PinCount);
    for (int pin : {p.cs, p.sda, p.scl, p.rst})
        if (pin == vcc || pin == gnd) return false;
    return true;
}

std::optional<X76Pins> PinsOf(int algo) {
    const PinInfoRow& pkg = PinInfo(CurDev.PinStyle);
    std::optional<X76Pins> map;
    if (algo == kAlgoX76F041) {
        if (pkg.PinCount == 8) map = kPins453;
    } else {
        const std::string_view kind = PkgKindName(pkg.PkgKind);
        for (const auto& row : kPins45)
            if (row.kind == kind) map = row.pins;
    }
    if (map && !ClearOfSupplies(pkg, *map)) return std::nullopt;
    return map;
}

// One kind of part: its answer to reset and how its commands look.
struct X76Kind {
    int algo;
    int subAlgo;
    std::array<std::uint8_t, 4> answer;  // in order of arrival
    std::uint8_t poll = 0;               // algorithm 45: the poll byte after a password
    bool addressed = false;              // algorithm 45: the address follows the password command
    bool commands = true;                // false: the answer is known, the commands are not
};
constexpr X76Kind kKinds[] = {
    {kAlgoX76F100, 0, {0x19, 0x00, 0xAA, 0x55}, 0x55, false},
    {kAlgoX76F100, 1, {0x19, 0x54, 0x45, 0x4B}, 0xF0, true},
    {kAlgoX76F100, 2, {0xFF, 0xFF, 0xFF, 0xFF}, 0, false, false},
    {kAlgoX76F041, 0, {0x19, 0x55, 0xAA, 0x55}, 0, false},
    {kAlgoX76F041, 1, {0xFF, 0xFF, 0xFF, 0xFF}, 0, false},
};

const X76Kind* KindOf(int algo) {
    for (const auto& k : kKinds)
        if (k.algo == algo && k.subAlgo == SubAlgo) return &k;
    return nullptr;
}

TwoWireMaster bus;
X76Pins pins{};
const X76Kind* kind = nullptr;

void Pulse() {
    HwFunc.DelayQ(kQ);
    HwFunc.SetPin(pins.scl, kLvHigh);
    HwFunc.DelayQ(kQ);
    HwFunc.SetPin(pins.scl, kLvLow);
    HwFunc.DelayQ(kQ);
}

void Select(bool on) { HwFunc.SetPin(pins.cs, on ? kLvLow : kLvHigh); }

void WaitMs(std::uint32_t ms) { HwFunc.DelayMs(ms); }

// The four bytes the part clocks out after a reset pulse, least significant
// bit of each byte first.
int AnswerToReset() {
    Select(true);
    HwFunc.SetPin(pins.rst, kLvHigh);
    Pulse();
    HwFunc.SetPin(pins.rst, kLvLow);
    PinSampler bits;
    for (int i = 0; i < 32; ++i) {
        bits.Sample(pins.sda);
        Pulse();
    }
    if (kind->algo == kAlgoX76F100) Select(false);
    if (bits.Collect() != 1) return -1;
    if (kind->algo == kAlgoX76F100) WaitMs(kAnswerMs);
    bool same = true;
    for (int i = 0; i < 4; ++i) {
        const auto got = static_cast<std::uint8_t>(bits.NextBits(8));
        DbgPrintf("Reset() %d Org Data:%02X %02X", i, kind->answer[static_cast<std::size_t>(i)], got);
        if (got != kind->answer[static_cast<std::size_t>(i)]) same = false;
    }
    if (!same) {
        LogMsgNo(kMsgSyncFail);
        return -1;
    }
    return 1;
}

// The look-ups of an operation: the kind and the pins. Refuses an unknown
// kind or package before any supply is switched on.
int Prepare(int algo) {
    kind = KindOf(algo);
    if (!kind) {
        LogPrintf("Unknown sub-algorithm %d of the secure memory.", SubAlgo);
        return -1;
    }
    const auto map = PinsOf(algo);
    if (!map) return RefusePinMap("secure memory");
    pins = *map;
    bus.UsePins({.sda = pins.sda, .scl = pins.scl, .wait = kQ, .waitQueued = true, .startEnd = 2, .stopEnd = 2});
    bus.ack = AckPolicy::Sample;
    USB_Func.ReadFunc = bus.ReadBackDecoder();
    return 1;
}

PowerScope Powered() {
    return PowerScope([] {
        Select(false);
        HwFunc.Delay(kSelectWait);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

// The power-up for the operation (1 program or password, 2 read) and the
// answer to reset; the chip is selected after it.
int PowerOn(int op) {
    const int algo = kind->algo;
    const std::array<PinLevel, 3> rest = {{{pins.rst, kLvLow}, {pins.scl, kLvLow}, {pins.cs, kLvHigh}}};
    const std::array<PinLevel, 2> after453 = {{{pins.scl, kLvLow}, {pins.cs, kLvLow}}};
    PinPowerUp up;
    // Pulled up on both kinds: the part's outputs and acknowledges are open
    // drain, and under a pull-down a missing acknowledge would read as given.
    up.pull = 1;
    up.rest = rest;
    up.vccMs = algo == kAlgoX76F100 ? 20 : 10;
    if (algo == kAlgoX76F041) up.after = after453;
    if (PinPowerOn(up, op) != 1) return -1;
    if (AnswerToReset() != 1) return -1;
    Select(true);
    HwFunc.DelayQ(kQ);
    return 1;
}

void SendPassword(SvBytes slot) {
    const auto pw = slot.Get();
    for (int i = static_cast<int>(kX76PasswordBytes) - 1; i >= 0; --i) bus.WriteByte(pw[static_cast<std::size_t>(i)]);
}

// Bytes written since the last check were all acknowledged.
bool Acked() { return bus.Acked() == 1; }

// ---------------------------------------------------------------- 45

int PollTries() { return LptDirect ? 1000 : 100; }

// Start and the poll byte until the part acknowledges it.
int Poll(std::uint8_t byte) {
    for (int i = 0; i < PollTries(); ++i) {
        bus.Start();
        bus.WriteByte(byte);
        const int a = bus.Acked();
        if (a < 0) return -1;
        if (a == 1) return 1;
        HwFunc.Delay(kSelectWait);
    }
    return -1;
}

// Start, the command and the password, the poll, and for the X76F640 kind
// the address.
int PasswordCommand(std::uint8_t command, SvBytes password, std::optional<std::uint32_t> address) {
    bus.Start();
    bus.WriteByte(command);
    SendPassword(password);
    if (!Acked()) return -1;
    if (Poll(kind->poll) != 1) {
        LogMsgNo(kMsgWrongPassword);
        return -1;
    }
    if (!address) return 1;
    bus.WriteByte(static_cast<int>((*address >> 8) & 0xFF));
    bus.WriteByte(static_cast<int>(*address & 0xFF));
    return Acked() ? 1 : -1;
}

constexpr std::uint32_t kZone1 = 0x2000;  // X76F640 kind: the second array

// The read command that puts the part's stream on the address.
int OpenRead45(std::uint32_t a) {
    if (!kind->addressed) {
        if (kind->commands && PasswordCommand(0x81, svX76F100ReadPw, std::nullopt) != 1) return -1;
        // The part streams from its first byte: clock past what lies before.
        for (std::uint32_t skip = 0; skip < a; ++skip) bus.ReadByte(true);
        if (!LptDirect && a != 0) {
            if (UsbExecute() != 1) return -1;
            for (std::uint32_t skip = 0; skip < a; ++skip) bus.DecodeByte();
        }
        return 1;
    }
    if (a >= kZone1) {
        bus.Stop();
        Select(false);
        HwFunc.Delay(kSelectWait);
        Select(true);
        HwFunc.Delay(kSelectWait);
        return PasswordCommand(0x88, svX76F640ReadPw1, a);
    }
    return PasswordCommand(0x80, svX76F640ReadPw0, a);
}

// The next address at which the stream needs a new command.
std::uint32_t NextOpen45(std::uint32_t a) {
    if (kind->addressed && a < kZone1) return kZone1;
    return 0xFFFFFFFF;
}

// Reads n bytes from the open stream into CmpBuf from index at.
int StreamBytes(std::uint32_t at, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        bus.ReadByte(true);
        if (LptDirect) CmpBuf[at + i] = static_cast<std::uint8_t>(OpState.read_d);
    }
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    for (std::uint32_t i = 0; i < n; ++i) CmpBuf[at + i] = static_cast<std::uint8_t>(bus.DecodeByte());
    return 1;
}

// A block read of the range's walk: the stream is opened at the first cell
// and again wherever the part wants a new command.
struct StreamRead {
    std::uint32_t (*next)(std::uint32_t);
    int (*open)(std::uint32_t);
    bool opened = false;
    std::uint32_t reopenAt = 0;

    int Block() {
        const std::uint32_t a0 = OpState.CurAddr;
        const auto page = static_cast<std::uint32_t>(std::max(USB_Func.VfyPage, 1));
        const std::uint32_t n = std::min<std::uint32_t>(page, ChipEnd - a0 + 1);
        std::uint32_t i = 0;
        while (i < n) {
            const std::uint32_t a = a0 + i;
            if (!opened || a >= reopenAt) {
                if (open(a) != 1) {
                    OpState.CurAddr = a;
                    return -1;
                }
                opened = true;
                reopenAt = next(a);
            }
            const std::uint32_t m = std::min<std::uint32_t>(n - i, reopenAt - a);
            if (StreamBytes(i, m) != 1) return -1;
            i += m;
        }
        return 1;
    }
};

std::uint32_t AddrMod45() { return SubAlgo == 1 ? 256 : 16; }

// The X76F100 kind writes whole eight-byte sectors: the command names the
// sector, not the byte. Cells of an edge sector outside the range are sent
// as the part holds them, read before the first write.
constexpr std::uint32_t kSector100 = 8;
std::vector<std::uint8_t> edges;

int ReadEdges100() {
    edges.assign(static_cast<std::size_t>(ChipEnd / kSector100 + 1) * kSector100, 0xFF);
    const bool needed = ChipStart % kSector100 != 0 || (ChipEnd + 1) % kSector100 != 0;
    if (!needed) return 1;
    if (PasswordCommand(0x81, svX76F100ReadPw, std::nullopt) != 1) return -1;
    ReserveCmpBuf(edges.size());
    if (StreamBytes(0, static_cast<std::uint32_t>(edges.size())) != 1) return -1;
    std::copy_n(CmpBuf.begin(), edges.size(), edges.begin());
    bus.Stop();
    Select(false);
    HwFunc.DelayQ(kQ);
    return 1;
}

// The buffer cells of the running page step.
std::vector<std::uint8_t> PageCells() {
    const int cells = CurPageCells();
    const int step = std::max(OpState.BuffInc, 1);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < cells; ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        out.push_back(at >= 0 && at < static_cast<long long>(kBufWindowSize) ? Buffer8[at] : 0xFF);
    }
    return out;
}

int Page45() {
    const std::uint32_t a = OpState.CurAddr;
    const std::vector<std::uint8_t> cells = PageCells();
    Select(true);
    HwFunc.DelayQ(kQ);
    std::vector<std::uint8_t> data;
    std::uint8_t finish = 0x81;
    if (kind->addressed) {
        const bool zone1 = a >= kZone1;
        if (PasswordCommand(zone1 ? 0x98 : 0x90, zone1 ? svX76F640WritePw1 : svX76F640WritePw0, a) != 1) return -1;
        data = cells;
        finish = 0x80;
    } else {
        const std::uint32_t base = a & ~(kSector100 - 1);
        if (PasswordCommand(static_cast<std::uint8_t>(0x80 | (base >> 2)), svX76F100WritePw, std::nullopt) != 1)
            return -1;
        data.assign(edges.begin() + base, edges.begin() + base + kSector100);
        std::copy(cells.begin(), cells.end(), data.begin() + (a - base));
    }
    // The data bytes are not acknowledged one by one: the poll after the
    // stop tells whether the part took them.
    bus.ack = AckPolicy::Release;
    for (std::uint8_t v : data) bus.WriteByte(v);
    bus.ack = AckPolicy::Sample;
    bus.Stop();
    const int r = Poll(finish);
    Select(false);
    HwFunc.DelayQ(kQ);
    if (r != 1) DbgPrintf("PgmX76F100() no answer after the write at %X", a);
    return r;
}

// One password change of the X76F100 kind, authenticated with the current
// write password.
int Change100(std::uint8_t command, const X76PasswordChange& c) {
    Select(true);
    HwFunc.Delay(kSelectWait);
    int r = PasswordCommand(command, svX76F100WritePw, std::nullopt);
    if (r == 1) {
        SendPassword(c.next);
        r = Acked() ? 1 : -1;
    }
    bus.Stop();
    if (r == 1) r = Poll(0x81);
    Select(false);
    HwFunc.Delay(kSelectWait);
    return r;
}

// The reset commands of the X76F640 kind, with the reset password.
int Reset640(std::uint8_t command) {
    Select(true);
    HwFunc.Delay(kSelectWait);
    bus.Start();
    bus.WriteByte(command);
    SendPassword(svX76F640ResetPw);
    int r = Acked() ? 1 : -1;
    if (r == 1 && Poll(0xF0) != 1) {
        LogMsgNo(kMsgWrongPassword);
        r = -1;
    }
    bus.Stop();
    Select(false);
    HwFunc.Delay(kSelectWait);
    return r;
}

int Change640(std::uint8_t command, const X76PasswordChange& c) {
    Select(true);
    HwFunc.Delay(kSelectWait);
    int r = PasswordCommand(command, c.current, std::nullopt);
    if (r == 1) {
        SendPassword(c.next);
        SendPassword(c.next);
        r = Acked() ? 1 : -1;
    }
    bus.Stop();
    if (r == 1) r = Poll(0x80);
    Select(false);
    HwFunc.Delay(kSelectWait);
    return r;
}

void Record(const X76PasswordChange& c) {
    const auto from = c.next.Get();
    std::copy(from.begin(), from.end(), c.current.Get().begin());
}

// ---------------------------------------------------------------- 453

// Start and bytes, each acknowledged.
int Frame(std::initializer_list<int> bytes) {
    bus.Start();
    for (int b : bytes) bus.WriteByte(b);
    return Acked() ? 1 : -1;
}

// Start, 0xC0 and its acknowledge: the part's verdict on the password.
int PasswordCheck() {
    bus.Start();
    bus.WriteByte(0xC0);
    const int a = bus.Acked();
    if (a == 1) return 1;
    if (a == 0) LogMsgNo(kMsgWrongPassword);
    return -1;
}

// A configuration command: 0x80, the command and the configuration password,
// then the check.
int ConfigCommand(std::uint8_t command, SvBytes password) {
    Select(true);
    bus.Start();
    bus.WriteByte(0x80);
    bus.WriteByte(command);
    SendPassword(password);
    if (!Acked()) return -1;
    WaitMs(kCycleMs);
    return PasswordCheck();
}

void End453() {
    bus.Stop();
    WaitMs(kCycleMs);
    Select(false);
    Pulse();
}

constexpr std::uint32_t kBlock453 = 128;

int OpenRead453(std::uint32_t a) {
    bus.Stop();
    Select(false);
    Pulse();
    Select(true);
    bus.Start();
    bus.WriteByte(static_cast<int>(0x20 | ((a >> 8) & 1)));
    bus.WriteByte(static_cast<int>(a & 0xFF));
    SendPassword(svX76F041ReadPw);
    if (!Acked()) return -1;
    WaitMs(kCycleMs);
    for (int i = 0; i < 8; ++i) Pulse();
    return Frame({static_cast<int>(a & 0xFF)});
}

std::uint32_t NextOpen453(std::uint32_t a) { return (a / kBlock453 + 1) * kBlock453; }

int ReadConfig453() {
    int r = ConfigCommand(0x60, svX76F041ConfigPw);
    if (r == 1) {
        ReserveCmpBuf(svX76F041Regs.size());
        r = StreamBytes(0, static_cast<std::uint32_t>(svX76F041Regs.size()));
    }
    bus.Stop();
    Select(false);
    Pulse();
    if (r != 1) return -1;
    static constexpr const char* kNames[] = {"ACR1 = %02x", "ACR2 = %02x", "CR   = %02x", "RR   = %02x", "RC   = %02x"};
    for (std::size_t i = 0; i < svX76F041Regs.size(); ++i) {
        DbgPrintf(kNames[i], CmpBuf[i]);
        svX76F041Regs[i].Set(CmpBuf[i]);
    }
    return 1;
}

int WriteConfig453() {
    int r = ConfigCommand(0x50, svX76F041ConfigPw);
    if (r == 1) {
        for (const auto& reg : svX76F041Regs) bus.WriteByte(reg.Get() & 0xFF);
        r = Acked() ? 1 : -1;
    }
    End453();
    return r;
}

int WritePage453(std::span<const std::uint8_t> data) {
    const std::uint32_t a = OpState.CurAddr;
    Select(true);
    bus.Start();
    bus.WriteByte(static_cast<int>((a >> 8) & 1));
    bus.WriteByte(static_cast<int>(a & 0xFF));
    SendPassword(svX76F041WritePw);
    int r = Acked() ? 1 : -1;
    if (r == 1) {
        WaitMs(kCycleMs);
        for (std::uint8_t v : data) bus.WriteByte(v);
        r = Acked() ? 1 : -1;
    }
    End453();
    return r;
}

int Page453() {
    const std::vector<std::uint8_t> cells = PageCells();
    return WritePage453(cells);
}

int Prepare453Loop() {
    OpState.AddrMod = 16;
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(USB_Func.PgmPage);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- entries

int RdX76F100_45(int type) {
    // A kind that answers FF FF FF FF and takes no command cannot be told
    // from an empty socket: its read would report an empty socket as read.
    if (const X76Kind* k = KindOf(kAlgoX76F100); k && !k->commands) {
        LogPrintf("Reading of sub-algorithm %d is not available: its answer to reset is that of an empty socket.",
                  SubAlgo);
        return -1;
    }
    if (Prepare(kAlgoX76F100) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(2) != 1) return -1;
    USB_Func.VfyPage = static_cast<int>(AddrMod45());
    OpState.AddrMod = AddrMod45();
    StreamRead s{NextOpen45, OpenRead45};
    const int r = RdLoop8Blk(
        ChipStart, ChipEnd, [&s] { return s.Block(); }, type);
    bus.Stop();
    return r;
}

int PgmX76F100_45() {
    if (const X76Kind* k = KindOf(kAlgoX76F100); k && !k->commands) {
        LogPrintf("Programming of sub-algorithm %d is not available.", SubAlgo);
        return -1;
    }
    if (Prepare(kAlgoX76F100) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(1) != 1) return -1;
    OpState.AddrMod = AddrMod45();
    USB_Func.VfyPage = std::max(pg.Page, 1);
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(USB_Func.PgmPage);
    if (!kind->addressed) {
        USB_Func.PgmPage = static_cast<int>(kSector100);
        if (ReadEdges100() != 1) return -1;
    }
    return PgmLoop8Page(ChipStart, ChipEnd, Page45);
}

int PgmPasswordX76F100_45() {
    if (const X76Kind* k = KindOf(kAlgoX76F100); k && !k->commands) {
        LogPrintf("Password change of sub-algorithm %d is not available.", SubAlgo);
        return -1;
    }
    if (Prepare(kAlgoX76F100) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(1) != 1) return -1;
    if (!kind->addressed) {
        // The write password authenticates both changes; the new write
        // password goes last.
        const X76PasswordChange read{svX76F100ReadPw, svX76F100NewReadPw};
        const X76PasswordChange write{svX76F100WritePw, svX76F100NewWritePw};
        if (Change100(0xFE, read) != 1) return -1;
        Record(read);
        if (Change100(0xFC, write) != 1) return -1;
        Record(write);
        return 1;
    }
    const std::uint8_t option = svX76F640ResetOption.Get();
    if ((option & kX76ResetDevice) && Reset640(0xE8) != 1) return -1;
    // The reset-password command is sent alone: no new password is taken,
    // so none is recorded.
    if (option & kX76ResetPassword) return Reset640(0xE0);
    struct Step {
        std::uint8_t command;
        X76PasswordChange change;
    };
    const Step steps[] = {{0xA0, {svX76F640ReadPw0, svX76F640NewReadPw0}},
                          {0xA8, {svX76F640ReadPw1, svX76F640NewReadPw1}},
                          {0xB0, {svX76F640WritePw0, svX76F640NewWritePw0}},
                          {0xB8, {svX76F640WritePw1, svX76F640NewWritePw1}},
                          {0xC0, {svX76F640ResetPw, svX76F640NewResetPw}}};
    for (const Step& s : steps) {
        if (Change640(s.command, s.change) != 1) return -1;
        Record(s.change);
    }
    return 1;
}

int RdX76F041_453(int type) {
    if (Prepare(kAlgoX76F041) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(2) != 1) return -1;
    OpState.AddrMod = 16;
    USB_Func.VfyPage = static_cast<int>(kBlock453);
    StreamRead s{NextOpen453, OpenRead453};
    int r = RdLoop8Blk(
        ChipStart, ChipEnd, [&s] { return s.Block(); }, type);
    bus.Stop();
    Select(false);
    Pulse();
    if (r == 1 && type == 2) r = ReadConfig453();
    return r;
}

int PgmX76F041_453() {
    if (Prepare(kAlgoX76F041) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(1) != 1) return -1;
    Prepare453Loop();
    const int r = PgmLoop8Page(ChipStart, ChipEnd, Page453);
    if (r != 1) return r;
    return WriteConfig453();
}

int EraX76F041_453() {
    for (std::uint8_t command : {0x30, 0x40, 0x70}) {
        if (Prepare(kAlgoX76F041) != 1) return -1;
        PowerScope power = Powered();
        if (PowerOn(1) != 1) return -1;
        const int r = ConfigCommand(command, svX76F041ConfigPw);
        End453();
        if (r != 1) return -1;
    }
    // The part now has its erased-state passwords: record them before the
    // array is written with the write password.
    for (const SvBytes slot : {svX76F041ReadPw, svX76F041WritePw, svX76F041ConfigPw})
        std::copy(kX76F041ErasedPassword.begin(), kX76F041ErasedPassword.end(), slot.Get().begin());
    if (Prepare(kAlgoX76F041) != 1) return -1;
    PowerScope power = Powered();
    if (PowerOn(1) != 1) return -1;
    Prepare453Loop();
    const std::uint32_t top = CurDev.Size - 1;
    return PgmLoop8Page(0, top, [] {
        const std::vector<std::uint8_t> blank(static_cast<std::size_t>(CurPageCells()), 0xFF);
        return WritePage453(blank);
    });
}

int PgmPasswordX76F041_453() {
    const X76PasswordChange changes[] = {{svX76F041ReadPw, svX76F041NewReadPw},
                                         {svX76F041WritePw, svX76F041NewWritePw},
                                         {svX76F041ConfigPw, svX76F041NewConfigPw}};
    const std::uint8_t commands[] = {0x00, 0x10, 0x20};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        if (Prepare(kAlgoX76F041) != 1) return -1;
        PowerScope power = Powered();
        if (PowerOn(1) != 1) return -1;
        int r = ConfigCommand(commands[i], changes[i].current);
        if (r == 1) {
            SendPassword(changes[i].next);
            SendPassword(changes[i].next);
            r = Acked() ? 1 : -1;
        }
        End453();
        if (r != 1) return -1;
        Record(changes[i]);
    }
    return 1;
}

void RegisterSecureMemories() {
    AlgoRecord r45;
    r45.Group = 4;
    r45.Kind = 1;
    r45.Read = RdX76F100_45;
    r45.Program = PgmX76F100_45;
    r45.Security = PgmPasswordX76F100_45;
    r45.Option = DevOptionRoutine(kAlgoX76F100);
    AddAlgoRecord(AlgoTableId::Main, kAlgoX76F100, r45);
    AlgoRecord r453;
    r453.Group = 4;
    r453.Kind = 1;
    r453.Read = RdX76F041_453;
    r453.Program = PgmX76F041_453;
    r453.Erase = EraX76F041_453;
    r453.Security = PgmPasswordX76F041_453;
    r453.Option = DevOptionRoutine(kAlgoX76F041);
    AddAlgoRecord(AlgoTableId::Main, kAlgoX76F041, r453);
}

}  // namespace fennick
