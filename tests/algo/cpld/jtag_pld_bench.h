// What the JTAG logic-device tests share: a saved file as text and a test
// name made of a device name.
#pragma once

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_file_device.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/tap_chip.h"
#include "sim/trace.h"

namespace fennick::test {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The letters and digits of a device name ("M4A3-32/32" -> "M4A33232").
inline std::string DeviceTestName(const char* device) {
    std::string n;
    for (const char* p = device; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n;
}

// The instructions a port took at Update-IR, in order, decoded from the
// pins of the trace (socket pins of TCK, TMS and TDI; the last irBits
// bits shifted are the code, first in lowest).
inline std::vector<int> TapInstructionsOf(const sim::Trace& trace, int tck, int tms, int tdi, int irBits) {
    std::vector<int> out, shifted;
    int tmsLevel = 1, tdiLevel = 0, tckLevel = 0;
    auto state = sim::TapState::Reset;
    for (const auto& e : trace.Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == tms) tmsLevel = e.b;
        if (e.a == tdi) tdiLevel = e.b;
        if (e.a != tck) continue;
        if (e.b == 1 && tckLevel == 0) {
            if (state == sim::TapState::CaptureIr) shifted.clear();
            if (state == sim::TapState::ShiftIr) shifted.push_back(tdiLevel);
            const auto next = sim::NextTapState(state, tmsLevel);
            if (next == sim::TapState::UpdateIr) {
                int code = 0;
                const std::size_t from = shifted.size() >= static_cast<std::size_t>(irBits)
                                             ? shifted.size() - static_cast<std::size_t>(irBits)
                                             : 0;
                for (std::size_t i = from; i < shifted.size(); ++i) code |= shifted[i] << (i - from);
                out.push_back(code);
            }
            state = next;
        }
        tckLevel = e.b;
    }
    return out;
}

// A JTAG logic device selected on a simulated programmer, its trace shown and
// the insertion test off.
class JtagPldChip : public FamilyBench {
protected:
    void Select(const char* device, int model) {
        ui.traceVisible = true;
        svInsertTest.Set(0);
        dev = FindDevice(device);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, model)) << ui.LogText();
    }
    virtual void ClearFuses(int v) {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, v);
    }
    // The map saved as a JEDEC file and loaded over a map of ones goes into
    // the chip (erase, blank check, program, verify) and, read into a map of
    // zeros that refill() may mend, comes back as the same file; a programmed
    // chip is not blank. programmed() looks at the chip before the verify.
    void ExpectJedecFileRoundTrip(const std::function<void()>& refill = {},
                                  const std::function<void()>& programmed = {}) {
        const std::string first = std::string(dir.path()) + "/first.jed";
        const std::string second = std::string(dir.path()) + "/second.jed";
        ASSERT_EQ(SaveJedFile(first, CurFileDevice(), ""), 1);
        ClearFuses(1);
        std::uint32_t sum = 0, blown = 0;
        ASSERT_EQ(LoadJedFile(first, CurFileDevice(), sum, blown), 1);
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        if (programmed) programmed();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ClearFuses(0);
        if (refill) refill();
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        ASSERT_EQ(SaveJedFile(second, CurFileDevice(), ""), 1);
        EXPECT_EQ(FileText(first), FileText(second));
        EXPECT_EQ(Run(kCmdBlankCheck), -1) << "a programmed chip is not blank";
    }
    // The pattern programmed into the erased chip and read back over its
    // inverse: no fuse differs.
    void ExpectPatternRoundTrip(const std::function<int(std::uint32_t)>& pattern) {
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, pattern(f));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < dev->Size; ++f) SetBufBit(f, 1 - pattern(f));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        std::uint32_t wrong = 0;
        for (std::uint32_t f = 0; f < dev->Size; ++f)
            if (GetBufBit(f) != pattern(f)) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
    const DeviceEntry* dev = nullptr;
};

}  // namespace fennick::test
