#include "algo/mcs51/hsb_flash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Mode codes (bit 0 P3.7, 1 P3.6, 2 P2.7, 3 P2.6, 4 P3.3).
constexpr int kModeEntry = 28, kModeUnlock = 10, kModeLeave = 26, kModeSignature = 20, kModeXafRead = 4,
              kModeHsbRead = 21, kModeCodeRead = 23, kModeLoad = 5, kModeCodeProgram = 7, kModeXafProgram = 13,
              kModeHsbLoad = 12, kModeHsbProgram = 29, kModeHsbOsc = 30, kModeErasePrep = 2, kModeErase = 8;
// The 128 variant reads the XAF in mode 16 (0 with DevFlags 400h) and loads
// it in mode 29 (5 with 400h).
constexpr int kModeXafRead128 = 16, kModeXafRead128Alt = 0;

constexpr std::array<std::uint8_t, 2> kEntryBytes{0x69, 0x96};
constexpr std::array<std::uint8_t, 2> kUnlockBytes{0x55, 0xAA};
constexpr std::array<std::uint32_t, 4> kSigAddrs{0x30, 0x31, 0x60, 0x61};
constexpr std::uint32_t kXafBsb = 0, kXafSbv = 1, kXafHsb = 4, kXafSsb = 5, kXafEdb = 6;
constexpr std::uint32_t kXafImage = 512;  // OptBuf8 offset of the XAF image
constexpr std::uint32_t kDataUs = 20, kWaitUs = 10000;
constexpr std::uint8_t kLockMaskHsb = 0x07;
// Lock level index to the lock-bit code LB2 LB1 LB0.
constexpr std::array<std::uint8_t, 4> kLockCode{0x07, 0x06, 0x05, 0x03};

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kModeLines{M51::P3_7, M51::P3_6, M51::P2_7, M51::P2_6, M51::P3_3};
constexpr std::array<int, 3> kDipCounts{40, 64, 68};

// The chip's own bytes: the four signature bytes, the HSB, then the XAF row.
constexpr std::string_view kRowFact = "HSB and XAF";
constexpr std::size_t kFactHsb = 4, kFactXaf = 5;

// What one record's protocol sets: the address lines, the byte timings, the
// XAF read and load modes, and the pins it departs from the standard map with.
struct Proto {
    int topLine = 14;             // highest address line (A14 or A15)
    std::uint32_t preDataUs = 0;  // wait before the data lines are set
    std::uint32_t settleUs = 3;   // data to strobe
    std::uint32_t readUs = 10;    // read strobe to sample
    std::uint32_t postUs = 0;     // after the strobe
    std::uint32_t pulseUs = kDataUs;
    int xafRead = kModeXafRead;
    // Socket pins that differ from the standard placement (0: standard).
    int prog = 0, readStrobe = 0, ready = 0, p30 = 0, xtal1 = 0;
};

M51Layout layout = M51Layout::Dip40;
Proto P;
int gMode = 0;
bool customPins = false;

int Pin(M51 line) { return M51Pin(line, layout); }
int ProgPin() { return P.prog ? P.prog : Pin(M51::Ale); }
int ReadStrobePin() { return P.readStrobe ? P.readStrobe : Pin(M51::P2_7); }
int P30Pin() { return P.p30 ? P.p30 : Pin(M51::P3_0); }
int Xtal1Pin() { return P.xtal1 ? P.xtal1 : Pin(M51::Xtal1); }
int ReadyPin() { return P.ready ? P.ready : Pin(M51::P3_2); }

void Mode(int code) {
    gMode = code;
    HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code));
}
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, P.topLine, (a >> 8) & 0xFF); }
void AddrAll(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, P.topLine, a & 0xFFFF); }
std::uint32_t PageBytes() { return static_cast<std::uint32_t>(pg.Page); }
std::uint32_t RawData() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The package's socket placement: 40 pins (and on the 375 parts 64 and 68,
// on their adapters) the DIP one, 44 the PLCC one; none for the others.
bool Layout(bool wide) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    const std::span<const int> dip =
        wide ? std::span<const int>(kDipCounts) : std::span<const int>(kDipCounts).first(1);
    if (pins != 44 && std::find(dip.begin(), dip.end(), pins) == dip.end()) return false;
    M51LayoutOf(pins, {dip, true}, layout);
    return true;
}

