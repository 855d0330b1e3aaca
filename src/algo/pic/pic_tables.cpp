#include "algo/pic/pic_tables.h"

#include <map>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

std::uint32_t PicCfgWord = 0;
std::array<std::uint32_t, 4> PicIdNibbles{};
std::uint32_t PicCfgAddr = 0x2007;
std::uint32_t PicIdAddr = 0x2000;

namespace {

constexpr std::uint32_t kAlgoPic16C5x = 110, kAlgoPic12C5xx = 114, kAlgoPic17 = 113;

}  // namespace

std::uint16_t PicBufWord(std::uint32_t wordAddress) {
    const std::uint32_t b = wordAddress * 2;
    return static_cast<std::uint16_t>(GetBufByte(b) | (GetBufByte(b + 1) << 8));
}

void SetPicBufWord(std::uint32_t wordAddress, std::uint16_t value) {
    const std::uint32_t b = wordAddress * 2;
    SetBufByte(b, static_cast<std::uint8_t>(value));
    SetBufByte(b + 1, static_cast<std::uint8_t>(value >> 8));
}

void OptPicLoadCfg() {
    const bool row114 = CurDev.Algo == kAlgoPic12C5xx && static_cast<std::size_t>(SubAlgo) < Pic12C5xxTbl.size();
    if (row114) {
        // The baseline parts keep their configuration word and IDs where
        // their row puts them in the buffer, as the family's own routines,
        // checksum, hex writer and dialog do (FFFh only on the parts whose
        // row says so).
        const Pic12C5xxRow& row = Pic12C5xxTbl[static_cast<std::size_t>(SubAlgo)];
        PicCfgAddr = row.cfgAddr;
        PicIdAddr = row.idAddr;
    } else if (CurDev.Algo == kAlgoPic16C5x || CurDev.Algo == kAlgoPic12C5xx) {
        PicCfgAddr = 0xFFF;
        PicIdAddr = ChipEnd + 1;
    } else if (CurDev.Algo == kAlgoPic17) {
        PicCfgAddr = 0x7E00;
        PicIdAddr = 0;
    } else {
        PicCfgAddr = 0x2007;
        PicIdAddr = 0x2000;
    }
    // The whole ID words: a routine that writes them fills only the bits it
    // forces, so the bits the buffer leaves set are never programmed.
    if (PicIdAddr)
        for (std::uint32_t i = 0; i < 4; ++i) PicIdNibbles[i] = PicBufWord(PicIdAddr + i);
    PicCfgWord = PicBufWord(PicCfgAddr);
    SetBufPage(0);
}

std::function<void()>& OptPicRefreshHook() {
    static std::function<void()> hook;
    return hook;
}

void OptPicRefresh() {
    if (OptPicRefreshHook()) OptPicRefreshHook()();
}

// clang-format off
const std::array<PicCfgLayout, 18> PicCfgLayoutTbl{{
    {0x3FFF, 0x0003, 0x2007, 0x2008, 0x2000},
    {0x1FFF, 0,      0x2007, 0,      0x2000},
    {0x0FFF, 0,      0x2007, 0,      0x2000},
    {0x20CF, 0,      0x2007, 0,      0x2000},
    {0x000F, 0,      0x0FFF, 0,      0x0200},
    {0x000F, 0,      0x0FFF, 0,      0x0800},
    {0x39FF, 0x0043, 0x2007, 0x2008, 0x2000},
    {0x3FFF, 0,      0x2007, 0,      0x2000},
    {0x0FFF, 0,      0x2007, 0,      0x2000},
    {0x3FFF, 0x0700, 0x2007, 0x2008, 0x2000},
    {0x03FF, 0,      0x2007, 0,      0x2000},
    {0x377F, 0x0030, 0x2007, 0x2008, 0x2000},
    {0x3FFF, 0x6733, 0x8007, 0x8008, 0x8000},
    {0x3FFF, 0x3713, 0x8007, 0x8008, 0x8000},  // PIC12F1822, PIC16F1823, PIC16F1827: bit 4 a reserved cell
    {0x3FFF, 0x3733, 0x8007, 0x8008, 0x8000},  // PIC16F1933, PIC16F1934: VCAPEN in bits 5-4
    {0x3FFF, 0x3713, 0x8007, 0x8008, 0x8000},
    {0x3EFF, 0x3E13, 0x8007, 0x8008, 0x8000},
    {0x3EFF, 0x3E03, 0x8007, 0x8008, 0x8000},
}};

