// The family bench for the serial-flash families with register areas: the
// catalogue entry of a name under one algorithm (the device list names some
// parts again under another), the chip in the socket, and areas chosen by
// name as the option dialog's check boxes choose them.
#pragma once

#include <initializer_list>
#include <string>

#include "core/program_state.h"
#include "hw/family_bench.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {

class FlashFamilyBench : public FamilyBench {
protected:
    static const DeviceEntry* Entry(const std::string& name, std::initializer_list<int> algos) {
        for (const auto& e : DeviceList)
            for (int a : algos)
                if (e.Name == name && static_cast<int>(e.Algo) == a) return &e;
        return nullptr;
    }
    // Selects the entry on model 8, with the family's option defaults (init
    // is the family's option set-up) and the whole device as the range.
    void AttachEntry(const std::string& name, std::initializer_list<int> algos, void (*init)(int)) {
        const DeviceEntry* dev = Entry(name, algos);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        flash = dynamic_cast<sim::SpiNorFlash*>(board->Sock().chip.get());
        ASSERT_NE(flash, nullptr);
        ui.traceVisible = true;
        svIdCheck.Set(1);
        init(1);
        SetDevRange();
    }
    // The area index of a name (its start), -1 when the device has none.
    static int Area(const std::string& name) {
        for (int i = 0; i < AreaCount; ++i)
            if (AreaNames[static_cast<std::size_t>(i)].rfind(name, 0) == 0) return i;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        PrcStr.Mask = 0;
        for (const char* n : names) {
            const int a = Area(n);
            ASSERT_GE(a, 0) << n;
            PrcStr.Mask |= static_cast<std::uint16_t>(1u << a);
        }
    }
    bool TraceHas(const std::string& text) const {
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string TraceText() const {
        std::string out;
        for (const auto& l : ui.trace) out += l + "\n";
        return out;
    }

    sim::SpiNorFlash* flash = nullptr;
};

}  // namespace fennick::test
