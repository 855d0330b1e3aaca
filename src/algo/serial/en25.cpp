#include "algo/serial/en25.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "algo/serial/flash_common.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_ports.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi.h"
#include "engine/op_state.h"
#include "engine/algo_registry.h"

namespace fennick {
namespace {

constexpr std::uint8_t kCmdOtpEnter = 0x3A;
constexpr std::uint8_t kCmdOtpExit = 0x04;
constexpr std::uint8_t kCmdReadSr4 = 0x85;
constexpr std::uint8_t kCmdWriteSr4 = 0xC1;
constexpr std::uint8_t kCmdExit4B = 0xE9;
constexpr std::uint8_t kCmdQpiExit = 0xFF;
constexpr std::uint8_t kCmdFastRead = 0x0B;
constexpr std::uint8_t kOtpLock = 0x80;
constexpr std::uint8_t kSr4Mask = 0x46;
constexpr std::uint32_t kOtpSector = 512;

constexpr int kAreaSr = 1, kAreaOtp = 2, kAreaOtpSr = 3, kAreaSr4 = 4;

// The wire, which follows the chip into QPI.
QpiPort& Wire() {
    static QpiPort port([]() -> FlashPort& { return SpiPort(); });
    return port;
}
FlashPort& Port() { return Wire(); }

// --- Register layouts -----------------------------------------------------------

struct Layout {
    std::array<const char*, 8> names;
    std::uint8_t mask;
};
// clang-format off
constexpr Layout kSrLayouts[18] = {
    {{"SRP", "R", "R", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0x9C},
    {{"SRP", "R", "R", "R", "BP1", "BP0", "WEL", "BUSY"}, 0x1C},
    {{"SRP", "R", "BP3", "BP2", "BP1", "BP0", "WEL", "BUSY"}, 0xBC},
    {{"SRP", "R", "R", "R", "BP1", "BP0", "WEL", "WIP"}, 0x8C},
    {{"SRP", "R", "R", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {{"SRP", "WPDIS", "R", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xDC},
    {{"SRP", "WPDIS", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"SRP", "MODE1", "MODE0", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
    {{"SRP", "R", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {{"SRP", "WPDIS", "BLANK", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xDC},
    {{"SRP", "OTP_LO", "R", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xDC},
    {{"SRP", "4KBL", "TB", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"PPB", "EBL", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"PPB", "R", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xBC},
    {{"SRP", "QE", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"SRP", "WHDIS", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"SRP", "EBL", "BP3", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0xFC},
    {{"SRP", "MODE1", "MODE0", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x9C},
};

struct OtpModeLayout {
    std::initializer_list<const char*> parts;
    std::array<const char*, 8> names;
    std::uint8_t mask;
};
const OtpModeLayout kOtpModeLayouts[] = {
    {{"EN25Q80C(2A)", "EN25S32A(2S)"}, {"SPL0", "R", "R", "R", "EBL", "SPL1", "SPL2", "WIP"}, 0x8E},
    {{"EN25Q32C", "EN25QA32A", "EN25QH16A", "EN25QH32A"}, {"OTP_LO", "TB", "R", "4K BL", "EBL", "R", "WEL", "WIP"}, 0xD8},
    {{"EN25QA32B(2B)", "EN25QA32B(2C)"}, {"SPL0", "R", "R", "64KB", "TB", "SPL1", "SPL2", "WIP"}, 0x9E},
    {{"EN25QA64A"}, {"SPL0", "R", "R", "64KB", "TB", "R", "WEL", "WIP"}, 0x98},
    {{"EN25QH32B(2C)"}, {"SPL0", "WHDIS", "R", "4KB BL", "TB", "SPL1", "SPL2", "WIP"}, 0xDE},
    {{"EN25QH64A"}, {"OTP_LO", "WXDIS", "HRSW", "64KB", "TB", "R", "WEL", "WIP"}, 0xF8},
    {{"EN25QH128A(2T)", "EN25S64A", "EN25S64A(2SC)", "XM25QH128A"}, {"OTP_LO", "WXDIS", "HRSW", "4KBL", "TB", "R", "WEL", "WIP"}, 0xF8},
    {{"EN25S80B(2S)", "EN25S16B(2S)"}, {"SPL0", "WHDIS", "R", "CMP", "EBL", "SPL1", "SPL2", "WIP"}, 0xDE},
    {{"EN25F10A(2NF)"}, {"SPL0", "TB", "R", "4KB BL", "EBL", "SPL1", "SPL2", "WIP"}, 0xDE},
};
constexpr std::array<const char*, 8> kSr4Names{"R", "CMP", "R", "R", "R", "WPDIS", "HDEN", "WIP"};

// OTP size lists, "EN25" + item (XM25QH128A as it stands).
constexpr std::string_view kOtp256[] = {"F10", "F20", "F40", "F80", "Q40", "Q80A", "LF05", "LF10", "S10", "S20", "S40", "S80"};
constexpr std::string_view kOtp512[] = {
    "B32", "B32T", "B64", "B64T", "F20A", "F16", "F32", "P32", "P64", "Q40A", "Q80B", "Q16A", "Q32", "Q32A",
    "Q32B", "Q32C", "Q64", "Q128", "QA32A", "QA64A", "QH16", "QH16A", "QH32", "QH32A", "QH64", "QH64A", "QH128",
    "QH128A(2T)", "QH256", "S10A", "S20A", "S40A", "S80A", "S16", "S32", "S64", "S64A", "S64A(2SC)", "T16"};
constexpr std::string_view kOtp1536[] = {"F10A(2NF)", "Q80C(2A)", "QA32B(2B)", "QA32B(2C)", "QH32B(2C)",
                                         "S80B(2S)", "S16B(2S)", "S32A(2S)"};
// Rows registered first under ESMT, then under Eon.
constexpr std::string_view kEsmt[] = {
    "F10A", "F10A(2NF)", "F20A", "F20A(2NF)", "F40A", "Q40A", "Q40B(2X)", "Q40A(2Y)", "Q80C(2A)", "Q80B",
    "QA32B(2B)", "QA32B(2C)", "QA64A", "QA128A(2T)", "QH16B(2A)", "QH32B(2B)", "QH32B(2C)", "QH64A", "QH128A(2T)",
    "QH256", "QH256A(2R)", "S10A", "S10A(2SQ)", "S20A", "S20A(2SF)", "S40A", "S40A(2S)", "S80B(2S)", "S16B(2S)",
    "S32A(2S)", "S64A"};
// clang-format on

// The device name without its "(QPI)" or "(Quad_IO)" suffix.
std::string BaseName(const std::string& name) {
    for (std::string_view s : {"(QPI)", "(Quad_IO)"})
        if (name.ends_with(s)) return name.substr(0, name.size() - s.size());
    return name;
}
// The list item the name is ("EN25" + item), or empty.
std::string_view ItemOf(const std::string& base, std::span<const std::string_view> list) {
    if (!base.starts_with("EN25")) return {};
    const std::string_view rest = std::string_view(base).substr(4);
    for (std::string_view item : list)
        if (item == rest) return item;
    return {};
}

// --- Per-device state --------------------------------------------------------------

struct Variant {
    int layout = 0;                          // status register layout 1-18, 0 unknown
    const OtpModeLayout* otpMode = nullptr;  // the OTP-mode register, or the plain OTP_LOCK bit
    bool sr4 = false;
    bool addr4 = false, qpi = false;
    EN25Otp otp;
};
Variant Var;
std::uint32_t ProgramTime = 0, EraseTime = 0;
std::uint8_t Sr = 0;

int WaitResult(int r) { return r == kWaitBreak ? kUserBreak : (r == kWaitReady ? kSuccess : kFailure); }
std::uint32_t LastCell() { return std::min(ChipEnd, CurDev.Size ? CurDev.Size - 1 : 0); }
std::uint8_t SrMask() { return RegDesc[kRegSingle].EditMask; }

void SetUp() {
    Var = Variant{};
    ClearRegDesc();
    const std::string base = BaseName(CurDevName);
    if (SubAlgo == 0) {
        DbgPrintf("**%s SubAlgo not defined", "Init_SEN25xxxY2_533");
    } else if (SubAlgo > 18) {
        DbgPrintf("**%s Worng SubAlgo", "Init_SEN25xxxY2_533");
    } else {
        Var.layout = SubAlgo;
        SetSrBitNames(kRegSingle, kSrLayouts[SubAlgo - 1].names);
        RegDesc[kRegSingle].EditMask = kSrLayouts[SubAlgo - 1].mask;
    }
    for (const auto& l : kOtpModeLayouts)
        for (const char* p : l.parts)
            if (base == p) Var.otpMode = &l;
    if (Var.otpMode) {
        SetSrBitNames(kRegOtp, Var.otpMode->names);
        RegDesc[kRegOtp].EditMask = Var.otpMode->mask;
    }
    Var.sr4 = base == "EN25Q80C(2A)";
    if (Var.sr4) {
        SetSrBitNames(kRegSr4, kSr4Names);
        RegDesc[kRegSr4].EditMask = kSr4Mask;
    }
    Var.addr4 = DevNameHas("EN25QH256");
    Var.qpi = DevNameHas("QPI");
    Var.otp = EN25OtpOfCurrent();
    ProgramTime = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    EraseTime = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 3000;
    spi.TeraSec = CurDev.UesAddr * 4;                                       // not waited on
    spi.TeraAux = static_cast<std::uint32_t>(std::max(CurDev.UesLen, 0)) * 3;  // not waited on
    spi.ExtSize = static_cast<std::uint16_t>(Var.otp.size);

    std::vector<std::string> names{"Flash", "Status Register"};
    if (Var.otp.size) {
        names.push_back(fmt::sprintf("OTP security sector (Size:0x%X, 0x%X-0x%X)", Var.otp.size, CurDev.Size,
                                     CurDev.Size + Var.otp.size - 1));
        names.emplace_back(Var.otpMode ? "Status Register (OTP Mode)" : "OTP_LOCK bit");
        if (Var.sr4) names.emplace_back("Status Register 4");
    }
    SetFlashAreas(names);
}

int Prepare(int op) {
    FlashPort& port = Port();
    SetUp();
    DbgPrintf("__SEN25xxxY2_533");
    SpiDefaults();
    port.SetTimes(ProgramTime, EraseTime);
    if (port.Open(op) != kSuccess) return kFailure;
    const int v = ReadReg(port, kSpiReadStatus);
    if (v < 0) return kFailure;
    Sr = static_cast<std::uint8_t>(v);
    if (op == kSfProgram && (Sr & SrMask()) != 0) {
        const std::array<std::uint8_t, 1> zero{0};
        return WaitResult(WriteRegWait(port, kSpiWriteStatus, zero, 300));
    }
    return kSuccess;
}

// The 4-byte switch outside the QPI switch, around the main array.
int SwitchesOn() {
    FlashPort& port = Port();
    if (Var.addr4 && SendCmd(port, kSpiEnter4B) != kSuccess) return kFailure;
    return Var.qpi ? EnterQpi(Wire(), 0x38) : kSuccess;
}
int SwitchesOff(int r) {
    FlashPort& port = Port();
    if (Wire().qpi && LeaveQpi(Wire(), kCmdQpiExit) != kSuccess && r == kSuccess) r = kFailure;
    if (Var.addr4 && SendCmd(port, kCmdExit4B) != kSuccess && r == kSuccess) return kFailure;
    return r;
}

int ReadFlash(int type) {
    if (SwitchesOn() != kSuccess) return SwitchesOff(kFailure);
    MainRead how;
    how.addrBytes = Var.addr4 ? 4 : 3;
    if (Wire().qpi) {
        how.cmd = kCmdFastRead;
        how.dummyBytes = 1;
    }
    return SwitchesOff(ReadMainArray(Port(), how, type, LastCell()));
}

int ProgramFlash(int) {
    if (SwitchesOn() != kSuccess) return SwitchesOff(kFailure);
    MainProgram how;
    how.addrBytes = Var.addr4 ? 4 : 3;
    how.pageSize = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
    how.waitTime = ProgramTime;
    return SwitchesOff(ProgramMainArray(Port(), how, LastCell()));
}

int EraseFlash(int) { return ChipEraseWait(Port(), kSpiChipErase, EraseTime); }

// The OTP in OTP mode: the 1,536-byte parts as three 512-byte sectors, the
// others as one region from its base.
int Otp(int op, int type) {
    FlashPort& port = Port();
    if (SendCmd(port, kCmdOtpEnter) != kSuccess) return kFailure;
    const bool three = Var.otp.sectors.size() == 3;
    int r = kSuccess;
    if (op == kSfProgram) {
        std::uint32_t page = pg.Page > 0 ? static_cast<std::uint32_t>(pg.Page) : 256;
        if (!three && Var.otp.size < 256) page = std::min(page, Var.otp.size);
        for (const Chunk& c : PageChunks(0, Var.otp.size - 1, three ? std::min(page, kOtpSector) : page)) {
            const auto bytes = ExtraBytes(CurDev.Size + c.start, c.count);
            const std::uint32_t addr =
                three ? Var.otp.sectors[c.start / kOtpSector] + c.start % kOtpSector : Var.otp.sectors[0] + c.start;
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = kSpiPageProgram;
            f.addrBytes = 3;
            f.addr = addr;
            f.out = bytes;
            f.program = true;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = WaitResult(port.WaitReady(100, false));
            if (r != kSuccess) break;
        }
    } else if (op == kSfErase) {
        for (std::uint32_t addr : Var.otp.sectors) {
            if (SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
            SpiFrame f;
            f.cmd = Var.otp.eraseCmd;
            f.addrBytes = 3;
            f.addr = addr;
            if (port.Transfer(f) != kSuccess) return kFailure;
            r = WaitResult(port.WaitReady(500, false));
            if (r != kSuccess) break;
        }
    } else {
        std::vector<std::uint8_t> data(Var.otp.size);
        const std::uint32_t part = three ? kOtpSector : Var.otp.size;
        for (std::size_t i = 0; i < Var.otp.sectors.size(); ++i) {
            SpiFrame f;
            f.cmd = kSpiRead;
            f.addrBytes = 3;
            f.addr = Var.otp.sectors[i];
            f.in = std::span(data).subspan(i * part, part);
            if (port.Transfer(f) != kSuccess) return kFailure;
        }
        DbgPrintf("OTP %02X %02X %02X %02X ...", data[0], data[1], data[2], data[3]);
        r = CheckExtraBytes(CurDev.Size, data, type);
    }
    if (SendCmd(port, kCmdOtpExit) != kSuccess) return kFailure;
    return r;
}

int OtpStatus(int op, int type) {
    FlashPort& port = Port();
    if (SendCmd(port, kCmdOtpEnter) != kSuccess) return kFailure;
    int r = kSuccess;
    if (op == kSfProgram) {
        const std::uint8_t value = Var.otpMode ? svEN25StatusOtp.Get() : kOtpLock;
        const std::array<std::uint8_t, 1> b{value};
        r = WaitResult(WriteRegWait(port, kSpiWriteStatus, b, 100));
        const int v = r == kSuccess ? ReadReg(port, kSpiReadStatus) : -1;
        if (v < 0) {
            r = kFailure;
        } else {
            DbgPrintf("spi.ReadStatus():%02X", v);
            // The lock bit must read back set; a register of its own reads
            // back what was written under its mask.
            std::uint8_t want = value;
            r = CmpRegByte(static_cast<std::uint8_t>(v), want, Var.otpMode ? Var.otpMode->mask : kOtpLock, 3);
        }
    } else {
        const int v = ReadReg(port, kSpiReadStatus);
        if (v < 0) return kFailure;
        if (Var.otpMode) {
            std::uint8_t opt = svEN25StatusOtp.Get();
            r = CmpRegByte(static_cast<std::uint8_t>(v & Var.otpMode->mask), opt, Var.otpMode->mask, type);
            svEN25StatusOtp.Set(opt);
        } else {
            DbgPrintf("spi.ReadStatus():%02X", v);
        }
    }
    if (SendCmd(port, kCmdOtpExit) != kSuccess) return kFailure;
    return r;
}

int Status(int op, int type) {
    if (op == kSfProgram) {
        const std::array<std::uint8_t, 1> b{svEN25Status.Get()};
        return WaitResult(WriteRegWait(Port(), kSpiWriteStatus, b, 100));
    }
    std::uint8_t opt = svEN25Status.Get();
    const int r = CmpRegByte(Sr & SrMask(), opt, SrMask(), type);
    svEN25Status.Set(opt);
    return r;
}

int Status4(int op, int type) {
    if (op == kSfProgram) {
        const std::array<std::uint8_t, 1> b{svEN25Status4.Get()};
        return WaitResult(WriteRegWait(Port(), kCmdWriteSr4, b, 100));
    }
    const int v = ReadReg(Port(), kCmdReadSr4);
    if (v < 0) return kFailure;
    std::uint8_t opt = svEN25Status4.Get();
    const int r = CmpRegByte(static_cast<std::uint8_t>(v & kSr4Mask), opt, kSr4Mask, type);
    svEN25Status4.Set(opt);
    return r;
}

std::uint16_t OtpBits(int area) { return Var.otp.size ? AreaBit(area) : 0; }

int Run(int op, const std::vector<AreaStep>& steps, int type) {
    struct Off {
        ~Off() { Wire().qpi = false; }
    } off;
    return RunFlashSteps(Port(), Prepare, op, steps, type);
}

// --- Device table ----------------------------------------------------------------

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint8_t kEon = 80, kEsmtMfg = 122, kXmc = 135;

struct Dev {
    const char* name;
    std::uint32_t size;
    std::uint8_t subAlgo;
    std::uint16_t vcc;
    std::uint16_t devId;  // 0 here: the 0x90 device byte of the density
    std::uint16_t tpwp;
    std::uint16_t a, b, c;
    bool confirmed;
};
// Sizes from the part numbers; the 0x90 device byte is log2(size) - 1 (the
// B parts 0x20 more). The register layouts, program and erase limits of the
// rows marked unconfirmed follow the nearest part of the same line.
// clang-format off
constexpr Dev kDevices[] = {
    {"EN25B10", 128 * K, 1, 330, 0, 1500, 2, 400, 90, false},
    {"EN25B20", 256 * K, 1, 330, 0, 1500, 3, 400, 90, false},
    {"EN25B40", 512 * K, 1, 330, 0, 1500, 4, 400, 90, false},
    {"EN25B80", 1 * M, 1, 330, 0, 1500, 7, 400, 90, false},
    {"EN25B16", 2 * M, 1, 330, 0, 1500, 12, 400, 90, false},
    {"EN25B32", 4 * M, 1, 330, 0x35, 1500, 25, 800, 300, true},
    {"EN25B64", 8 * M, 1, 330, 0, 1500, 50, 800, 300, false},
    {"EN25B10T", 128 * K, 1, 330, 0, 1500, 2, 400, 90, false},
    {"EN25B20T", 256 * K, 1, 330, 0, 1500, 3, 400, 90, false},
    {"EN25B40T", 512 * K, 1, 330, 0, 1500, 4, 400, 90, false},
    {"EN25B80T", 1 * M, 1, 330, 0, 1500, 7, 400, 90, false},
    {"EN25B16T", 2 * M, 1, 330, 0, 1500, 12, 400, 90, false},
    {"EN25B32T", 4 * M, 1, 330, 0, 1500, 25, 800, 300, false},
    {"EN25B64T", 8 * M, 1, 330, 0, 1500, 50, 800, 300, false},
    {"EN25E40(2A)", 512 * K, 5, 330, 0, 800, 4, 400, 90, false},
    {"EN25F10", 128 * K, 5, 330, 0, 1500, 2, 400, 90, false},
    {"EN25F10A(2NF)", 128 * K, 12, 330, 0, 800, 2, 150, 40, false},
    {"EN25F20", 256 * K, 5, 330, 0, 1500, 3, 400, 90, false},
    {"EN25F20A", 256 * K, 5, 330, 0, 800, 3, 400, 90, false},
    {"EN25F40", 512 * K, 5, 330, 0, 1500, 4, 400, 90, false},
    {"EN25F80", 1 * M, 5, 330, 0, 1500, 7, 400, 90, false},
    {"EN25F80A", 1 * M, 5, 330, 0, 800, 7, 400, 90, false},
    {"EN25F16", 2 * M, 9, 330, 0, 1500, 12, 400, 90, false},
    {"EN25F32", 4 * M, 9, 330, 0, 1500, 25, 400, 90, false},
    {"EN25P05", 64 * K, 4, 330, 0, 1500, 2, 400, 90, false},
    {"EN25P10", 128 * K, 4, 330, 0, 1500, 2, 400, 90, false},
    {"EN25P20", 256 * K, 4, 330, 0, 1500, 3, 400, 90, false},
    {"EN25P40", 512 * K, 5, 330, 0, 1500, 4, 400, 90, false},
    {"EN25P80", 1 * M, 5, 330, 0, 1500, 7, 400, 90, false},
    {"EN25P16", 2 * M, 5, 330, 0, 1500, 12, 400, 90, false},
    {"EN25P32", 4 * M, 5, 330, 0, 1500, 25, 800, 300, false},
    {"EN25P64", 8 * M, 11, 330, 0x16, 1500, 50, 800, 800, true},
    {"EN25Q40", 512 * K, 5, 330, 0, 1300, 4, 400, 90, false},
    {"EN25Q40A", 512 * K, 9, 330, 0, 800, 4, 400, 90, false},
    {"EN25Q80A", 1 * M, 5, 330, 0, 1300, 7, 400, 90, false},
    {"EN25Q80C(2A)", 1 * M, 12, 330, 0x13, 500, 4, 150, 40, true},
    {"EN25Q16", 2 * M, 1, 330, 0x14, 1300, 12, 400, 90, true},
    {"EN25Q16A", 2 * M, 9, 330, 0, 800, 12, 400, 90, false},
    {"EN25Q32", 4 * M, 9, 330, 0, 1300, 25, 400, 90, false},
    {"EN25Q32A", 4 * M, 9, 330, 0, 800, 25, 400, 90, false},
    {"EN25Q32B", 4 * M, 9, 330, 0, 800, 25, 400, 90, false},
    {"EN25Q32C", 4 * M, 9, 330, 0, 800, 25, 400, 90, false},
    {"EN25Q64", 8 * M, 9, 330, 0, 1300, 50, 400, 90, false},
    {"EN25Q128", 16 * M, 9, 330, 0, 1300, 60, 400, 90, false},
    {"EN25QA32A", 4 * M, 12, 330, 0, 500, 25, 300, 40, false},
    {"EN25QA32B(2B)", 4 * M, 12, 330, 0, 500, 25, 300, 40, false},
    {"EN25QA32B(2C)", 4 * M, 12, 330, 0, 500, 25, 300, 40, false},
    {"EN25QA64A", 8 * M, 12, 330, 0, 500, 50, 300, 40, false},
    {"EN25QH16", 2 * M, 7, 330, 0, 800, 12, 300, 40, false},
    {"EN25QH16A", 2 * M, 7, 330, 0, 500, 12, 300, 40, false},
    {"EN25QH32", 4 * M, 7, 330, 0, 800, 25, 300, 40, false},
    {"EN25QH32A", 4 * M, 7, 330, 0, 500, 25, 300, 40, false},
    {"EN25QH32B(2C)", 4 * M, 12, 330, 0, 500, 25, 300, 40, false},
    {"EN25QH64", 8 * M, 7, 330, 0, 800, 50, 300, 40, false},
    {"EN25QH64A", 8 * M, 7, 330, 0, 500, 50, 300, 40, false},
    {"EN25QH128", 16 * M, 7, 330, 0, 800, 60, 300, 40, false},
    {"EN25QH128A(2T)", 16 * M, 7, 330, 0, 500, 60, 300, 40, false},
    {"EN25QH256", 32 * M, 16, 330, 0, 800, 100, 400, 50, false},
    {"EN25QH256 (QPI)", 32 * M, 16, 280, 0x18, 800, 100, 400, 50, true},
    {"EN25S10", 128 * K, 5, 180, 0, 1500, 2, 400, 90, false},
    {"EN25S10A", 128 * K, 9, 180, 0, 800, 2, 400, 90, false},
    {"EN25S20", 256 * K, 5, 180, 0, 1500, 3, 400, 90, false},
    {"EN25S20A", 256 * K, 9, 180, 0, 800, 3, 400, 90, false},
    {"EN25S40", 512 * K, 5, 180, 0, 1500, 4, 400, 90, false},
    {"EN25S40A", 512 * K, 9, 180, 0, 800, 4, 400, 90, false},
    {"EN25S80", 1 * M, 5, 180, 0, 1500, 7, 400, 90, false},
    {"EN25S80A", 1 * M, 9, 180, 0, 800, 7, 400, 90, false},
    {"EN25S80B(2S)", 1 * M, 12, 180, 0, 500, 7, 150, 40, false},
    {"EN25S16", 2 * M, 9, 180, 0, 800, 12, 400, 90, false},
    {"EN25S16B(2S)", 2 * M, 12, 180, 0, 500, 12, 150, 40, false},
    {"EN25S32", 4 * M, 9, 180, 0, 800, 25, 400, 90, false},
    {"EN25S32A(2S)", 4 * M, 12, 180, 0, 500, 25, 150, 40, false},
    {"EN25S64", 8 * M, 9, 180, 0, 800, 50, 400, 90, false},
    {"EN25S64A", 8 * M, 9, 180, 0, 500, 50, 300, 40, false},
    {"EN25S64A(2SC)", 8 * M, 9, 180, 0, 500, 50, 300, 40, false},
    {"EN25LF05", 64 * K, 4, 330, 0, 1500, 2, 400, 90, false},
    {"EN25LF10", 128 * K, 4, 330, 0, 1500, 2, 400, 90, false},
    {"EN25T16", 2 * M, 5, 330, 0, 1500, 12, 400, 90, false},
    {"XM25QH128A", 16 * M, 17, 330, 0x17, 500, 60, 300, 40, true},
};
// clang-format on

std::uint16_t DensityId(const Dev& d) {
    if (d.devId) return d.devId;
    int l = 0;
    while ((1u << l) < d.size) ++l;
    const std::string name = d.name;
    return static_cast<std::uint16_t>(l - 1 + (name.starts_with("EN25B") ? 0x20 : 0));
}

}  // namespace

EN25Otp EN25OtpOfCurrent() {
    EN25Otp o;
    const std::string base = BaseName(CurDevName);
    const std::uint32_t size = CurDev.Size;
    if (base == "EN25Q16") {
        o.size = 128;
    } else if (!ItemOf(base, kOtp1536).empty()) {
        o.size = 1536;
        if (base == "EN25Q80C(2A)")
            o.sectors = {0xFF000, 0xFE000, 0xF0000};
        else if (base == "EN25F10A(2NF)")
            o.sectors = {0x1F000, 0x1E000, 0x10000};
        else
            o.sectors = {size - 4096, size - 8192, size - 12288};
        return o;
    } else if (!ItemOf(base, kOtp256).empty()) {
        o.size = 256;
    } else if (!ItemOf(base, kOtp512).empty() || base == "XM25QH128A") {
        o.size = 512;
    } else {
        return o;
    }
    const std::string_view item = base == "XM25QH128A" ? std::string_view("QH") : std::string_view(base).substr(4);
    std::uint32_t at = 0;
    if (item == "B32T" || item == "B64T")
        at = size - 512;
    else if (item.starts_with("P32"))
        at = size - 65536;
    else if (item.starts_with("P64"))
        at = 0x7FFE00;
    else if (!item.starts_with("B") && !item.starts_with("P"))
        at = size - 4096;  // the F, LF, Q, QA, QH, S and T16 parts
    o.sectors = {at};
    if (item == "B32" || item == "B32T" || item == "B64" || item == "B64T" || item == "P32" || item == "P64")
        o.eraseCmd = 0xD8;
    return o;
}

void RegDevSEN25xxx(cSelDevSetup& setup) {
    for (const Dev& d : kDevices) {
        const std::string name = d.name;
        SpiRow row;
        row.Mfg = name.starts_with("XM25") ? kXmc : kEon;
        row.Name = d.name;
        row.AlgoWord = kAlgoEN25 | static_cast<std::uint32_t>(d.subAlgo) << 16;
        row.Size = d.size;
        row.PageMfgId = 256u | static_cast<std::uint32_t>(name.starts_with("XM25") ? 0x20 : 0x1C) << 16;
        row.DevIdVcc = DensityId(d) | static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.FuseRowLen = d.a;
        row.UesAddr = d.b;
        row.UesLen = d.c;
        row.Note = d.confirmed ? "" : "unconfirmed";
        row.Variants = d.size >= 16 * M ? 0x503 : 0x103;
        if (!ItemOf(name, kEsmt).empty()) {
            row.Mfg = kEsmtMfg;
            setup.AddSpi(row);
            row.Mfg = kEon;
        }
        setup.AddSpi(row);
    }
}

void Init_SEN25xxxY2_533(int action) {
    SetUp();
    KeepAreaMask(action, svAreaMask533, [] {
        svEN25Status.Set(0);
        svEN25StatusOtp.Set(0);
        svEN25Status4.Set(0);
    });
}

AlgoRecord EN25Record() {
    AlgoRecord r;
    r.ReadId = [] {
        auto id = [](int) {
            DbgPrintf("**SR1:0x%02X", Sr);
            std::array<std::uint8_t, 2> b{};
            SpiFrame f;
            f.cmd = kSpiMfgDevId;
            f.addrBytes = 3;
            f.in = b;
            if (Port().Transfer(f) != kSuccess) return kFailure;
            IdRd = b[0];
            IdRd2 = b[1];
            DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
            return kSuccess;
        };
        return RunIdentify(Port(), Prepare, kSfRead, [&id] { return id(0); });
    };
    r.Read = [](int type) {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, ReadFlash},
                                          {AreaBit(kAreaSr), [](int t) { return Status(kSfRead, t); }},
                                          {OtpBits(kAreaOtp), [](int t) { return Otp(kSfRead, t); }},
                                          {OtpBits(kAreaOtpSr), [](int t) { return OtpStatus(kSfRead, t); }},
                                          {Var.sr4 ? AreaBit(kAreaSr4) : std::uint16_t{0},
                                           [](int t) { return Status4(kSfRead, t); }}};
        return Run(kSfRead, steps, type);
    };
    r.Program = [] {
        SetUp();
        // The OTP_LOCK bit comes after the main array, the OTP and the status register.
        const std::vector<AreaStep> steps{{kAreaFlash, ProgramFlash},
                                          {OtpBits(kAreaOtp), [](int) { return Otp(kSfProgram, 0); }},
                                          {AreaBit(kAreaSr), [](int) { return Status(kSfProgram, 0); }},
                                          {OtpBits(kAreaOtpSr), [](int) { return OtpStatus(kSfProgram, 0); }},
                                          {Var.sr4 ? AreaBit(kAreaSr4) : std::uint16_t{0},
                                           [](int) { return Status4(kSfProgram, 0); }}};
        return Run(kSfProgram, steps, 0);
    };
    r.Erase = [] {
        SetUp();
        const std::vector<AreaStep> steps{{kAreaFlash, EraseFlash},
                                          {OtpBits(kAreaOtp), [](int) { return Otp(kSfErase, 0); }}};
        return Run(kSfProgram, steps, 0);
    };
    r.Option = DevOptionRoutine(kAlgoEN25);
    return r;
}

}  // namespace fennick
