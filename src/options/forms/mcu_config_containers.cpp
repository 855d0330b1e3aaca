#include "options/forms/mcu_config_containers.h"

#include <QGroupBox>
#include <array>
#include <string>
#include <vector>

#include "algo/mcs51/at89lp5x_serial.h"
#include "algo/mcs51/hsb_flash.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

constexpr int kAlgoP18F2xK20 = 485;
constexpr std::uint32_t kCfgBase = 0x300000, kIdBase = 0x200000, kEepromBase = 0xF00000;

bool NameHas(const char* text) { return CurDevEntry.Name.find(text) != std::string::npos; }

BitFieldDesc F(int hi, int lo, const char* text, const char* const* names) {
    BitFieldDesc d;
    d.HiBit = static_cast<std::uint8_t>(hi);
    d.LoBit = static_cast<std::uint8_t>(lo);
    d.Text = text;
    d.ValueNames = names;
    return d;
}

// ---- PIC18F2xK20 / K22 ----

// clang-format off
const char* const kIeso[] = {"0 = Oscillator Switchover mode disabled", "1 = Oscillator Switchover mode enabled", nullptr};
const char* const kFcmen[] = {"0 = Fail-Safe Clock Monitor disabled", "1 = Fail-Safe Clock Monitor enabled", nullptr};
const char* const kFoscK20[] = {
    "0000 = LP oscillator", "0001 = XT oscillator", "0010 = HS oscillator",
    "0011 = External RC oscillator, CLKOUT function on RA6", "0100 = EC oscillator, CLKOUT function on RA6",
    "0101 = EC oscillator, port function on RA6", "0110 = HS oscillator, PLL enabled (Clock Frequency = 4 x FOSC1)",
    "0111 = External RC oscillator, port function on RA6",
    "1000 = Internal oscillator block, port function on RA6 and RA7",
    "1001 = Internal oscillator block, CLKOUT function on RA6, port function on RA7",
    "1010 = External RC oscillator, CLKOUT function on RA6", "1011 = External RC oscillator, CLKOUT function on RA6",
    "1100 = External RC oscillator, CLKOUT function on RA6", "1101 = External RC oscillator, CLKOUT function on RA6",
    "1110 = External RC oscillator, CLKOUT function on RA6", "1111 = External RC oscillator, CLKOUT function on RA6",
    nullptr};
const char* const kFoscK22[] = {
    "0000 = LP oscillator", "0001 = XT oscillator", "0010 = HS oscillator (high power, > 16 MHz)",
    "0011 = HS oscillator (medium power, 4-16 MHz)", "0100 = EC oscillator, CLKOUT function on OSC2 (high power, > 16 MHz)",
    "0101 = EC oscillator (high power, > 16 MHz)", "0110 = External RC oscillator, CLKOUT function on OSC2",
    "0111 = External RC oscillator", "1000 = Internal oscillator block",
    "1001 = Internal oscillator block, CLKOUT function on OSC2",
    "1010 = EC oscillator, CLKOUT function on OSC2 (medium power, 500 kHz-16 MHz)",
    "1011 = EC oscillator (medium power, 500 kHz-16 MHz)",
    "1100 = EC oscillator, CLKOUT function on OSC2 (low power, < 500 kHz)", "1101 = EC oscillator (low power, < 500 kHz)",
    "1110 = External RC oscillator, CLKOUT function on OSC2", "1111 = External RC oscillator, CLKOUT function on OSC2",
    nullptr};
const char* const kPriclken[] = {"0 = Primary clock can be disabled by software", "1 = Primary clock is always enabled", nullptr};
const char* const kPllcfg[] = {"0 = 4 x PLL is under software control", "1 = 4 x PLL always enabled", nullptr};
const char* const kBorvK20[] = {"00 = VBOR set to 3.0V", "01 = VBOR set to 2.7V", "10 = VBOR set to 2.2V", "11 = VBOR set to 1.8V", nullptr};
const char* const kBorvK22[] = {"00 = VBOR set to 2.85V", "01 = VBOR set to 2.5V", "10 = VBOR set to 2.2V", "11 = VBOR set to 1.9V", nullptr};
const char* const kBoren[] = {"00 = Brown-out Reset disabled in hardware and software",
                              "01 = Brown-out Reset enabled and controlled by software (SBOREN is enabled)",
                              "10 = Brown-out Reset enabled in hardware only and disabled in Sleep mode",
                              "11 = Brown-out Reset enabled in hardware only (SBOREN is disabled)", nullptr};
