#include "algo/pld/atf1500_parallel.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

// Socket pins (44-pin adapter).
constexpr int kVppPin = 3, kStrobe = 4, kDataIn = 13, kClock = 45, kDataOut = 26, kProgramEnable = 46;
constexpr int kEntryA = 6, kEntryB = 21;
constexpr int kAddressGroup = 0;
constexpr std::array<int, 8> kAddressPins{6, 7, 8, 9, 10, 11, 14, 15};
constexpr std::array<int, 22> kPinList{16, 18, 19, 20, 21, 22, 23, 27, 28, 29, 30,
                                       31, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43};
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
// Levels in 0.1 V.
constexpr int kVpp = 110, kVppOff = 50, kVcc5 = 50, kChannelHigh = 62, kChannelRead = 50;

constexpr int kArrayRows = 152, kRowBits = 177, kLastBit = 176, kWideBits = 160, kWideRows = 32;
constexpr int kExtraRow = 254, kEraseRow = 246, kSignatureRow = 255;
constexpr int kSignatureBits = 96, kSignatureChars = 12;
constexpr std::uint32_t kPreProgramUs = 1000;
constexpr int kMsgIncorrectId = 208;
constexpr int kPowerProgram = 1, kPowerRead = 2;
constexpr int kGangModel = 3;

using namespace std::string_view_literals;
struct Atf1500Signature {
    std::string_view text;
    std::uint32_t pgmUs, eraUs;
};
// Kept as the parts have been driven: a blank (all ones) signature row is
// accepted with the short widths.
constexpr Atf1500Signature kSignatures[] = {
    {"001F15000000"sv, 5000, 50000},
    {"001F15000003"sv, 20000, 200000},
    {"001F1500A000"sv, 5000, 50000},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, 20, 200},
};

// Widths last until the next power-up; every accepted power-up sets them.
std::uint32_t PgmWidth = 5000, EraWidth = 50000;

bool WithEntry() { return SubAlgo == 0; }

// ---- Pin routines ----

void ShiftBit(int bit) {
    HwFunc.Delay(2);
    HwFunc.SetPin(kDataIn, bit & 1);
    HwFunc.Delay(2);
    PinPulseUs(kClock, kPulseHighLow, 2);
    HwFunc.Delay(2);
}

void RowAddress(int row) { HwFunc.SetGroup(kAddressGroup, 0, 7, static_cast<std::uint64_t>(row)); }

void ReadStrobe(int row) {
    RowAddress(row);
    if (WithEntry()) {
        HwFunc.SetLevel(3, kChannelRead);
        HwFunc.SetLevel(4, kChannelRead);
        HwFunc.Delay(20);
    }
    PinPulseUs(kStrobe, kPulseLowHigh, 1);
    if (WithEntry()) {
        HwFunc.SetLevel(3, kChannelHigh);
        HwFunc.SetLevel(4, kChannelHigh);
    }
}

void ProgramPulse(std::uint32_t us) {
    HwFunc.SetPin(kProgramEnable, kHigh);
    HwFunc.DelayQ(2);
    PinPulseUs(kStrobe, kPulseLowHigh, us);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(kProgramEnable, kLow);
}

void PinList(int level) {
    for (int pin : kPinList) HwFunc.SetPin(pin, level);
}

// ---- Power ----

