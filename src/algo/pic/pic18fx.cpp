#include "algo/pic/pic18fx.h"

#include <fmt/printf.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pic/pic_hex_extras.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/pic_icsp.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

cPic18Fx pic18fx;

namespace {

constexpr int kAlgo = 485;
constexpr int kSetUpProgram = 1, kSetUpErase = 5, kSetUpReadId = 20;
constexpr int kTypeRead = 2, kTypeVerify = 3;
constexpr int kFlagIds = 1, kFlagConfig = 2;
constexpr int kAreaFlash = 1, kAreaData = 2, kAreaIds = 4;

constexpr std::uint16_t kVpp = 850, kTpwp = 1000;
constexpr std::uint32_t kEraseHoldUs = 16000;
constexpr std::uint32_t kHoldRest = 200;  // units after a programming hold
constexpr std::uint32_t kEntryWait = 100;
constexpr int kEepromPolls = 50;
constexpr std::uint8_t kWrBit = 0x02;  // EECON1.WR

// Bulk-erase keys at 3C0005h and 3C0004h.
constexpr std::uint32_t kEraseKeyHigh = 0x3C0005, kEraseKeyLow = 0x3C0004;
constexpr std::uint16_t kChipEraseHigh = 0x0F0F, kChipEraseK20 = 0x8F8F, kChipEraseOther = 0x8787;

// DIP28, SOIC28, SSOP28, QFN28, DIP40, TQFP44.
constexpr std::uint64_t kVariants = 0x6F8000;
constexpr std::uint16_t kVccp = 330;
constexpr const char* kNote = "6.1x";

// SubAlgo: 0 = 8 KB (x3K2x), 1 = 16 KB (x4K2x), 2 = 32 KB (x5K2x), 3 = 64 KB (x6K2x).
constexpr PicRow kRows[] = {
    {"PIC18F23K20", 0, 0x1000, 0x20E0, kVccp, kNote, kVariants},
    {"PIC18F24K20", 1, 0x2000, 0x20A0, kVccp, kNote, kVariants},
    {"PIC18F25K20", 2, 0x4000, 0x2060, kVccp, kNote, kVariants},
    {"PIC18F26K20", 3, 0x8000, 0x2020, kVccp, kNote, kVariants},
    {"PIC18F43K20", 0, 0x1000, 0x20C0, kVccp, kNote, kVariants},
    {"PIC18F44K20", 1, 0x2000, 0x2080, kVccp, kNote, kVariants},
    {"PIC18F45K20", 2, 0x4000, 0x2040, kVccp, kNote, kVariants},
    {"PIC18F46K20", 3, 0x8000, 0x2000, kVccp, kNote, kVariants},
    {"PIC18F23K22", 0, 0x1000, 0x5740, kVccp, kNote, kVariants},
    {"PIC18F24K22", 1, 0x2000, 0x5640, kVccp, kNote, kVariants},
    {"PIC18F25K22", 2, 0x4000, 0x5540, kVccp, kNote, kVariants},
    {"PIC18F26K22", 3, 0x8000, 0x5440, kVccp, kNote, kVariants},
    {"PIC18F43K22", 0, 0x1000, 0x5700, kVccp, kNote, kVariants},
    {"PIC18F44K22", 1, 0x2000, 0x5600, kVccp, kNote, kVariants},
    {"PIC18F45K22", 2, 0x4000, 0x5500, kVccp, kNote, kVariants},
    {"PIC18F46K22", 3, 0x8000, 0x5400, kVccp, kNote, kVariants},
    {"PIC18LF23K22", 0, 0x1000, 0x5760, kVccp, kNote, kVariants},
    {"PIC18LF24K22", 1, 0x2000, 0x5660, kVccp, kNote, kVariants},
    {"PIC18LF25K22", 2, 0x4000, 0x5560, kVccp, kNote, kVariants},
    {"PIC18LF26K22", 3, 0x8000, 0x5460, kVccp, kNote, kVariants},
    {"PIC18LF43K22", 0, 0x1000, 0x5720, kVccp, kNote, kVariants},
    {"PIC18LF44K22", 1, 0x2000, 0x5620, kVccp, kNote, kVariants},
    {"PIC18LF45K22", 2, 0x4000, 0x5520, kVccp, kNote, kVariants},
    {"PIC18LF46K22", 3, 0x8000, 0x5420, kVccp, kNote, kVariants},
};

// Configuration bytes CONFIG1L..CONFIG7H: masks and defaults of the K20
// parts, and where the K22 parts differ.
constexpr std::array<std::uint8_t, 14> kK20Mask = {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x8F, 0xC5,
                                                   0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, 14> kK20Default = {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x8B, 0x85,
                                                      0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
struct K22Change {
    int byte;
    std::uint8_t mask, def;
};
constexpr K22Change kK22Changes[] = {{1, 0xFF, 0x25}, {3, 0x3F, 0x3F}, {5, 0xBF, 0xBF}};

// Code-protection blocks by SubAlgo, byte ranges [first, last]: boot block,
// then blocks 0-3 (last 0: no such block).
struct ProtectBlock {
    std::uint32_t first, last;
};
constexpr std::array<std::array<ProtectBlock, 5>, 4> kBlocks = {{
    {{{0, 0x1FF}, {0x200, 0xFFF}, {0x1000, 0x1FFF}, {0, 0}, {0, 0}}},
    {{{0, 0x7FF}, {0x800, 0x1FFF}, {0x2000, 0x3FFF}, {0, 0}, {0, 0}}},
    {{{0, 0x7FF}, {0x800, 0x1FFF}, {0x2000, 0x3FFF}, {0x4000, 0x5FFF}, {0x6000, 0x7FFF}}},
    {{{0, 0x7FF}, {0x800, 0x3FFF}, {0x4000, 0x7FFF}, {0x8000, 0xBFFF}, {0xC000, 0xFFFF}}},
}};

// Checksum masks of the configuration bytes (bytes 8, 10 and 12 by size).
struct SumMask {
    int byte;
    std::uint8_t k20, k22;
};
constexpr SumMask kSumMasks[] = {{1, 0xCF, 0xFF}, {2, 0x1F, 0x1F}, {3, 0x1F, 0x3F},  {5, 0x8F, 0xBF},
                                 {6, 0xC5, 0xC5}, {9, 0xC0, 0xC0}, {11, 0xE0, 0xE0}, {13, 0x40, 0x40}};

bool NameHasAny(std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [](const char* p) { return DevNameHas(p); });
}

std::uint16_t PageOf(std::string_view name) {
    for (std::string_view p : {"23K20", "43K20"})
        if (name.find(p) != std::string_view::npos) return 8;
    for (std::string_view p : {"24K20", "25K20", "44K20", "45K20"})
        if (name.find(p) != std::string_view::npos) return 16;
    return 32;
}

int LinkResult() { return HwLinkFailed() ? kFailure : kSuccess; }

}  // namespace

cPic18Fx::cPic18Fx() : link_(timing_) {}

void cPic18Fx::SetUp() {
    CfgMask = kK20Mask;
    CfgDefault = kK20Default;
    if (DevNameHas("K22"))
        for (const K22Change& c : kK22Changes) {
            CfgMask[static_cast<std::size_t>(c.byte)] = c.mask;
            CfgDefault[static_cast<std::size_t>(c.byte)] = c.def;
        }
    // The 8 and 16 KB K22 parts have protection bits for blocks 0 and 1 only;
    // the bits above read 0, so a check under 0Fh would fail a correct part.
    if (NameHasAny({"3K22", "4K22"}))
        for (std::size_t i : {8u, 10u, 12u}) CfgMask[i] = CfgDefault[i] = 0x03;
    K20Mode = 1;
    TpwpPgm = static_cast<std::uint32_t>(pg.Tpwp) + 100;
    TpwpConfig = 5100;
    TpwpData = static_cast<std::uint32_t>(pg.Tpwp) + 100;
    BitDelay = 1;
    RdDelay = 1;
    EepromSize = NameHasAny({"6K20", "6K22"}) ? 1024 : 256;
    EepromAddr = 0xF00000;
    IdAddr = 0x200000;
    CfgLen = 14;
    CfgAddr = 0x300000;
    DevIdAddr = 0x3FFFFE;
    DevIdMask = 0xFFE0;
    for (auto& n : AreaNames) n.clear();
    AreaNames[0] = "Flash";
    AreaNames[1] =
        fmt::sprintf("Data EEPROM (Size:0x%X, 0x%X-0x%X)", EepromSize, EepromAddr, EepromAddr + EepromSize - 1);
    AreaNames[2] = "User ID";
    AreaCount = 3;
    pic.SetPinMap();
    PinPgc = pic.ClkPin;
    PinPgd = pic.DatPin;
    timing_ = {};
    timing_.bitHigh = {Pic18Wait::Units, BitDelay};
    timing_.readHigh = {Pic18Wait::Units, RdDelay};
    timing_.holdRest = {Pic18Wait::Units, kHoldRest};
    link_.SetPins(PinPgc, PinPgd);
}

int cPic18Fx::Init(int op) {
    // pic's set-up puts the buffer position at 0; the operation's range
    // starts where the sequencer put it.
    const int cur = OpState.Cur;
    const int r = pic.Init(op);
    OpState.Cur = cur;
    if (r != 1) return kFailure;
    OpState.blankcharxx = 0xFFFF;
    OpState.DataMask = 0xFFFF;
    ActivePic18() = &link_;
    USB_Func.ReadFunc = Pic18Rd16Cb;
    return kSuccess;
}

void cPic18Fx::PowerOff() {
    pic.PowerOff();
    PowerDownSocket();
}

void cPic18Fx::FlashWriteSetUp() {
    link_.Core(kP18BsfEepgd);
    link_.Core(kP18BcfCfgs);
    if (K20Mode) link_.Core(kP18BsfWren);
}

int cPic18Fx::RdConfigSpace() {
    PinSampler s;
    link_.SetTablePtr(IdAddr);
    for (std::size_t i = 0; i < UserIdRd.size(); ++i) link_.TableReadInto(s);
    link_.SetTablePtr(CfgAddr);
    for (std::uint32_t i = 0; i < CfgLen; ++i) link_.TableReadInto(s);
    link_.SetTablePtr(DevIdAddr);
    for (std::size_t i = 0; i < DevIdRd.size(); ++i) link_.TableReadInto(s);
    if (s.Collect() != 1) return kFailure;
    for (auto& b : UserIdRd) b = Pic18Icsp::Byte(s);
    for (auto& b : CfgRd) b = Pic18Icsp::Byte(s);
    for (auto& b : DevIdRd) b = Pic18Icsp::Byte(s);
    return kSuccess;
}

int cPic18Fx::CmpConfig(int type, int flags) {
    int r = kSuccess;
    auto step = [&](std::uint32_t at, std::uint8_t value, std::uint8_t mask) {
        std::uint8_t stored = GetBufByte(at);
        const int c = ChkData8(stored, value, mask, type);
        if (type == kTypeRead) SetBufByte(at, stored);
        if (c != 1) r = kFailure;
    };
    if (flags & kFlagIds)
        for (std::size_t i = 0; i < UserIdRd.size(); ++i)
            step(IdAddr + static_cast<std::uint32_t>(i), UserIdRd[i], 0xFF);
    if (flags & kFlagConfig)
        for (std::size_t i = 0; i < CfgRd.size(); ++i)
            if (CfgMask[i]) step(CfgAddr + static_cast<std::uint32_t>(i), CfgRd[i], CfgMask[i]);
    SetBufPage(0);
    return r;
}

void cPic18Fx::PgmConfig(int flags) {
    if (flags & kFlagConfig) {
        link_.Core(kP18BsfEepgd);
        link_.Core(kP18BsfCfgs);
        link_.Core(kP18BsfWren);
        for (std::uint32_t i = 0; i < CfgLen; ++i) {
            const std::uint8_t mask = CfgMask[i];
            if (!mask) continue;
            std::uint16_t v = static_cast<std::uint8_t>(GetBufByte(CfgAddr + i) | ~mask);
            if (i & 1) v = static_cast<std::uint16_t>(v << 8);
            link_.SetTablePtr(CfgAddr + i);
            link_.TableWrite(kP18TblWtStart, v);
            link_.ProgramHold(TpwpConfig, true);
        }
    }
    if (flags & kFlagIds) {
        FlashWriteSetUp();
        link_.SetTablePtr(IdAddr);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const auto w = static_cast<std::uint16_t>(GetBufByte(IdAddr + 2 * i) | GetBufByte(IdAddr + 2 * i + 1) << 8);
            link_.TableWrite(i < 3 ? kP18TblWtInc2 : kP18TblWtStart, w);
        }
        link_.ProgramHold(TpwpConfig, true);
    }
    SetBufPage(0);
}

