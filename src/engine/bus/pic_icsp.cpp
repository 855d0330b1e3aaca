#include "engine/bus/pic_icsp.h"

#include <algorithm>
#include <string>

#include "buffer/algo_file_traits.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "buffer/hex_records.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

cPic pic;

namespace {

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kDataBits = 14, kPcBits = 22;

// ICSP commands.
constexpr int kLoadConfig = 0x00, kLoadProgram = 0x02, kLoadData = 0x03, kReadProgram = 0x04, kReadData = 0x05,
              kIncrement = 0x06, kBeginInternal = 0x08, kBulkEraseProgram = 0x09, kEndProgramming = 0x0A,
              kBulkEraseData = 0x0B, kBeginExternal = 0x18, kLoadPc = 0x1D, kLoadDataInc = 0x22, kReadDataInc = 0x24;

constexpr std::uint32_t kEndWait = 100;
constexpr std::uint32_t kVppSettle = 350;
constexpr std::uint32_t kSettleMs = 10;
constexpr int kVppRest = 20;
constexpr int kProgramOp = 1, kEraseOp = 5, kReadIdOp = 20;
constexpr int kCmpBlank = 0, kCmpStore = 2, kCmpVerify = 3;
constexpr int kFlagUserIds = 1, kFlagConfig = 2;
constexpr int kAlgoPic18K = 485;

// Configuration-area positions.
constexpr int kUserIds = 4, kWord5 = 5, kDevId = 6, kConfig1 = 7, kConfigPositions = 12;

constexpr int kQfn = 22, kDip = 0;

struct PinRule {
    int pins;
    int kind;      // -1 any kind
    bool notKind;  // the rule is for every kind but this one
    bool f1847;    // only for the 16F1847 and 16LF1847
    std::uint8_t clk, dat, vpp, vdd, vss;
};

// First match wins.
constexpr PinRule kPinRules[] = {
    {8, -1, false, false, 26, 27, 24, 21, 28},    {14, -1, false, false, 29, 30, 21, 18, 31},
    {16, kQfn, false, false, 27, 28, 19, 32, 29}, {18, -1, false, false, 27, 28, 19, 29, 20},
    {20, -1, false, true, 27, 28, 18, 29, 20},    {20, kQfn, false, false, 29, 30, 15, 32, 31},
    {20, kQfn, true, false, 32, 33, 18, 15, 34},  {28, kQfn, false, true, 29, 30, 15, 30, 18},
    {28, kQfn, false, false, 38, 11, 12, 30, 29}, {28, kQfn, true, false, 37, 38, 11, 30, 29},
    {40, kDip, false, false, 43, 44, 5, 15, 16},  {44, -1, false, false, 24, 25, 26, 15, 14},
};

bool ValidPin(int pin) { return pin >= 1 && pin <= 48; }

}  // namespace

// ---- The frame ----

void IcspFrame::Pulse() {
    l_.Clock(kHigh);
    l_.Clock(kLow);
}

void IcspFrame::Command(int cmd, std::uint32_t wait) {
    for (int bit = 0; bit < 6; ++bit) {
        l_.Data((cmd >> bit) & 1);
        Pulse();
    }
    l_.Data(kRelease);
    l_.Wait(wait);
}

void IcspFrame::Load(int cmd, std::uint32_t value, int bits, std::uint32_t wait) {
    Command(cmd, wait);
    l_.Data(kLow);
    Pulse();  // start bit
    for (int bit = 0; bit < bits; ++bit) {
        l_.Data(static_cast<int>((value >> bit) & 1));
        Pulse();
    }
    l_.Data(kLow);
    Pulse();  // stop bit
    l_.Data(kRelease);
}

void IcspFrame::Read(int cmd, bool sample, std::uint32_t wait, int bits) {
    Command(cmd, wait);
    Pulse();  // start bit
    for (int bit = 0; bit < bits; ++bit) {
        Pulse();
        if (sample) l_.Sample();
    }
    Pulse();  // stop bit
}

// ---- cPic ----

IcspFrame cPic::Frame(std::function<void()> sample) {
    return IcspFrame({
        [this](int level) { SetPin(ClkPin, level); },
        [this](int level) { SetPin(DatPin, level); },
        std::move(sample),
        [](std::uint32_t wait) { HwFunc.Delay(wait); },
    });
}

