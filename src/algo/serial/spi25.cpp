#include "algo/serial/spi25.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "algo/serial/serial_flash.h"
#include "algo/serial/shift_port.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/flash_reg_images.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/usb/usb_queue.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

// Programmer registers of the serial logic.
constexpr int kRegData = 1;     // one bit a write; a byte in parallel mode
constexpr int kRegSelect = 3;   // two active-low chip selects
constexpr int kRegScheme = 14;  // socket scheme
constexpr int kSelect = 0xFC;   // commands and reads
constexpr int kRelease = 0xFD;
constexpr int kSelectPgm = 0xFE;  // program frames; the lower die
constexpr int kSelectUpper = 0xFD;
constexpr int kReleaseBoth = 0xFF;
constexpr int kSamplesPerByte = 16;
constexpr int kPollCell = 0xE402;

// Commands of the family beyond the common set.
constexpr std::uint8_t kCmdEnterParallel = 0x55;
constexpr std::uint8_t kCmdSstUnlock = 0x50;
constexpr std::uint8_t kCmdAaiWord = 0xAD;
constexpr std::uint8_t kCmdAaiByte = 0xAF;
constexpr std::uint8_t kCmdFlagStatus = 0x70;
constexpr std::uint8_t kCmdPageErase = 0x42;
constexpr std::uint8_t kCmdChipErase62 = 0x62;
constexpr std::uint8_t kCmdMxUnprotect = 0x3C;
constexpr std::uint8_t kCmdReadConfig = 0x35;
constexpr std::uint8_t kCmdReadConfig16 = 0xB5;
constexpr std::uint8_t kCmdWriteConfig16 = 0xB1;
constexpr std::uint8_t kCmdWinbondSecRead = 0x48;
constexpr std::uint8_t kCmdSecProgram = 0x42;
constexpr std::uint8_t kCmdSecErase = 0x44;
constexpr std::uint8_t kCmdSpansionOtpRead = 0x4B;
constexpr std::uint8_t kCmdMxEnterOtp = 0xB1;
constexpr std::uint8_t kCmdMxExitOtp = 0xC1;

// Polling budgets (status reads).
constexpr std::uint32_t kPollPageUsb = 100, kPollPageLpt = 500;
constexpr std::uint32_t kPollBlockUsb = 2000, kPollBlockLpt = 10000;
constexpr std::uint32_t kPollBootUsb = 1000, kPollBootLpt = 5000;
constexpr std::uint32_t kPollChipSmall = 20000;
constexpr std::uint32_t kPollChipLarge = 200000;
constexpr std::uint32_t kBlock64K = 0x10000;

// Maker rows of the catalogue that choose a variant.
constexpr int kMfgUnlockFirst = 27;  // status register cleared before program and erase
constexpr int kMfgSpansion = 100;
constexpr int kMfgBlock49 = 49;  // block erase by sub-algorithm, size or flag
constexpr int kMfgLevel86 = 86;  // one-byte device id, its own protection levels
constexpr int kMfgIdAB = 1;      // id through 0xAB then 0x90
constexpr int kMfgEsmt = 122;
constexpr int kMfgLowRead80 = 80;  // read at 2.7 V on model 5

FlashPort* TestPort = nullptr;
Port25xxx ThePort;
ShifterPort TheShifter;
Flags25 F;
// The entries of the parallel-port table run: the byte shifter of the serial
// logic, the longer polling budgets, and none of the 4-byte, parallel,
// two-die, OTP, flag-status or gang-child variants.
bool Classic = false;

// The programmers with the byte engine take the frames through `spi`; the
// others have the chip's lines on the serial registers, the parallel-port
// models on the byte shifter.
FlashPort& Port() {
    if (TestPort) return *TestPort;
    if (Classic) return TheShifter;
    return HwBusEngine ? SpiPort() : ThePort;
}
int Maker() { return CurMfgNo; }
std::uint32_t PollPage() { return Classic ? kPollPageLpt : kPollPageUsb; }
std::uint32_t PollBlock() { return Classic ? kPollBlockLpt : kPollBlockUsb; }
std::uint32_t PollBoot() { return Classic ? kPollBootLpt : kPollBootUsb; }
bool NameBegins(const char* p) { return CurDevName.rfind(p, 0) == 0; }
bool NameIn(std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [](const char* n) { return CurDevName == n; });
}
bool MakerIn(std::initializer_list<int> makers) {
    return std::find(makers.begin(), makers.end(), Maker()) != makers.end();
}
int PackagePins() { return PinInfo(CurDev.PinStyle).PinCount; }
bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Parts in 16-pin packages that keep the data bit in bit 0 of the samples and
// take socket scheme 5 over the serial lines.
bool Scheme5Part() {
    return NameIn({"MX25L12835FM", "MX25L12873FM", "MX25L51245GM", "MX66L1G45GM", "S25FL128S-MF", "S25FL256S-MF"});
}

// --- Variant ---------------------------------------------------------------

}  // namespace

Flags25 Decide25xxx() {
    Flags25 f;
    const std::uint32_t dev = CurDev.DevFlags;
    f.addr3 = (dev & (1u << 8)) != 0 || CurDev.Size > 0x1FFFF;
    f.multiAddr = (SubAlgo & 1) != 0;
    f.statusStream = (SubAlgo & 2) != 0;
    f.sst = (SubAlgo & 4) != 0;
    f.scheme2 = (SubAlgo & 8) != 0;
    f.blockErase = (dev & (1u << 9)) != 0;
    f.scheme3 = (dev & (1u << 10)) != 0;
    f.statusUnlock = (dev & (1u << 11)) != 0;
    f.enter4B = (dev & (1u << 12)) != 0;
    f.read13 = (dev & (1u << 13)) != 0;
    f.cmd4B = (dev & (1u << 14)) != 0;
    f.otpAtEnd = (dev & (1u << 15)) != 0;
    f.twoDies = (dev & (1u << 5)) != 0;
    f.flagStatus = (dev & (1u << 4)) != 0;
    f.atmelUnlock = Maker() == kMfgUnlockFirst;
    f.is25AA1024 = NameBegins("25AA1024");
    f.isSst25vf064c = NameBegins("SST25VF064C");
    f.isSst25wf = NameIn({"SST25WF020A", "SST25WF040B", "SST25PF040C", "SST25WF080B"});
    f.isMx12805 = CurDevName == "MX25L12805NM" && SubAlgo1 == 25;

    const int pins = PackagePins();
    if (pg.MfgId == 0xC2 && pg.DevId >= 20 && pg.DevId <= 22 && pins != 8 &&
        !NameIn({"MX25L1605D", "MX25L1605A", "MX25L3206EP", "MX25L3205D", "MX25L6445D", "MX25L6445EM", "MX25L6405D",
                 "MX25L3255D", "MX25L3255E", "MX25L25635FZ2", "MX25L6406EM"}))
        f.parallel = true;
    if (Maker() == kMfgSpansion && pg.DevId == 23 && pins == 16 && CurDevName.find("S25FL129") == std::string::npos)
        f.parallel = true;
    if (CurOp == 8 || OpType == 6) f.parallel = false;

    if (pins == 8) {
        f.schNo = f.scheme2 ? 2 : f.scheme3 ? 3 : 0;
        if (CurDev.AdtNo == 74) f.schNo = 4;
    } else if (NameIn({"MX25L25635EM", "MX25L12845EM"})) {
        f.schNo = 1;
    } else if ((pins == 16 && Scheme5Part()) || CurDevName == "MX25L25635EM(Serial)" || f.twoDies) {
        f.schNo = 5;
        f.parallel = false;
    } else {
        f.schNo = NameBegins("MX25L3237D") ? 5 : 1;
        f.parallel = false;
    }
    return f;
}