int cPic18Fx::EepromLoop(int mode) {
    OpState.CurAddr = EepromAddr;
    SetBufPage(EepromAddr);
    PinSampler reads;
    for (std::uint32_t i = 0; i < EepromSize; ++i) {
        ShowStatusAddr(EepromAddr + i);
        if (ProgressAbort95(static_cast<int>(i * 100 / EepromSize)) == 3) return 3;
        link_.SetEepromAddr(i);
        if (mode != kSetUpProgram) {
            link_.Core(kP18BsfRd);
            link_.Core(kP18MovfEedataW);
            link_.Core(kP18MovwfTablat);
            link_.Core(kP18Nop);
            link_.ReadCmdInto(kP18ShiftTablat, reads);
            continue;
        }
        const std::uint8_t data = GetBufByte(EepromAddr + i);
        if (data == 0xFF) continue;
        link_.Core(static_cast<std::uint16_t>(kP18Movlw | data));
        link_.Core(kP18MovwfEedata);
        link_.Core(kP18BsfWren);
        link_.Core(kP18BsfWr);
        if (K20Mode) {
            link_.Core(kP18Nop);
            link_.Core(kP18Nop);
        }
        // A write that never finishes fails the pass instead of passing
        // unnoticed into the next byte.
        bool done = false;
        for (int poll = 0; poll < kEepromPolls && !done; ++poll) {
            PinSampler one;
            link_.Core(kP18MovfEecon1W);
            link_.Core(kP18MovwfTablat);
            link_.Core(kP18Nop);
            link_.ReadCmdInto(kP18ShiftTablat, one);
            if (one.Collect() != 1) return kFailure;
            done = !(Pic18Icsp::Byte(one) & kWrBit);
        }
        if (!done) {
            DbgPrintf("EEPROM write at %04X never finished", i);
            return kFailure;
        }
        HwFunc.Delay(kHoldRest);
        link_.Core(kP18BcfWren);
    }
    int r = LinkResult();
    if (mode != kSetUpProgram && r == kSuccess) {
        if (reads.Collect() != 1) return kFailure;
        for (std::uint32_t i = 0; i < EepromSize; ++i) {
            OpState.CurAddr = EepromAddr + i;
            OpState.read_d = Pic18Icsp::Byte(reads);
            std::uint8_t stored = GetBufByte(EepromAddr + i);
            const int c = ChkData8(stored, OpState.read_d, 0xFF, mode);
            if (mode == kTypeRead) SetBufByte(EepromAddr + i, stored);
            if (c != 1) {
                DbgPrintf("Err read_d:%02x", OpState.read_d);
                r = kFailure;
                break;
            }
        }
    }
    SetBufPage(0);
    return r;
}

