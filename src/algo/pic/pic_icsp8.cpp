#include "algo/pic/pic_icsp8.h"

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bus/pic_icsp.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// ---- The 8-bit command set ----

constexpr int kLoadAddress = 0x80;       // payload: the new PC
constexpr int kLoadData = 0x00;          // payload: a word for the latch at the PC
constexpr int kLoadDataInc = 0x02;       // the same, then the PC steps on
constexpr int kReadDataInc = 0xFE;       // payload: the word at the PC, then the PC steps on
constexpr int kIncrementAddress = 0xF8;  // no payload
constexpr int kBeginInternal = 0xE0;     // programming timed by the part
constexpr int kBeginExternal = 0xC0;     // programming timed by the programmer ...
constexpr int kEndExternal = 0x82;       // ... until this command
constexpr int kBulkErase = 0x18;         // the region of the PC
constexpr std::uint32_t kEndExternalWait = 300;

constexpr int kLow = 0, kHigh = 1, kRelease = 2;
constexpr int kDataBits = 14;
constexpr std::uint16_t kWordMask = 0x3FFF;

// Configuration area.
constexpr std::uint32_t kConfigBase = 0x8000;
constexpr std::uint32_t kDataEepromBase = 0xF000;
constexpr int kUserIds = 4, kRevId = 5, kDevId = 6, kConfig1 = 7, kConfigPositions = 12;

// Operation kinds of pic.Init.
constexpr int kOpProgram = 1, kOpCheck = 3, kOpReadId = 20;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;
constexpr int kFlagIds = 1, kFlagConfig = 2;

// ---- Families ----

struct Family {
    int algo;
    const char* regName;
    const char* traceName;  // the set-up's debug-trace line
    std::uint16_t vpp, tpwp, page;
    bool dataEeprom;  // areas Flash, Data EEPROM, User ID; otherwise Flash, User ID
    std::uint16_t cfgCount;
    std::uint16_t eepromSize;
    std::uint32_t eepromAddr;
    std::uint16_t devIdMask;
    std::uint32_t tpwpData, tpwpConfig;
    std::array<std::uint32_t, 5> cfgAddr;
    std::array<std::uint16_t, 5> cfgMask;
    std::uint32_t cpAddr;
    std::uint16_t cpMask;
    std::span<const PicRow> rows;
};

// Name, SubAlgo, words, device ID, Vccp, note, package variants.
constexpr PicRow k483Rows[] = {
    {"PIC16F18854", 1, 0x1000, 0x306A, 500, "6.0v", 0x878000},
    {"PIC16F18855", 2, 0x2000, 0x306C, 500, "6.0v", 0x878000},
    {"PIC16F18875", 2, 0x2000, 0x306D, 500, "6.0v", 0x780000},
    {"PIC16F18856", 3, 0x4000, 0x3070, 500, "6.0v", 0x878000},
    {"PIC16F18876", 3, 0x4000, 0x3071, 500, "6.0v", 0x780000},
    {"PIC16F18857", 4, 0x8000, 0x3074, 500, "6.0v", 0x78000},
    {"PIC16F18877", 4, 0x8000, 0x3075, 500, "6.0v", 0x780000},
    {"PIC16LF18854", 1, 0x1000, 0x306B, 330, "6.0v", 0x878000},
    {"PIC16LF18855", 2, 0x2000, 0x306E, 330, "6.0v", 0x878000},
    {"PIC16LF18875", 2, 0x2000, 0x306F, 330, "6.0v", 0x780000},
    {"PIC16LF18856", 3, 0x4000, 0x3072, 330, "6.0v", 0x878000},
    {"PIC16LF18876", 3, 0x4000, 0x3073, 330, "6.0v", 0x780000},
    {"PIC16LF18857", 4, 0x8000, 0x3076, 330, "6.0v", 0x78000},
    {"PIC16LF18877", 4, 0x8000, 0x3077, 330, "6.0v", 0x780000},
};

