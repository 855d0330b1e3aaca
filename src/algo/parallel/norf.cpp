#include "algo/parallel/norf.h"

#include <algorithm>
#include <optional>
#include <span>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "engine/algo_helpers.h"
#include "engine/bus/par_pin_map.h"
#include "engine/bus/parallel_engine.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

CNorFlash norf;

namespace {

constexpr int kRegReadMode = 4, kReadModeOn = 0x6F;
constexpr int kRegClockDiv = 115, kRegWide = 127, kRegEngine = 100, kRegClearError = 21, kRegStartPolling = 122;
constexpr int kLatchStrobe = 0x40;
constexpr int kPinLow = 0, kPinHigh = 1;
constexpr int kPollModeC4 = 2;
constexpr int kWaveformRead = 0xE402, kWaveformPoll = 0xE425;
constexpr int kReadStrobeWidth = 20, kPollStrobeWidth = 60;
constexpr int kIdWords = 512;
constexpr std::uint32_t kStatusPollDelay = 1800;  // 1.8 ms between status reads
constexpr int kNorfProgram = 1;

bool Wide() { return CurDev.DataWidth > 8; }
bool Engine() { return HwBusEngine != 0; }

void EnginePin(ParCtrl c, int level) {
    const int pin = ParPinMap.C(c);
    if (pin != kParNoCtrl) SetParPinFunc(pin, level);
}

}  // namespace

