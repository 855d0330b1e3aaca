// Byte-wide UV and OTP EPROMs of the 27xx0 kind and the electrically erasable
// 27-series parts with the same pinouts, on every kind of programmer. Record
// 0 programs by pulse and verify with over-programming, record 90 gives one
// pulse a byte and no read-back; the electrically erasable parts are erased by
// pulses on A9 and VPP, each followed by a blank check.
//
// One flow for the three transports; the device's sub-algorithm picks a row
// that gives the socket scheme, the cells programmed a pass and the strobe.
#include "algo/parallel/eprom_27xx0.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algo/parallel/parallel_bus.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgoPulse = 0, kAlgoSinglePulse = 90;
constexpr int kOpProgram = 1, kOpId = 2, kOpBlank = 0;
constexpr int kPullCap = 33;   // 3.3 V pin drivers unless the part takes its full level
constexpr int kIdLevel = 120;  // 12.0 V on A9 for the signature
constexpr int kA9Pin = 34;     // A9 in every byte-wide scheme
constexpr int kNoScheme = -1;
constexpr std::uint32_t kDownNoScheme8 = 91;
constexpr int kLatchReadVpp = 50;  // 5.0 V on VPP while the parallel-port models read

// Strobes of the transports (the meaning is each transport's own).
enum UsbStrobe { kHighOnCe = 0, kVppOnOePulse = 1, kPgmPulse = 2, kCePulse = 3 };
enum LatchStrobe { kPulseGate = 0, kPulseVpp = 1, kPulseCtl = 2 };

struct EpromRow {
    int page;       // cells programmed a pass
    int scheme;     // socket scheme; kNoScheme: the row has no pinout
    bool vppOnOe;   // OE# takes the programming supply, per pulse
    bool holdCe;    // bus engine: CE# low for the whole program run
    bool ceLowUsb;  // USB logic: CE# low between pulses
    int usbStrobe;
    // Parallel-port models (latch bus).
    bool vppPerPulse, gangVerify, gateOpen;
    int latchStrobe;
};

// By sub-algorithm, 0 to 12.
constexpr std::array<EpromRow, 13> kRows{{
    {16, 0, false, false, true, kHighOnCe, false, false, true, kPulseGate},
    {16, 1, true, false, false, kVppOnOePulse, true, true, false, kPulseVpp},
    {256, 2, false, true, true, kPgmPulse, false, true, true, kPulseCtl},
    {256, 2, false, true, true, kPgmPulse, false, true, true, kPulseCtl},
    {256, 3, false, false, false, kCePulse, false, false, false, kPulseCtl},
    {1024, 4, true, false, false, kVppOnOePulse, true, true, false, kPulseVpp},
    {1024, kNoScheme, true, false, false, kVppOnOePulse, true, true, false, kPulseVpp},
    {2048, 5, false, true, true, kPgmPulse, false, true, true, kPulseCtl},
    {2048, kNoScheme, false, false, false, kPgmPulse, false, true, false, kPulseCtl},
    {4096, 5, false, true, true, kPgmPulse, false, true, true, kPulseCtl},
    {4096, 6, false, false, false, kCePulse, false, false, false, kPulseCtl},
    {4096, 7, true, false, false, kVppOnOePulse, true, true, false, kPulseVpp},
    {4096, kNoScheme, false, false, false, kPgmPulse, false, false, false, kPulseCtl},
}};

// The socket pins of the byte-wide schemes, for the transports that map pins
// themselves. Every scheme has A0..A7 on 20 down to 13, A8 35, A9 34, A10 31,
// D0..D2 21..23, D3..D7 25..29, CE# 30 and GND 24.
struct SchemePins {
    std::array<std::uint8_t, 9> high;  // A11..A19
    std::uint8_t oe, pgm, vpp, vcc;
};
constexpr std::array<SchemePins, 9> kSchemePins{{
    {{}, 32, 0, 33, 36},
    {{33}, 32, 0, 0, 36},
    {{33, 12, 36}, 32, 37, 11, 38},
    {{33, 12, 36, 37}, 32, 0, 11, 38},
    {{33, 12, 36, 37, 11}, 32, 0, 0, 38},
    {{33, 12, 36, 37, 11, 10, 38}, 32, 39, 9, 40},
    {{33, 12, 36, 37, 11, 10, 38, 39}, 32, 0, 9, 40},
    {{33, 12, 36, 37, 11, 10, 38, 39, 9}, 32, 0, 0, 40},
    {{33, 12, 36, 37, 11, 32}, 10, 39, 9, 40},
}};

