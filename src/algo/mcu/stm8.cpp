// STM8S and STM8L microcontrollers over the single-wire debug link: data
// EEPROM and flash in blocks of the device's page, the option bytes as an
// area of their own (buffer page F80000h, one 16-bit word a byte), and the
// device checksum over the buffer. The two lines are one flow and a row.
#include "algo/mcu/stm8.h"

#include <algorithm>
#include <array>
#include <vector>

#include "algo/mcu/swim_link.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1, kSetupRead = 2, kSetupErase = 5;
constexpr int kTypeRead = 2;
constexpr int kOptionWords = 15;
constexpr std::uint8_t kCr2Program = 0x10, kCr2Erase = 0x20, kCr2Option = 0x81;

constexpr std::uint16_t kEepromS[] = {640, 1024, 2048};
constexpr std::uint16_t kEepromL[] = {1024};

constexpr SwimVariant kStm8S{kAlgoStm8S, 0x4000, 0x505B, 0x505C, 0x5062, 0x5064, 0x505F, false, false, kEepromS, 640};
constexpr SwimVariant kStm8L{kAlgoStm8L, 0x1000, 0x5051, 0, 0x5052, 0x5053, 0x5054, true, true, kEepromL, 0};

SwimLink link;

const SwimVariant& VariantOf(int algo) { return algo == kAlgoStm8L ? kStm8L : kStm8S; }

// The set-up, its power-down on every exit, then the body.
template <typename Body>
int Operation(int algo, int type, Body body) {
    link.v = &VariantOf(algo);
    if (!link.Usable()) return kFailure;
    PowerScope power([] {
        link.SwimPowerOff();
        PowerDownSocket();
    });
    if (link.Stm8Init(type) != kSuccess) return kFailure;
    return body();
}

// Loop ranges: the data EEPROM, then the flash (the device size covers both).
bool HasEeprom() { return link.EepromSize > 0; }
AddrRange EepromRange() { return {ChipStart, link.EepromSize - 1}; }
bool HasFlash() { return ChipEnd >= link.EepromSize; }
AddrRange FlashRange() { return {ChipStart, ChipEnd - link.EepromSize}; }

void BufferAt(std::uint32_t base) {
    SetBufPage(base);
    OpState.Cur = static_cast<int>(base & 0xFFFF);
}

int ReadPass(std::uint32_t base, AddrRange r, int type) {
    BufferAt(base);
    OpState.DataMask = 0xFF;
    std::vector<std::uint8_t> block;
    return RdLoop8Blk(
        r.first, r.last,
        [&] {
            if (link.ReadBlock(base + OpState.CurAddr, pg.Page, block) != kSuccess) return kFailure;
            ReserveCmpBuf(block.size());
            std::copy(block.begin(), block.end(), CmpBuf.begin());
            return kSuccess;
        },
        type);
}

// One block: a whole block always goes out, and the cells outside the range
// are sent as 0x00, which fast programming leaves unchanged.
int ProgramPass(std::uint32_t base, AddrRange r) {
    BufferAt(base);
    return PgmLoop8Page(r.first, r.last, [base] {
        const auto page = static_cast<std::uint32_t>(pg.Page);
        const std::uint32_t addr = OpState.CurAddr;
        const std::uint32_t first = addr - addr % page;
        const auto cells = static_cast<std::uint32_t>(CurPageCells());
        link.WriteCr2(kCr2Program);
        link.WriteBlockHeader(base + first, pg.Page);
        const int step = std::max(OpState.BuffInc, 1);
        for (std::uint32_t i = 0; i < page; ++i) {
            std::uint8_t b = 0;
            const std::uint32_t k = first + i;
            if (k >= addr && k < addr + cells) b = Buffer8[OpState.Cur + static_cast<int>(k - addr) * step];
            OpState.pgm_d = b;
            link.SwimSendByte(b);
        }
        link.SwimRead1(link.v->iapsr);
        UsbFlush();
        return link.Stm8PollEop();
    });
}

int ErasePass(std::uint32_t base, AddrRange r) {
    return WalkAddresses(r, static_cast<std::uint32_t>(pg.Page), [base](std::uint32_t addr) {
        if (link.v->algo == kAlgoStm8L)
            DbgPrintf(base == kStm8FlashBase ? "FlashAddr : 0x%04X" : "EepromAddr : 0x%04X", base + addr);
        link.WriteCr2(kCr2Erase);
        link.WriteBlockHeader(base + addr - addr % static_cast<std::uint32_t>(pg.Page), 4);
        for (int i = 0; i < 4; ++i) link.SwimSendByte(0);
        UsbFlush();
        return link.Stm8PollEop();
    });
}

std::uint8_t OptionByte(int word) { return static_cast<std::uint8_t>(Buffer16[word] & 0xFF); }

