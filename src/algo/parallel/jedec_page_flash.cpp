// Large word-wide JEDEC NOR flash programmed in pages through a buffered
// program command on the parallel-port programmers: sector-by-sector erase
// along the device's sector layout, and sector protection with 12 V on
// RESET# (socket pin 12) through the sector-protection dialog. While the
// chip is worked the socket gate holds 128, at rest 255.
#include "algo/parallel/jedec_page_flash.h"

#include <algorithm>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 396;
constexpr int kGroup = 9;

constexpr int kGateWork = 128;
constexpr std::uint32_t kUnlock1 = 0x555, kUnlock2 = 0x2AA;
constexpr std::uint32_t kEraseUnlock1 = 0x5555, kEraseUnlock2 = 0x2AAA;
constexpr int kResetPin = 12;
constexpr int kPagePolls = 1000;
constexpr int kErasePolls = 50;
constexpr int kProtectTries = 25;
constexpr int kUnprotectTries = 1000;
constexpr std::uint8_t kAutoselect = 0x90, kReset = 0xF0, kPageProgram = 0xE6, kWriteBuffer = 0x25,
                       kBufferConfirm = 0x29, kEraseSetup = 0x80, kSectorErase = 0x30, kProtectSetup = 0x60,
                       kProtectVerify = 0x40;

// SubAlgo1: the page command.
enum PageCommand { kPageE6 = 0, kPageBuffer = 1 };

// Commands write address bits 0-15: a command after a sector's address goes
// to that sector's 64 K-word bank.
const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, true, false, 16});
    return bus;
}

bool ErasesWithoutVpp() { return pg.MfgId == 0x01 && pg.DevId == 0x227E; }

// Kind 1 for program, erase and protection writes, 2 for the others.
void PowerUp(PowerScope& power, int kind) {
    const int vccp = kind == 1 ? pg.Vccp / 10 : OpState.VCCV ? OpState.VCCV : pg.VccN;
    OpState.VCCP = vccp;
    PowerPlan plan;
    plan.vcc = vccp;
    plan.pull = vccp;
    plan.up = {PullMode(0),
               LevelsOff(),
               GroundOn(),
               Wait(100),
               LoadStartAddress(),
               Reg(kRegGate, kGateAllOff),
               Reg(kRegControl, kCtlPower),
               Reg(kRegReadMode, kReadSingle),
               Reg(kRegCycleMode, kCycleModeNormal),
               VccOn(),
               Wait(10),
               Reg(kRegControl, kCtlIdle),
               Wait(1)};
    plan.down = {Reg(kRegControl, kCtlPower), Reg(kRegGate, kGateAllOff), VccOff(), GroundOff()};
    power.Open(std::move(plan));
}

int IdFlash16_396() {
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.Gate(kGateWork);
    bus.Control(kCtlWrite);
    bus.Command(kUnlock1, kUnlock2, kAutoselect);
    bus.SetAddress(0);
    IdRd = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.SetAddress(1);
    IdRd2 = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.Cycle(0, kReset);
    return kSuccess;
}

// DQ7 polling of the page's last word.
bool PollPage(std::uint16_t last) {
    for (int n = 0; n < kPagePolls; ++n)
        if (((Bus().ReadUnder(kCtlRead, kCtlWrite) ^ last) & 0x80) == 0) return true;
    return false;
}

int ProgramPage(std::uint32_t first, std::span<const std::uint32_t> values) {
    const JedecLatch& bus = Bus();
    const auto n = static_cast<std::uint32_t>(values.size());
    bus.Control(kCtlWrite);
    switch (SubAlgo1) {
        case kPageE6:
            bus.Command(kUnlock1, kUnlock2, kPageProgram);
            bus.Write(kRegAddr1, static_cast<int>((first >> 8) & 0xFF));
            break;
        case kPageBuffer:
            bus.Cycle(kUnlock1, 0xAA);
            bus.Cycle(kUnlock2, 0x55);
            bus.Cycle(first, kWriteBuffer);
            bus.Cycle(first, static_cast<std::uint8_t>(n - 1));
            break;
        default:
            break;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        bus.Write(kRegAddr0, static_cast<int>((first + k) & 0xFF));
        bus.Data(static_cast<std::uint16_t>(values[k]));
    }
    if (SubAlgo1 == kPageBuffer) {
        bus.Write(kRegDataHigh, 0);
        bus.Cycle(first + n - 1, kBufferConfirm);
    }
    if (PollPage(static_cast<std::uint16_t>(values[n - 1]))) return kSuccess;
    OpState.CurAddr = first;
    return kFailure;
}