const char* const kPwrten[] = {"0 = PWRT enabled", "1 = PWRT disabled", nullptr};
const char* const kWdps[] = {"0000 = 1:1", "0001 = 1:2", "0010 = 1:4", "0011 = 1:8", "0100 = 1:16", "0101 = 1:32",
                             "0110 = 1:64", "0111 = 1:128", "1000 = 1:256", "1001 = 1:512", "1010 = 1:1,024",
                             "1011 = 1:2,048", "1100 = 1:4,096", "1101 = 1:8,192", "1110 = 1:16,384",
                             "1111 = 1:32,768", nullptr};
const char* const kWdtenK20[] = {"0 = WDT is controlled by SWDTEN bit of the WDTCON register",
                                 "1 = WDT is always enabled. SWDTEN bit has no effect", nullptr};
const char* const kWdtenK22[] = {"00 = Watchdog Timer disabled in hardware; SWDTEN bit disabled",
                                 "01 = WDT enabled only while device is active and disabled in Sleep mode; SWDTEN bit disabled",
                                 "10 = WDT controlled by the SWDTEN bit",
                                 "11 = WDT enabled in hardware; SWDTEN bit disabled", nullptr};
const char* const kMclre[] = {"0 = RE3 input pin enabled; MCLR disabled", "1 = MCLR pin enabled; RE3 input pin disabled", nullptr};
const char* const kHfofst[] = {"0 = The system clock is held off until the HFINTOSC is stable",
                               "1 = HFINTOSC starts clocking the CPU without waiting for the oscillator to stabilize", nullptr};
const char* const kLpt1osc[] = {"0 = Timer1 configured for higher power operation", "1 = Timer1 configured for low-power operation", nullptr};
const char* const kPbaden[] = {"0 = PORTB<4:0> pins are configured as digital I/O on Reset",
                               "1 = PORTB<4:0> pins are configured as analog input channels on Reset", nullptr};
const char* const kCcp2mx[] = {"0 = CCP2 input/output is multiplexed with RB3", "1 = CCP2 input/output is multiplexed with RC1", nullptr};
const char* const kP2bmx[] = {"0 = P2B is on RC0", "1 = P2B is on RB5", nullptr};
const char* const kT3cmx[] = {"0 = T3CKI is on RB5", "1 = T3CKI is on RC0", nullptr};
const char* const kCcp3mx[] = {"0 = P3A/CCP3 input/output is multiplexed with RC6", "1 = P3A/CCP3 input/output is multiplexed with RB5", nullptr};
const char* const kDebug[] = {"0 = Background debugger enabled, RB6 and RB7 are dedicated to In-Circuit Debug",
                              "1 = Background debugger disabled, RB6 and RB7 configured as general purpose I/O pins", nullptr};
const char* const kXinst[] = {"0 = Instruction set extension and Indexed Addressing mode disabled (Legacy mode)",
                              "1 = Instruction set extension and Indexed Addressing mode enabled", nullptr};