// The option block as the Security command writes it, from the buffer's
// option page.
std::vector<std::uint8_t> OptionBlock() {
    SetBufPage(kStm8OptionPage);
    std::vector<std::uint8_t> d;
    if (link.v->algo == kAlgoStm8S) {
        d.push_back(OptionByte(0));
        DbgPrintf("OPT0  = %02x", d[0]);
        for (int n = 1; n <= 7; ++n) {
            d.push_back(OptionByte(2 * n - 1));
            d.push_back(static_cast<std::uint8_t>(~OptionByte(2 * n - 1)));
        }
        d.resize(static_cast<std::size_t>(pg.Page) - 2, 0);
        d.push_back(0x00);
        d.push_back(0xFF);
    } else {
        d = {OptionByte(0), 0, OptionByte(2), 0, 0, 0, 0, 0};
        for (int w = 8; w <= 12; ++w) d.push_back(OptionByte(w));
        d.resize(static_cast<std::size_t>(pg.Page), 0);
    }
    SetBufPage(0);
    return d;
}

// The option block that lifts read-out protection (and clears the other
// option bytes), by SubAlgo; empty for a SubAlgo without one.
std::vector<std::uint8_t> UnprotectBlock() {
    std::vector<std::uint8_t> d;
    if (link.v->algo == kAlgoStm8S) {
        if (SubAlgo > 1) return d;
        d.push_back(0x00);
        for (int n = 0; n < 7; ++n) {
            d.push_back(0x00);
            d.push_back(0xFF);
        }
        d.resize(static_cast<std::size_t>(pg.Page) - 2, 0);
        d.push_back(0x00);
        d.push_back(0xFF);
    } else {
        if (SubAlgo != 0) return d;
        d.push_back(0xAA);
        d.resize(static_cast<std::size_t>(pg.Page), 0);
    }
    return d;
}

// The L line's erase reads the status once before the frame (a trace line)
// and not after it; every other option write reads it after the frame.
enum class OptionWrite { Security, Erase };

int WriteOptionBlock(const std::vector<std::uint8_t>& data, OptionWrite kind) {
    const bool lineLErase = kind == OptionWrite::Erase && link.v->algo == kAlgoStm8L;
    link.WriteCr2(kCr2Option);
    if (lineLErase) DbgPrintf("FLASH_IAPSR read_d = 0x%02X", link.SwimRead1(link.v->iapsr));
    link.WriteBlockHeader(kStm8OptionBase, static_cast<int>(data.size()));
    for (std::uint8_t b : data) link.SwimSendByte(b);
    if (!lineLErase) link.SwimRead1(link.v->iapsr);
    UsbFlush();
    return link.Stm8PollEop();
}

// An option block is as long as a flash block: the S line's layout needs 17
// bytes, the L line's 13.
bool OptionBlockFits() {
    const int need = link.v->algo == kAlgoStm8S ? 17 : 13;
    if (pg.Page >= need) return true;
    LogPrintf("Wrong setting!");
    return false;
}

const char* const kOptTraceS[kOptionWords] = {
    "OPT_bit0  = %02x",  "OPT_bit1   = %02x", "OPT_bit1-1 = %02x", "OPT_bit2   = %02x", "OPT_bit2-1 = %02x",
    "OPT_bit3   = %02x", "OPT_bit3-1 = %02x", "OPT_bit4   = %02x", "OPT_bit4-1 = %02x", "OPT_bit5   = %02x",
    "OPT_bit5-1 = %02x", "OPT_bit6   = %02x", "OPT_bit6-1 = %02x", "OPT_bit7   = %02x", "OPT_bit7-1 = %02x",
};

int ReadOptions() {
    std::array<int, kOptionWords> v{};
    for (int i = 0; i < kOptionWords; ++i) {
        v[static_cast<std::size_t>(i)] = link.SwimRead1(kStm8OptionBase + static_cast<std::uint32_t>(i));
        if (v[static_cast<std::size_t>(i)] < 0) return kFailure;
    }
    SetBufPage(kStm8OptionPage);
    ReserveCmpBuf(kOptionWords);
    for (int i = 0; i < kOptionWords; ++i) {
        const auto b = static_cast<std::uint16_t>(v[static_cast<std::size_t>(i)]);
        Buffer16[i] = b;
        OptBuf16[i] = b;
        CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b);
        if (link.v->algo == kAlgoStm8S)
            DbgPrintf(kOptTraceS[i], b);
        else
            DbgPrintf("\n Option bytes %d = %02x", i, b);
    }
    SetBufPage(0);
    return kSuccess;
}

}  // namespace

int Stm8ReadId(int algo) {
    const int r = Operation(algo, kSetupRead, [] {
        IdRd = 0;
        IdRd2 = link.SwimRead1(kSwimCsr);
        return IdRd2 < 0 ? kFailure : kSuccess;
    });
    if (r != kSuccess) IdRd = IdRd2 = 0;
    return r;
}

