#include "algo/serial/classic/two_wire_engine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/wire_bench.h"
#include "hw/hw_func.h"

namespace fennick::test {
namespace {

// The engine's registers as the family writes them, on a vector that acts
// at once.
class TwoWireEngineTrace : public BufferBench {
protected:
    void SetUp() override {
        BufferBench::SetUp();
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.WrReg = [this](int reg, int v) { writes.emplace_back(reg, v); };
        HwFunc.RdReg = [this](int reg) { return reg == 7 ? busy : 0x5A; };
        HwFunc.VccOnOff = [this](int on, int) { vccOn = on != 0; };
        pg.Page = 4;
        pg.Tpwp = 0;
        for (int i = 0; i < 64; ++i) Buffer8[i] = 0x77;  // every cell alike: the addresses tell the pages
    }
    void TearDown() override {
        ResetHwFunc();
        LptDirect = 0;
        SubAlgo = 0;
        BufferBench::TearDown();
    }
    // The data register's bytes, in order.
    std::vector<int> DataBytes() const {
        std::vector<int> v;
        for (const auto& [reg, value] : writes)
            if (reg == 6) v.push_back(value);
        return v;
    }
    std::vector<std::pair<int, int>> writes;
    int busy = 0;
    bool vccOn = false;
};

TEST_F(TwoWireEngineTrace, EachSchemeAddressesItsPageAndSendsOnlyTheRange) {
    struct Case {
        int sub;
        std::uint32_t first, last;
        std::vector<int> bytes;
    };
    const std::vector<Case> cases = {
        {0, 5, 5, {0x0A, 0x77}},                                   // the address in the first byte
        {1, 0x1FE, 0x201, {0xA2, 0xFE, 0x77, 0x77, 0xA4, 0x00, 0x77, 0x77}},  // pages split at 0x200
        {3, 0x10000, 0x10001, {0xA2, 0x00, 0x00, 0x77, 0x77}},      // block bit 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        writes.clear();
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        ChipStart = c.first;
        ChipEnd = c.last;
        EXPECT_EQ(Pgm24Cxx_11(), 1);
        EXPECT_EQ(DataBytes(), c.bytes);
        EXPECT_FALSE(vccOn);
    }
}

TEST_F(TwoWireEngineTrace, AnEngineThatStaysBusyFailsAndPowersDown) {
    busy = 0x02;
    SubAlgo = 2;
    ChipStart = 0;
    ChipEnd = 15;
    EXPECT_EQ(Pgm24Cxx_11(), -1);
    EXPECT_FALSE(vccOn);
    EXPECT_EQ(Rd24Cxx_11(2), -1);
    EXPECT_FALSE(vccOn);
}

}  // namespace
}  // namespace fennick::test
