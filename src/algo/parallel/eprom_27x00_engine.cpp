// Word-wide (16-bit) UV and OTP EPROMs in 40-, 42-, 44- and 48-pin packages
// on the bus-engine models (27C1024, 27C4096, 27C160 and 27C322 kinds),
// module 27x00Y3. The catalogue logic configuration picks the socket scheme
// and how the programming supply is applied: held on the VPP pin for the run
// (the engine pulses and verifies each word), or switched on the package's
// supply pin for each word of a page that is then read back and pulsed again.
// The electrically erasable parts erase by 50 ms pulses with 14 V on A9, each
// after a blank check that failed.
#include "algo/parallel/eprom_27x00_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/par_pin_map.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpId = 2, kOpBlank = 0;
constexpr int kBusSpeed = 10;
constexpr int kIdLevel = 120, kEraseLevel = 140, kRestLevel = 50;
constexpr std::uint32_t kErasePulseUs = 50000;
constexpr int kErasePasses = 20;
constexpr int kPageWords = 256;
constexpr int kReadWords = 0x4000;
constexpr std::uint32_t kFlagSupplyPerWord = 0x1000;
constexpr std::uint32_t kAdapterScheme6 = 80;

// The family choice by the catalogue logic configuration (DownNoOrg).
struct FamilyChoice {
    std::uint32_t downNo;
    int scheme;         // SchNo
    int a9;             // pA[9]
    bool vppOnOffFlag;  // page programming, the supply switched per word
    bool ceOnOffFlag;   // false: CE# low for the whole program run
};
constexpr FamilyChoice kFamily[] = {
    {15, 0, 35, false, false}, {307, 1, 37, false, false}, {16, 4, 35, false, true}, {308, 5, 37, false, true},
    {17, 2, 43, false, true},  {98, 2, 43, false, true},   {272, 3, 44, false, true}, {33, 6, 43, true, true},
    {309, 7, 9, true, true},
};

// One socket scheme: socket pins of A0.., D0..D15 and the controls (0: none).
struct Scheme {
    std::array<std::uint8_t, 22> addr;
    std::array<std::uint8_t, 16> data;
    std::uint8_t ce, oe, pgm, vpp, vcc, gnd, spare, byte;
};

// A run n down to m, or up, as socket pins.
constexpr void Run(std::uint8_t* out, int from, int to) {
    const int step = from <= to ? 1 : -1;
    for (int p = from;; p += step) {
        *out++ = static_cast<std::uint8_t>(p);
        if (p == to) break;
    }
}

constexpr Scheme MakeScheme0(int a17) {
    Scheme s{};
    Run(&s.addr[0], 25, 33);
    s.addr[9] = 35;
    Run(&s.addr[10], 36, 42);
    s.addr[17] = static_cast<std::uint8_t>(a17);
    Run(&s.data[0], 23, 16);
    Run(&s.data[8], 14, 7);
    s.ce = 6, s.oe = 24, s.pgm = a17 ? 0 : 43, s.vpp = 5, s.vcc = 44, s.gnd = 34;
    return s;
}
constexpr Scheme MakeScheme1(int a17) {
    Scheme s{};
    Run(&s.addr[0], 26, 34);
    s.addr[9] = 37;
    Run(&s.addr[10], 38, 44);
    s.addr[17] = static_cast<std::uint8_t>(a17);
    Run(&s.data[0], 23, 16);
    Run(&s.data[8], 13, 6);
    s.ce = 5, s.oe = 24, s.pgm = a17 ? 0 : 45, s.vpp = 4, s.vcc = 46, s.gnd = 14, s.spare = 25;
    return s;
}
// The 42-pin schemes: data lines interleaved, low and high byte.
constexpr Scheme MakeScheme2(int vpp, int a20, int a21, int byte) {
    Scheme s{};
    Run(&s.addr[0], 13, 6);
    Run(&s.addr[8], 44, 36);
    s.addr[17] = 5, s.addr[18] = 4, s.addr[19] = 45;
    s.addr[20] = static_cast<std::uint8_t>(a20), s.addr[21] = static_cast<std::uint8_t>(a21);
    constexpr std::uint8_t d[16] = {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33};
    for (int i = 0; i < 16; ++i) s.data[static_cast<std::size_t>(i)] = d[i];
    s.ce = 14, s.oe = 16, s.vpp = static_cast<std::uint8_t>(vpp), s.vcc = 25, s.gnd = 34;
    s.byte = static_cast<std::uint8_t>(byte);
    return s;
}
constexpr Scheme MakeScheme3() {
    Scheme s{};
    Run(&s.addr[0], 13, 6);
    Run(&s.addr[8], 45, 37);
    s.addr[17] = 5, s.addr[18] = 4, s.addr[19] = 46;
    constexpr std::uint8_t d[16] = {17, 19, 21, 23, 27, 29, 31, 33, 18, 20, 22, 24, 28, 30, 32, 34};
    for (int i = 0; i < 16; ++i) s.data[static_cast<std::size_t>(i)] = d[i];
    s.ce = 14, s.oe = 16, s.vpp = 36, s.vcc = 26, s.gnd = 15, s.spare = 25;
    return s;
}
constexpr Scheme MakeScheme7() {
    Scheme s{};
    Run(&s.addr[0], 23, 16);
    Run(&s.addr[8], 10, 2);
    s.addr[17] = 15, s.addr[18] = 14, s.addr[19] = 11, s.addr[20] = 13;
    constexpr std::uint8_t d[16] = {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46};
    for (int i = 0; i < 16; ++i) s.data[static_cast<std::size_t>(i)] = d[i];
    s.ce = 24, s.oe = 27, s.vcc = 37, s.gnd = 25, s.byte = 1;
    return s;
}