const char* const kLvpK20[] = {"0 = Single-Supply ICSP disabled", "1 = Single-Supply ICSP enabled", nullptr};
const char* const kLvpK22[] = {"0 = Single-Supply ICSP disabled", "1 = Single-Supply ICSP enabled if MCLRE is also 1", nullptr};
const char* const kStvren[] = {"0 = Stack full/underflow will not cause Reset", "1 = Stack full/underflow will cause Reset", nullptr};
const char* const kCp[] = {"0 = Block code-protected", "1 = Block not code-protected", nullptr};
const char* const kCpd[] = {"0 = Data EEPROM code-protected", "1 = Data EEPROM not code-protected", nullptr};
const char* const kCpb[] = {"0 = Boot block code-protected", "1 = Boot block not code-protected", nullptr};
const char* const kWrt[] = {"0 = Block write-protected", "1 = Block not write-protected", nullptr};
const char* const kWrtd[] = {"0 = Data EEPROM write-protected", "1 = Data EEPROM not write-protected", nullptr};
const char* const kWrtb[] = {"0 = Boot block write-protected", "1 = Boot block not write-protected", nullptr};
const char* const kWrtc[] = {"0 = Configuration registers write-protected", "1 = Configuration registers not write-protected", nullptr};
const char* const kEbtr[] = {"0 = Block protected from table reads executed in other blocks",
                             "1 = Block not protected from table reads executed in other blocks", nullptr};
const char* const kEbtrb[] = {"0 = Boot block protected from table reads executed in other blocks",
                              "1 = Boot block not protected from table reads executed in other blocks", nullptr};