const std::array<Pic12C5xxRow, 15> Pic12C5xxTbl{{
    {0x3FF, 0x01F, 0x08, 0x1FF, 0x200},
    {0x7FF, 0x01F, 0x08, 0x3FF, 0x400},
    {0x3FF, 0x01F, 0x08, 0x1FE, 0x200},
    {0x7FF, 0x01F, 0x08, 0x3FE, 0x400},
    {0x7FF, 0xFFF, 0x10, 0x3FF, 0x400},
    {0x3FF, 0x03F, 0x08, 0x1FF, 0x200},
    {0x3FF, 0x03F, 0x08, 0x3FF, 0x400},
    {0x1FF, 0x01C, 0x08, 0x0FE, 0x100},
    {0x3FF, 0x01C, 0x08, 0x1FE, 0x200},
    {0x7FF, 0x03F, 0x10, 0x3FF, 0x400},
    {0x1FF, 0x01F, 0x08, 0x0FE, 0x100},
    {0x3FF, 0x01F, 0x08, 0x1FE, 0x200},
    {0x7FF, 0x03F, 0x08, 0x3FE, 0x400},
    {0xFFF, 0x07F, 0x10, 0x3FF, 0x400},
    {0x7FF, 0x07F, 0x08, 0x3FE, 0x440},
}};
// clang-format on

std::optional<PicCfgLayout> PicCfgLayoutRow(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(PicCfgLayoutTbl.size())) {
        LogLine("Wrong setting!");
        return std::nullopt;
    }
    return PicCfgLayoutTbl[static_cast<std::size_t>(subAlgo1)];
}

std::optional<Pic12C5xxRow> Pic12C5xxRowOf(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= static_cast<int>(Pic12C5xxTbl.size())) {
        LogLine("Wrong setting!");
        return std::nullopt;
    }
    return Pic12C5xxTbl[static_cast<std::size_t>(subAlgo)];
}

const std::array<std::string_view, kPicCfgFieldCount> PicCfgFieldNames = {
    "Oscillator",
    "Watchdog Timer",
    "Power-up Timer",
    "Code Protection",
    "Data Protection",
    "Brown-out Reset",
    "MCLR",
    "Memory Parity",
    "Low Voltage Program",
    "Flash Write Protect",
    "Background Debugger",
    "Brown-out Voltage",
    "CCP1 Multiplexing",
    "Internal Oscillator",
};

