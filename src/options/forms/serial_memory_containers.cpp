#include "options/forms/serial_memory_containers.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "algo/serial/basic25.h"
#include "algo/serial/gd25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_eeprom.h"
#include "catalogue/current_device.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/sector_map.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

// --- Register images in the settings record ------------------------------------

constexpr SvField<std::uint8_t> kMx25Status{17766}, kMx25Config{17767}, kMx25Security{17768};
constexpr SvField<std::uint16_t> kMx25Lock{17769};
constexpr SvField<std::uint32_t> kMx25FastBoot{17771};
constexpr std::uint32_t kMx25Password = 17775;
constexpr SvField<std::uint8_t> kSst26Config{17836};
constexpr std::uint32_t kGd25Sr1 = 17946;
constexpr SvField<std::uint8_t> kGd25LStatus{17956};
constexpr std::uint32_t kGd25LNv = 17957, kGd25LNvDefault = 17965;

int Nibble(int n) { return static_cast<int>((CurDevEntry.UesAddr >> (4 * n)) & 0xF); }

PanelDesc StatusPanel(const std::string& title, int desc, Store live) {
    return {StatusRegOf(title, desc, std::move(live)), nullptr};
}

PanelDesc FieldPanel(const std::string& title, const char* regName, int width, Store live, std::uint32_t def,
                     std::span<const BitFieldDesc> fields) {
    RegisterDesc r;
    r.title = title;
    r.regName = regName;
    r.widthBits = width;
    r.live = std::move(live);
    r.defaultValue = def;
    r.fields.assign(fields.begin(), fields.end());
    return {r, nullptr};
}

// --- Field lists ------------------------------------------------------------------

constexpr const char* kTb[] = {"0 = Top area protect (default)", "1 = Bottom area protect", nullptr};
constexpr BitFieldDesc kMx25ConfigList[] = {{3, 3, 0, "TB: Top/Bottom selected (OTP)", kTb}};
constexpr const char* kLdso[] = {"0 = Not lockdown", "1 = Lock-down (cannot program / erase OTP)", nullptr};
constexpr const char* kSotp[] = {"0 = Non-factory lock", "1 = Factory lock", nullptr};
constexpr const char* kWpsel[] = {"0 = Normal WP mode (default)", "1 = Individual mode", nullptr};
constexpr BitFieldDesc kMx25Sec1[] = {{1, 1, 0, "LDSO: Lock-down Secured OTP bit (OTP)", kLdso},
                                      {0, 0, 0, "Secured OTP indicator bit (OTP)", kSotp}};
constexpr BitFieldDesc kMx25Sec2[] = {{7, 7, 0, "WPSEL: Write Protection Selection bit (OTP)", kWpsel},
                                      {1, 1, 0, "LDSO: Lock-down Secured OTP bit (OTP)", kLdso},
                                      {0, 0, 0, "Secured OTP indicator bit (OTP)", kSotp}};
constexpr const char* kPwdLock[] = {"0 = Password Protection Mode Enable",
                                    "1 = Password Protection Mode not enable (Default = 1)", nullptr};
constexpr const char* kSolidLock[] = {"0 = Solid Protection Mode Enable ",
                                      "1 = Solid Protection Mode not enable (Default = 1)", nullptr};
constexpr const char* kSpbFreeze[] = {"0 = freeze SPB", "1 = SPB changeable", nullptr};
constexpr const char* kSpbProt[] = {"0 = SPB bit Protected", "1 = SPB bit Unprotected", nullptr};
constexpr const char* kPwdSolid[] = {"0 = Password Protection Mode Enable", "1 = Solid Protection Mode 1 OTP",
                                     nullptr};
constexpr BitFieldDesc kMx25Lock1[] = {{2, 2, 0, "Password Protection Mode Lock Bit (OTP)", kPwdLock},
                                       {1, 1, 0, "Solid Protection Mode Lock Bit (OTP)", kSolidLock}};