void Groups() {
    M51PinGroup(kAddrGroup, std::span<const M51>(kAddrLines).first(static_cast<std::size_t>(P.topLine + 1)), layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
}

// ---- The byte primitives every record shares -------------------------------

void WrByte(std::uint8_t b) {
    if (P.preDataUs) HwFunc.Delay(P.preDataUs);
    HwFunc.SetGroup(kDataGroup, 0, 7, b);
    HwFunc.DelayQ(P.settleUs);
    PinPulseUs(ProgPin(), 2, P.pulseUs);
    if (P.postUs) HwFunc.DelayQ(P.postUs);
}
// One read strobe; on the direct models the byte is in the result.
std::uint32_t RdByte() {
    HwFunc.SetPin(ReadStrobePin(), 0);
    HwFunc.Delay(P.readUs);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(ReadStrobePin(), 1);
    return static_cast<std::uint32_t>(v & 0xFF);
}
std::uint32_t (*gRead)() = RdByte;
// n reads, each prepared by at(i); the values in order on both kinds of
// programmer (one queue run on the queued ones). -1 when the transfer fails.
int ReadBytes(std::size_t n, const std::function<void(std::size_t)>& at, std::vector<std::uint8_t>& out) {
    out.assign(n, 0xFF);
    for (std::size_t i = 0; i < n; ++i) {
        at(i);
        out[i] = static_cast<std::uint8_t>(gRead());
    }
    if (LptDirect) return 1;
    if (UsbExecute() != 1) return -1;
    for (auto& b : out) b = static_cast<std::uint8_t>(RawData());
    return 1;
}
void Sequence(int mode, std::span<const std::uint8_t> bytes) {
    Mode(mode);
    for (auto b : bytes) WrByte(b);
}
void LongPulse() { PinPulseUs(ProgPin(), 2, kWaitUs); }

// The signature bytes, the XAF row in the record's read mode and (hsb) the
// HSB, from the chip in the socket.
int ReadRow(SocketChip::Bytes& out, bool hsb) {
    std::vector<std::uint8_t> sig, xaf, h;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(kModeSignature);
    if (ReadBytes(
            4, [](std::size_t i) { AddrLow(kSigAddrs[i]); }, sig) != 1)
        return -1;
    Mode(P.xafRead);
    if (ReadBytes(
            PageBytes(), [](std::size_t i) { AddrAll(static_cast<std::uint32_t>(i)); }, xaf) != 1)
        return -1;
    if (hsb) {
        Mode(kModeHsbRead);
        if (ReadBytes(
                1, [](std::size_t) {}, h) != 1)
            return -1;
    }
    out.assign(sig.begin(), sig.end());
    out.push_back(h.empty() ? 0xFF : h[0]);
    out.insert(out.end(), xaf.begin(), xaf.end());
    return 1;
}
std::uint8_t XafOf(const SocketChip::Bytes& row, std::uint32_t i) {
    return kFactXaf + i < row.size() ? row[kFactXaf + i] : 0xFF;
}
// The bytes as a read left them: the signature in IdRd, IdRd2, the XAF image
// in the option area.
void KeepRow(const SocketChip::Bytes& row) {
    IdRd = row[0];
    IdRd2 = row[1];
    for (std::uint32_t i = 0; i < PageBytes() && kXafImage + i < sizeof(OptBuf8); ++i)
        OptBuf8[kXafImage + i] = XafOf(row, i);
}

// Writes the XAF page in the load mode: value(i) for each byte, then the
// program mode and the record's wait.
int WriteXaf(int loadMode, const std::function<std::uint8_t(std::uint32_t)>& value, const std::function<int()>& wait) {
    Mode(loadMode);
    for (std::uint32_t i = 0; i < PageBytes(); ++i) {
        AddrAll(i);
        WrByte(value(i));
    }
    Mode(kModeXafProgram);
    return wait();
}
// The XAF as Erase leaves it: the identification bytes (manufacturer and
// device id of the device row, ids 2 and 3 of the chip), FFh elsewhere.
std::uint8_t ErasedXaf(std::uint32_t i, const SocketChip::Bytes& row) {
    switch (i) {
        case 0x30:
            return static_cast<std::uint8_t>(pg.MfgId);
        case 0x31:
            return static_cast<std::uint8_t>(pg.DevId);
        case 0x60:
            return row[2];
        case 0x61:
            return row[3];
        default:
            return 0xFF;
    }
}

// One code cell: the low address byte and one read.
int ReadCell(std::uint32_t chipAddr) {
    AddrLow(chipAddr);
    const std::uint32_t v = RdByte();
    if (LptDirect) OpState.read_d = v;
    return 1;
}
// The code range through the engine's read walk, cell(chip address) per
// cell: the walk drives the high address at the first cell and at every
// 256-byte block.
int ReadCode(AddrRange range, std::uint32_t chipBase, int type, int (*cell)(std::uint32_t)) {
    CellReader rd;
    rd.SetAddress = [=](std::uint32_t a) { AddrHigh(chipBase + (a - range.first)); };
    rd.addrBlock = 256;
    rd.Issue = [=](std::uint32_t a) { return cell(chipBase + (a - range.first)); };
    return WalkRead(range, rd, type);
}

// Loads one code page (the page's buffer cells from CurAddr) and programs
// it; a page of blank bytes is skipped. verify: the page is read back in the
// code-read mode and the first byte that differs fails it.
int ProgramPage(const std::function<int()>& wait, bool verify) {
    if (IsBufBlankChunk8()) return 1;
    const std::uint32_t base = OpState.CurAddr;
    const int n = CurPageCells();
    Mode(kModeLoad);
    AddrHigh(base);
    for (int i = 0; i < n; ++i) {
        AddrLow(base + static_cast<std::uint32_t>(i));
        WrByte(static_cast<std::uint8_t>(PageCell(8, i)));
    }
    Mode(kModeCodeProgram);
    const int w = wait();
    if (w != 1) return w;
    if (!verify) return 1;
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(kModeCodeRead);
    std::vector<std::uint8_t> got;
    if (ReadBytes(
            static_cast<std::size_t>(n), [base](std::size_t i) { AddrLow(base + static_cast<std::uint32_t>(i)); },
            got) != 1)
        return -1;
    for (int i = 0; i < n; ++i)
        if (got[static_cast<std::size_t>(i)] != static_cast<std::uint8_t>(PageCell(8, i))) {
            // The failure names the cell itself.
            OpState.CurAddr = base + static_cast<std::uint32_t>(i);
            OpState.Cur += i * OpState.BuffInc;
            OpState.read_d = got[static_cast<std::size_t>(i)];
            return -1;
        }
    return 1;
}

// The common power-up: pull-ups, ground, released pins, the held lines, the
// clock, VCC, PSEN grounded.
void PowerUp(int pull, std::uint32_t settleMs, std::initializer_list<int> high) {
    HwFunc.SetPull(1, pull);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(settleMs);
    ReleasePins(1, 48);
    for (int p : high) HwFunc.SetPin(p, 1);
    HwFunc.SetPin(Xtal1Pin(), 0);
    SetClkPin(Xtal1Pin(), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.DelayMs(10);
}
void PowerDown() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Xtal1Pin(), 0);
    UsbFlush();
    PowerDownSocket();
}

int LockLevelOf(int level) {
    if (level < 0 || level > 3) {
        LogPrintf("-Lock level %d is not one this part offers", level);
        return -1;
    }
    return level;
}
void LogLockLevel(std::uint8_t hsb) {
    const int op = CurOp;
    if (op == kCmdErase || op == kCmdAuto) return;
    if ((hsb & 1) == 0)
        LogPrintf("-%s (Lebel 2)", MsgText(193));
    else if ((hsb & 2) == 0)
        LogPrintf("-%s (Lebel 3)", MsgText(193));
    else if ((hsb & 4) == 0)
        LogPrintf("-%s (Lebel 4)", MsgText(193));
}

// The settings a program writes into the XAF row (edb: the parts that have
// one); every other byte stays as the chip holds it.
struct XafSettings {
    SvField<std::uint8_t> bsb, sbv, ssb;
    const SvField<std::uint8_t>* edb = nullptr;
};
std::uint8_t XafToWrite(std::uint32_t i, const SocketChip::Bytes& row, std::uint8_t hsb, const XafSettings& f) {
    switch (i) {
        case kXafBsb:
            return f.bsb.Get();
        case kXafSbv:
            return f.sbv.Get();
        case kXafHsb:
            return hsb;
        case kXafSsb:
            return f.ssb.Get();
        case kXafEdb:
            return f.edb ? f.edb->Get() : XafOf(row, i);
        default:
            return XafOf(row, i);
    }
}
void LogXafSettings(const XafSettings& f) {
    DbgPrintf("program() SSB:%02X", f.ssb.Get());
    DbgPrintf("Program() SBV:%02X", f.sbv.Get());
    DbgPrintf("Program() BSB:%02X", f.bsb.Get());
    if (f.edb) DbgPrintf("Program() EDB:%02X", f.edb->Get());
}

// The identification row in the debug trace: hsbLine names the HSB line
// (none: nullptr), edb adds the EDB copy.
void LogRow(const SocketChip::Bytes& row, bool separator, const char* hsbLine, bool edb) {
    if (separator) DbgPrintf("ReadId() -----------------");
    DbgPrintf("ReadId() ID MfgId:%02X", row[0]);
    DbgPrintf("ReadId() ID DevId:%02X", row[1]);
    DbgPrintf("ReadId() ID DevId#2:%02X", row[2]);
    DbgPrintf("ReadId() ID DevId#3:%02X", row[3]);
    if (hsbLine) DbgPrintf(hsbLine, row[kFactHsb]);
    DbgPrintf("ReadId() XAF Copy MfgId:%02X", XafOf(row, 0x30));
    DbgPrintf("ReadId() XAF Copy DevId:%02X", XafOf(row, 0x31));
    DbgPrintf("ReadId() XAF Copy MfgId#2:%02X", XafOf(row, 0x60));
    DbgPrintf("ReadId() XAF Copy DevId#3:%02X", XafOf(row, 0x61));
    DbgPrintf("ReadId() XAF Copy HSB:%02X", XafOf(row, kXafHsb));
    DbgPrintf("ReadId() XAF SSB:%02X", XafOf(row, kXafSsb));
    DbgPrintf("ReadId() XAF SBV:%02X", XafOf(row, kXafSbv));
    DbgPrintf("ReadId() XAF BSB:%02X", XafOf(row, kXafBsb));
    if (edb) DbgPrintf("ReadId() XAF EDB:%02X", XafOf(row, kXafEdb));
}

