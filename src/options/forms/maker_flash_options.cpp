// The option containers of the MX25 and IS25 serial-flash families:
// descriptions on the panel kit, one panel a register the current part has,
// bound to the register images in the settings record that the families
// program and read back.
#include "options/forms/maker_flash_options.h"

#include <fmt/printf.h>

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algo/serial/is25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/mx25_list.h"
#include "algo/serial/mx25_octal.h"
#include "algo/serial/serial_flash.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/sector_map.h"
#include "options/forms/serial_memory_containers.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

// --- Bit-field lists ---------------------------------------------------------

#define NAMES(id, ...) constexpr const char* id[] = {__VA_ARGS__, nullptr}
NAMES(kTopBottom, "0 = Top area protect (default)", "1 = Bottom area protect");
NAMES(kBootSwap, "0 = Default status", "1 = BootSwap");
NAMES(kPwdLock, "0 = Password Protection Mode Enable", "1 = Password Protection Mode not enable (Default = 1)");
NAMES(kSolidLock, "0 = Solid Protection Mode Enable ", "1 = Solid Protection Mode not enable (Default = 1)");
NAMES(kSpbFreeze, "0 = freeze SPB", "1 = SPB changeable");
NAMES(kSpbProt, "0 = SPB bit Protected", "1 = SPB bit Unprotected");
NAMES(kPwdLockOtp, "0 = Password Protection Mode Enable", "1 = Solid Protection Mode 1 OTP");
NAMES(kFbsd, "00 = 7 delay cycles", "01 = 9 delay cycles", "10 = 11 delay cycles", "11 = 13 delay cycles");
NAMES(kFbe, "0 = FastBoot is enabled", "1 = FastBoot is not enabled");
NAMES(kLdso, "0 = Not lockdown", "1 = Lock-down (cannot program / erase OTP)");
NAMES(kSoi, "0 = Non-factory lock", "1 = Factory lock");
NAMES(kWpsel, "0 = Normal WP mode (default)", "1 = Individual mode");
NAMES(kIrLock, "0 = indicates the Information Row can be programmed (default)",
      "1 = indicates the Information Row cannot be programmed");
NAMES(kTbs, "0 = indicates Top area (default)", "1 = indicates Bottom area");
NAMES(kResetDis, "0 = indicates Dedicated RESET# was enabled (default)",
      "1 = indicates Dedicated RESET# was disabled");
NAMES(kHoldReset, "0 = indicates the HOLD# function is selected (default)",
      "1 = indicates the RESET# function is selected");
NAMES(kCycles, "0000 = 0 cycles", "0001 = 1 cycles", "0010 = 2 cycles", "0011 = 3 cycles", "0100 = 4 cycles",
      "0101 = 5 cycles", "0110 = 6 cycles", "0111 = 7 cycles", "1000 = 8 cycles", "1001 = 9 cycles",
      "1010 = 10 cycles", "1011 = 11 cycles", "1100 = 12 cycles", "1101 = 13 cycles", "1110 = 14 cycles",
      "1111 = 15 cycles");
NAMES(kWrap, "0 = Whole array regardless of P1 and P0 (default)", "1 = Burst Length set by P1 and P0");
NAMES(kBurst, "00 = 8 bytes (default)", "01 = 16 bytes", "10 = 32 bytes", "11 = 64 bytes");
NAMES(kOdsOhms, "000 = Reserved", "001 = 90 ohms", "010 = 60 ohms", "011 = 45 ohms", "100 = Reserved",
      "101 = 20 ohms", "110 = 15 ohms", "111 = 30 ohms (default)");
NAMES(kDlpen, "0 = indicates Disable (default)", "1 = indicates Enable");
NAMES(kOdsPercent, "000 = Reserved", "001 = 12.50%", "010 = 25%", "011 = 37.50%", "100 = Reserved", "101 = 75%",
      "110 = 100%", "111 = 50%");
NAMES(kAbe, "0 = AutoBoot is not enabled (default)", "1 = AutoBoot is enabled");
NAMES(kExtAdd, "0 = indicates 3-byte addressing mode (default)", "1 = indicates 4-byte addressing mode");
NAMES(kSegment, "0 = Lower 128Mbit segment (default)", "1 = Upper 128Mbit segment");
NAMES(kTbparm, "0 = 4KB physical sectors at top, (high address)",
      "1 = 4KB physical sectors at bottom (Low address) (default)");
