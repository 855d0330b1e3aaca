#include "buffer/checksums.h"

#include "buffer/algo_file_traits.h"

#include <zlib.h>

#include <algorithm>

#include "buffer/buffer_texts.h"
#include "buffer/device_buffer.h"
#include "buffer/swap_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"

namespace fennick {

std::atomic<std::uint32_t> ChkSumValue{0};
std::atomic<std::uint32_t> Crc16Value{0}, CrcCcittValue{0}, CrcXmodemValue{0}, Crc32Value{0}, CrcCvValue{0};
std::uint8_t ChecksumHeld = 0;
DevSumFn DevSumFunc;

namespace {

// Algorithms whose families publish their own checksum.
struct DevSumRow {
    std::uint32_t algo;
    DevSumSlot slot;
};
constexpr DevSumRow kDevSums[] = {
    {110, DevSumSlot::PIC16C5x},      {404, DevSumSlot::PIC16F5x_404},   {114, DevSumSlot::PIC12C5xx_114},
    {111, DevSumSlot::PIC16C7xx_111}, {115, DevSumSlot::PIC16C7xx_111},  {116, DevSumSlot::PIC16C7xx_111},
    {336, DevSumSlot::PIC16C7xx_111}, {112, DevSumSlot::PIC_112},        {121, DevSumSlot::PIC16F8xx_121},
    {113, DevSumSlot::PIC17_113},     {150, DevSumSlot::Mcu_150},        {151, DevSumSlot::Mcu_151},
    {350, DevSumSlot::PIC18F_350},    {381, DevSumSlot::PIC18F_381},     {395, DevSumSlot::PIC16F6xx_395},
    {403, DevSumSlot::PIC16F8x_403},  {406, DevSumSlot::PIC16F8x_406},   {421, DevSumSlot::PIC18F_421},
    {250, DevSumSlot::FuseMasked},    {251, DevSumSlot::FuseMasked},     {252, DevSumSlot::FuseMasked},
    {450, DevSumSlot::DsPIC30F_450},  {451, DevSumSlot::PIC18FxxJ_451},  {460, DevSumSlot::PIC16F88x_460},
    {463, DevSumSlot::PIC16F8x_463},  {467, DevSumSlot::STM8S103Fx},     {522, DevSumSlot::STM8S103Fx},
    {468, DevSumSlot::DsPIC33F_468},  {470, DevSumSlot::PIC16F193x_470}, {471, DevSumSlot::PIC24FxxKA_471},
    {399, DevSumSlot::PicSumf},       {480, DevSumSlot::PicSumf},        {481, DevSumSlot::PicSumf},
    {482, DevSumSlot::PicSumf},       {483, DevSumSlot::PicSumf},        {484, DevSumSlot::PicSumf},
    {486, DevSumSlot::PicSumf},       {487, DevSumSlot::PicSumf},        {485, DevSumSlot::Pic18Fx},
};

// The CRC kinds in the order they are computed, with their mask bit, value
// and the caption of their log line.
struct CrcRow {
    int kind;
    std::uint8_t maskBit;
    std::atomic<std::uint32_t>* value;
    const char* caption;
};
const CrcRow kCrcs[] = {
    {kCrc16, 0x02, &Crc16Value, "CRC-16 : "},
    {kCrcCcitt, 0x04, &CrcCcittValue, "CRC-CCITT : "},
    {kCrcXmodem, 0x08, &CrcXmodemValue, "CRC-XMODEM : "},
    {kCrc32, 0x10, &Crc32Value, "CRC-32 : "},
    {kCrcCv, 0x20, &CrcCvValue, "CRC-CV : "},
};

// The 16-bit CRCs: a table built MSB first from the polynomial.
struct Crc16Params {
    std::uint16_t poly;
    std::uint16_t init;
    bool reflectIn;
    bool reflectOut;
};
constexpr Crc16Params Crc16ParamsOf(int kind) {
    switch (kind) {
        case kCrc16:
            return {0x8005, 0x0000, true, true};  // the published CRC-16/ARC
        case kCrcCcitt:
            return {0x1021, 0xFFFF, false, false};  // CRC-16/IBM-3740
        default:
            return {0x8408, 0x0000, true, false};  // XMODEM as this program has always shown it
    }
}

constexpr std::array<std::uint8_t, 256> MakeReverse8() {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) t[b] |= static_cast<std::uint8_t>(0x80u >> i);
    return t;
}
constexpr auto kReverse8 = MakeReverse8();
constexpr std::uint8_t Reverse8(std::uint8_t b) { return kReverse8[b]; }

constexpr std::uint16_t Reverse16(std::uint16_t v) {
    return static_cast<std::uint16_t>(Reverse8(static_cast<std::uint8_t>(v)) << 8 |
                                      Reverse8(static_cast<std::uint8_t>(v >> 8)));
}

// CRC-CV: each byte's bits 0..7 land on these bits of the word shifted in.
constexpr std::array<std::uint32_t, 256> MakeCvSpread() {
    constexpr int kPos[8] = {0, 3, 5, 8, 10, 13, 16, 18};
    std::array<std::uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) t[b] |= 1u << kPos[i];
    return t;
}
constexpr auto kCvSpread = MakeCvSpread();
constexpr std::uint32_t kCvFeedback = 0x400007;