int PgmFlash16_396() {
    // Another SubAlgo1 would send the words without a command.
    if (SubAlgo1 > kPageBuffer) {
        LogPrintfRed("Page command %d is not available.", static_cast<int>(SubAlgo1));
        return kNotAvailable;
    }
    if (pg.Page <= 0) {
        LogPrintfRed("The page length of %s is 0.", CurDevName);
        return kFailure;
    }
    PowerScope power(Bus());
    PowerUp(power, 1);
    const JedecLatch& bus = Bus();
    power.VppOn(pg.Vpp / 10);
    bus.Gate(kGateWork);
    bus.Control(kCtlWrite);
    CellWriter w;
    w.width = 16;
    w.pageCells = pg.Page;
    w.addrBlock = 0x100;
    w.SetAddress = [&](std::uint32_t a) {
        bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (a == ChipStart || (a & 0xFFFF) == 0) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    w.Page = [&](std::uint32_t first, std::span<const std::uint32_t> values) {
        const bool blank = std::all_of(values.begin(), values.end(),
                                       [](std::uint32_t v) { return v == static_cast<std::uint32_t>(OpState.blankcharxx); });
        if (blank) return kSuccess;
        return ProgramPage(first, values);
    };
    const int result = WalkProgram(DeviceRange(), w);
    bus.Gate(kGateAllOff);
    power.VppOff();
    return result;
}

int RdFlash16_396(int type) {
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.Gate(kGateWork);
    bus.Control(kCtlReadLoop);
    bus.Write(kRegReadMode, kReadIncrement);
    // The counter starts at the range's first cell (the latches hold ChipStart).
    bus.Write(kRegAddr0, static_cast<int>(ChipStart & 0xFF));
    std::uint16_t value = 0;
    CellReader r;
    r.width = 16;
    r.addrBlock = 0x10000;
    r.SetAddress = [&](std::uint32_t a) {
        if (a != ChipStart) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    r.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), r, type);
}

int EraFlash16_396() {
    PowerScope power(Bus());
    PowerUp(power, 1);
    const JedecLatch& bus = Bus();
    if (!ErasesWithoutVpp()) power.VppOn(pg.Vpp / 10);
    bus.Gate(kGateWork);
    std::uint32_t addr = ChipStart;
    int result = kSuccess;
    while (addr <= ChipEnd && result == kSuccess) {
        if (const int e = CheckEvent(addr); e != 1) {
            result = e;
            break;
        }
        bus.Control(kCtlWrite);
        bus.Command(kEraseUnlock1, kEraseUnlock2, kEraseSetup);
        bus.Cycle(kEraseUnlock1, 0xAA);
        bus.Cycle(kEraseUnlock2, 0x55);
        bus.SetAddress(addr);
        bus.Cycle(addr, kSectorErase);
        result = kFailure;
        for (int n = 0; n < kErasePolls; ++n) {
            HwFunc.DelayMs(100);
            if (bus.ReadUnder(kCtlRead, kCtlWrite) & 0x80) {
                result = kSuccess;
                break;
            }
        }
        const std::int64_t size = SectorSizeAt(addr);
        if (size <= 0) break;  // the end of the layout
        addr += static_cast<std::uint32_t>(size);
    }
    if (result != kSuccess) OpState.CurAddr = addr;
    bus.Gate(kGateAllOff);
    if (!ErasesWithoutVpp()) power.VppOff();
    return result;
}

std::uint32_t SectorAddress(std::uint32_t entry) { return entry << 12; }

// One read under the read value: bit 0 as wanted.
bool ReadsBit(int bit) { return (Bus().ReadUnder(kCtlRead, kCtlWrite) & 1) == bit; }

