// Device checksums of the classic PICs, in the chip maker's convention: the
// program words masked to the core's width plus the configuration word(s)
// under their implemented bits; a code-protected configuration takes an ID
// term in place of most of the program words.
#include "algo/pic/pic_checksums.h"

#include <array>
#include <string>
#include <string_view>

#include "algo/pic/dspic30f.h"
#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic_tables.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {
namespace {

std::uint16_t W(std::uint32_t a) { return PicBufWord(a); }

std::uint32_t P(std::uint32_t last, std::uint16_t mask) {
    std::uint32_t sum = 0;
    for (std::uint32_t a = 0; a <= last; ++a) sum += W(a) & mask;
    return sum;
}

std::uint32_t Joined(std::uint32_t id) {
    return (W(id) & 0xFu) << 12 | (W(id + 1) & 0xFu) << 8 | (W(id + 2) & 0xFu) << 4 | (W(id + 3) & 0xFu);
}
std::uint32_t Masked(std::uint32_t id) {
    return (W(id) & 0xF000u) | (W(id + 1) & 0x0F00u) | (W(id + 2) & 0x00F0u) | (W(id + 3) & 0x000Fu);
}
std::uint32_t Added(std::uint32_t id) {
    return (W(id) & 0xFu) + (W(id + 1) & 0xFu) + (W(id + 2) & 0xFu) + (W(id + 3) & 0xFu);
}

// Every function leaves buffer page 0 in the window.
std::uint32_t Done(std::uint32_t sum) {
    SetBufPage(0);
    ChkSumValue = sum;
    return sum;
}

bool NameIs(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (CurDevName == n) return true;
    return false;
}

}  // namespace

std::uint32_t SumPIC16C7xx_111() {
    constexpr std::array<std::uint16_t, 7> kMask{0x1F, 0x3F7F, 0x3F, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FBD};
    const std::uint32_t last = CurDev.Algo == 115 && ChipEnd ? ChipEnd - 1 : ChipEnd;
    std::uint32_t sum = CurDev.Algo == 115 && !ChipEnd ? 0 : P(last, 0x3FFF);
    if (SubAlgo >= kMask.size()) {
        // A row past the table: its implemented bits are not known, so the
        // configuration word is left out rather than summed under a guess.
        LogLine("Wrong setting!!");
        return Done(sum);
    }
    return Done(sum + (W(0x2007) & kMask[SubAlgo]));
}

std::uint32_t SumPIC_112() {
    std::uint16_t m = 0;
    switch (SubAlgo) {
        case 0:
            m = 0x1F;
            break;
        case 1:
        case 2:
            m = 0x3FFF;
            break;
        case 3:
            m = 0x0BFF;
            break;
        case 4:
            m = 0x5F;
            break;
        default:
            m = 0;
    }
    return Done(P(ChipEnd, 0x3FFF) + (W(0x2007) & m));
}

std::uint32_t SumPIC17_113() {
    std::uint32_t sum = P(ChipEnd, 0xFFFF);
    const std::uint16_t m = SubAlgo == 0 ? 0xFFFF : SubAlgo == 2 ? 0xC05F : 0x015F;
    sum += W(0xFE00) & m;
    return Done(sum);
}

std::uint32_t SumPIC12C5xx_114() {
    const auto row = Pic12C5xxRowOf(SubAlgo);
    if (!row) return Done(0);
    const std::uint16_t c = W(row->cfgAddr);
    std::uint32_t sum = 0;
    if (!(c & row->cpBit))
        sum = P(63, 0xFFF) + Joined(row->idAddr);
    else
        sum = CurDev.Size >= 2 ? P(CurDev.Size - 2, 0xFFF) : 0;  // the calibration word left out
    sum += c & row->cfgMask;
    LogPrintf("PicMicro CheckSum = %04Xh", sum & 0xFFFF);
    return Done(sum);
}