// The PIC16F152xx: 8-pin (15213/14), 14-pin (1522x), 20-pin (1524x), 28-pin
// (1525x) and 40/44-pin (1527x) parts. Only the PIC16F15213's identifier is
// from the family's own row; the others are not confirmed from the data sheet
// and their parts run on the simulator only.
constexpr PicRow k487Rows[] = {
    {"PIC16F15213", 1, 0x800, 0x30E3, 330, "6.3x", 0x108},
    {"PIC16F15214", 1, 0x1000, 0x30E7, 330, "unconfirmed", 0x9},
    {"PIC16F15223", 1, 0x800, 0x30E4, 330, "unconfirmed", 0x52},
    {"PIC16F15224", 1, 0x1000, 0x30E8, 330, "unconfirmed", 0x52},
    {"PIC16F15225", 1, 0x2000, 0x30EB, 330, "unconfirmed", 0x52},
    {"PIC16F15243", 1, 0x800, 0x30E5, 330, "unconfirmed", 0xA4},
    {"PIC16F15244", 1, 0x1000, 0x30E9, 330, "unconfirmed", 0xA4},
    {"PIC16F15245", 1, 0x2000, 0x30EC, 330, "unconfirmed", 0xA4},
    {"PIC16F15254", 1, 0x1000, 0x30EA, 330, "unconfirmed", 0x878000},
    {"PIC16F15255", 1, 0x2000, 0x30ED, 330, "unconfirmed", 0x878000},
    {"PIC16F15256", 1, 0x4000, 0x30EF, 330, "unconfirmed", 0x878000},
    {"PIC16F15274", 1, 0x1000, 0x30E6, 330, "unconfirmed", 0x280000},
    {"PIC16F15275", 1, 0x2000, 0x30EE, 330, "unconfirmed", 0x280000},
    {"PIC16F15276", 1, 0x4000, 0x30F0, 330, "unconfirmed", 0x280000},
};

const Family kFamilies[] = {
    {483,
     "RegDevP16F188xx",
     "__Init_P16F188xx_483()",
     850,
     2800,
     32,
     true,
     18,
     256,
     kDataEepromBase,
     0x3FFF,
     3500,
     5600,
     {0x8007, 0x8008, 0x8009, 0x800A, 0x800B},
     {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003},
     0x800B,
     0x01,
     k483Rows},
    // The family's identifier mask is 0 as handed down, so that no part could
    // ever pass the identifier check; the device ID is the word's 14 bits.
    {487,
     "RegDevP16F152xx",
     "__Init_P16F152xx_487()",
     850,
     2800,
     32,
     false,
     18,
     0,
     0,
     0x3FFF,
     0,
     5600,
     {0x8007, 0x8008, 0, 0x800A, 0x800B},
     {0x1133, 0x3ADF, 0, 0x2B9F, 0x0001},
     0x800B,
     0x01,
     k487Rows},
};

const Family* FamilyOf(int algo) {
    for (const auto& f : kFamilies)
        if (f.algo == algo) return &f;
    return nullptr;
}

std::uint16_t IdBit(const Family& f) { return f.dataEeprom ? 0x4 : 0x2; }
constexpr std::uint16_t kDataBit = 0x2;

// Bulk erase time of the PIC16F188xx by memory size (SubAlgo 1-4).
int EraseTime483(std::uint32_t& time) {
    switch (SubAlgo) {
        case 1:
        case 2:
            time = 5600;
            return kSuccess;
        case 3:
            time = 8400;
            return kSuccess;
        case 4:
            time = 14000;
            return kSuccess;
        default:
            return kFailure;
    }
}

// ---- The protocol object ----

// The word of 14 pin readings, the first one the most significant bit.
std::uint32_t Msb14(PinSampler& samples) {
    std::uint32_t w = 0;
    for (int bit = 0; bit < kDataBits; ++bit) w = (w << 1) | static_cast<std::uint32_t>(samples.Next() & 1);
    return w;
}

