// The catalogue builder: reads the device-list text of the data file into
// DeviceList and offers the adders through which every chip family appends
// its own rows at start-up.
//
// A device line is a comma-separated list of 34 fields, optionally in braces;
// the two texts (name and note) stand in double quotes, the numbers in decimal,
// octal (leading 0) or hexadecimal (0x). Blanks and quotes are dropped wherever
// they occur. Lines beginning "//" are comments; reading starts after a line
// "// start" and stops at a line "// end".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_entry.h"

namespace fennick {

// Text to an unsigned 64-bit number: leading white space is skipped; with base
// 0 a "0x" prefix selects hexadecimal, a leading 0 octal, anything else
// decimal. Digits are taken while their value is below the base; there is no
// sign and the value wraps modulo 2^64. end receives the index of the first
// character not used.
std::uint64_t StrToUll(std::string_view text, std::size_t* end = nullptr, int base = 0);

// Row of the serial-memory families, word by word as the families keep it.
struct SpiRow {
    std::uint32_t Mfg = 0;  // low byte used
    std::string_view Name;
    std::uint32_t AlgoWord = 0;  // algorithm | SubAlgo << 16
    std::uint32_t Size = 0;
    std::uint32_t PageMfgId = 0;  // page | MfgId << 16
    std::uint32_t DevIdVcc = 0;   // DevId | Vccp << 16 (10 mV)
    std::uint32_t Tpwp = 0;
    std::uint32_t FuseRowLen = 0;  // family field A
    std::uint32_t UesAddr = 0;     // family field B (register layout word)
    std::uint32_t UesLen = 0;      // family field C
    std::uint32_t BusEngine = 0;   // 1: only on the models with the serial-bus engine
    std::string_view Note;
    std::uint64_t Variants = 0;  // one entry per set bit
};

// Device row of AddDev.
struct DevRow {
    std::uint8_t Mfg = 0;
    std::string_view Name;
    std::uint8_t SubAlgo = 0;
    std::uint32_t Size = 0;
    std::uint16_t Vccp = 0;
    std::uint16_t MfgId = 0;
    std::uint16_t DevId = 0;
    std::string_view Note;
    std::uint64_t TestInsData = 0;
    std::int16_t PinStyle = 0;
    std::uint16_t AdtNo = 0;
};

// Device row of AddDevB: adds page, read supply, programming voltage and write time.
struct DevRowB {
    std::uint8_t Mfg = 0;
    std::string_view Name;
    std::uint8_t SubAlgo = 0;
    std::uint32_t Size = 0;
    std::uint16_t Page = 0;
    std::uint16_t Vccp = 0;
    std::uint16_t ReadVcc = 0;  // 10 mV
    std::uint16_t Vpp = 0;
    std::uint16_t Tpwp = 0;
    std::uint16_t MfgId = 0;
    std::uint16_t DevId = 0;
    std::string_view Note;
    std::uint64_t TestInsData = 0;
    std::int16_t PinStyle = 0;
    std::uint16_t AdtNo = 0;
};

// Row of the PIC families.
struct PicRow {
    std::string_view Name;
    std::uint8_t SubAlgo = 0;
    std::uint32_t Size = 0;  // words
    std::uint16_t DevId = 0;
    std::uint16_t Vccp = 0;
    std::string_view Note;
    std::uint64_t Variants = 0;
};

class cSelDevSetup {
public:
    // Reads the device-list text (item 451) into DeviceList from index 0.
    // Returns 1 when it ran, -1 when the item is absent or empty.
    int LoadDevList();

    // Line reading of the text, exposed for the reader's own steps.
    void ReadLine();
    // The next field of the line from the cursor on; false at the line's end.
    bool NextToken();
    std::uint64_t NextValue();
    // Fills one entry from the current line; false (with the reason) when the
    // line is not a valid device.
    bool ParseDevLine(DeviceEntry& e, std::string* reason);

    // Adders (append at the end of DeviceList).
    void AddDevSpi(const SpiRow& row, std::string name, std::uint16_t adapter, std::int16_t package);
    void AddSpi(const SpiRow& row);
    void AddSpiNamed(const SpiRow& row, std::string_view suffix);
    void AddDev(const DevRow& row, std::int32_t busEngine, std::int16_t kind, std::uint16_t algo, std::uint16_t spare,
                std::uint16_t downNo, std::uint16_t opFlags, std::uint8_t fileType, std::uint8_t pollMode,
                std::uint8_t dataWidth, std::uint16_t page, std::uint16_t vpp, std::uint16_t tpwp);
    void AddDevB(const DevRowB& row, std::int32_t busEngine, std::int16_t kind, std::uint16_t algo, std::uint16_t spare,
                 std::uint16_t downNo, std::uint16_t opFlags, std::uint8_t fileType, std::uint8_t pollMode,
                 std::uint8_t dataWidth);
    void AddDevPkg(const PicRow& row, std::uint16_t algo, std::uint16_t adapter, std::int16_t package,
                   std::uint16_t vpp, std::uint16_t tpwp, std::uint8_t dataWidth, std::uint16_t page);
    void AddPic(const PicRow& row, std::uint16_t algo, std::uint16_t vpp, std::uint16_t tpwp, std::uint16_t page);

    // Entries added so far: the index of the next free record.
    int Count() const;
    // Lines of the text that were not taken as devices (bad fields).
    int SkippedLines() const { return skipped_; }

    void Reset();

private:
    // Appends e at the end of the catalogue, which grows as far as needed.
    void Append(DeviceEntry e);

    std::uint32_t readPos_ = 0;
    std::uint32_t itemLen_ = 0;
    std::size_t cursor_ = 0;
    std::string line_;
    std::string token_;
    int skipped_ = 0;
};

// The program-wide builder.
extern cSelDevSetup SelDevSetup;

// Serial-memory variants: adapter and package of each variant bit, in the
// order in which AddSpi appends them.
struct PackageVariant {
    int Bit;
    std::uint16_t Adapter;
    std::int16_t Package;
};
extern const std::vector<PackageVariant> kSpiVariants;
extern const std::vector<PackageVariant> kPicVariants;

}  // namespace fennick