// The buffer ends below 2 GB: a range past it is refused, not wrapped.
bool RangeOk(std::uint64_t last) {
    if (last < kBufAddressLimit) return true;
    LogPrintfRed("Buffer address %Xh is beyond the 2 GB buffer.", static_cast<unsigned long long>(last));
    return false;
}

FileDevice CurrentDevice() { return BufHooks().CurrentDevice ? BufHooks().CurrentDevice() : FileDevice{}; }

// The page step that the word sum and the CRCs take before each address that
// leaves the window's page: the abort check, the page, the progress.
int PageStep(std::uint32_t address, std::uint32_t end) {
    if (static_cast<int>(address >> 16) == BufPage) return kSuccess;
    if (AbortRequested()) return kUserBreak;
    if (SetBufPageNoSave(address) != kSuccess) return kFailure;
    if (end > 99) {
        int percent = static_cast<int>(address / (end / 100));
        ShowProgress(percent);
    }
    return kSuccess;
}

// Calls f with each run of window bytes that lies in one page, start..end.
template <typename F>
int WalkWindow(std::uint32_t start, std::uint32_t end, F&& f) {
    std::uint64_t pos = start;
    while (pos <= end) {
        auto address = static_cast<std::uint32_t>(pos);
        if (int r = PageStep(address, end); r != kSuccess) return r;
        std::uint64_t runEnd = std::min<std::uint64_t>(end, (pos | 0xFFFF));
        f(Buffer8 + (address & 0xFFFF), static_cast<std::size_t>(runEnd - pos + 1));
        pos = runEnd + 1;
    }
    return kSuccess;
}

// The main window's checksum fields: shown through ChkHooks' callbacks.
void SetLabel(int kind, const std::string& text) {
    if (ChkHooks().SetLabel) ChkHooks().SetLabel(kind, text);
}

std::uint32_t ValueOf(int kind) {
    if (kind == kSumKind) return ChkSumValue;
    for (const auto& c : kCrcs)
        if (c.kind == kind) return *c.value;
    return 0;
}

bool DeviceChecksumLabel() {
    if (!svChecksumDevAfterAuto.Get()) return false;
    auto programVerifySecurity = [](int op) { return op == 1 || op == 3 || op == 6; };
    if (programVerifySecurity(CurOp)) return true;
    return CurOp == 10 && programVerifySecurity(OpType);
}

}  // namespace

std::array<DevSumFn, static_cast<int>(DevSumSlot::Count)>& DevSumSlots() {
    static std::array<DevSumFn, static_cast<int>(DevSumSlot::Count)> slots;
    return slots;
}

DevSumSlot DevSumSlotOf(std::uint32_t algo) {
    for (const auto& row : kDevSums)
        if (row.algo == algo) return row.slot;
    return DevSumSlot::Count;
}