int cPic18Fx::ReadIdOp() {
    SetUp();
    PowerScope power([this] { PowerOff(); });
    if (Init(kSetUpReadId) != 1) return kFailure;
    HwFunc.Delay(kEntryWait);
    if (RdConfigSpace() != 1) return kFailure;
    const auto id = static_cast<std::uint16_t>(DevIdRd[0] | DevIdRd[1] << 8);
    IdRd = 0;
    IdRd2 = id & DevIdMask;
    DbgPrintf(" MfgIdRd:0x%04X DevIdRd:0x%04X", 0, id);
    for (std::size_t i = 0; i < UserIdRd.size(); ++i) DbgPrintf("dUserID[%d]:0x%02x", i, UserIdRd[i]);
    for (std::size_t i = 0; i < CfgRd.size(); ++i)
        if (CfgMask[i])
            DbgPrintf("    dCB[%x]:0x%02x default:0x%02x mask:0x%02x", i, CfgRd[i], CfgDefault[i], CfgMask[i]);
    for (std::size_t i = 0; i < DevIdRd.size(); ++i) DbgPrintf(" dDevID[%d]:0x%04x", i, DevIdRd[i]);
    return kSuccess;
}

int cPic18Fx::ReadOp(int type) {
    SetUp();
    PowerScope power([this] { PowerOff(); });
    if (Init(type) != 1) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & kAreaFlash) {
        // The part's pointer starts at 0; a pass from a later address moves it there first.
        if (ChipStart) link_.SetTablePtr(2 * ChipStart);
        r = RdLoop16(
            ChipStart, ChipEnd,
            [this] {
                link_.TableRead();
                const std::uint8_t lo = link_.LastByte();
                link_.TableRead();
                if (LptDirect) OpState.read_d = lo | static_cast<std::uint32_t>(link_.LastByte()) << 8;
                return 1;
            },
            type);
    }
    if (r == kSuccess && (PrcStr.Mask & kAreaData)) {
        link_.Core(kP18BcfEepgd);
        link_.Core(kP18BcfCfgs);
        r = EepromLoop(type);
    }
    int flags = 0;
    if (r == kSuccess && (PrcStr.Mask & kAreaIds)) flags |= kFlagIds;
    if (r == kSuccess && type == kTypeRead) flags |= kFlagConfig;
    if (flags) r = RdCmpConfig(type, flags);
    return r;
}

