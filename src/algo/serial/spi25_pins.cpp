// 25-series SPI memories driven pin by pin (parallel-port records 57 and 441):
// SPI EEPROMs with 9-bit or 16-bit addresses and a watchdog (57) and SPI flash
// with 3-byte addresses (441). Bits go out most significant first on SI with
// a clock pulse each; the chip's output is sampled on SO before each clock.
// On the USB models the samples are queued and decoded after the frame.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "algo/serial/spi25.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/flash_reg_images.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr std::uint32_t kPolls = 2000;
constexpr std::uint32_t kPollDelay = 100;

struct PinMap {
    int record, pins;
    int cs, so, wp, si, sck, hold;  // hold 0: none
};
constexpr PinMap kPinMaps[] = {
    {57, 8, 21, 22, 23, 25, 26, 0},
    {57, 14, 18, 19, 23, 25, 26, 0},
    {441, 8, 21, 22, 23, 25, 26, 27},
    {441, 20, 15, 16, 23, 25, 26, 33},
};

// The pin-level port of one record.
class PinPort final : public FlashPort {
public:
    int record = 57;

    int Open(int op) override {
        map_ = nullptr;
        const int pins = PinInfo(CurDev.PinStyle).PinCount;
        for (const PinMap& m : kPinMaps)
            if (m.record == record && m.pins == pins) map_ = &m;
        if (!map_) {
            // Nothing is switched on for a package without a pin map.
            DbgPrintf("Wrong setting!");
            LogPrintf("Wrong setting!");
            return kFailure;
        }
        failed_ = false;
        OpState.VCCP = op == kSfProgram || op == kSfErase ? pg.Vccp / 10 : OpState.VCCV;
        OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        if (!LptDirect) {
            USB_Func.VfyPage = std::max(pg.Page, 1);
            USB_Func.PgmPage = std::max(pg.Page, 1);
        }
        HwFunc.SetPull(record == 57 ? 0 : 2, OpState.VCCP);
        for (int p = 1; p <= 48; ++p) HwFunc.SetPin(p, kFloat);
        HwFunc.SetPin(map_->wp, kHigh);
        if (map_->hold) HwFunc.SetPin(map_->hold, kHigh);
        HwFunc.SetPin(map_->cs, kHigh);
        HwFunc.SetPin(map_->sck, kLow);
        HwFunc.SetPin(map_->si, kLow);
        HwFunc.GndOnOff(1);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(100);
        open_ = true;
        return kSuccess;
    }

    void Close() override {
        if (!open_) return;
        open_ = false;
        HwFunc.SetPin(map_->cs, kHigh);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        HwFunc.Reset();
    }

    int Transfer(const SpiFrame& f) override {
        if (failed_ || !open_) return kFailure;
        HwFunc.SetPin(map_->cs, kLow);
        Out(f.cmd);
        for (int i = f.addrBytes - 1; i >= 0; --i) Out(static_cast<std::uint8_t>(f.addr >> (8 * i)));
        for (std::uint8_t b : f.out) Out(b);
        const int r = In(f.in);
        HwFunc.SetPin(map_->cs, kHigh);
        if (r != kSuccess) failed_ = true;
        return r;
    }

    // CS low, one 0x05, then a status byte after every 100-unit delay until
    // bit 0 is clear.
    int WaitReady(std::uint32_t count, bool) override {
        if (failed_ || !open_) return kWaitTimeout;
        HwFunc.SetPin(map_->cs, kLow);
        Out(kSpiReadStatus);
        int r = kWaitTimeout;
        for (std::uint32_t i = 0; i < count && r == kWaitTimeout; ++i) {
            HwFunc.Delay(kPollDelay);
            std::array<std::uint8_t, 1> st{};
            if (In(st) != kSuccess) {
                failed_ = true;
                break;
            }
            if ((st[0] & kStatusBusy) == 0) r = kWaitReady;
        }
        HwFunc.SetPin(map_->cs, kHigh);
        return r;
    }

