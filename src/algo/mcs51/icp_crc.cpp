#include "algo/mcs51/icp_crc.h"

#include <array>
#include <cstdint>

#include "algo/mcs51/icp_464.h"
#include "algo/mcs51/p89lpc9xx.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kReadSupply = 2, kProgramSupply = 1;
constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3, kTypeCompare = 4;
// Link commands and control bytes.
constexpr std::uint8_t kCmdAddrLow = 8, kCmdAddrHigh = 10, kCmdData = 12, kCmdControl = 14, kCmdReadData = 13,
                       kCmdResult = 5;
constexpr std::uint8_t kCtlExtArea = 0x09, kCtlOptions = 0x6C, kCtlEraseAll = 0x30, kCtlEraseSector = 0x33,
                       kCtlGlobalSig = 0x1A, kCtlSectorSig = 0x1D;
// Polls as (delay, tries).
constexpr int kOptDelay = 10, kOptTries = 1000;
constexpr int kLongDelay = 100, kLongTries = 40000;
constexpr int kSigDelay = 1, kSigTries = 2000;
constexpr int kEraseWaitReads = 50;
constexpr int kOptionRegs = 19, kIdxMaker = 16, kIdxDevHigh = 17, kIdxDevLow = 18;
constexpr std::uint32_t kExtBase = 0xFF00, kExtSector = 64, kExtSectors = 3;
constexpr int kMaxSecRegs = 3;

// The package and area count must be ones the link knows before anything is
// powered.
bool SettingKnown() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if ((pins == 40 || pins == 44) && SubAlgo <= kMaxSecRegs) return true;
    LogLine("Wrong setting!");
    return false;
}

void PowerOff() {
    IcpPowerOff_464();
    PowerDownSocket();
}

bool SectorChosen(int n) { return svLpc9SectorSel.Get() == 0 || ((svLpc9SectorMask.Get() >> n) & 1); }

// Option register index: UCFG1, CSEC, SEC0-SEC2 from the settings.
std::uint8_t OptionSetting(int index) {
    switch (index) {
        case 0:
            return svLpc9Ucfg1.Get();
        case 1:
            return svLpc9Ucfg2.Get();
        default:
            return svLpc9Sec[static_cast<std::size_t>(index - 2)].Get();
    }
}
void StoreOption(int index, std::uint8_t v) {
    switch (index) {
        case 0:
            svLpc9Ucfg1.Set(v);
            break;
        case 1:
            svLpc9Ucfg2.Set(v);
            break;
        default:
            svLpc9Sec[static_cast<std::size_t>(index - 2)].Set(v);
            break;
    }
}

// Reads option registers 0 .. n-1 from the chip; false when a transfer failed.
bool ReadOptions(std::array<int, kOptionRegs>& regs, int n) {
    for (int i = 0; i < n; ++i) {
        IcpSendCmd_464(kCmdControl, kCtlOptions);
        IcpSendCmd_464(kCmdAddrLow, static_cast<std::uint32_t>(i));
        regs[static_cast<std::size_t>(i)] = IcpRdByteQ_464(kCmdReadData);
        if (regs[static_cast<std::size_t>(i)] > 0xFF) return false;
    }
    return true;
}

void SetAddress(std::uint32_t a) {
    IcpSendCmd_464(kCmdAddrLow, a & 0xFF);
    IcpSendCmd_464(kCmdAddrHigh, (a >> 8) & 0xFF);
}

// Image position of extra sector n in the buffer: right after the main array.
std::uint32_t ExtBufAddr(int n) { return CurDev.Size + static_cast<std::uint32_t>(n) * kExtSector; }

}  // namespace

std::uint32_t IcpBufSignature_464(std::uint32_t first, std::uint32_t n) {
    if (n == 0) return 0;
    return CrcLpc9(first, first + n - 1);
}

