#include "algo/cpld/max7000s_jtag.h"

#include <array>
#include <optional>
#include <string>

#include "algo/cpld/max7000s_xlat.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/bus/jtag.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kIrLen = 10;
// Instructions.
constexpr std::uint32_t kIrEnter = 818, kIrAddress = 14, kIrRead = 22, kIrReadBlank = 26, kIrReadVerify = 30,
                        kIrProgram = 18, kIrErase = 10, kIrLeave = 6;
constexpr int kVcc = 33;                           // 0.1 V
constexpr int kVppLevel = 112, kVppOffLevel = 50;  // 0.1 V
constexpr int kSignatureRow = 1, kFirstRow = 2, kLastRow = kMax7kSRows - 1;
constexpr int kProgram = 1, kBlank = 0, kVerify = 3;

// Timing tables of the signature codes.
constexpr int kTbeMs[8] = {10, 20, 30, 40, 60, 100, 200, 500};
constexpr int kTpgMs[32] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,  28,  30,  34,
                            36, 38, 40, 44, 48, 52, 56, 60, 66, 72, 80, 90, 100, 130, 160, 200};

struct JtagPinMap {
    int tms, tck, tdi, tdo, vpp;
};

struct AdapterPins {
    int adapter;
    JtagPinMap pins;
};

constexpr AdapterPins kAdapters[] = {
    {82, {15, 34, 9, 40, 46}},
    {129, {15, 34, 9, 40, 46}},
    {228, {15, 34, 9, 40, 46}},
    {241, {13, 11, 12, 25, 14}},
};

// Columns of row 1 where the signature fields start.
struct SigColumns {
    std::array<int, 8> bytes;
    int tbe, tpg, rev;
};

struct Size {
    const char* decoder;  // SigMax7032S_297, SigMax7064S_297, SigMax7128S_297
    int length;           // row length, bits
    int securityBit;      // of row 1
    int row0Bit;          // the bit cleared in row 0
    SigColumns sig;
};

constexpr Size kSizes[] = {
    {"SigMax7032S_297", 183, 83, 82, {{0, 40, 103, 143, 1, 41, 104, 144}, 2, 17, 57}},
    {"SigMax7064S_297", 360, 179, 180, {{80, 120, 0, 40, 200, 240, 280, 320}, 81, 96, 136}},
    {"SigMax7128S_297", 716, 357, 358, {{240, 280, 160, 200, 80, 120, 40, 0}, 396, 411, 451}},
};

// The module's state: the variant of the operation, the signature codes and
// bytes (kept until the next signature read).
struct OpContext {
    const Size* size = nullptr;
    JtagPinMap pins{};
    Max7kSTranslator xlat;
};
OpContext cur;
int tbeCode = 0, tpgCode = 0, revId = 0;
std::array<std::uint8_t, 11> sigBytes{};

std::uint32_t ImageBit(int row, int column) {
    return kMax7kSImage + static_cast<std::uint32_t>(row * cur.size->length + column);
}