int Stm8Read(int algo, int type) {
    return Operation(algo, type == kTypeRead ? kSetupRead : type, [type] {
        if (HasEeprom()) {
            // A failed or broken-off EEPROM pass ends the read with its result.
            const int r = ReadPass(link.v->eepromBase, EepromRange(), type);
            if (r != kSuccess) return r;
        }
        int r = kSuccess;
        if (HasFlash()) r = ReadPass(kStm8FlashBase, FlashRange(), type);
        if (r == kSuccess && type == kTypeRead && ReadOptions() != kSuccess) return kFailure;
        return r;
    });
}

int Stm8Program(int algo) {
    return Operation(algo, kSetupProgram, [] {
        if (HasEeprom()) {
            const int r = ProgramPass(link.v->eepromBase, EepromRange());
            if (r != kSuccess) return r;
        }
        return HasFlash() ? ProgramPass(kStm8FlashBase, FlashRange()) : kSuccess;
    });
}

int Stm8Erase(int algo) {
    link.v = &VariantOf(algo);
    // A sub-algorithm without an unprotect block would send a bare option
    // frame header, and the next frames would land in the option bytes.
    if (!OptionBlockFits()) return kFailure;
    if (UnprotectBlock().empty()) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    return Operation(algo, kSetupErase, [algo] {
        HwFunc.SetPin(link.EnPin, 0);
        const std::vector<std::uint8_t> block = UnprotectBlock();
        if (algo == kAlgoStm8L) {
            DbgPrintf("Page = %02d", pg.Page);
            DbgPrintf("FLASH_IAPSR read_d = 0x%02X", link.SwimRead1(link.v->iapsr));
        }
        const int passes = algo == kAlgoStm8S ? 2 : 1;
        for (int i = 0; i < passes; ++i)
            if (WriteOptionBlock(block, OptionWrite::Erase) != kSuccess) return kFailure;
        HwFunc.DelayMs(150);
        link.SwimReenter();
        if (HasEeprom()) {
            const int r = ErasePass(link.v->eepromBase, EepromRange());
            if (r != kSuccess) return r;
        }
        return HasFlash() ? ErasePass(kStm8FlashBase, FlashRange()) : kSuccess;
    });
}

int Stm8Security(int algo) {
    link.v = &VariantOf(algo);
    if (!OptionBlockFits()) return kFailure;
    return Operation(algo, kSetupProgram, [] {
        const std::vector<std::uint8_t> block = OptionBlock();
        for (int pass = 0; pass < 2; ++pass)
            if (WriteOptionBlock(block, OptionWrite::Security) != kSuccess) return kFailure;
        HwFunc.DelayMs(150);
        return kSuccess;
    });
}

std::uint32_t SumSTM8S103Fx() {
    SetBufPage(0);
    std::uint32_t sum = 0;
    auto add = [&sum](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t a = first; a <= last; ++a) sum += GetBufByte(a);
    };
    static constexpr std::uint32_t kEepromEnd[] = {0x427F, 0x43FF, 0x47FF};
    static constexpr const char* kEepromTrace[] = {"SumSTM8S103Fx() Sum1:%04X", "SumSTM8S105x() Sum1:%04X",
                                                   "SumSTM8S207x() Sum1:%04X"};
    if (SubAlgo1 < 3) {
        add(0x4000, kEepromEnd[SubAlgo1]);
        DbgPrintf(kEepromTrace[SubAlgo1], sum & 0xFFFF);
    }
    if (SubAlgo == 0) {
        const bool small = ChipEnd < 4737;
        add(0x8000, small ? 0x8FFF : 0x9FFF);
        DbgPrintf(small ? "SumSTM8S103F2() Sum2:%04X" : "SumSTM8S103F3() Sum1:%04X", sum & 0xFFFF);
    } else if (SubAlgo1 == 1) {
        add(0x8000, 0xBFFF);
        DbgPrintf("SumSTM8S105x() Sum2:%04X", sum & 0xFFFF);
    } else if (SubAlgo1 == 2) {
        add(0x8000, 0xFFFF);
        DbgPrintf("SumSTM8S207x() Sum2:%04X", sum & 0xFFFF);
    }
    return sum;
}

void RegisterStm8() {
    for (int algo : {kAlgoStm8S, kAlgoStm8L}) {
        AlgoRecord r;
        r.Group = 99;
        r.ReadId = [algo] { return Stm8ReadId(algo); };
        r.Read = [algo](int type) { return Stm8Read(algo, type); };
        r.Program = [algo] { return Stm8Program(algo); };
        r.Erase = [algo] { return Stm8Erase(algo); };
        r.Security = [algo] { return Stm8Security(algo); };
        r.Option = DevOptionRoutine(algo);
        AddAlgoRecord(AlgoTableId::Usb, algo, r);
    }
    DevSumSlots()[static_cast<int>(DevSumSlot::STM8S103Fx)] = SumSTM8S103Fx;
}

}  // namespace fennick
