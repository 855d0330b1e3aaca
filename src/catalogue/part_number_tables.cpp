#include "catalogue/part_number_tables.h"

#include <algorithm>

namespace fennick {
namespace {

constexpr const char* kX24C44[] = {
    "@X24C44",
    "Family Signature",
    "@P",
    "Package Type",
    "P : 8-Lead Plastic DIP",
    "D : 8-Lead Ceramic DIP",
    "S : 8-Lead SOIC",
    "@T",
    "Temperature Range",
    "Blank : Commercial (0 to +70 C)",
    "E : Extended (-20 to +85 C)",
    "I : Industrial (-40 to +85 C)",
    "@-V",
    "Vcc Limits",
    "Blank : 5V +- 10%",
};

constexpr const char* kX24F[] = {
    "@X24FXXX",
    "Family Signature",
    "X24F016 : 16K bit",
    "X24F032 : 32K bit",
    "X24F064 : 64K bit",
    "X24F128 : 128K bit",
    "@X",
    "Package Type",
    "P : 8-Lead Plastic DIP",
    "S : 8-Lead SOIC",
    "@X",
    "Temperature Range",
    "Blank : Commercial (0 to +70 C)",
    "I : Industrial (-40 to +85 C)",
    "@-X",
    "Vcc Range",
    "Blank : 5V +- 10%",
    "-3 : 3V operation",
    "-2.7 : 2.7V operation",
};

constexpr const char* kDallasNvram[] = {
    "@DSXXXX",
    "Family Signature",
    "DS1220 : 16K (2K x 8)",
    "DS1225 : 64K (8K x 8)",
    "DS1230 : 256K (32K x 8)",
    "DS1245 : 1M (128K x 8)",
    "DS1250 : 4M (512K x 8)",
    "@AB",
    "Vcc Tolerance",
    "AB : 5V +- 5%",
    "Y : 5V +- 10%",
    "@X",
    "Package Type",
    "Blank : Encapsulated DIP module",
    "P : PowerCap module",
    "@-100",
    "Access Speed",
    "-70 : 70ns",
    "-85 : 85ns",
    "-100 : 100ns",
    "-120 : 120ns",
    "-150 : 150ns",
    "@-IND",
    "Temperature Range",
    "Blank : Commercial (0 to +70 C)",
    "-IND : Industrial (-40 to +85 C)",
};

constexpr const char* k68HC11[] = {
    "@MC",
    "Qualification Level",
    "MC : Fully qualified",
    "XC : Engineering samples",
    "@68",
    "Numeric Designator (Optional)",
    "68 : 68000-family designator",
    "@HC",
    "Temperature Range",
    "HC : High-speed CMOS",
    "@P",
    "COP Option (only on A-series devices)",
    "P : COP watchdog enabled",
    "Blank : COP disabled",
    "@7",
    "Memory Type",
    "7 : EPROM/OTP",
    "8 : EEPROM",
    "Blank : ROM or ROM-less",
    "@11XX",
    "Base Part Number",
    "11A8, 11E9, 11E20, 11F1, ...",
    "@B",
    "Monitor Mask",
    "B : Bootloader mask",
    "@C",
    "Temperature Range",
    "Blank : 0 to +70 C",
    "C : -40 to +85 C",
    "V : -40 to +105 C",
    "M : -40 to +125 C",
    "@FN",
    "Package Type",
    "P : Plastic DIP",
    "FN : PLCC",
    "FU : QFP",
    "S : Ceramic DIP",
    "@3",
    "Maximum Specified Clock Speed",
    "2 : 2 MHz",
    "3 : 3 MHz",
    "4 : 4 MHz",
    "@R2",
    "Tape and Reel Option",
    "R2 : Tape and reel",
    "MC 68 HC P 7 11XX B C FN 3 R2",
};

constexpr const char* kSt62[] = {
    "@ST62",
    "Family Signature",
    "ST62 : 8-bit microcontroller family",
    "@T",
    "Version Code",
    "T : OTP",
    "E : EPROM (windowed)",
    "Blank : ROM",
    "@03",
    "ST6 Sub family",
    "00, 01, 03, 10, 15, 20, 25, 40, 60, 65, ...",
    "@C",
    "Revision index",
    "Blank, B, C : device revision",
    "@B",
    "Package Type",
    "B : Plastic DIP",
    "M : Plastic SO",
    "F : Ceramic DIP (windowed)",
    "@6",
    "Temperature Range",
    "1 : 0 to +70 C",
    "6 : -40 to +85 C",
    "3 : -40 to +125 C",
    "@/CCC",
    "ROM code",
    "/CCC : Customer ROM code",
};

constexpr const char* kPsoc[] = {
    "@CY",
    "Company ID",
    "CY : Cypress",
    "@8C2",
    "Device Signature",
    "8C2 : PSoC mixed-signal array",
    "@X",
    "Family Signature",
    "1, 2, 4, 5, 6 : family",
    "@X",
    "Number of Pins",
    "1 : 8 pins",
    "2 : 20 pins",
    "3 : 28 pins",
    "4 : 44 pins",
    "6 : 48 pins",
    "@X",
    "FLASH Density",
    "2 : 4K",
    "3 : 8K",
    "4 : 16K",
    "6 : 32K",
    "@X",
    "SRAM Option",
    "0 : standard SRAM",
    "@X",
    "Device Version",
    "Device revision",
    "@X",
    "Speed Rating",
    "Speed grade",
    "@XX",
    "Package Tye",
    "P : PDIP",
    "S : SOIC",
    "PV : SSOP",
    "LF : QFN",
    "A : TQFP",
    "@X",
    "Temperature Range",
    "X : Commercial",
    "I : Industrial",
    "@X",
    "Tape/Reel Coded",
    "T : Tape and reel",
};

constexpr const char* kDsPic[] = {
    "@dsPIC",
    "Treadmark",
    "dsPIC : Digital signal controller",
    "@XX",
    "dfFamilySignature",
    "30 : dsPIC30 family",
    "33 : dsPIC33 family",
    "@X",
    "Power Supply",
    "F : Flash, standard voltage",
    "@X",
    "Memory Type",
    "F : Flash program memory",
    "@X",
    "Memory size in bytes",
    "20 : 12K",
    "30 : 24K",
    "40 : 48K",
    "60 : 144K",
    "@XXX",
    "Device Number",
    "10, 11, 12, 13, 14 : device variant",
    "@X",
    "Revision",
    "Silicon revision",
    "@X",
    "Shipping",
    "Blank : Tube or tray",
    "T : Tape and reel",
    "@X",
    "Optional Parameter",
    "Speed or option code",
    "@-X",
    "Temperature Range",
    "-I : Industrial (-40 to +85 C)",
    "-E : Extended (-40 to +125 C)",
    "@/XX",
    "Package Tye",
    "/SP : Skinny PDIP",
    "/SO : SOIC",
    "/PT : TQFP",
    "/ML : QFN",
    "@XXX",
    "Custom ID.",
    "Customer pattern or ROM code",
};

constexpr const char* kAm27[] = {
    "@AM",
    "AMD Product",
    "AM : AMD",
    "@27XX",
    "Family Signature",
    "27C : CMOS EPROM",
    "27LV : low-voltage EPROM",
    "@XX",
    "Density",
    "64 : 64K",
    "128 : 128K",
    "256 : 256K",
    "512 : 512K",
    "010 : 1M",
    "020 : 2M",
    "040 : 4M",
    "@-XX",
    "Speed Option",
    "-55 : 55ns",
    "-70 : 70ns",
    "-90 : 90ns",
    "-120 : 120ns",
    "-150 : 150ns",
    "@X",
    "Package Type",
    "D : Ceramic DIP (windowed)",
    "P : Plastic DIP",
    "J : PLCC",
    "E : TSOP",
    "@X",
    "Temperature Range",
    "C : Commercial (0 to +70 C)",
    "I : Industrial (-40 to +85 C)",
    "E : Extended (-55 to +125 C)",
    "@X",
    "Optional Processing",
    "Blank : Standard processing",
    "B : Burn-in",
};

constexpr const char* kM27[] = {
    "@M27",
    "Device Type",
    "M27 : EPROM",
    "@X",
    "Supply Voltage",
    "C : 5V CMOS",
    "V : 3V CMOS",
    "W : 2.7V to 3.6V",
    "@XXX",
    "Density",
    "64A : 64K",
    "256 : 256K",
    "512 : 512K",
    "1001 : 1M",
    "2001 : 2M",
    "4001 : 4M",
    "@-XX",
    "Speed",
    "-45 : 45ns",
    "-70 : 70ns",
    "-100 : 100ns",
    "-120 : 120ns",
    "-150 : 150ns",
    "@X",
    "Package Type",
    "F : Ceramic DIP (windowed)",
    "B : Plastic DIP",
    "C : PLCC",
    "N : TSOP",
    "@X",
    "Temperature Range",
    "1 : 0 to +70 C",
    "6 : -40 to +85 C",
    "3 : -40 to +125 C",
    "@X",
    "Option",
    "TR : Tape and reel",
};

// Fairchild's bipolar PROMs. The lines of the temperature ranges are not
// known; the group keeps its title only.
constexpr const char* k93427[] = {
    "@XXXXX",
    "Device Type:",
    "93427 : 256x4 PROM",
    "93436 : 512x4 PROM",
    "@D",
    "Package Code:",
    "D = Dual In-line - Ceramic (hermetic)",
    "P = Dual In-line - Plastic",
    "F = Flatpak",
    "@C",
    "Temperature Range Code:",
};

DeviceModelInfoFn& FamilyTables() {
    static DeviceModelInfoFn fn;
    return fn;
}

constexpr std::size_t kMaxGroups = 30, kMaxLines = 30;

}  // namespace

void SetDeviceModelInfo(DeviceModelInfoFn fn) { FamilyTables() = std::move(fn); }

PartNumberTable GetDeviceModelInfo(int algo, std::string_view name) {
    return FamilyTables() ? FamilyTables()(algo, name) : PartNumberTable{};
}

PartNumberTable PartNumberTableFor(const DeviceEntry& e) {
    switch (e.Algo) {
        case 12:
            return kX24C44;
        case 14:
            return kX24F;
        case 97:
            if (e.Mfg == 10) return kDallasNvram;
            break;
        case 120:
            return k68HC11;
        case 180:
            return kSt62;
        case 389:
            return kPsoc;
        case 450:
            return kDsPic;
        case 574:
            return k93427;
        case 0:
        case 3:
        case 4:
        case 75:
            if (e.Mfg == 2) return kAm27;
            if (e.Mfg == 49) return kM27;
            break;
        default:
            break;
    }
    return GetDeviceModelInfo(e.Algo, e.Name);
}

std::vector<PartNumberGroup> ParsePartNumberTable(PartNumberTable table) {
    std::vector<PartNumberGroup> groups;
    for (std::size_t i = 0; i < table.size() && table[i]; ++i) {
        std::string_view text = table[i];
        if (!text.empty() && text.front() == '@') {
            if (groups.size() == kMaxGroups) break;
            groups.push_back({std::string(text.substr(1)), {}, {}});
            if (i + 1 < table.size() && table[i + 1]) groups.back().title = table[++i];
        } else if (!groups.empty() && groups.back().lines.size() < kMaxLines - 1) {
            groups.back().lines.emplace_back(text);
        }
    }
    return groups;
}

}  // namespace fennick
