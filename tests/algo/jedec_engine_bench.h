// The JEDEC flash families on the simulated Yorvane-III's parallel-bus
// engine: a device selected on model 8 with Auto's usual steps, the family's
// option routines by name, and the bus cycles that the simulated engine
// performed. The word-wide form adds a range filled with a pattern and the
// chip's words.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "engine/sequencer.h"
#include "hw/family_bench.h"

namespace fennick::test {

class JedecEngineBench : public FamilyBench {
protected:
    using Routines = std::vector<std::pair<const char*, std::function<int()>>>;
    explicit JedecEngineBench(Routines (*routines)()) : routines_(routines) {}

    void Select(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        prog = usb;
        svIdCheck.Set(1);
        svEraseBeforePgm.Set(1);
        AutoMask.Set(kAutoWordSet | kAutoErase | kAutoBlank | kAutoProgram | kAutoVerify);
    }
    // The family's option routine of that name; 0 when it has none.
    int Routine(const char* name) {
        for (auto& [n, r] : routines_())
            if (std::string_view(n) == name) return r();
        return 0;
    }
    // The bus cycles the engine performed (address, data), in order.
    std::vector<std::pair<std::uint32_t, int>> BusWrites() {
        std::vector<std::pair<std::uint32_t, int>> w;
        for (const auto& e : prog->trace().Events())
            if (e.kind == sim::TraceKind::Register && e.text.starts_with("bus write "))
                w.emplace_back(static_cast<std::uint32_t>(std::stoul(e.text.substr(10), nullptr, 16)), e.b & 0xFF);
        return w;
    }
    sim::UsbProgrammer* prog = nullptr;

private:
    Routines (*routines_)();
};

// A word-wide part selected before each test, with a range of words filled.
class JedecWordEngineBench : public JedecEngineBench {
protected:
    JedecWordEngineBench(Routines (*routines)(), const char* device, std::uint32_t first, std::uint32_t last)
        : JedecEngineBench(routines), device_(device), first_(first), last_(last) {}
    void SetUp() override {
        FamilyBench::SetUp();
        Select(device_);
        if (HasFatalFailure()) return;
        Range(first_, last_);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (ChipEnd - ChipStart) + 1;
        for (std::uint32_t w = ChipStart; w <= ChipEnd; ++w) Buffer16[w - ChipStart] = Pattern(w);
    }
    static std::uint16_t Pattern(std::uint32_t w) { return static_cast<std::uint16_t>((w - ChipStart) * 0x9E37u + 0x1234u); }
    std::uint16_t ChipWord(std::uint32_t w) {
        auto& m = prog->board().Sock().chip->Array();
        return static_cast<std::uint16_t>(m[2 * w] | m[2 * w + 1] << 8);
    }

private:
    const char* device_;
    std::uint32_t first_, last_;
};

}  // namespace fennick::test
