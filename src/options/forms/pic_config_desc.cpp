#include "options/forms/pic_config_desc.h"

#include <string>
#include <vector>

#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

std::array<std::span<const BitFieldDesc>, kPicCfgWords> PicCfgDesc{};

namespace {

using Names = const char* const[];

constexpr BitFieldDesc F(int hi, int lo, const char* text, const char* const* names) {
    BitFieldDesc d;
    d.HiBit = static_cast<std::uint8_t>(hi);
    d.LoBit = static_cast<std::uint8_t>(lo);
    d.Text = text;
    d.ValueNames = names;
    return d;
}
constexpr BitFieldDesc kEnd{};

// ---- Value names shared by several families ----

constexpr Names kFcmen = {"0 = Fail-Safe Clock Monitor is disabled", "1 = Fail-Safe Clock Monitor is enabled", nullptr};
constexpr Names kIeso = {"0 = Internal/External Switchover mode is disabled",
                         "1 = Internal/External Switchover mode is enabled", nullptr};
constexpr Names kCpd = {"0 = Data memory code protection is enabled", "1 = Data memory code protection is disabled",
                        nullptr};
constexpr Names kCp = {"0 = Program memory code protection is enabled",
                       "1 = Program memory code protection is disabled", nullptr};
constexpr Names kMclre = {"0 = MCLR/VPP pin function is digital input, MCLR internally tied to VDD",
                          "1 = MCLR/VPP pin function is MCLR, weak pull-up enabled", nullptr};
constexpr Names kPwrte = {"0 = PWRT enabled", "1 = PWRT disabled", nullptr};
constexpr Names kWdte1 = {"0 = WDT disabled and can be enabled by SWDTEN bit of the WDTCON register", "1 = WDT enabled",
                          nullptr};
constexpr Names kWdte2 = {"00 = WDT disabled", "01 = WDT controlled by the SWDTEN bit in the WDTCON register",
                          "10 = WDT enabled while running and disabled in Sleep", "11 = WDT enabled", nullptr};
constexpr Names kClkouten = {"0 = CLKOUT function is enabled on the CLKOUT pin",
                             "1 = CLKOUT function is disabled. I/O or oscillator function on the CLKOUT pin", nullptr};
constexpr Names kClkoutenNeg = {"0 = CLKOUT function is enabled; FOSC/4 clock appears at OSC2",
                                "1 = CLKOUT function is disabled; I/O or oscillator function on OSC2", nullptr};
constexpr Names kBoren2 = {"00 = BOR disabled", "01 = BOR controlled by SBOREN bit of the BORCON register",
                           "10 = BOR enabled during operation and disabled in Sleep", "11 = BOR enabled", nullptr};
constexpr Names kBorenSbor = {"00 = BOR disabled", "01 = BOR controlled by SBOREN bit of the PCON register",
                              "10 = BOR enabled during operation and disabled in Sleep", "11 = BOR enabled", nullptr};
constexpr Names kBorenPlain = {"00 = BOR disabled", "01 = BOR disabled",
                               "10 = BOR enabled during operation and disabled in Sleep", "11 = BOR enabled", nullptr};
constexpr Names kBorenNew = {"00 = Brown-out Reset disabled", "01 = Brown-out Reset enabled according to SBOREN",
                             "10 = Brown-out Reset enabled while running, disabled in Sleep; SBOREN is ignored",
                             "11 = Brown-out Reset enabled, SBOREN bit ignored", nullptr};
constexpr Names kLvp = {"0 = High-voltage on MCLR/VPP must be used for programming",
                        "1 = Low-voltage programming enabled", nullptr};
constexpr Names kDebug = {"0 = In-Circuit Debugger enabled, ICSPCLK and ICSPDAT are dedicated to the debugger",
                          "1 = In-Circuit Debugger disabled, ICSPCLK and ICSPDAT are general purpose I/O pins",
                          nullptr};
constexpr Names kLpbor = {"0 = Low-Power BOR is enabled", "1 = Low-Power BOR is disabled", nullptr};
constexpr Names kBorv = {"0 = Brown-out Reset voltage (Vbor), high trip point selected",
                         "1 = Brown-out Reset voltage (Vbor), low trip point selected", nullptr};
constexpr Names kStvren = {"0 = Stack Overflow or Underflow will not cause a Reset",
                           "1 = Stack Overflow or Underflow will cause a Reset", nullptr};
constexpr Names kPllen = {"0 = 4xPLL is disabled", "1 = 4xPLL is enabled", nullptr};
constexpr Names kZcddis = {"0 = ZCD always enabled", "1 = ZCD disabled. ZCD can be enabled by setting the ZCDSEN bit",
                           nullptr};
constexpr Names kPps1way = {"0 = The PPSLOCK bit can be set and cleared repeatedly by software",
                            "1 = The PPSLOCK bit can be cleared and set only once in software", nullptr};
constexpr Names kCswen = {"0 = The NOSC and NDIV bits cannot be changed by user software",
                          "1 = Writing to NOSC and NDIV is allowed", nullptr};
constexpr Names kLpboren = {"0 = ULPBOR enabled", "1 = ULPBOR disabled", nullptr};
constexpr Names kWre = {"0 = Wake-up and Reset enabled", "1 = Wake-up and Reset disabled", nullptr};
constexpr Names kIoscfs = {"0 = 4 MHz", "1 = 8 MHz", nullptr};

// ---- Oscillators ----

constexpr Names kFosc399Gp = {
    "000 = LP oscillator: Low-power crystal on GP4/OSC2/CLKOUT and GP5/OSC1/CLKIN",
    "001 = XT oscillator: Crystal/resonator on GP4/OSC2/CLKOUT and GP5/OSC1/CLKIN",
    "010 = HS oscillator: High-speed crystal/resonator on GP4/OSC2/CLKOUT and GP5/OSC1/CLKIN",
    "011 = EC: I/O function on GP4/OSC2/CLKOUT pin, CLKIN on GP5/OSC1/CLKIN",
    "100 = INTOSCIO oscillator: I/O function on GP4/OSC2/CLKOUT pin, I/O function on GP5/OSC1/CLKIN",
    "101 = INTOSC oscillator: CLKOUT function on GP4/OSC2/CLKOUT pin, I/O function on GP5/OSC1/CLKIN",
    "110 = RCIO oscillator: I/O function on GP4/OSC2/CLKOUT pin, RC on GP5/OSC1/CLKIN",
    "111 = RC oscillator: CLKOUT function on GP4/OSC2/CLKOUT pin, RC on GP5/OSC1/CLKIN",
    nullptr};
constexpr Names kFosc399Ra = {
    "000 = LP oscillator: Low-power crystal on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
    "001 = XT oscillator: Crystal/resonator on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
    "010 = HS oscillator: High-speed crystal/resonator on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
    "011 = EC: I/O function on RA4/OSC2/CLKOUT pin, CLKIN on RA5/OSC1/CLKIN",
    "100 = INTOSCIO oscillator: I/O function on RA4/OSC2/CLKOUT pin, I/O function on RA5/OSC1/CLKIN",
    "101 = INTOSC oscillator: CLKOUT function on RA4/OSC2/CLKOUT pin, I/O function on RA5/OSC1/CLKIN",
    "110 = RCIO oscillator: I/O function on RA4/OSC2/CLKOUT pin, RC on RA5/OSC1/CLKIN",
    "111 = RC oscillator: CLKOUT function on RA4/OSC2/CLKOUT pin, RC on RA5/OSC1/CLKIN",
    nullptr};
constexpr Names kFosc2 = {"00 = INTOSC oscillator: I/O function on CLKIN pin",
                          "01 = ECL: External Clock, Low-Power mode", "10 = ECM: External Clock, Medium-Power mode",
                          "11 = ECH: External Clock, High-Power mode", nullptr};
constexpr Names kFosc3 = {
    "000 = LP oscillator: Low-power crystal connected between OSC1 and OSC2 pins",
    "001 = XT oscillator: Crystal/resonator connected between OSC1 and OSC2 pins",
    "010 = HS oscillator: High-speed crystal/resonator connected between OSC1 and OSC2 pins",
    "011 = EXTRC oscillator: External RC circuit connected to CLKIN pin",
    "100 = INTOSC oscillator: I/O function on CLKIN pin",
    "101 = ECL: External Clock, Low-Power mode (0-0.5 MHz): device clock supplied to CLKIN pin",
    "110 = ECM: External Clock, Medium-Power mode (0.5-4 MHz): device clock supplied to CLKIN pin",
    "111 = ECH: External Clock, High-Power mode (4-20 MHz): device clock supplied to CLKIN pin",
    nullptr};
constexpr Names kFosc481 = {"000 = LP oscillator: Low-power crystal on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
                            "001 = XT oscillator: Crystal/resonator on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
                            "010 = HS oscillator: High-speed crystal/resonator on RA4/OSC2/CLKOUT and RA5/OSC1/CLKIN",
                            "011 = EC: I/O function on RA4/OSC2/CLKOUT pin, CLKIN on RA5/OSC1/CLKIN",
                            "100 = INTOSCIO oscillator: I/O function on RA4/OSC2/CLKOUT pin, I/O function on RA5",
                            "101 = INTOSC oscillator: CLKOUT function on RA4/OSC2/CLKOUT pin, I/O function on RA5",
                            "110 = RCIO oscillator: I/O function on RA4/OSC2/CLKOUT pin, RC on RA5/OSC1/CLKIN",
                            "111 = RC oscillator: CLKOUT function on RA4/OSC2/CLKOUT pin, RC on RA5/OSC1/CLKIN",
                            nullptr};
constexpr Names kRstosc = {"000 = HFINTOSC with 2x PLL (32 MHz)",
                           "001 = EXTOSC with 4x PLL",
                           "010 = EXTOSC operating per FEXTOSC bits",
                           "011 = Reserved",
                           "100 = LFINTOSC",
                           "101 = SOSC",
                           "110 = HFINTOSC (1 MHz)",
                           "111 = HFINTOSC (32 MHz)",
                           nullptr};
constexpr Names kFextosc = {"000 = LP (crystal oscillator) optimized for 32.768 kHz",
                            "001 = XT (crystal oscillator) from 100 kHz to 4 MHz",
                            "010 = HS (crystal oscillator) above 4 MHz",
                            "011 = Reserved",
                            "100 = EC for low power, below 500 kHz",
                            "101 = EC for medium power, 500 kHz-8 MHz",
                            "110 = Oscillator not enabled",
                            "111 = EC for high power, above 8 MHz",
                            nullptr};

// ---- Write protection by memory size ----

constexpr Names kWrt480_2k = {"00 = ALL: 000h to 7FFh write-protected, no addresses may be modified by PMCON control",
                              "01 = HALF: 000h to 3FFh write-protected, 400h to 7FFh may be modified",
                              "10 = BOOT: 000h to 0FFh write-protected, 100h to 7FFh may be modified",
                              "11 = OFF: Write protection off", nullptr};
constexpr Names kWrt480_4k = {"00 = ALL: 0000h to 0FFFh write-protected, no addresses may be modified by PMCON control",
                              "01 = HALF: 0000h to 07FFh write-protected, 0800h to 0FFFh may be modified",
                              "10 = BOOT: 0000h to 01FFh write-protected, 0200h to 0FFFh may be modified",
                              "11 = OFF: Write protection off", nullptr};
constexpr Names kWrt480_8k = {"00 = ALL: 0000h to 1FFFh write-protected, no addresses may be modified by PMCON control",
                              "01 = HALF: 0000h to 0FFFh write-protected, 1000h to 1FFFh may be modified",
                              "10 = BOOT: 0000h to 01FFh write-protected, 0200h to 1FFFh may be modified",
                              "11 = OFF: Write protection off", nullptr};
constexpr Names kWrt482_2k = {"00 = ALL 0000h to 07FFh write-protected, no addresses may be modified",
                              "01 = HALF 0000h to 03FFh write-protected, 0400h to 07FFh may be modified",
                              "10 = BOOT 0000h to 01FFh write-protected, 0200h to 07FFh may be modified",
                              "11 = OFF Write protection off", nullptr};
constexpr Names kWrt482_4k = {"00 = ALL 0000h to 0FFFh write-protected, no addresses may be modified",
                              "01 = HALF 0000h to 07FFh write-protected, 0800h to 0FFFh may be modified",
                              "10 = BOOT 0000h to 01FFh write-protected, 0200h to 0FFFh may be modified",
                              "11 = OFF Write protection off", nullptr};
constexpr Names kWrt482_8k = {"00 = ALL 0000h to 1FFFh write-protected, no addresses may be modified",
                              "01 = HALF 0000h to 0FFFh write-protected, 1000h to 1FFFh may be modified",
                              "10 = BOOT 0000h to 01FFh write-protected, 0200h to 1FFFh may be modified",
                              "11 = OFF Write protection off", nullptr};
constexpr Names kWrt482_16k = {"00 = ALL 0000h to 3FFFh write-protected, no addresses may be modified",
                               "01 = HALF 0000h to 1FFFh write-protected, 2000h to 3FFFh may be modified",
                               "10 = BOOT 0000h to 01FFh write-protected, 0200h to 3FFFh may be modified",
                               "11 = OFF Write protection off", nullptr};
constexpr Names kWrt483_4k = {"00 = 0000h to 0FFFh write-protected, no addresses may be modified by EECON control",
                              "01 = 0000h to 07FFh write-protected, 0800h to 0FFFh may be modified by EECON control",
                              "10 = 0000h to 01FFh write-protected, 0200h to 0FFFh may be modified by EECON control",
                              "11 = Write protection off", nullptr};
constexpr Names kWrt483_8k = {"00 = 0000h to 1FFFh write-protected, no addresses may be modified by EECON control",
                              "01 = 0000h to 0FFFh write-protected, 1000h to 1FFFh may be modified by EECON control",
                              "10 = 0000h to 01FFh write-protected, 0200h to 1FFFh may be modified by EECON control",
                              "11 = Write protection off", nullptr};
constexpr Names kWrt483_16k = {"00 = 0000h to 3FFFh write-protected, no addresses may be modified by EECON control",
                               "01 = 0000h to 1FFFh write-protected, 2000h to 3FFFh may be modified by EECON control",
                               "10 = 0000h to 01FFh write-protected, 0200h to 3FFFh may be modified by EECON control",
                               "11 = Write protection off", nullptr};
constexpr Names kWrt483_32k = {"00 = 0000h to 7FFFh write-protected, no addresses may be modified by EECON control",
                               "01 = 0000h to 3FFFh write-protected, 4000h to 7FFFh may be modified by EECON control",
                               "10 = 0000h to 01FFh write-protected, 0200h to 7FFFh may be modified by EECON control",
                               "11 = Write protection off", nullptr};
constexpr Names kWrt484_1k = {"00 = ALL: 000h to 3FFh write-protected, no addresses may be modified by PMCON control",
                              "01 = HALF: 000h to 1FFh write-protected, 200h to 3FFh may be modified",
                              "10 = BOOT: 000h to 0FFh write-protected, 100h to 3FFh may be modified",
                              "11 = OFF: Write protection off", nullptr};
constexpr Names kWrt484_2k = {"00 = ALL: 000h to 7FFh write-protected, no addresses may be modified by PMCON control",
                              "01 = HALF: 000h to 3FFh write-protected, 400h to 7FFh may be modified",
                              "10 = BOOT: 000h to 0FFh write-protected, 100h to 7FFh may be modified",
                              "11 = OFF: Write protection off", nullptr};
constexpr Names kWrt486_4k = {"00 = 000h to FFFh write-protected, no addresses may be modified by EECON control",
                              "01 = 000h to 7FFh write-protected, 800h to FFFh may be modified by EECON control",
                              "10 = 000h to 1FFh write-protected, 200h to FFFh may be modified by EECON control",
                              "11 = Write protection off", nullptr};
constexpr Names kWrt486_8k = {"00 = 0000h to 1FFFh write-protected, no addresses may be modified by EECON control",
                              "01 = 0000h to 0FFFh write-protected, 1000h to 1FFFh may be modified by EECON control",
                              "10 = 0000h to 01FFh write-protected, 0200h to 1FFFh may be modified by EECON control",
                              "11 = Write protection off", nullptr};
constexpr Names kWrt617 = {"00 = 0000h to 07FFh write-protected, entire program memory is write-protected",
                           "01 = 0000h to 03FFh write-protected, 0400h to 07FFh may be modified by PMCON control",
                           "10 = 0000h to 00FFh write-protected, 0100h to 07FFh may be modified by PMCON control",
                           "11 = Write protection off", nullptr};

// ---- 399: PIC12F635/683, PIC16F63x/68x/69x ----

BitFieldDesc k399Wure[] = {F(12, 12, "WURE:Wake-up Reset Enable bit", kWre),
                           F(11, 11, "FCMEN:Fail-Safe Clock Monitor Enabled bit", kFcmen),
                           F(10, 10, "IESO:Internal External Switchover bit", kIeso),
                           F(9, 8, "BOREN<1:0>:Brown-out Reset Selection bits", kBorenSbor),
                           F(7, 7, "CPD:Data Code Protection bit", kCpd),
                           F(6, 6, "CP:Code Protection bit", kCp),
                           F(5, 5, "MCLRE:MCLR pin function select bit", kMclre),
                           F(4, 4, "PWRTE:Power-up Timer Enable bit", kPwrte),
                           F(3, 3, "WDTE:Watchdog Timer Enable bit", kWdte1),
                           F(2, 0, "FOSC<2:0>:Oscillator Selection bits", kFosc399Ra),
                           kEnd};
BitFieldDesc k399Plain[] = {F(11, 11, "FCMEN:Fail-Safe Clock Monitor Enabled bit", kFcmen),
                            F(10, 10, "IESO:Internal External Switchover bit", kIeso),
                            F(9, 8, "BOREN<1:0>:Brown-out Reset Selection bits", kBorenPlain),
                            F(7, 7, "CPD:Data Code Protection bit", kCpd),
                            F(6, 6, "CP:Code Protection bit", kCp),
                            F(5, 5, "MCLRE:MCLR pin function select bit", kMclre),
                            F(4, 4, "PWRTE:Power-up Timer Enable bit", kPwrte),
                            F(3, 3, "WDTE:Watchdog Timer Enable bit", kWdte1),
                            F(2, 0, "FOSC<2:0>:Oscillator Selection bits", kFosc399Ra),
                            kEnd};

// ---- 480: PIC16(L)F1703-1709 ----

BitFieldDesc k480Word1Small[] = {F(11, 11, "CLKOUTEN:Clock Out Enable bit", kClkouten),
                                 F(10, 9, "BOREN<1:0>:Brown-out Reset Enable bits", kBoren2),
                                 F(7, 7, "CP:Code Protection bit", kCp),
                                 F(6, 6, "MCLRE:MCLR/VPP Pin Function Select bit", kMclre),
                                 F(5, 5, "PWRTE:Power-up Timer Enable bit", kPwrte),
                                 F(4, 3, "WDTE<1:0>:Watchdog Timer Enable bit", kWdte2),
                                 F(1, 0, "FOSC<1:0>:Oscillator Selection bits", kFosc2),
                                 kEnd};
BitFieldDesc k480Word1Large[] = {F(13, 13, "FCMEN:Fail-Safe Clock Monitor Enable bit", kFcmen),
                                 F(12, 12, "IESO:Internal External Switchover bit", kIeso),
                                 F(11, 11, "CLKOUTEN:Clock Out Enable bit", kClkouten),
                                 F(10, 9, "BOREN<1:0>:Brown-out Reset Enable bits", kBoren2),
                                 F(7, 7, "CP:Code Protection bit", kCp),
                                 F(6, 6, "MCLRE:MCLR/VPP Pin Function Select bit", kMclre),
                                 F(5, 5, "PWRTE:Power-up Timer Enable bit", kPwrte),
                                 F(4, 3, "WDTE<1:0>:Watchdog Timer Enable bit", kWdte2),
                                 F(2, 0, "FOSC<2:0>:Oscillator Selection bits", kFosc3),
                                 kEnd};
BitFieldDesc k480Word2[] = {F(13, 13, "LVP:Low-Voltage Programming Enable bit", kLvp),
                            F(12, 12, "DEBUG:In-Circuit Debugger Mode bit", kDebug),
                            F(11, 11, "LPBOR:Low-Power Brown-out Reset Enable bit", kLpbor),
                            F(10, 10, "BORV:Brown-out Reset Voltage Selection bit", kBorv),
                            F(9, 9, "STVREN:Stack Overflow/Underflow Reset Enable bit", kStvren),
                            F(8, 8, "PLLEN:PLL Enable bit", kPllen),
                            F(7, 7, "ZCDDIS:Zero-Cross Detect Disable bit", kZcddis),
                            F(2, 2, "PPS1WAY:PPSLOCK One-Way Set Enable bit", kPps1way),
                            F(1, 0, "WRT<1:0>:Flash Memory Self-Write Protection bits", kWrt480_4k),
                            kEnd};

// ---- 481: PIC12F609/615/617, PIC12HV6xx, PIC16F610/616, PIC16HV6xx ----

BitFieldDesc k481F617[] = {F(11, 10, "WRT<1:0>:Flash Program Memory Self Write Enable bits", kWrt617),
                           F(9, 8, "BOREN<1:0>:Brown-out Reset Enable bits", kBorenPlain),
                           F(7, 7, "IOSCFS:Internal Oscillator Frequency Select", kIoscfs),
                           F(6, 6, "CP:Code Protection", kCp),
                           F(5, 5, "MCLRE:MCLR Pin Function Select", kMclre),
                           F(4, 4, "PWRTE:Power-up Timer Enable bit", kPwrte),
                           F(3, 3, "WDTE:Watchdog Timer Enable bit", kWdte1),
                           F(2, 0, "FOSC<2:0>: Oscillator Selection bits", kFosc481),
                           kEnd};
BitFieldDesc k481Other[] = {F(9, 8, "BOREN<1:0>:Brown-out Reset Selection bits", kBorenPlain),
                            F(7, 7, "IOSCFS:Internal Oscillator Frequency Select bit", kIoscfs),
                            F(6, 6, "CP:Code Protection bit", kCp),
                            F(5, 5, "MCLRE:MCLR Pin Function Select bit", kMclre),
                            F(4, 4, "PWRTE:Power-up Timer Enable bit", kPwrte),
                            F(3, 3, "WDTE: Watchdog Timer Enable bit", kWdte1),
                            F(2, 0, "FOSC<2:0>:Oscillator Selection bits", kFosc481),
                            kEnd};

// ---- 482: PIC16(L)F183xx ----

BitFieldDesc k482Word1[] = {F(13, 13, "FCMEN:Fail-Safe Clock Monitor Enable bit", kFcmen),
                            F(11, 11, "CSWEN:Clock Switch Enable bit", kCswen),
                            F(8, 8, "CLKOUTEN:Clock Out Enable bit", kClkoutenNeg),
                            F(6, 4, "RSTOSC<2:0>:Power-Up Default Value for COSC bits", kRstosc),
                            F(2, 0, "FEXTOSC<2:0>:External Oscillator Mode Selection bits", kFextosc),
                            kEnd};
BitFieldDesc k482Word2[] = {F(13, 13, "DEBUG: Debugger Enable bit", kDebug),
                            F(12, 12, "STVREN: Stack Overflow/Underflow Reset Enable bit", kStvren),
                            F(11, 11, "PPS1WAY: PPSLOCK One-Way Set Enable bit", kPps1way),
                            F(9, 9, "BORV: Brown-out Reset Voltage Selection bit", kBorv),
                            F(7, 6, "BOREN<1:0>: Brown-out Reset Enable bits", kBorenNew),
                            F(5, 5, "LPBOREN: Low-Power BOR Enable bit", kLpboren),
                            F(3, 2, "WDTE<1:0>: Watchdog Timer Enable bit", kWdte2),
                            F(1, 1, "PWRTE: Power-up Timer Enable bit", kPwrte),
                            F(0, 0, "MCLRE: Master Clear (MCLR) Enable bit", kMclre),
                            kEnd};
BitFieldDesc k482Word3[] = {F(13, 13, "LVP: Low-Voltage Programming Enable bit", kLvp),
                            F(1, 0, "WRT<1:0>: User NVM Self-Write Protection bits", kWrt482_2k), kEnd};
BitFieldDesc k482Word4[] = {F(1, 1, "CPD: Data EEPROM Memory Code Protection bit", kCpd),
                            F(0, 0, "CP: Program Memory Code Protection bit", kCp), kEnd};

// ---- 483: PIC16(L)F188xx ----

constexpr Names kWdtccs = {"000 = WDT reference clock is the 31.0 kHz LFINTOSC output",
                           "001 = WDT reference clock is the 31.25 kHz HFINTOSC output",
                           "010 = Reserved",
                           "011 = Reserved",
                           "100 = Reserved",
                           "101 = Reserved",
                           "110 = Reserved",
                           "111 = Software Control",
                           nullptr};
constexpr Names kWdtcws = {"000 = Window delay 87.5 percent of time, window opening 12.5 percent",
                           "001 = Window delay 75 percent of time, window opening 25 percent",
                           "010 = Window delay 62.5 percent of time, window opening 37.5 percent",
                           "011 = Window delay 50 percent of time, window opening 50 percent",
                           "100 = Window delay 37.5 percent of time, window opening 62.5 percent",
                           "101 = Window delay 25 percent of time, window opening 75 percent",
                           "110 = Window always open (100 percent), hardware-set window",
                           "111 = Window always open (100 percent), software control",
                           nullptr};
constexpr Names kWdte483 = {"00 = WDT disabled, SWDTEN is ignored",
                            "01 = WDT enabled/disabled by SWDTEN bit in WDTCON0",
                            "10 = WDT enabled while Sleep = 0, suspended when Sleep = 1; SWDTEN ignored",
                            "11 = WDT enabled regardless of Sleep; SWDTEN ignored", nullptr};
constexpr Names kWdtcps = {"00000 = Divider Ratio 1:32",
                           "00001 = Divider Ratio 1:64",
                           "00010 = Divider Ratio 1:128",
                           "00011 = Divider Ratio 1:256",
                           "00100 = Divider Ratio 1:512",
                           "00101 = Divider Ratio 1:1024",
                           "00110 = Divider Ratio 1:2048",
                           "00111 = Divider Ratio 1:4096",
                           "01000 = Divider Ratio 1:8192",
                           "01001 = Divider Ratio 1:16384",
                           "01010 = Divider Ratio 1:32768",
                           "01011 = Divider Ratio 1:65536",
                           "01100 = Divider Ratio 1:131072",
                           "01101 = Divider Ratio 1:262144",
                           "01110 = Divider Ratio 1:524288",
                           "01111 = Divider Ratio 1:1048576",
                           "10000 = Divider Ratio 1:2097152",
                           "10001 = Divider Ratio 1:4194304",
                           "10010 = Divider Ratio 1:8388608",
                           "10011 = Divider Ratio 1:32",
                           "10100 = Divider Ratio 1:32",
                           "10101 = Divider Ratio 1:32",
                           "10110 = Divider Ratio 1:32",
                           "10111 = Divider Ratio 1:32",
                           "11000 = Divider Ratio 1:32",
                           "11001 = Divider Ratio 1:32",
                           "11010 = Divider Ratio 1:32",
                           "11011 = Divider Ratio 1:32",
                           "11100 = Divider Ratio 1:32",
                           "11101 = Divider Ratio 1:32",
                           "11110 = Divider Ratio 1:32",
                           "11111 = Divider Ratio 1:65536, software control of WDTPS",
                           nullptr};
constexpr Names kScane = {"0 = Scanner module is not available for use", "1 = Scanner module is available for use",
                          nullptr};
constexpr Names kZcddis483 = {"0 = ZCD always enabled",
                              "1 = ZCD disabled. ZCD can be enabled by setting the ZCDSEN bit of ZCDCON", nullptr};

BitFieldDesc k483Word1[] = {F(13, 13, "FCMEN: Fail-Safe Clock Monitor Enable bit", kFcmen),
                            F(11, 11, "CSWEN: Clock Switch Enable bit", kCswen),
                            F(8, 8, "CLKOUTEN: Clock Out Enable bit", kClkoutenNeg),
                            F(6, 4, "RSTOSC<2:0>: Power-up Default Value for COSC bits", kRstosc),
                            F(2, 0, "FEXTOSC<2:0>: FEXTOSC External Oscillator mode Selection bits", kFextosc),
                            kEnd};
BitFieldDesc k483Word2[] = {F(13, 13, "DEBUG: Debugger Enable bit", kDebug),
                            F(12, 12, "STVREN: Stack Overflow/Underflow Reset Enable bit", kStvren),
                            F(11, 11, "PPS1WAY: PPSLOCKED One-Way Set Enable bit", kPps1way),
                            F(10, 10, "ZCDDIS: Zero-Cross Detect Disable bit", kZcddis483),
                            F(9, 9, "BORV: Brown-out Reset Voltage Selection bit", kBorv),
                            F(7, 6, "BOREN<1:0>: Brown-out Reset Enable bits", kBorenNew),
                            F(5, 5, "LPBOREN: Low-Power BOR Enable bit", kLpboren),
                            F(1, 1, "PWRTE: Power-up Timer Enable bit", kPwrte),
                            F(0, 0, "MCLRE: Master Clear (MCLR) Enable bit", kMclre),
                            kEnd};
BitFieldDesc k483Word3[] = {F(13, 11, "WDTCCS<2:0>: WDT Input Clock Selector bits", kWdtccs),
                            F(10, 8, "WDTCWS<2:0>: WDT Window Select bits", kWdtcws),
                            F(6, 5, "WDTE<1:0>: WDT Operating mode", kWdte483),
                            F(4, 0, "WDTCPS<4:0>: WDT Period Select bits", kWdtcps), kEnd};
BitFieldDesc k483Word4[] = {F(13, 13, "LVP: Low-Voltage Programming Enable bit", kLvp),
                            F(12, 12, "SCANE: Scanner Enable bit", kScane),
                            F(1, 0, "WRT<1:0>: Program Flash Self-Write Erase Protection bits", kWrt483_4k), kEnd};
BitFieldDesc k483Word5[] = {F(1, 1, "CPD: Data NVM (EEPROM) Memory Code Protection bit", kCpd),
                            F(0, 0, "CP: Program Flash Memory Code Protection bit", kCp), kEnd};

// ---- 484: PIC12(L)F1571/1572 ----

BitFieldDesc k484Word1[] = {F(11, 11, "CLKOUTEN: Clock Out Enable bit", kClkouten),
                            F(10, 9, "BOREN<1:0>: Brown-out Reset Enable bits", kBoren2),
                            F(7, 7, "CP: Flash Program Memory Code Protection bit", kCp),
                            F(6, 6, "MCLRE: MCLR/VPP Pin Function Select bit", kMclre),
                            F(5, 5, "PWRTE: Power-up Timer Enable bit", kPwrte),
                            F(4, 3, "WDTE<1:0>: Watchdog Timer Enable bit", kWdte2),
                            F(1, 0, "FOSC<1:0>: Oscillator Selection bits", kFosc2),
                            kEnd};
BitFieldDesc k484Word2[] = {F(13, 13, "LVP: Low-Voltage Programming Enable bit", kLvp),
                            F(12, 12, "DEBUG: Debugger Mode bit", kDebug),
                            F(11, 11, "LPBOREN: Low-Power Brown-out Reset Enable bit", kLpbor),
                            F(10, 10, "BORV: Brown-out Reset Voltage Selection bit", kBorv),
                            F(9, 9, "STVREN: Stack Overflow/Underflow Reset Enable bit", kStvren),
                            F(8, 8, "PLLEN: PLL Enable bit", kPllen),
                            F(1, 0, "WRT<1:0>: Flash Memory Self-Write Protection bits", kWrt484_1k),
                            kEnd};

// ---- 486: PIC12(L)F1840, PIC16(L)F1847 ----

BitFieldDesc k486Word1[] = {F(13, 13, "FCMEN: Fail-Safe Clock Monitor Enable bit", kFcmen),
                            F(12, 12, "IESO: Internal External Switchover bit", kIeso),
                            F(11, 11, "CLKOUTEN: Clock Out Enable bit", kClkouten),
                            F(10, 9, "BOREN<1:0>: Brown-out Reset Enable bits", kBoren2),
                            F(8, 8, "CPD: Data Code Protection bit", kCpd),
                            F(7, 7, "CP: Code Protection bit", kCp),
                            F(6, 6, "MCLRE: MCLR/VPP Pin Function Select bit", kMclre),
                            F(5, 5, "PWRTE: Power-up Timer Enable bit", kPwrte),
                            F(4, 3, "WDTE<1:0>: Watchdog Timer Enable bit", kWdte2),
                            F(2, 0, "FOSC<2:0>: Oscillator Selection bits", kFosc3),
                            kEnd};
BitFieldDesc k486Word2[] = {F(13, 13, "LVP: Low-Voltage Programming Enable bit(1)", kLvp),
                            F(12, 12, "DEBUG: In-Circuit Debugger Mode bit", kDebug),
                            F(10, 10, "BORV: Brown-out Reset Voltage Selection bit", kBorv),
                            F(9, 9, "STVREN: Stack Overflow/Underflow Reset Enable bit", kStvren),
                            F(8, 8, "PLLEN: PLL Enable bit", kPllen),
                            F(1, 0, "WRT<1:0>: Flash Memory Self-Write Protection bits", kWrt486_4k),
                            kEnd};

// ---- 487: PIC16(L)F152xx ----

constexpr Names kVddar = {"0 = Internal analog systems are calibrated for operation between VDD = 1.8V - 3.6V",
                          "1 = Internal analog systems are calibrated for operation between VDD = 2.3V - 5.5V",
                          nullptr};
constexpr Names kRstosc2 = {"00 = EXTOSC operating per FEXTOSC bits", "01 = Reserved", "10 = LFINTOSC",
                            "11 = HFINTOSC at 1 MHz", nullptr};
constexpr Names kFextosc2 = {"00 = ECH (external clock) above 8 MHz", "01 = ECL (external clock) below 500 kHz",
                             "10 = Oscillator not enabled", "11 = ECM (external clock) for 500 kHz to 8 MHz", nullptr};
constexpr Names kPwrts = {"00 = PWRT set at 1 ms", "01 = PWRT set at 16 ms", "10 = PWRT set at 64 ms",
                          "11 = PWRT disabled", nullptr};
constexpr Names kWrtsaf = {"0 = SAF is write-protected", "1 = SAF is not write-protected", nullptr};
constexpr Names kWrtc = {"0 = Configuration registers are write-protected",
                         "1 = Configuration registers are not write-protected", nullptr};
constexpr Names kWrtb = {"0 = Boot Block is write-protected", "1 = Boot Block is not write-protected", nullptr};
constexpr Names kWrtapp = {"0 = Application Block is write-protected", "1 = Application Block is not write-protected",
                           nullptr};
constexpr Names kSafen = {"0 = SAF is enabled", "1 = SAF is disabled", nullptr};
constexpr Names kBben = {"0 = Boot Block is enabled", "1 = Boot Block is disabled", nullptr};
constexpr Names kCp487 = {"0 = User Program Flash Memory code protection is enabled",
                          "1 = User Program Flash Memory code protection is disabled", nullptr};
constexpr Names kWdte487 = {"00 = WDT disabled, SEN is ignored", "01 = WDT enabled/disabled by SEN bit",
                            "10 = WDT enabled while Sleep = 0, suspended when Sleep = 1; SEN bit is ignored",
                            "11 = WDT enabled regardless of Sleep; SEN bit is ignored", nullptr};

// The boot-block sizes of one program-memory size: a pattern whose block
// would not fit in half of the memory names the half.
struct BbsizeNames {
    std::uint32_t words;
    std::array<std::string, 8> text;
    std::array<const char*, 9> names{};
    explicit BbsizeNames(std::uint32_t w) : words(w) {
        for (int p = 0; p < 8; ++p) {
            const std::uint32_t block = 512u << (7 - p);
            const std::string bits = {static_cast<char>('0' + ((p >> 2) & 1)), static_cast<char>('0' + ((p >> 1) & 1)),
                                      static_cast<char>('0' + (p & 1))};
            text[static_cast<std::size_t>(p)] = block <= w / 2
                                                    ? bits + " = " + std::to_string(block) + " words boot block size"
                                                    : bits + " = Half of the user program memory";
            names[static_cast<std::size_t>(p)] = text[static_cast<std::size_t>(p)].c_str();
        }
        names[8] = nullptr;
    }
};
const std::array<BbsizeNames, 4>& Bbsizes() {
    static const std::array<BbsizeNames, 4> t{BbsizeNames(2048), BbsizeNames(4096), BbsizeNames(8192),
                                              BbsizeNames(16384)};
    return t;
}

BitFieldDesc k487Word1[] = {F(12, 12, "VDDAR: VDD Analog Range Calibration Selection", kVddar),
                            F(8, 8, "CLKOUTEN: Clock Out Enable bit", kClkoutenNeg),
                            F(5, 4, "RSTOSC<1:0>: Power-up Default Value for COSC bits", kRstosc2),
                            F(1, 0, "FEXTOSC<1:0>: FEXTOSC External Oscillator mode Selection bits", kFextosc2), kEnd};
BitFieldDesc k487Word2[] = {F(13, 13, "DEBUG: Debugger Enable", kDebug),
                            F(12, 12, "STVREN: Stack Overflow/Underflow Reset Enable", kStvren),
                            F(11, 11, "PPS1WAY: PPSLOCKED One-Way Set Enable", kPps1way),
                            F(9, 9, "BORV: Brown-out Reset (BOR) Voltage Selection", kBorv),
                            F(7, 6, "BOREN<1:0>: Brown-out Reset (BOR) Enable", kBorenNew),
                            F(4, 3, "WDTE<1:0>: Watchdog Timer (WDT) Enable", kWdte487),
                            F(2, 1, "PWRTS<1:0>: Power-Up Timer (PWRT) Selection", kPwrts),
                            F(0, 0, "MCLRE: Master Clear (MCLR) Enable bit", kMclre),
                            kEnd};
BitFieldDesc k487Word4[] = {F(13, 13, "LVP: Low-Voltage Programming Enable", kLvp),
                            F(11, 11, "WRTSAF: Storage Area Flash (SAF) Write Protection", kWrtsaf),
                            F(9, 9, "WRTC: Configuration Registers Write-Protection", kWrtc),
                            F(8, 8, "WRTB: Boot Block Write-Protection", kWrtb),
                            F(7, 7, "WRTAPP: Application Block Write-Protection", kWrtapp),
                            F(4, 4, "SAFEN: Storage Area Flash (SAF) Enable", kSafen),
                            F(3, 3, "BBEN: Boot Block Enable", kBben),
                            F(2, 0, "BBSIZE: Boot Block Size Selection", nullptr),  // names by memory size
                            kEnd};
BitFieldDesc k487Word5[] = {F(0, 0, "CP: User Program Flash Memory (PFM) Code Protection", kCp487), kEnd};

// The row of a list whose value names the set-up chooses.
BitFieldDesc& RowOf(BitFieldDesc* list, int loBit, int hiBit) {
    while (list->HiBit != kBitFieldEnd && !(list->LoBit == loBit && list->HiBit == hiBit)) ++list;
    return *list;
}

template <std::size_t N>
std::span<const BitFieldDesc> L(BitFieldDesc (&a)[N]) {
    return {a, N};
}

const PicCfgList kAll[] = {
    {399, 1, 0x1FFF, L(k399Wure)},       {399, 1, 0x0FFF, L(k399Plain)}, {480, 1, 0x0EFB, L(k480Word1Small)},
    {480, 1, 0x3EFF, L(k480Word1Large)}, {480, 2, 0x3F87, L(k480Word2)}, {481, 1, 0x0FFF, L(k481F617)},
    {481, 1, 0x03FF, L(k481Other)},      {482, 1, 0x2977, L(k482Word1)}, {482, 2, 0x3AEF, L(k482Word2)},
    {482, 3, 0x2003, L(k482Word3)},      {482, 4, 0x0003, L(k482Word4)}, {483, 1, 0x2977, L(k483Word1)},
    {483, 2, 0x3EE3, L(k483Word2)},      {483, 3, 0x3F7F, L(k483Word3)}, {483, 4, 0x3003, L(k483Word4)},
    {483, 5, 0x0003, L(k483Word5)},      {484, 1, 0x0EFB, L(k484Word1)}, {484, 2, 0x3F03, L(k484Word2)},
    {486, 1, 0x3FFF, L(k486Word1)},      {486, 2, 0x3703, L(k486Word2)}, {487, 1, 0x1133, L(k487Word1)},
    {487, 2, 0x3ADF, L(k487Word2)},      {487, 4, 0x2B9F, L(k487Word4)}, {487, 5, 0x0001, L(k487Word5)},
};

void Show(std::initializer_list<std::span<const BitFieldDesc>> words) {
    PicCfgDesc.fill({});
    std::size_t i = 0;
    for (auto w : words) PicCfgDesc[i++] = w;
}

int WrongSetting() {
    DbgPrintf("***Wrong setting");
    return -1;
}

// Value names chosen by SubAlgo 1..n; another SubAlgo leaves the row as it is.
int BySubAlgo(BitFieldDesc& row, std::initializer_list<const char* const*> names, bool logWrong) {
    const int i = static_cast<int>(SubAlgo) - 1;
    if (i < 0 || i >= static_cast<int>(names.size())) return logWrong ? WrongSetting() : 1;
    row.ValueNames = names.begin()[i];
    return 1;
}

}  // namespace