void NorfWrite(CNorFlash&, std::uint32_t address, std::uint32_t data) {
    HwFunc.WrReg(reg::kAddr0, static_cast<int>(address & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((address >> 8) & 0xFF));
    if (Wide()) HwFunc.WrReg(reg::kDataHi, static_cast<int>((data >> 8) & 0xFF));
    HwFunc.WrReg(reg::kDataLo, static_cast<int>(data & 0xFF));
}

void NorfSetAddr32(CNorFlash&, std::uint32_t address) { SetAddr32(address); }

void NorfSetAddrHi(CNorFlash&, std::uint32_t address) {
    HwFunc.WrReg(reg::kAddr0, static_cast<int>((address >> 16) & 0xFF));
    HwFunc.WrReg(reg::kAddr8, static_cast<int>((address >> 24) & 0xFF));
    if (Engine()) {
        const int latch = ParPinMap.Addr[27];
        if (latch != kParNoCtrl && latch != 0) {
            SetParPinFunc(latch, kPinHigh);
            SetParPinFunc(latch, kPinLow);
        }
        return;
    }
    HwFunc.WrReg(reg::kScheme, SchNo | kLatchStrobe);
    HwFunc.DelayQ(2);
    HwFunc.WrReg(reg::kScheme, SchNo);
    HwFunc.DelayQ(2);
}

void NorfWriteHi(CNorFlash& f, std::uint32_t address, std::uint32_t data) {
    NorfSetAddrHi(f, address);
    NorfWrite(f, address, data);
}

int NorfRdWords(CNorFlash&, int n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * (Wide() ? 2 : 1);
    ReserveCmpBuf(bytes);
    if (Engine()) return RdParBlock(n, std::span<std::uint8_t>(CmpBuf.data(), bytes));
    if (USB_RdRom(2 * n) != 1) return -1;
    for (int i = 0; i < n; ++i) {
        const std::uint16_t w = UsbRbWord(i);
        if (Wide()) {
            CmpBuf[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(w & 0xFF);
            CmpBuf[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(w >> 8);
        } else {
            CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w & 0xFF);
        }
    }
    return 1;
}

int NorfPoll(CNorFlash& f) {
    if (Engine())
        HwFunc.WrReg(kRegStartPolling, 0);
    else if (f.PollMode == kPollModeC4)
        PulseC4(static_cast<std::uint32_t>(f.PollTime));
    else
        PulseWrData(128, static_cast<std::uint32_t>(f.PollTime));
    return 1;
}

int NorfReadId(CNorFlash& f) {
    NorfWrite(f, 0x5555, 0xAA);
    NorfWrite(f, 0x2AAA, 0x55);
    NorfWrite(f, 0x5555, 0x90);
    if (pg.MfgId == 0x1C)
        NorfSetAddr32(f, 0x100);
    else if (pg.MfgId == 0xB0 && pg.DevId == 0xB0)
        NorfWrite(f, 0, 0x90);  // the Intel-set read-identifier command; the address is 0 then
    else
        NorfSetAddr32(f, 0);
    if (!Engine()) HwFunc.WrReg(kRegReadMode, kReadModeOn);
    const int r = NorfRdWords(f, kIdWords);
    NorfWrite(f, 0, 0xF0);
    if (r != 1) return -1;
    IdRd = UsbRbWord(0);
    IdRd2 = UsbRbWord(1);
    if (CurDev.DataWidth <= 8) {
        IdRd &= 0xFF;
        IdRd2 &= 0xFF;
    }
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return 1;
}

int NorfWrPage() {
    const int page = static_cast<int>(OpState.Page ? OpState.Page : static_cast<std::uint32_t>(pg.Page));
    for (int i = 0; i < page; ++i) {
        OpState.pgm_d = Buffer16[static_cast<std::size_t>(OpState.Cur + i * OpState.BuffInc)];
        SwapWrDataOpt();
        // Pages are aligned and at most 256 words: only the low address byte moves.
        HwFunc.WrReg(reg::kAddr0, static_cast<int>((OpState.CurAddr + static_cast<std::uint32_t>(i)) & 0xFF));
        HwFunc.WrReg(reg::kDataHi, static_cast<int>((OpState.pgm_d >> 8) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(OpState.pgm_d & 0xFF));
    }
    return page;
}

int NorfWaitDq7(CNorFlash& f, int n, bool progress, std::optional<std::uint32_t> at) {
    const int tries = std::max(n, 0) / 2 + 1;
    for (int i = 0; i < tries; ++i) {
        if (progress && ProgressAbort95(i * 100 / tries) != 1) return 3;
        // Each block read moves the address counter on by its length: back
        // to the cell whose status counts.
        if (at) NorfSetAddr32(f, *at);
        // A failed transfer leaves no status to judge.
        if (NorfRdWords(f, 2) != 1) return -1;
        const std::uint16_t status = UsbRbWord(0);
        if (status & 0x80) {
            DbgPrintf("%d STATUS:0x%04X", i, status);
            return 1;
        }
        HwFunc.Delay(kStatusPollDelay);
    }
    return -1;
}

int NorfEraChip(CNorFlash& f) {
    if (f.UnlockBypass == 1) {
        NorfWrite(f, 0x555, 0xAA);
        NorfWrite(f, 0x2AA, 0x55);
        NorfWrite(f, 0x555, 0x20);
        NorfWrite(f, 0, 0x80);
        NorfWrite(f, 0, 0x10);
    } else {
        NorfWrite(f, 0x5555, 0xAA);
        NorfWrite(f, 0x2AAA, 0x55);
        NorfWrite(f, 0x5555, 0x80);
        NorfWrite(f, 0x5555, 0xAA);
        NorfWrite(f, 0x2AAA, 0x55);
        NorfWrite(f, 0x5555, 0x10);
    }
    return NorfWaitDq7(f, f.EraTime / 1000, true);
}

int NorfAddrLoop(CNorFlash&, const std::function<int(std::uint32_t)>& fn) {
    int r = 1;
    // From the start of the sector that holds the range's first cell: a step
    // by the size from inside a sector would pass over a smaller one after
    // it, and the status reads that follow a command walk on from where it
    // went.
    // A first cell past the sector table stays where it is: the walk then
    // ends after it.
    OpState.CurAddr = ChipStart;
    if (BuildSectorTables() == 1)
        for (std::size_t i = 0; i + 1 < SectorStart.size() && static_cast<int>(i) < SectorCount; ++i)
            if (SectorStart[i] <= ChipStart && ChipStart < SectorStart[i + 1]) {
                OpState.CurAddr = SectorStart[i];
                break;
            }
    while (OpState.CurAddr <= ChipEnd) {
        r = AddrModCheck(OpState.CurAddr);
        if (r != 1) return r;
        DbgPrintf("Addr:%X", OpState.CurAddr);
        r = fn(OpState.CurAddr);
        if (r != 1) return r;
        const std::int64_t size = SectorSizeAt(OpState.CurAddr);
        if (size <= 0) break;
        const std::uint64_t next = OpState.CurAddr + static_cast<std::uint64_t>(size);
        if (next > 0xFFFFFFFFu) break;
        OpState.CurAddr = static_cast<std::uint32_t>(next);
    }
    return r;
}

int NorfInit(CNorFlash& f, int operation) {
    OpState.VCCP = operation == kNorfProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.AddrMod = CurDev.Size > 0x100000 ? 4096u : std::max<std::uint32_t>(1, CurDev.Size >> 7);
    if (Engine()) {
        ClearParPinMap();
        if (SetAdtPinMap(static_cast<int>(CurDev.AdtNo)) != 1) {
            DbgPrintf("Wrong pin info");
            return -1;
        }
        if (LoadParPinMap() != 1) return -1;
        if (Wide()) {
            HwFunc.WrReg(kRegWide, 1);
            EnginePin(kCtrlByte, kPinHigh);
        } else {
            HwFunc.WrReg(kRegWide, 0);
        }
        HwFunc.WrReg(kRegClockDiv, f.DivClk);
        SetPollingMode(f.PollMode);
        SetParPollTime(static_cast<std::uint32_t>(f.PollTime));
        EnginePin(kCtrlReset, kPinLow);
        EnginePin(kCtrlWp, kPinLow);
        HwFunc.SetPull(0, OpState.VCCP);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(1);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(1);
        EnginePin(kCtrlReset, kPinHigh);
        HwFunc.DelayMs(1);
        EnginePin(kCtrlWp, kPinHigh);
        EnginePin(kCtrlCe, kPinLow);
        HwFunc.WrReg(kRegEngine, 1);
        HwFunc.WrReg(kRegClearError, 0);
        HwFunc.DelayMs(10);
    } else {
        HwFunc.WrReg(reg::kScheme, SchNo);
        DbgPrintf("DownNo:%d SchNo:%d Page:%d", static_cast<int>(CurDev.DownNo), SchNo, static_cast<int>(OpState.Page));
        HwFunc.SetPull(1, OpState.VCCP);
        PowerOnPar();
        UsbPokeXdata(kWaveformRead, kReadStrobeWidth);
        UsbPokeXdata(kWaveformPoll, kPollStrobeWidth);
    }
    DbgPrintf(" VCCP:%d AddrMod:0x%X", OpState.VCCP, OpState.AddrMod);
    DbgPrintf(" SubAlgo:%d SubAlgo1:%d DivClk:%d", SubAlgo, SubAlgo1, f.DivClk);
    DbgPrintf(" Algo:%d AdtNo:%d SchNo:%d", static_cast<int>(CurDev.Algo), static_cast<int>(CurDev.AdtNo), SchNo);
    DbgPrintf(" pg.Page:%d Page:0x%X", pg.Page, OpState.Page);
    return 1;
}

void NorfPowerDown() {
    if (!Engine()) {
        PowerOffPar();
        return;
    }
    EnginePin(kCtrlOe, kPinHigh);
    EnginePin(kCtrlCe, kPinHigh);
    HwFunc.WrReg(kRegEngine, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

}  // namespace fennick