// By SchNo, 0 to 8.
constexpr std::array<Scheme, 9> kSchemes{
    MakeScheme0(0),           MakeScheme1(0),        MakeScheme2(35, 0, 0, 0), MakeScheme3(),
    MakeScheme0(43),          MakeScheme1(45),       MakeScheme2(0, 46, 3, 35), MakeScheme7(),
    MakeScheme2(0, 35, 0, 0),
};

// The choice of the running entry.
struct Family {
    int scheme = -1;
    int a9 = 0;
    bool vppOnOffFlag = false;
    bool ceOnOffFlag = false;
    int vppPinPos = 0;
};

int PackagePins() { return PinInfo(static_cast<int>(CurDev.PinStyle)).PinCount; }

// The family choice of the device; a logic configuration outside the table
// leaves nothing chosen (the device is refused before any supply goes on).
Family ChooseFamily() {
    Family f;
    for (const FamilyChoice& c : kFamily) {
        if (c.downNo != CurDevEntry.DownNo) continue;
        f.scheme = c.scheme;
        f.a9 = c.a9;
        f.vppOnOffFlag = c.vppOnOffFlag;
        f.ceOnOffFlag = c.ceOnOffFlag;
    }
    if (f.scheme >= 0 && (CurDev.DevFlags & kFlagSupplyPerWord)) {
        f.vppOnOffFlag = true;
        f.scheme = 8;
    }
    if (f.scheme >= 0 && CurDev.AdtNo == kAdapterScheme6) f.scheme = 6;
    f.vppPinPos = PinInfo(static_cast<int>(CurDev.PinStyle)).VppPinPos;
    return f;
}

// One entry's hold on the socket: set-up, and the power-down however the
// entry ends (not after a refused set-up, which switched nothing on).
class Session27x00Y3 {
public:
    ~Session27x00Y3() { Close(); }

