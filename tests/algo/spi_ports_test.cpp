// The serial-flash ports over `spi` and `spi2`: each operation starts from
// the limits its own family set, or from the class's common ones, whatever
// an earlier family or wait left behind.
#include <gmock/gmock.h>

#include "algo/serial/gd25.h"
#include "algo/serial/spi_ports.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "flash_family_bench.h"

namespace fennick::test {
namespace {

class SpiPorts : public FlashFamilyBench {};

template <class Bus>
void ExpectOwnOrCommonLimits(FlashPort& port, Bus& bus) {
    // A family with long limits, and a program wait that sets its own.
    port.SetTimes(250000, 90000000);
    ASSERT_EQ(port.Open(kSfProgram), 1);
    EXPECT_EQ(bus.Tpwp, 250000u);
    EXPECT_EQ(bus.Tera, 90000000u);
    port.WaitProgram(40000);
    port.Close();
    // The next family sets none: the common limits, not the last ones.
    ASSERT_EQ(port.Open(kSfErase), 1);
    EXPECT_EQ(bus.Tpwp, Bus::kCommonTpwp);
    EXPECT_EQ(bus.Tera, Bus::kCommonTera);
    port.Close();
    // One that sets only a program time gets the common erase limit.
    port.SetTimes(3000, 0);
    ASSERT_EQ(port.Open(kSfProgram), 1);
    EXPECT_EQ(bus.Tpwp, 3000u);
    EXPECT_EQ(bus.Tera, Bus::kCommonTera);
    port.Close();
}

TEST_F(SpiPorts, EveryOperationStartsFromItsOwnOrTheCommonLimits) {
    AttachEntry("GD25Q64C", {kAlgoGd25}, Init_SGD25xxY2_568);
    {
        SCOPED_TRACE("spi");
        ExpectOwnOrCommonLimits(SpiPort(), spi);
    }
    {
        SCOPED_TRACE("spi2");
        ExpectOwnOrCommonLimits(Spi2Port(), spi2);
    }
}

}  // namespace
}  // namespace fennick::test