void PowerDown() {
    HwFunc.SetPin(kProgramEnable, kFloat);
    PinList(kFloat);
    SupplyPinSwitch(1, kVppPin, 0, kVppOff);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

// The high-voltage entry of the SubAlgo 0 parts.
void EnterPgmModeAtf1500_242() {
    HwFunc.SetPin(kEntryA, kHigh);
    HwFunc.VppPin(kClock, 1);
    HwFunc.SetPin(kClock, kHigh);
    HwFunc.VppPin(kClock, 0);
    HwFunc.SetPin(kProgramEnable, kHigh);
    SupplyPinSwitch(1, kVppPin, 0, kVppOff);
    HwFunc.SetPin(kEntryA, kLow);
    HwFunc.SetPin(kEntryB, kLow);
    PinList(kHigh);
    for (int i = 0; i < 32; ++i) PinPulse(kClock, kPulseLowHigh);
    HwFunc.SetPin(kProgramEnable, kLow);
    HwFunc.SetPin(kStrobe, kLow);
    SupplyPinSwitch(1, kClock, 1, kVpp);
    HwFunc.SetPin(kClock, kLow);
    SupplyPinSwitch(1, kClock, 0, 0);
    HwFunc.SetPin(kStrobe, kHigh);
    HwFunc.SetLevel(3, kChannelHigh);
    HwFunc.SetLevel(4, kChannelHigh);
    PinList(kFloat);
    SupplyPinSwitch(1, kVppPin, 1, kVpp);
}

// Reads the signature and sets the widths; 1, or -1 for a text no part has.
int ReadSignature() {
    ReadStrobe(kSignatureRow);
    PinSampler samples;
    for (int i = 0; i < kRowBits; ++i) {
        samples.Sample(kDataOut);
        if (i < kLastBit) ShiftBit(0);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    std::vector<std::uint8_t> bits(kSignatureBits);
    for (auto& b : bits) b = static_cast<std::uint8_t>(samples.Next());
    const std::string text = SignatureTextReversed(bits, kSignatureChars);
    TraceSignatureText(text, "%02x %c");
    DbgPrintf("%s", text.c_str());
    for (const Atf1500Signature& s : kSignatures)
        if (s.text == text) {
            PgmWidth = s.pgmUs;
            EraWidth = s.eraUs;
            return kSuccess;
        }
    LogMsgNo(kMsgIncorrectId);
    return kFailure;
}

int PowerUpAtf1500_242(int mode) {
    auto& s = OpState;
    SetPinGroup(kAddressGroup, {kAddressPins[0], kAddressPins[1], kAddressPins[2], kAddressPins[3], kAddressPins[4],
                                kAddressPins[5], kAddressPins[6], kAddressPins[7]});
    s.ChkAfterSec = 0;  // no check after security follows
    if (mode == kPowerProgram) {
        pg.Vccp = kVcc5 * 10;
        s.VCCP = kVcc5;
    } else {
        s.VCCP = s.VCCV;
    }
    HwFunc.SetPull(0, 30);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    RowAddress(0);
    for (int pin : {kProgramEnable, kClock, kDataIn, kStrobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.SetPin(kStrobe, kHigh);
    SupplyPinSwitch(1, kVppPin, 1, kVpp);
    HwFunc.Delay(100);
    if (WithEntry())
        EnterPgmModeAtf1500_242();
    else
        PinList(kLow);
    return ReadSignature();
}

// The one 44-pin adapter: any other package is refused before any supply
// goes on. Then one power cycle around the body: every exit switches the
// socket off.
template <typename Body>
int Operation(int mode, Body body) {
    if (PinInfo(CurDev.PinStyle).PinCount != 44) return RefusePinMap("ATF1500 rows");
    // The eight-socket board feeds the sockets' VCC from channel 4 through its
    // socket supply switches, whose path adds about 1 V (its supply sequence
    // takes that off the level): the entry variant sets channel 4 to 6.2 V
    // directly, which would reach the part above its 7 V limit, so that board
    // is refused before any supply goes on.
    if (WithEntry() && HwModel == kGangModel) {
        LogPrintf("The ATF1500 programming mode is not available on this programmer.");
        return kFailure;
    }
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    if (PowerUpAtf1500_242(mode) != kSuccess) return kFailure;
    return body();
}

constexpr std::array<int, kArrayRows + 1> RowOrder() {
    std::array<int, kArrayRows + 1> rows{};
    for (int r = 0; r < kArrayRows; ++r) rows[static_cast<std::size_t>(r)] = r;
    rows[kArrayRows] = kExtraRow;
    return rows;
}
constexpr auto kRows = RowOrder();

int ReadRows(int type) {
    for (int row : kRows) {
        ReadStrobe(row);
        PinSampler samples;
        for (int i = 0; i < kRowBits; ++i) {
            if (const auto fuse = FuseNoAtf1500_242(row, i, SubAlgo))
                if (const int a = UpdateProgress(*fuse); a != kSuccess) return a;
            samples.Sample(kDataOut);
            if (i < kLastBit) ShiftBit(0);
        }
        if (samples.Collect() != kSuccess) return kFailure;
        for (int i = 0; i < kRowBits; ++i) {
            const auto bit = static_cast<std::uint32_t>(samples.Next());
            const auto fuse = FuseNoAtf1500_242(row, i, SubAlgo);
            if (!fuse) continue;
            OpState.read_d = bit;
            if (const int r = PldFuseBit(*fuse, 0, bit, type); r != kSuccess) return r;
        }
    }
    return kSuccess;
}

int ProgramRows() {
    for (int row : kRows) {
        RowAddress(row);
        for (int i = 0; i < kRowBits; ++i) {
            int bit = 1;
            if (const auto fuse = FuseNoAtf1500_242(row, i, SubAlgo)) {
                if (const int a = UpdateProgress(*fuse); a != kSuccess) return a;
                bit = GetBufBit(*fuse);
            }
            if (i < kLastBit)
                ShiftBit(bit);
            else
                HwFunc.SetPin(kDataIn, bit);  // bit 176 stands on data in, unclocked
        }
        ProgramPulse(PgmWidth);
        HwFunc.SetPin(kDataIn, kLow);
    }
    return kSuccess;
}

void ErasePulse() {
    RowAddress(kEraseRow);
    ProgramPulse(EraWidth);
}

void PreProgram() {
    for (int i = 0; i < kRowBits; ++i) ShiftBit(0);
    for (int row : kRows) {
        RowAddress(row);
        ProgramPulse(kPreProgramUs);
    }
}

}  // namespace

std::optional<std::uint32_t> FuseNoAtf1500_242(int row, int bit, int subAlgo) {
    if (bit < 0 || bit >= kRowBits) return std::nullopt;
    const auto r = static_cast<std::uint32_t>(row), i = static_cast<std::uint32_t>(bit);
    if (row >= 0 && row < kArrayRows) {
        if (bit < kWideBits) return r + kArrayRows * i;
        if (row < kWideRows && bit < kLastBit) return r + kWideRows * (i - kWideBits) + 24320;
        if (bit == kLastBit && row == 1) return 24992;
        if (bit == kLastBit && row == 5 && subAlgo == 1) return 24993;
        return std::nullopt;
    }
    if (row == kExtraRow && bit < kWideBits) return 24832 + i;
    return std::nullopt;
}

int RdAtf1500_242(int type) {
    return Operation(kPowerRead, [type] { return ReadRows(type); });
}

int PgmAtf1500_242() {
    return Operation(kPowerProgram, [] { return ProgramRows(); });
}

int EraAtf1500_242() {
    return Operation(kPowerProgram, [] {
        ErasePulse();
        PreProgram();
        ErasePulse();
        PreProgram();
        ErasePulse();
        return kSuccess;
    });
}

int SecAtf1500_242() {
    return Operation(kPowerProgram, [] {
        RowAddress(0);
        for (int i = 0; i < kLastBit; ++i) ShiftBit(1);
        HwFunc.SetPin(kDataIn, kLow);  // bit 176 of row 0: the security cell
        ProgramPulse(PgmWidth);
        return kSuccess;
    });
}

void RegisterAtf1500() {
    AddMainRecords({{kAlgoAtf1500, RdAtf1500_242, PgmAtf1500_242, EraAtf1500_242, SecAtf1500_242}});
}

}  // namespace fennick