BusPinout PinoutOf(int scheme) {
    BusPinout p;
    constexpr std::uint8_t low[11] = {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31};
    constexpr std::uint8_t data[8] = {21, 22, 23, 25, 26, 27, 28, 29};
    std::copy(std::begin(low), std::end(low), p.addr.begin());
    std::copy(std::begin(data), std::end(data), p.data.begin());
    const SchemePins& s = kSchemePins[static_cast<std::size_t>(scheme)];
    for (std::size_t i = 0; i < s.high.size(); ++i) p.addr[11 + i] = s.high[i];
    p.ce = 30;
    p.oe = s.oe;
    p.we = s.pgm;
    p.vpp = s.vpp;
    p.a9 = kA9Pin;
    p.vcc = s.vcc;
    p.gnd = 24;
    if (scheme == 8) p.spare = 38;
    return p;
}

int Record() { return static_cast<int>(CurDev.Algo) == kAlgoSinglePulse ? kAlgoSinglePulse : kAlgoPulse; }

enum class Transport { Latch, Usb, Engine };

Transport TransportInUse() {
    if (LptDirect) return Transport::Latch;
    return HwBusEngine ? Transport::Engine : Transport::Usb;
}

bool NameIs(const char* name) { return CurDevName == name; }
bool MakerIs(const char* maker) { return CurMfgName == maker; }

// The Cypress parts erase to 00h.
void ApplyBlankValue(Transport t) {
    // The parallel-port single-pulse record keeps FFh for them.
    if (t == Transport::Latch && Record() == kAlgoSinglePulse) return;
    const bool cypress = t == Transport::Engine
                             ? DevNameHas("CY27C128") || DevNameHas("CY27C256") || DevNameHas("CY27H256")
                             : MakerIs("CYPRESS") && (NameIs("CY27C128") || NameIs("CY27C256"));
    if (cypress) OpState.blankchar = 0x00;
}

// Parts whose pin drivers may run at the full supply level on the USB models.
bool FullPinLevel() {
    if (MakerIs("HITACHI") && NameIs("HN27C4001G")) return true;
    return (MakerIs("SST") || MakerIs("MICROCHIP") || MakerIs("GREENLIANT")) &&
           (NameIs("SST27SF512") || NameIs("GLS27SF512"));
}

// One entry's hold on the socket: the row, the open transport and the power,
// which goes off however the entry ends.
class SocketHold {
public:
    // op: 1 program or erase, 2 signature (with signature set), or the read type.
    int Open(int op, bool signature = false) {
        transport_ = TransportInUse();
        if (SubAlgo >= kRows.size()) return Refuse();
        row_ = kRows[SubAlgo];
        // Devices of the bus engine's logic 91 take scheme 8 on every row.
        if (transport_ == Transport::Engine && CurDevEntry.DownNo == kDownNoScheme8) row_.scheme = 8;
        // The latch bus drives the socket through the loaded logic's own
        // pinout: every row serves there.
        if (row_.scheme == kNoScheme && transport_ != Transport::Latch) return Refuse();
        // The parallel-port models pulse and verify byte by byte.
        page_ = transport_ == Transport::Latch ? 1 : row_.page;
        if (pg.Tpwp >= 10000 && transport_ != Transport::Latch) page_ = 16;
        ApplyBlankValue(transport_);
        vccp_ = op == kOpProgram ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : 50);
        OpState.VCCP = vccp_;
        switch (transport_) {
            case Transport::Usb:
                OpState.AddrMod = CurDev.Size > 0x100000 ? 4096u : std::max<std::uint32_t>(1, CurDev.Size >> 7);
                break;
            case Transport::Engine:
                OpState.AddrMod = static_cast<std::uint32_t>(page_);
                break;
            case Transport::Latch:
                if (pg.Tpwp >= 10000 && Record() == kAlgoPulse) OpState.AddrMod = 16;
                break;
        }