    std::uint32_t BlockSize() const override { return static_cast<std::uint32_t>(std::max(pg.Page, 1)); }

private:
    void Clock() {
        HwFunc.DelayQ(2);
        HwFunc.SetPin(map_->sck, kHigh);
        HwFunc.DelayQ(2);
        HwFunc.SetPin(map_->sck, kLow);
    }
    void Out(std::uint8_t b) {
        for (int bit = 7; bit >= 0; --bit) {
            HwFunc.SetPin(map_->si, (b >> bit) & 1);
            Clock();
        }
    }
    // SO sampled before each clock: at once on the parallel-port models,
    // queued and decoded after one execute on the USB models.
    int In(std::span<std::uint8_t> in) {
        if (in.empty()) return kSuccess;
        std::vector<int> direct;
        for (std::size_t i = 0; i < in.size() * 8; ++i) {
            const int level = HwFunc.RdPin(map_->so);
            if (LptDirect) direct.push_back(level);
            Clock();
        }
        if (!LptDirect && UsbExecute() != 1) return kFailure;
        for (std::size_t i = 0; i < in.size(); ++i) {
            std::uint8_t v = 0;
            for (int k = 0; k < 8; ++k) {
                const int level = LptDirect ? direct[i * 8 + static_cast<std::size_t>(k)] : HwFunc.GetPin(map_->so);
                v = static_cast<std::uint8_t>(v << 1 | (level & 1));
            }
            in[i] = v;
        }
        return kSuccess;
    }

    const PinMap* map_ = nullptr;
    bool open_ = false;
    bool failed_ = false;
};

PinPort ThePins;
FlashPort* TestPins = nullptr;
FlashPort& Pins() { return TestPins ? *TestPins : ThePins; }

template <typename Fn>
int WithPins(int record, int op, Fn&& work) {
    ThePins.record = record;
    struct Down {
        ~Down() { Pins().Close(); }
    } down;
    if (Pins().Open(op) != kSuccess) return kFailure;
    return work();
}

int WriteEnable() { return SendCmd(Pins(), kSpiWriteEnable); }

// Write enable, 0x01 and the value, then the polling.
int StatusWrite(std::uint8_t v, std::uint32_t settleMs) {
    const std::array<std::uint8_t, 1> b{v};
    SpiFrame f;
    f.cmd = kSpiWriteStatus;
    f.out = b;
    if (WriteEnable() != kSuccess || Pins().Transfer(f) != kSuccess) return kFailure;
    if (settleMs) HwFunc.DelayMs(settleMs);
    return Pins().WaitReady(kPolls, false) == kWaitReady ? kSuccess : kFailure;
}

int ReadStatus() { return ReadReg(Pins(), kSpiReadStatus); }

// --- Record 57: SPI EEPROM -----------------------------------------------------

// With SubAlgo 0 the part has 9 address bits: bit 8 goes into the command
// (0x03 / 0x0B, 0x02 / 0x0A) and one address byte follows.
void Shape57(SpiFrame& f) {
    if (SubAlgo != 0) {
        f.addrBytes = 2;
        return;
    }
    f.addrBytes = 1;
    f.cmd = static_cast<std::uint8_t>(f.cmd | ((f.addr >> 8) & 1) << 3);
    f.addr &= 0xFF;
}

int Read_57(int type) {
    return WithPins(57, kSfRead, [type] {
        MainRead how;
        how.shape = Shape57;
        how.blockLimit = SubAlgo != 0 ? 0 : 0x100;
        return ReadMainArray(Pins(), how, type, ChipEnd);
    });
}

int Program_57() {
    return WithPins(57, kSfProgram, [] {
        MainProgram how;
        how.pageSize = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        how.waitTime = kPolls;
        how.skipBlank = false;
        how.shape = Shape57;
        return ProgramMainArray(Pins(), how, ChipEnd);
    });
}