std::uint32_t SumPIC16F8xx_121() {
    std::uint16_t bit = 0;
    switch (SubAlgo1) {
        case 19:
        case 20:
        case 24:
            bit = 0x30;
            break;
        case 26:
        case 27:
        case 30:
        case 31:
            bit = 0x2000;
            break;
        case 28:
            bit = 0x80;
            break;
        case 32:
            bit = 0x40;
            break;
        default:
            // Without a row neither the protection nor the mask is known.
            LogLine("Wrong setting!!");
            return Done(P(ChipEnd, 0x3FFF));
    }
    const std::uint16_t c = W(0x2007);
    std::uint32_t sum = (c & bit) == 0 ? Masked(0x2000) : P(ChipEnd, 0x3FFF);
    sum += c & Cfg121Mask(SubAlgo1).value_or(0);
    return Done(sum);
}

namespace {

// Program or ID term, then the layout row's configuration words.
std::uint32_t LayoutSum(bool twoWords, std::uint16_t cpBit, std::uint32_t (*ids)(std::uint32_t)) {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return Done(P(ChipEnd, 0x3FFF));
    const std::uint16_t c = W(row->addr1);
    std::uint32_t sum = (c & cpBit) == 0 ? ids(row->idAddr) : P(ChipEnd, 0x3FFF);
    sum += c & row->mask1;
    if (twoWords && row->addr2) sum += W(row->addr2) & row->mask2;
    return Done(sum);
}

}  // namespace

std::uint32_t SumPIC16F6xx_395() { return LayoutSum(true, 0x2000, Masked); }
std::uint32_t SumPIC16F8x_403() { return LayoutSum(false, 0x2000, Masked); }

std::uint32_t SumPIC16F8x_463() {
    const std::uint32_t sum = LayoutSum(true, 0x40, Added);
    LogPrintf("%04X", sum & 0xFFFF);
    return sum;
}

// Configuration word 2 under the layout row's mask, the one the part is
// programmed under.
std::uint32_t Word2Term(std::uint32_t addr) {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    return row ? W(addr) & row->mask2 : 0;
}

std::uint32_t SumPIC16F88x_460() {
    const std::uint16_t c = W(0x2007);
    std::uint32_t sum = (c & 0x40) == 0 ? Masked(0x2000) : P(ChipEnd, 0x3FFF);
    return Done(sum + (c & 0x3FFF) + Word2Term(0x2008));
}

std::uint32_t SumPIC16F193x_470() {
    const std::uint16_t c = W(0x8007);
    // Always the whole 4096-word array.
    std::uint32_t sum = (c & 0x80) == 0 ? Added(0x8000) : P(4095, 0x3FFF);
    return Done(sum + (c & 0x3FFF) + Word2Term(0x8008));
}

std::uint32_t SumPIC16F8x_406() {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return Done(P(ChipEnd, 0x3FFF));
    const std::uint16_t c = W(0x8007);
    std::uint32_t sum = (c & 0x80) == 0 ? Joined(0x8000) : P(ChipEnd, 0x3FFF);
    return Done(sum + (c & row->mask1) + (W(0x8008) & row->mask2));
}

std::uint32_t SumPIC16F5x_404() {
    const auto row = PicCfgLayoutRow(SubAlgo1);
    if (!row) return Done(P(ChipEnd, 0xFFF));
    const std::uint16_t c = W(row->addr1);
    std::uint32_t sum = (c & 0x08) == 0 ? P(63, 0xFFF) + Joined(row->idAddr) : P(ChipEnd, 0xFFF);
    return Done(sum + (c & row->mask1) + 0xFF0);
}