        // The read entry itself (not a signature, nor a program's or erase's reads).
        const bool read = op != kOpProgram && !signature;
        BusSetup s;
        if (row_.scheme != kNoScheme) s.pins = PinoutOf(row_.scheme);
        s.dataWidth = 8;
        s.scheme = row_.scheme;
        s.vppOnOe = row_.vppOnOe;
        s.vpp = pg.Vpp / 10;
        switch (transport_) {
            case Transport::Usb:
                s.strobe = row_.usbStrobe;
                s.holdCe = row_.ceLowUsb;
                // Two Macronix parts read in the plain mode, the others of the maker in their own.
                s.toggleAddressOnRead = read && SubAlgo <= 1;
                s.plainErase = pg.MfgId == 0xC2 && (pg.DevId == 0xD1 || pg.DevId == 0xD2);
                s.readMode = s.plainErase ? 0 : CurMfgNo == kMacronixRow ? 95 : 0;
                break;
            case Transport::Engine:
                s.holdCe = row_.holdCe;
                s.engineProgram = !row_.vppOnOe;
                s.pulseHigh = SubAlgo == 0;
                break;
            case Transport::Latch:
                s.strobe = row_.latchStrobe;
                s.vppOnOe = row_.vppPerPulse;
                s.gateOpen = row_.gateOpen;
                s.strobedReads = SubAlgo1 != 0 && Record() == kAlgoPulse;
                s.toggleAddressOnRead = read && SubAlgo <= 1 && Record() == kAlgoPulse;
                break;
        }
        bus_ = OpenParallelBus(s);
        if (!bus_) {
            LogPrintfRed("The bus of this programmer is not available for %s.", CurDevName);
            return kFailure;
        }
        if (transport_ == Transport::Engine) {
            DbgPrintf("CurrDowno:%d DownNoOrg:%d SchNo:%d Page:%d:", CurDev.DownNo, CurDevEntry.DownNo, row_.scheme,
                      page_);
            DbgPrintf("pg.Topwpm:%d pg.Topwp:%d pg.Tpwp:%d", pg.Topwpm, pg.Topwp, pg.Tpwp);
            DbgPrintf("SubAlgo:%d SubAlgo1:%d", SubAlgo, SubAlgo1);
        } else if (transport_ == Transport::Usb) {
            DbgPrintf("CurrDowno:%d SchNo:%d Page:%d:", CurDev.DownNo, row_.scheme, page_);
        }
        if (bus_->PowerUp(vccp_, PullLevel()) != 1) {
            bus_->PowerDown();
            bus_.reset();
            return kFailure;
        }
        return kSuccess;
    }

    ~SocketHold() { Close(); }
    void Close() {
        if (!bus_) return;
        bus_->PowerDown();
        bus_.reset();
    }

    ParallelBus& Bus() { return *bus_; }
    const EpromRow& Row() const { return row_; }
    int Page() const { return page_; }
    Transport Kind() const { return transport_; }

private:
    static constexpr int kMacronixRow = 30;

    int Refuse() {
        if (transport_ == Transport::Engine)
            DbgPrintf("Wrong pin info");
        else
            LogPrintf("Wrong SchNo setting!!! 270x0()");
        return kFailure;
    }

    int PullLevel() const {
        if (transport_ == Transport::Usb) return FullPinLevel() ? vccp_ : std::min(vccp_, kPullCap);
        // The eight-socket model caps the level for the pulse-and-verify record only.
        if (transport_ == Transport::Latch &&
            ((HwModel == 3 && Record() == kAlgoPulse) || (GangIdx > 0 && vccp_ > kPullCap)))
            return kPullCap;
        return vccp_;
    }

    Transport transport_ = Transport::Usb;
    EpromRow row_{};
    int page_ = 1;
    int vccp_ = 0;
    std::unique_ptr<ParallelBus> bus_;
};

// ---- Walking the range ----

// The walker's reads in the bus's blocks: the read of a cell that the last
// block does not hold fetches the block it starts (at most to the range's
// end), so a transfer failure names that block's first cell; the values come
// back in the order the cells were issued.
class BlockReads {
public:
    BlockReads(ParallelBus& bus, AddrRange range)
        : bus_(bus), range_(range), block_(static_cast<std::uint32_t>(std::max(1, bus.BlockCells()))) {}

