// The frame that the pin-driven families share: the operation's supply
// level, the power-up's opening steps, and their records as table rows.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

namespace fennick {

// pg.Vccp / 10 for program and erase (mode 1), else the read level; kept in
// OpState.VCCP.
int PinDriverSupply(int mode);
// Pull-up at the operation's level, every supply level at 0, ground on, 100 ms.
void PinDriverGroundUp();
// Group g as the listed socket pins (ended by a 0 entry).
void PinDriverGroup(int g, std::initializer_list<int> pins);

// One record of the fall-back table; an empty routine is one it lacks.
struct PinDriverRecord {
    int algo;
    std::function<int()> ReadId;
    std::function<int(int)> Read;
    std::function<int()> Program;
    std::function<int()> Erase;
};
void AddPinDriverRecords(std::span<const PinDriverRecord> records);

}  // namespace fennick