std::span<const PicCfgList> AllPicCfgLists() {
    // The 487 boot-block row needs its names before it can be checked.
    if (!RowOf(k487Word4, 0, 2).ValueNames) RowOf(k487Word4, 0, 2).ValueNames = Bbsizes()[0].names.data();
    return kAll;
}

int SelectPicCfgDesc(int algo) {
    switch (algo) {
        case 399: {
            const bool wure = DevNameHas("12F635") || DevNameHas("16F636") || DevNameHas("16F639");
            const char* const* fosc = DevNameHas("PIC12F") ? kFosc399Gp : kFosc399Ra;
            RowOf(k399Wure, 0, 2).ValueNames = fosc;
            RowOf(k399Plain, 0, 2).ValueNames = fosc;
            Show({wure ? L(k399Wure) : L(k399Plain)});
            return 1;
        }
        case 480: {
            const bool small = DevNameHas("F1703") || DevNameHas("F1707");
            const bool mid = DevNameHas("F1704") || DevNameHas("F1708");
            const bool large = DevNameHas("F1705") || DevNameHas("F1709");
            if (!small && !mid && !large) {
                // Word 1 keeps no mask then: only word 2 has a panel.
                Show({{}, L(k480Word2)});
                return WrongSetting();
            }
            Show({small ? L(k480Word1Small) : L(k480Word1Large), L(k480Word2)});
            RowOf(k480Word2, 0, 1).ValueNames = small ? kWrt480_2k : mid ? kWrt480_4k : kWrt480_8k;
            return 1;
        }
        case 481:
            Show({DevNameHas("12F617") ? L(k481F617) : L(k481Other)});
            return 1;
        case 482:
            Show({L(k482Word1), L(k482Word2), L(k482Word3), L(k482Word4)});
            return BySubAlgo(RowOf(k482Word3, 0, 1), {kWrt482_2k, kWrt482_4k, kWrt482_8k, kWrt482_16k}, true);
        case 483:
            Show({L(k483Word1), L(k483Word2), L(k483Word3), L(k483Word4), L(k483Word5)});
            return BySubAlgo(RowOf(k483Word4, 0, 1), {kWrt483_4k, kWrt483_8k, kWrt483_16k, kWrt483_32k}, true);
        case 484:
            Show({L(k484Word1), L(k484Word2)});
            return BySubAlgo(RowOf(k484Word2, 0, 1), {kWrt484_1k, kWrt484_2k}, false);
        case 486:
            Show({L(k486Word1), L(k486Word2)});
            return BySubAlgo(RowOf(k486Word2, 0, 1), {kWrt486_4k, kWrt486_8k}, false);
        case 487: {
            Show({L(k487Word1), L(k487Word2), {}, L(k487Word4), L(k487Word5)});
            for (const auto& b : Bbsizes())
                if (b.words == CurDev.Size) RowOf(k487Word4, 0, 2).ValueNames = b.names.data();
            return 1;
        }
        default:
            PicCfgDesc.fill({});
            return -1;
    }
}

}  // namespace fennick