std::uint32_t SumPIC16C5x() {
    const std::uint16_t c = W(0xFFF);
    const std::uint32_t ids = ChipEnd + 1;
    std::uint32_t sum = 0;
    auto nibbles = [](std::uint32_t last) {
        std::uint32_t s = 0;
        for (std::uint32_t a = 0; a <= last; ++a) {
            const std::uint16_t w = W(a);
            s += ((w >> 8) ^ (w >> 4) ^ w) & 0xFu;
        }
        return s;
    };
    if (c & 0x08) {
        sum = P(ChipEnd, 0xFFF);
        if (NameIs({"PIC16C52"}))
            sum += c & 0x0B;
        else if (NameIs({"PIC16F54", "PIC16C54", "PIC16C55", "PIC16C56", "PIC16C57", "PIC16CR57A", "PIC16C58A"}))
            sum += (c & 0xFu) + 0xFF0;
        else
            sum += c & 0xFFF;
    } else {
        if (NameIs({"PIC16C52", "PIC16C54", "PIC16CF4", "PIC16C54A", "PIC16C55", "PIC16C56", "PIC16C57", "PIC16CR57A",
                    "PIC16R58A"}))
            sum = nibbles(ChipEnd);
        else if (NameIs({"PIC16C56A"}))
            sum = nibbles(63);
        else if (NameIs({"PIC16C58B"}))
            sum = P(ChipEnd, 0xFFF);
        else
            sum = P(63, 0xFFF);
        if (NameIs({"PIC16C52"}))
            sum += c & 0x0B;
        else if (NameIs({"PIC16C54", "PIC16C54A", "PIC16C55", "PIC16C56", "PIC16C57", "PIC16CC57A", "PIC16CC58A"}))
            sum += c & 0xFu;
        else if (NameIs({"PIC16C56A"}))
            sum += (c & 0xFu) + Joined(ids);
        else if (NameIs({"PIC16F54"}))
            sum += (c & 0xFu) + 0xFF0 + Joined(0x200);
        else
            sum += (c & 0xFFFu) + Joined(ids);
    }
    DbgPrintf("SumPIC16C5x() Sum:%04X", sum & 0xFFFF);
    return Done(sum);
}

// Program memory as three bytes an instruction (the fourth never reaches the
// chip), then each configuration register's implemented bits byte by byte.
std::uint32_t SumDsPIC30F_450() {
    SetBufPage(0);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < CurDev.Size; ++i)
        if (i % 4 != 3) sum += GetBufByte(i);
    SetBufPage(kPic30FCfgBuf);
    for (std::size_t i = 0; i < Pic30FCfgDefaults.size(); ++i) {
        const std::uint32_t at = kPic30FCfgBuf + 4 * static_cast<std::uint32_t>(i);
        const std::uint16_t v = (GetBufByte(at) | GetBufByte(at + 1) << 8) & Pic30FCfgDefaults[i];
        sum += (v & 0xFFu) + (v >> 8);
    }
    return Done(sum);
}

void InstallPicChecksums() {
    auto& s = DevSumSlots();
    auto put = [&s](DevSumSlot slot, DevSumFn f) { s[static_cast<int>(slot)] = std::move(f); };
    put(DevSumSlot::PIC16C5x, SumPIC16C5x);
    put(DevSumSlot::PIC16F5x_404, SumPIC16F5x_404);
    put(DevSumSlot::PIC12C5xx_114, SumPIC12C5xx_114);
    put(DevSumSlot::PIC16C7xx_111, SumPIC16C7xx_111);
    put(DevSumSlot::PIC_112, SumPIC_112);
    put(DevSumSlot::PIC16F8xx_121, SumPIC16F8xx_121);
    put(DevSumSlot::PIC17_113, SumPIC17_113);
    put(DevSumSlot::PIC16F6xx_395, SumPIC16F6xx_395);
    put(DevSumSlot::PIC16F8x_403, SumPIC16F8x_403);
    put(DevSumSlot::PIC16F8x_406, SumPIC16F8x_406);
    put(DevSumSlot::PIC16F88x_460, SumPIC16F88x_460);
    put(DevSumSlot::PIC16F8x_463, SumPIC16F8x_463);
    put(DevSumSlot::PIC16F193x_470, SumPIC16F193x_470);
    put(DevSumSlot::DsPIC30F_450, SumDsPIC30F_450);
}

}  // namespace fennick