std::uint32_t OtpBytes25xxx() {
    if (NameIn({"W25Q32FVZPIG", "W25Q32JVZPIQ"})) return 768;
    if (CurDevName == "MX25L3206EZN") return 64;
    if (CurDevName == "S25FL032P0XMFI00") return 512;
    return 0;
}

// --- Transport ---------------------------------------------------------------

int Port25xxx::Open(int op) {
    failed_ = false;
    block_ = std::max<std::uint32_t>(block, 1);
    OpState.VCCP = level;
    HwFunc.SetPull(2, level);
    // Power-up of the serial logic.
    OpState.AddrMod = CurDev.Size > 0x100000 ? 4096 : std::max<std::uint32_t>(CurDev.Size >> 7, 1);
    HwFunc.WrReg(11, 5);
    if (UsbPokeXdata(0xE402, 25) != 1 || UsbPokeXdata(0xE425, 25) != 1) failed_ = true;
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(3, 255);
    HwFunc.WrReg(4, 46);
    HwFunc.VccOnOff(1, level);
    HwFunc.WrReg(4, 47);
    HwFunc.WrReg(5, 54);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(5, 55);
    HwFunc.WrReg(3, 254);
    HwFunc.DelayMs(1);
    HwFunc.WrReg(kRegScheme, schNo);
    if (UsbPokeXdata(kPollCell, parallel ? 30 : 10) != 1) failed_ = true;
    open_ = true;
    (void)op;
    return failed_ ? kFailure : kSuccess;
}