NAMES(kPwdmlb, "0 = Password Protection Mode permanently enabled",
      "1 = Password Protection Mode not permanently enabled (default)");
NAMES(kPstmlb, "0 = Persistent Protection Mode permanently enabled",
      "1 = Persistent Protection Mode not permanently enabled (default)");
NAMES(kFbsd538, "00 = 7 delay cycles", "01 = 9 delay cycles", "10 = 11 delay cycles", "11 = 13 delay cycles");
NAMES(kFbEnable538, "(0) Enabled", "(1) Disabled");
NAMES(kDefMode, "00 = Inhibit", "01 = Default DTR OPI mode", "10 = Default STR OPI mode", "11 = Default SPI mode (default)");
NAMES(kCrcEn, "0 = Parity check Enable", "1 = Parity check Disable (default)");
NAMES(kFtrLkdn, "0 = All NV bit of CR2 are unlock", "1 = All NV bit of CR2 are lockdown");
NAMES(kDos, "0 = Disale", "1 = Enable 0 R/W OTP");
NAMES(kDqsPrc, "0 = 0 cycle", "1 = 1 cycle");
NAMES(kDummy563, "000 = Numbers of Dummy Cycle : 20, Octa I/O STR : 200 MHz, Octa I/O DTR : 200 MHz (Default)",
      "001 = Numbers of Dummy Cycle : 18, Octa I/O STR : 173 MHz, Octa I/O DTR : 173 MHz",
      "010 = Numbers of Dummy Cycle : 16, Octa I/O STR : 166 MHz, Octa I/O DTR : 166 MHz",
      "011 = Numbers of Dummy Cycle : 14, Octa I/O STR : 155 MHz, Octa I/O DTR : 155 MHz",
      "100 = Numbers of Dummy Cycle : 12, Octa I/O STR : 133 MHz, Octa I/O DTR : 133 MHz",
      "101 = Numbers of Dummy Cycle : 10, Octa I/O STR : 104 MHz, Octa I/O DTR : 104 MHz",
      "110 = Numbers of Dummy Cycle : 8, Octa I/O STR : 84 MHz, Octa I/O DTR : 84 MHz",
      "111 = Numbers of Dummy Cycle : 6, Octa I/O STR : 66 MHz, Octa I/O DTR : 66 MHz");
NAMES(kEcs, "00 = 2 bit error or double programmed", "01 = 1 or 2 bit error or double programmed", "10 = 2 bit error only",
      "11 = 1 or 2 bit error");
NAMES(kCrcBin, "0 = CRC# input Disable", "1 = CRC# input Enable");
NAMES(kCrcChunk, "00 = 16Byte", "01 = 32Byte", "10 = 64Byte", "11 = 128Byte");
NAMES(kCrcBen, "0 = CRC# output Disable", "1 = CRC# output Enable");
NAMES(kDlpSel, "0 = 0011 0100 1001 1010 (All SIOs (Except SIO3)), 0011 0101 0001 0100 (SIO3)",
      "1 = 0101 0101 0101 0101 (All SIOs (Except SIO3)), 0101 0101 0101 0101 (SIO3)");
NAMES(kPbe, "0 = Disable", "1 = Enable");
NAMES(kOds563, "000 = 146 Ohms", "001 = 76 Ohms", "010 = 52 Ohms", "011 = 41 Ohms", "100 = 34 Ohms", "101 = 30 Ohms",
      "110 = 26 Ohms", "111 = 24 Ohms (Default)");
NAMES(kWrapEn, "0 =Enable", "1 = Disable");
NAMES(kWrapSize, "00 = Reserved", "01 = 16 Byte", "10 = 32 Byte", "11 = 64 Byte");
NAMES(kFbsd563, "00 = 11 delay cycles", "01 = 15 delay cycles", "10 = 17 delay cycles", "11 = 21 delay cycles");
NAMES(kAbEnable536, "(0) Disabled", "(1) Enabled");
#undef NAMES