void cPic::SetDefault() {
    DataAddr = 0x2100;
    WordMask = 0x3FFF;
    CpAddr = 0x2007;
    CpMask = 0x80;
    CfgWords = 32;
    CmdDelay = 1;
    PinDelay = 1;
    DataSize = 0;
    DevIdAddr = 0;
    CfgMask.fill(0);
    ExtTimed = 0;
}

int cPic::SetPinMap() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    const bool f1847 = DevNameHas("16F1847") || DevNameHas("16LF1847");
    for (const PinRule& r : kPinRules) {
        if (r.pins != row.PinCount || (r.f1847 && !f1847)) continue;
        if (r.kind >= 0 && (r.kind == row.PkgKind) == r.notKind) continue;
        ClkPin = r.clk;
        DatPin = r.dat;
        VppPin = r.vpp;
        VddPin = r.vdd;
        VssPin = r.vss;
        return 1;
    }
    // Without a rule the pins would be the previous device's.
    ClkPin = DatPin = VppPin = VddPin = VssPin = 0;
    LogLine("Wrong setting!");
    return -1;
}

void cPic::SetPin(int pin, int level) {
    HwFunc.SetPin(pin, level);
    HwFunc.Delay(PinDelay);
}

void cPic::ClkPulse(int pin, int mode) {
    SetPin(pin, mode == 3 ? kHigh : kLow);
    SetPin(pin, mode == 3 ? kLow : kHigh);
}

void cPic::SendCmd(int cmd) { Frame().Command(cmd, CmdDelay); }

void cPic::LoadWord(int cmd, std::uint32_t word) { Frame().Load(cmd, word, kDataBits, CmdDelay); }

void cPic::LoadPcAddr(std::uint32_t address) { Frame().Load(kLoadPc, address, kPcBits, CmdDelay); }

void cPic::ReadFrame(int cmd, PinSampler* samples) {
    const bool sample = cmd != kLoadConfig;
    std::uint32_t word = 0;
    int bit = 0;
    Frame([&] {
        if (samples)
            samples->Sample(DatPin);
        else
            word |= static_cast<std::uint32_t>(HwFunc.RdPin(DatPin) & 1) << bit++;
    }).Read(cmd, sample, CmdDelay);
    if (sample && !samples && LptDirect) OpState.read_d = word;
}

void cPic::SendRdCmd(int cmd) { ReadFrame(cmd, nullptr); }

std::uint32_t PicRd14Cb() {
    std::uint32_t w = 0;
    for (int bit = 0; bit < kDataBits; ++bit) w |= static_cast<std::uint32_t>(HwFunc.GetPin(pic.DatPin) & 1) << bit;
    OpState.read_d = w;
    return w;
}

void cPic::BeginPgm(std::uint32_t time) {
    if (ExtTimed) {
        SendCmd(kBeginExternal);
        HwFunc.Delay(time);
        SendCmd(kEndProgramming);
        HwFunc.Delay(kEndWait);
    } else {
        SendCmd(kBeginInternal);
        HwFunc.Delay(time);
    }
}

std::uint16_t cPic::GetBufWord(std::uint32_t wordAddress) {
    const std::uint32_t b = wordAddress * 2;
    return static_cast<std::uint16_t>(GetBufByte(b) | (GetBufByte(b + 1) << 8));
}

void cPic::SetBufWord(std::uint32_t wordAddress, std::uint16_t value) {
    const std::uint32_t b = wordAddress * 2;
    SetBufByte(b, static_cast<std::uint8_t>(value));
    SetBufByte(b + 1, static_cast<std::uint8_t>(value >> 8));
}

namespace {

// Word i of the page at the loop's buffer position.
bool PageWord(int i, std::uint16_t& w) {
    const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
    if (at < 0 || at >= kWindowCells16) return false;
    w = Buffer16[at];
    return true;
}

int LinkResult() { return HwLinkFailed() ? -1 : 1; }

}  // namespace