void Port25xxx::Close() {
    if (!open_) return;
    open_ = false;
    HwFunc.WrReg(3, 31);
    HwFunc.WrReg(4, 46);
    HwFunc.WrReg(5, 52);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

void Port25xxx::Byte(std::uint8_t b) {
    if (parallel) {
        HwFunc.WrReg(kRegData, b);
        return;
    }
    for (int bit = 7; bit >= 0; --bit) HwFunc.WrReg(kRegData, (b >> bit) & 1);
}

int Port25xxx::ReadInto(std::span<std::uint8_t> in) {
    const int n = static_cast<int>(in.size());
    if (n == 0) return kSuccess;
    if (parallel) {
        // One 16-bit sample a byte: the data are its low byte.
        if (USB_RdRom(2 * n) != 1) return kFailure;
        for (int i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(UsbRbWord(i));
        return kSuccess;
    }
    if (USB_RdRom(kSamplesPerByte * n) != 1) return kFailure;
    const auto data = UsbRbData();
    if (data.size() < static_cast<std::size_t>(kSamplesPerByte * n)) return kFailure;
    const std::uint8_t mask = sampleBit7 ? 0x80 : 0x01;
    for (int i = 0; i < n; ++i) {
        std::uint8_t v = 0;
        // Data bit k (most significant first) is in sample 2k of the byte's sixteen.
        for (int k = 0; k < 8; ++k)
            if (data[static_cast<std::size_t>(kSamplesPerByte * i + 2 * k)] & mask)
                v |= static_cast<std::uint8_t>(0x80 >> k);
        in[static_cast<std::size_t>(i)] = v;
    }
    return kSuccess;
}

int Port25xxx::Transfer(const SpiFrame& f) {
    if (failed_ || !open_) return kFailure;
    const int select = f.die == 1 ? kSelectPgm : f.die == 2 ? kSelectUpper : f.program ? kSelectPgm : kSelect;
    const int release = f.die != 0 ? kReleaseBoth : kRelease;
    const bool single = f.addrBytes == 0 && f.dummyBytes == 0 && f.out.empty() && f.in.empty();
    if (single) HwFunc.Delay(1);
    HwFunc.WrReg(kRegSelect, select);
    Byte(f.cmd);
    for (int i = f.addrBytes - 1; i >= 0; --i) Byte(static_cast<std::uint8_t>(f.addr >> (8 * i)));
    for (int i = 0; i < f.dummyBytes; ++i) Byte(0);
    for (std::uint8_t b : f.out) {
        Byte(b);
        if (f.byteDelayUs != 0) HwFunc.DelayUs(f.byteDelayUs);
    }
    if (ReadInto(f.in) != kSuccess) failed_ = true;
    HwFunc.WrReg(kRegSelect, release);
    if (single) HwFunc.Delay(1);
    if (f.in.empty() && UsbQueueLen > 0x7000 && UsbFlush() != 1) failed_ = true;
    return failed_ ? kFailure : kSuccess;
}

int Port25xxx::WaitReady(std::uint32_t count, bool progress) {
    if (SubAlgo1 == 99) {  // parts without a usable busy bit: a fixed wait
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return kWaitReady;
    }
    const bool slowPoll = CurDevName == "S25FL127S";
    if (statusStream && !failed_ && open_) {
        // One 0x05, then the status read continuously in the same frame.
        HwFunc.WrReg(kRegSelect, kSelect);
        Byte(kSpiReadStatus);
        int r = kWaitTimeout;
        for (std::uint32_t i = 0; i < count && r == kWaitTimeout; ++i) {
            std::array<std::uint8_t, 1> st{};
            if (ReadInto(st) != kSuccess) {
                failed_ = true;
                break;
            }
            if ((st[0] & kStatusBusy) == 0) r = kWaitReady;
            else if (progress) {
                HwFunc.DelayMs(1);
                if (i % std::max<std::uint32_t>(count / 100, 1) == 0 &&
                    ShowProgressAt(0, static_cast<int>(std::min<std::uint64_t>(95, i * 100ull / count))) == kUserBreak)
                    r = kWaitBreak;
            }
        }
        HwFunc.WrReg(kRegSelect, kRelease);
        return r;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 1> st{};
        if (ReadBytes(*this, kSpiReadStatus, st) != kSuccess) return kWaitTimeout;
        if ((st[0] & kStatusBusy) == 0) return kWaitReady;
        if (slowPoll) HwFunc.Delay(450);
        if (progress) {
            HwFunc.DelayMs(1);
            if (i % std::max<std::uint32_t>(count / 100, 1) == 0 &&
                ShowProgressAt(0, static_cast<int>(std::min<std::uint64_t>(95, i * 100ull / count))) == kUserBreak)
                return kWaitBreak;
        }
    }
    return kWaitTimeout;
}

namespace {

// --- Set-up ------------------------------------------------------------------

int AddrBytes() {
    if (F.cmd4B || F.enter4B) return 4;
    if (F.addr3) return 3;
    return F.multiAddr ? 2 : 1;
}

// 9-bit parts carry address bit 8 in bit 3 of the command.
void NineBit(SpiFrame& f) {
    if (!F.multiAddr && !F.addr3 && !F.cmd4B && !F.enter4B && f.addrBytes == 1) {
        f.cmd = static_cast<std::uint8_t>(f.cmd | ((f.addr >> 8) & 1) << 3);
        f.addr &= 0xFF;
    }
}

// The two-die parts: each half is its own die.
void DieOf(SpiFrame& f) {
    if (!F.twoDies) return;
    const std::uint32_t half = CurDev.Size / 2;
    f.die = f.addr >= half ? 2 : 1;
    if (f.addr >= half) f.addr -= half;
}

int Level(int op) {
    if (Classic) return op == kSfProgram || op == kSfErase ? pg.Vccp / 10 : OpState.VCCV;
    if (op == kSfProgram || op == kSfErase) {
        int v = pg.Vccp / 10;
        if (pg.MfgId == 1 && pg.DevId == 533) v -= 1;
        return v;
    }
    int v = F.parallel && HwModel != 4 ? 27 : OpState.VCCV;
    if (HwModel == 5 && Maker() == kMfgLowRead80 && v >= 27 && v <= 33) v = 27;
    if (In(static_cast<int>(CurDev.AdtNo), {518, 520, 522, 526, 529})) v = 33;
    return v;
}

int Prepare(int op) {
    F = Decide25xxx();
    if (Classic) {
        F.enter4B = F.cmd4B = F.read13 = F.parallel = F.twoDies = F.otpAtEnd = F.flagStatus = false;
        F.is25AA1024 = F.isSst25vf064c = F.isSst25wf = F.isMx12805 = false;
        TheShifter.profile = ShifterProfile{};
        TheShifter.level = Level(op);
        TheShifter.block = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        TheShifter.streaming = F.statusStream;
        return Port().Open(op);
    }
    ThePort.level = 0;
    const int level = Level(op);
    ThePort.level = level;
    ThePort.parallel = F.parallel;
    ThePort.schNo = F.schNo;
    ThePort.statusStream = F.statusStream;
    ThePort.sampleBit7 = PackagePins() == 16 && !Scheme5Part() && !F.twoDies &&
                         !NameIn({"MX25L3237D", "MX25L12845EM", "MX25L25635EM(Serial)"});
    const std::uint32_t block = op == kSfProgram || op == kSfErase ? static_cast<std::uint32_t>(std::max(pg.Page, 1))
                                : F.parallel                       ? 0x4000
                                                                   : 1024;
    ThePort.block = block;
    DbgPrintf("Init() ParallelMode:%d SchNo:%d", F.parallel ? 1 : 0, F.schNo);
    DbgPrintf("Type:%d TypeSST: %d", SubAlgo, F.sst ? 1 : 0);
    DbgPrintf("TypeSST25VF064C: %d, Type25AA1024: %d ", F.isSst25vf064c ? 1 : 0, F.is25AA1024 ? 1 : 0);
    DbgPrintf("TypeEn4B:%d", F.enter4B ? 1 : 0);
    DbgPrintf("TypeSP4B:%d", F.cmd4B ? 1 : 0);
    DbgPrintf("Page:%d pg.Page:%d", static_cast<int>(block), pg.Page);
    FlashPort& port = Port();
    if (port.Open(op) != kSuccess) return kFailure;
    if (F.enter4B && (SendCmd(port, kSpiWriteEnable) != kSuccess || SendCmd(port, kSpiEnter4B) != kSuccess))
        return kFailure;
    if (F.parallel && SendCmd(port, kCmdEnterParallel) != kSuccess) return kFailure;
    return kSuccess;
}

int Poll(std::uint32_t count, int die = 0) {
    FlashPort& port = Port();
    if (die == 0) {
        const int r = port.WaitReady(count, false);
        return r == kWaitReady ? kSuccess : kFailure;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 1> st{};
        SpiFrame f;
        f.cmd = kSpiReadStatus;
        f.in = st;
        f.die = die;
        if (port.Transfer(f) != kSuccess) return kFailure;
        if ((st[0] & kStatusBusy) == 0) return kSuccess;
    }
    return kFailure;
}

int Cmd(std::uint8_t cmd, int die = 0) {
    SpiFrame f;
    f.cmd = cmd;
    f.die = die;
    return Port().Transfer(f);
}

int CmdBytes(std::uint8_t cmd, std::initializer_list<std::uint8_t> bytes, int die = 0) {
    const std::vector<std::uint8_t> b(bytes);
    SpiFrame f;
    f.cmd = cmd;
    f.out = b;
    f.die = die;
    return Port().Transfer(f);
}

// Write enable, 0x01 and the bytes, 10 ms, then polling.
int WriteStatus(std::initializer_list<std::uint8_t> bytes, int die = 0) {
    if (Cmd(kSpiWriteEnable, die) != kSuccess || CmdBytes(kSpiWriteStatus, bytes, die) != kSuccess) return kFailure;
    HwFunc.DelayMs(10);
    return Poll(PollPage(), die);
}

int Unlock() {
    if (F.sst) return Cmd(kCmdSstUnlock) == kSuccess ? CmdBytes(kSpiWriteStatus, {0}) : kFailure;
    if (F.twoDies) {
        for (int die : {1, 2}) {
            if (Cmd(kSpiWriteEnable, die) != kSuccess || CmdBytes(kSpiWriteStatus, {0}, die) != kSuccess)
                return kFailure;
            HwFunc.DelayMs(100);
        }
        return kSuccess;
    }
    if (F.atmelUnlock || F.statusUnlock)
        return Cmd(kSpiWriteEnable) == kSuccess ? CmdBytes(kSpiWriteStatus, {0}) : kFailure;
    return kSuccess;
}

void VppOnOff(int on) {
    if (pg.Vpp == 0) return;
    if (on) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.WrReg(5, 23);
    } else {
        HwFunc.WrReg(5, 55);
        HwFunc.VppOnOff(0, 0);
    }
    HwFunc.Delay(100);
}

// --- Main array and OTP --------------------------------------------------------

std::uint32_t MainLast() {
    const std::uint32_t otp = F.otpAtEnd ? OtpBytes25xxx() : 0;
    return ChipEnd >= otp ? ChipEnd - otp : 0;
}

std::uint8_t ReadCmd() { return F.cmd4B || F.read13 ? kSpiRead4B : kSpiRead; }

int ReadMain(int type) {
    MainRead how;
    how.cmd = ReadCmd();
    how.addrBytes = F.isSst25vf064c ? 3 : AddrBytes();
    if (!F.multiAddr && !F.addr3) how.blockLimit = 0x100;  // one address byte: stay inside 256 bytes
    if (F.twoDies) how.blockLimit = std::max<std::uint32_t>(CurDev.Size / 2, 1);
    how.shape = [](SpiFrame& f) {
        NineBit(f);
        DieOf(f);
    };
    return ReadMainArray(Port(), how, type, MainLast());
}

// The OTP regions of the parts that keep them after the main array.
int OtpArea(int op, int type) {
    if (sv25xxxOtpAreas.Get() == 0) return kSuccess;
    const std::uint32_t n = OtpBytes25xxx();
    if (n == 0) return kSuccess;
    const std::uint32_t buf = CurDev.Size - n;
    FlashPort& port = Port();
    auto wait = [] { return Poll(PollPage()); };
    if (n == 768) {  // three Winbond security registers
        for (std::uint32_t r = 0; r < 3; ++r) {
            const std::uint32_t addr = 0x1000 * (r + 1);
            if (op == kSfProgram) {
                const auto bytes = ExtraBytes(buf + r * 256, 256);
                SpiFrame f;
                f.cmd = kCmdSecProgram;
                f.addrBytes = 3;
                f.addr = addr;
                f.out = bytes;
                f.program = true;
                if (Cmd(kSpiWriteEnable) != kSuccess || port.Transfer(f) != kSuccess || wait() != kSuccess)
                    return kFailure;
            } else {
                std::vector<std::uint8_t> data(256);
                SpiFrame f;
                f.cmd = kCmdWinbondSecRead;
                f.addrBytes = 3;
                f.addr = addr;
                f.dummyBytes = 1;
                f.in = data;
                if (port.Transfer(f) != kSuccess || CheckExtraBytes(buf + r * 256, data, type) != kSuccess)
                    return kFailure;
            }
        }
        return kSuccess;
    }
    if (n == 512) {  // Spansion OTP at 0x100-0x2FF
        if (op == kSfProgram) {
            const auto bytes = ExtraBytes(buf, 512);
            for (std::uint32_t i = 0; i < 512; ++i) {
                const std::array<std::uint8_t, 1> b{bytes[i]};
                SpiFrame f;
                f.cmd = kCmdSecProgram;
                f.addrBytes = 3;
                f.addr = 0x100 + i;
                f.out = b;
                if (Cmd(kSpiWriteEnable) != kSuccess || port.Transfer(f) != kSuccess || wait() != kSuccess)
                    return kFailure;
            }
            return kSuccess;
        }
        for (std::uint32_t step = 0; step < 2; ++step) {
            std::vector<std::uint8_t> data(256);
            SpiFrame f;
            f.cmd = kCmdSpansionOtpRead;
            f.addrBytes = 3;
            f.addr = 0x100 + step * 256;
            f.dummyBytes = 1;
            f.in = data;
            if (port.Transfer(f) != kSuccess || CheckExtraBytes(buf + step * 256, data, type) != kSuccess)
                return kFailure;
        }
        return kSuccess;
    }
    // Macronix secured OTP, 64 bytes behind enter/exit.
    if (Cmd(kCmdMxEnterOtp) != kSuccess) return kFailure;
    int r = kSuccess;
    if (op == kSfProgram) {
        const auto bytes = ExtraBytes(buf, 64);
        SpiFrame f;
        f.cmd = kSpiPageProgram;
        f.addrBytes = 3;
        f.out = bytes;
        f.program = true;
        r = Cmd(kSpiWriteEnable) == kSuccess && port.Transfer(f) == kSuccess ? wait() : kFailure;
    } else {
        std::vector<std::uint8_t> data(64);
        SpiFrame f;
        f.cmd = kSpiRead;
        f.addrBytes = 3;
        f.in = data;
        r = port.Transfer(f) == kSuccess ? CheckExtraBytes(buf, data, type) : kFailure;
    }
    if (Cmd(kCmdMxExitOtp) != kSuccess) return kFailure;
    return r;
}

bool SstWordIds() {
    if (Classic) return In(pg.DevId, {0x8D, 0x8E, 0x41, 0x4A, 1, 2, 3, 4}) || Maker() == kMfgEsmt;
    return In(pg.DevId, {0x8C, 0x8D, 0x8E, 0x41, 0x4A, 1, 2, 3, 4, 5});
}

void WaitTpwp() { HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0))); }

