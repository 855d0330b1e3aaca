#include "algo/serial/flash_array.h"

#include <algorithm>

#include "algo/serial/flash_common.h"
#include "algo/serial/spi_modes.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/op_state.h"

namespace fennick {
namespace {

constexpr std::uint32_t k16M = 0x1000000;

bool InQpi(SpiLines l) { return l == SpiLines::Qpi; }

int Enter(FlashPort& port, const ArrayModes& m, SpiLines lines) {
    return InQpi(lines) ? SendCmd(port, m.qpiEnter) : kSuccess;
}
int Leave(FlashPort& port, const ArrayModes& m, SpiLines lines) {
    if (!InQpi(lines)) return kSuccess;
    SpiFrame f;
    f.cmd = m.qpiExit;
    f.lines = SpiLines::Qpi;
    return port.Transfer(f);
}

bool FourByte(const ArrayModes& m, SpiLines lines) { return m.fourByte || (InQpi(lines) && CurDev.Size > k16M); }

std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }

}  // namespace

int ReadArray(FlashPort& port, const ArrayModes& m, ExtAddrReg& bank, int type) {
    const SpiLines lines = m.read;
    const bool four = FourByte(m, lines);
    MainRead how;
    how.lines = lines;
    how.addrBytes = four ? 4 : 3;
    how.cmd = InQpi(lines) ? (four ? m.qpiRead4 : m.qpiRead) : ReadCmdOf(lines, four);
    how.dummyBytes = InQpi(lines) ? m.qpiDummy : ReadDummyOf(lines);
    if (!four && CurDev.Size > k16M) how.beforeBlock = [&port, &bank](std::uint32_t a) { return bank.Select(port, a); };
    const int divider = m.readDivider;
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    if (Enter(port, m, lines) != kSuccess) return kFailure;
    const int r = ReadMainArray(port, how, type, LastCell());
    const int off = Leave(port, m, lines);
    return r != kSuccess ? r : off;
}

int ProgramArray(FlashPort& port, const ArrayModes& m, ExtAddrReg& bank) {
    const SpiLines lines = m.write;
    const bool four = FourByte(m, lines);
    MainProgram how;
    how.lines = lines;
    how.addrBytes = four ? 4 : 3;
    how.cmd = ProgramCmdOf(lines, four);
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = m.programTime;
    if (!four && CurDev.Size > k16M) how.beforePage = [&port, &bank](std::uint32_t a) { return bank.Select(port, a); };
    const int divider = m.writeDivider;
    how.shape = [divider](SpiFrame& f) { f.divider = divider; };
    if (Enter(port, m, lines) != kSuccess) return kFailure;
    const int r = ProgramMainArray(port, how, LastCell());
    const int off = Leave(port, m, lines);
    return r != kSuccess ? r : off;
}

int ChipErase(FlashPort& port, std::uint32_t time) { return ChipEraseWait(port, kSpiChipErase, time); }

}  // namespace fennick