// Leaves the programming mode.
void Leave() {
    Mode(kModeLeave);
    PinPulseUs(ProgPin(), 2, kDataUs);
}
// The XAF page loaded with FFh through the record's byte write, in the
// erase-prepare mode (set by the caller).
void BlankXafLoad(void (*wr)(std::uint8_t)) {
    for (std::uint32_t i = 0; i < PageBytes(); ++i) {
        AddrAll(i);
        wr(0xFF);
    }
}
// The HSB loaded and programmed with the record's byte write and wait.
void WriteHsb(std::uint8_t b, void (*wr)(std::uint8_t), int (*wait)()) {
    Mode(kModeHsbLoad);
    wr(b);
    Mode(kModeHsbProgram);
    wait();
}
// The erase of the 388 kinds, powered and unlocked: the XAF page blanked,
// the erase pulse, then the identification bytes written back from row.
int EraseXaf(int (*chipRow)(SocketChip::Bytes&), void (*wr)(std::uint8_t), int (*wait)()) {
    SocketChip::Bytes row;
    if (chipRow(row) != 1) return -1;
    Mode(kModeErasePrep);
    BlankXafLoad(wr);
    Mode(kModeErase);
    HwFunc.Delay(10);
    LongPulse();
    HwFunc.Delay(10);
    WriteXaf(
        kModeLoad, [&](std::uint32_t i) { return ErasedXaf(i, row); }, wait);
    SocketChip::Forget(kRowFact);
    return 1;
}

// ============================================================================
// T89C51Rx2 (388 of the parallel-port models)
// ============================================================================

std::uint8_t gHsbMask388 = 0xC8;

std::uint32_t RdBackT89C51Rx2_388() { return RawData(); }
void WrDataT89C51Rx2_388(std::uint8_t b) { WrByte(b); }
std::uint32_t RdDataT89C51Rx2_388() { return RdByte(); }
int WaitT89C51Rx2_388() {
    LongPulse();
    HwFunc.Delay(10);
    LongPulse();
    HwFunc.Delay(10);
    return 1;
}
void UnlockT89C51Rx2_388() { Sequence(kModeUnlock, kUnlockBytes); }
void EndT89C51Rx2_388() { Leave(); }
void WrHsbT89C51Rx2_388(std::uint8_t b) { WriteHsb(b, WrDataT89C51Rx2_388, WaitT89C51Rx2_388); }
int RdXafT89C51Rx2_388(SocketChip::Bytes& row) { return ReadRow(row, true); }
// The row of the chip in the socket, read now unless this run has it.
int ChipRow388(SocketChip::Bytes& row) { return SocketChip::Fact(kRowFact, row, RdXafT89C51Rx2_388); }

void PowerDownT89C51Rx2_388() { PowerDown(); }
int SetupT89C51Rx2_388(int kind) {
    USB_Func.ReadFunc = RdBackT89C51Rx2_388;
    USB_Func.VfyPage = 256;
    OpState.Page = USB_Func.PgmPage = pg.Page;
    gHsbMask388 = SubAlgo == 2 ? 0xE8 : 0xC8;
    P = Proto{};
    gRead = RdDataT89C51Rx2_388;
    Groups();
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    PowerUp(OpState.VCCP, 100, {P30Pin(), Pin(M51::Psen), ProgPin(), Pin(M51::Ea), Pin(M51::Rst)});
    Sequence(kModeEntry, kEntryBytes);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

std::uint8_t HsbValueT89C51Rx2_388(std::uint8_t chipHsb) {
    const std::uint8_t want = svT89C51RBC2HSB.Get();
    if (SubAlgo == 1) return static_cast<std::uint8_t>((want & 0xCF) | (chipHsb & 0x30));
    if (SubAlgo == 2) return static_cast<std::uint8_t>((want & 0xEF) | (chipHsb & 0x10));
    return 0xFF;
}

int PgmPageT89C51Rx2_388() { return ProgramPage(WaitT89C51Rx2_388, true); }
int RdCbT89C51Rx2_388(std::uint32_t a) { return ReadCell(a); }

int IdT89C51Rx2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    SocketChip::Bytes row;
    {
        PowerScope power(PowerDownT89C51Rx2_388);
        SetupT89C51Rx2_388(kSetRead);
        if (RdXafT89C51Rx2_388(row) != 1) return -1;
    }
    SocketChip::Note(kRowFact, row);
    KeepRow(row);
    LogLockLevel(row[kFactHsb]);
    LogRow(row, true, "ReadId() HSB :%02X", true);
    return 1;
}

// The hardware bytes of a read through the data step: blank (0), store (2),
// compare (3).
int CheckBytes(std::span<const std::pair<SvField<std::uint8_t>, std::uint32_t>> fields,
               std::span<const std::uint8_t> values, std::span<const std::uint8_t> masks, int type) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t stored = fields[i].first.Get();
        if (ChkData8(stored, values[i], masks[i], type) != 1) return -1;
        if (type == 2) fields[i].first.Set(stored);
    }
    return 1;
}

int RdT89C51Rx2_388(int type) {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51Rx2_388);
    SetupT89C51Rx2_388(kSetRead);
    Mode(kModeCodeRead);
    int r = ReadCode({ChipStart, ChipEnd}, ChipStart, type, RdCbT89C51Rx2_388);
    if (r != 1) return r;
    SocketChip::Bytes row;
    if (RdXafT89C51Rx2_388(row) != 1) return -1;
    SocketChip::Note(kRowFact, row);
    const std::uint8_t hsb = row[kFactHsb];
    const std::array<std::uint8_t, 4> xaf{XafOf(row, kXafSsb), XafOf(row, kXafSbv), XafOf(row, kXafBsb),
                                          XafOf(row, kXafEdb)};
    using F = std::pair<SvField<std::uint8_t>, std::uint32_t>;
    const std::array<F, 4> xafFields{F{svT89C51RBC2SSB, 0}, F{svT89C51RBC2SBV, 0}, F{svT89C51RBC2BSB, 0},
                                     F{svT89C51RBC2EDB, 0}};
    const std::array<std::uint8_t, 4> full{0xFF, 0xFF, 0xFF, 0xFF};
    switch (type) {
        case 0:
            return CheckBytes(xafFields, xaf, full, 0);
        case 2:
            svT89C51RBC2HSB.Set(hsb);
            return CheckBytes(xafFields, xaf, full, 2);
        case 3: {
            std::uint8_t want = svT89C51RBC2HSB.Get();
            if (ChkData8(want, hsb, gHsbMask388, 3) != 1) return -1;
            return CheckBytes(xafFields, xaf, full, 3);
        }
        default:
            return 1;
    }
}

int PgmT89C51Rx2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51Rx2_388);
    SetupT89C51Rx2_388(kSetProgram);
    UnlockT89C51Rx2_388();
    int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageT89C51Rx2_388);
    if (r == 1) {
        // The kept HSB bits and the XAF bytes not set here are the chip's own.
        SocketChip::Bytes row;
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        if (ChipRow388(row) != 1) {
            r = -1;
        } else {
            const std::uint8_t hsb = HsbValueT89C51Rx2_388(row[kFactHsb]) | kLockMaskHsb;
            WrHsbT89C51Rx2_388(hsb);
            DbgPrintf("Program() HSB:%02X", hsb);
            const XafSettings f{svT89C51RBC2BSB, svT89C51RBC2SBV, svT89C51RBC2SSB, &svT89C51RBC2EDB};
            LogXafSettings(f);
            WriteXaf(
                kModeLoad, [&](std::uint32_t i) { return XafToWrite(i, row, hsb, f); }, WaitT89C51Rx2_388);
            SocketChip::Forget(kRowFact);
        }
    }
    EndT89C51Rx2_388();
    return r;
}

int EraT89C51Rx2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51Rx2_388);
    SetupT89C51Rx2_388(kSetProgram);
    UnlockT89C51Rx2_388();
    // Ids 2 and 3 go back as this chip holds them.
    if (EraseXaf(ChipRow388, WrDataT89C51Rx2_388, WaitT89C51Rx2_388) != 1) return -1;
    EndT89C51Rx2_388();
    return 1;
}

