// Every serial-flash row against its chip model: the model's operating range
// is the part's own, from its data sheet, so a row whose supply lies outside
// it (a family's level given to a part of another) is a wrong row. The sweep
// runs only the first device of each algorithm; this covers every row that
// has a model.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hw/family_bench.h"
#include "sim/chip_model.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

class RowSupply : public FamilyBench {};

TEST_F(RowSupply, EverySerialFlashRowIsWithinItsModelsOperatingRange) {
    std::set<std::string> seen;
    int checked = 0;
    for (const auto& e : DeviceList) {
        if (!e.Vccp || !seen.insert(e.Name).second) continue;
        const auto model = sim::MakeChipModel(e.Name);
        const auto* flash = dynamic_cast<const sim::SpiNorFlash*>(model.get());
        if (!flash) continue;
        ++checked;
        const int mv = e.Vccp * 10;
        const auto& r = flash->Row();
        EXPECT_TRUE(mv >= r.vccMinMv && mv <= r.vccMaxMv)
            << e.Name << ": the row's " << mv << " mV is outside the part's " << r.vccMinMv << "-" << r.vccMaxMv
            << " mV" << (mv > r.vccDamageMv ? " and harms it" : "");
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace fennick::test
