#include "algo/parallel/two_bank_buffer_flash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "algo/parallel/norf.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/par_pin_map.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
constexpr int kPollTime = 2000, kDivClk = 3;
constexpr int kPollD7High = 2;  // bus engine: bit 7 high; register path: PulseC4 waits
constexpr int kReadMode = 0x6F;  // register 4
constexpr std::uint32_t kReadChunkWords = 0x4000;
constexpr std::uint32_t kBankWords = 0x400000;  // the first word of bank 1
constexpr int kBlockEraseWait = 5000;           // NorfWaitDq7: 2501 polls of 1.8 ms
constexpr int kPackagePins = 56;

// Register path: bank 0's CE# is bit 0 of register 3, bank 1's bit 2 of
// register 5.
constexpr int kBank0Ctl3 = 254, kBank0Ctl5 = 55;
constexpr int kBank1Ctl3 = 255, kBank1Ctl5 = 51;

constexpr std::uint8_t kBlockUnlockSetup = 0x60, kConfirm = 0xD0, kWriteToBuffer = 0xE8, kBlockErase = 0x20;

// Blocks of each bank in K words, counted from 0 within the bank.
struct Bank572 {
    std::array<SectorPair, 3> blocks;
};
constexpr Bank572 Bank572Layout[] = {
    {{{{32, 127}, {4, 8}, {0, 0}}}},  // small blocks at the top
    {{{{4, 8}, {32, 127}, {0, 0}}}},  // small blocks at the bottom
};

int bank572 = 0;

bool Engine() { return HwBusEngine != 0; }

void EnginePin(ParCtrl c, int level) {
    const int pin = ParPinMap.C(c);
    if (pin != kParNoCtrl) SetParPinFunc(pin, level);
}

void BankSel572(int bank) {
    bank572 = bank;
    if (Engine()) {
        // Bank 0's enable on the CE# slot, bank 1's on the BYTE# slot.
        EnginePin(kCtrlCe, bank == 1 ? 1 : 0);
        EnginePin(kCtrlByte, bank == 1 ? 0 : 1);
        return;
    }
    HwFunc.WrReg(reg::kCtl3, bank == 1 ? kBank1Ctl3 : kBank0Ctl3);
    HwFunc.WrReg(reg::kCtl5, bank == 1 ? kBank1Ctl5 : kBank0Ctl5);
}

// The bank of the address a read or program step starts at: bank 1 from
// 400000h on, also where the range starts past it.
void BankFor(std::uint32_t addr) {
    const int bank = addr >= kBankWords ? 1 : 0;
    if (bank != bank572) BankSel572(bank);
}

int UnlockBlock572(std::uint32_t addr) {
    NorfSetAddr32(norf, addr);
    NorfWrite(norf, addr, kBlockUnlockSetup);
    NorfWrite(norf, addr, kConfirm);
    return 1;
}

// Every block of both banks; bank 0 is selected again after.
void UnlockAll572() {
    for (int bank : {0, 1}) {
        BankSel572(bank);
        ForEachSector(Bank572Layout[bank].blocks, 0, UnlockBlock572, false);
    }
    BankSel572(0);
}

// The register path takes the 56-pin package only; the bus engine refuses an
// adapter without a pin map in NorfInit. Both before any supply.
int Setup572(int operation) {
    if (!Engine() && PinInfo(CurDev.PinStyle).PinCount != kPackagePins) return RefusePinMap("the two-bank flash socket");
    SchNo = 0;
    norf.PollTime = kPollTime;
    norf.DivClk = kDivClk;
    norf.PollMode = kPollD7High;
    if (const int r = NorfInit(norf, operation); r != 1) return r;
    bank572 = 0;
    if (operation == kOpProgram) UnlockAll572();
    return 1;
}

// Every entry's power-down, on each of its exits.
void PowerDown572() { NorfPowerDown(); }

int Id572() {
    PowerScope power(PowerDown572);
    if (Setup572(kOpRead) != 1) return -1;
    return NorfReadId(norf);
}