int RdSectorProt_396(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    count = std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())});
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.Gate(kGateWork);
    bus.Control(kCtlWrite);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t sector = SectorAddress(sectors[static_cast<std::size_t>(i)]);
        bus.SetAddress(sector);
        bus.Command(kUnlock1, kUnlock2, kAutoselect);
        bus.SetAddress(sector + 2);
        flags[static_cast<std::size_t>(i)] = bus.ReadUnder(kCtlRead, kCtlWrite) & 1;
        bus.Cycle(0, kReset);
    }
    return kSuccess;
}

struct Sectors {
    std::span<const std::uint8_t> flags;
    std::span<const std::uint32_t> starts;
    int count;
    std::uint32_t At(int i) const { return SectorAddress(starts[static_cast<std::size_t>(i)]); }
};

// 12 V on RESET#: 60h, a wait, 40h at the sector's address A1, verified protected.
int ProtectSectors(PowerScope& power, const Sectors& sec, bool selectedOnly) {
    const JedecLatch& bus = Bus();
    bus.Gate(kGateWork);
    bus.Control(kCtlWrite);
    power.PinHigh(kResetPin);
    bus.Write(kRegData, kProtectSetup);
    int result = kSuccess;
    for (int i = 0; i < sec.count && result == kSuccess; ++i) {
        if (selectedOnly && sec.flags[static_cast<std::size_t>(i)] != 1) continue;
        const std::uint32_t sector = sec.At(i);
        bus.SetAddress(sector);
        bool ok = false;
        for (int attempt = 0; attempt < kProtectTries && !ok; ++attempt) {
            bus.Cycle(sector + 2, kProtectSetup);
            HwFunc.Delay(100);
            bus.Cycle(sector + 2, kProtectVerify);
            ok = ReadsBit(1);
        }
        if (!ok) result = kFailure;
    }
    bus.Write(kRegData, kReset);
    bus.Gate(kGateAllOff);
    power.PinOff(kResetPin);
    return result;
}

int UnprotectChip(PowerScope& power, const Sectors& sec) {
    const JedecLatch& bus = Bus();
    bus.Gate(kGateWork);
    bus.Control(kCtlWrite);
    power.PinHigh(kResetPin);
    bus.Write(kRegData, kProtectSetup);
    int next = 0;
    std::uint32_t pulseAt = 0;
    int result = kFailure;
    for (int attempt = 0; attempt < kUnprotectTries; ++attempt) {
        bus.Cycle(pulseAt + 0x42, kProtectSetup);
        HwFunc.DelayMs(15);
        for (; next < sec.count; ++next) {
            const std::uint32_t sector = sec.At(next);
            bus.SetAddress(sector);
            bus.Cycle(sector + 0x42, kProtectVerify);
            HwFunc.Delay(10);
            if (!ReadsBit(0)) break;
        }
        if (next >= sec.count) {
            result = kSuccess;
            break;
        }
        pulseAt = sec.At(next);
    }
    bus.Write(kRegData, kReset);
    bus.Gate(kGateAllOff);
    power.PinOff(kResetPin);
    return result;
}

// Supply channels 1 and 2 at the protection level for the write, 0 afterwards.
class ProtectionLevel {
public:
    explicit ProtectionLevel(int level) {
        HwFunc.SetLevel(1, level);
        HwFunc.SetLevel(2, level);
    }
    ~ProtectionLevel() {
        HwFunc.SetLevel(1, 0);
        HwFunc.SetLevel(2, 0);
    }
    ProtectionLevel(const ProtectionLevel&) = delete;
    ProtectionLevel& operator=(const ProtectionLevel&) = delete;
};

int PgmSectorProt_396(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    const Sectors sec{flags, sectors,
                      std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())})};
    PowerScope power(Bus());
    PowerUp(power, 1);
    ProtectionLevel level(pg.Vpp / 10);
    if (ProtectSectors(power, sec, false) != kSuccess) return kFailure;
    if (UnprotectChip(power, sec) != kSuccess) return kFailure;
    return ProtectSectors(power, sec, true);
}

int Option() { return ShowDevOptionOf(kAlgo); }

}  // namespace

latch::SectorProtRoutines JedecPageFlashProtRoutines() {
    return {{"RdSectorProt_396", RdSectorProt_396}, {"PgmSectorProt_396", PgmSectorProt_396}};
}

void RegisterJedecPageFlash() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdFlash16_396;
    r.Read = RdFlash16_396;
    r.Program = PgmFlash16_396;
    r.Erase = EraFlash16_396;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
