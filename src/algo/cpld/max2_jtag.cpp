#include "algo/cpld/max2_jtag.h"

#include <array>
#include <string>
#include <vector>

#include "algo/cpld/max7000_xlat.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/bus/jtag.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/main_records.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kIrLen = 10;
// Instructions.
constexpr std::uint32_t kIrIdcode = 0x006, kIrEnable = 0x2CC, kIrAddress = 0x203, kIrRead = 0x205, kIrProgram = 0x2F4,
                        kIrErase = 0x2F2, kIrDisable = 0x201, kIrBypass = 0x3FF;
constexpr std::uint32_t kIdcode = 0x020A20DD;
constexpr char kSiliconId[] = "ALTERA04";
constexpr std::uint32_t kSiliconIdAddress = 0x2220;
constexpr int kAddressBits = 14, kWordBits = 16, kIdBits = 32;
constexpr int kVcc18 = 18, kVcc33 = 33;  // 0.1 V
constexpr int kMsgIncorrectId = 208;
constexpr int kAdapter = 352;
constexpr std::uint32_t kScratch = 200000;
constexpr int kWords = 7424;
// The done mark: word 0 with bit 5 cleared; security clears bits 3 and 4.
constexpr std::uint32_t kDoneWord = 0xFFFF & ~(1u << 5), kSecurityWord = 0xFFFF & ~((1u << 3) | (1u << 4));
constexpr int kDoneBit = 5;
constexpr int kProgram = 1, kVerify = 3, kCompare = 4;

struct JtagPinMap {
    int tms, tck, tdi, tdo;
};
constexpr JtagPinMap kPins352{13, 11, 12, 25};

struct Block {
    int first, last;  // words
    std::uint32_t address;
};
// In read order, which is also the order of the erase; Program takes the
// configuration flash first.
constexpr Block kUserFlash1{7168, 7423, 0x2100}, kUserFlash0{6912, 7167, 0x2000}, kConfigFlash{0, 6911, 0x0000};
constexpr std::array<Block, 3> kReadOrder{kUserFlash1, kUserFlash0, kConfigFlash};

JtagPinMap pins{};

void LoadAddress(std::uint32_t address) {
    JtagIr(kIrAddress);
    JtagWrDr(RevBits(address, kAddressBits), kAddressBits);
}

void PowerDownMax2_461() {
    JtagIr(kIrDisable);
    HwFunc.Delay(500);
    JtagIr(kIrBypass);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, 0);
    HwFunc.DelayMs(100);
    UsbFlush();
}

int PowerUpMax2_461() {
    auto& s = OpState;
    s.ChkAfterSec = 0;
    s.BlankChkAfterEra = 0;
    s.blankchar = 1;
    s.VCCP = SubAlgo1 != 0 ? kVcc18 : kVcc33;
    HwFunc.SetPull(0, s.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.VccOnOff(1, s.VCCP);
    HwFunc.DelayMs(10);
    JtagInit(pins.tms, pins.tck, pins.tdi, pins.tdo, kIrLen);
    HwFunc.SetPin(pins.tms, 1);
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrIdcode);
    if (JtagRdDrBuf(kScratch, kIdBits) != kSuccess) return kFailure;
    std::uint32_t id = 0;
    for (int i = 0; i < kIdBits; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(kScratch + static_cast<std::uint32_t>(i)) & 1) << i;
    DbgPrintf("IdCode:%08x", id);
    if (id != kIdcode) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIrEnable);
    HwFunc.Delay(500);
    return kSuccess;
}

int SiliconIdMax2_461() {
    LoadAddress(kSiliconIdAddress);
    JtagIr(kIrRead);
    std::string text;
    for (int k = 0; k < 4; ++k) {
        if (JtagRdDrBufRev(kScratch, kWordBits) != kSuccess) return kFailure;
        unsigned word = 0;
        for (int j = 0; j < kWordBits; ++j)
            word |= static_cast<unsigned>(GetBufBit(kScratch + static_cast<std::uint32_t>(j)) & 1) << j;
        text += static_cast<char>(word & 0xFF);
        text += static_cast<char>(word >> 8);
    }
    std::string shown;
    for (char c : text) shown += c >= 0x20 && c < 0x7F ? c : '.';
    DbgPrintf("SiliconID:%s", shown);
    return text == kSiliconId ? kSuccess : kFailure;
}

// The variant's pins; -1 before any supply for a variant or adapter
// without them.
int Prepare() {
    if (SubAlgo != 1 || CurDev.AdtNo != kAdapter) {
        LogPrintf("Wrong adapter!");
        return kFailure;
    }
    pins = kPins352;
    return kSuccess;
}

// Power-up and both identifiers, the body, power-down.
template <typename Body>
int Operation(Body body) {
    if (Prepare() != kSuccess) return kFailure;
    PowerScope power([] {
        PowerDownMax2_461();
        PowerDownSocket();
    });
    if (PowerUpMax2_461() != kSuccess) return kFailure;
    if (SiliconIdMax2_461() != kSuccess) return kFailure;
    return body();
}

