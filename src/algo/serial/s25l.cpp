#include "algo/serial/s25l.h"

#include <algorithm>
#include <array>
#include <vector>

#include "algo/serial/flash_common.h"
#include "algo/serial/flash_record.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

// clang-format off
constexpr std::array<S25LBpRow, kS25LBpRows> kRows = {{
    {4, 1, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 8, 12, 14, 15, 16}, 15},  // 0
    {4, 1, 0, 32, {0, 1, 2, 4, 8, 16, 32, 32, 32, 32, 16, 24, 28, 30, 31, 32}, 30},  // 1
    {4, 1, 1, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 64, 64, 64, 64, 64, 64, 64}, 50},  // 2
    {4, 1, 1, 128, {0, 1, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128}, 80},  // 3
    {4, 1, 0, 256, {0, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256, 256, 256, 256, 256, 256}, 200},  // 4
    {4, 1, 0, 512, {0, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512, 512, 512, 512, 512, 512}, 400},  // 5
    {4, 1, 1, 256, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256, 256, 256, 256, 256}, 80},  // 6
    {4, 1, 1, 512, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512, 512, 512, 512, 512}, 150},  // 7
    {4, 1, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 8, 12, 14, 15, 16}, 10},  // 8
    {4, 1, 0, 32, {0, 1, 2, 4, 8, 16, 32, 32, 32, 32, 16, 24, 28, 30, 31, 32}, 20},  // 9
    {4, 1, 0, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 32, 48, 56, 60, 62, 63, 64}, 40},  // 10
    {4, 1, 0, 128, {0, 1, 2, 4, 8, 16, 32, 64, 64, 96, 112, 120, 124, 126, 127, 128}, 80},  // 11
    {4, 1, 1, 4, {0, 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 9},  // 12
    {4, 1, 1, 8, {0, 1, 2, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 9},  // 13
    {4, 1, 1, 16, {0, 1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}, 18},  // 14
    {4, 1, 0, 32, {0, 1, 2, 4, 8, 16, 32, 32, 32, 32, 16, 24, 28, 30, 31, 32}, 20},  // 15
    {4, 1, 0, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 32, 48, 56, 60, 62, 63, 64}, 50},  // 16
    {4, 1, 0, 128, {0, 1, 2, 4, 8, 16, 32, 64, 64, 96, 112, 120, 124, 126, 127, 128}, 75},  // 17
    {4, 1, 1, 256, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256, 256, 256, 256, 256}, 150},  // 18
    {4, 1, 1, 512, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512, 512, 512, 512, 512}, 320},  // 19
    {4, 1, 0, 128, {0, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128, 128}, 80},  // 20
    {4, 1, 0, 256, {0, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256, 256, 256, 256, 256, 256}, 200},  // 21
    {3, 1, 0, 4, {0, 1, 2, 4, 4, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, 3},  // 22
    {4, 1, 0, 8, {0, 1, 2, 4, 8, 8, 8, 8, 8, 8, 8, 8, 4, 6, 7, 8}, 5},  // 23
    {4, 1, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 8, 12, 14, 15, 16}, 10},  // 24
    {2, 0, 0, 1, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // 25
    {2, 0, 0, 2, {0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},  // 26
    {2, 0, 0, 4, {0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5},  // 27
    {3, 0, 0, 8, {0, 1, 2, 4, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 10},  // 28
    {3, 0, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0}, 20},  // 29
    {3, 0, 0, 32, {0, 1, 2, 4, 8, 16, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0}, 64},  // 30
    {3, 0, 0, 64, {0, 1, 2, 4, 8, 16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0}, 128},  // 31
    {4, 0, 0, 128, {0, 1, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128}, 256},  // 32
    {4, 0, 0, 32, {0, 1, 2, 4, 8, 16, 32, 32, 32, 32, 16, 24, 28, 30, 31, 32}, 30},  // 33
    {4, 0, 0, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 32, 48, 56, 60, 62, 63, 64}, 50},  // 34
    {4, 0, 0, 128, {0, 2, 4, 8, 16, 32, 64, 128, 128, 64, 96, 112, 120, 124, 126, 128}, 80},  // 35
    {4, 0, 0, 256, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256, 256, 256, 256, 256}, 125},  // 36
    {4, 1, 0, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 32, 48, 56, 60, 62, 63, 64}, 50},  // 37
    {4, 0, 1, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 64, 64, 64, 64, 64, 64, 64}, 50},  // 38
    {4, 1, 0, 128, {0, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128, 128}, 80},  // 39
    {4, 1, 1, 128, {0, 1, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128}, 80},  // 40
    {2, 0, 0, 1, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},  // 41
    {2, 0, 0, 2, {0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // 42
    {2, 0, 0, 4, {0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // 43
    {3, 0, 0, 8, {0, 1, 2, 4, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 8},  // 44
    {4, 1, 0, 8, {0, 1, 2, 4, 8, 8, 8, 8, 0, 1, 2, 3, 8, 8, 8, 8}, 13},  // 45
    {3, 0, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0}, 15},  // 46
    {4, 1, 0, 16, {0, 1, 2, 4, 8, 16, 16, 16, 0, 1, 2, 3, 8, 16, 16, 16}, 22},  // 47
    {2, 1, 0, 1, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // 48
    {2, 1, 0, 2, {0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},  // 49
    {4, 1, 1, 1024, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1024, 1024, 1024, 1024}, 200},  // 50
    {4, 1, 1, 1024, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1024, 1024, 1024, 1024}, 300},  // 51
    {4, 1, 1, 2048, {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 2048, 2048, 2048}, 600},  // 52
    {},  // 53
    {},  // 54
    {},  // 55
    {},  // 56
    {},  // 57
    {},  // 58
    {},  // 59
    {},  // 60
    {},  // 61
    {},  // 62
    {},  // 63
    {},  // 64
    {},  // 65
    {},  // 66
    {},  // 67
    {},  // 68
    {4, 1, 1, 1, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 4},  // 69
    {4, 1, 1, 2, {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 4},  // 70
    {4, 1, 1, 4, {0, 1, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 15},  // 71
    {4, 1, 1, 8, {0, 1, 2, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 15},  // 72
    {4, 1, 1, 16, {0, 1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}, 30},  // 73
    {4, 1, 1, 32, {0, 1, 2, 4, 8, 16, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}, 150},  // 74
    {4, 1, 1, 64, {0, 1, 2, 4, 8, 16, 32, 64, 64, 64, 64, 64, 64, 64, 64, 64}, 120},  // 75
    {4, 1, 1, 128, {0, 1, 2, 4, 8, 16, 32, 64, 128, 128, 128, 128, 128, 128, 128, 128}, 240},  // 76
    {},  // 77
    {},  // 78
    {},  // 79
    {},  // 80
    {},  // 81
    {},  // 82
    {},  // 83
    {},  // 84
    {},  // 85
    {},  // 86
    {},  // 87
    {0, 0, 0, 0, {}, 50},  // 88
    {},  // 89
    {},  // 90
    {},  // 91
    {},  // 92
    {},  // 93
}};
// clang-format on

constexpr std::uint8_t kSpiReadConfig = 0x15;
constexpr std::uint8_t kSpiQpiEnter = 0x35;
constexpr std::uint8_t kSpiQpiId = 0xAF;
constexpr std::uint8_t kSpiQuadIoRead = 0xEB, kSpiQuadIoRead4B = 0xEC;
constexpr std::uint8_t kUnlockBits = 0xBC;
constexpr std::uint8_t kConfigTb = 0x08;
constexpr std::uint32_t kTpwp = 12000;
constexpr std::uint32_t kSrWriteTime = 300000;  // 300 ms of polling
constexpr std::uint32_t k32M = 32 * 1024 * 1024;
constexpr int kQpiDummy = 3;  // six clocks of 0xEB/0xEC in QPI

std::uint8_t Status = 0, Config = 0;
int AddrBytes = 3;
bool Cmd4B = false;
bool Qpi = false;
int Divider = 0;

const S25LBpRow& Row() { return S25LBpTbl(SubAlgo); }
std::uint32_t EraseTime() { return static_cast<std::uint32_t>(Row().Tera) * 1000; }
SpiLines Lines() { return Qpi ? SpiLines::Qpi : SpiLines::Single; }
FlashPort& Port() { return SpiPort(); }

SpiFrame Frame(std::uint8_t cmd) {
    SpiFrame f;
    f.cmd = cmd;
    f.lines = Lines();
    f.divider = Divider;
    return f;
}
int Send(std::uint8_t cmd) { return Port().Transfer(Frame(cmd)); }
int ReadOne(std::uint8_t cmd) {
    std::array<std::uint8_t, 1> b{};
    SpiFrame f = Frame(cmd);
    f.in = b;
    return Port().Transfer(f) == kSuccess ? b[0] : -1;
}
int WriteStatus(std::span<const std::uint8_t> bytes) {
    SpiFrame f = Frame(kSpiWriteStatus);
    f.out = bytes;
    if (Send(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess) return kFailure;
    const int r = Port().WaitReady(kSrWriteTime, false);
    return r == kWaitReady ? kSuccess : (r == kWaitBreak ? kUserBreak : kFailure);
}

int Prepare(int op) {
    FlashPort& port = Port();
    DbgPrintf("__S25LxxxY2_523");
    port.SetTimes(kTpwp, EraseTime());
    Qpi = false;
    Divider = 0;
    if (port.Open(op) != kSuccess) return kFailure;
    AddrBytes = 3;
    Cmd4B = false;
    if (DevNameHas("25735E")) AddrBytes = 4;
    if (DevNameHas("25635E")) {
        DbgPrintf("**Enter 4Byte Address mode");
        if (Send(kSpiEnter4B) != kSuccess) return kFailure;
        AddrBytes = 4;
    }
    if (CurDev.Size > k32M) {
        DbgPrintf("**4Byte Address");
        AddrBytes = 4;
        Cmd4B = true;
    }
    if (DevNameHas("Quad_I/O")) {
        if (DevNameHas("MX25U")) {
            Divider = 1;
            DbgPrintf("**DivClk:%d", Divider);
        }
        if (Send(kSpiQpiEnter) != kSuccess) return kFailure;
        Qpi = true;
    }
    DbgPrintf("QPI:%d", Qpi ? 1 : 0);
    const int s = ReadOne(kSpiReadStatus);
    if (s < 0) return kFailure;
    Status = static_cast<std::uint8_t>(s);
    if (Row().CfgTb) {
        const int c = ReadOne(kSpiReadConfig);
        if (c < 0) return kFailure;
        Config = static_cast<std::uint8_t>(c);
    }
    if (op == kSfProgram && (Status & kUnlockBits) != 0) {
        const std::array<std::uint8_t, 1> zero{0};
        if (WriteStatus(zero) != kSuccess) return kFailure;
    }
    return kSuccess;
}

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

int ReadFlash(int type) {
    MainRead how;
    how.addrBytes = AddrBytes;
    how.lines = Lines();
    if (Qpi) {
        how.cmd = Cmd4B ? kSpiQuadIoRead4B : kSpiQuadIoRead;
        how.dummyBytes = kQpiDummy;
    } else {
        how.cmd = Cmd4B ? kSpiRead4B : kSpiRead;
    }
    const int divider = Divider;
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    return ReadMainArray(Port(), how, type, LastCell());
}

int ProgramFlash(int) {
    MainProgram how;
    how.addrBytes = AddrBytes;
    how.lines = Lines();
    how.cmd = Cmd4B ? kSpiPageProgram4B : kSpiPageProgram;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = kTpwp;
    const int divider = Divider;
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    return ProgramMainArray(Port(), how, LastCell());
}

int EraseFlash(int) {
    DbgPrintf("Tera:%dms", EraseTime());
    if (Send(kSpiWriteEnable) != kSuccess || Send(kSpiChipErase) != kSuccess) return kFailure;
    const int r = Port().WaitReady(EraseTime(), true);
    if (r == kWaitBreak) return kUserBreak;
    return r == kWaitReady ? kSuccess : kFailure;
}

// The status area is stored by a read and written by a program; no verify
// compares it.
int ReadStatusArea(int type) {
    if (type != 2) return kSuccess;
    svS25LStatus.Set(static_cast<std::uint8_t>(Status & S25LStatusMask(Row())));
    DbgPrintf("Status reg:0x%02X", Status);
    if (Row().CfgTb) {
        svS25LConfig.Set(static_cast<std::uint8_t>(Config & kConfigTb));
        DbgPrintf("Configuration reg:0x%02X", Config);
    }
    return kSuccess;
}

int ProgramStatusArea(int) {
    if (Row().CfgTb) {
        const std::array<std::uint8_t, 2> b{svS25LStatus.Get(), svS25LConfig.Get()};
        return WriteStatus(b);
    }
    const std::array<std::uint8_t, 1> b{svS25LStatus.Get()};
    return WriteStatus(b);
}

constexpr std::uint16_t kAreaStatus = 1u << 1;

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

int ReadId() {
    auto id = [] {
        DbgPrintf("**Status reg:0x%02X", Status);
        std::array<std::uint8_t, 3> b{};
        SpiFrame f = Frame(Qpi ? kSpiQpiId : kSpiJedecId);
        f.in = b;
        if (Port().Transfer(f) != kSuccess) return kFailure;
        IdRd = b[0];
        IdRd2 = b[1] << 8 | b[2];
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return kSuccess;
    };
    return RunIdentify(Port(), Prepare, kSfRead, id);
}

}  // namespace

const S25LBpRow& S25LBpTbl(int subAlgo) {
    static const S25LBpRow kEmpty{};
    return subAlgo >= 0 && subAlgo < kS25LBpRows ? kRows[static_cast<std::size_t>(subAlgo)] : kEmpty;
}

std::uint8_t S25LStatusMask(const S25LBpRow& row) {
    std::uint8_t m = 0xFC;
    if (!row.QeBit) m &= 0xBF;
    if (row.BpBits == 2) m &= 0xCC;
    if (row.BpBits == 3) m &= 0xDC;
    return m;
}

AlgoRecord S25LRecord() {
    return FlashFamilyRecord(kAlgoS25L, ReadId, [](int op, int type) {
        return op == kSfRead      ? Run(kSfRead, {{kAreaFlash, ReadFlash}, {kAreaStatus, ReadStatusArea}}, type)
               : op == kSfProgram ? Run(kSfProgram, {{kAreaFlash, ProgramFlash}, {kAreaStatus, ProgramStatusArea}}, 0)
                                  : Run(kSfErase, {{kAreaFlash, EraseFlash}}, 0);
    });
}

}  // namespace fennick