constexpr std::array<std::uint8_t, 14> kDefaultsK20 = {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x8B, 0x85,
                                                       0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
// clang-format on

// The fields of configuration byte i (CONFIG1L = 0 .. CONFIG7H = 13); none
// for the bytes without a list.
std::vector<BitFieldDesc> P18Fields(int i, bool k22) {
    switch (i) {
        case 1:
            if (k22)
                return {F(7, 7, "IESO Internal External Switchover bit", kIeso),
                        F(6, 6, "FCMEN Fail-Safe Clock Monitor Enable bit", kFcmen),
                        F(5, 5, "PRICLKEN Primary Clock Enable bit", kPriclken),
                        F(4, 4, "PLLCFG 4 x PLL Enable bit", kPllcfg),
                        F(3, 0, "FOSC<3:0> Oscillator Selection bits", kFoscK22)};
            return {F(7, 7, "IESO Internal External Switchover bit", kIeso),
                    F(6, 6, "FCMEN Fail-Safe Clock Monitor Enable bit", kFcmen),
                    F(3, 0, "FOSC<3:0> Oscillator Selection bits", kFoscK20)};
        case 2:
            return {F(4, 3, "BORV<1:0> Brown-out Reset Voltage bits", k22 ? kBorvK22 : kBorvK20),
                    F(2, 1, "BOREN<1:0> Brown-out Reset Enable bits", kBoren),
                    F(0, 0, "PWRTEN Power-up Timer Enable bit", kPwrten)};
        case 3:
            if (k22)
                return {F(5, 2, "WDPS<3:0> Watchdog Timer Postscaler Select bits", kWdps),
                        F(1, 0, "WDTEN<1:0> Watchdog Timer Enable bit", kWdtenK22)};
            return {F(4, 1, "WDPS<3:0> Watchdog Timer Postscaler Select bits", kWdps),
                    F(0, 0, "WDTEN Watchdog Timer Enable bit", kWdtenK20)};
        case 5:
            if (k22)
                return {F(7, 7, "MCLRE MCLR Pin Enable bit", kMclre),
                        F(5, 5, "P2BMX ECCP2 B Output MUX bit", kP2bmx),
                        F(4, 4, "T3CMX Timer3 Clock Input MUX bit", kT3cmx),
                        F(3, 3, "HFOFST HFINTOSC Fast Start", kHfofst),
                        F(2, 2, "CCP3MX CCP3 MUX bit", kCcp3mx),
                        F(1, 1, "PBADEN PORTB A/D Enable bit", kPbaden),
                        F(0, 0, "CCP2MX CCP2 MUX bit", kCcp2mx)};
            return {F(7, 7, "MCLRE MCLR Pin Enable bit", kMclre), F(3, 3, "HFOFST HFINTOSC Fast Start", kHfofst),
                    F(2, 2, "LPT1OSC Low-Power Timer1 Oscillator Enable bit", kLpt1osc),
                    F(1, 1, "PBADEN PORTB A/D Enable bit", kPbaden), F(0, 0, "CCP2MX CCP2 MUX bit", kCcp2mx)};
        case 6:
            return {F(7, 7, "DEBUG Background Debugger Enable bit", kDebug),
                    F(6, 6, "XINST Extended Instruction Set Enable bit", kXinst),
                    F(2, 2, "LVP Low-Voltage Programming Enable bit", k22 ? kLvpK22 : kLvpK20),
                    F(0, 0, "STVREN Stack Overflow/Underflow Reset Enable bit", kStvren)};
        // The protection bytes: each field is named by its bit.
        case 8:
            return {F(3, 3, "CP3", kCp), F(2, 2, "CP2", kCp), F(1, 1, "CP1", kCp), F(0, 0, "CP0", kCp)};
        case 9:
            return {F(7, 7, "CPD", kCpd), F(6, 6, "CPB", kCpb)};
        case 10:
            return {F(3, 3, "WRT3", kWrt), F(2, 2, "WRT2", kWrt), F(1, 1, "WRT1", kWrt), F(0, 0, "WRT0", kWrt)};
        case 11:
            return {F(7, 7, "WRTD", kWrtd), F(6, 6, "WRTB", kWrtb), F(5, 5, "WRTC", kWrtc)};
        case 12:
            return {F(3, 3, "EBTR3", kEbtr), F(2, 2, "EBTR2", kEbtr), F(1, 1, "EBTR1", kEbtr),
                    F(0, 0, "EBTR0", kEbtr)};
        case 13:
            return {F(6, 6, "EBTRB", kEbtrb)};
        default:
            return {};  // CONFIG1L, CONFIG3L, CONFIG4H
    }
}

// ---- AT89LP5x ----

// clang-format off
const char* const kCs[] = {"FFh FFh High Speed Crystal Oscillator (XTAL)", "FFh 00h Low Speed Crystal Oscillator (XTAL)",
                           "00h FFh External Clock on XTAL1 (XCLK)", "00h 00h Internal Auxiliary Oscillator (IRC)", nullptr};
const char* const kSut[] = {"00h 00h 1 ms (XTAL), 16 us (XCLK/IRC)", "00h FFh 2 ms (XTAL), 512 us (XCLK/IRC)",
                            "FFh 00h 4 ms (XTAL), 1 ms (XCLK/IRC)", "FFh FFh 16 ms (XTAL), 4 ms (XCLK/IRC)", nullptr};
const char* const kCompat[] = {"FFh: CPU functions in 12-clock Compatibility mode",
                               "00h: CPU functions is single-cycle Fast mode", nullptr};
const char* const kIsp[] = {"FFh: In-System Programming Enabled",
                            "00h: In-System Programming Disabled (Enabled at POR only)", nullptr};
const char* const kSig[] = {"FFh: Programming of User Signature Disabled", "00h: Programming of User Signature Enabled", nullptr};
const char* const kTri[] = {"FFh: I/O Ports start in input-only mode (tristated) after reset",
                            "00h: I/O Ports start in quasi-bidirectional mode after reset", nullptr};
const char* const kIap[] = {"FFh: In-Application Programming Disabled", "00h: In-Application Programming Enabled", nullptr};
const char* const kR1[] = {"FFh: 5 Megaohm resistor on XTAL1 disabled", "00h: 5 Megaohm resistor on XTAL1 enabled", nullptr};
const char* const kLpLock[] = {
    "Mode 1: FFh FFh FFh No program lock features",
    "Mode 2: 00h FFh FFh Further programming of the Flash is disabled",
    "Mode 3: 00h 00h FFh Further programming of the Flash is disabled and verify (read) is also disabled",
    "Mode 4: 00h 00h 00h Further programming of the Flash is disabled and verify (read) is also disabled; External execution above 4K/8K is disabled",
    nullptr};

// ---- ATmega ----
const char* const kFuse1[] = {"0 = Programmed", "1 = Unprogrammed", nullptr};
const char* const kBodlevel328[] = {"000 = Reserved", "001 = Reserved", "010 = Reserved", "011 = Reserved",
                                    "100 = Vbot 4.3V", "101 = Vbot 2.7V", "110 = Reserved", "111 = Disabled (default)", nullptr};
const char* const kBootsz8[] = {"00 = Boot reset address 0xf80, boot size 1024 word (default)",
                                "01 = Boot reset address 0xf00, boot size 512 word",
                                "10 = Boot reset address 0xe00, boot size 256 word",
                                "11 = Boot reset address 0xc00, boot size 128 word", nullptr};
const char* const kBootsz328[] = {"00 = Boot reset address 0x3800, boot size 2048 word (default)",
                                  "01 = Boot reset address 0x3c00, boot size 1024 word",
                                  "10 = Boot reset address 0x3e00, boot size 512 word",
                                  "11 = Boot reset address 0x3f00, boot size 256 word", nullptr};
// clang-format on

BitFieldDesc B(int bit, const char* text) { return F(bit, bit, text, kFuse1); }

// ---- Containers that do more on OK ----

class After : public DescribedContainer {
public:
    After(const ContainerDesc& d, std::function<void()> then) : DescribedContainer(d), then_(std::move(then)) {}
    void Ok(std::uint8_t& valid) override {
        DescribedContainer::Ok(valid);
        if (valid == 1 && then_) then_();
    }

private:
    std::function<void()> then_;
};

}  // namespace

