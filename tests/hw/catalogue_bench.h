// Family benches for each programmer model: a catalogue device picked by
// name with the trace shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/sv_fields.h"
#include "hw/family_bench.h"

namespace fennick::test {

// A catalogue device picked by name on the model of the parameter, with the
// trace shown; the settings stay as the bench leaves them.
class NamedPartBench : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ui.traceVisible = true;
    }
    void Use(const std::string& name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(FamilyBench::Use(*dev, GetParam())) << ui.LogText();
    }
};

// The same with the insertion test off and the ID check on, and the chip and
// buffer ranges set together.
class CatalogueBench : public NamedPartBench {
protected:
    void SetUp() override {
        NamedPartBench::SetUp();
        svInsertTest.Set(0);
        svIdCheck.Set(1);
    }
    void Range(std::uint32_t first, std::uint32_t last) {
        ChipStart = BufStart = first;
        ChipEnd = BufEnd = last;
    }
};

// A catalogue device on a programmer model, for suites run over both.
struct PartOnModel {
    const char* device;
    int model;
};

class PartOnModelBench : public FamilyBench, public ::testing::WithParamInterface<PartOnModel> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ASSERT_TRUE(Use(*FindDevice(GetParam().device), GetParam().model)) << ui.LogText();
    }
};

}  // namespace fennick::test