constexpr BitFieldDesc kMx25Lock2[] = {{6, 6, 0, "SPBLKDN: SPB Lock Down bit (OTP)", kSpbFreeze}};
constexpr BitFieldDesc kMx25Lock3[] = {{6, 6, 0, "SPBLKDN: SPB Lock Down bit (OTP)", kSpbProt},
                                       {2, 2, 0, "Password Protection Mode Lock Bit (OTP)", kPwdSolid}};
constexpr const char* kFbsd[] = {"00 = 7 delay cycles", "01 = 9 delay cycles", "10 = 11 delay cycles",
                                 "11 = 13 delay cycles", nullptr};
constexpr const char* kFbe[] = {"0 = FastBoot is enabled", "1 = FastBoot is not enabled", nullptr};
constexpr BitFieldDesc kMx25FastBootList[] = {{31, 4, 0, "FBSA: FastBoot StartAddress", nullptr},
                                              {2, 1, 0, "FBSD: FastBoot Start Delay Cycle", kFbsd},
                                              {0, 0, 0, "FBE: FastBoot Enable", kFbe}};

constexpr const char* kSec[] = {"0 = Security ID space not locked (default)", "1 = Security ID space locked",
                                nullptr};
constexpr const char* kRsthld[] = {"0 = HOLD# pin enabled (default)", "1 = RST# pin enabled", nullptr};
constexpr const char* kWpen[] = {"0 = WP# disabled (default)", "1 = WP# enabled", nullptr};
constexpr BitFieldDesc kSst26List[] = {{3, 3, 0, "SEC (Security ID Status, Read Only)", kSec},
                                       {6, 6, 0, "RSTHLD (RST# pin or HOLD# Pin Enable)", kRsthld},
                                       {7, 7, 0, "WPEN (Write Protection Pin (WP#) Enable)", kWpen}};

constexpr const char* kIoMode[] = {"000 = Quad DTR W/O DQS", "001 = Reserved", "010 = Reserved",
                                   "011 = STR W/O DQS", "100 = Quad DTR with DQS", "101 = Reserved",
                                   "110 = Reserved", "111 = STR with DQS (Default)", nullptr};
// The dummy-cycle codes: 0 follows each command's own count; 1 to 30 set
// that many cycles; 31 is the factory setting.
constexpr const char* kDummy[] = {
    "00000 = Initiation Dummy According to Specific Command", "00001 = 1 Dummy Cycle", "00010 = 2 Dummy Cycles",
    "00011 = 3 Dummy Cycles", "00100 = 4 Dummy Cycles", "00101 = 5 Dummy Cycles", "00110 = 6 Dummy Cycles",
    "00111 = 7 Dummy Cycles", "01000 = 8 Dummy Cycles", "01001 = 9 Dummy Cycles", "01010 = 10 Dummy Cycles",
    "01011 = 11 Dummy Cycles", "01100 = 12 Dummy Cycles", "01101 = 13 Dummy Cycles", "01110 = 14 Dummy Cycles",
    "01111 = 15 Dummy Cycles", "10000 = 16 Dummy Cycles", "10001 = 17 Dummy Cycles", "10010 = 18 Dummy Cycles",
    "10011 = 19 Dummy Cycles", "10100 = 20 Dummy Cycles", "10101 = 21 Dummy Cycles", "10110 = 22 Dummy Cycles",
    "10111 = 23 Dummy Cycles", "11000 = 24 Dummy Cycles", "11001 = 25 Dummy Cycles", "11010 = 26 Dummy Cycles",
    "11011 = 27 Dummy Cycles", "11100 = 28 Dummy Cycles", "11101 = 29 Dummy Cycles", "11110 = 30 Dummy Cycles",
    "11111 = Default (Initiation Dummy According to Specific Command)", nullptr};
constexpr const char* kSrp1[] = {"0 = SRP1 Unlocked (Default)", "1 = SRP1 Locked", nullptr};
constexpr const char* kSecLock[] = {"0 = Security Registers unlocked (Default)", "1 = Security Registers Locked",
                                    nullptr};
