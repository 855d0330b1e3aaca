// Registers the algorithm records and device rows of the NAND flash families.
#pragma once

namespace fennick {

void RegisterNandFamilies();

}  // namespace fennick
