// Registers the algorithm records and device rows of the NAND flash families.
#pragma once

#include <functional>

namespace fennick {

void RegisterNandFamilies();

// The option initialisers of the NAND families whose option container is the
// shared NAND management one (action 1 defaults, 2 load, 3 store), by
// algorithm; empty for an algorithm without one.
using NandOptionInit = std::function<void(int action)>;
void SetNandOptionInit(int algo, NandOptionInit init);
NandOptionInit NandOptionInitOf(int algo);

}  // namespace fennick