int SecT89C51Rx2_388() {
    const int level = LockLevelOf(svT89C51RBC2HSBLockBits.Get());
    if (level <= 0) return level == 0 ? 1 : -1;
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51Rx2_388);
    SetupT89C51Rx2_388(kSetProgram);
    UnlockT89C51Rx2_388();
    SocketChip::Bytes row;
    if (ChipRow388(row) != 1) return -1;
    const std::uint8_t hsb =
        static_cast<std::uint8_t>((HsbValueT89C51Rx2_388(row[kFactHsb]) & 0xF8) | kLockCode[level]);
    DbgPrintf("Security() HSB:%02X", hsb);
    WrHsbT89C51Rx2_388(hsb);
    SocketChip::Forget(kRowFact);
    EndT89C51Rx2_388();
    return 1;
}

// ============================================================================
// T89C51RD2 and CC01 kind (128)
// ============================================================================

constexpr std::uint32_t kFlagSlow = 0x100, kFlagCc01 = 0x200, kFlagXafAlt = 0x400;
constexpr std::uint32_t kAreaBytes = 0x800;
constexpr int kCc01ClockPin = 43;
constexpr std::array<std::uint8_t, 4> kHsbMask128{0x60, 0xC8, 0xE8, 0x40};

bool slow128 = false, cc01 = false, xafAlt128 = false;
std::uint8_t gHsbMask128 = 0x60;
std::uint32_t dataArea128 = 0x8000, bootArea128 = 0xF800;

std::uint32_t RdBackT89C51RD2_128() { return RawData(); }
void WrDataT89C51RD2_128(std::uint8_t b) { WrByte(b); }
std::uint32_t RdDataT89C51RD2_128() { return RdByte(); }
void UnlockT89C51RD2_128() { Sequence(kModeUnlock, kUnlockBytes); }
void EntryT89C51RD2_128() {
    Sequence(kModeEntry, kEntryBytes);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}
void EndT89C51RD2_128() { Leave(); }
int WaitT89C51RD2_128() {
    if (slow128) {
        LongPulse();
        HwFunc.DelayQ(10);
        LongPulse();
        return 1;
    }
    PinPulseUs(ProgPin(), 2, kDataUs);
    if (PollPin(ReadyPin(), 1, 100, 1500) != 1) {
        DbgPrintf("WaitT89C51RD2_128() ready time-out");
        return -1;
    }
    return 1;
}
void WrHsbT89C51RD2_128(std::uint8_t b) {
    Mode(kModeHsbLoad);
    HwFunc.SetGroup(kDataGroup, 0, 7, b);
    HwFunc.DelayQ(10);
    if (slow128) {
        PinPulseUs(ProgPin(), 2, kDataUs);
        Mode(kModeHsbProgram);
        LongPulse();
        HwFunc.DelayQ(10);
        LongPulse();
    } else {
        LongPulse();
    }
}
int RdXafT89C51RD2_128(SocketChip::Bytes& row) { return ReadRow(row, true); }
int ChipRow128(SocketChip::Bytes& row) { return SocketChip::Fact(kRowFact, row, RdXafT89C51RD2_128); }

void PowerDownT89C51RD2_128() { PowerDown(); }
int SetupT89C51RD2_128(int kind) {
    slow128 = (CurDev.DevFlags & kFlagSlow) != 0;
    cc01 = (CurDev.DevFlags & kFlagCc01) != 0;
    xafAlt128 = (CurDev.DevFlags & kFlagXafAlt) != 0;
    gHsbMask128 = SubAlgo < kHsbMask128.size() ? kHsbMask128[SubAlgo] : 0xFF;
    if (cc01) {
        dataArea128 = CurDev.Size == 0x10000 ? 0x10000 : 0x8000;
        bootArea128 = CurDev.Size == 0x10000 ? 0x10800 : 0xF800;
    }
    USB_Func.ReadFunc = RdBackT89C51RD2_128;
    USB_Func.VfyPage = 256;
    OpState.Page = USB_Func.PgmPage = pg.Page;
    P = Proto{};
    gRead = RdDataT89C51RD2_128;
    P.topLine = 15;
    P.xafRead = xafAlt128 ? kModeXafRead128Alt : kModeXafRead128;
    customPins = cc01 && layout == M51Layout::Plcc44;
    if (customPins) {
        // The CC01 kind's own 44-pin map.
        SetPinGroup(kAddrGroup, {5, 6, 7, 8, 9, 10, 11, 12, 31, 30, 29, 28, 27, 26, 18, 19, 0});
        SetPinGroup(kDataGroup, {32, 33, 34, 35, 36, 37, 38, 39, 0});
        SetPinGroup(kModeGroup, {21, 20, 24, 25, 17, 0});
        P.prog = 41;
        P.readStrobe = 24;
        P.ready = 16;
        P.p30 = 14;
        P.xtal1 = kCc01ClockPin;
    } else {
        Groups();
        if (cc01) P.xtal1 = kCc01ClockPin;
    }
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    if (slow128) OpState.VCCP -= 4;
    const int ea = customPins ? 13 : Pin(M51::Ea), rst = customPins ? 46 : Pin(M51::Rst);
    const int psen = customPins ? 40 : Pin(M51::Psen);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {P30Pin(), psen, ProgPin(), ea, rst}) HwFunc.SetPin(p, 1);
    HwFunc.SetPin(Xtal1Pin(), 0);
    SetClkPin(Xtal1Pin(), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(psen, 0);
    HwFunc.GndPin(psen, 1);
    HwFunc.DelayMs(10);
    if (slow128 && !cc01) EntryT89C51RD2_128();
    return 1;
}

int PgmPageT89C51RD2_128() {
    const int r = ProgramPage(WaitT89C51RD2_128, false);
    if (r == 1 && !IsBufBlankChunk8()) HwFunc.DelayMs(10);
    return r;
}
int RdCbT89C51RD2_128(std::uint32_t a) { return ReadCell(a); }

// The data and boot areas of the CC01 kind (P3.0 low, A15 picks the area),
// their images after the code in the buffer.
int Areas128(const std::function<int(AddrRange, std::uint32_t)>& walk) {
    if (!cc01 || (svT89C51CC0xDataEn.Get() == 0 && svT89C51CC0xBootEn.Get() == 0)) return 1;
    if (static_cast<std::uint32_t>(OpState.Cur) >= 0x10000 && NextBufPage() != 1) return -1;
    HwFunc.SetPin(P30Pin(), 0);
    P.topLine = 10;
    int r = 1;
    if (svT89C51CC0xDataEn.Get() != 0) {
        OpState.Cur = static_cast<int>(dataArea128 & 0xFFFF);
        HwFunc.SetGroup(kAddrGroup, 0, 15, 0x8000);
        r = walk({dataArea128, dataArea128 + kAreaBytes - 1}, 0);
    }
    if (r == 1 && svT89C51CC0xBootEn.Get() != 0) {
        OpState.Cur = static_cast<int>(bootArea128 & 0xFFFF);
        HwFunc.SetGroup(kAddrGroup, 0, 15, 0);
        r = walk({bootArea128, bootArea128 + kAreaBytes - 1}, 0);
    }
    P.topLine = 15;
    return r;
}

int IdT89C51RD2_128() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    SocketChip::Bytes row;
    {
        PowerScope power(PowerDownT89C51RD2_128);
        SetupT89C51RD2_128(kSetRead);
        if (RdXafT89C51RD2_128(row) != 1) return -1;
    }
    SocketChip::Note(kRowFact, row);
    KeepRow(row);
    LogRow(row, false, "ReadId() HSB HSB:%02X", false);
    return 1;
}