int cPic18Fx::PgmPage(std::uint32_t addr, std::span<const std::uint32_t> words) {
    // A page that is blank throughout is left as the erase left it.
    const auto mask = static_cast<std::uint32_t>(OpState.blankcharxx);
    const bool blank = std::all_of(words.begin(), words.end(), [mask](std::uint32_t w) { return (w & mask) == mask; });
    if (blank) return kSuccess;
    link_.SetTablePtr(2 * addr);
    for (std::size_t i = 0; i < words.size(); ++i)
        link_.TableWrite(i + 1 < words.size() ? kP18TblWtInc2 : kP18TblWtStart, static_cast<std::uint16_t>(words[i]));
    link_.ProgramHold(static_cast<std::uint32_t>(pg.Tpwp), true);
    return LinkResult();
}

int cPic18Fx::ProgramOp() {
    SetUp();
    PowerScope power([this] { PowerOff(); });
    if (Init(kSetUpProgram) != 1) return kFailure;
    int r = kSuccess;
    if (PrcStr.Mask & kAreaFlash) {
        FlashWriteSetUp();
        // The page loop over ChipStart..ChipEnd, each page with the buffer
        // words the walker hands it.
        CellWriter w;
        w.width = 16;
        w.pageCells = std::max(USB_Func.PgmPage, 1);
        w.Page = [this](std::uint32_t addr, std::span<const std::uint32_t> words) { return PgmPage(addr, words); };
        r = WalkProgram(DeviceRange(), w);
    }
    if (r == kSuccess && (PrcStr.Mask & kAreaData)) {
        link_.Core(kP18BcfEepgd);
        link_.Core(kP18BcfCfgs);
        r = EepromLoop(kSetUpProgram);
    }
    if (r == kSuccess && (PrcStr.Mask & kAreaIds)) PgmConfig(kFlagIds);
    if (r == kSuccess) r = LinkResult();
    return r;
}