std::uint8_t P18F2xK20Default(int index, bool k22) {
    if (index < 0 || index >= static_cast<int>(kDefaultsK20.size())) return 0xFF;
    if (k22) {
        if (index == 1) return 0x25;
        if (index == 3) return 0x3F;
        if (index == 5) return 0xBF;
    }
    return kDefaultsK20[static_cast<std::size_t>(index)];
}

std::unique_ptr<OptionContainer> MakeY3P18F2xK20() {
    const bool k22 = NameHas("K22");
    ContainerDesc d;
    d.valueColumn = 340;
    d.runningTop = 17;
    d.hintHidePause = 20000;
    for (int i = 0; i < 14; ++i) {
        auto fields = P18Fields(i, k22);
        if (fields.empty()) continue;  // the byte is neither shown nor rewritten
        RegisterDesc r;
        const auto addr = kCfgBase + static_cast<std::uint32_t>(i);
        r.title = FormatTemp("CONFIG%d%c, Address : 0x%X", i / 2 + 1, i % 2 ? 'H' : 'L', addr);
        r.regName = "Bit";
        r.widthBits = 8;
        r.live = Store::Buffer(addr, 1);
        r.defaultValue = P18F2xK20Default(i, k22);
        r.fields = std::move(fields);
        d.panels.push_back({r, nullptr});
    }
    RegisterDesc id;
    id.title = FormatTemp("User ID, Address : %04Xh - %04Xh", kIdBase, kIdBase + 7);
    id.sharedValue = false;
    id.widthBits = 8;
    id.defaultValue = 0xFF;
    static const std::array<const char*, 8> kIdLabels = {"ID1", "ID2", "ID3", "ID4", "ID5", "ID6", "ID7", "ID8"};
    for (int k = 0; k < 8; ++k) {
        id.fields.push_back(F(7, 0, kIdLabels[static_cast<std::size_t>(k)], nullptr));
        id.rowStores.push_back(Store::Buffer(kIdBase + static_cast<std::uint32_t>(k), 1));
    }
    d.panels.push_back({id, nullptr});
    const std::uint32_t eeprom = NameHas("6K20") || NameHas("6K22") ? 1024 : 256;
    NoteDesc note;
    note.title = "Note";
    note.lines = {"* \"Device->Security\" function will program Configuration Bits.",
                  "This device contains a \"CONFIGURATION BITS\".",
                  "The \"CONFIGURATION BITS\" are programmed by setting \"Security\" Function.",
                  FormatTemp("EEPROM memory are located on buffer word address %04Xh-%04Xh.", kEepromBase,
                             kEepromBase + eeprom - 1)};
    d.panels.push_back({note, nullptr});
    auto c = std::make_unique<DescribedContainer>(d);
    c->GbOption()->setMinimumWidth(700);
    return c;
}