// Auto-address-increment programming: the address once, then the data a
// word (or a byte) a command.
int SendAai(std::uint32_t address, std::span<const std::uint8_t> bytes, bool word) {
    FlashPort& port = Port();
    if (Cmd(kSpiWriteEnable) != kSuccess) return kFailure;
    const std::size_t step = word ? 2 : 1;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        std::array<std::uint8_t, 2> d{bytes[i], i + 1 < bytes.size() ? bytes[i + 1] : std::uint8_t{0xFF}};
        SpiFrame f;
        f.cmd = word ? kCmdAaiWord : kCmdAaiByte;
        f.addrBytes = i == 0 ? 3 : 0;
        f.addr = address;
        f.out = std::span(d).first(step);
        f.program = true;
        if (port.Transfer(f) != kSuccess) return kFailure;
        WaitTpwp();
    }
    return Cmd(kSpiWriteDisable);
}

// Byte by byte with a wait after each, then write disable and polling.
int SendSst25wf(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (Cmd(kSpiWriteEnable) != kSuccess) return kFailure;
    SpiFrame f;
    f.cmd = kSpiPageProgram;
    f.addrBytes = 3;
    f.addr = address;
    f.out = bytes;
    f.program = true;
    f.byteDelayUs = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0));
    if (Port().Transfer(f) != kSuccess) return kFailure;
    if (Cmd(kSpiWriteDisable) != kSuccess) return kFailure;
    return Poll(PollPage());
}

int ProgramMain() {
    MainProgram how;
    how.cmd = F.cmd4B ? kSpiPageProgram4B : kSpiPageProgram;
    how.addrBytes = AddrBytes();
    how.pageSize = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    how.waitTime = PollPage();
    how.shape = [](SpiFrame& f) {
        NineBit(f);
        DieOf(f);
    };
    const bool fixedWait = !Classic && AutoMode != 0 && pg.Tpwp != 0;
    const bool esmtSst25wf = !Classic && Maker() == kMfgEsmt && NameBegins("F25D");
    if (F.sst && SstWordIds()) {
        how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) { return SendAai(a, b, true); };
    } else if (F.sst && Maker() != kMfgEsmt) {
        how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) { return SendAai(a, b, false); };
    } else if (F.sst && !esmtSst25wf) {
        how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) { return SendAai(a, b, true); };
    } else if (!Classic && (F.isSst25wf || esmtSst25wf)) {
        how.sendChunk = SendSst25wf;
    } else if (F.isSst25vf064c || F.flagStatus || fixedWait || F.twoDies) {
        how.sendChunk = [how, fixedWait](std::uint32_t a, std::span<const std::uint8_t> b) {
            if (F.isSst25vf064c && (Cmd(kCmdSstUnlock) != kSuccess || CmdBytes(kSpiWriteStatus, {0}) != kSuccess))
                return kFailure;
            SpiFrame f;
            f.cmd = how.cmd;
            f.addrBytes = how.addrBytes;
            f.addr = a;
            f.out = b;
            f.program = true;
            how.shape(f);
            if (Cmd(kSpiWriteEnable, f.die) != kSuccess || Port().Transfer(f) != kSuccess) return kFailure;
            if (F.flagStatus) {
                std::array<std::uint8_t, 1> st{};
                if (ReadBytes(Port(), kCmdFlagStatus, st) != kSuccess) return kFailure;
            }
            if (fixedWait) {
                WaitTpwp();
                return kSuccess;
            }
            return Poll(PollPage(), f.die);
        };
    }
    return ProgramMainArray(Port(), how, MainLast());
}