class cPicIcsp8 {
public:
    // Eight command bits, most significant first, then the data line released.
    void Command(int cmd) {
        for (int bit = 7; bit >= 0; --bit) {
            pic.SetPin(pic.DatPin, (cmd >> bit) & 1);
            Pulse();
        }
        pic.SetPin(pic.DatPin, kRelease);
        HwFunc.Delay(pic.CmdDelay);
    }

    // A command and its payload: a start bit, six pad bits, 16 bits of value
    // and a stop bit.
    void WriteFrame(int cmd, std::uint32_t value) {
        Command(cmd);
        pic.SetPin(pic.DatPin, kLow);
        Pulse();  // start bit
        for (int i = 0; i < 6; ++i) Pulse();
        for (int bit = 15; bit >= 0; --bit) {
            pic.SetPin(pic.DatPin, static_cast<int>((value >> bit) & 1));
            Pulse();
        }
        pic.SetPin(pic.DatPin, kLow);
        Pulse();  // stop bit
        pic.SetPin(pic.DatPin, kRelease);
    }

    // A read command and its payload: the part drives a start bit, eight pad
    // bits, 14 data bits and a stop bit; the data bits are read after their
    // clocks. With a sampler the readings go there; without, they are plain
    // pin reads (the direct models then leave the word in read_d).
    void ReadFrame(int cmd, PinSampler* samples = nullptr) {
        Command(cmd);
        Pulse();  // start bit
        for (int i = 0; i < 8; ++i) Pulse();
        std::uint32_t word = 0;
        for (int bit = 0; bit < kDataBits; ++bit) {
            Pulse();
            if (samples)
                samples->Sample(pic.DatPin);
            else
                word = (word << 1) | static_cast<std::uint32_t>(HwFunc.RdPin(pic.DatPin) & 1);
        }
        Pulse();  // stop bit
        if (!samples && LptDirect) OpState.read_d = word;
    }

    void LoadAddress(std::uint32_t address) { WriteFrame(kLoadAddress, address); }

    void BeginProgramming(std::uint32_t time) {
        if (pic.ExtTimed) {
            Command(kBeginExternal);
            HwFunc.Delay(time);
            Command(kEndExternal);
            HwFunc.Delay(kEndExternalWait);
        } else {
            Command(kBeginInternal);
            HwFunc.Delay(time);
        }
    }

    // The page's words into the row latches, loading and stepping on for all
    // but the last, then the write and a step to the next row. 1, or -1 after
    // a transfer failure or a buffer position outside the window.
    int ProgramPage(std::uint16_t mask) {
        const int n = static_cast<int>(OpState.Page);
        const int step = std::max(OpState.BuffInc, 1);
        for (int i = 0; i < n; ++i) {
            const long long at = OpState.Cur + static_cast<long long>(i) * step;
            if (at < 0 || at >= kWindowCells16) return kFailure;
            OpState.pgm_d = Buffer16[at] & mask;
            WriteFrame(i + 1 < n ? kLoadDataInc : kLoadData, OpState.pgm_d);
        }
        BeginProgramming(pic.Tpwpflash);
        Command(kIncrementAddress);
        return HwLinkFailed() ? kFailure : kSuccess;
    }

    // User IDs (flag 1) and configuration words (flag 2), one position of the
    // configuration area at a time from 8000h; a configuration word goes out
    // with every bit outside its mask set.
    int ProgramConfiguration(int flags) {
        LoadAddress(kConfigBase);
        for (int i = 0; i < kConfigPositions; ++i) {
            if ((flags & kFlagIds) && i < kUserIds) {
                WriteFrame(kLoadData, pic.GetBufWord(pic.UserIdAddr + static_cast<std::uint32_t>(i)));
                BeginProgramming(pic.Tpwpconfig);
            }
            const int k = i - kConfig1;
            if ((flags & kFlagConfig) && k >= 0 && k < 5 && (k == 0 || pic.CfgMask[static_cast<std::size_t>(k)])) {
                const auto kk = static_cast<std::size_t>(k);
                const auto word = static_cast<std::uint16_t>(pic.GetBufWord(pic.CfgAddr[kk]) | ~pic.CfgMask[kk]);
                WriteFrame(kLoadData, word);
                BeginProgramming(pic.Tpwpconfig);
            }
            Command(kIncrementAddress);
        }
        return HwLinkFailed() ? kFailure : kSuccess;
    }