constexpr const char* kDrv[] = {"00 = 18 Ohm", "01 = 25 Ohm", "10 = 35 Ohm", "11 = 50 Ohm (Default)", nullptr};
constexpr const char* kOdt[] = {"00 = 50-Ohm ODT", "01 = 100-Ohm ODT", "10 = 150-Ohm ODT",
                                "11 = ODT Disabled (Default)", nullptr};
constexpr const char* kDlp[] = {"0 = DLP Enabled", "1 = DLP Disabled", nullptr};
constexpr const char* kProt[] = {"0 = WPS Protection", "1 = BP Protection (Default)", nullptr};
constexpr const char* kCrc[] = {"00 = 64-Byte CRC", "01 = 32-Byte CRC", "10 = 16-Byte CRC",
                                "11 = CRC Disabled (Default)", nullptr};
constexpr const char* kEcc[] = {"0 = ECC Disabled (Default)", "1 = ECC Enabled", nullptr};
constexpr const char* kAddr[] = {"0 = 4-Byte Address", "1 = 3-Byte Address (Default)", nullptr};
constexpr const char* kXip[] = {"0 = XIP Enabled", "1 = XIP Disabled (Default)", nullptr};
constexpr const char* kWrap[] = {"00 = 16-Byte Wrap", "01 = 32-Byte Wrap", "10 = 64-Byte Wrap",
                                 "11 = Wrap Disabled (Default)", nullptr};
constexpr BitFieldDesc kNv0[] = {{5, 3, 0, "I/O mode", kIoMode}};
constexpr BitFieldDesc kNv1[] = {{4, 0, 0, "Dummy cycle configuration", kDummy}};
constexpr BitFieldDesc kNv2[] = {{4, 4, 0, "SRP1", kSrp1}, {0, 0, 0, "Security Registers", kSecLock}};
constexpr BitFieldDesc kNv3[] = {{1, 0, 0, "Driver Strength configuration", kDrv}};
constexpr BitFieldDesc kNv4Lb[] = {{5, 4, 0, "On die termination", kOdt},
                                   {3, 3, 0, "DLP configuration", kDlp},
                                   {2, 2, 0, "Protection configuration", kProt}};
constexpr BitFieldDesc kNv4[] = {{7, 6, 0, "CRC configuration", kCrc},
                                 {5, 4, 0, "On die termination", kOdt},
                                 {3, 3, 0, "DLP configuration", kDlp},
                                 {2, 2, 0, "Protection configuration", kProt},
                                 {0, 0, 0, "ECC configuration", kEcc}};
constexpr BitFieldDesc kNv5[] = {{0, 0, 0, "Beyond 128Mb addr. configuration", kAddr}};
constexpr BitFieldDesc kNv6[] = {{0, 0, 0, "XIP configuration", kXip}};
constexpr BitFieldDesc kNv7[] = {{1, 0, 0, "Wrap configuration", kWrap}};

// --- Containers -----------------------------------------------------------------

// Group-box widths of the containers.
constexpr int kWidthEeprom = 430, kWidthMx25 = 480, kWidthMx25Lock = 550, kWidthSst26 = 450;

std::unique_ptr<OptionContainer> Make(ContainerDesc& d, int width) {
    d.title = " Options ";
    auto c = std::make_unique<DescribedContainer>(d);
    c->GbOption()->setMinimumWidth(width);
    return c;
}

// The single status register of the SPI EEPROM and FRAM families, when the
// device has one (its edit mask is 0 otherwise and the box stays empty).
std::unique_ptr<OptionContainer> SingleStatus(SvField<std::uint8_t> field) {
    ContainerDesc d;
    if (RegDesc[kRegSingle].EditMask != 0) d.panels.push_back(StatusPanel("Status Register", kRegSingle, Store::Settings(field)));
    return Make(d, kWidthEeprom);
}