    // op: 1 program or erase, 2 identifier, or the read type.
    int Open(int op) {
        f_ = ChooseFamily();
        DbgPrintf("----------------> 27x00Y3");
        ClearParPinMap();
        if (f_.scheme < 0) {
            DbgPrintf("Wrong pin info");
            return kFailure;
        }
        const Scheme& s = kSchemes[static_cast<std::size_t>(f_.scheme)];
        for (std::size_t i = 0; i < s.addr.size(); ++i) ParPinMap.Addr[i] = s.addr[i];
        for (std::size_t i = 0; i < s.data.size(); ++i) ParPinMap.Data[i] = s.data[i];
        auto ctrl = [](ParCtrl c, std::uint8_t pin) { ParPinMap.C(c) = pin ? pin : kParNoCtrl; };
        ctrl(kCtrlCe, s.ce);
        ctrl(kCtrlOe, s.oe);
        ctrl(kCtrlWe, s.pgm);
        ctrl(kCtrlVpp, s.vpp);
        ctrl(kCtrlVcc, s.vcc);
        ctrl(kCtrlGnd, s.gnd);
        ctrl(kCtrlSpare1, s.spare);
        ctrl(kCtrlByte, s.byte);
        if (LoadParPinMap() != 1) return kFailure;
        HwFunc.WrReg(kParRegBusTiming, 1);
        DbgPrintf("SchNo:%d", f_.scheme);
        DbgPrintf("DownNoOrg:%d", CurDevEntry.DownNo);
        DbgPrintf("VppOnOffFlag:%d CeOnOffFlag:%d blankcharxx:%x", f_.vppOnOffFlag ? 1 : 0, f_.ceOnOffFlag ? 1 : 0,
                  OpState.blankcharxx);
        DbgPrintf("pg.Retry:%d Page:%d", pg.Retry, OpState.Page);
        DbgPrintf("pA[9]:%d AlgoOrg:%d PinInfoData[PinStyle].VppPinPos:%d", f_.a9, CurDevEntry.Algo, f_.vppPinPos);
        HwFunc.WrReg(kParRegBusSpeed, kBusSpeed);
        DbgPrintf("lcBusSpeed:%d", kBusSpeed);
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
        SetParTopwp(static_cast<std::uint32_t>(pg.Topwp));
        vpp_ = s.vpp;
        if (s.byte) SetParPinFunc(s.byte, kParFuncHigh);  // BYTE# high: word mode
        vccp_ = op == kOpProgram ? pg.Vccp / 10 : (OpState.VCCV ? OpState.VCCV : 50);
        OpState.VCCP = vccp_;
        scope_.emplace([this] { PowerDown(); });
        HwFunc.SetPull(1, vccp_);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(1);
        HwFunc.VccOnOff(1, vccp_);
        HwFunc.DelayMs(10);
        if (vpp_) SetParPinFunc(vpp_, kParFuncHigh);
        HwFunc.WrReg(kParRegEngine, 1);
        HwFunc.WrReg(kParRegClearError, 0);
        return kSuccess;
    }

    void Close() { scope_.reset(); }
    const Family& F() const { return f_; }
    const Scheme& S() const { return kSchemes[static_cast<std::size_t>(f_.scheme)]; }

    void Ce(int function) {
        SetParPinFunc(S().ce, function);
        HwFunc.Delay(10);
    }
    // The VPP pin driven high, or released to take the programming supply.
    void VppPin(bool released) {
        if (vpp_) SetParPinFunc(vpp_, released ? kParFuncFloat : kParFuncHigh);
    }

private:
    void PowerDown() {
        const Scheme& s = S();
        SetParPinFunc(s.oe, kParFuncHigh);
        SetParPinFunc(s.ce, kParFuncHigh);
        HwFunc.WrReg(kParRegEngine, 0);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, vccp_);
        HwFunc.VppOnOff(0, 0);
        HwFunc.GndOnOff(0);
        UsbFlush();
    }

    Family f_;
    int vpp_ = 0;
    int vccp_ = 0;
    std::optional<PowerScope> scope_;
};

// ---- Cell writes (the word at the address registers) ----

void WordWrite(std::uint32_t w) {
    HwFunc.WrReg(kParRegDataHigh, static_cast<int>((w >> 8) & 0xFF));
    HwFunc.WrReg(kParRegDataLow, static_cast<int>(w & 0xFF));
}

void SupplyPerWord(const Family& f, std::uint32_t w) {
    HwFunc.Delay(2);
    HwFunc.VppPin(f.vppPinPos, 1);
    HwFunc.Delay(3);
    WordWrite(w);
    HwFunc.Delay(3);
    HwFunc.VppPin(f.vppPinPos, 0);
    HwFunc.Delay(2);
}

void CellWrite(const Family& f, std::uint32_t w) {
    if (f.vppOnOffFlag)
        SupplyPerWord(f, w);
    else
        WordWrite(w);
}

// ---- Program ----

