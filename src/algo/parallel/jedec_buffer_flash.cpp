#include "algo/parallel/jedec_buffer_flash.h"

#include <algorithm>
#include <string>

#include "algo/parallel/jedec_buffer_engine.h"
#include "algo/parallel/jedec_commands.h"
#include "algo/parallel/jedec_reset_protect.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kOpProgram = 1, kOpRead = 2;
// Register 4: the read mode and the program mode.
constexpr int kReadMode = 127, kProgramMode = 63;
constexpr int kWaveformRead = 0xE402, kReadWidth = 10;
constexpr int kPollD7 = 128;
constexpr std::uint32_t kBufferPollUs = 1600;

// The socket pin of the part's reset line, which the protection routines
// raise to the high voltage, and the logic's socket scheme, by package.
int RstPin420 = 0;
int scheme420 = 0;

// The part's socket, or a refusal before anything is powered: a package
// without a reset pin and scheme. The bus-engine models have their own record.
int Resolve() {
    if (HwBusEngine) {
        LogPrintf("-%s", NotAvailableText("This algorithm on the bus-engine programmers"));
        return kNotAvailable;
    }
    switch (PinInfo(CurDev.PinStyle).PinCount) {
        case 48:
            RstPin420 = 12;
            scheme420 = 2;
            break;
        case 40:
            RstPin420 = 14;
            scheme420 = 4;
            break;
        default:
            LogPrintf("Wrong setting!");
            return -1;
    }
    return 1;
}

// Resolve() has run.
void Setup420(int operation) {
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    SchNo = scheme420;
    DbgPrintf("SchNo:%d", SchNo);
    HwFunc.WrReg(reg::kScheme, SchNo);
    OpState.VCCP = operation == kOpProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    PowerOnPar();
    UsbPokeXdata(kWaveformRead, kReadWidth);
}

void Unlock(std::uint8_t command) {
    WrAddr16Data8(0x5555, kJedecUnlockData1);
    WrAddr16Data8(0x2AAA, kJedecUnlockData2);
    WrAddr16Data8(0x5555, command);
}

int Id420() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup420(kOpRead);
    ReadIdJedec();
    return 1;
}

int Rd420(int type) {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup420(type);
    HwFunc.WrReg(reg::kCtl4, kReadMode);
    return RdLoopRom8(type);
}

// The chunk's bytes: only the lowest address byte changes within it (chunks
// lie on multiples of their size, at most 256 bytes).
void WrPage420(std::uint32_t a, int n) {
    for (int i = 0; i < n; ++i) {
        OpState.pgm_d = PageCell(8, i);
        HwFunc.WrReg(reg::kAddr0, static_cast<int>((a + static_cast<std::uint32_t>(i)) & 0xFF));
        HwFunc.WrReg(reg::kDataLo, static_cast<int>(OpState.pgm_d & 0xFF));
    }
}

int PgmPage420() {
    if (IsBufBlankChunk8()) return 1;
    const std::uint32_t a = OpState.CurAddr;
    const int n = CurPageCells();
    WrAddr16Data8(0x555, kJedecUnlockData1);
    WrAddr16Data8(0x2AA, kJedecUnlockData2);
    WrAddr16Data8(a, kJedecWriteBuffer);
    WrAddr16Data8(a, static_cast<std::uint8_t>(n - 1));
    WrPage420(a, n);
    // The poll waits for the last byte written.
    WrAddr16Data8(a + static_cast<std::uint32_t>(n) - 1, kJedecBufferConfirm);
    HwFunc.Delay(10);
    PulseWrData(kPollD7, kBufferPollUs);
    return 1;
}

int Pgm420() {
    if (const int r = Resolve(); r != 1) return r;
    // Buffered programming needs pages of at least one byte.
    if (pg.Page < 1) {
        LogPrintf("-%s: the device has no write-buffer size", CurDevName.c_str());
        return -1;
    }
    PowerScope power(PowerOffPar);
    Setup420(kOpProgram);
    HwFunc.WrReg(reg::kCtl4, kProgramMode);
    VppOnOff(1);
    const int r = PgmLoopChunk(PgmPage420);
    VppOnOff(0);
    return r;
}

int EraChip420() {
    if (const int r = Resolve(); r != 1) return r;
    // 1.5 s of polls per 64 KB, and at least that much for a smaller part.
    int n = std::max<int>(1, static_cast<int>(CurDev.Size >> 16)) * 15;
    if (pg.Vpp == 0) n *= 2;
    PowerScope power(PowerOffPar);
    Setup420(kOpProgram);
    VppOnOff(1);
    Unlock(kJedecEraseSetup);
    Unlock(kJedecChipErase);
    OpState.pgm_d = 0x80;
    const int r = PulseUntilPoll(kPollD7, n, true);
    VppOnOff(0);
    return r;
}

int Era420() { return EraChip420(); }

// Dialog Read.
int SecStatus420() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power(PowerOffPar);
    Setup420(kOpRead);
    int r = GroupStatus29(0);
    if (UsbFlush() != 1) r = -1;
    return r;
}

// Dialog Write: protect all, unprotect the chip, protect the marked groups.
int SecProt420() {
    if (const int r = Resolve(); r != 1) return r;
    PowerScope power([] {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
        PowerOffPar();
    });
    Setup420(kOpProgram);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.SetLevel(2, pg.Vpp / 10);
    int r = SectorProtect29(RstPin420, 0);
    if (r != -1) r = SectorUnProtect29ROM(RstPin420);
    if (r != -1) r = SectorProtect29(RstPin420, 1);
    if (UsbFlush() != 1) r = -1;
    return r;
}

int Option420() { return ShowDevOptionOf(kAlgoJedecBufferPgm); }

}  // namespace

std::vector<std::pair<const char*, std::function<int()>>> JedecBufferFlashOptionRoutines() {
    return {{"RdSecProtY2_420", SecStatus420}, {"PgmSecProtY2_420", SecProt420}};
}

void RegisterJedecBufferFlash() {
    AlgoRecord r;
    r.ReadId = Id420;
    r.Read = Rd420;
    r.Program = Pgm420;
    r.Erase = Era420;
    r.Option = Option420;
    r.NotOnBusEngine = true;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoJedecBufferPgm, r);
}

}  // namespace fennick