    // The configuration area from 8000h into pic's read copies.
    int ReadConfiguration() {
        const int n = std::min<int>(pic.CfgWords, static_cast<int>(pic.CfgArea.size()));
        LoadAddress(kConfigBase);
        samples_.Clear();
        for (int i = 0; i < n; ++i) ReadFrame(kReadDataInc, &samples_);
        if (samples_.Collect() != 1 || HwLinkFailed()) return kFailure;
        pic.CfgArea.fill(0);
        for (int i = 0; i < n; ++i)
            pic.CfgArea[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(Msb14(samples_));
        std::copy_n(pic.CfgArea.begin(), kUserIds, pic.UserIdRd.begin());
        pic.Word5Rd = pic.CfgArea[kRevId];
        pic.DevIdRd = pic.CfgArea[kDevId];
        std::copy_n(pic.CfgArea.begin() + kConfig1, pic.CfgRd.size(), pic.CfgRd.begin());
        return kSuccess;
    }

    int ReadId() {
        if (ReadConfiguration() != kSuccess) return kFailure;
        IdRd = 0;
        IdRd2 = pic.DevIdRd & pic.WordMask;
        DbgPrintf(" MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
        for (int i = 0; i < kUserIds; ++i)
            DbgPrintf(" UserID[%d]:0x%04x", i, pic.UserIdRd[static_cast<std::size_t>(i)]);
        DbgPrintf("    dRevID:0x%04x", pic.Word5Rd);
        DbgPrintf(" ConfigWord1:0x%04x", pic.CfgRd[0]);
        for (int k = 1; k < 5; ++k)
            if (pic.CfgMask[static_cast<std::size_t>(k)])
                DbgPrintf(" ConfigWord%d:0x%04x", k + 1, pic.CfgRd[static_cast<std::size_t>(k)]);
        return kSuccess;
    }

    // The data EEPROM bytes, in the low byte of the buffer words from
    // pic.DataAddr: every byte written (erased ones too), or read and checked
    // under 0xFF.
    int DataEepromLoop(int mode) {
        LoadAddress(pic.DataAddr);
        if (mode == kOpProgram) {
            if (SetBufPage(2 * pic.DataAddr) != 1) return kFailure;  // the page of the EEPROM words
            LoadAddress(pic.DataAddr);
            for (std::uint32_t i = 0; i < pic.DataSize; ++i) {
                WriteFrame(kLoadData, pic.GetBufWord(pic.DataAddr + i) & 0xFFu);
                BeginProgramming(pic.Tpwpdata);
                Command(kIncrementAddress);
            }
            return HwLinkFailed() ? kFailure : kSuccess;
        }
        samples_.Clear();
        for (std::uint32_t i = 0; i < pic.DataSize; ++i) ReadFrame(kReadDataInc, &samples_);
        if (samples_.Collect() != 1 || HwLinkFailed()) return kFailure;
        for (std::uint32_t i = 0; i < pic.DataSize; ++i) {
            OpState.read_d = Msb14(samples_) & 0xFFu;
            if (pic.CmpWord(mode, pic.DataAddr + i, static_cast<std::uint16_t>(OpState.read_d), 0xFF) != 1)
                return kFailure;
        }
        return kSuccess;
    }

private:
    static void Pulse() {
        pic.SetPin(pic.ClkPin, kHigh);
        pic.SetPin(pic.ClkPin, kLow);
    }

    PinSampler samples_;
};

cPicIcsp8 picIcsp8;

// The read-back decoder of the queued models: the 14 readings of a read
// frame, most significant bit first.
std::uint32_t PicRd14MsbCb() {
    std::uint32_t w = 0;
    for (int bit = 0; bit < kDataBits; ++bit) w = (w << 1) | static_cast<std::uint32_t>(HwFunc.GetPin(pic.DatPin) & 1);
    OpState.read_d = w;
    return w;
}

// ---- Set-up ----

int SetUp(const Family& f) {
    pic.SetDefault();
    for (auto& n : AreaNames) n.clear();
    AreaNames[0] = "Flash";
    if (f.dataEeprom) {
        AreaNames[1] = "Data EEPROM";
        AreaNames[2] = "User ID";
        AreaCount = 3;
    } else {
        AreaNames[1] = "User ID";
        AreaCount = 2;
    }
    pic.SetPinMap();
    pic.CfgWords = f.cfgCount;
    pic.DataSize = f.eepromSize;
    pic.DataAddr = f.eepromAddr;
    pic.WordMask = f.devIdMask;
    pic.Tpwpflash = static_cast<std::uint32_t>(pg.Tpwp);
    pic.Tpwpdata = f.tpwpData;
    pic.Tpwpconfig = f.tpwpConfig;
    pic.ExtTimed = 0;
    pic.CmdDelay = 1;
    pic.PinDelay = 0;
    pic.UserIdAddr = kConfigBase;
    pic.CfgAddr = f.cfgAddr;
    pic.CfgMask = f.cfgMask;
    pic.CpAddr = f.cpAddr;
    pic.CpMask = f.cpMask;
    pic.DevIdAddr = kConfigBase + kDevId;
    if (f.algo == 487) {
        pic.Teraflash = 8400;
        return kSuccess;
    }
    if (EraseTime483(pic.Teraflash) != kSuccess) {
        DbgPrintf("***Wrong setting");
        return kFailure;
    }
    return kSuccess;
}

int SetUpFamily(int algo, int /*action*/) {
    const Family* f = FamilyOf(algo);
    if (!f) return kFailure;
    DbgPrintf("%s", f->traceName);
    return SetUp(*f);
}

// ---- Operations ----

// Out of programming mode, then every supply off and the queue sent.
void PowerOff() {
    pic.PowerOff();
    PowerDownSocket();
}

bool PinsKnown() { return pic.ClkPin != 0 && pic.DatPin != 0 && pic.VppPin != 0; }

int Enter(int op) {
    if (pic.Init(op) != kSuccess) return kFailure;
    USB_Func.ReadFunc = PicRd14MsbCb;
    return kSuccess;
}

int ReadIdEntry(const Family& f) {
    SetUp(f);
    DbgPrintf("*SubAlgo:%d", SubAlgo);
    if (!PinsKnown()) return kFailure;  // the pin map has said why
    PowerScope power(PowerOff);
    if (Enter(kOpReadId) != kSuccess) return kFailure;
    if (picIcsp8.ReadId() != kSuccess) return kFailure;
    return kSuccess;
}

int ReadEntry(const Family& f, int type) {
    SetUp(f);
    if (!PinsKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (Enter(type) != kSuccess) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & 1) {
        // The part's PC is at 0 after mode entry; a range that starts higher
        // is read from its own address.
        if (ChipStart != 0) picIcsp8.LoadAddress(ChipStart);
        r = RdLoop16(
            ChipStart, ChipEnd,
            [] {
                picIcsp8.ReadFrame(kReadDataInc);
                return 1;
            },
            type);
    }
    if (r == kSuccess && f.dataEeprom && (PrcStr.Mask & kDataBit) && pic.DataSize) r = picIcsp8.DataEepromLoop(type);
    int flags = 0;
    if (r == kSuccess && (PrcStr.Mask & IdBit(f))) flags |= kFlagIds;
    if (r == kSuccess && (type == kTypeBlank || type == kTypeRead)) flags |= kFlagConfig;
    if (flags) {
        r = picIcsp8.ReadConfiguration();
        if (r == kSuccess) r = pic.CmpConfig(type, flags);
    }
    return r;
}

int ProgramEntry(const Family& f) {
    SetUp(f);
    if (!PinsKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (Enter(kOpProgram) != kSuccess) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & 1) {
        r = PgmLoop16Page(ChipStart, ChipEnd, [] {
            if (pic.BlankPage()) return kSuccess;  // an erased page is not sent
            picIcsp8.LoadAddress(OpState.CurAddr);
            return picIcsp8.ProgramPage(kWordMask);
        });
    }
    if (r == kSuccess && f.dataEeprom && (PrcStr.Mask & kDataBit) && pic.DataSize)
        r = picIcsp8.DataEepromLoop(kOpProgram);
    if (r == kSuccess && (PrcStr.Mask & IdBit(f))) r = picIcsp8.ProgramConfiguration(kFlagIds);
    return r;
}

// The first erase, from the configuration area, takes program memory, the
// user IDs and the configuration words; the second the data EEPROM.
int EraseEntry(const Family& f) {
    SetUp(f);
    if (!PinsKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (Enter(kOpProgram) != kSuccess) return kFailure;
    picIcsp8.LoadAddress(kConfigBase);
    picIcsp8.Command(kBulkErase);
    HwFunc.Delay(pic.Teraflash);
    picIcsp8.LoadAddress(kDataEepromBase);
    picIcsp8.Command(kBulkErase);
    HwFunc.Delay(pic.Teraflash);
    return HwLinkFailed() ? kFailure : kSuccess;
}

int SecurityEntry(const Family& f) {
    SetUp(f);
    if (!PinsKnown()) return kFailure;
    {
        PowerScope power(PowerOff);
        if (Enter(kOpProgram) != kSuccess) return kFailure;
        if (picIcsp8.ProgramConfiguration(kFlagConfig) != kSuccess) return kFailure;
    }
    PowerScope power(PowerOff);
    if (Enter(kOpCheck) != kSuccess) return kFailure;
    if (picIcsp8.ReadConfiguration() != kSuccess) return kFailure;
    return pic.CmpConfig(kTypeVerify, kFlagConfig);
}

void RegisterRows(cSelDevSetup& setup, const Family& f) {
    for (const PicRow& row : f.rows) setup.AddPic(row, static_cast<std::uint16_t>(f.algo), f.vpp, f.tpwp, f.page);
}

void RegDevP16F188xx(cSelDevSetup& setup) { RegisterRows(setup, *FamilyOf(483)); }
void RegDevP16F152xx(cSelDevSetup& setup) { RegisterRows(setup, *FamilyOf(487)); }

}  // namespace

std::span<const PicRow> Icsp8Rows(int algo) {
    const Family* f = FamilyOf(algo);
    return f ? f->rows : std::span<const PicRow>{};
}

bool IsIcsp8Algo(int algo) { return FamilyOf(algo) != nullptr; }

int Init_P16F188xx_483(int action) { return SetUpFamily(483, action); }
int Init_P16F152xx_487(int action) { return SetUpFamily(487, action); }

int InitIcsp8(int algo, int action) {
    return algo == 483 ? Init_P16F188xx_483(action) : algo == 487 ? Init_P16F152xx_487(action) : kFailure;
}

void RegisterPicIcsp8() {
    for (const Family& fam : kFamilies) {
        const Family* f = &fam;
        AlgoRecord r;
        r.Group = 99;
        r.ReadId = [f] { return ReadIdEntry(*f); };
        r.Read = [f](int type) { return ReadEntry(*f, type); };
        r.Program = [f] { return ProgramEntry(*f); };
        r.Erase = [f] { return EraseEntry(*f); };
        r.Security = [f] { return SecurityEntry(*f); };
        r.Option = DevOptionRoutine(f->algo);
        AddAlgoRecord(AlgoTableId::Usb, f->algo, r);
    }
    SetRegistration("RegDevP16F188xx", RegDevP16F188xx);
    SetRegistration("RegDevP16F152xx", RegDevP16F152xx);
}

}  // namespace fennick