using Fields = std::vector<BitFieldDesc>;
BitFieldDesc F(int hi, int lo, const char* text, const char* const* names) {
    BitFieldDesc d;
    d.HiBit = static_cast<std::uint8_t>(hi);
    d.LoBit = static_cast<std::uint8_t>(lo);
    d.Text = text;
    d.ValueNames = names;
    return d;
}
BitFieldDesc Hex(int hi, int lo, const char* text, std::uint32_t max) {
    BitFieldDesc d = F(hi, lo, text, nullptr);
    d.Max = max;
    return d;
}

const Fields kA1{F(3, 3, "TB: Top/Bottom selected (OTP)", kTopBottom)};
const Fields kA2{F(0, 0, "BTS: BootSwap", kBootSwap)};
const Fields kA3{F(2, 2, "Password Protection Mode Lock Bit (OTP)", kPwdLock),
                 F(1, 1, "Solid Protection Mode Lock Bit (OTP)", kSolidLock)};
const Fields kA4{F(6, 6, "SPBLKDN: SPB Lock Down bit (OTP)", kSpbFreeze)};
const Fields kA5{F(6, 6, "SPBLKDN: SPB Lock Down bit (OTP)", kSpbProt),
                 F(2, 2, "Password Protection Mode Lock Bit (OTP)", kPwdLockOtp)};
const Fields kA6{Hex(31, 4, "FBSA (FastBoot StartAddress)", 0xFFFFFFF),
                 F(2, 1, "FBSD (FastBoot Start Delay Cycle)", kFbsd), F(0, 0, "FBE (FastBoot Enable)", kFbe)};
const Fields kA7{F(1, 1, "LDSO: Lock-down Secured OTP bit (OTP)", kLdso),
                 F(0, 0, "Secured OTP indicator bit (OTP)", kSoi)};
const Fields kA8{F(7, 7, "WPSEL: Write Protection Selection bit (OTP)", kWpsel),
                 F(1, 1, "LDSO: Lock-down Secured OTP bit (OTP)", kLdso),
                 F(0, 0, "Secured OTP indicator bit (OTP)", kSoi)};

const Fields kC1{F(7, 7, "IR Lock 3", kIrLock), F(6, 6, "IR Lock 2", kIrLock), F(5, 5, "IR Lock 1", kIrLock),
                 F(4, 4, "IR Lock 0", kIrLock), F(1, 1, "TBS (Top/Bottom Selection)", kTbs),
                 F(0, 0, "RESET# Disable(Dedicated RESET# Disable bit)", kResetDis)};
const Fields kC2{F(7, 7, "IR Lock 3", kIrLock), F(6, 6, "IR Lock 2", kIrLock), F(5, 5, "IR Lock 1", kIrLock),
                 F(4, 4, "IR Lock 0", kIrLock), F(0, 0, "RESET# Disable(Dedicated RESET# Disable bit)", kResetDis)};
const Fields kC3{F(7, 7, "HOLD#/RESET# HOLD#/RESET# function selection Bit", kHoldReset),
                 F(6, 3, "Dummy Cycles", kCycles), F(2, 2, "Wrap around boundary", kWrap),
                 F(1, 0, "Burst Length", kBurst)};
const Fields kC4{F(7, 5, "ODS (Output Driver Strength)", kOdsOhms)};
const Fields kC5{F(7, 5, "ODS (Output Driver Strength)", kOdsOhms), F(4, 4, "DLPEN", kDlpen)};
const Fields kC6{F(7, 5, "ODS (Output Driver Strength)", kOdsPercent)};
const Fields kC7{Hex(31, 5, "ABSA (AutoBoot StartAddress)", 0x7FFFFFF), F(4, 1, "ABSD (AutoBoot Start Delay)", kCycles),
                 F(0, 0, "ABE (AutoBoot Enable)", kAbe)};
const Fields kC8{F(7, 7, "EXTADD (3-byte or 4-byte addressing mode selection Bit)", kExtAdd)};
const Fields kC9{F(7, 7, "EXTADD (3-byte or 4-byte addressing mode selection Bit)", kExtAdd),
                 F(0, 0, "BA24", kSegment)};
const Fields kC10{F(7, 7, "EXTADD (3-byte or 4-byte addressing mode selection Bit)", kExtAdd),
                  F(1, 1, "BA25", kSegment), F(0, 0, "BA24", kSegment)};