    CellReader Reader() {
        CellReader r;
        r.width = 8;
        r.batch = static_cast<int>(block_);
        r.Issue = [this](std::uint32_t a) { return Issue(a); };
        r.Value = [this] { return Next(); };
        return r;
    }

private:
    bool Holds(std::uint32_t a) const { return held_ && a >= first_ && a - first_ < cells_.size(); }
    int Issue(std::uint32_t a) {
        if (!Holds(a)) {
            held_ = false;
            cells_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(block_, std::uint64_t{range_.last} - a + 1)));
            if (bus_.ReadBlock(a, cells_) != 1) return kFailure;
            first_ = a;
            held_ = true;
        }
        issued_.push_back(a);
        return kSuccess;
    }
    std::uint32_t Next() {
        if (issued_.empty()) return 0;
        const std::uint32_t a = issued_.front();
        issued_.pop_front();
        return Holds(a) ? cells_[a - first_] & 0xFFu : 0;
    }

    ParallelBus& bus_;
    AddrRange range_;
    std::uint32_t block_;
    std::vector<std::uint16_t> cells_;
    std::uint32_t first_ = 0;
    bool held_ = false;
    std::deque<std::uint32_t> issued_;
};

// Reads ChipStart..ChipEnd and runs each value through the data step of the type.
int ReadRange(ParallelBus& bus, int type) {
    BlockReads reads(bus, DeviceRange());
    return WalkRead(DeviceRange(), reads.Reader(), type);
}

// ---- Programming ----

bool EngineProgramsBytes(const SocketHold& s);

struct ProgramMode {
    bool zero = false;      // every cell to 00h (the pre-erase pass)
    bool noVerify = false;  // one pass of pulses a chunk, no read-back
    // One pulse of the program width a non-blank cell and nothing else: no
    // read-back, no over-program pulse, whatever the try count.
    bool singlePulse = false;
};

using Cells = std::span<const std::uint32_t>;

int CellValue(const ProgramMode& m, Cells values, int i) {
    return m.zero ? 0x00 : static_cast<int>(values[static_cast<std::size_t>(i)] & 0xFF);
}

bool GangVerifies(const SocketHold& s) { return s.Kind() == Transport::Latch && s.Row().gangVerify && GangIdx > 0; }

// The chunk read back after a pass. With the row's gang verify on a gang run
// every socket is read in turn and a cell passes only when each socket gives
// its value: read holds the first value that differs.
int ReadBack(SocketHold& s, std::uint32_t addr, Cells values, const ProgramMode& m, std::vector<std::uint16_t>& read) {
    ParallelBus& bus = s.Bus();
    if (!GangVerifies(s)) {
        // With VPP on OE# the read-back is a plain read: CE# low for it.
        if (s.Row().vppOnOe) bus.Ce(BusLine::Low);
        const int r = bus.ReadBlock(addr, read);
        if (s.Row().vppOnOe) bus.Ce(BusLine::Engine);
        return r;
    }
    const auto n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) read[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(CellValue(m, values, i));
    std::vector<std::uint16_t> got(read.size());
    int r = kSuccess;
    for (int socket = 0; socket <= GangIdx && r == kSuccess; ++socket) {
        bus.SelectSocket(~(1 << socket) & 0xFF);
        r = bus.ReadBlock(addr, got);
        for (int i = 0; i < n && r == kSuccess; ++i) {
            const int v = CellValue(m, values, i);
            const auto k = static_cast<std::size_t>(i);
            if ((got[k] & 0xFF) == v || (read[k] & 0xFF) != v) continue;
            read[k] = got[k];
            DbgPrintf("Socket%d %x %02x %02x", socket + 1, addr + static_cast<std::uint32_t>(i), v, got[k] & 0xFF);
        }
    }
    bus.SelectSocket(0);
    return r;
}

