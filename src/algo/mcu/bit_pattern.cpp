// Command-string programming (algorithm 363). The strings below are sent as
// they stand; their instruction words belong to the chip. Reads go up to
// address 511 and programming up to 255 whatever the range says, and every
// page write selects page 0 before the program string: the chips on this
// record are taken to need exactly that.
#include "algo/mcu/bit_pattern.h"

#include <algorithm>
#include <array>
#include <string>

#include "algo/mcu/avr_hvpp.h"
#include "algo/mcu/issp_vectors.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// clang-format off
constexpr std::string_view kEntry1 =
    "1100101000000000000000" "0000000000000000000000" "0000000000000000000000" "1000111101100100000000"
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1101111000000001000000" "1101111100000000000000" "1101111111100010010000";
constexpr std::string_view kEntry2 =
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1001111101000000001000" "1101111000000000110000" "1101111100000000000000"
    "1101111111100010010000";
constexpr std::string_view kEntry3 =
    "1101111011100000000000" "1101111010000000011000" "1101111010100000000000" "1101111011000001000000"
    "1101111100001010001000" "1101111100111111000000" "1101111101000110000000" "1101111111100010010000"
    "0000000000000000000000" "1101111011100000000000" "1101111010000000011000" "1101111010100000000000"
    "1101111011000001000000" "1101111100001100000000" "1101111100111101010000" "1101111101000110000000"
    "1101111011100010000000" "1101111111100010010000" "0000000000000000000000";
constexpr std::string_view kEntry4 =
    "1101111011100000000000" "1101111010000000011000" "1101111010100000000000" "1101111011000001000000"
    "1101111100001010001000" "1101111100111111100000" "1101111101000110000000" "1101111111100010010000"
    "0000000000000000000000" "1101111011100000000000" "1101111010000000011000" "1101111010100000000000"
    "1101111011000001000000" "1101111100001100000000" "1101111100111101010000" "1101111101000110000000"
    "1101111011100010000000" "1101111111100010010000" "0000000000000000000000";
constexpr std::string_view kEntry5 =
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1001111101000000000000" "1101111000000000110000" "1101111100000000000000"
    "1101111111100010010000";
constexpr std::string_view kPageSelect = "10011111010dddddddd000";
constexpr std::string_view kLoadByte = "100aaaaaaaadddddddd000";
constexpr std::string_view kReadByte = "101aaaaaaaaZDDDDDDDDZ0";
constexpr std::string_view kPrepareWrite = "1001111110000000101000";
constexpr std::string_view kReadPage =
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1101111000000000001000" "1101111100000000000000" "1101111111100010010000";
constexpr std::string_view kProgramPage =
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1101111000000000010000" "1101111100000000000000" "1101111111100010010000";
constexpr std::string_view kErase =
    "1101111011100000000000" "1101111011001000000000" "1001111100000111010000" "1001111100101000011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101110000000000" "1101111100100110000000"
    "1101111101001000000000" "1101111000000000101000" "1101111100000000000000" "1101111111100010010000";
constexpr std::array<std::string_view, 4> kIdentifier = {
    "10111111001ZLLLLLLLHZ0", "10111111001ZLLLLLLHLZ0", "10111111001ZLLLLLLHHZ0", "10111111001ZLLLLLHLLZ0"};
// clang-format on

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kTypeId = 20;
constexpr int kSupplyPin = 34, kSupplyChannel = 4, kVccp = 33;
constexpr int kEnableStrobe = 1;  // socket pin 1, low during the set-up and pulsed after Erase
constexpr std::uint32_t kReadEnd = 511, kProgramEnd = 255;
constexpr std::uint32_t kRowsPerPage = 64, kByteBase = 32;

struct Roles {
    int pins;
    int clock, data, enable;
};
constexpr Roles kRoles[] = {{8, 23, 24, 1}, {20, 23, 25, 29}};

IsspLink link = [] {
    IsspLink l;
    l.timing = IsspTiming::Bits;
    return l;
}();
int enablePin = 0;
std::string_view identifier = kIdentifier[0];

bool ChooseRoles() {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    for (const Roles& r : kRoles) {
        if (r.pins != count) continue;
        link.pins = {r.clock, r.data};
        enablePin = r.enable;
        return true;
    }
    return false;
}

// Refused before any supply: only the 8- and 20-pin packages have pin roles.
bool Usable() {
    if (!ChooseRoles() || pg.Page < 1) {
        DbgPrintf("**Wrong setting");
        LogPrintf("Wrong setting!");
        return false;
    }
    return true;
}

template <typename Body>
int Operation(int type, Body body) {
    if (!Usable()) return kFailure;
    PowerScope power([] {
        PowerOff_363();
        PowerDownSocket();
    });
    ClearQueuedWaitLatch();
    return body(Init_363(type));
}

int Execute(std::string_view bits, std::uint32_t address = 0, std::uint32_t data = 0) {
    ExecBits_363(bits, address, data);
    return WaitDone_363();
}

// On the queued models the execute steps' waits time out only in the
// programmer: their latch decides before the operation returns.
int Finish(int r) {
    const int checked = FinishWithWaits(r);
    if (r == kSuccess && checked != kSuccess) LogPrintf("Execute() FAIL");
    return checked;
}