ChecksumHooks& ChkHooks() {
    static ChecksumHooks hooks;
    return hooks;
}

bool SelDevSumFunc() {
    DevSumSlot slot = DevSumSlotOf(CurrentDevice().algo);
    DevSumFunc = slot == DevSumSlot::Count ? DevSumFn{} : DevSumSlots()[static_cast<int>(slot)];
    return static_cast<bool>(DevSumFunc);
}

bool HasDevSum() {
    DevSumSlot slot = DevSumSlotOf(CurrentDevice().algo);
    return slot != DevSumSlot::Count && static_cast<bool>(DevSumSlots()[static_cast<int>(slot)]);
}

int CalcDevSum() {
    if (!SelDevSumFunc()) return kFailure;
    ChkSumValue = DevSumFunc();
    return kSuccess;
}

int CalcBufSum(std::uint32_t start, std::uint32_t end) {
    const FileDevice dev = CurrentDevice();
    const bool fuseMap = DevType == 1;
    std::uint64_t last = end;
    std::uint32_t bits = 0;
    if (fuseMap) {
        // The fuse map and the extra fuses that some algorithms keep after it.
        bits = dev.size + ExtraFuses(dev);
        last = bits >> 3;
    } else if (dev.algo == 266) {
        last += 10;
    }
    if (dev.algo == 320 && (dev.devName == "CY7C245A" || dev.devName == "CY7C235A")) ++last;
    if (!RangeOk(last)) return kFailure;
    if (last < start) {
        ChkSumValue = 0;
        return kSuccess;
    }
    const auto lastAddr = static_cast<std::uint32_t>(last);

    std::uint32_t sum = 0;
    if (svChecksumSelect.Get() == 0) {
        sum = static_cast<std::uint32_t>(SumBuf(start, lastAddr - start + 1));
        if (!SwapFile || SwapFile->SumResult != kSuccess) return kFailure;
    } else {
        for (std::uint64_t i = start; i <= lastAddr; i += 2) {
            auto a = static_cast<std::uint32_t>(i);
            if (int r = PageStep(a, lastAddr); r != kSuccess) return r;
            // The high byte may lie in the overhang: the window holds it.
            sum += Buffer8[a & 0xFFFF] | static_cast<std::uint32_t>(Buffer8[(a & 0xFFFF) + 1]) << 8;
        }
    }
    if (fuseMap) {
        // Only the valid fuses of the last byte count.
        std::uint8_t byte = GetBufByte(lastAddr);
        std::uint32_t weight = svChecksumSelect.Get() != 0 && ((lastAddr - start) & 1) ? 256 : 1;
        std::uint8_t valid = static_cast<std::uint8_t>(byte & ((1u << (bits & 7)) - 1));
        sum = sum - byte * weight + valid * weight;
    }
    ChkSumValue = sum;
    return kSuccess;
}

int CalcCrc(std::uint32_t start, std::uint32_t end, int kind, std::uint32_t& value) {
    if (!RangeOk(end)) return kFailure;
    // An empty range (end below start) gives each kind's value of no bytes.
    int r = kSuccess;
    if (kind == kCrc32) {
        uLong crc = crc32(0L, Z_NULL, 0);
        r = WalkWindow(start, end,
                       [&](const std::uint8_t* p, std::size_t n) { crc = crc32(crc, p, static_cast<uInt>(n)); });
        value = static_cast<std::uint32_t>(crc);
    } else if (kind == kCrcCv) {
        std::uint32_t h = 0;
        r = WalkWindow(start, end, [&](const std::uint8_t* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                bool carry = (h & 0x80000000u) != 0;
                h = (h << 1) ^ kCvSpread[p[i]];
                if (carry) h ^= kCvFeedback;
            }
        });
        value = h;
    } else {
        const Crc16Params c = Crc16ParamsOf(kind);
        std::array<std::uint16_t, 256> table{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t reg = i << 8;
            for (int k = 0; k < 8; ++k) reg = (reg & 0x8000) ? (reg << 1) ^ c.poly : reg << 1;
            table[i] = static_cast<std::uint16_t>(reg);
        }
        std::uint16_t v = c.init;
        r = WalkWindow(start, end, [&](const std::uint8_t* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t b = c.reflectIn ? Reverse8(p[i]) : p[i];
                v = static_cast<std::uint16_t>((v << 8) ^ table[((v >> 8) ^ b) & 0xFF]);
            }
        });
        value = c.reflectOut ? Reverse16(v) : v;
    }
    return r;
}

