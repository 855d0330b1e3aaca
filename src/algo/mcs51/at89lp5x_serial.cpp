#include "algo/mcs51/at89lp5x_serial.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

cAT89LPx AT89LPx;

namespace {

constexpr int kTypeProgram = 1, kTypeRead = 2, kTypeErase = 5, kTypeId = 20;

// Opcodes; every frame is opcode, address high, address low, then the data.
constexpr std::uint8_t kOpEnable = 0xAC, kOpStatus = 0x60, kOpSignature = 0x38, kOpRdCode = 0x30, kOpWrCode = 0x50,
                       kOpRdData = 0xB0, kOpWrData = 0xD0, kOpRdSig = 0x32, kOpWrSig = 0x52, kOpRdFuses = 0x31,
                       kOpWrFuses = 0x71, kOpRdLocks = 0x34, kOpWrLocks = 0x54;
constexpr std::uint16_t kAddrEnable = 0x5300, kAddrChipErase = 0x8000;
constexpr std::uint8_t kEnableAnswer = 0x69;
constexpr std::uint8_t kStatusReady = 0x01, kStatusGood = 0x04;
constexpr int kSignatureBytes = 64;
constexpr std::uint32_t kSigBase = 0x10100;
constexpr int kFuseUserSig = 6;  // fuse 06h 00h: user signature programming on
constexpr int kFuseDefaultZero = 7;

struct LpPins {
    int pinCount;
    std::uint8_t clkGen, rst, enable, sck, mosi, miso;
};
constexpr LpPins kPins[] = {
    {40, 23, 13, 35, 12, 10, 11},
    {44, 23, 12, 37, 11, 9, 10},
};

// Fuse selection bit n chooses fuse byte 0nh: the byte that a set bit gives.
// Bits 2 and 3 (start-up time) are the other way round.
constexpr std::array<std::uint8_t, 10> kFuseOfSetBit{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint16_t kFusesDefault = 0x8C;

constexpr std::array<std::array<std::uint8_t, 3>, 4> kLockModes{{
    {0xFF, 0xFF, 0xFF},  // no lock
    {0x00, 0xFF, 0xFF},
    {0x00, 0x00, 0xFF},
    {0x00, 0x00, 0x00},
}};

int PageBytes() { return std::max(pg.Page, 1); }

bool AreaOn(std::uint16_t bit) { return bit != 0 && (PrcStr.Mask & bit) != 0; }

std::uint32_t RdByteUsbAT89LP5x() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 1 | (static_cast<std::uint32_t>(HwFunc.GetPin(AT89LPx.PinMiso)) & 1);
    return v;
}

void DumpTitled(std::string_view title, std::span<const std::uint8_t> bytes) {
    DbgPrintf("%s", std::string(title));
    HexDump(bytes, true);
}

int EnterPgmAT89LP5x(int type);

int RdFusesAT89LP5x() {
    std::vector<std::uint8_t> page(static_cast<std::size_t>(PageBytes()));
    if (AT89LPx.CmdRead(kOpRdFuses, 0, page) != kSuccess) return kFailure;
    std::copy_n(page.begin(), AT89LPx.FuseCount, AT89LPx.FusesRd.begin());
    DumpTitled("Fuses", AT89LPx.FusesRd);
    if (AT89LPx.CmdRead(kOpRdLocks, 0, page) != kSuccess) return kFailure;
    std::copy_n(page.begin(), 3, AT89LPx.LockBitsRd.begin());
    DumpTitled("LockBits", AT89LPx.LockBitsRd);
    return kSuccess;
}

int EnterPgmAT89LP5x(int type) {
    if (AT89LPx.Init(type) != kSuccess) return kFailure;
    std::array<std::uint8_t, 1> answer{};
    if (AT89LPx.CmdRead(kOpEnable, kAddrEnable, answer) != kSuccess) return kFailure;
    DbgPrintf("%02x", answer[0]);
    if (answer[0] != kEnableAnswer) {
        LogPrintf("Enter programming mode fail!");
        return kFailure;
    }
    if (type == kTypeId && RdFusesAT89LP5x() != kSuccess) return kFailure;
    return kSuccess;
}

// One read frame of a page into CmpBuf.
int RdPageCb(std::uint8_t opcode, std::uint16_t address) {
    const int n = PageBytes();
    ReserveCmpBuf(static_cast<std::size_t>(n));
    return AT89LPx.CmdRead(opcode, address, std::span(CmpBuf).first(static_cast<std::size_t>(n)));
}

int RdCodeCbAT89LP5x() { return RdPageCb(kOpRdCode, static_cast<std::uint16_t>(OpState.CurAddr)); }
int RdDataCbAT89LP5x() { return RdPageCb(kOpRdData, static_cast<std::uint16_t>(OpState.CurAddr & 0xFF)); }
int RdSigCbAT89LP5x() {
    const int r = RdPageCb(kOpRdSig, static_cast<std::uint16_t>(OpState.CurAddr & 0xFF));
    if (r == kSuccess && OpState.CurAddr == kSigBase)
        HexDump(std::span(CmpBuf).first(static_cast<std::size_t>(PageBytes())), true);
    return r;
}

// The page frame: always a whole page from CurAddr, the step's cells first
// and FFh (which programs nothing) after them, so that a step the range
// starts or ends inside writes no byte outside it.
std::vector<std::uint8_t> PageData() {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(PageBytes()), 0xFF);
    const int n = std::min(CurPageCells(), PageBytes());
    for (int i = 0; i < n; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(PageCell(8, i));
    return d;
}

int PgmPageCb(std::uint8_t opcode, std::uint16_t address) {
    const auto d = PageData();
    return AT89LPx.CmdWritePoll(opcode, address, d, AT89LPx.PollTries);
}

int PgmCodeCbAT89LP5x() { return PgmPageCb(kOpWrCode, static_cast<std::uint16_t>(OpState.CurAddr)); }
int PgmDataCbAT89LP5x() { return PgmPageCb(kOpWrData, static_cast<std::uint16_t>(OpState.CurAddr & 0xFF)); }
int PgmSigCbAT89LP5x() { return PgmPageCb(kOpWrSig, static_cast<std::uint16_t>(OpState.CurAddr & 0xFF)); }

// The operation's buffer page is the page the window holds (SetBufPage
// moves it: page 1 for the signature area at 10100h).
int& OpBufPage = BufPage;

// The buffer cursor on a device address of the area loops.
void CursorTo(std::uint32_t address) {
    OpState.Cur =
        static_cast<int>(address - static_cast<std::uint32_t>(OpBufPage) * 0x10000u) * std::max(OpState.BuffInc, 1) +
        OpState.BuffOfs;
}

int SigWindow() {
    if (SetBufPage(kSigBase) != kSuccess) return kFailure;
    CursorTo(kSigBase);
    return kSuccess;
}

int FuseOpAT89LP5x(int type) {
    auto& c = AT89LPx;
    if (type == kTypeProgram) {
        if (std::all_of(c.dFuses.begin(), c.dFuses.end(), [](std::uint8_t b) { return b == 0xFF; })) return kSuccess;
        std::vector<std::uint8_t> page(static_cast<std::size_t>(PageBytes()), 0xFF);
        std::copy_n(c.dFuses.begin(), std::min<std::size_t>(c.FuseCount, page.size()), page.begin());
        return c.CmdWritePoll(kOpWrFuses, 0, page, c.PollTries);
    }
    if (RdFusesAT89LP5x() != kSuccess) return kFailure;
    for (std::size_t i = 0; i < c.FuseCount; ++i)
        if (CmpReg8(c.FusesRd[i], c.dFuses[i], 0xFF, type) != kSuccess) return kFailure;
    // Type 2 has stored the chip's bytes into dFuses.
    if (type == kTypeRead) c.FusesToSettings();
    return kSuccess;
}

PowerScope Power() {
    return PowerScope([] {
        // A refused package has no pins to set back.
        if (AT89LPx.PinSck != 0) AT89LPx.PowerOff();
        PowerDownSocket();
    });
}

// Each area step runs while the result is still 1.
template <typename Step>
void Then(int& r, Step step) {
    if (r == kSuccess) r = step();
}

}  // namespace