// One page at addr (the page's buffer words, byte-swapped when the option
// is on): a pass writes every word still to program, the page is read back
// with CE# low, words that differ are written again, up to pg.Retry - 1
// passes; then the over-program pass. Blank pages are skipped.
int PgmPage27x00Y3(Session27x00Y3& s, std::uint32_t addr, std::span<const std::uint32_t> words) {
    const Family& f = s.F();
    const int n = static_cast<int>(words.size());
    const auto blank = static_cast<std::uint32_t>(OpState.blankcharxx) & 0xFFFF;
    if (std::all_of(words.begin(), words.end(), [blank](std::uint32_t w) { return (w & 0xFFFF) == blank; }))
        return kSuccess;
    std::vector<bool> pending(static_cast<std::size_t>(n), true);
    std::vector<std::uint8_t> read(static_cast<std::size_t>(2 * n));
    auto readWord = [&read](int i) {
        return read[static_cast<std::size_t>(2 * i)] |
               (static_cast<std::uint32_t>(read[static_cast<std::size_t>(2 * i + 1)]) << 8);
    };
    const bool onePass = pg.MfgId == 0x20 && pg.DevId == 0xB1;
    int r = 1;
    for (; r < pg.Retry; ++r) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t w = words[static_cast<std::size_t>(i)] & 0xFFFF;
            if (w == blank || !pending[static_cast<std::size_t>(i)]) continue;
            SetAddr32(addr + static_cast<std::uint32_t>(i));
            CellWrite(f, w);
        }
        s.Ce(kParFuncLow);
        SetAddr32(addr);
        const int got = RdParBlock(n, read);
        s.Ce(kParFuncCe);
        if (got != 1) return kFailure;
        bool mismatch = false;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t w = words[static_cast<std::size_t>(i)] & 0xFFFF;
            const std::uint32_t v = readWord(i);
            pending[static_cast<std::size_t>(i)] = v != w;
            if (v != w) {
                mismatch = true;
                DbgPrintf("Addr:%x %02x %02x", addr + static_cast<std::uint32_t>(i), w & 0xFF, v & 0xFF);
            }
        }
        if (!mismatch || onePass) break;
    }
    if (r > 1) DbgPrintf("Addr:%x Retry:%d", addr, r);
    if (r >= pg.Retry) {
        // The report names the first word that would not take its value.
        int i = 0;
        while (i < n - 1 && !pending[static_cast<std::size_t>(i)]) ++i;
        OpState.CurAddr = addr + static_cast<std::uint32_t>(i);
        OpState.pgm_d = words[static_cast<std::size_t>(i)] & 0xFFFF;
        OpState.read_d = readWord(i);
        OpState.Cur += i * OpState.BuffInc;
        return kFailure;
    }
    if (pg.Topwp != 0) {
        SetParPollTime(static_cast<std::uint32_t>(pg.Topwpm ? r * pg.Topwp : pg.Topwp));
        for (int i = 0; i < n; ++i) {
            const std::uint32_t w = words[static_cast<std::size_t>(i)] & 0xFFFF;
            if (w == blank) continue;
            SetAddr32(addr + static_cast<std::uint32_t>(i));
            CellWrite(f, w);
        }
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
    }
    return kSuccess;
}

// The page loop of the supply-per-word parts over ChipStart..ChipEnd.
int PgmLoopChunk27x00Y3(Session27x00Y3& s) {
    CellWriter w;
    w.width = 16;
    w.pageCells = OpState.Page;
    w.Page = [&s](std::uint32_t addr, std::span<const std::uint32_t> values) {
        return PgmPage27x00Y3(s, addr, values);
    };
    return WalkProgram(DeviceRange(), w);
}

// Word mode: the engine pulses, verifies and over-programs each word itself
// (high byte to register 2, then the low byte to register 123) and latches a
// failure. The latch is read after every AddrMod words and after the last;
// when it is set the stretch is read back to name the word that failed.
int PgmWords27x00Y3(std::uint32_t addr, std::span<const std::uint32_t> words) {
    const auto n = static_cast<std::uint32_t>(words.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t w = words[i] & 0xFFFF;
        if (w == 0xFFFF) continue;
        SetAddr32(addr + i);
        HwFunc.WrReg(kParRegDataHigh, static_cast<int>(w >> 8));
        HwFunc.WrReg(kParRegBytePgm, static_cast<int>(w & 0xFF));
    }
    if (USB_PollingErrCheck() == 1) return kSuccess;
    DbgPrintf("Polling Error!");
    std::vector<std::uint8_t> read(2 * n);
    SetAddr32(addr);
    if (RdParBlock(static_cast<int>(n), read) != 1) return kFailure;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t w = words[i] & 0xFFFF;
        const std::uint32_t got = read[2 * i] | (static_cast<std::uint32_t>(read[2 * i + 1]) << 8);
        if (w == 0xFFFF || got == w) continue;
        OpState.CurAddr = addr + i;
        OpState.pgm_d = w;
        OpState.read_d = got;
        OpState.Cur += static_cast<int>(i) * OpState.BuffInc;
        break;
    }
    return kFailure;
}

