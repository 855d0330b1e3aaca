#include "algo/nand/nand_families.h"

#include "algo/nand/nand_engine_family.h"
#include "algo/nand/nand_mx30lf.h"
#include "algo/nand/nand_scheme_large_page.h"

#include <map>

namespace fennick {
namespace {
std::map<int, NandOptionInit>& OptionInits() {
    static std::map<int, NandOptionInit> inits;
    return inits;
}
}  // namespace

void SetNandOptionInit(int algo, NandOptionInit init) { OptionInits()[algo] = std::move(init); }

NandOptionInit NandOptionInitOf(int algo) {
    const auto it = OptionInits().find(algo);
    return it == OptionInits().end() ? NandOptionInit{} : it->second;
}

void RegisterNandFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterNandMx30lf();
    RegisterNandEngineFamily();
    RegisterNandSchemeLargePage();
}

}  // namespace fennick