int ReadCell() {
    const std::uint32_t a = OpState.CurAddr;
    if (a % kRowsPerPage == 0) {
        ExecBits_363(kPageSelect, 0, a / kRowsPerPage);
        if (Execute(kReadPage) != 1) return kFailure;
    }
    ExecBits_363(kReadByte, a % kRowsPerPage + kByteBase, 0);
    return kSuccess;
}

int ProgramPage() {
    const auto page = static_cast<std::uint32_t>(pg.Page);
    const int step = std::max(OpState.BuffInc, 1);
    for (std::uint32_t i = 0; i < OpState.Page; ++i) {
        OpState.pgm_d = Buffer8[OpState.Cur + static_cast<int>(i) * step];
        ExecBits_363(kLoadByte, i + kByteBase, OpState.pgm_d);
    }
    ExecBits_363(kPageSelect, 0, OpState.CurAddr / page);
    ExecBits_363(kPrepareWrite, 0, 0);
    ExecBits_363(kPageSelect, 0, OpState.CurAddr % page);
    return Execute(kProgramPage) == 1 ? kSuccess : kFailure;
}

}  // namespace

std::uint32_t ExecBits_363(std::string_view bits, std::uint32_t address, std::uint32_t data) {
    OpState.read_d = link.Send(bits, address, 8, data, 8);
    return OpState.read_d;
}

std::uint32_t GetBits_363() { return link.Rd8(); }

int WaitDone_363() {
    HwFunc.SetPin(link.pins.sdata, kFloat);
    UsbClkOut(2, 1);
    UsbClkOut(link.pins.sclk, 1);
    UsbWrReg(8, 95);
    HwFunc.DelayUs(100);
    const int r = PollPin(link.pins.sdata, kLow, 1000, 290);
    HwFunc.SetPin(link.pins.sclk, kHigh);
    UsbClkOut(link.pins.sclk, 0);
    if (r != 1) {
        LogPrintf("Execute() FAIL");
        return -1;
    }
    return 1;
}

int Init_363(int /*type*/) {
    USB_Func.ReadFunc = GetBits_363;
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    USB_Func.PgmPage = pg.Page;
    if (SubAlgo < kIdentifier.size()) identifier = kIdentifier[SubAlgo];
    ChooseRoles();
    OpState.VCCP = kVccp;

    HwFunc.SetPull(0, kVccp);
    ReleasePins(1, 48);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.SetPin(kEnableStrobe, kLow);
    HwFunc.SetPin(enablePin, kLow);
    HwFunc.SetPin(link.pins.sclk, kLow);
    HwFunc.DelayMs(10);
    HwFunc.VccPin(kSupplyPin, 1);
    HwFunc.RampUp(kSupplyChannel, 0, kVccp, 1, 200);
    HwFunc.DelayMs(1);
    UsbFlush();
    PinPulseUs(enablePin, 3, 10);
    HwFunc.Delay(20);

    for (std::string_view entry : {kEntry1, kEntry2, kEntry3, kEntry4, kEntry5})
        if (Execute(entry) != 1) return -1;

    UsbFlush();
    ExecBits_363(identifier, 0, 0);
    UsbRdData(GetBits_363);
    LogPrintf("%04X", OpState.read_d);
    OpState.read_d = static_cast<std::uint32_t>(pg.DevId);
    return 1;
}

void PowerOff_363() {
    HwFunc.SetPin(link.pins.sdata, kFloat);
    HwFunc.RampDown(kSupplyChannel, OpState.VCCP, 5, 1, 200);
    HwFunc.VccPin(kSupplyPin, 0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
}

// The identifier read is only logged; the device's own one is reported, but
// a failed entry (the chip never signalled done) fails the operation.
int RdId_363() {
    return Operation(kTypeId, [](int init) {
        IdRd = 0;
        if (Finish(init == 1 ? kSuccess : kFailure) != kSuccess) return kFailure;
        IdRd2 = static_cast<int>(OpState.read_d);
        return kSuccess;
    });
}

int Rd_363(int type) {
    return Operation(2, [type](int init) {
        if (init != 1) return kFailure;
        return Finish(RdLoop8(ChipStart, kReadEnd, ReadCell, type));
    });
}

int Pgm_363() {
    return Operation(1, [](int init) {
        if (init != 1) return kFailure;
        return Finish(PgmLoop8Page(ChipStart, kProgramEnd, ProgramPage));
    });
}

int Era_363() {
    return Operation(1, [](int init) {
        if (init != 1) return kFailure;
        ExecBits_363(kPrepareWrite, 0, 0);
        const int r = Execute(kErase);
        PinPulseUs(kEnableStrobe, 3, 1);
        UsbFlush();
        return Finish(r == 1 ? kSuccess : kFailure);
    });
}

void RegisterBitPattern363() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = RdId_363;
    r.Read = Rd_363;
    r.Program = Pgm_363;
    r.Erase = Era_363;
    AddAlgoRecord(AlgoTableId::Main, kAlgoBitPattern363, r);
}

}  // namespace fennick
