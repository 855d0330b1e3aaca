// Every device row against the record that serves it on each programmer model
// the row offers: an operation the row lists must be one the record can do,
// or an Auto that includes it fails on that model with no message at all. A
// family that has no record at all on a model answers "not available" to
// everything there and is not counted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hw/family_bench.h"

namespace fennick::test {
namespace {

class RowOps : public FamilyBench {};

bool Offered(const std::function<int()>& routine) {
    const auto* target = routine.target<int (*)()>();
    return routine && !(target && *target == &OpNotAvail);
}

TEST_F(RowOps, EveryListedOperationIsOfferedOnEachModelOfTheRow) {
    struct Op {
        std::uint16_t flag;
        const char* name;
        std::function<int()> AlgoOps::*routine;
    };
    const Op ops[] = {{kOpErase, "erase", &AlgoOps::Erase},
                      {kOpProgram, "program", &AlgoOps::Program},
                      {kOpSecurity, "security", &AlgoOps::Security}};
    const int savedModel = HwModel;
    int checked = 0;
    for (const auto& e : DeviceList) {
        if (e.Kind != 0) continue;
        for (int model = 0; model <= 9; ++model) {  // model 10 never connects
            if (!(e.Models & ModelBit(model)) || !IsDevSupportedOn(e, model)) continue;
            HwModel = model;
            SetCurDev(e, 0);
            BindHwFunc();
            if (!Offered(CurAlgoOps.Program) && !Offered(CurAlgoOps.Erase) && !Offered(CurAlgoOps.Security)) continue;
            ++checked;
            for (const auto& op : ops) {
                if (!(e.OpFlags & op.flag)) continue;
                EXPECT_TRUE(Offered(CurAlgoOps.*op.routine))
                    << e.Name << " (algorithm " << static_cast<int>(e.Algo) << ") lists " << op.name
                    << " but model " << model << " does not offer it";
            }
        }
    }
    HwModel = savedModel;
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace fennick::test