int RdWords572(std::uint32_t addr, int n) {
    BankFor(addr);
    NorfSetAddr32(norf, addr);
    return NorfRdWords(norf, n) == 1 ? 1 : -1;
}

// One chunk of words from CurAddr into CmpBuf. A block read reaches one bank
// only: a chunk across 400000h is read as its part in bank 0, then its part
// in bank 1.
int RdChunk572() {
    const std::uint32_t a = OpState.CurAddr;
    const int n = CurPageCells();
    if (a >= kBankWords || a + static_cast<std::uint32_t>(n) <= kBankWords) return RdWords572(a, n);
    const int first = static_cast<int>(kBankWords - a);
    if (RdWords572(a, first) != 1) return -1;
    const std::vector<std::uint8_t> low(CmpBuf.begin(), CmpBuf.begin() + 2 * first);
    if (RdWords572(kBankWords, n - first) != 1) return -1;
    CmpBuf.resize(std::max<std::size_t>(CmpBuf.size(), static_cast<std::size_t>(2 * n)));
    std::copy_backward(CmpBuf.begin(), CmpBuf.begin() + 2 * (n - first), CmpBuf.begin() + 2 * n);
    std::copy(low.begin(), low.end(), CmpBuf.begin());
    return 1;
}

int Rd572(int type) {
    PowerScope power(PowerDown572);
    if (Setup572(type) != 1) return -1;
    OpState.Page = kReadChunkWords;
    if (!Engine()) HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopChunk16(RdChunk572, type);
}

// One write buffer at CurAddr: E8h at the block, the wait for the buffer, the
// word count less one, the words, D0h and the wait for the program.
int PgmPage572() {
    BankFor(OpState.CurAddr);
    if (IsBufBlankChunk16()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int words = CurPageCells();
    NorfSetAddr32(norf, a);
    HwFunc.WrReg(reg::kDataLo, kWriteToBuffer);
    NorfPoll(norf);
    NorfWrite(norf, a, static_cast<std::uint32_t>(words - 1));
    for (int i = 0; i < words; ++i) NorfWrite(norf, a + static_cast<std::uint32_t>(i), PageCell(16, i));
    HwFunc.WrReg(reg::kDataLo, kConfirm);
    NorfPoll(norf);
    return 1;
}

int Pgm572() {
    if (pg.Page < 1) {
        LogPrintf("-%s: the device has no write-buffer size", CurDevName.c_str());
        return -1;
    }
    PowerScope power(PowerDown572);
    if (Setup572(kOpProgram) != 1) return -1;
    PowerScope vpp([] { VppOnOff(0); });
    VppOnOff(1);
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    return PgmLoopChunk16(PgmPage572);
}

// A block that never reads ready ends the erase with -1.
int EraBlock572(std::uint32_t addr) {
    NorfSetAddr32(norf, addr);
    NorfWrite(norf, addr, kBlockErase);
    NorfWrite(norf, addr, kConfirm);
    const int r = NorfWaitDq7(norf, kBlockEraseWait, false);
    UsbFlush();
    if (r != 1) LogPrintf("-Block at %Xh of bank %d did not erase", addr, bank572);
    return r;
}

int Era572() {
    PowerScope power(PowerDown572);
    if (Setup572(kOpProgram) != 1) return -1;
    PowerScope vpp([] { VppOnOff(0); });
    VppOnOff(1);
    int r = 1;
    for (int bank : {0, 1}) {
        LogPrintf(" Bank #%d", bank);
        BankSel572(bank);
        r = ForEachSector(Bank572Layout[bank].blocks, 0, EraBlock572, true);
        if (r != 1) return r;
    }
    return r;
}

}  // namespace

void RegisterTwoBankBufferFlash() {
    AlgoRecord r;
    r.ReadId = Id572;
    r.Read = Rd572;
    r.Program = Pgm572;
    r.Erase = Era572;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoTwoBankBufferFlash, r);
}

}  // namespace fennick