// One chunk of cells from addr: passes of pulses on the cells still to
// program, each pass read back, then the over-program pulses.
int ProgramChunk(SocketHold& s, std::uint32_t addr, Cells values, const ProgramMode& m) {
    ParallelBus& bus = s.Bus();
    const auto n = static_cast<int>(values.size());
    const int blank = OpState.blankchar;
    bool anything = m.zero;
    for (int i = 0; i < n && !anything; ++i) anything = CellValue(m, values, i) != blank;
    if (!anything) return kSuccess;
    if (m.singlePulse) {
        for (int i = 0; i < n; ++i)
            if (const int v = CellValue(m, values, i); v != blank)
                bus.ProgramPulse(addr + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v),
                                 static_cast<std::uint32_t>(pg.Tpwp));
        return kSuccess;
    }

    std::vector<char> pending(static_cast<std::size_t>(n), 1);
    std::vector<std::uint16_t> read(static_cast<std::size_t>(n));
    int pass = 1;
    for (; pass < pg.Retry; ++pass) {
        for (int i = 0; i < n; ++i) {
            const int v = CellValue(m, values, i);
            if (v != blank && pending[static_cast<std::size_t>(i)])
                bus.ProgramPulse(addr + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v),
                                 static_cast<std::uint32_t>(pg.Tpwp));
        }
        if (m.noVerify || EngineProgramsBytes(s)) break;
        if (ReadBack(s, addr, values, m, read) != 1) return kFailure;
        bool mismatch = false;
        for (int i = 0; i < n; ++i) {
            const int v = CellValue(m, values, i);
            const int got = read[static_cast<std::size_t>(i)] & 0xFF;
            pending[static_cast<std::size_t>(i)] = got != v;
            if (got != v) {
                mismatch = true;
                DbgPrintf("%d %x %02x %02x", pass, addr + static_cast<std::uint32_t>(i), v, got);
            }
        }
        if (!mismatch) break;
    }
    if (pass > 1) DbgPrintf("Addr:%x Retry:%d", addr, pass);
    if (pass >= pg.Retry) {
        // The report names the first cell that would not take its value.
        int i = 0;
        while (i < n - 1 && !pending[static_cast<std::size_t>(i)]) ++i;
        OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
        OpState.pgm_d = static_cast<std::uint32_t>(CellValue(m, values, i));
        OpState.read_d = read[static_cast<std::size_t>(i)] & 0xFFu;
        OpState.Cur += i * OpState.BuffInc;
        return kFailure;
    }
    if (pg.Topwp == 0 || EngineProgramsBytes(s)) return kSuccess;
    const auto over = static_cast<std::uint32_t>(pg.Topwpm ? pass * pg.Topwp : pg.Topwp);
    for (int i = 0; i < n; ++i) {
        const int v = CellValue(m, values, i);
        if (v != blank) bus.ProgramPulse(addr + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v), over);
    }
    return kSuccess;
}

// The engine reports only that a chunk failed: the chunk is read back so
// that the report names the first cell that differs (the chunk's first cell
// when the read-back fails too or finds none).
void PointAtFirstMismatch(SocketHold& s, std::uint32_t addr, Cells values, const ProgramMode& m) {
    const auto n = static_cast<int>(values.size());
    std::vector<std::uint16_t> read(static_cast<std::size_t>(n));
    if (s.Bus().ReadBlock(addr, read) != 1) return;
    for (int i = 0; i < n; ++i) {
        const int v = CellValue(m, values, i);
        const int got = read[static_cast<std::size_t>(i)] & 0xFF;
        if (got == v) continue;
        OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
        OpState.pgm_d = static_cast<std::uint32_t>(v);
        OpState.read_d = static_cast<std::uint32_t>(got);
        OpState.Cur += i * OpState.BuffInc;
        return;
    }
}

// The program run over ChipStart..ChipEnd, chunk by chunk, then the
// programmer's polling status once more so that a failure in the last chunk
// is seen. Chunks end at multiples of the page, so a range that starts inside
// one begins with a short chunk and no cell outside the range is sent.
int ProgramRange(SocketHold& s, const ProgramMode& m) {
    ParallelBus& bus = s.Bus();
    CellWriter w;
    w.width = 8;
    w.pageCells = s.Page();
    w.Page = [&](std::uint32_t first, Cells values) {
        if (int r = ProgramChunk(s, first, values, m); r != kSuccess) return r;
        if (EngineProgramsBytes(s) && bus.Poll() != 1) {
            PointAtFirstMismatch(s, first, values, m);
            return kFailure;
        }
        return kSuccess;
    };
    if (const int r = WalkProgram(DeviceRange(), w); r != kSuccess) return r;
    if (bus.Flush() != 1 || bus.Poll() != 1) {
        DbgPrintf("Polling Error!");
        return kFailure;
    }
    return kSuccess;
}