namespace {

using Names = std::string_view;

constexpr Names V1[] = {"LP-Low Frequency Crystal", "XT-Standard Crystal", "HS-High Speed Crystal", "RC-Oscillator"};
constexpr Names V2[] = {"Enable", "Disable"};
constexpr Names V3[] = {"Disable", "Enable"};
constexpr Names V4[] = {"All memory protected", "Upper 1/2 memory protected", "Do not use", "Code Protection off"};
constexpr Names V5[] = {"All memory protected", "Upper 3/4 memory protected", "Upper 1/2 memory protected",
                        "Code Protection off"};
constexpr Names V6[] = {"LF oscillator", "RC oscillator", "XT oscillator", "EC oscillator"};
constexpr Names V7[] = {"WDT disabled, 16bit overflow timer", "WDT enabled, postscaler = 64",
                        "WDT enabled, postscaler = 256", "WDT enabled, postscaler = 0"};
constexpr Names V8[] = {"Code protected microcontroller mode", "Extended microcontroller mode", "Microcontroller mode",
                        "Microprocessor mode"};
constexpr Names V9[] = {"LP oscillator", "XT oscillator", "Int RC oscillator", "Ext RC oscillator"};
constexpr Names V10[] = {"Code Memory Protected", "Code Memory Unprotected"};
constexpr Names V11[] = {"MCLR internally connected to Vdd", "MCLR pin enabled"};
constexpr Names V12[] = {"All memory protected", "Do not use", "Do not use", "Code Protection off"};
constexpr Names V13[] = {"LP oscillator",        "XT oscillator",          "HS oscillator",
                         "Invalid selection",    "INTRC oscillator/GP4",   "INTRC oscillator/CLKOUT",
                         "EXTRC oscillator/GP4", "EXTRC oscillator/CLKOUT"};
constexpr Names V14[] = {"0000h-07FFh code protected", "0200h-07FFh code protected", "0400h-07FFh code protected",
                         "Code Protection off"};
constexpr Names V15[] = {"MCLR pin function is digital I/O", "MCLR pin function is MCLR"};
constexpr Names V16[] = {"HS oscillator", "Internal RC oscillator"};
constexpr Names V17[] = {"All Protected", "Do not use", "Do not use", "All Unprotected"};
constexpr Names V18[] = {"LP oscillator",        "XT oscillator",          "HS oscillator",
                         "Invalid selection",    "INTRC oscillator/RB4",   "INTRC oscillator/CLKOUT",
                         "EXTRC oscillator/RB4", "EXTRC oscillator/CLKOUT"};
constexpr Names V19[] = {"0000h-0FFFh code protected", "0800h-0FFFh code protected", "0F00h-0FFFh code protected",
                         "Code Protection off"};
constexpr Names V20[] = {"Mem may not be written to by EECON", "Mem may be written to by EECON"};
constexpr Names V21[] = {"Background debugger functional", "Background debugger not enabled"};
constexpr Names V22[] = {"0000h-1FFFh code protected", "1000h-1FFFh code protected", "1F00h-1FFFh code protected",
                         "Code Protection off"};
constexpr Names V23[] = {"Vbor set to 4.5V", "Vbor set to 4.2V", "Vbor set to 2.7V", "Vbor set to 2.5V"};
constexpr Names V24[] = {"LP oscillator",
                         "XT oscillator",
                         "HS oscillator",
                         "ExtClk",
                         "INTRC oscillator,I/O function RA6/RA7",
                         "INTRC oscillator,CLKOUT function RA6,I/O functon RA7",
                         "EXTRC oscillator,I/O function RA6,Resistor on RA7",
                         "EXTRC oscillator,CLKOUT function RA6,Resistor on RA7"};
constexpr Names V25[] = {"0000h-03FFh code protected", "0200h-03FFh code protected", "Code Protection off",
                         "Code Protection off"};
constexpr Names V26[] = {"PGM is digital I/O,HV on MCLR must be used for programming",
                         "PGM pin has PGM function,low voltage programming enabled"};
constexpr Names V27[] = {"0000h-07FFh code protected", "0200h-07FFh code protected", "0400h-07FFh code protected",
                         "Code Protection off"};
constexpr Names V28[] = {"0000h-07FFh write protected", "0000h-03FFh write protected", "0000h-00FFh write protected",
                         "Write protection off"};
constexpr Names V29[] = {"0000h-0FFFh write protected", "0000h-07FFh write protected", "0000h-00FFh write protected",
                         "Write protection off"};
constexpr Names V30[] = {"[000]LP oscillator",    "[001]XT oscillator",    "[010]HS oscillator", "[011]EC",
                         "[100]INTRC oscillator", "[101]INTRC oscillator", "[110]RC oscillator", "[111]RC oscillator"};
constexpr Names V31[] = {"All memory is protected", "All but last 256 bytes of program memory code protected",
                         "Lower 1/2 of program memory code protected", "Code Protection off"};
constexpr Names V32[] = {"[000]LP oscillator",    "[001]XT oscillator",    "[010]HS oscillator",
                         "[011]EXTCLK",           "[100]INTRC oscillator", "[101]INTRC oscillator",
                         "[110]EXTRC oscillator", "[111]EXTRC oscillator"};
constexpr Names V33[] = {"0000h-05FFh write protected", "0000h-03FFh write protected", "0000h-01FFh write protected",
                         "Write protection off"};
constexpr Names V34[] = {"in-Circuit Debugger enabled", "in-Circuit Debugger disabled"};
constexpr Names V35[] = {"CCP1 function on RB3", "CCP1 function on RB2"};
constexpr Names V36[] = {
    "[000]LP oscillator",       "[001]XT oscillator",     "[010]HS oscillator",      "[011]EC",
    "[100]INTOSCIO oscillator", "[101]INTOSC oscillator", "[110]EXTRCIO oscillator", "[111]EXTRC oscillator"};
constexpr Names V37[] = {"[00]BOR disabled", "[01]BOR disabled", "[10]BOR enabled while running and disabled in sleep",
                         "[11]BOR enabled"};
constexpr Names V38[] = {"[0] 4 MHz", "[1] 8 MHz"};

using F = std::array<std::span<const std::string_view>, kPicCfgFieldCount>;
using R = PicCfgRoutines;

// Field lists of the rows: index = field number.
const F kF0{V1, {}, {}, V2};
const F kF1{V1, V3, {}, V2};
const F kF2{V1, V3, V3, V2};
const F kF3{V1, V3, V2, V4, {}, V3};
const F kF4{V1, V3, V2, V5, {}, V3};
const F kF5{V1, V3, V3, V5};
const F kF6{V1, V3, V2, V2};
const F kF7{V1, V3, V3, V2, V2};
const F kF8{V6, V7, {}, V8};
const F kF9{V1, V3, V2, V2, {}, V3};
const F kF10{V9, V3, {}, V10, {}, {}, V11};
const F kF11{V1, V3, V2, V12};
const F kF12{V1, V3, V2, V4};
const F kF13{V1, V3, V2, V5};
const F kF14{V1, V3, V2, V5, {}, V3, {}, V3};
const F kF15{V13, V3, V2, V14, {}, {}, V15};
const F kF16{V16, V3, V2, V17};
const F kF17{V18, V3, {}, V2, {}, {}, V15};
const F kF18{V6, V7, {}, V8, {}, V3};
const F kF19{V1, V3, V2, V19, V2, V3, {}, {}, V3, V20, V21};
const F kF20{V1, V3, V2, V22, V2, V3, {}, {}, V3, V20, V21};
const F kF21{V1, V3, V2, V5, {}, V3, {}, {}, {}, {}, {}, V23};
const F kF22{V24, V3, V2, V25, V2, V3, V15, {}, V26};
const F kF23{V24, V3, V2, V27, V2, V3, V15, {}, V26};
const F kF24{V1, V3, V2, V17, V2, V3, {}, {}, V3, V20, V21};
const F kF26{V1, V3, V2, V2, V2, V3, {}, {}, V3, V28, V21};
const F kF27{V1, V3, V2, V2, V2, V3, {}, {}, V3, V29, V21};
const F kF28{V30, V3, V2, V2, V2, V3, V3};
const F kF29{V1, V3, V2, V31};
const F kF30{V32, V3, V2, V10, V2, V3, V15, {}, V26, V33, V34, {}, V35};
const F kF31{V30, V3, V2, V2, V2, V3, V3, {}, V26};
const F kF32{V36, V3, V2, V2, {}, V37, V3, {}, {}, {}, {}, {}, {}, V38};

}  // namespace

