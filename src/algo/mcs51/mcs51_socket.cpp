#include "algo/mcs51/mcs51_socket.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

// Socket pins by line, in the enum's order: 40-pin DIP, 44-pin PLCC.
constexpr std::array<std::array<std::uint8_t, 2>, 38> kPins{{
    {5, 4},   {6, 5},   {7, 6},   {8, 7},   {9, 8},   {10, 9},  {11, 10}, {12, 11},  // P1
    {13, 12},                                                                        // RST
    {14, 13}, {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, 21},  // P3
    {22, 22}, {23, 23},                                                              // XTAL2, XTAL1
    {25, 26}, {26, 27}, {27, 28}, {28, 29}, {29, 30}, {30, 31}, {31, 32}, {32, 33},  // P2
    {33, 34}, {34, 35}, {35, 37},                                                    // PSEN, ALE/PROG, EA/VPP
    {43, 45}, {42, 44}, {41, 43}, {40, 42}, {39, 41}, {38, 40}, {37, 39}, {36, 38},  // P0.0..P0.7
}};

}  // namespace

int M51Pin(M51 line, M51Layout layout) {
    return kPins[static_cast<std::size_t>(line)][layout == M51Layout::Dip40 ? 0 : 1];
}

bool M51LayoutOf(int pinCount, const M51LayoutRule& rule, M51Layout& layout) {
    if (std::find(rule.dipCounts.begin(), rule.dipCounts.end(), pinCount) != rule.dipCounts.end()) {
        layout = M51Layout::Dip40;
        return true;
    }
    if (!rule.plccOtherwise) return false;
    layout = M51Layout::Plcc44;
    return true;
}

bool M51LayoutDipOrPlcc(M51Layout& layout) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) {
        LogPrintf("No pin assignment for 8051 socket (%d pins)", pins);
        return false;
    }
    layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
    return true;
}

void M51PinGroup(int g, std::span<const M51> lines, M51Layout layout) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < lines.size() && i + 1 < group.size(); ++i)
        group[i] = static_cast<std::uint8_t>(M51Pin(lines[i], layout));
}

std::uint8_t M51DecodeRead(std::uint8_t raw, std::uint32_t address) {
    if (svEncMode.Get() != 1) return raw;
    const int size = std::clamp(static_cast<int>(pg.EncSize), 1, static_cast<int>(sizeof(EncTable)));
    const std::uint8_t key = EncTable[address % static_cast<std::uint32_t>(size)];
    return static_cast<std::uint8_t>(~(raw ^ key));
}

void M51PulseTrain(int prog, int vppLevel, int count) {
    constexpr int kRestLevel = 50;  // 5.0 V
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(prog, 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

std::uint32_t M51DecodeByte(std::uint32_t raw, std::uint32_t address) {
    return M51DecodeRead(static_cast<std::uint8_t>(raw), address);
}

int M51DecodedRead(const std::function<void(std::uint32_t)>& setHigh,
                   const std::function<void(std::uint32_t)>& issue, std::uint32_t (*usbRaw)(),
                   std::uint32_t (*decode)(std::uint32_t, std::uint32_t), int type) {
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = setHigh;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        issue(a);
        issued.push_back(a);
        return 1;
    };
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        return decode(LptDirect ? OpState.read_d & 0xFF : usbRaw(), a);
    };
    return WalkRead(DeviceRange(), rd, type);
}

int M51WriteEncTable(const std::function<void(int, std::uint8_t)>& write,
                     const std::function<void(int, std::uint8_t)>& at) {
    const int size = std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable)));
    int written = 0;
    for (int i = 0; i < size; ++i) {
        if (at) at(i, EncTable[i]);
        if (EncTable[i] == 0xFF) continue;
        write(i, EncTable[i]);
        ++written;
    }
    return written;
}

int M51LockSteps(int level, int steps, const std::function<int(int)>& step) {
    if (level < 0 || level >= steps) return 1;
    for (int i = 0; i <= level; ++i) {
        const int r = step(i);
        if (r != 1) return r;
    }
    return 1;
}

}  // namespace fennick