int Program(const ProgramMode& m) {
    SocketHold s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    ParallelBus& bus = s.Bus();
    bus.EnterMode(BusMode::Program);
    bus.Vpp(pg.Vpp / 10);
    HwFunc.Delay(100);
    const int r = ProgramRange(s, m);
    bus.Vpp(0);
    // The engine's byte mode lets VPP settle for 100 ms.
    HwFunc.DelayMs(EngineProgramsBytes(s) ? 100 : 1);
    return r;
}

// ---- Entries ----

int ReadEntry(int type) {
    SocketHold s;
    if (s.Open(type) != kSuccess) return kFailure;
    ParallelBus& bus = s.Bus();
    // VPP at the read supply where it is a pin of its own (5.0 V on the
    // parallel-port models).
    if (!s.Row().vppOnOe) bus.Vpp(s.Kind() == Transport::Latch ? kLatchReadVpp : OpState.VCCP);
    bus.EnterMode(BusMode::Read);
    bus.Ce(BusLine::Low);
    const int r = ReadRange(bus, type);
    if (!s.Row().vppOnOe) bus.Vpp(0);
    return r;
}

// The USB register logic's program body; zeroMode programs every cell of
// the range to 00h (the pre-erase pass of the Macronix parts).
int Pgm270x0Y2(int zeroMode) {
    ProgramMode m;
    m.zero = zeroMode != 0;
    m.noVerify = Record() == kAlgoSinglePulse || NameIs("HN27C4001G");
    return Program(m);
}

// The bus-engine models: byte mode or page mode by the row, the same for
// both records (they differ in the erase only).
int ProgramEntry() { return Program(ProgramMode{}); }

// Whether the engine pulses and verifies each byte itself (the bus-engine
// models, rows without VPP on OE#): the family then sends each byte once and
// reads the engine's error latch.
bool EngineProgramsBytes(const SocketHold& s) { return s.Kind() == Transport::Engine && !s.Row().vppOnOe; }