int RdT89C51RD2_128(int type) {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51RD2_128);
    SetupT89C51RD2_128(kSetRead);
    Mode(kModeCodeRead);
    int r = ReadCode({ChipStart, ChipEnd}, ChipStart, type, RdCbT89C51RD2_128);
    if (r == 1)
        r = Areas128([type](AddrRange range, std::uint32_t base) {
            Mode(kModeCodeRead);
            return ReadCode(range, base, type, RdCbT89C51RD2_128);
        });
    if (r != 1 || type == 0) return r;
    HwFunc.SetPin(P30Pin(), 1);
    SocketChip::Bytes row;
    if (RdXafT89C51RD2_128(row) != 1) return -1;
    SocketChip::Note(kRowFact, row);
    const std::uint8_t hsb = row[kFactHsb];
    using F = std::pair<SvField<std::uint8_t>, std::uint32_t>;
    const std::array<F, 3> xafFields{F{svT89C51RD2SSB, 0}, F{svT89C51RD2SBV, 0}, F{svT89C51RD2BSB, 0}};
    const std::array<std::uint8_t, 3> xaf{XafOf(row, kXafSsb), XafOf(row, kXafSbv), XafOf(row, kXafBsb)};
    const std::array<std::uint8_t, 3> full{0xFF, 0xFF, 0xFF};
    if (type == 2) {
        // Stored only after the whole read went well.
        svT89C51RD2HSB.Set(static_cast<std::uint8_t>(hsb & gHsbMask128));
        for (std::size_t i = 0; i < xaf.size(); ++i) xafFields[i].first.Set(xaf[i]);
        return 1;
    }
    std::uint8_t want = svT89C51RD2HSB.Get();
    if (ChkData8(want, hsb, gHsbMask128, type) != 1) return -1;
    if (SubAlgo != 0) return 1;
    return CheckBytes(xafFields, xaf, full, type);
}

int PgmT89C51RD2_128() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51RD2_128);
    SetupT89C51RD2_128(kSetProgram);
    UnlockT89C51RD2_128();
    int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageT89C51RD2_128);
    if (r == 1)
        r = Areas128(
            [](AddrRange range, std::uint32_t) { return PgmLoop8Page(range.first, range.last, PgmPageT89C51RD2_128); });
    if (r == 1) {
        HwFunc.SetPin(P30Pin(), 1);
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        SocketChip::Bytes row;
        if (ChipRow128(row) != 1) {
            r = -1;
        } else {
            const std::uint8_t hsb = static_cast<std::uint8_t>(~gHsbMask128 | svT89C51RD2HSB.Get());
            WrHsbT89C51RD2_128(hsb);
            DbgPrintf("Program() HSB:%02X", hsb);
            const XafSettings f{svT89C51RD2BSB, svT89C51RD2SBV, svT89C51RD2SSB};
            LogXafSettings(f);
            r = WriteXaf(
                xafAlt128 ? kModeLoad : kModeHsbProgram, [&](std::uint32_t i) { return XafToWrite(i, row, hsb, f); },
                WaitT89C51RD2_128);
            SocketChip::Forget(kRowFact);
        }
    }
    EndT89C51RD2_128();
    return r;
}

int EraT89C51RD2_128() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51RD2_128);
    SetupT89C51RD2_128(kSetProgram);
    UnlockT89C51RD2_128();
    SocketChip::Bytes row;
    if (ChipRow128(row) != 1) return -1;
    if (slow128) {
        Mode(kModeErasePrep);
        BlankXafLoad(WrDataT89C51RD2_128);
    }
    Mode(kModeErase);
    HwFunc.DelayQ(10);
    LongPulse();
    if (!slow128) {
        Mode(kModeHsbLoad);
        HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
        HwFunc.DelayQ(10);
        LongPulse();
    }
    const int r = WriteXaf(
        kModeHsbProgram, [&](std::uint32_t i) { return ErasedXaf(i, row); }, WaitT89C51RD2_128);
    SocketChip::Forget(kRowFact);
    if (cc01 && (svT89C51CC0xDataEn.Get() != 0 || svT89C51CC0xBootEn.Get() != 0)) {
        Mode(kModeErasePrep);
        HwFunc.SetPin(P30Pin(), 0);
        BlankXafLoad(WrDataT89C51RD2_128);
        Mode(kModeErase);
        LongPulse();
    }
    EndT89C51RD2_128();
    return r;
}

int SecT89C51RD2_128() {
    const int level = LockLevelOf(svT89C51RD2HSBLockBits.Get());
    if (level <= 0) return level == 0 ? 1 : -1;
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownT89C51RD2_128);
    SetupT89C51RD2_128(kSetProgram);
    UnlockT89C51RD2_128();
    const std::uint8_t hsb = static_cast<std::uint8_t>(0xF8 | kLockCode[level]);
    WrHsbT89C51RD2_128(hsb);
    DbgPrintf("Security() HSB:%02X", hsb);
    SocketChip::Forget(kRowFact);
    EndT89C51RD2_128();
    return 1;
}

// ============================================================================
// AT89C51RC2 on the USB models (388 of AlgoTableUsb)
// ============================================================================

constexpr std::uint16_t kAreaFlash388 = 1, kAreaHsb388 = 2, kAreaXaf388 = 4;
std::uint8_t gHsb388 = 0xFF;
std::uint8_t HsbEditMask388 = 0xCF;
std::array<char[8], 8> HsbBitNames388{};

std::uint32_t RdBackAT89C51RC2_388() { return RawData(); }
void ModeAT89C51RC2_388(int code) { Mode(code); }
void WrDataAT89C51RC2_388(std::uint8_t b) { WrByte(b); }
std::uint32_t RdDataAT89C51RC2_388() { return RdByte(); }
int WaitAT89C51RC2_388() {
    HwFunc.Delay(10);
    LongPulse();
    HwFunc.Delay(10);
    LongPulse();
    HwFunc.Delay(10);
    return 1;
}
void UnlockAT89C51RC2_388() { Sequence(kModeUnlock, kUnlockBytes); }
void EndAT89C51RC2_388() { Leave(); }
void WrHsbAT89C51RC2_388(std::uint8_t b) { WriteHsb(b, WrDataAT89C51RC2_388, WaitAT89C51RC2_388); }
int RdXafAT89C51RC2_388(SocketChip::Bytes& row) {
    if (ReadRow(row, false) != 1) return -1;
    row[kFactHsb] = gHsb388;
    return 1;
}
int ChipRowAT388(SocketChip::Bytes& row) { return SocketChip::Fact(kRowFact, row, RdXafAT89C51RC2_388); }
void PowerDownAT89C51RC2_388() { PowerDown(); }
int SetupAT89C51RC2_388(int kind) {
    USB_Func.ReadFunc = RdBackAT89C51RC2_388;
    USB_Func.VfyPage = 256;
    OpState.Page = USB_Func.PgmPage = pg.Page;
    P = Proto{};
    P.preDataUs = 5;
    P.readUs = 20;
    gRead = RdDataAT89C51RC2_388;
    Groups();
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    PowerUp(DevNameHas("5V") ? 33 : OpState.VCCP, 100,
            {P30Pin(), Pin(M51::Psen), ProgPin(), Pin(M51::Ea), Pin(M51::Rst)});
    Sequence(kModeEntry, kEntryBytes);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    // The HSB of the chip in the socket, read at every set-up.
    ModeAT89C51RC2_388(kModeHsbRead);
    std::vector<std::uint8_t> h;
    if (ReadBytes(
            1, [](std::size_t) {}, h) != 1)
        return -1;
    gHsb388 = h[0];
    DbgPrintf("*HSB:%02X", gHsb388);
    return 1;
}