const std::array<OptPicDevRow, 33> OptPicDevTbl{{
    {"xxxxxxxxxxxx3x00", kF0, R::Pic16C5x},    {"xxxxxxxxxxxx3100", kF1, R::Pic16C5x},
    {"xxxxxxxxxxx32100", kF2, R::Pic16C6x7x},  {"xxxxxxxxx5332100", kF3, R::Pic16C6x7x},
    {"xxxxxxxxx5332100", kF4, R::Pic16C6x7x},  {"xxxxxxxxxx332100", kF5, R::Pic16C6x7x},
    {"xxxxxxxxxxx32100", kF6, R::Pic112},      {"xxxxxxxx4xx32100", kF7, R::Pic112},
    {"xxxxxxxxx3x31100", kF8, R::Pic17},       {"xxxxxxxxx5x32100", kF9, R::Pic16C6x7x},
    {"xxxxxxxxxxx63100", kF10, R::Pic16C6x7x}, {"xxxxxxxxxx332100", kF11, R::Pic16C6x7x},
    {"xxxxxxxxxx332100", kF12, R::Pic16C6x7x}, {"xxxxxxxxxx332100", kF13, R::Pic16C6x7x},
    {"xxxxxxxx75332100", kF14, R::Pic16C6x7x}, {"xxxxxxxx63321000", kF15, R::Pic12C67x},
    {"xxxxxxxxxx3321x0", kF16, R::Pic14000},   {"xxxxxxxxxx631000", kF17, R::Pic16C6x7x},
    {"x5xxxxxxx3x31100", kF18, R::Pic17},      {"xxxx:x9485332100", kF19, R::Pic16F8xx},
    {"xxxx:x9485332100", kF20, R::Pic16F8xx},  {"xxxx;;xxx5332100", kF21, R::Pic16C6x7x},
    {"xxxx33x485602100", kF22, R::Pic112},     {"xxxx33x485602100", kF23, R::Pic112},
    {"xxxx:x9485332100", kF24, R::Pic16F8xx},  {"xxxxxxxxx5x32100", kF9, R::Pic112},
    {"xx3x:99485xx2100", kF26, R::Pic16F8xx},  {"xx3x:99485xx2100", kF27, R::Pic16F8xx},
    {"xxxxxxx435621000", kF28, R::Pic16F8xx},  {"xxxxxxxxxx332100", kF29, R::Pic16C6x7x},
    {"xx3<:99485602100", kF30, R::Pic16F8xx},  {"xx3xxxx485602100", kF31, R::Pic16F8xx},
    {"xxxxxx55=3621000", kF32, R::Pic16F8xx},
}};