int IdIcp_464() {
    if (!SettingKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (IcpInit_464(kReadSupply) != kSuccess) return kFailure;
    std::array<int, kOptionRegs> regs{};
    if (!ReadOptions(regs, kOptionRegs)) return kFailure;
    for (int i = 0; i < kOptionRegs; ++i) DbgPrintf("%04x %04x", i, regs[static_cast<std::size_t>(i)]);
    IdRd = regs[kIdxMaker];
    IdRd2 = regs[kIdxDevHigh] << 8 | regs[kIdxDevLow];
    return kSuccess;
}

int RdIcp_464(int type) {
    if (!SettingKnown()) return kFailure;
    const bool sectorMode = svLpc9SectorSel.Get() != 0;
    // With a sector choice the chip's one signature covers sectors that were
    // never meant to match: nothing is compared rather than a pass reported.
    if (sectorMode && (type == kTypeBlank || type == kTypeVerify || type == kTypeCompare)) {
        LogLine("Not available with a sector choice: the signature covers the whole array.");
        return kNotAvailable;
    }
    PowerScope power(PowerOff);
    if (IcpInit_464(kReadSupply) != kSuccess) return kFailure;
    int result = kSuccess;
    if (type == kTypeRead) {
        // The option registers come from the chip in the socket.
        std::array<int, kOptionRegs> regs{};
        if (!ReadOptions(regs, 5)) return kFailure;
        for (int i = 0; i < 5; ++i) StoreOption(i, static_cast<std::uint8_t>(regs[static_cast<std::size_t>(i)]));
        for (int n = 0; n < static_cast<int>(kExtSectors); ++n) {
            if (!SectorChosen(n)) continue;
            IcpSendCmd_464(kCmdControl, kCtlExtArea);
            SetAddress(kExtBase + static_cast<std::uint32_t>(n) * kExtSector);
            IcpSendCmd_464(kCmdControl, kCtlSectorSig);
            if (IcpPollReady_464(kLongDelay, kLongTries) != kSuccess) return kFailure;
            const std::uint32_t chip = IcpRd32_464();
            const std::uint32_t buf = IcpBufSignature_464(ExtBufAddr(n), kExtSector);
            LogPrintf(" Sector %d CRC: %08X %08X %c", n, chip, buf, chip == buf ? '=' : '*');
        }
    }
    if (!sectorMode) {
        IcpSendCmd_464(kCmdControl, kCtlGlobalSig);
        if (IcpPollReady_464(kSigDelay, kSigTries) != kSuccess) return kFailure;
        const std::uint32_t chip = IcpRd32_464();
        const std::uint32_t buf = IcpBufSignature_464(0, CurDev.Size);
        if (type == kTypeRead) LogPrintf("   Global CRC: %08X %08X %c", chip, buf, chip == buf ? '=' : '*');
        if (type == kTypeBlank && chip != 0) result = kFailure;
        if ((type == kTypeVerify || type == kTypeCompare) && chip != buf) result = kFailure;
    }
    return result;
}

int PgmIcp_464() {
    if (!SettingKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (IcpInit_464(kProgramSupply) != kSuccess) return kFailure;
    if (const int r = PgmLoop8Page(ChipStart, ChipEnd, IcpPgmPage_464); r != kSuccess) return r;
    // The extra sectors from the buffer bytes after the main array.
    if (SetBufPage(ExtBufAddr(0)) != kSuccess) return kFailure;
    OpState.Cur = static_cast<int>(ExtBufAddr(0) & 0xFFFF);
    return PgmLoop8Page(kExtBase, kExtBase + kExtSector * kExtSectors - 1, IcpPgmExtPage_464);
}

int EraIcp_464() {
    if (!SettingKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (IcpInit_464(kProgramSupply) != kSuccess) return kFailure;
    if (svLpc9SectorSel.Get() == 0) {
        IcpSendCmd_464(kCmdControl, kCtlEraseAll);
        for (int i = 0; i < kEraseWaitReads; ++i) IcpRdByte_464(kCmdResult);
        // On the USB models these reads are only queued: run them here, or
        // the poll would decode the first of them as its status.
        if (!LptDirect && UsbExecute() != 1) return kFailure;
        if (IcpPollReady_464(kLongDelay, kLongTries) != kSuccess) return kFailure;
    }
    // The three extra sectors, the last one twice; each is named by its first
    // and then its last address low byte.
    struct SectorErase {
        std::uint8_t first, last;
    };
    constexpr std::array<SectorErase, 4> kSectors{{{0x00, 63}, {0x40, 127}, {0x80, 191}, {0x80, 191}}};
    for (const auto& e : kSectors) {
        IcpSendCmd_464(kCmdControl, kCtlExtArea);
        IcpSendCmd_464(kCmdAddrLow, e.first);
        IcpSendCmd_464(kCmdAddrLow, e.last);
        IcpSendCmd_464(kCmdControl, kCtlEraseSector);
        if (IcpPollReady_464(kLongDelay, kLongTries) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int SecIcp_464() {
    if (!SettingKnown()) return kFailure;
    PowerScope power(PowerOff);
    if (IcpInit_464(kProgramSupply) != kSuccess) return kFailure;
    for (int i = 0; i < 5 && i < IcpCount_464 + 2; ++i) {
        IcpSendCmd_464(kCmdControl, kCtlOptions);
        IcpSendCmd_464(kCmdAddrLow, static_cast<std::uint32_t>(i));
        IcpSendCmd_464(kCmdData, OptionSetting(i));
        if (IcpPollReady_464(kOptDelay, kOptTries) != kSuccess) return kFailure;
    }
    return kSuccess;
}

void RegisterIcpCrc() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = IdIcp_464;
    r.Read = RdIcp_464;
    r.Program = PgmIcp_464;
    r.Erase = EraIcp_464;
    r.Security = SecIcp_464;
    r.Option = DevOptionRoutine(kAlgoIcp464);
    AddAlgoRecord(AlgoTableId::Main, kAlgoIcp464, r);
}

}  // namespace fennick