// ---- Wire protocol ----

void cAT89LPx::Clock() {
    HwFunc.Delay(1);
    HwFunc.SetPin(PinSck, kLvHigh);
    HwFunc.Delay(1);
    HwFunc.SetPin(PinSck, kLvLow);
    HwFunc.Delay(1);
}

void cAT89LPx::SendByte(std::uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        HwFunc.SetPin(PinMosi, (byte >> bit) & 1);
        Clock();
    }
}

void cAT89LPx::QueueRdByte() {
    for (int i = 0; i < 8; ++i) {
        HwFunc.RdPin(PinMiso);  // sampled before its clock
        Clock();
    }
}

void cAT89LPx::SendWord(std::uint16_t value) {
    SendByte(static_cast<std::uint8_t>(value >> 8));
    SendByte(static_cast<std::uint8_t>(value));
}

int cAT89LPx::CmdRead(std::uint8_t opcode, std::uint16_t address, std::span<std::uint8_t> destination) {
    SendByte(opcode);
    SendWord(address);
    for (std::size_t i = 0; i < destination.size(); ++i) QueueRdByte();
    if (UsbExecute() != 1) return kFailure;
    for (auto& b : destination) b = static_cast<std::uint8_t>(RdByteUsbAT89LP5x());
    return kSuccess;
}