// The X25 parts: the one status register, its bits named by the family.
std::unique_ptr<OptionContainer> OptY3SX25xxx_534() {
    ContainerDesc d;
    if (RegDesc[kRegSingle].EditMask != 0) {
        StatusRegDesc sr = StatusRegOf("Status Register", kRegSingle, Store::Settings(svSX25Status));
        sr.labelName = "LbStatus";
        sr.gridName = "SgStatus";
        d.panels.push_back({sr, nullptr});
    }
    return Make(d, kWidthEeprom);
}

std::unique_ptr<OptionContainer> Mx25Container() {
    ContainerDesc d;
    if (Nibble(0) != 0 && RegDesc[kRegSingle].EditMask != 0)
        d.panels.push_back(StatusPanel("Status Register", kRegSingle, Store::Settings(kMx25Status)));
    if (Nibble(1) != 0)
        d.panels.push_back(FieldPanel("Configuration Register", "Bit", 8, Store::Settings(kMx25Config), 0x00,
                                      kMx25ConfigList));
    const int lock = Nibble(4);
    if (lock >= 1 && lock <= 3) {
        const std::span<const BitFieldDesc> lists[] = {kMx25Lock1, kMx25Lock2, kMx25Lock3};
        d.panels.push_back(FieldPanel("Lock Register", "Bit", 16, Store::Settings(kMx25Lock), 0xFFFF,
                                      lists[lock - 1]));
    }
    if (Nibble(6) != 0)
        d.panels.push_back(FieldPanel("Fast Boot Register", "FBR", 32, Store::Settings(kMx25FastBoot), 0xFFFFFFFF,
                                      kMx25FastBootList));
    if ((CurDevEntry.UesAddr >> 28) & 1) {
        Value64Desc v;
        v.title = "Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]";
        v.regLabel = "PWD[63:0]";
        v.get = [] {
            std::uint64_t x = 0;
            for (int i = 7; i >= 0; --i) x = x << 8 | SvField<std::uint8_t>{kMx25Password + static_cast<std::uint32_t>(i)}.Get();
            return x;
        };
        v.set = [](std::uint64_t x) {
            for (std::uint32_t i = 0; i < 8; ++i) SvField<std::uint8_t>{kMx25Password + i}.Set(static_cast<std::uint8_t>(x >> (8 * i)));
        };
        d.panels.push_back({v, nullptr});
    }
    if (Nibble(5) != 0) {
        SectorListDesc s;
        s.title = "Block lock protection";
        s.label = "Block(s) to protect (ex:0,1,3-5,... or \"all\")";
        s.count = [] {
            CSectorMap map;
            map.Begin(CurDevEntry.SectorMapNo());
            return static_cast<int>(map.Count);
        };
        s.live = TextStore::Settings(svPtStr);
        d.panels.push_back({s, nullptr});
    }
    const int view = Nibble(2);
    if (view == 1 || view == 2)
        d.panels.push_back(FieldPanel("View Security Register", "Bit", 8, Store::Settings(kMx25Security), 0x00,
                                      view == 1 ? std::span<const BitFieldDesc>(kMx25Sec1) : kMx25Sec2));
    return Make(d, lock != 0 ? kWidthMx25Lock : kWidthMx25);
}

std::unique_ptr<OptionContainer> Sst26Container() {
    ContainerDesc d;
    if (Nibble(1) != 0)
        d.panels.push_back(FieldPanel("Configuration Register", "r", 8, Store::Settings(kSst26Config),
                                      RegDesc[kRegConfig].Default, kSst26List));
    return Make(d, kWidthSst26);
}

std::unique_ptr<OptionContainer> Gd25Container() {
    ContainerDesc d;
    const bool more = RegDesc[kRegSr2].EditMask != 0 || RegDesc[kRegSr3].EditMask != 0;
    d.panels.push_back(StatusPanel(more ? "Status Register-1" : "Status Register", kRegSr1,
                                   Store::Settings(SvField<std::uint8_t>{kGd25Sr1})));
    for (int i = 1; i < 3; ++i)
        if (RegDesc[static_cast<std::size_t>(kRegSr1 + i)].EditMask != 0)
            d.panels.push_back(StatusPanel(fmt::format("Status Register-{}", i + 1), kRegSr1 + i,
                                           Store::Settings(SvField<std::uint8_t>{kGd25Sr1 + static_cast<std::uint32_t>(i)})));
    return Make(d, kWidthEeprom);
}