const Fields kC11{F(15, 15, "TBPARM (Configures Parameter Sectors location)", kTbparm),
                  F(2, 2, "PWDMLB (Password Protection Mode Lock Bit)", kPwdmlb),
                  F(1, 1, "PSTMLB (Persistent Protection Mode Lock Bit)", kPstmlb)};
const Fields kC12{Hex(7, 0, "Non-Volatile Data Learning Pattern", 0xFF)};

const Fields kB1{F(3, 3, "TB: Top/Bottom selected (OTP)", kTopBottom)};
const Fields kB2{F(1, 0, "DEFDOPI#/DEFSOPI#: Default mode after power on or reset (OTP)", kDefMode)};
const Fields kB3{F(3, 3, "CRCEN#: Parity checking (OTP)", kCrcEn),
                 F(1, 0, "DEFDOPI#/DEFSOPI#: Default mode after power on or reset (OTP)", kDefMode)};
const Fields kB4{F(0, 0, "FTRLKDN: Lock down all the NV bit of CR2 (OTP)", kFtrLkdn)};
const Fields kB5{F(1, 1, "DOS: DQS on STR mode (OTP)", kDos), F(0, 0, "DQSPRC: DQS pre-toggle at DOPI mode (OTP)", kDqsPrc)};
const Fields kB6{F(2, 0, "DC Dummy cycle (OTP)", kDummy563)};
const Fields kB7{F(1, 0, "ECS: ECS# pin goes low define (OTP)", kEcs)};
const Fields kB8{F(7, 7, "CRCBIN: CRC# input enable (OTP)", kCrcBin), F(6, 5, "CRC: CYC CRC chunk size configuration (OTP)", kCrcChunk),
                 F(4, 4, "CRCBEN: CRC# output enable (OTP)", kCrcBen),
                 F(0, 0, "DLPPTSEL: Learning pattern selection (1 for logic CKB) (OTP)", kDlpSel)};
const Fields kB9{F(4, 4, "PBE: Data learning pattern enable (OTP)", kPbe), F(2, 0, "ODS: Output strength selection (OTP)", kOds563)};
const Fields kB10{F(4, 4, "ENWRAP#: Enable wrap around (OTP)", kWrapEn), F(1, 0, "WRAPSIZE: Wrap around size selection (OTP)", kWrapSize)};
const Fields kB11{F(7, 7, "WPSEL: Write Protection Selection OTP bit", kWpsel), F(1, 1, "LDSO: Lock-down Secured OTP bit", kLdso),
                  F(0, 0, "Secured OTP indicator bit", kSoi)};
const Fields kB12{F(6, 6, "SPBLKDN: SPB Lock Down bit", kSpbProt)};
const Fields kB13{F(6, 6, "SPBLKDN: SPB Lock Down bit", kSpbProt), F(2, 2, "Password Protection Mode Lock Bit", kPwdLockOtp)};
const Fields kB14{Hex(31, 4, "FBSA: FastBoot StartAddress", 0xFFFFFFF), F(2, 1, "FBSD: FastBoot Start Delay Cycle", kFbsd563),
                  F(0, 0, "FBE: FastBoot Enable", kFbe)};

// --- Panel builders -------------------------------------------------------------

template <typename T>
Store Sv(std::uint32_t offset) {
    return Store::Settings(SvField<T>{offset});
}

RegisterDesc Reg(std::string title, const char* regName, Store live, std::uint32_t def, const Fields& fields) {
    RegisterDesc r;
    r.title = std::move(title);
    r.regName = regName;
    r.widthBits = live.bits;
    r.live = std::move(live);
    r.defaultValue = def;
    r.fields = fields;
    return r;
}

Value64Desc Password(std::uint32_t offset, const char* label) {
    const SvField<std::uint64_t> f{offset};
    return Value64Desc{"Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", label, [f] { return f.Get(); },
                       [f](std::uint64_t v) { f.Set(v); }};
}

SectorListDesc BlockList(const char* title) {
    SectorListDesc s;
    s.title = title;
    s.label = "Block(s) to protect (ex:0,1,3-5,... or \"all\")";
    s.count = [] { return SectorMapCount(static_cast<int>(CurDev.UesLen & 0xFF)); };
    s.live = TextStore::Settings(svPtStr);
    return s;
}


// --- MX25 (multi-mode family) ------------------------------------------------------

