// The power-up and power-down of the pin-level families: pull mode and level,
// every supply channel at 0, ground, the settle time, every socket pin
// released, the family's rest levels, VCC, the time the part needs, and the
// levels it wants once powered. The family gives the steps as data; pin maps
// by package, adapter or variant are tables looked up with PinMapFor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fennick {

inline constexpr std::uint8_t kLvLow = 0, kLvHigh = 1, kLvFloat = 2;

struct PinLevel {
    std::uint8_t pin = 0;  // socket pin; 0 is skipped
    std::uint8_t level = kLvLow;
};

struct PinPowerUp {
    int pull = 1;                     // HwFunc.SetPull mode
    int readOffset = 0;               // 0.1 V added to the read level (not when programming)
    std::uint32_t groundMs = 100;     // after ground on, before the pins are released
    bool groundFirst = false;         // ground on before the all-low levels, not after
    bool levels = true;               // the all-low levels at all
    std::span<const PinLevel> rest;   // after the release, before VCC
    std::uint32_t beforeVcc = 0;      // HwFunc.Delay units before VCC on
    std::uint32_t vccMs = 10;         // after VCC on
    std::span<const PinLevel> after;  // once VCC has settled
};

struct PinPowerDown {
    std::span<const PinLevel> first;  // before VCC goes off
    std::uint32_t beforeVcc = 0;      // HwFunc.Delay units
    std::uint32_t afterVcc = 0;       // HwFunc.Delay units between VCC and ground
    bool ground = true;               // ground off
    std::uint32_t afterGround = 0;    // HwFunc.Delay units
};

// The operation's supply: pg.Vccp / 10 to program or erase (op 1), else the
// read level VCCV plus the offset. Kept in OpState.VCCP.
int PinSupplyLevel(int op, int readOffset = 0);

// The power-up for the operation (1 program or erase, 2 read). 1, or -1 when
// the transfer failed or the package's supplies were refused (VCC is then not
// switched on).
int PinPowerOn(const PinPowerUp& up, int op);
// The power-down; the programmer's idle state is the caller's PowerScope.
void PinPowerOff(const PinPowerDown& down);

// Sets each pin of the list to its level.
void SetPinLevels(std::span<const PinLevel> pins);

// The socket pin count of the current device's package (0 unknown).
int PackagePinCount();

// A pin-map table row is found by its key (package pin count, adapter,
// variant): rows are {key, map}.
template <typename Map>
struct KeyedPinMap {
    int key;
    Map map;
};
template <typename Map>
std::optional<Map> PinMapFor(std::span<const KeyedPinMap<Map>> rows, int key) {
    for (const auto& r : rows)
        if (r.key == key) return r.map;
    return std::nullopt;
}

}  // namespace fennick