// The 16 bits of a word out of TDO, the most significant first, into the
// scratch bits (on the queued models only asked for).
void ReadWordBits() {
    JtagClock(1, 0);  // Select-DR
    JtagClock(0, 0);  // Capture-DR
    JtagClock(0, 0);  // Shift-DR
    for (int i = 0; i < kWordBits; ++i) {
        const int v = HwFunc.RdPin(pins.tdo);
        if (LptDirect) SetBufBit(kScratch + static_cast<std::uint32_t>(kWordBits - 1 - i), v & 1);
        JtagClock(i == kWordBits - 1 ? 1 : 0, 0);
    }
    JtagClock(1, 0);  // Update-DR
    JtagClock(0, 0);  // Run-Test/Idle
}

void FetchWordBits() {
    for (int i = 0; i < kWordBits; ++i)
        SetBufBit(kScratch + static_cast<std::uint32_t>(kWordBits - 1 - i), HwFunc.GetPin(pins.tdo) & 1);
}

// Each bit of the word through the per-fuse step. The done mark in bit 5
// of word 0 is programmed 0 whatever the map holds: verify compares it with
// 0. 1, -1 (FailAddr at the fuse) or 3 (the user broke off).
int WordChkMax2_461(int w, int type) {
    const auto base = static_cast<std::uint32_t>(kWordBits * w);
    for (int j = 0; j < kWordBits; ++j) {
        const std::uint32_t fuse = base + static_cast<std::uint32_t>(j);
        const int bit = GetBufBit(kScratch + static_cast<std::uint32_t>(j)) & 1;
        if (type == kVerify && w == 0 && j == kDoneBit) {
            OpState.FailAddr = fuse;
            if (bit != 0) return kFailure;
            continue;
        }
        if (type == kCompare) {
            if (bit != (GetBufBit(fuse) & 1)) WriteFuseCmpLine(fuse, GetBufBit(fuse) & 1, bit);
            continue;
        }
        if (PldFuseBitPack(fuse, 0, static_cast<std::uint32_t>(bit), type) != kSuccess) return kFailure;
    }
    return PldProgress(kWordBits);
}

int RdMax2_461(int type) {
    return Operation([type] {
        for (const Block& b : kReadOrder) {
            for (int w = b.first; w <= b.last; ++w) {
                if (w == b.first) {
                    LoadAddress(b.address);
                    JtagIr(kIrRead);
                }
                ReadWordBits();
                if (LptDirect) {
                    const int r = WordChkMax2_461(w, type);
                    if (r != kSuccess) return r;
                }
            }
            if (LptDirect) continue;
            // The whole block comes back from one execute.
            if (UsbExecute() != 1) return kFailure;
            for (int w = b.first; w <= b.last; ++w) {
                FetchWordBits();
                const int r = WordChkMax2_461(w, type);
                if (r != kSuccess) return r;
            }
        }
        return kSuccess;
    });
}

void ShiftWord(std::uint32_t word) {
    for (int j = 0; j < kWordBits; ++j) SetBufBit(kScratch + static_cast<std::uint32_t>(j), (word >> j) & 1);
    JtagWrDrBufRev(kScratch, kWordBits);
    HwFunc.Delay(100);
}

int PgmMax2_461() {
    return Operation([] {
        for (int w = 0; w < kWords; ++w) {
            const int r = WordChkMax2_461(w, kProgram);
            if (r != kSuccess) return r;
            if (w == kConfigFlash.first || w == kUserFlash0.first || w == kUserFlash1.first) {
                LoadAddress(w == 0                   ? kConfigFlash.address
                            : w == kUserFlash0.first ? kUserFlash0.address
                                                     : kUserFlash1.address);
                JtagIr(kIrProgram);
            }
            JtagWrDrBufRev(static_cast<std::uint32_t>(kWordBits * w), kWordBits);
            HwFunc.Delay(100);
        }
        LoadAddress(kConfigFlash.address);
        JtagIr(kIrProgram);
        ShiftWord(kDoneWord);
        return kSuccess;
    });
}

int EraMax2_461() {
    return Operation([] {
        for (const Block& b : kReadOrder) {
            LoadAddress(b.address);
            JtagIr(kIrErase);
            HwFunc.DelayMs(500);
        }
        return kSuccess;
    });
}

int SecMax2_461() {
    return Operation([] {
        LoadAddress(kConfigFlash.address);
        JtagIr(kIrProgram);
        ShiftWord(kSecurityWord);
        return kSuccess;
    });
}

}  // namespace

void RegisterMax2Jtag() { AddMainRecords({{kAlgoMax2, RdMax2_461, PgmMax2_461, EraMax2_461, SecMax2_461}}); }

}  // namespace fennick