void cAT89LPx::CmdWrite(std::uint8_t opcode, std::uint16_t address, std::span<const std::uint8_t> data) {
    SendByte(opcode);
    SendWord(address);
    for (std::uint8_t b : data) SendByte(b);
}

int cAT89LPx::Pollingf(int tries) {
    std::array<std::uint8_t, 1> status{};
    int i = 0;
    for (; i < tries; ++i) {
        HwFunc.DelayMs(1);
        if (CmdRead(kOpStatus, 0, status) != kSuccess) return kFailure;
        if (status[0] & kStatusReady) return (status[0] & kStatusGood) ? kSuccess : kFailure;
    }
    DbgPrintf("Pollingf() Error! i:%d data:%02x", i, status[0]);
    return kFailure;
}

int cAT89LPx::CmdWritePoll(std::uint8_t opcode, std::uint16_t address, std::span<const std::uint8_t> data, int tries) {
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0xFF; })) return kSuccess;
    CmdWrite(opcode, address, data);
    return Pollingf(tries);
}

int cAT89LPx::ReadSignature() {
    std::array<std::uint8_t, kSignatureBytes> sig{};
    if (CmdRead(kOpSignature, 0, sig) != kSuccess) return kFailure;
    DumpTitled("Device ID", sig);
    IdRd = sig[0];
    IdRd2 = sig[2] << 8 | sig[1];
    DbgPrintf(" MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

void cAT89LPx::PowerOff() {
    HwFunc.Delay(1);
    HwFunc.SetPin(PinMosi, kLvFloat);
    HwFunc.Delay(1);
    HwFunc.SetPin(PinRst, kLvLow);
    HwFunc.Delay(1);
    HwFunc.SetPin(PinSck, kLvFloat);
    HwFunc.Delay(0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(PinClkGen, 0);
}

int cAT89LPx::Init(int type) {
    USB_Func.ReadFunc = RdByteUsbAT89LP5x;
    OpState.Page = static_cast<std::uint32_t>(PageBytes());
    USB_Func.VfyPage = USB_Func.PgmPage = PageBytes();
    DbgPrintf("Algo:%d SubAlgo:%d pg.Page:%d", CurDev.Algo, SubAlgo, pg.Page);
    PinClkGen = PinRst = PinEnable = PinSck = PinMosi = PinMiso = 0;
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    const auto* p =
        std::find_if(std::begin(kPins), std::end(kPins), [count](const LpPins& r) { return r.pinCount == count; });
    if (p == std::end(kPins)) {
        // Nothing is powered on pins the package does not have.
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    PinClkGen = p->clkGen, PinRst = p->rst, PinEnable = p->enable;
    PinSck = p->sck, PinMosi = p->mosi, PinMiso = p->miso;
    OpState.VCCP = (type == kTypeProgram || type == kTypeErase) ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    ReleasePins(1, 48);
    SetClkPin(PinClkGen, 1);
    HwFunc.SetPin(PinEnable, kLvHigh);
    HwFunc.SetPin(PinRst, kLvLow);
    HwFunc.DelayMs(50);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(PinRst, kLvHigh);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(PinSck, kLvLow);
    return kSuccess;
}

void cAT89LPx::FusesToSettings() {
    std::uint16_t bits = 0;
    for (std::size_t n = 0; n < dFuses.size(); ++n) {
        const bool startUp = n == 2 || n == 3;
        const bool set = startUp ? dFuses[n] != 0x00 : dFuses[n] == 0x00;
        if (set) bits |= static_cast<std::uint16_t>(1u << n);
    }
    svAT89LP5x_581_Fuses.Set(bits);
    DbgPrintf("*svAT89LP5x_581_Fuses:%03x", bits);
    int mode = 3;
    for (int m = 0; m < 3; ++m)
        if (dLockBits == kLockModes[static_cast<std::size_t>(m)]) mode = m;
    svAT89LP5x_581_LockBits.Set(static_cast<std::uint8_t>(mode));
    DbgPrintf("*svAT89LP5x_581_LockBits:%d", mode);
}

void SetFusesAT89LP5x(cAT89LPx& context) {
    const std::uint16_t bits = svAT89LP5x_581_Fuses.Get();
    for (std::size_t n = 0; n < context.dFuses.size(); ++n) {
        const std::uint8_t set = kFuseOfSetBit[n];
        context.dFuses[n] = (bits >> n) & 1 ? set : static_cast<std::uint8_t>(~set);
        DbgPrintf("dFuses[%d]:%02x", static_cast<int>(n), context.dFuses[n]);
    }
    const unsigned mode = svAT89LP5x_581_LockBits.Get();
    if (mode < kLockModes.size()) context.dLockBits = kLockModes[mode];
    for (std::size_t j = 0; j < context.dLockBits.size(); ++j)
        DbgPrintf("dLockBits[%d]:%02x", static_cast<int>(j), context.dLockBits[j]);
}

int Init_AT89LP5x_581(int action) {
    auto& c = AT89LPx;
    if (action == 1) {
        PrcStr.Mask = 1;
        svAreaMask581.Set(1);
        svAT89LP5x_581_Fuses.Set(kFusesDefault);
        svAT89LP5x_581_LockBits.Set(0);
    } else if (action == 2) {
        PrcStr.Mask = svAreaMask581.Get();
    } else if (action == 3) {
        svAreaMask581.Set(PrcStr.Mask);
    }
    SetFusesAT89LP5x(c);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    c.PollTries = 5, c.EraPollTries = 30;
    c.DataSize = 256, c.SigSize = 256, c.FuseCount = 10;
    c.AreaCode = 1, c.AreaData = c.AreaFuses = c.AreaSig = 0;
    for (auto& n : AreaNames) n.clear();
    int n = 0;
    AreaNames[static_cast<std::size_t>(n++)] = "Code Memory";
    if (c.DataSize != 0) {
        c.AreaData = static_cast<std::uint16_t>(1u << n);
        AreaNames[static_cast<std::size_t>(n++)] =
            FormatTemp("Data Memory (Size:0x%X, 0x%X-0x%X)", c.DataSize, CurDev.Size, CurDev.Size + c.DataSize - 1);
    }
    c.AreaFuses = static_cast<std::uint16_t>(1u << n);
    AreaNames[static_cast<std::size_t>(n++)] = "User Configuration Fuses";
    if (c.SigSize != 0) {
        c.AreaSig = static_cast<std::uint16_t>(1u << n);
        AreaNames[static_cast<std::size_t>(n++)] =
            FormatTemp("User Signature Array (Size:0x%X, 0x%X-0x%X)", c.SigSize, kSigBase, kSigBase + c.SigSize - 1);
    }
    AreaCount = n;
    return AreaCount;
}

// ---- Operations ----

int IdAT89LP5x_581() {
    PowerScope power = Power();
    int r = EnterPgmAT89LP5x(kTypeId);
    if (r == kSuccess) r = AT89LPx.ReadSignature();
    return r;
}

int RdAT89LP5x_581(int type) {
    PowerScope power = Power();
    auto& c = AT89LPx;
    int r = EnterPgmAT89LP5x(kTypeRead);
    if (AreaOn(c.AreaCode)) Then(r, [&] { return RdLoop8Blk(ChipStart, ChipEnd, RdCodeCbAT89LP5x, type); });
    if (AreaOn(c.AreaData))
        Then(r, [&] {
            CursorTo(CurDev.Size);
            return RdLoop8Blk(CurDev.Size, CurDev.Size + c.DataSize - 1, RdDataCbAT89LP5x, type);
        });
    if (AreaOn(c.AreaFuses)) Then(r, [&] { return FuseOpAT89LP5x(type); });
    // Decided by fuse 06h as it stands now: a type-2 fuse step has just
    // taken it from the chip.
    if (AreaOn(c.AreaSig) && c.dFuses[kFuseUserSig] == 0x00)
        Then(r, [&] {
            if (SigWindow() != kSuccess) return kFailure;
            return RdLoop8Blk(kSigBase, kSigBase + c.SigSize - 1, RdSigCbAT89LP5x, type);
        });
    return r;
}

int PgmAT89LP5x_581() {
    PowerScope power = Power();
    auto& c = AT89LPx;
    int r = EnterPgmAT89LP5x(kTypeProgram);
    if (AreaOn(c.AreaCode)) Then(r, [&] { return PgmLoop8Page(ChipStart, ChipEnd, PgmCodeCbAT89LP5x); });
    if (AreaOn(c.AreaData))
        Then(r, [&] {
            CursorTo(CurDev.Size);
            return PgmLoop8Page(CurDev.Size, CurDev.Size + c.DataSize - 1, PgmDataCbAT89LP5x);
        });
    if (AreaOn(c.AreaFuses)) Then(r, [&] { return FuseOpAT89LP5x(kTypeProgram); });
    if (AreaOn(c.AreaSig) && c.dFuses[kFuseUserSig] == 0x00)
        Then(r, [&] {
            if (SigWindow() != kSuccess) return kFailure;
            return PgmLoop8Page(kSigBase, kSigBase + c.SigSize - 1, PgmSigCbAT89LP5x);
        });
    return r;
}

int EraAT89LP5x_581() {
    PowerScope power = Power();
    auto& c = AT89LPx;
    int r = EnterPgmAT89LP5x(kTypeErase);
    const std::array<std::uint8_t, 1> zero{0x00};
    Then(r, [&] { return c.CmdWritePoll(kOpEnable, kAddrChipErase, zero, c.EraPollTries); });
    // The fuse page back to the parts' defaults: all unprogrammed but fuse 07h.
    Then(r, [&] {
        std::vector<std::uint8_t> page(static_cast<std::size_t>(PageBytes()), 0xFF);
        if (page.size() > kFuseDefaultZero) page[kFuseDefaultZero] = 0x00;
        return c.CmdWritePoll(kOpWrFuses, 0, page, c.PollTries);
    });
    return r;
}

int SecAT89LP5x_581() {
    auto& c = AT89LPx;
    if (svAT89LP5x_581_LockBits.Get() == 0) {
        DbgPrintf("No security");
        return kSuccess;
    }
    PowerScope power = Power();
    int r = EnterPgmAT89LP5x(kTypeProgram);
    Then(r, [&] {
        std::vector<std::uint8_t> page(static_cast<std::size_t>(PageBytes()), 0xFF);
        std::copy_n(c.dLockBits.begin(), std::min<std::size_t>(3, page.size()), page.begin());
        return c.CmdWritePoll(kOpWrLocks, 0, page, c.PollTries);
    });
    Then(r, RdFusesAT89LP5x);
    Then(r, [&] { return c.LockBitsRd == c.dLockBits ? kSuccess : kFailure; });
    return r;
}

// ---- Device table ----

namespace {

constexpr std::uint8_t kMfgAtmel = 5, kMfgMicrochip = 32;
constexpr std::int16_t kDip40 = 21, kPlcc44 = 56, kQfp44 = 551;
constexpr std::uint16_t kAdapterPlcc = 3, kAdapterQfp = 500;
// Insertion test: socket pins 5..44 (DIP40); 4..46 but 14, 24, 25 and 36
// (PLCC44 and QFP44 adapters). Bit 48 - p is socket pin p.
constexpr std::uint64_t kInsDip40 = 0x0FFFFFFFFFF0;
constexpr std::uint64_t kInsPin44 = 0x1FFFFFFFFFFCull & ~((1ull << 34) | (1ull << 24) | (1ull << 23) | (1ull << 12));

// The identifiers come from the parts' signature rows as the family reads
// them; not checked against the data sheets.
constexpr std::string_view kNote = "unconfirmed";

struct LpPart {
    std::string_view name;
    std::uint32_t size;
    std::uint16_t devId;
};
constexpr LpPart kParts[] = {{"AT89LP51", 4096, 0x554}, {"AT89LP52", 8192, 0x654}};

struct LpPackage {
    std::int16_t package;
    std::uint16_t adapter;
    std::uint64_t insertion;
};
constexpr LpPackage kPackages[] = {
    {kDip40, 0, kInsDip40}, {kPlcc44, kAdapterPlcc, kInsPin44}, {kQfp44, kAdapterQfp, kInsPin44}};

}  // namespace

void RegDevAT89LP5x(cSelDevSetup& setup) {
    constexpr std::uint16_t kOps = 0x57F;
    constexpr std::int16_t kKindMcu = 2;
    // Each row twice: under its maker, then under the maker that took it over.
    for (const LpPart& part : kParts)
        for (const LpPackage& pkg : kPackages)
            for (std::uint8_t mfg : {kMfgAtmel, kMfgMicrochip}) {
                const DevRow row{mfg,   part.name,     1,           part.size,  500, 0x1E, part.devId,
                                 kNote, pkg.insertion, pkg.package, pkg.adapter};
                setup.AddDev(row, 0, kKindMcu, kAlgoAT89LP5x, 99, 47, kOps, 31, 0, 8, 64, 0, 2500);
            }
}

void RegisterAT89LP5xSerial() {
    AlgoRecord r;
    r.ReadId = IdAT89LP5x_581;
    r.Read = RdAT89LP5x_581;
    r.Program = PgmAT89LP5x_581;
    r.Erase = EraAT89LP5x_581;
    r.Security = SecAT89LP5x_581;
    // The common option dialog of the USB families.
    r.Option = [] { return ShowDevOptionOf(kAlgoAT89LP5x); };
    AddAlgoRecord(AlgoTableId::Usb, kAlgoAT89LP5x, r);
    SetRegistration("RegDevAT89LP5x", RegDevAT89LP5x);
}

}  // namespace fennick