std::unique_ptr<OptionContainer> MakeY3AT89C51RC2() {
    ContainerDesc d;
    StatusRegDesc hsb;
    hsb.title = "Hardware Security Byte (HSB)";
    const auto names = HsbBitNames388Of();
    for (std::size_t i = 0; i < names.size(); ++i) hsb.names[i] = names[i];
    hsb.defaultValue = 0xBF;
    hsb.defaultText = NameHas("T89C51RB2") || NameHas("T89C51RC2") ? "10xx1111b" : "101x1111b";
    hsb.editMask = HsbEditMask388Of();
    hsb.live = Store::Settings(svAT89C51RC2_388HSB);
    d.panels.push_back({hsb, nullptr});
    RegisterDesc xaf;
    xaf.title = "Extra Flash Memory (XAF)";
    xaf.sharedValue = false;
    xaf.widthBits = 8;
    xaf.fields = {F(7, 0, "Software Security Byte (SSB) ", nullptr), F(7, 0, "Software Boot Vector (SBV) ", nullptr),
                  F(7, 0, "Boot Status Byte (BSB) ", nullptr)};
    xaf.rowStores = {Store::Settings(svAT89C51RC2_388SSB), Store::Settings(svAT89C51RC2_388SBV),
                     Store::Settings(svAT89C51RC2_388BSB)};
    d.panels.push_back({xaf, nullptr});
    NoteDesc note;
    note.title = "Note.";
    note.lines = {"Security function will program \"Hardware Security Byte (HSB)\" LB[2:0]."};
    d.panels.push_back({note, nullptr});
    return std::make_unique<After>(d, [] {
        DbgPrintf("*svAT89C51RC2_388_SSB:%02X", svAT89C51RC2_388SSB.Get());
        DbgPrintf("*svAT89C51RC2_388_SBV:%02X", svAT89C51RC2_388SBV.Get());
        DbgPrintf("*svAT89C51RC2_388_BSB:%02X", svAT89C51RC2_388BSB.Get());
    });
}

std::unique_ptr<OptionContainer> MakeY3ATmega328() {
    ContainerDesc d;
    d.valueColumn = 100;
    d.runningTop = 17;
    auto fuse = [&d](const char* title, SvField<std::uint8_t> value, SvField<std::uint8_t> def,
                     std::vector<BitFieldDesc> fields) {
        // A fuse byte the part does not have has a default of 0.
        if (def.Get() == 0) return;
        RegisterDesc r;
        r.title = title;
        r.regName = "r";
        r.widthBits = 8;
        r.live = Store::Settings(value);
        r.defaultValue = def.Get();
        r.fields = std::move(fields);
        d.panels.push_back({r, nullptr});
    };
    const int sub = SubAlgo;
    std::vector<BitFieldDesc> ext, high, low;
    if (sub == 1) ext = {F(2, 0, "BODLEVEL", kBodlevel328)};
    if (sub == 2 || sub == 3) ext = {B(2, "BOOTSZ1"), B(1, "BOOTSZ0"), B(0, "BOOTRST")};
    if (sub == 0)
        high = {B(7, "RSTDISBL"), B(6, "WDTON"), B(5, "SPIEN"), B(4, "CKOPT"), B(3, "EESAVE"),
                F(2, 1, "BOOTSZ", kBootsz8), B(0, "BOOTRST")};
    if (sub == 1)
        high = {B(7, "RSTDISBL"), B(6, "DWEN"), B(5, "SPIEN"), B(4, "WDTON"), B(3, "EESAVE"),
                F(2, 1, "BOOTSZ", kBootsz328), B(0, "BOOTRST")};
    if (sub == 2 || sub == 3)
        high = {B(7, "RSTDISBL"), B(6, "DWEN"), B(5, "SPIEN"), B(4, "WDTON"), B(3, "EESAVE"), B(2, "BODLEVEL2"),
                B(1, "BODLEVEL1"), B(0, "BODLEVEL0")};
    if (sub == 0)
        low = {B(7, "BODLEVEL"), B(6, "BODEN"), B(5, "SUT1"), B(4, "SUT0"),
               B(3, "CKSEL3"),   B(2, "CKSEL2"), B(1, "CKSEL1"), B(0, "CKSEL0")};
    else if (sub >= 1 && sub <= 3)
        low = {B(7, "CKDIV8"), B(6, "CKOUT"),  B(5, "SUT1"),   B(4, "SUT0"),
               B(3, "CKSEL3"), B(2, "CKSEL2"), B(1, "CKSEL1"), B(0, "CKSEL0")};
    fuse("Extended Fuse Byte", svMega577Ext, svMega577ExtFactory, ext);
    fuse("Fuse High Byte", svMega577High, svMega577HighFactory, high);
    fuse("Fuse Low Byte", svMega577Low, svMega577LowFactory, low);
    fuse("Lock Bit Byte", svMega577Lock, svMega577Spare,
         {B(5, "BLB12"), B(4, "BLB11"), B(3, "BLB02"), B(2, "BLB01"), B(1, "LB2"), B(0, "LB1")});
    NoteDesc note;
    note.title = "Note";
    note.lines = {"* \"Device->Security\" function will program Lock Bit Byte."};
    d.panels.push_back({note, nullptr});
    auto c = std::make_unique<DescribedContainer>(d);
    c->GbOption()->setMinimumWidth(420);
    return c;
}