int PgmPageAT89C51RC2_388() { return ProgramPage(WaitAT89C51RC2_388, true); }
int RdCbAT89C51RC2_388(std::uint32_t a) { return ReadCell(a); }

void Init_AT89C51RC2_388_Describe() {
    static constexpr std::array<const char*, 8> kNames{"X2", "BLJB", "-R-", "-R-", "XRAM", "LB2", "LB1", "LB0"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const char* n = (i == 2 && SubAlgo == 2) ? "OSC" : kNames[i];
        std::snprintf(HsbBitNames388[i], sizeof HsbBitNames388[i], "%s", n);
    }
    if (SubAlgo == 1) HsbEditMask388 = 0xCF;
    if (SubAlgo == 2) HsbEditMask388 = 0xEF;
    AreaNames[0] = "Flash";
    AreaNames[1] = "Hardware Security Byte (HSB)";
    AreaNames[2] = "Extra Flash Memory (XAF)";
    AreaNames[3] = "";
    AreaCount = 3;
}

int IdAT89C51RC2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    SocketChip::Bytes row;
    {
        PowerScope power(PowerDownAT89C51RC2_388);
        if (SetupAT89C51RC2_388(kSetRead) != 1) return -1;
        if (RdXafAT89C51RC2_388(row) != 1) return -1;
    }
    SocketChip::Note(kRowFact, row);
    KeepRow(row);
    LogLockLevel(row[kFactHsb]);
    LogRow(row, true, nullptr, false);
    return 1;
}

int RdAT89C51RC2_388(int type) {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownAT89C51RC2_388);
    if (SetupAT89C51RC2_388(kSetRead) != 1) return -1;
    int r = 1;
    const std::uint16_t areas = PrcStr.Mask;
    if (areas & kAreaFlash388) {
        Mode(kModeCodeRead);
        r = ReadCode({ChipStart, ChipEnd}, ChipStart, type, RdCbAT89C51RC2_388);
    }
    if ((areas & kAreaHsb388) && r == 1 && type != 0) {
        if (type == 2) {
            svAT89C51RC2_388HSB.Set(gHsb388);
        } else {
            std::uint8_t want = svAT89C51RC2_388HSB.Get();
            r = ChkData8(want, gHsb388, HsbEditMask388 & 0xF8, type);
        }
    }
    if ((areas & kAreaXaf388) && r == 1) {
        SocketChip::Bytes row;
        if (RdXafAT89C51RC2_388(row) != 1) return -1;
        SocketChip::Note(kRowFact, row);
        using F = std::pair<SvField<std::uint8_t>, std::uint32_t>;
        const std::array<F, 3> fields{F{svAT89C51RC2_388SSB, 0}, F{svAT89C51RC2_388SBV, 0}, F{svAT89C51RC2_388BSB, 0}};
        const std::array<std::uint8_t, 3> xaf{XafOf(row, kXafSsb), XafOf(row, kXafSbv), XafOf(row, kXafBsb)};
        const std::array<std::uint8_t, 3> full{0xFF, 0xFF, 0xFF};
        r = CheckBytes(fields, xaf, full, type);
    }
    return r;
}

int PgmAT89C51RC2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownAT89C51RC2_388);
    if (SetupAT89C51RC2_388(kSetProgram) != 1) return -1;
    UnlockAT89C51RC2_388();
    int r = 1;
    const std::uint16_t areas = PrcStr.Mask;
    if (areas & kAreaFlash388) r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageAT89C51RC2_388);
    if ((areas & kAreaXaf388) && r == 1) {
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        SocketChip::Bytes row;
        if (RdXafAT89C51RC2_388(row) != 1) {
            r = -1;
        } else {
            const XafSettings f{svAT89C51RC2_388BSB, svAT89C51RC2_388SBV, svAT89C51RC2_388SSB};
            LogXafSettings(f);
            WriteXaf(
                kModeLoad, [&](std::uint32_t i) { return XafToWrite(i, row, svAT89C51RC2_388HSB.Get(), f); },
                WaitAT89C51RC2_388);
        }
    }
    if ((areas & kAreaHsb388) && r == 1) {
        const std::uint8_t hsb = svAT89C51RC2_388HSB.Get() | kLockMaskHsb;
        WrHsbAT89C51RC2_388(hsb);
        DbgPrintf("Program() HSB:%02X", hsb);
    }
    SocketChip::Forget(kRowFact);
    EndAT89C51RC2_388();
    return r;
}

int EraAT89C51RC2_388() {
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownAT89C51RC2_388);
    if (SetupAT89C51RC2_388(kSetProgram) != 1) return -1;
    UnlockAT89C51RC2_388();
    if (EraseXaf(ChipRowAT388, WrDataAT89C51RC2_388, WaitAT89C51RC2_388) != 1) return -1;
    EndAT89C51RC2_388();
    return 1;
}

int SecAT89C51RC2_388() {
    const std::uint8_t value = svAT89C51RC2_388HSB.Get();
    if ((value & kLockMaskHsb) == kLockMaskHsb) return 1;
    if (!Layout(false)) return RefusePinMap("8051 socket");
    PowerScope power(PowerDownAT89C51RC2_388);
    if (SetupAT89C51RC2_388(kSetProgram) != 1) return -1;
    UnlockAT89C51RC2_388();
    DbgPrintf("Security() HSB:%02X", value);
    WrHsbAT89C51RC2_388(value);
    SocketChip::Forget(kRowFact);
    EndAT89C51RC2_388();
    return 1;
}

// ============================================================================
// AT89C51xD2 (375)
// ============================================================================

constexpr std::uint32_t kEeBase375 = 0x10000, kEeBytes375 = 0x800;
// The data strobe of a byte load and the exit and EEPROM read strobes are
// 12 us; the entry bytes and the OSC write take 20 us.
constexpr std::uint32_t kEeWriteUs375 = 5000, kShortUs375 = 12;
constexpr std::uint8_t kAtmelId375 = 0x58;
std::uint8_t Hsb_375 = 0xFF;

int PinProg_375() { return Pin(M51::Ale); }
int PinEeSel_375() { return Pin(M51::P3_0); }
int PinOe_375() { return Pin(M51::P2_7); }
std::uint32_t RdDataUsb_375() { return RawData(); }
void StrobePulse_375(int pin, int mode, std::uint32_t us) {
    HwFunc.DelayQ(10);
    PinPulseUs(pin, mode, us);
    HwFunc.DelayQ(10);
}
void WrData_375(std::uint8_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    StrobePulse_375(PinProg_375(), 2, kShortUs375);
}
void DoubleStrobe_375(std::uint32_t us) {
    StrobePulse_375(PinProg_375(), 2, us);
    HwFunc.DelayQ(10);
    StrobePulse_375(PinProg_375(), 2, us);
}
std::uint32_t RdData_375() {
    HwFunc.SetPin(PinOe_375(), 0);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(PinOe_375(), 1);
    return static_cast<std::uint32_t>(v & 0xFF);
}
// One byte at offset on A0..A7, taken on both kinds of programmer.
int RdAt_375(std::uint32_t offset, std::uint8_t& value) {
    std::vector<std::uint8_t> v;
    if (ReadBytes(
            1, [offset](std::size_t) { AddrLow(offset); }, v) != 1)
        return -1;
    value = v[0];
    return 1;
}
// A code cell and a data EEPROM cell (the walk drives A8 and up).
int RdByteCb_375(std::uint32_t a) {
    AddrLow(a);
    const std::uint32_t v = RdData_375();
    if (LptDirect) OpState.read_d = v;
    return 1;
}
int RdEeByteCb_375(std::uint32_t a) {
    AddrLow(a);
    HwFunc.Delay(20);
    StrobePulse_375(PinProg_375(), 2, kShortUs375);
    const std::uint32_t v = RdData_375();
    if (LptDirect) OpState.read_d = v;
    return 1;
}
void Unlock_375() { Sequence(kModeEntry, kEntryBytes); }
void EnterMode_375() { Sequence(kModeUnlock, kUnlockBytes); }
void ExitMode_375() {
    Mode(kModeLeave);
    StrobePulse_375(PinProg_375(), 2, kShortUs375);
}
void WrHsbOsc_375() {
    Mode(kModeHsbOsc);
    StrobePulse_375(PinProg_375(), 2, kDataUs);
}
void PowerOff_375() {
    HwFunc.SetPin(Pin(M51::P3_3), 1);
    PowerDown();
}
bool EepromOn_375() { return svAT89C51xD2EepromEn.Get() == 1 && (SubAlgo == 0 || SubAlgo == 1); }