int CalcCrcs(std::uint32_t start, std::uint32_t end) {
    const std::uint8_t mask = svCrcMask.Get();
    for (const auto& c : kCrcs) {
        if (!(mask & c.maskBit)) continue;
        std::uint32_t value = *c.value;
        const int r = CalcCrc(start, end, c.kind, value);
        *c.value = value;
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int CalcChecksum(std::uint32_t start, std::uint32_t end) {
    if (AutoMode || ChecksumHeld) return kFailure;
    const FileDevice dev = CurrentDevice();
    const bool large = dev.size > 0x100000;
    if (!svChecksumDevAfterAuto.Get() && large) LogMsgNo(buffer_texts::kMsgCalculating);
    const int page = BufPage;
    ResetProgress();
    if (ChkHooks().DisableMenus) ChkHooks().DisableMenus();
    // The sums read the swap file: it gets the window's edits first.
    int result = FlushBufWindow();
    if (result == kSuccess && CalcDevSum() != kSuccess) {
        result = CalcBufSum(start, end);
        if (result == kSuccess && (svCrcMask.Get() & 0x01)) result = CalcCrcs(start, end);
    }
    DbgPrintf("Sum:%X", ChkSumValue.load());
    if (result == kSuccess) {
        if (large) LogMsgNo(buffer_texts::kMsgDone);
        ShowProgress(100);
    } else if (result == kUserBreak) {
        LogMsgNo(buffer_texts::kMsgUserBreak);
    }
    SetBufPage(static_cast<std::uint32_t>(page) << 16);
    Ui().EnableMenus();
    return result;
}

std::string ChecksumText(int kind, bool withPrefix) {
    std::uint32_t v = ValueOf(kind);
    std::string value = svChecksum32.Get() ? fmt::sprintf("%08X", v) : fmt::sprintf("%04X", v & 0xFFFF);
    if (!withPrefix) return value;
    std::string label =
        MsgText(DeviceChecksumLabel() ? buffer_texts::kMsgDeviceChecksum : buffer_texts::kMsgBufferChecksum);
    const char* caption = " : ";
    for (const auto& c : kCrcs)
        if (c.kind == kind) caption = c.caption;
    return fmt::sprintf("-%s%s%sh", label, caption, value);
}

void ShowChecksums(int flags) {
    if (ChecksumHeld) return;
    if (flags & 1) {
        SetLabel(kSumKind, ChecksumText(kSumKind, false));
        for (const auto& c : kCrcs) SetLabel(c.kind, "");
    }
    if (flags & 2) LogLine(ChecksumText(kSumKind, true));
    const std::uint8_t mask = svCrcMask.Get();
    if (!(mask & 0x01) || DevType == 1 || HasDevSum()) return;
    for (const auto& c : kCrcs) {
        if (!(mask & c.maskBit)) continue;
        if (flags & 1) SetLabel(c.kind, ChecksumText(c.kind, false));
        if (flags & 2) LogLine(ChecksumText(c.kind, true));
    }
}

void ShowCrcCopyLabels(bool visible) {
    if (ChkHooks().ShowCrcCaptions) ChkHooks().ShowCrcCaptions(visible);
}

void ResetChecksums() {
    ChkSumValue = Crc16Value = CrcCcittValue = CrcXmodemValue = Crc32Value = CrcCvValue = 0;
    ChecksumHeld = 0;
    DevSumFunc = {};
    DevSumSlots() = {};
    ChkHooks() = {};
}

}  // namespace fennick