// A progress step per bit of a row; the first answer other than 1 ends it.
int ProgressWait() {
    for (int i = 0; i < cur.size->length; ++i) {
        const int r = CheckEvent(static_cast<std::uint32_t>(i));
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

void LoadAddrMax7kS_297(int row) {
    for (int r = 0; r < kMax7kSRows; ++r) SetBufBit(kMax7kSAddress + static_cast<std::uint32_t>(r), r == row ? 1 : 0);
    JtagIr(kIrAddress);
    JtagWrDrBufRev(kMax7kSAddress, kMax7kSRows);
}

int RdRowMax7kS_297(int row) {
    // The first bit out of TDO is the highest column.
    if (JtagRdDrBufRev(ImageBit(row, 0), cur.size->length) != kSuccess) return kFailure;
    return ProgressWait();
}

int PgmRowMax7kS_297(int row) {
    JtagIrWrDrBufRev(kIrProgram, ImageBit(row, 0), cur.size->length);
    HwFunc.DelayMs(static_cast<std::uint32_t>(kTpgMs[tpgCode & 31]));
    return ProgressWait();
}

int RdRowsMax7kS_297() {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        const int r = RdRowMax7kS_297(row);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// A field of n bits at column c of row 1: columns c, c + 5 ..., the first
// the most significant bit.
int SigField(int column, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | (GetBufBit(ImageBit(kSignatureRow, column + 5 * i)) & 1);
    return v;
}

// The decoder of the size: eleven bytes (the eight of the text row, then the
// codes); 1 when the text is the maker's.
int DecodeSignature(const Size& s) {
    for (std::size_t i = 0; i < 8; ++i) sigBytes[i] = static_cast<std::uint8_t>(SigField(s.sig.bytes[i], 8));
    tbeCode = SigField(s.sig.tbe, 3);
    tpgCode = SigField(s.sig.tpg, 5);
    revId = SigField(s.sig.rev, 5);
    sigBytes[8] = static_cast<std::uint8_t>(tbeCode);
    sigBytes[9] = static_cast<std::uint8_t>(tpgCode);
    sigBytes[10] = static_cast<std::uint8_t>(revId);
    return std::string(sigBytes.begin(), sigBytes.begin() + 7) == "ALTERA9" ? kSuccess : kFailure;
}

int RdSigMax7kS_297() {
    LoadAddrMax7kS_297(kSignatureRow);
    JtagIr(kIrRead);
    int r = RdRowMax7kS_297(kSignatureRow);
    if (r != kSuccess) return r;
    r = DecodeSignature(*cur.size);
    for (std::uint8_t b : sigBytes) DbgPrintf("%02x %c", b, b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    std::string text;
    for (std::size_t i = 0; i < 8; ++i)
        text += sigBytes[i] >= 0x20 && sigBytes[i] < 0x7F ? static_cast<char>(sigBytes[i]) : '.';
    DbgPrintf("%s", text);
    DbgPrintf("Tbe = %03d, %03d", tbeCode, kTbeMs[tbeCode & 7]);
    DbgPrintf("Tpg = %03d, %03d", tpgCode, kTpgMs[tpgCode & 31]);
    DbgPrintf("RevId = %d", revId);
    DbgPrintf("%d %d", SubAlgo, SubAlgo1);
    if (r != kSuccess) {
        LogPrintf(" Invalid Chip ID");
        return kFailure;
    }
    return kSuccess;
}

void PowerDownMax7kS_297() {
    JtagIr(kIrLeave);
    HwFunc.DelayMs(10);
    VppPinSwitch(cur.pins.vpp, 0, kVppOffLevel);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

int PowerUpMax7kS_297() {
    auto& s = OpState;
    s.VCCP = kVcc;
    s.blankchar = 1;
    HwFunc.SetPull(0, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.Delay(10);
    VppPinSwitch(cur.pins.vpp, 1, kVppLevel);
    HwFunc.Delay(25);
    JtagInit(cur.pins.tms, cur.pins.tck, cur.pins.tdi, cur.pins.tdo, kIrLen);
    JtagReset();
    JtagClock(0, 0);  // Run-Test/Idle
    JtagIr(kIrEnter);
    HwFunc.DelayMs(10);
    return kSuccess;
}

// The variant, its pins and translator; -1 before any supply when the size,
// the variant or the adapter has no row.
int Prepare() {
    cur = {};
    if (static_cast<std::size_t>(SubAlgo) >= std::size(kSizes)) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.size = &kSizes[SubAlgo];
    const AdapterPins* pins = nullptr;
    for (const AdapterPins& a : kAdapters)
        if (a.adapter == static_cast<int>(CurDev.AdtNo)) pins = &a;
    if (!pins) {
        LogPrintf("Wrong adapter!");
        return kFailure;
    }
    cur.pins = pins->pins;
    auto xlat = MakeMax7kSTranslator(SubAlgo, SubAlgo1, PinInfo(CurDev.PinStyle).PinCount);
    if (!xlat) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    cur.xlat = std::move(*xlat);
    return kSuccess;
}

// Power-up and signature, the body, power-down: every exit switches the socket off.
template <typename Body>
int Operation(Body body) {
    if (Prepare() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownMax7kS_297();
        PowerDownSocket();
    });
    if (PowerUpMax7kS_297() != kSuccess) return kFailure;
    const int sig = RdSigMax7kS_297();
    if (sig != kSuccess) return sig;
    return body();
}

int Translate(int type) { return RunMax7kSTranslator(cur.xlat, type, CurDev.Size); }

int RdMax7kS_297(int type) {
    return Operation([type] {
        LoadAddrMax7kS_297(kFirstRow);
        if (type == kVerify) {
            JtagIr(kIrReadVerify);
            int r = RdRowsMax7kS_297();
            if (r == kSuccess) r = Translate(kVerify);
            if (r != kSuccess) return r;
            ResetStatus();
            LoadAddrMax7kS_297(kFirstRow);
            JtagIr(kIrReadBlank);
            r = RdRowsMax7kS_297();
            return r == kSuccess ? Translate(kVerify) : r;
        }
        JtagIr(type == kBlank ? kIrReadBlank : kIrRead);
        const int r = RdRowsMax7kS_297();
        return r == kSuccess ? Translate(type) : r;
    });
}

// Row image row = all 1 but the one bit.
void RowAllOnesBut(int row, int bit) {
    for (int c = 0; c < cur.size->length; ++c) SetBufBit(ImageBit(row, c), c == bit ? 0 : 1);
}

int PgmMax7kS_297() {
    return Operation([] {
        for (int row = 0; row < kMax7kSRows; ++row)
            for (int c = 0; c < cur.size->length; ++c) SetBufBit(ImageBit(row, c), 1);
        int r = Translate(kProgram);
        if (r != kSuccess) return r;
        // The chip moves on to the next row after each one.
        LoadAddrMax7kS_297(kFirstRow);
        for (int row = kFirstRow; row <= kLastRow; ++row) {
            r = PgmRowMax7kS_297(row);
            if (r != kSuccess) return r;
        }
        LoadAddrMax7kS_297(0);
        RowAllOnesBut(0, cur.size->row0Bit);
        return PgmRowMax7kS_297(0);
    });
}

int SecMax7kS_297() {
    return Operation([] {
        LoadAddrMax7kS_297(kSignatureRow);
        RowAllOnesBut(kSignatureRow, cur.size->securityBit);
        return PgmRowMax7kS_297(kSignatureRow);
    });
}

int EraMax7kS_297() {
    return Operation([] {
        JtagIr(kIrErase);
        HwFunc.DelayMs(static_cast<std::uint32_t>(kTbeMs[tbeCode & 7]));
        return kSuccess;
    });
}

}  // namespace

void RegisterMax7000sJtag() {
    AddMainRecords({{kAlgoMax7kS, RdMax7kS_297, PgmMax7kS_297, EraMax7kS_297, SecMax7kS_297}});
}

}  // namespace fennick