std::unique_ptr<OptionContainer> Gd25LContainer() {
    ContainerDesc d;
    d.panels.push_back(StatusPanel("Status Register", kRegSingle, Store::Settings(kGd25LStatus)));
    const bool lb = DevNameHas("GD25LB256E");
    const std::span<const BitFieldDesc> lists[] = {kNv0, kNv1, kNv2, kNv3, lb ? std::span<const BitFieldDesc>(kNv4Lb) : kNv4,
                                                   kNv5, kNv6, kNv7};
    for (int n = lb ? 1 : 0; n < 8; ++n) {
        const auto at = static_cast<std::uint32_t>(n);
        d.panels.push_back(FieldPanel(fmt::format("Nonvolatile Configuration Register-{}", n), "bit", 8,
                                      Store::Settings(SvField<std::uint8_t>{kGd25LNv + at}),
                                      SvField<std::uint8_t>{kGd25LNvDefault + at}.Get(), lists[n]));
    }
    return Make(d, kWidthEeprom);
}

}  // namespace

std::unique_ptr<OptionContainer> SerialMemoryContainer(int algo) {
    switch (algo) {
        case kAlgoC25: return SingleStatus(svC25Status);
        case kAlgoM95: return SingleStatus(svM95Status);
        case kAlgoMB85: return SingleStatus(svMB85Status);
        case kAlgoX25: return OptY3SX25xxx_534();
        case kAlgoMx25: return Mx25Container();
        case kAlgoSST26VF0x0: return Sst26Container();
        case kAlgoGd25: return Gd25Container();
        case kAlgoGd25L256: return Gd25LContainer();
        default: return nullptr;
    }
}

void RegisterSerialMemoryContainers() {
    RegisterY3Family(kAlgoC25, Y3Family{Store::Settings(svAreaMask532), Init_SC25CxxY2_532,
                                        [] { return SingleStatus(svC25Status); }});
    RegisterY3Family(kAlgoM95, Y3Family{Store::Settings(svAreaMask561), Init_SM95xxx_561,
                                        [] { return SingleStatus(svM95Status); }});
    RegisterY3Family(kAlgoMB85, Y3Family{Store::Settings(svAreaMask562), Init_SMB85xx_562,
                                         [] { return SingleStatus(svMB85Status); }});
    // 534: the dispatcher keeps the mask and the register byte and runs the
    // family's naming before every action.
    OptActions().routines["Init_SX25xxxY2_534"] = [] {
        Init_SX25xxxY2_534();
        return kSuccess;
    };
    RegisterY3Family(kAlgoX25, Y3Family{{}, {}, OptY3SX25xxx_534});
    RegisterY3Family(kAlgoMx25, Y3Family{Store::Settings(svAreaMask560), Init_SMX25xx2Y2_560, Mx25Container});
    RegisterY3Family(kAlgoSST26VF0x0, Y3Family{Store::Settings(svAreaMask564), Init_S26VF0x0Y2_564, Sst26Container});
    RegisterY3Family(kAlgoGd25, Y3Family{Store::Settings(svAreaMask568), Init_SGD25xxY2_568, Gd25Container});
    RegisterY3Family(kAlgoGd25L256, Y3Family{Store::Settings(svAreaMask569), Init_SGD25Lx256EY2_569, Gd25LContainer});
}

StatusRegDesc StatusRegOf(const std::string& title, int desc, Store live) {
    const SrDescRec& d = RegDesc[static_cast<std::size_t>(desc)];
    StatusRegDesc sr;
    sr.title = title;
    for (std::size_t i = 0; i < sr.names.size(); ++i) sr.names[i] = d.BitNames[i];
    sr.defaultValue = d.Default;
    sr.editMask = d.EditMask;
    sr.live = std::move(live);
    return sr;
}

}  // namespace fennick