int OtpNotFound() {
    // The OTP-at-the-end flag on a part whose OTP region is unknown.
    return F.otpAtEnd && OtpBytes25xxx() == 0;
}

// --- Erase -----------------------------------------------------------------

struct BootRow {
    int count;
    std::array<std::uint16_t, 6> perGroup;
    std::array<std::uint16_t, 6> size256;  // sector size of each group, 256-byte units
};
// Boot-sector layouts by SubAlgo1 (rows 5 and 6 are those this family erases).
constexpr BootRow kBootSectors5{13, {7, 2, 2, 2, 0, 0}, {256, 48, 16, 64, 0, 0}};
constexpr BootRow kBootSectors6{13, {2, 2, 2, 7, 0, 0}, {64, 16, 48, 256, 0, 0}};

int EraseBlocks(std::uint32_t step, std::uint8_t cmd) {
    for (std::uint32_t a = 0; a < CurDev.Size; a += step) {
        const int e = RangeEvent(a, a + step - 1);
        if (e != kSuccess) return e;
        SpiFrame f;
        f.cmd = cmd;
        f.addrBytes = AddrBytes();
        f.addr = a;
        DieOf(f);
        if (Cmd(kSpiWriteEnable, f.die) != kSuccess || Port().Transfer(f) != kSuccess) return kFailure;
        if (Poll(PollBlock(), f.die) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int EraseBoot(const BootRow& row) {
    std::uint32_t a = 0;
    for (int g = 0; g < 6; ++g)
        for (int i = 0; i < row.perGroup[static_cast<std::size_t>(g)]; ++i) {
            SpiFrame f;
            f.cmd = kSpiBlockErase64K;
            f.addrBytes = AddrBytes();
            f.addr = a;
            if (Cmd(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess || Poll(PollBoot()) != kSuccess)
                return kFailure;
            a += static_cast<std::uint32_t>(row.size256[static_cast<std::size_t>(g)]) * 256;
        }
    return kSuccess;
}

int ChipErase() {
    if (!F.sst && WriteStatus({0}) != kSuccess) return kFailure;
    if (Unlock() != kSuccess) return kFailure;
    const std::uint8_t cmd = F.sst ? kSpiChipEraseAlt : NameBegins("AT25F") ? kCmdChipErase62 : kSpiChipErase;
    if (Cmd(kSpiWriteEnable) != kSuccess || Cmd(cmd) != kSuccess) return kFailure;
    const int r = Port().WaitReady(CurDev.Size >= 0x40000 ? kPollChipLarge : kPollChipSmall, true);
    return r == kWaitReady ? kSuccess : r == kWaitBreak ? kUserBreak : kFailure;
}

// --- Status register by SubAlgo1 -------------------------------------------

constexpr std::array<std::uint8_t, 7> kLevels41{0x00, 0x20, 0x40, 0x60, 0x04, 0x08, 0x0C};

bool Whole16(int algo) {
    return SubAlgo1 == 4 && algo == kAlgo25xxxCfg && pg.MfgId == 1 && (pg.DevId == 533 || pg.DevId == 537);
}

}  // namespace

namespace {

// The parallel-port record's coding, which knows fewer layouts: -1 for one
// it does not know (nothing is written then).
int ComposeClassic(int level, int bit) {
    const int s = SubAlgo1;
    if (s == 0) return level << 2;
    if (In(s, {1, 3, 28, 29})) return level << 2 | bit << 7;
    if (s == 2) return level;
    if (s == 4) {
        int v = level << 2;
        if (MakerIn({30, kMfgSpansion})) v |= bit << 7;
        if (Maker() == kMfgSpansion && (v & 0x10)) v |= 0x0C;
        return v;
    }
    if ((s >= 5 && s <= 13) || (s >= 16 && s <= 19) || In(s, {38, 39})) return level << 2;
    if (s == 20) {
        int v = level << 2 | bit << 7;
        if (v & 0x10) v |= 0x0C;
        return v;
    }
    if ((s >= 21 && s <= 24) || In(s, {26, 27})) return level << 2 | bit << 5;
    if (s == 41) return kLevels41[static_cast<std::size_t>(std::clamp(level, 0, 6))] | bit << 7;
    return -1;
}

}  // namespace

int Compose25xxxStatus(int level, int bit) {
    if (Classic) return ComposeClassic(level, bit);
    const int s = SubAlgo1;
    const auto algo = static_cast<int>(CurDev.Algo);
    if (Whole16(algo)) return static_cast<std::uint16_t>(level * 256 + sv25xxxProtBit.Get());
    if (s == 0) return static_cast<std::uint16_t>(level << 2);
    if (In(s, {1, 3})) return static_cast<std::uint16_t>(level << 2 | bit << 7);
    if (s == 2) return static_cast<std::uint16_t>(level);
    if (s == 4) {
        if (Maker() == kMfgLevel86) return static_cast<std::uint16_t>(level == 0 ? 0 : (level | 2) << 2);
        if (MakerIn({30, kMfgSpansion})) return static_cast<std::uint16_t>(level << 2 | bit << 7);
        return static_cast<std::uint16_t>(level << 2);
    }
    if ((s >= 5 && s <= 13) || (s >= 16 && s <= 19) || In(s, {38, 39})) return static_cast<std::uint16_t>(level << 2);
    if (s == 20) {
        int v = level << 2 | bit << 7;
        if (v & 0x10) v |= 0x0C;
        return static_cast<std::uint16_t>(v);
    }
    if ((s >= 21 && s <= 24) || In(s, {26, 27, 37})) return static_cast<std::uint16_t>(level << 2 | bit << 5);
    if (In(s, {25, 28, 29, 30, 42, 100, 101})) return static_cast<std::uint16_t>(level << 2 | bit << 7);
    if (s == 41) {
        const int l = std::clamp(level, 0, 6);
        return static_cast<std::uint16_t>(kLevels41[static_cast<std::size_t>(l)] | bit << 7);
    }
    return static_cast<std::uint16_t>(level << 2);
}

void Decode25xxxStatus(std::uint8_t v, int& level, int& bit) {
    const int s = SubAlgo1;
    if (Classic) {
        // The parallel-port record knows fewer layouts: it reads nothing
        // from those only the USB record has, and has no 16-bit level.
        if (In(s, {25, 30, 37, 42, 100, 101})) return;
    } else if (Whole16(static_cast<int>(CurDev.Algo))) {
        level = v;
        return;
    }
    if (In(s, {0, 1, 3})) {
        level = (v >> 2) & 3;
        bit = v >> 7;
    } else if (s == 2) {
        level = v & 7;
    } else if (s == 4) {
        level = (v >> 2) & 7;
        if (MakerIn({30, kMfgSpansion})) bit = v >> 7;
    } else if ((s >= 5 && s <= 13) || (s >= 16 && s <= 19) || In(s, {38, 39})) {
        level = (v >> 2) & 7;
    } else if ((s >= 21 && s <= 24) || In(s, {26, 27, 37})) {
        level = (v >> 2) & 7;
        bit = (v >> 5) & 1;
    } else if (In(s, {25, 28, 29, 30, 42, 100})) {
        level = (v >> 2) & 0xF;
        bit = v >> 7;
    } else if (s == 101) {
        level = (v >> 2) & 7;
        bit = v >> 7;
    } else if (s == 41) {
        const auto it = std::find(kLevels41.begin(), kLevels41.end(), static_cast<std::uint8_t>(v & 0x6C));
        level = it == kLevels41.end() ? 0 : static_cast<int>(it - kLevels41.begin());
        bit = v >> 7;
    }
}

namespace {

// One register access of the option forms, in its own power cycle.
int WithPower(int op, const std::function<int()>& work) {
    struct Close {
        ~Close() { Port().Close(); }
    } close;
    if (Prepare(op) != kSuccess) return kFailure;
    return work();
}

int ReadStatusRegNow() {
    const int v = ReadReg(Port(), kSpiReadStatus);
    if (v < 0) return kFailure;
    if (SubAlgo1 == 43 && !Classic) {
        std::array<std::uint8_t, 2> cfg{};
        if (ReadBytes(Port(), kCmdReadConfig16, cfg) != kSuccess) return kFailure;
        LogPrintf("\n - read Status Reg = %x ", v);
        LogPrintf("\n - read Config Reg = %x ", cfg[0] | cfg[1] << 8);
        StatusRegImage = static_cast<std::uint16_t>(v);
        ConfigRegImage = static_cast<std::uint16_t>(cfg[0] | cfg[1] << 8);
        return kSuccess;
    }
    if (Classic) LogPrintf(" Status Register : %02x", v);
    int level = sv25xxxProtLevel.Get(), bit = sv25xxxProtBit.Get();
    Decode25xxxStatus(static_cast<std::uint8_t>(v), level, bit);
    sv25xxxProtLevel.Set(static_cast<std::uint8_t>(level));
    sv25xxxProtBit.Set(static_cast<std::uint8_t>(bit));
    return kSuccess;
}

int PgmStatusRegNow() {
    if (SubAlgo1 == 43 && !Classic) {
        // Both register images of the option form, read back and compared.
        const auto st = static_cast<std::uint8_t>(StatusRegImage);
        const int cfg = ConfigRegImage;
        LogPrintf("\n - Pgm Register = %x , Config =  %x ", st, cfg);
        if (WriteStatus({st}) != kSuccess) return kFailure;
        if (Cmd(kSpiWriteEnable) != kSuccess ||
            CmdBytes(kCmdWriteConfig16, {static_cast<std::uint8_t>(cfg), static_cast<std::uint8_t>(cfg >> 8)}) !=
                kSuccess ||
            Poll(PollPage()) != kSuccess)
            return kFailure;
        const int vs = ReadReg(Port(), kSpiReadStatus);
        std::array<std::uint8_t, 2> c{};
        if (vs < 0 || ReadBytes(Port(), kCmdReadConfig16, c) != kSuccess) return kFailure;
        LogPrintf("\n - vfy Status Reg = %x ", vs);
        LogPrintf("\n - vfy Config Reg = %x ", c[0] | c[1] << 8);
        return vs == st && (c[0] | c[1] << 8) == cfg ? kSuccess : kFailure;
    }
    const int composed = Compose25xxxStatus(sv25xxxProtLevel.Get(), sv25xxxProtBit.Get());
    if (composed < 0) {
        LogPrintf("Wrong setting");
        return kFailure;
    }
    const auto v = static_cast<std::uint16_t>(composed);
    if (Whole16(static_cast<int>(CurDev.Algo)))
        return WriteStatus({static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    // Algorithm 519 writes the configuration byte after the status byte.
    if (CurDev.Algo == kAlgo25xxxCfg) return WriteStatus({static_cast<std::uint8_t>(v), sv25xxxProtBit.Get()});
    return WriteStatus({static_cast<std::uint8_t>(v)});
}

}  // namespace

int Opt25xxxRdStatusReg() { return WithPower(kSfRead, ReadStatusRegNow); }
int Opt25xxxPgmStatusReg() { return WithPower(kSfProgram, PgmStatusRegNow); }
int Opt25xxxRdConfigReg() {
    return WithPower(kSfRead, [] {
        const int v = ReadReg(Port(), kCmdReadConfig);
        if (v < 0) return kFailure;
        sv25xxxProtBit.Set(static_cast<std::uint8_t>(v));
        LogPrintf(" Configration Register : %02x", v);
        return kSuccess;
    });
}

// --- Entries -------------------------------------------------------------------

int ReadId_25xxx() {
    return WithPower(kSfIdentify, [] {
        FlashPort& port = Port();
        std::array<std::uint8_t, 3> b{};
        auto jedec = [&] { return ReadBytes(port, kSpiJedecId, b); };
        auto id90 = [&] {
            SpiFrame f;
            f.cmd = kSpiMfgDevId;
            f.addrBytes = 3;
            f.in = std::span(b).first(2);
            return port.Transfer(f);
        };
        auto idAB = [&] {
            SpiFrame f;
            f.cmd = kSpiReleaseId;
            f.addrBytes = 3;
            f.in = std::span(b).first(1);
            return port.Transfer(f);
        };
        int r = kSuccess;
        if (Classic) {
            if (MakerIn({kMfgUnlockFirst, kMfgBlock49, kMfgSpansion})) {
                r = jedec();
                IdRd = b[0];
                IdRd2 = b[1] * 256 + b[2];
            } else if (Maker() == kMfgLevel86) {
                r = jedec();
                IdRd = b[0];
                IdRd2 = b[1];
            } else if (Maker() == kMfgIdAB) {
                r = idAB();
                IdRd = 0;
                IdRd2 = b[0];
            } else {
                r = id90();
                IdRd = b[0];
                IdRd2 = b[1];
            }
        } else if (MakerIn({kMfgUnlockFirst, kMfgSpansion, kMfgBlock49, 79, 123, 33, 120}) &&
            !(Maker() == kMfgSpansion && pg.DevId == 23)) {
            r = jedec();
            IdRd = b[0];
            IdRd2 = b[1] * 256 + b[2];
        } else if (Maker() == kMfgLevel86) {
            r = jedec();
            IdRd = b[0];
            IdRd2 = b[1];
        } else if (Maker() == kMfgIdAB && !F.is25AA1024) {
            r = Cmd(kSpiReleaseId) == kSuccess ? id90() : kFailure;
            IdRd = 0;
            IdRd2 = b[0];
        } else if (F.is25AA1024 || F.isSst25wf) {
            r = idAB();
            IdRd = F.is25AA1024 ? b[0] : 0;
            IdRd2 = F.is25AA1024 ? 0 : b[0];
        } else if (NameIn({"MX25U1001E", "FM25V20", "MX25U5121E"})) {
            r = jedec();
            IdRd = b[0];
            IdRd2 = b[1] * 256 + b[2];
        } else if (NameIn({"MX25L1021EM", "MX25L5121EM"})) {
            // The JEDEC id, but compared as one byte like the 0x90 answer.
            r = jedec();
            IdRd = b[0];
            IdRd2 = b[1];
        } else {
            r = id90();
            IdRd = b[0];
            IdRd2 = b[1];
        }
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return r == kSuccess ? kSuccess : kFailure;
    });
}

int Read_25xxx(int type) {
    return WithPower(kSfRead, [type] {
        if (OtpNotFound()) return kNotAvailable;
        // A select and release wakes the part.
        if (F.is25AA1024 && Cmd(0xFF) != kSuccess) return kFailure;
        DbgPrintf("\n WinbondSec = %d, MXOTP = %d, SPANSIONOTP = %d", OtpBytes25xxx() == 768 ? 1 : 0,
                  OtpBytes25xxx() == 64 ? 1 : 0, OtpBytes25xxx() == 512 ? 1 : 0);
        const int r = ReadMain(type);
        if (r != kSuccess) return r;
        return F.otpAtEnd ? OtpArea(kSfRead, type) : kSuccess;
    });
}

int Program_25xxx() {
    return WithPower(kSfProgram, [] {
        if (OtpNotFound()) return kNotAvailable;
        int result = kSuccess;
        if (CurDev.Algo == kAlgo25xxxCfg) {
            const std::uint8_t hi = sv25xxxProtLevel.Get(), lo = sv25xxxProtBit.Get();
            const int r = WriteStatus({hi, lo});
            LogLine(r == kSuccess ? " Status And Configration Register Program ok!"
                                  : " Status And Configration Register Program error!");
            // The array is still programmed, but the step does not end well.
            if (r != kSuccess) result = kFailure;
            HwFunc.Reset();
            Port().Close();
            if (Prepare(kSfProgram) != kSuccess) return kFailure;
        }
        if (Unlock() != kSuccess) return kFailure;
        VppOnOff(1);
        int r = ProgramMain();
        if (r == kSuccess && F.otpAtEnd) r = OtpArea(kSfProgram, 0);
        VppOnOff(0);
        return r == kSuccess ? result : r;
    });
}

// The erase of the parallel-port record: block, boot-sector or chip erase.
int EraseClassic() {
    const bool bootMakers = MakerIn({30, kMfgSpansion});
    if (bootMakers && In(SubAlgo1, {5, 6})) {
        if (WriteStatus({0}) != kSuccess) return kFailure;
        return EraseBoot(SubAlgo1 == 5 ? kBootSectors5 : kBootSectors6);
    }
    if (bootMakers || F.blockErase) {
        if (WriteStatus({0}) != kSuccess) return kFailure;
        if (F.statusUnlock && (Cmd(kSpiWriteEnable) != kSuccess || CmdBytes(kSpiWriteStatus, {0}) != kSuccess))
            return kFailure;
        for (std::uint32_t a = ChipStart - ChipStart % kBlock64K; a <= ChipEnd; a += kBlock64K) {
            const int e = RangeEvent(a, std::min(a + kBlock64K - 1, ChipEnd));
            if (e != kSuccess) return e;
            SpiFrame f;
            f.cmd = kSpiBlockErase64K;
            f.addrBytes = 3;
            f.addr = a;
            if (Cmd(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess || Poll(PollBlock()) != kSuccess)
                return kFailure;
        }
        return kSuccess;
    }
    return ChipErase();
}

int Erase_25xxx() {
    return WithPower(kSfErase, [] {
        if (Classic) return EraseClassic();
        if (NameIn({"W25Q32FVZPIG", "W25Q32JVZPIQ"})) {
            for (std::uint32_t a : {0x1000u, 0x2000u, 0x3000u}) {
                SpiFrame f;
                f.cmd = kCmdSecErase;
                f.addrBytes = 3;
                f.addr = a;
                if (Cmd(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess || Poll(PollBlock()) != kSuccess)
                    return kFailure;
            }
        }
        const bool blockMakers = MakerIn({30, kMfgSpansion, 123, 28});
        if (F.twoDies) {
            for (int die : {1, 2})
                if (Cmd(kSpiWriteEnable, die) != kSuccess || CmdBytes(kSpiWriteStatus, {0}, die) != kSuccess)
                    return kFailure;
            return EraseBlocks(kBlock64K, kSpiBlockErase64K);
        }
        if (CurDevName == "S25FL129PIF" || NameBegins("S25FS")) return ChipErase();
        if (F.is25AA1024) {
            for (std::uint32_t a = 0; a < CurDev.Size; a += 256) {
                SpiFrame f;
                f.cmd = kCmdPageErase;
                f.addrBytes = 3;
                f.addr = a;
                if (Cmd(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess || Poll(PollBlock()) != kSuccess)
                    return kFailure;
            }
            return kSuccess;
        }
        if (F.isSst25vf064c) {
            if (Cmd(kCmdSstUnlock) != kSuccess || CmdBytes(kSpiWriteStatus, {0}) != kSuccess) return kFailure;
            if (Cmd(kSpiWriteEnable) != kSuccess || Cmd(kSpiChipEraseAlt) != kSuccess) return kFailure;
            const int r = Port().WaitReady(kPollChipLarge, true);
            return r == kWaitReady ? kSuccess : r == kWaitBreak ? kUserBreak : kFailure;
        }
        if ((blockMakers && !In(SubAlgo1, {5, 6, 100, 101})) ||
            (Maker() == kMfgBlock49 && (F.scheme2 || CurDev.Size > 0x100000 || F.blockErase))) {
            if (WriteStatus({0}) != kSuccess || Unlock() != kSuccess) return kFailure;
            if (F.isMx12805 && (Cmd(kSpiWriteEnable) != kSuccess || Cmd(kCmdMxUnprotect) != kSuccess)) return kFailure;
            const std::uint32_t step = Maker() == kMfgBlock49 && pg.DevId == 0x2018 ? 0x40000 : kBlock64K;
            const int r = EraseBlocks(step, F.cmd4B ? kSpiBlockErase64K4B : kSpiBlockErase64K);
            if (r != kSuccess) return r;
            if (F.isMx12805 && (Cmd(kSpiWriteEnable) != kSuccess || Cmd(kCmdMxUnprotect) != kSuccess)) return kFailure;
            return WriteStatus({0});
        }
        if (blockMakers && In(SubAlgo1, {5, 6})) {
            if (WriteStatus({0}) != kSuccess) return kFailure;
            const int r = EraseBoot(SubAlgo1 == 5 ? kBootSectors5 : kBootSectors6);
            return r == kSuccess ? WriteStatus({0}) : r;
        }
        return ChipErase();
    });
}

AlgoRecord Spi25Record(int algo) {
    AlgoRecord r;
    r.ReadId = ReadId_25xxx;
    r.Read = Read_25xxx;
    r.Program = Program_25xxx;
    r.Erase = Erase_25xxx;
    r.Security = Opt25xxxPgmStatusReg;
    r.Option = DevOptionRoutine(algo);
    return r;
}

void Use25xxxPort(FlashPort* port) { TestPort = port; }

// --- The parallel-port records ------------------------------------------------

namespace {

template <typename Fn>
int AsClassic(Fn&& fn) {
    struct Scope {
        Scope() { Classic = true; }
        ~Scope() { Classic = false; }
    } scope;
    return fn();
}

// Record 433: SPI flash with sector protection. Its status polling reads the
// status continuously after one 0x05.
int Prepare433(int op) {
    Classic = true;
    F = Decide25xxx();
    TheShifter.profile = ShifterProfile{};
    TheShifter.profile.delayBeforeReg4 = true;
    TheShifter.level = Level(op);
    TheShifter.block = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    TheShifter.streaming = true;
    TheShifter.pollDelay = 0;
    return Port().Open(op);
}

int With433(int op, const std::function<int()>& work) {
    struct Close {
        ~Close() {
            Port().Close();
            TheShifter.pollDelay = 100;
            Classic = false;
        }
    } close;
    if (Prepare433(op) != kSuccess) return kFailure;
    return work();
}

bool SectorUnprotect433() { return (CurDev.DevFlags & (1u << 8)) != 0; }
bool ByteAai433() { return (CurDev.DevFlags & (1u << 9)) != 0; }

// 0x39 (unprotect sector) at every sector of the part's boot-sector layout.
int UnprotectSectors433() {
    if (!In(SubAlgo1, {5, 6})) {
        DbgPrintf("Wrong setting");
        LogPrintf("Wrong setting.");
        return kFailure;
    }
    const BootRow& row = SubAlgo1 == 5 ? kBootSectors5 : kBootSectors6;
    std::uint32_t a = 0;
    for (int g = 0; g < 6; ++g)
        for (int i = 0; i < row.perGroup[static_cast<std::size_t>(g)]; ++i) {
            SpiFrame f;
            f.cmd = 0x39;
            f.addrBytes = 3;
            f.addr = a;
            if (Cmd(kSpiWriteEnable) != kSuccess || Port().Transfer(f) != kSuccess) return kFailure;
            a += static_cast<std::uint32_t>(row.size256[static_cast<std::size_t>(g)]) * 256;
        }
    return kSuccess;
}

int ReadId_433() {
    return With433(kSfRead, [] {
        std::array<std::uint8_t, 2> b{};
        const int r = ReadBytes(Port(), kSpiJedecId, b);
        IdRd = b[0];
        IdRd2 = b[1];
        DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
        return r == kSuccess ? kSuccess : kFailure;
    });
}

int Read_433(int type) {
    return With433(kSfRead, [type] {
        MainRead how;
        how.cmd = 0x0B;
        how.addrBytes = 3;
        how.dummyBytes = 1;
        return ReadMainArray(Port(), how, type, ChipEnd);
    });
}

int Program_433() {
    return With433(kSfProgram, [] {
        if (SectorUnprotect433() && UnprotectSectors433() != kSuccess) return kFailure;
        MainProgram how;
        how.addrBytes = 3;
        how.pageSize = static_cast<std::uint32_t>(std::max(pg.Page, 1));
        how.waitTime = kPollPageLpt;
        if (ByteAai433()) {
            how.sendChunk = [](std::uint32_t a, std::span<const std::uint8_t> b) {
                if (Cmd(kSpiWriteEnable) != kSuccess) return kFailure;
                for (std::size_t i = 0; i < b.size(); ++i) {
                    SpiFrame f;
                    f.cmd = kCmdAaiByte;
                    f.addrBytes = i == 0 ? 3 : 0;
                    f.addr = a;
                    f.out = b.subspan(i, 1);
                    if (Port().Transfer(f) != kSuccess) return kFailure;
                    HwFunc.Delay(15);
                }
                return Cmd(kSpiWriteDisable);
            };
        } else if (WriteStatus({0}) != kSuccess) {
            // Status 0 once, and its write waited for: a page sent while the
            // status write runs would be dropped.
            return kFailure;
        }
        return ProgramMainArray(Port(), how, ChipEnd);
    });
}

int Erase_433() {
    return With433(kSfErase, [] {
        if (Maker() != 5) return ChipErase();
        VppOnOff(1);
        int r = WriteStatus({0});
        if (r == kSuccess && SectorUnprotect433()) r = UnprotectSectors433();
        for (std::uint32_t a = 0; r == kSuccess && a < CurDev.Size; a += kBlock64K) {
            r = RangeEvent(a, a + kBlock64K - 1);
            if (r != kSuccess) break;
            SpiFrame f;
            f.cmd = kSpiBlockErase64K;
            f.addrBytes = 3;
            f.addr = a;
            r = Cmd(kSpiWriteEnable) == kSuccess && Port().Transfer(f) == kSuccess ? Poll(kPollBlockLpt) : kFailure;
        }
        VppOnOff(0);
        return r;
    });
}

}  // namespace

int RdStatus25xxx_13() { return AsClassic(Opt25xxxRdStatusReg); }
int PgmStatus25xxx_13() { return AsClassic(Opt25xxxPgmStatusReg); }

AlgoRecord Spi25ClassicRecord() {
    AlgoRecord r;
    r.ReadId = [] { return AsClassic(ReadId_25xxx); };
    r.Read = [](int type) { return AsClassic([type] { return Read_25xxx(type); }); };
    r.Program = [] { return AsClassic(Program_25xxx); };
    r.Erase = [] { return AsClassic(Erase_25xxx); };
    r.Security = PgmStatus25xxx_13;
    r.Option = DevOptionRoutine(kAlgo25xxx);
    return r;
}

AlgoRecord Spi25SectorRecord() {
    AlgoRecord r;
    r.ReadId = ReadId_433;
    r.Read = Read_433;
    r.Program = Program_433;
    r.Erase = Erase_433;
    return r;
}

}  // namespace fennick
