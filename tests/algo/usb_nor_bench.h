// A bench for the NOR flash families of the USB register models: a device
// row chosen for its programmer model, a range of words or bytes with a
// pattern in the buffer, the chip's words, the dialog routines of a family
// run as the sector-protection dialog runs them, and the trace's switches.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "sim/trace.h"

namespace fennick::test {

class UsbNorBench : public FamilyBench {
protected:
    using Routines = std::vector<std::pair<const char*, std::function<int()>>>;

    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Select(const char* name, int model) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    // Words of a 16-bit part.
    void Range(std::uint32_t first, std::uint32_t last) {
        SetRange(first, last, 2);
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = Pattern(w);
    }
    void RangeBytes(std::uint32_t first, std::uint32_t last) {
        SetRange(first, last, 1);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            SetBufByte(a - ChipStart, static_cast<std::uint8_t>(Pattern(a)));
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x1234u); }
    std::uint16_t ChipWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8);
    }
    // The named routine of the family, after the logic download the dialog's
    // buttons see; it must leave the socket unpowered.
    int Routine(const Routines& all, const char* name) {
        for (auto& [n, fn] : all)
            if (std::string_view(n) == name) {
                ClearLinkFailure();
                EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
                InitOpState();
                const int r = fn();
                EXPECT_FALSE(board->AnySupplyOn()) << name << " left the socket powered" << PoweredPins();
                return r;
            }
        ADD_FAILURE() << "no routine " << name;
        return 0;
    }
    bool AnySwitchOn() const {
        return std::any_of(trace->Events().begin(), trace->Events().end(),
                           [](const sim::TraceEvent& e) { return e.kind == sim::TraceKind::Switch && e.b; });
    }

private:
    static void SetRange(std::uint32_t first, std::uint32_t last, std::uint32_t cellBytes) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = cellBytes * (ChipEnd - ChipStart + 1) - 1;
    }
};

}  // namespace fennick::test