int cPic::PgmPage() {
    for (int i = 0; i < static_cast<int>(OpState.Page); ++i) {
        std::uint16_t w = 0;
        if (!PageWord(i, w)) return -1;
        LoadWord(kLoadProgram, w);
        if (i + 1 < static_cast<int>(OpState.Page)) SendCmd(kIncrement);
    }
    BeginPgm(Tpwpflash);
    SendCmd(kIncrement);
    return LinkResult();
}

int cPic::PgmRowInc(std::uint32_t time) {
    for (int i = 0; i < static_cast<int>(OpState.Page); ++i) {
        std::uint16_t w = 0;
        if (!PageWord(i, w)) return -1;
        LoadWord(i + 1 < static_cast<int>(OpState.Page) ? kLoadDataInc : kLoadProgram, w & 0x3FFFu);
    }
    BeginPgm(time);
    SendCmd(kIncrement);
    return LinkResult();
}

int cPic::PgmDataByte() {
    const std::uint32_t b = OpState.pgm_d & 0xFF;
    if (b != 0xFF) {
        LoadWord(kLoadData, b);
        BeginPgm(Tpwpdata);
    }
    SendCmd(kIncrement);
    return LinkResult();
}

// Words of a run of read frames, each followed by an increment.
int cPic::ReadWords(int count, int cmd, std::vector<std::uint16_t>& words) {
    words.clear();
    samples_.Clear();
    for (int i = 0; i < count; ++i) {
        ReadFrame(cmd, &samples_);
        if (cmd != kReadDataInc) SendCmd(kIncrement);
    }
    if (samples_.Collect() != 1) return -1;
    for (int i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(samples_.NextBits(kDataBits)));
    return LinkResult();
}

int cPic::EepromLoop(int op) {
    if (op == kProgramOp) {
        for (std::uint32_t i = 0; i < DataSize; ++i) {
            OpState.pgm_d = GetBufWord(DataAddr + i) & 0xFFu;
            if (PgmDataByte() != 1) return -1;
        }
        return 1;
    }
    std::vector<std::uint16_t> words;
    if (ReadWords(DataSize, kReadData, words) != 1) return -1;
    for (std::uint32_t i = 0; i < DataSize; ++i)
        if (CmpWord(op, DataAddr + i, words[i] & 0xFF, 0xFF) != 1) return -1;
    return 1;
}

int cPic::EepromLoopPc(int op) {
    LoadPcAddr(DataAddr);
    if (op == kProgramOp) {
        for (std::uint32_t i = 0; i < DataSize; ++i) {
            LoadWord(kLoadProgram, GetBufWord(DataAddr + i) & 0xFFu);
            BeginPgm(Tpwpdata);
            SendCmd(kIncrement);
        }
        return LinkResult();
    }
    std::vector<std::uint16_t> words;
    if (ReadWords(DataSize, kReadDataInc, words) != 1) return -1;
    for (std::uint32_t i = 0; i < DataSize; ++i)
        if (CmpWord(op, DataAddr + i, words[i] & 0xFF, 0xFF) != 1) return -1;
    return 1;
}

void cPic::RdPgmInc() {
    SendRdCmd(kReadProgram);
    SendCmd(kIncrement);
}

void cPic::RdDataInc() {
    SendRdCmd(kReadData);
    SendCmd(kIncrement);
}

void cPic::BulkErase() {
    SendRdCmd(kLoadConfig);
    SendCmd(kBulkEraseProgram);
    HwFunc.Delay(Teraflash);
    if (DataSize) {
        SendCmd(kBulkEraseData);
        HwFunc.Delay(Teradata);
    }
}

bool cPic::BlankPage() {
    const auto blank = static_cast<std::uint16_t>(OpState.blankcharxx);
    for (int i = 0; i < static_cast<int>(OpState.Page); ++i) {
        std::uint16_t w = 0;
        if (!PageWord(i, w) || (w & blank) != blank) return false;
    }
    return true;
}

int cPic::RdConfigArea() {
    const int n = std::min<int>(CfgWords, static_cast<int>(CfgArea.size()));
    SendRdCmd(kLoadConfig);
    std::vector<std::uint16_t> words;
    if (ReadWords(n, kReadProgram, words) != 1) return -1;
    CfgArea.fill(0);
    std::copy(words.begin(), words.end(), CfgArea.begin());
    std::copy_n(CfgArea.begin(), kUserIds, UserIdRd.begin());
    Word5Rd = CfgArea[kWord5];
    DevIdRd = CfgArea[kDevId];
    std::copy_n(CfgArea.begin() + kConfig1, CfgRd.size(), CfgRd.begin());
    return 1;
}

