// The bench of the Intel-command flash tests on the USB models: a device of
// the catalogue on a fresh simulated model (4 unless named) with the id check
// and the erase before program on, a word range with its pattern in the
// buffer, the chip's words, and whether any supply was switched on since the
// trace was cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"

namespace fennick::test {

class IntelUsbBench : public FamilyBench {
protected:
    void Select(const char* name, int model = 4) {
        const DeviceEntry* dev = FindDeviceOn(name, model);
        ASSERT_NE(dev, nullptr) << name;
        SelectEntry(*dev, model);
    }
    void SelectEntry(const DeviceEntry& dev, int model = 4) {
        ASSERT_TRUE(Use(dev, model)) << ui.LogText();
        ui.traceVisible = true;
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = first; w <= last; ++w) Buffer16[w - first] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>(w * 0x9E37u + 0x0101u); }
    static std::uint8_t BytePattern(std::uint32_t a) { return static_cast<std::uint8_t>((a * 37 + (a >> 8)) ^ 0x5A); }
    std::uint16_t ChipWord(std::uint32_t w) {
        return static_cast<std::uint16_t>(Chip()[2 * w] | Chip()[2 * w + 1] << 8);
    }
    bool AnySupplySwitchedOn() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

}  // namespace fennick::test
