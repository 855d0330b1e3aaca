// The bad-block handling of the NAND families managed by the shared NAND
// management (serial NAND and the parallel NAND of the bus-engine models) in
// the common option dialog: block management, user area, the invalid-block
// mark, the reserved area, the tolerant verify and the configuration
// registers of serial NAND. Geometry and width are the current device's.
#pragma once

#include <memory>

#include "core/sv_fields.h"
#include "options/panels/option_container.h"

namespace fennick {

// The dialog's names of three fields of the NAND management: the good-block
// mark value, the mark's column and the reserved area's first block.
inline constexpr SvField<std::uint16_t> svNd_BBIIsGood = svNd_BBIValue;
inline constexpr SvField<std::uint16_t> svNd_BBILoc = svNd_BBIColumn;
inline constexpr SvField<std::uint16_t> svNd_RsvBlockStart = svNd_ReplaceStart;

std::unique_ptr<OptionContainer> MakeNandY3V2Container();
// The family of the common dialog for an algorithm: the NAND family's option
// initialiser (looked up when the dialog runs) and the container above.
void RegisterNandY3V2Family(int algo);

}  // namespace fennick