int cPic::RdId() {
    if (RdConfigArea() != 1) return -1;
    IdRd = 0;
    IdRd2 = DevIdRd & WordMask;
    DbgPrintf(" MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    for (int i = 0; i < kUserIds; ++i) DbgPrintf(" UserID[%d]:0x%04x", i, UserIdRd[static_cast<std::size_t>(i)]);
    DbgPrintf(" ConfigWord1:0x%04x", CfgRd[0]);
    for (int k = 1; k < 5; ++k)
        if (CfgMask[static_cast<std::size_t>(k)])
            DbgPrintf(" ConfigWord%d:0x%04x", k + 1, CfgRd[static_cast<std::size_t>(k)]);
    return 1;
}

int cPic::PgmConfig(int flags) {
    SendRdCmd(kLoadConfig);
    for (int i = 0; i < kConfigPositions; ++i) {
        if ((flags & kFlagUserIds) && i < kUserIds) {
            LoadWord(kLoadProgram, GetBufWord(UserIdAddr + static_cast<std::uint32_t>(i)));
            BeginPgm(Tpwpconfig);
        }
        const int k = i - kConfig1;
        if ((flags & kFlagConfig) && k >= 0 && k < 5 && (k == 0 || CfgMask[static_cast<std::size_t>(k)])) {
            const auto kk = static_cast<std::size_t>(k);
            LoadWord(kLoadProgram, static_cast<std::uint16_t>(GetBufWord(CfgAddr[kk]) | ~CfgMask[kk]));
            BeginPgm(Tpwpconfig);
        }
        SendCmd(kIncrement);
    }
    return LinkResult();
}

int cPic::CmpWord(int op, std::uint32_t wordAddress, std::uint16_t value, std::uint16_t mask) {
    const std::uint16_t buf = GetBufWord(wordAddress);
    OpState.pgm_d = buf;
    if (op == kCmpStore) SetBufWord(wordAddress, value);
    if (op == kCmpBlank && (value & mask) != mask) return -1;
    if (op == kCmpVerify && (value & mask) != (buf & mask)) return -1;
    return 1;
}

int cPic::CmpConfig(int op, int flags) {
    if (flags & kFlagUserIds)
        for (std::size_t i = 0; i < UserIdRd.size(); ++i)
            if (CmpWord(op, UserIdAddr + static_cast<std::uint32_t>(i), UserIdRd[i], 0x3FFF) != 1) return -1;
    if (flags & kFlagConfig)
        for (std::size_t k = 0; k < CfgRd.size(); ++k) {
            if (k > 0 && CfgMask[k] == 0) continue;
            if (CmpWord(op, CfgAddr[k], CfgRd[k], CfgMask[k]) != 1) return -1;
        }
    return 1;
}

int cPic::RdCmpConfig(int op, int flags) {
    if (RdConfigArea() != 1) return -1;
    return CmpConfig(op, flags);
}

int cPic::Init(int op) {
    if (!ValidPin(ClkPin) || !ValidPin(DatPin) || !ValidPin(VppPin)) {
        LogLine("Wrong setting!");
        return -1;
    }
    USB_Func.ReadFunc = PicRd14Cb;
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 0));
    USB_Func.PgmPage = pg.Page;
    // The loops take their first cell from the buffer start.
    SetBufPage(BufStart & ~0xFFFFu);
    OpState.Cur = BufStartCell();
    OpState.blankcharxx = 0x3FFF;
    OpState.AddrMod = CurDev.Size < 2048 ? 16 : 256;
    OpState.VCCP = op == kProgramOp || op == kEraseOp ? pg.Vccp / 10 : OpState.VCCV;
    if (op == kReadIdOp) {
        if (CurDev.Algo == kAlgoPic18K) {
            DbgPrintf("Page:%d Word", OpState.Page);
        } else {
            DbgPrintf("Page:%d", OpState.Page);
            DbgPrintf("AddrMod:%d", OpState.AddrMod);
            DbgPrintf("Tpwpflash:%d Tpwpdata:%d", Tpwpflash, Tpwpdata);
            DbgPrintf("Teraflash:%d Teradata:%d", Teraflash, Teradata);
            DbgPrintf("Tpwpconfig:%d", Tpwpconfig);
        }
    }
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(kSettleMs);
    for (int pin = 1; pin <= 48; ++pin) HwFunc.SetPin(pin, kRelease);
    SetPin(ClkPin, kLow);
    SetPin(DatPin, kLow);
    SetPin(VppPin, kLow);
    HwFunc.Delay(1);
    if (HwLinkFailed()) return -1;
    // VDD comes before VPP.
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(10);
    if (HwLinkFailed()) return -1;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    SetPin(VppPin, kRelease);
    HwFunc.Delay(kVppSettle);
    return LinkResult();
}