int cPic18Fx::EraseOp() {
    SetUp();
    PowerScope power([this] { PowerOff(); });
    if (Init(kSetUpErase) != 1) return kFailure;
    link_.SetTablePtr(kEraseKeyHigh);
    link_.TableWrite(kP18TblWt, kChipEraseHigh);
    link_.SetTablePtr(kEraseKeyLow);
    link_.TableWrite(kP18TblWt, K20Mode ? kChipEraseK20 : kChipEraseOther);
    link_.Core(kP18Nop);
    link_.ProgramHold(kEraseHoldUs, false);
    return LinkResult();
}

int cPic18Fx::SecurityOp() {
    SetUp();
    {
        PowerScope power([this] { PowerOff(); });
        if (Init(kSetUpProgram) != 1) return kFailure;
        PgmConfig(kFlagConfig);
        if (LinkResult() != kSuccess) return kFailure;
    }
    PowerScope power([this] { PowerOff(); });
    if (Init(kTypeVerify) != 1) return kFailure;
    return RdCmpConfig(kTypeVerify, kFlagConfig);
}

std::uint32_t cPic18Fx::Sumf() {
    DbgPrintf(" cPic18Fx::Sumf()");
    std::uint32_t sum = 0;
    auto cfg = [this](int i) { return GetBufByte(CfgAddr + static_cast<std::uint32_t>(i)); };
    const std::uint8_t cp = cfg(8) & 0x0F;
    const bool cpb = cfg(9) & 0x40;
    if (SubAlgo < kBlocks.size()) {
        const auto& blocks = kBlocks[SubAlgo];
        auto add = [&sum](const ProtectBlock& b) {
            for (std::uint32_t a = b.first; a <= b.last; ++a) sum += GetBufByte(a);
        };
        if (cpb) add(blocks[0]);
        for (int n = 0; n < 4; ++n)
            if ((cp & (1 << n)) && blocks[static_cast<std::size_t>(n) + 1].last)
                add(blocks[static_cast<std::size_t>(n) + 1]);
    }
    const bool k22 = DevNameHas("K22");
    for (const SumMask& m : kSumMasks) sum += cfg(m.byte) & (k22 ? m.k22 : m.k20);
    std::uint8_t cpMask = 0;
    if (NameHasAny({"3K20", "4K20", "3K22", "4K22"})) cpMask = 0x03;
    if (NameHasAny({"5K20", "6K20", "5K22", "6K22"})) cpMask = 0x0F;
    for (int i : {8, 10, 12}) sum += cfg(i) & cpMask;
    if (!cpb || cp != 0x0F)
        for (std::uint32_t i = 0; i < 8; ++i) sum += GetBufByte(IdAddr + i) & 0x0F;
    SetBufPage(0);
    ChkSumValue = sum;
    return sum;
}

