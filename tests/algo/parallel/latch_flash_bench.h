// A bench for the JEDEC flash families of the parallel-port programmers: a
// catalogue row of a given algorithm on a parallel-port model, its JEDEC
// NOR chip model in the socket behind the simulated latch-bus logic, the
// sequencer's operations, and the register trace of one entry as steps.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>

#include "algo/parallel/bus_steps.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {

class LatchFlashBench : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
        view.writes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        view.reads = {6, 7};
    }

    // The catalogue row of the name under the algorithm (the first one that
    // offers a parallel-port model), on the model.
    void Use(const std::string& name, int algo, int model = 0) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && static_cast<int>(e.Algo) == algo && (e.Models & 0x68)) found = &e;
        ASSERT_NE(found, nullptr) << name << " under " << algo;
        dev = *found;
        dev.Models = static_cast<decltype(dev.Models)>(dev.Models | ModelBit(model));
        ASSERT_TRUE(FamilyBench::Use(dev, model)) << ui.LogText();
    }

    std::uint16_t ChipWord(std::uint32_t a) {
        return static_cast<std::uint16_t>(Chip()[2 * a] | (Chip()[2 * a + 1] << 8));
    }
    void SetChipWord(std::uint32_t a, std::uint16_t v) {
        Chip()[2 * a] = static_cast<std::uint8_t>(v);
        Chip()[2 * a + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // Word a of the whole buffer (paged: the window holds 0x8000 words).
    static void SetWord(std::uint32_t a, std::uint16_t v) {
        SetBufByte(2 * a, static_cast<std::uint8_t>(v));
        SetBufByte(2 * a + 1, static_cast<std::uint8_t>(v >> 8));
    }
    static std::uint16_t Word(std::uint32_t a) {
        return static_cast<std::uint16_t>(GetBufByte(2 * a) | (GetBufByte(2 * a + 1) << 8));
    }
    // The range and the buffer to the first n words.
    static void Words(std::uint32_t n) {
        ChipStart = 0;
        ChipEnd = n - 1;
        BufStart = 0;
        BufEnd = 2 * n - 1;
    }

    // The range over [first, last] and the buffer holding pattern(address)
    // for each of its words.
    template <class Pattern>
    static void FillWords(std::uint32_t first, std::uint32_t last, Pattern pattern) {
        ChipStart = first;
        ChipEnd = last;
        BufStart = 0;
        BufEnd = 2 * (last - first + 1) - 1;
        for (std::uint32_t i = 0; i <= last - first; ++i) SetWord(i, pattern(first + i));
    }
    // How often a step stands in the last traced entry's steps.
    int Count(const std::string& step) const { return static_cast<int>(std::count(steps.begin(), steps.end(), step)); }

    // One call of an entry (a record slot or a dialog routine) with the
    // register access traced: its result, its steps in `steps`, the socket
    // unpowered afterwards.
    int Traced(const std::function<int()>& entry) {
        ClearLinkFailure();
        ui.answers.assign(64, true);
        EXPECT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();  // as the sequencer starts each step
        StepRecorder rec(*trace);
        const int r = entry();
        steps = StepsOf(*trace, view);
        EXPECT_FALSE(board->AnySupplyOn()) << "the socket was left powered" << PoweredPins();
        return r;
    }

    DeviceEntry dev;
    StepView view;
    Steps steps;
};

}  // namespace fennick::test