void cPic::PowerOff() {
    SetPin(ClkPin, kLow);
    SetPin(DatPin, kLow);
    SetPin(VppPin, kLow);
    HwFunc.VppOnOff(0, kVppRest);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(kSettleMs);
}

std::uint32_t cPic::Sumf() {
    DbgPrintf(" cPic::Sumf()");
    std::uint32_t sum = 0;
    if (GetBufWord(CpAddr) & CpMask) {
        for (std::uint32_t a = 0; a <= ChipEnd; ++a) sum += GetBufWord(a) & 0x3FFFu;
    } else {
        for (std::uint32_t i = 0; i < 4; ++i) sum = (sum << 4) | (GetBufWord(UserIdAddr + i) & 0xFu);
    }
    for (std::size_t k = 0; k < CfgMask.size(); ++k) sum += GetBufWord(CfgAddr[k]) & CfgMask[k];
    SetBufPage(0);
    ChkSumValue = sum;
    return sum;
}

bool cPic::SaveHexRegion(std::uint32_t wordAddress, std::uint32_t bytes, std::uint16_t mask, TextFileOut& out) {
    const std::uint32_t start = wordAddress * 2;
    char line[kMaxRecordText];
    if (start > 0xFFFF) {
        const std::string ext = AddHexLineSum(FormatTemp(":02000004%04X", start >> 16), 1);
        out.Write(ext);
    }
    for (std::uint32_t done = 0; done < bytes; done += 16) {
        std::vector<std::uint8_t> rec;
        for (std::uint32_t i = done; i < std::min(bytes, done + 16); i += 2) {
            const std::uint16_t w = GetBufWord(wordAddress + i / 2) & mask;
            rec.push_back(static_cast<std::uint8_t>(w));
            if (i + 1 < bytes) rec.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        out.Write(line, FormatIntelData(line, start + done, rec));
    }
    return !out.Failed();
}

bool cPic::SaveIntelHex(TextFileOut& out) {
    DbgPrintf(" cPic::SaveIntelHex()");
    bool ok = true;
    if (DataSize) ok = SaveHexRegion(DataAddr, 2u * DataSize, 0xFF, out) && ok;
    ok = SaveHexRegion(UserIdAddr, 8, 0x3FFF, out) && ok;
    if (DevIdAddr) {
        SetBufWord(DevIdAddr, static_cast<std::uint16_t>(pg.DevId));
        ok = SaveHexRegion(DevIdAddr, 2, 0xFFFF, out) && ok;
    }
    int words = 1;
    for (int k = 4; k > 0; --k)
        if (CfgMask[static_cast<std::size_t>(k)]) {
            words = k + 1;
            break;
        }
    ok = SaveHexRegion(CfgAddr[0], 2u * static_cast<std::uint32_t>(words), 0x3FFF, out) && ok;
    SetBufPage(0);
    return ok;
}

std::uint32_t PicSumf() { return pic.Sumf(); }

bool PicSaveIntelHex(TextFileOut& out, const FileDevice&) { return pic.SaveIntelHex(out); }

void InstallPicHooks() {
    DevSumSlots()[static_cast<int>(DevSumSlot::PicSumf)] = PicSumf;
    for (std::uint32_t algo : {399u, 480u, 481u, 482u, 483u, 484u, 486u, 487u})
        FileTraitsSlot(algo).hexHook = PicSaveIntelHex;
}

}  // namespace fennick