int ReadIdEntry() {
    if (pg.MfgId == 0 && pg.DevId == 0) {
        LogPrintf("This device has no device ID.");
        return kSuccess;
    }
    SocketHold s;
    if (s.Open(kOpId, true) != kSuccess) return kFailure;
    // The USB register logic reads it with the engine's signature routine.
    if (s.Kind() == Transport::Usb) return ReadIdSig() == 1 ? kSuccess : kFailure;
    ParallelBus& bus = s.Bus();
    // 12 V on A9 before the chip is selected.
    bus.HighVoltage(kA9Pin, kIdLevel);
    bus.EnterMode(BusMode::Read);
    bus.Ce(BusLine::Low);
    // Macronix parts want OE# low for their signature.
    if (pg.MfgId == 0xC2) bus.Oe(BusLine::Low);
    std::array<std::uint16_t, 2> id{};
    const int r = bus.ReadBlock(0, id);
    bus.HighVoltage(kA9Pin, 0);
    if (r != 1) return kFailure;
    IdRd = id[0] & 0xFF;
    IdRd2 = id[1] & 0xFF;
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// Erase parameters of the electrically erasable parts, by maker.
struct EraseRow {
    bool zeroFirst;  // program every cell to 00h before the pulses
    int level;       // 0.1 V; 0: the device's VPP
    std::uint32_t pulseUs;
    int pulses;
};

// The bus-engine models decide by the expected maker identifier.
std::optional<EraseRow> EraseRowOfMakerId() {
    switch (pg.MfgId) {
        case 0xC2:
            return EraseRow{true, 0, 500000, 20};
        case 0xBF:
        case 0x29:
            return EraseRow{false, 0, 100000, 2};
        case 0xDA:
            return EraseRow{false, 140, 100000, 20};
        default:
            return std::nullopt;
    }
}

std::optional<EraseRow> EraseRowOfMaker() {
    constexpr int kMacronix = 30, kMicrochip = 32, kSst = 56, kWinbond = 62, kGreenliant = 129;
    switch (CurMfgNo) {
        case kMacronix:
            return EraseRow{true, 0, 500000, 20};
        case kSst:
        case kMicrochip:
        case kGreenliant:
            return EraseRow{false, 0, 100000, 2};
        case kWinbond:
            return EraseRow{false, 140, 100000, 20};
        default:
            return std::nullopt;
    }
}

// The parallel-port models by maker name: the pulse goes to A9 (socket pin
// 34; 36 in the 32-pin PLCC) and the walk stays at an address until it reads
// blank or the pulse budget is used up.
EraseRow LatchEraseRow() {
    if (CurDev.DevFlags & 0x100) return {false, 0, 100000, 20};
    if (MakerIs("MACRONIX")) return {true, 0, 500000, 200};
    if (MakerIs("SST")) return {false, 120, 100000, 2};
    return {false, 140, pg.DevId == 0x91 ? 100000u : 50000u, 20};
}

constexpr int kPlcc32Row = 13;  // pin count 32 in a PLCC package
constexpr int kOePin28 = 32;
constexpr unsigned kOeVppRow = 5;  // the 28-pin parts with OE# shared with VPP

// One cell read during the erase. The rows that open the gate for the run
// keep it open (all sockets enabled) through the sweep; the others select the
// socket for the read and close the gate again.
int ReadSelected(ParallelBus& bus, bool gateOpen, std::uint32_t addr, std::uint16_t& v) {
    if (gateOpen) return bus.Read(addr, v);
    bus.Ce(BusLine::Low);
    const int r = bus.Read(addr, v);
    bus.Ce(BusLine::High);
    return r;
}

int EraseLatch() {
    const bool single = Record() == kAlgoSinglePulse;
    EraseRow row = single ? EraseRow{false, 120, 100000, 1} : LatchEraseRow();
    if (row.zeroFirst) {
        ProgramMode zero;
        zero.zero = true;
        if (const int r = Program(zero); r != kSuccess) return r == kUserBreak ? kUserBreak : kFailure;
        LogPrintf(" Program all ok!");
        ResetStatus();
    }
    const int level = row.level ? row.level : pg.Vpp / 10;
    SocketHold s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    ParallelBus& bus = s.Bus();
    // The single-pulse record always erases through pin 34 (and pin 32).
    const bool plcc = !single && (CurDev.DevFlags & 0x100) == 0 && CurDev.PinStyle == kPlcc32Row;
    const int eraPin = plcc ? 36 : kA9Pin;
    bus.EnterMode(BusMode::Erase);
    bus.Vpp(level);
    HwFunc.SetLevel(2, level);
    if (plcc) HwFunc.SetLevel(1, level);
    HwFunc.Delay(50);
    bus.EnterMode(BusMode::EraseReady);
    // The 28-pin parts that share OE# with VPP take the erase level on OE#
    // too (the supply stays at that level); the parts erased on pin 34 alone
    // (device flag 100h) skip that rule, which the single-pulse record
    // does not know.
    const bool onOe = SubAlgo == kOeVppRow && (single || (CurDev.DevFlags & 0x100) == 0);
    auto pulse = [&] {
        if (onOe)
            bus.OeErasePulse(eraPin, plcc ? 33 : kOePin28, row.pulseUs);
        else
            bus.PinErasePulse(eraPin, level, row.pulseUs);
    };
    int r = kSuccess;
    if (single) {
        pulse();
    } else {
        int pulses = 0;
        r = WalkAddresses(DeviceRange(), 1, [&](std::uint32_t addr) {
            std::uint16_t v = 0;
            if (ReadSelected(bus, s.Row().gateOpen, addr, v) != 1) return kFailure;
            while ((v & 0xFF) != 0xFF) {
                if (pulses >= row.pulses) return kFailure;
                pulse();
                ++pulses;
                if (ReadSelected(bus, s.Row().gateOpen, addr, v) != 1) return kFailure;
            }
            return kSuccess;
        });
    }
    if (plcc) HwFunc.SetLevel(1, 0);
    bus.Vpp(0);
    return r;
}

// The USB register logic and the bus engine: the maker's pulses, each
// followed by a blank check of the range.
int EraseQueued() {
    const bool engine = TransportInUse() == Transport::Engine;
    const auto row = engine ? EraseRowOfMakerId() : EraseRowOfMaker();
    if (!row) {
        LogPrintf(engine ? "Wrong setting!!!(Era270x0Y3())" : "Wrong setting!!!(Era270x0Y2())");
        return kFailure;
    }
    if (row->zeroFirst) {
        ProgramMode zero;
        zero.zero = true;
        if (const int r = engine ? Program(zero) : Pgm270x0Y2(1); r != kSuccess)
            return r == kUserBreak ? kUserBreak : kFailure;
        DbgPrintf(" Program all ok!");
        ResetStatus();
    }
    const int level = row->level ? row->level : pg.Vpp / 10;
    SocketHold s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    ParallelBus& bus = s.Bus();
    bus.EnterMode(BusMode::Erase);
    if (!s.Row().vppOnOe) bus.Vpp(level);
    HwFunc.SetLevel(2, level);
    HwFunc.Delay(50);
    bus.EnterMode(BusMode::EraseReady);
    auto pulse = [&] {
        if (SubAlgo == kOeVppRow) {
            bus.OeErasePulse(kA9Pin, kOePin28, row->pulseUs);
        } else {
            bus.PinErasePulse(kA9Pin, level, row->pulseUs);
        }
        HwFunc.Delay(100);
    };
    int r = kFailure;
    if (Record() == kAlgoSinglePulse) {
        pulse();
        r = bus.Flush() == 1 ? kSuccess : kFailure;
    } else {
        for (int n = 0; n < row->pulses; ++n) {
            bus.EnterMode(BusMode::ErasePulse);
            pulse();
            DbgPrintf(engine ? "Era270x0Y3() MaxEraseLoop:%d SubAlgo:%d Addr:%X"
                             : "Era270x0Y2() MaxEraseLoop:%d SubAlgo:%d Addr:%X",
                      n, SubAlgo, OpState.CurAddr);
            // The blank check selects the chip; the pulses want CE# back.
            bus.EnterMode(BusMode::Read);
            bus.Ce(BusLine::Low);
            r = ReadRange(bus, kOpBlank);
            // A confirmed abort ends the erase at once.
            if (r == kSuccess || r == kUserBreak) break;
        }
    }
    if (!s.Row().vppOnOe) bus.Vpp(0);
    HwFunc.DelayMs(1);
    return r;
}

// ---- The records' entries by transport ----

// Parallel-port models (latch bus): pulse and verify byte by byte.
int RdEprom8_0(int type) { return ReadEntry(type); }
int PgmEprom8_0() { return Program(ProgramMode{}); }
int EraEprom8_0() { return EraseLatch(); }
// The single-pulse twin: one pulse a byte, one erase pulse.
int RdEprom8_90(int type) { return ReadEntry(type); }
int PgmEprom8_90() {
    ProgramMode m;
    m.singlePulse = true;
    return Program(m);
}
int EraEprom8_90() { return EraseLatch(); }

// USB register logic.
int Id270x0Y2() { return ReadIdEntry(); }
int Rd270x0Y2(int type) { return ReadEntry(type); }
int ProgramUsb() { return Pgm270x0Y2(0); }
int Era270x0Y2() { return EraseQueued(); }

// Bus engine.
int Era270x0Y3() { return EraseQueued(); }

struct ByteRecord {
    AlgoTableId table;
    int algo;
    int (*readId)();
    int (*read)(int);
    int (*program)();
    int (*erase)();
};
// The parallel-port models read no signature.
constexpr ByteRecord kByteRecords[] = {
    {AlgoTableId::Main, kAlgoPulse, nullptr, RdEprom8_0, PgmEprom8_0, EraEprom8_0},
    {AlgoTableId::Main, kAlgoSinglePulse, nullptr, RdEprom8_90, PgmEprom8_90, EraEprom8_90},
    {AlgoTableId::Usb, kAlgoPulse, Id270x0Y2, Rd270x0Y2, ProgramUsb, Era270x0Y2},
    {AlgoTableId::Usb, kAlgoSinglePulse, Id270x0Y2, Rd270x0Y2, ProgramUsb, Era270x0Y2},
    {AlgoTableId::Bus, kAlgoPulse, ReadIdEntry, ReadEntry, ProgramEntry, Era270x0Y3},
    {AlgoTableId::Bus, kAlgoSinglePulse, ReadIdEntry, ReadEntry, ProgramEntry, Era270x0Y3},
};

}  // namespace

void RegisterEprom27xx0() {
    for (const ByteRecord& b : kByteRecords) {
        AlgoRecord r;
        r.Group = 0;
        if (b.readId) r.ReadId = b.readId;
        r.Read = b.read;
        r.Program = b.program;
        r.Erase = b.erase;
        AddAlgoRecord(b.table, b.algo, r);
    }
}

}  // namespace fennick