int PgmLoopWord27x00Y3() {
    CellWriter w;
    w.width = 16;
    w.pageCells = static_cast<int>(std::max<std::uint32_t>(1, OpState.AddrMod));
    w.Page = PgmWords27x00Y3;
    return WalkProgram(DeviceRange(), w);
}

int Pgm27x00Y3() {
    Session27x00Y3 s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    const Family& f = s.F();
    if (!f.ceOnOffFlag) s.Ce(kParFuncLow);
    int r;
    if (f.vppOnOffFlag) {
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.SetLevel(2, pg.Vpp / 10);
        OpState.AddrMod = OpState.Page = kPageWords;
        r = PgmLoopChunk27x00Y3(s);
        HwFunc.SetLevel(1, kRestLevel);
        HwFunc.SetLevel(2, kRestLevel);
    } else {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        s.VppPin(true);
        if (OpState.AddrMod == 0) OpState.AddrMod = kPageWords;
        r = PgmLoopWord27x00Y3();
        s.VppPin(false);
        HwFunc.VppOnOff(0, 0);
        HwFunc.Delay(10);
    }
    return r;
}

// ---- Read ----

int RdPage27x00Y3() {
    const int n = CurPageCells();
    ReserveCmpBuf(static_cast<std::size_t>(2 * n));
    return RdParBlock(n, std::span(CmpBuf.data(), static_cast<std::size_t>(2 * n)));
}

int ReadRange(int type) {
    OpState.Page = kReadWords;
    return RdLoopChunk16(RdPage27x00Y3, type);
}

int Rd27x00Y3(int type) {
    Session27x00Y3 s;
    if (s.Open(type) != kSuccess) return kFailure;
    const bool supply = !s.F().vppOnOffFlag;
    if (supply) HwFunc.VppOnOff(1, OpState.VCCP);
    s.Ce(kParFuncLow);
    const int r = ReadRange(type);
    if (supply) HwFunc.VppOnOff(0, 0);
    return r;
}

// ---- ReadId ----

int Id27x00Y3() {
    Session27x00Y3 s;
    if (s.Open(kOpId) != kSuccess) return kFailure;
    const int a9 = s.F().a9;
    SetAddr32(0);
    VppPinSwitch(a9, 1, kIdLevel);
    HwFunc.Delay(10);
    s.Ce(kParFuncLow);
    const int r = RdParBlock(2);
    std::uint32_t mfg = UsbRbWord(0), dev = UsbRbWord(1);
    VppPinSwitch(a9, 0, kRestLevel);
    HwFunc.Delay(10);
    if (r != 1) return kFailure;
    if ((pg.MfgId >> 8) == 0) mfg &= 0xFF;
    if ((pg.DevId >> 8) == 0) dev &= 0xFF;
    IdRd = mfg;
    IdRd2 = dev;
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// ---- Erase ----

int Era27x00Y3() {
    const Family probe = ChooseFamily();
    if (probe.scheme >= 0 && probe.a9 == 255) {
        DbgPrintf("Wrong pA[9] pin no");
        return kFailure;
    }
    Session27x00Y3 s;
    if (s.Open(kOpProgram) != kSuccess) return kFailure;
    const Family& f = s.F();
    HwFunc.VppOnOff(1, kEraseLevel);
    HwFunc.SetLevel(PackagePins() == 40 ? 1 : 2, kEraseLevel);
    HwFunc.Delay(50);
    if (SubAlgo1 == 0) s.Ce(kParFuncLow);
    int r = kFailure;
    for (int pass = 0; pass < kErasePasses; ++pass) {
        r = ReadRange(kOpBlank);
        if (r != kFailure) break;
        SetParPollTime(kErasePulseUs);
        HwFunc.WrReg(kParRegAddr0, 0);
        HwFunc.VppPin(f.a9, 1);
        CellWrite(f, 0xFFFF);
        HwFunc.VppPin(f.a9, 0);
        SetParPollTime(static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.VppOnOff(0, kRestLevel);
    return r;
}

}  // namespace

void RegisterEprom27x00Engine() {
    AlgoRecord r;
    r.Group = 0;
    r.ReadId = Id27x00Y3;
    r.Read = Rd27x00Y3;
    r.Program = Pgm27x00Y3;
    r.Erase = Era27x00Y3;
    AddAlgoRecord(AlgoTableId::Bus, kAlgoWordEpromEngine, r);
}

}  // namespace fennick