struct Mx25Offsets {
    std::uint32_t status, config, config2, security, lock, fastBoot, password;
};
constexpr Mx25Offsets k559Sv{18076, 18077, 18078, 18079, 18080, 18082, 18086};

std::unique_ptr<OptionContainer> Mx25Container(const Mx25Offsets& sv) {
    const std::uint32_t w = CurDev.UesAddr;
    const std::uint8_t b0 = w & 0xFF, b1 = (w >> 8) & 0xFF, b2 = (w >> 16) & 0xFF, b3 = (w >> 24) & 0xFF;
    ContainerDesc d;
    d.title = " Option ";
    if ((b0 & 0x0F) && RegDesc[kRegSingle].EditMask)
        d.panels.push_back({StatusRegOf("Status Register", kRegSingle, Sv<std::uint8_t>(sv.status)), nullptr});
    if (b0 & 0x30) d.panels.push_back({Reg("Configuration Register", "Bit", Sv<std::uint8_t>(sv.config), 0, kA1), nullptr});
    if (b0 > 63 && sv.config2)
        d.panels.push_back({Reg("Configuration Register 2", "Bit", Sv<std::uint8_t>(sv.config2), 0, kA2), nullptr});
    // A kind without a bit-field list still shows its register, without rows.
    static const Fields kNoRows;
    const int lock = b2 & 0x0F;
    if (lock != 0)
        d.panels.push_back({Reg("Lock Register", "Bit", Sv<std::uint16_t>(sv.lock), 0xFFFF,
                                lock == 1 ? kA3 : lock == 2 ? kA4 : lock == 3 ? kA5 : kNoRows),
                            nullptr});
    if (b3 & 0x0F)
        d.panels.push_back({Reg("Fast Boot Register", "FBR", Sv<std::uint32_t>(sv.fastBoot), 0xFFFFFFFF, kA6), nullptr});
    if (b3 & 0x10) d.panels.push_back({Password(sv.password, "PWD[63:0]"), nullptr});
    if (b2 > 15) d.panels.push_back({BlockList("Block lock protection"), nullptr});
    const int view = b1 & 0x0F;
    if (view != 0)
        d.panels.push_back({Reg("View Security Register", "Bit", Sv<std::uint8_t>(sv.security), 0,
                                view == 1 ? kA7 : view == 2 ? kA8 : kNoRows),
                            nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- Octal MX25 ------------------------------------------------------------------------

std::unique_ptr<OptionContainer> Mx25OctalContainer() {
    const std::uint32_t w = CurDev.UesAddr;
    const std::uint8_t b0 = w & 0xFF, b1 = (w >> 8) & 0xFF, b2 = (w >> 16) & 0xFF, b3 = (w >> 24) & 0xFF;
    ContainerDesc d;
    d.title = " Option ";
    if ((b0 & 0x0F) && RegDesc[kRegSingle].EditMask)
        d.panels.push_back({StatusRegOf("Status Register", kRegSingle, Sv<std::uint8_t>(17806)), nullptr});
    if (b0 & 0x30) d.panels.push_back({Reg("Configuration Register-1", "Bit", Sv<std::uint8_t>(17807), 7, kB1), nullptr});
    const int type2 = b0 / 64;
    if (type2) {
        d.panels.push_back({Reg("Configuration Register-2, Address:0x40000000", "Bit", Sv<std::uint8_t>(17808), 0xFF,
                                type2 == 1 ? kB2 : kB3),
                            nullptr});
        if (type2 == 3) {
            const Fields* more[] = {&kB4, &kB5, &kB6, &kB7, &kB8, &kB9, &kB10};
            const std::uint32_t defs[] = {0, 0, 0, 0, DevNameHas("MX25UW51245G") ? 0u : 2u, 7, 16};
            for (std::uint32_t i = 0; i < 7; ++i)
                d.panels.push_back({Reg(fmt::sprintf("Configuration Register-2, Address:0x40000%X00", i + 1), "Bit",
                                        Sv<std::uint8_t>(17809 + i), defs[i], *more[i]),
                                    nullptr});
        }
    }
    if (b3 & 0x0F)
        d.panels.push_back({Reg("Fast Boot Register", "FBR", Sv<std::uint32_t>(17818), 0xFFFFFFFF, kB14), nullptr});
    static const Fields kNoRows;
    const int lock = b2 & 0x0F;
    if (lock != 0)
        d.panels.push_back({Reg("Lock Register (OTP)", "Bit", Sv<std::uint8_t>(17817), 0xFF,
                                lock == 1 ? kB12 : lock == 2 ? kB13 : kNoRows),
                            nullptr});
    if (b3 & 0x10) d.panels.push_back({Password(17822, "PWD[63:0]"), nullptr});
    if (b2 > 15) d.panels.push_back({BlockList("Block lock protection"), nullptr});
    if (b1 & 0x0F) d.panels.push_back({Reg("View Security Register", "Bit", Sv<std::uint8_t>(17816), 0, kB11), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- IS25 with the layout word --------------------------------------------------

std::unique_ptr<OptionContainer> Is25x512Container() {
    const std::uint32_t w = CurDev.UesAddr;
    const std::uint8_t b0 = w & 0xFF, b1 = (w >> 8) & 0xFF, b2 = (w >> 16) & 0xFF;
    ContainerDesc d;
    d.title = " Option ";
    if ((b0 & 3) && RegDesc[kRegSingle].EditMask)
        d.panels.push_back({StatusRegOf("Status Register", kRegSingle, Sv<std::uint8_t>(17896)), nullptr});
    if (b0 & 0x0C)
        d.panels.push_back({Reg("Function Register (OTP)", "bit", Sv<std::uint8_t>(17897), 0,
                                ((b0 >> 2) & 3) == 1 ? kC1 : kC2),
                            nullptr});
    if (b0 & 0x30) d.panels.push_back({Reg("Read Register", "P", Sv<std::uint8_t>(17898), 0, kC3), nullptr});
    if (const int k = b0 >> 6)
        d.panels.push_back({Reg("Extended Read Register", "EB", Sv<std::uint8_t>(17899), k == 2 ? 0xE0 : 0xF0,
                                k == 1 ? kC4 : k == 2 ? kC5 : kC6),
                            nullptr});
    if (b1 & 3) d.panels.push_back({Reg("AutoBoot Register", "ABR", Sv<std::uint32_t>(17900), 0, kC7), nullptr});
    if (b1 & 0x0C) {
        const std::uint8_t bank = SvRecord.bytes[17917];
        const Fields none;
        d.panels.push_back({Reg("Bank Address Register", "BA", Sv<std::uint8_t>(17904), 0,
                                bank == 128 ? kC8 : bank == 129 ? kC9 : bank == 131 ? kC10 : none),
                            nullptr});
    }
    if (b1 & 0x30)
        d.panels.push_back({Reg("Advanced Sector/Block Protection Register (OTP)", "bit", Sv<std::uint16_t>(17905),
                                0xFFFF, kC11),
                            nullptr});
    if (b2 & 3) d.panels.push_back({Password(17908, "PWDR[63:0]"), nullptr});
    if (b1 > 63)
        d.panels.push_back({Reg("Non-Volatile Data Learning Register", "bit", Sv<std::uint8_t>(17907), 0, kC12), nullptr});
    if (b2 & 0x30) d.panels.push_back({BlockList("PPB Register"), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- Multi-register containers with a boot register --------------------------------

// MX25 parts of the device list: status, security and configuration grids
// (by SubAlgo) and the FastBoot register.
// A bit grid of the family's description under its own title line and names.
StatusRegDesc Grid(const char* title, int desc, std::uint32_t offset, const char* labelFormat, const char* labelName,
                   const char* gridName, const char* panelName) {
    StatusRegDesc sr = StatusRegOf(title, desc, Sv<std::uint8_t>(offset));
    sr.labelFormat = labelFormat;
    if (labelName) sr.labelName = labelName;
    sr.gridName = gridName;
    sr.panelName = panelName;
    return sr;
}

std::unique_ptr<OptionContainer> OptY3SMX25xxx_538() {
    ContainerDesc d;
    d.title = " Option ";
    const int sub = SubAlgo;
    const bool def40 = DevNameHas("MX25L1673E") || DevNameHas("MX25L3273E") || DevNameHas("MX25L6473E");
    StatusRegDesc status = Grid("Status Register", kRegSingle, 17520,
                                def40 ? " Status Register [%02Xh Default:40h] " : " Status Register [%02Xh Default:00h] ",
                                "LbStatus", "SgStatusReg", "PanelStatus");
    status.defaultValue = def40 ? 0x40 : 0x00;
    d.panels.push_back({status, nullptr});
    if (sub >= 2)
        d.panels.push_back({Grid("Security Register", kRegOtp, 17522, " Security Register [%02Xh] ", "LbSecurity",
                                 "SgSecurityReg", "PanelSecurity"),
                            nullptr});
    if (sub >= 3)
        d.panels.push_back({Grid("Configuration Register", kRegConfig, 17521, " Configuration Register [%02Xh] ",
                                 "LbConfig", "SgConfigReg", "PanelConfig"),
                            nullptr});
    if (sub >= 4) {
        const Fields fb{Hex(31, 4, "FastBoot Start Address FBR[31:4] ", 0xFFFFFFF),
                        Hex(2, 1, "FastBoot Start Delay FBR[2:1] ", 3), F(0, 0, "FastBoot Enable FBR[0]", kFbEnable538)};
        RegisterDesc r = Reg("FastBoot Register", nullptr, Sv<std::uint32_t>(17523), 0xFFFFFFFF, fb);
        r.valueTitle = true;
        d.panels.push_back({r, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

// IS25 parts with a register set: status, function, read and extended read
// grids and the AutoBoot register.
std::unique_ptr<OptionContainer> OptY3SIS25xxx_536() {
    ContainerDesc d;
    d.title = " Option ";
    const int sub = SubAlgo;
    d.panels.push_back({Grid("Status Register", kRegSingle, 17500, " Status Register [%02Xh Default:00h] ", "LbStatus",
                             "SgStatusReg", "PanelStatus"),
                        nullptr});
    if (sub >= 2 && sub <= 6)
        d.panels.push_back({Grid("Function Register", kRegSr1, 17501, " Function Register [%02Xh Default:00h] ",
                                 nullptr, "SgFunctionReg", "PanelFunction"),
                            nullptr});
    if (sub >= 4 && sub <= 6) {
        d.panels.push_back(
            {Grid("Read Register", kRegSr2, 17502, " Read Register [%02Xh Default:00h] ", nullptr, "SgReadReg", "PanelRead"),
             nullptr});
        // The extended read register's default is the part's, kept beside it.
        StatusRegDesc ext = Grid("Extended Read Register", kRegSr3, 17503,
                                 " Extended Read Register [%02Xh Default:%02Xh] ", nullptr, "SgExtReadReg", "PanelExtRead");
        ext.defaultValue = SvRecord.bytes[17508];
        d.panels.push_back({ext, nullptr});
        const Fields ab{Hex(23, 5, "AutoBoot Start Address AB[23:5] ", 0x7FFFF),
                        Hex(4, 1, "AutoBoot Start Delay AB[4:1] ", 0xF), F(0, 0, "AutoBoot Enable AB[0]", kAbEnable536)};
        RegisterDesc r = Reg("AutoBoot Register", nullptr, Sv<std::uint32_t>(17504), 0, ab);
        r.valueTitle = true;
        d.panels.push_back({r, nullptr});
    }
    return std::make_unique<DescribedContainer>(d);
}

}  // namespace

void RegisterMakerFlashOptions() {
    RegisterY3Family(kAlgoMx25Multi, Y3Family{Store::Settings(svAreaMask559), Init_SMX25xx3Y2_559,
                                              [] { return Mx25Container(k559Sv); }});
    RegisterY3Family(kAlgoMx25List, Y3Family{Store::Settings(svAreaMask538), Init_SMX25xxxY2_538, OptY3SMX25xxx_538});
    RegisterY3Family(kAlgoMx25Octal,
                     Y3Family{Store::Settings(svAreaMask563), Init_SMX25UMY2_563, Mx25OctalContainer});
    RegisterY3Family(kAlgoIs25, Y3Family{Store::Settings(svAreaMask536), Init_SIS25xxxY2_536, OptY3SIS25xxx_536});
    RegisterY3Family(kAlgoIs25x512,
                     Y3Family{Store::Settings(svAreaMask567), Init_SIS25x512Y2_567, Is25x512Container});
}

}  // namespace fennick