const OptPicDevRow& OptPicDevRowOf(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(OptPicDevTbl.size())) subAlgo1 = 0;
    return OptPicDevTbl[static_cast<std::size_t>(subAlgo1)];
}

std::uint16_t PicFieldMask(std::string_view pattern, int field) {
    std::uint16_t mask = 0;
    const char mark = static_cast<char>('0' + field);
    for (std::size_t i = 0; i < pattern.size() && i < 16; ++i)
        if (pattern[i] == mark) mask = static_cast<std::uint16_t>(mask | (1u << (15 - i)));
    return mask;
}

int PicFieldValue(std::string_view pattern, int field, std::uint32_t word) {
    const std::uint16_t mask = PicFieldMask(pattern, field);
    int value = 0, bit = 0;
    for (int b = 0; b < 16; ++b)
        if (mask & (1u << b)) value |= static_cast<int>((word >> b) & 1u) << bit++;
    return value;
}

std::uint32_t PicSetFieldValue(std::string_view pattern, int field, std::uint32_t word, int value) {
    const std::uint16_t mask = PicFieldMask(pattern, field);
    int bit = 0;
    for (int b = 0; b < 16; ++b) {
        if (!(mask & (1u << b))) continue;
        if ((value >> bit++) & 1)
            word |= 1u << b;
        else
            word &= ~(1u << b);
    }
    return word;
}

PicCfgRoutineSlot& PicCfgRoutineSlotOf(PicCfgRoutines which) {
    static std::map<PicCfgRoutines, PicCfgRoutineSlot> slots = [] {
        std::map<PicCfgRoutines, PicCfgRoutineSlot> m;
        m[R::Pic16C5x] = {{}, {}, "RdConfigPIC16C5x", "PgmConfigPIC16C5x"};
        m[R::Pic16C6x7x] = {{}, {}, "RdConfigPIC16C6x7x", "Sec16C6x7x"};
        m[R::Pic112] = {{}, {}, "RdConfigPIC_112", "PgmConfigPIC_112"};
        m[R::Pic17] = {{}, {}, "RdConfigPIC17_113", "PgmConfigPIC17_113"};
        m[R::Pic12C67x] = {{}, {}, "RdConfigPIC12C67x", "Sec12C67x"};
        m[R::Pic14000] = {{}, {}, "RdConfigPIC14000", "Sec14000"};
        m[R::Pic16F8xx] = {{}, {}, "RdConfigPIC16F8xx", "Sec16F8xx"};
        return m;
    }();
    return slots[which];
}

}  // namespace fennick