bool cPic18Fx::SaveIntelHex(TextFileOut& out) {
    DbgPrintf(" cPic18Fx::SaveIntelHex()");
    auto block = [&out](std::uint32_t at, std::uint32_t n) {
        if (at > 0xFFFF) SaveHexExtAddr(out, at);
        for (std::uint32_t done = 0; done < n; done += 16) {
            std::vector<std::uint8_t> bytes;
            for (std::uint32_t i = done; i < std::min(n, done + 16); ++i) bytes.push_back(GetBufByte(at + i));
            SaveHexData(out, at + done, bytes);
        }
    };
    if (EepromSize) block(EepromAddr, EepromSize);
    block(IdAddr, 8);
    block(CfgAddr, CfgLen);
    SetBufPage(0);
    return !out.Failed();
}

void RegDevP18F2xK20(cSelDevSetup& setup) {
    for (const PicRow& row : kRows) setup.AddPic(row, kAlgo, kVpp, kTpwp, PageOf(row.Name));
}

void Init_P18F2xK20_485(int /*action*/) {
    DbgPrintf("__Init_P18F2xK20_485()");
    pic18fx.SetUp();
}

std::uint32_t SumPic18Fx() { return pic18fx.Sumf(); }
bool SaveIntelHexPic18Fx(TextFileOut& out) { return pic18fx.SaveIntelHex(out); }

void RegisterPic18Fx() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = [] { return pic18fx.ReadIdOp(); };
    r.Read = [](int type) { return pic18fx.ReadOp(type); };
    r.Program = [] { return pic18fx.ProgramOp(); };
    r.Erase = [] { return pic18fx.EraseOp(); };
    r.Security = [] { return pic18fx.SecurityOp(); };
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDevP18F2xK20", RegDevP18F2xK20);
}

}  // namespace fennick