int RdStatus25xxx_57() {
    return WithPins(57, kSfRead, [] {
        const int v = ReadStatus();
        if (v < 0) return kFailure;
        LogPrintf(" Status Register : %02x", v);
        Sfr57Level = v >> 2 & 3;
        Sfr57Watchdog = v >> 4 & 3;
        Sfr57Wpen = v >> 7 & 1;
        return kSuccess;
    });
}

int PgmStatus25xxx_57() {
    return WithPins(57, kSfProgram, [] {
        return StatusWrite(static_cast<std::uint8_t>(Sfr57Level << 2 | Sfr57Watchdog << 4 | Sfr57Wpen << 7), 0);
    });
}

// --- Record 441: 3-byte-address SPI flash ----------------------------------------

int ReadId_441() {
    return WithPins(441, kSfRead, [] {
        std::array<std::uint8_t, 4> b{};
        const int r = ReadBytes(Pins(), 0x15, b);
        IdRd = b[2];
        IdRd2 = b[3];
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return r == kSuccess ? kSuccess : kFailure;
    });
}

int Read_441(int type) {
    return WithPins(441, kSfRead, [type] {
        MainRead how;
        return ReadMainArray(Pins(), how, type, ChipEnd);
    });
}

int Program_441() {
    return WithPins(441, kSfProgram, [] {
        if (StatusWrite(0, 0) != kSuccess) return kFailure;
        MainProgram how;
        how.pageSize = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        how.waitTime = kPolls;
        how.skipBlank = false;
        return ProgramMainArray(Pins(), how, ChipEnd);
    });
}

int Erase_441() {
    return WithPins(441, kSfErase, [] {
        if (StatusWrite(0, 0) != kSuccess || WriteEnable() != kSuccess || SendCmd(Pins(), kSpiChipErase) != kSuccess)
            return kFailure;
        return Pins().WaitReady(kPolls, false) == kWaitReady ? kSuccess : kFailure;
    });
}

int RdStatus25xxx_441() {
    return WithPins(441, kSfRead, [] {
        const int v = ReadStatus();
        if (v < 0) return kFailure;
        LogPrintf(" Status Register : %02x", v);
        if (SubAlgo1 == 0 || SubAlgo1 == 1) {
            sv25xxxProtLevel.Set(static_cast<std::uint8_t>(v >> 2 & 3));
            sv25xxxProtBit.Set(static_cast<std::uint8_t>(v >> 7 & 1));
        }
        return kSuccess;
    });
}

int PgmStatus25xxx_441() {
    if (SubAlgo1 != 0 && SubAlgo1 != 1) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    return WithPins(441, kSfProgram, [] {
        int v = sv25xxxProtLevel.Get() << 2;
        if (SubAlgo1 == 1) v |= sv25xxxProtBit.Get() << 7;
        return StatusWrite(static_cast<std::uint8_t>(v), 10);
    });
}

int Svc25xxxOption(int algo) { return ShowDevOptionOf(algo); }

}  // namespace

AlgoRecord Spi25EepromPinRecord() {
    AlgoRecord r;
    r.Read = Read_57;
    r.Program = Program_57;
    r.Option = [] { return Svc25xxxOption(57); };
    return r;
}

AlgoRecord Spi25FlashPinRecord() {
    AlgoRecord r;
    r.ReadId = ReadId_441;
    r.Read = Read_441;
    r.Program = Program_441;
    r.Erase = Erase_441;
    r.Security = PgmStatus25xxx_441;
    r.Option = [] { return Svc25xxxOption(441); };
    return r;
}

void Register25xxxPinRoutines(std::map<std::string, std::function<int()>>& routines) {
    routines["RdStatus25xxx_57"] = RdStatus25xxx_57;
    routines["PgmStatus25xxx_57"] = PgmStatus25xxx_57;
    routines["RdStatus25xxx_441"] = RdStatus25xxx_441;
    routines["PgmStatus25xxx_441"] = PgmStatus25xxx_441;
}

void Use25xxxPinPort(FlashPort* port) { TestPins = port; }

}  // namespace fennick
