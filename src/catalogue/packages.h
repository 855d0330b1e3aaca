// Device packages: the package-kind names and the package table `PinInfoData`,
// indexed by an entry's `PinStyle`. A row gives the package's kind and pin
// count, its picture in the data file, and where its supply and programming
// pins lie, on the package and in the 48-pin socket.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

inline constexpr int kPkgKindCount = 48;
extern const std::array<std::string_view, kPkgKindCount> PkgKindNames;

// How VccSocketPins and GndSocketPins are given.
inline constexpr std::uint8_t kSupplyOnePin = 0;
inline constexpr std::uint8_t kSupplyPinList = 1;
inline constexpr std::uint8_t kSupplyByAdapter = 255;  // not given: the supply code decides by adapter

struct PinInfoRow {
    std::int16_t PicItem = -1;  // data-file item of the picture, -1 none
    std::uint8_t SupplyPinMode = kSupplyByAdapter;
    std::uint8_t VppPinPos = 0;  // socket pin of the package's VPP pin
    std::string_view VccSocketPins;
    std::string_view GndSocketPins;
    std::int32_t PkgKind = 0;
    std::int32_t PinCount = 0;  // 0: nothing is known of this row
    std::uint8_t VppPin = 0;    // package pin of VPP, 0 none
    std::string_view VccPins;   // as printed on the package: "8", "15,36"
    std::string_view GndPins;
    // False where a value of the row could not be checked against a data
    // sheet or where the socket side is not given.
    bool Confirmed = false;
};

inline constexpr int kPinInfoRows = 1008;
extern const std::array<PinInfoRow, kPinInfoRows> PinInfoData;

// Row i of the table; an empty row (PinCount 0, no picture) outside it.
const PinInfoRow& PinInfo(int i);
// Kind name of a row ("DIP"); empty outside the kind table.
std::string_view PkgKindName(int kind);
// "%s%d" of kind name and pin count (DIP8); empty for a row nothing is known of.
std::string PackageName(int row);
// The same with a blank between ("DIP 8"), as the information window shows it.
std::string PackageNameSpaced(int row);

// Picture item of a package of this kind and pin count (-1: none). Pictures
// are items of the edition data file above the logic images and firmware.
inline constexpr int kPictureItemBase = 6000;
inline constexpr int kPicturePinsMax = 499;
constexpr std::int16_t PictureItem(int kind, int pins) {
    if (kind < 0 || kind >= kPkgKindCount || pins <= 0 || pins > kPicturePinsMax) return -1;
    return static_cast<std::int16_t>(kPictureItemBase + kind * (kPicturePinsMax + 1) + pins);
}

// Socket pin of package pin p of an n-pin package seated at the bottom of the
// socket.
constexpr int SocketPinOf(int packagePin, int pinCount) { return packagePin + 24 - pinCount / 2; }

// The socket pin of the first package pin in a supply list ("8", "15,36"),
// 0 when the list gives none.
constexpr int FirstSupplySocketPin(std::string_view packagePins, int pinCount) {
    int pin = 0;
    for (char c : packagePins) {
        if (c < '0' || c > '9') break;
        pin = pin * 10 + (c - '0');
    }
    return pin == 0 ? 0 : SocketPinOf(pin, pinCount);
}

}  // namespace fennick