std::unique_ptr<OptionContainer> MakeY3AT89LP5x() {
    ContainerDesc d;
    d.valueColumn = 220;
    d.hintHidePause = 20000;
    RegisterDesc fuses;
    fuses.title = "User Fuses";
    fuses.widthBits = 16;
    fuses.live = Store::Settings(svAT89LP5x_581_Fuses);
    fuses.defaultValue = 0;
    fuses.fields = {F(1, 0, "Clock Source CS[1:0], Address[01h 00H]", kCs),
                    F(3, 2, "Start-up Time SUT[1:0], Address[03h 02H]", kSut),
                    F(4, 4, "Compatibility Mode, Address[04h]", kCompat),
                    F(5, 5, "ISP Enable, Address[05h]", kIsp),
                    F(6, 6, "User Signature Programming, Address[06h]", kSig),
                    F(7, 7, "Tristate Ports, Address[07h]", kTri),
                    F(8, 8, "In-Application Programming, Address[08h]", kIap),
                    F(9, 9, "R1 Enable, Address[09h]", kR1)};
    d.panels.push_back({fuses, nullptr});
    RegisterDesc lock;
    lock.title = "Lock Bits";
    lock.widthBits = 8;
    lock.live = Store::Settings(svAT89LP5x_581_LockBits);
    lock.fields = {F(1, 0, "Lock Bits (Address[00h 01h 02h])", kLpLock)};
    d.panels.push_back({lock, nullptr});
    NoteDesc note;
    note.title = "Note";
    note.lines = {"* \"Device->Security\" function will program \"Lock Bits\".", "This device contains a \"Lock Bits\".",
                  "The \"Lock Bits\" are programmed by setting \"Lock Bits\" Function."};
    d.panels.push_back({note, nullptr});
    // The device's fuse and lock bytes always follow the stored settings.
    auto c = std::make_unique<After>(d, [] { SetFusesAT89LP5x(AT89LPx); });
    c->GbOption()->setMinimumWidth(450);
    return c;
}

std::function<int(int action)>& P18F2xK20InitSlot() {
    static std::function<int(int)> slot;
    return slot;
}

void RegisterY3P18F2xK20() {
    RegisterY3Family(kAlgoP18F2xK20, Y3Family{Store::Settings(svAreaMask485),
                                              [](int action) {
                                                  if (P18F2xK20InitSlot()) {
                                                      P18F2xK20InitSlot()(action);
                                                      return;
                                                  }
                                                  DbgPrintf("%s", NotAvailableText("Init_P18F2xK20_485"));
                                                  for (auto& n : AreaNames) n.clear();
                                                  AreaCount = 0;
                                              },
                                              MakeY3P18F2xK20});
}

}  // namespace fennick