int Init_375(int type) {
    USB_Func.ReadFunc = RdDataUsb_375;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = OpState.Page = pg.Page;
    P = Proto{};
    P.topLine = 15;
    P.settleUs = P.postUs = 10;  // the strobe pulse of this record
    gRead = RdData_375;
    Groups();
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    PowerUp(OpState.VCCP, 10,
            {PinEeSel_375(), Pin(M51::P3_3), Pin(M51::Psen), PinProg_375(), Pin(M51::Ea), Pin(M51::Rst)});
    Unlock_375();
    return 1;
}

// The HSB, signature and XAF row of the chip in the socket (powered).
int ReadRow_375(SocketChip::Bytes& row) {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(0x15);
    std::uint8_t hsb = 0xFF;
    if (RdAt_375(0, hsb) != 1) return -1;
    DbgPrintf("Check ID HSB:%02X", hsb);
    EnterMode_375();
    WrHsbOsc_375();
    ExitMode_375();
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(0x14);
    std::array<std::uint8_t, 2> id{};
    std::vector<std::uint8_t> xaf;
    if (RdAt_375(kSigAddrs[0], id[0]) != 1 || RdAt_375(kSigAddrs[1], id[1]) != 1) return -1;
    DbgPrintf("Check ID MfgId:%02X", id[0]);
    DbgPrintf("Check ID DevId:%02X", id[1]);
    Mode(kModeXafRead);
    if (ReadBytes(
            PageBytes(), [](std::size_t i) { AddrLow(static_cast<std::uint32_t>(i)); }, xaf) != 1)
        return -1;
    // Ids 2 and 3 as the row's copies hold them.
    row = {id[0], id[1], xaf.size() > 0x60 ? xaf[0x60] : std::uint8_t{0xFF},
           xaf.size() > 0x61 ? xaf[0x61] : std::uint8_t{0xFF}, hsb};
    row.insert(row.end(), xaf.begin(), xaf.end());
    return 1;
}
int ChipRow_375(SocketChip::Bytes& row) { return SocketChip::Fact(kRowFact, row, ReadRow_375); }

int IdAT89C51xD2_375() {
    if (!Layout(true)) return RefusePinMap("8051 socket");
    SocketChip::Bytes row;
    {
        PowerScope power(PowerOff_375);
        Init_375(kSetRead);
        if (ReadRow_375(row) != 1) return -1;
    }
    SocketChip::Note(kRowFact, row);
    KeepRow(row);
    Hsb_375 = row[kFactHsb];
    DbgPrintf("Check ID XAF MfgId:%02X", XafOf(row, 0x30));
    DbgPrintf("Check ID XAF DevId:%02X", XafOf(row, 0x31));
    DbgPrintf("Check ID XAF HSB:%02X", XafOf(row, kXafHsb));
    DbgPrintf("Check ID XAF 0x05 SSB:%02X", XafOf(row, kXafSsb));
    DbgPrintf("Check ID XAF 0x01 SBV:%02X", XafOf(row, kXafSbv));
    DbgPrintf("Check ID XAF 0x00 BSB:%02X", XafOf(row, kXafBsb));
    DbgPrintf("Check ID XAF 0x06 EDB:%02X", XafOf(row, kXafEdb));
    return 1;
}

// The data EEPROM after the code in the buffer (second 64 KB page), P3.0 low.
int EepromWalk_375(const std::function<int()>& walk) {
    if (!EepromOn_375()) return 1;
    HwFunc.SetPin(PinEeSel_375(), 0);
    AddrAll(0x8000);
    OpState.Cur = 0;
    if (SetBufPage(kEeBase375) != 1) return -1;
    P.topLine = 10;
    const int r = walk();
    P.topLine = 15;
    HwFunc.SetPin(PinEeSel_375(), 1);
    return r;
}

int RdAT89C51xD2_375(int type) {
    if (!Layout(true)) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_375);
    Init_375(kSetRead);
    EnterMode_375();
    WrHsbOsc_375();
    ExitMode_375();
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    Mode(0x17);
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = RdByteCb_375;
    int r = WalkRead({ChipStart, ChipEnd}, rd, type);
    if (r == 1)
        r = EepromWalk_375([&] {
            Mode(0x17);
            CellReader ee = rd;
            ee.Issue = RdEeByteCb_375;
            return WalkRead({kEeBase375, kEeBase375 + kEeBytes375 - 1}, ee, type);
        });
    if (r != 1 || type != 2) return r;
    // The option settings take the bytes of the chip just read.
    SocketChip::Bytes row;
    if (ReadRow_375(row) != 1) return -1;
    SocketChip::Note(kRowFact, row);
    svAT89C51xD2Hsb.Set(row[kFactHsb]);
    svAT89C51xD2SSB.Set(XafOf(row, kXafSsb));
    svAT89C51xD2SBV.Set(XafOf(row, kXafSbv));
    svAT89C51xD2BSB.Set(XafOf(row, kXafBsb));
    svAT89C51xD2EDB.Set(XafOf(row, kXafEdb));
    return 1;
}

int PgmPageCb_375() {
    if (IsBufBlankChunk8()) return 1;
    const std::uint32_t base = OpState.CurAddr;
    const int n = CurPageCells();
    AddrHigh(base);
    Mode(kModeLoad);
    for (int i = 0; i < n; ++i) {
        AddrLow(base + static_cast<std::uint32_t>(i));
        WrData_375(static_cast<std::uint8_t>(PageCell(8, i)));
    }
    Mode(kModeCodeProgram);
    DoubleStrobe_375(static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}
int PgmEeByteCb_375() {
    const std::uint8_t b = static_cast<std::uint8_t>(OpState.pgm_d & 0xFF);
    if (b == 0xFF) return 1;
    const std::uint32_t a = OpState.CurAddr - kEeBase375;
    AddrHigh(a);
    AddrLow(a);
    Mode(kModeCodeProgram);
    HwFunc.Delay(20);
    HwFunc.SetGroup(kDataGroup, 0, 7, b);
    DoubleStrobe_375(kEeWriteUs375);
    return 1;
}

int PgmAT89C51xD2_375() {
    if (!Layout(true)) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_375);
    Init_375(kSetProgram);
    // The XAF bytes written back are the chip's own, read before anything changes.
    SocketChip::Bytes row;
    if (ChipRow_375(row) != 1) return -1;
    EnterMode_375();
    int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageCb_375);
    if (r == 1) r = EepromWalk_375([] { return PgmLoop8(kEeBase375, kEeBase375 + kEeBytes375 - 1, PgmEeByteCb_375); });
    if (r == 1) {
        DbgPrintf("Program SSB:%02X", svAT89C51xD2SSB.Get());
        DbgPrintf("Program SBV:%02X", svAT89C51xD2SBV.Get());
        DbgPrintf("Program BSB:%02X", svAT89C51xD2BSB.Get());
        DbgPrintf("Program EDB:%02X", svAT89C51xD2EDB.Get());
        Mode(kModeLoad);
        for (std::uint32_t i = 0; i < PageBytes(); ++i) {
            std::uint8_t v = XafOf(row, i);
            if (i == kXafBsb) v = svAT89C51xD2BSB.Get();
            if (i == kXafSbv) v = svAT89C51xD2SBV.Get();
            if (i == kXafSsb) v = svAT89C51xD2SSB.Get();
            if (i == kXafEdb) v = svAT89C51xD2EDB.Get();
            AddrLow(i);
            WrData_375(v);
        }
        Mode(kModeXafProgram);
        DoubleStrobe_375(static_cast<std::uint32_t>(pg.Tpwp));
        SocketChip::Forget(kRowFact);
    }
    ExitMode_375();
    return r;
}

std::uint8_t XafDefaults_375(std::uint32_t i, std::uint8_t hsb) {
    switch (i) {
        case 1:
            return 0xFC;
        case 4:
            return SubAlgo == 1 ? static_cast<std::uint8_t>((hsb & 0x10) | 0xA8)
                                : static_cast<std::uint8_t>((hsb & 0x30) | 0x88);
        case 48:
            return 0x58;
        case 49:
            return 0xD7;
        case 96:
            return 0xEC;
        case 97:
            return 0xEF;
        default:
            return 0xFF;
    }
}

int EraAT89C51xD2_375() {
    if (!Layout(true)) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_375);
    Init_375(kSetProgram);
    // The row written back after the erase is the chip's own.
    SocketChip::Bytes row;
    if (ChipRow_375(row) != 1) return -1;
    EnterMode_375();
    Mode(kModeErasePrep);
    for (std::uint32_t i = 0; i < PageBytes(); ++i) {
        AddrLow(i);
        WrData_375(0xFF);
    }
    Mode(kModeErase);
    StrobePulse_375(PinProg_375(), 2, kWaitUs);
    Mode(kModeLoad);
    const bool factory = XafOf(row, 0x30) != kAtmelId375;
    for (std::uint32_t i = 0; i < PageBytes(); ++i) {
        AddrLow(i);
        WrData_375(factory ? XafDefaults_375(i, row[kFactHsb]) : XafOf(row, i));
    }
    Mode(kModeXafProgram);
    DoubleStrobe_375(static_cast<std::uint32_t>(pg.Tpwp));
    if (EepromOn_375()) {
        Mode(kModeErasePrep);
        HwFunc.SetPin(PinEeSel_375(), 1);
        for (std::uint32_t i = 0; i < PageBytes(); ++i) {
            AddrLow(i);
            WrData_375(0xFF);
        }
        Mode(kModeErase);
        HwFunc.SetPin(PinEeSel_375(), 0);
        StrobePulse_375(PinProg_375(), 2, kEeWriteUs375);
        HwFunc.SetPin(PinEeSel_375(), 1);
    }
    SocketChip::Forget(kRowFact);
    ExitMode_375();
    return 1;
}

int SecAT89C51xD2_375() {
    if (!Layout(true)) return RefusePinMap("8051 socket");
    PowerScope power(PowerOff_375);
    Init_375(kSetProgram);
    // The kept HSB bits are the chip's own.
    SocketChip::Bytes row;
    if (ChipRow_375(row) != 1) return -1;
    const std::uint8_t chip = row[kFactHsb];
    EnterMode_375();
    WrHsbOsc_375();
    const std::uint8_t want = svAT89C51xD2Hsb.Get();
    std::uint8_t hsb = want;
    if (SubAlgo == 1) hsb = static_cast<std::uint8_t>((want & ~0x10) | (chip & 0x10));
    if (SubAlgo == 0 || SubAlgo == 2) hsb = static_cast<std::uint8_t>((want & ~0x30) | (chip & 0x30));
    DbgPrintf("Security HSB:%02X", hsb);
    Mode(kModeHsbLoad);
    HwFunc.SetGroup(kDataGroup, 0, 7, hsb);
    StrobePulse_375(PinProg_375(), 2, kDataUs);
    Mode(kModeHsbProgram);
    StrobePulse_375(PinProg_375(), 2, kWaitUs);
    SocketChip::Forget(kRowFact);
    ExitMode_375();
    return 1;
}

// The saved area mask of the option initialiser.
constexpr const auto& svAT89C51RC2_388Areas = svAreaMask388;

}  // namespace

void Init_AT89C51RC2_388(int action) {
    switch (action) {
        case 1:
            svAT89C51RC2_388Areas.Set(7);
            svAT89C51RC2_388HSB.Set(0xBF);
            svAT89C51RC2_388SSB.Set(0xFF);
            svAT89C51RC2_388SBV.Set(0xFC);
            svAT89C51RC2_388BSB.Set(0xFF);
            PrcStr.Mask = 7;
            break;
        case 2:
            PrcStr.Mask = svAT89C51RC2_388Areas.Get();
            break;
        case 3:
            svAT89C51RC2_388Areas.Set(static_cast<std::uint16_t>(PrcStr.Mask));
            break;
        default:
            break;
    }
    Init_AT89C51RC2_388_Describe();
}

std::array<std::string, 8> HsbBitNames388Of() {
    std::array<std::string, 8> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = HsbBitNames388[i];
    return names;
}
std::uint8_t HsbEditMask388Of() { return HsbEditMask388; }

namespace {

// One record: its five routines, its option group and the record whose
// option form it shows.
void AddHsbRecord(AlgoTableId table, int algo, std::uint8_t group, int optionOf, std::function<int()> id,
                  std::function<int(int)> read, std::function<int()> program, std::function<int()> erase,
                  std::function<int()> security) {
    AlgoRecord r;
    r.Group = group;
    r.ReadId = std::move(id);
    r.Read = std::move(read);
    r.Program = std::move(program);
    r.Erase = std::move(erase);
    r.Security = std::move(security);
    r.Option = [optionOf] { return ShowDevOptionOf(optionOf); };
    AddAlgoRecord(table, algo, r);
}

}  // namespace

void RegisterHsbFlash() {
    AddHsbRecord(AlgoTableId::Main, kAlgoT89C51Rx2, 4, kAlgoT89C51Rx2, IdT89C51Rx2_388, RdT89C51Rx2_388,
                 PgmT89C51Rx2_388, EraT89C51Rx2_388, SecT89C51Rx2_388);
    AddHsbRecord(AlgoTableId::Main, kAlgoT89C51RD2, 4, kAlgoT89C51RD2, IdT89C51RD2_128, RdT89C51RD2_128,
                 PgmT89C51RD2_128, EraT89C51RD2_128, SecT89C51RD2_128);
    AddHsbRecord(AlgoTableId::Usb, kAlgoT89C51Rx2, 4, kAlgoT89C51Rx2, IdAT89C51RC2_388, RdAT89C51RC2_388,
                 PgmAT89C51RC2_388, EraAT89C51RC2_388, SecAT89C51RC2_388);
    // No option group of the change-algorithm dialog.
    AddHsbRecord(AlgoTableId::Main, kAlgoAT89C51xD2, 99, kAlgoAT89C51xD2, IdAT89C51xD2_375, RdAT89C51xD2_375,
                 PgmAT89C51xD2_375, EraAT89C51xD2_375, SecAT89C51xD2_375);
}

}  // namespace fennick
