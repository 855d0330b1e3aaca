// GAL-type parts with a shifted row address (and the 20RA10 map with a
// parallel one): rows of the serial-row PLD model, one a part. Tests seat a part with other
// signature codes to see how the programs treat other chips.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

// The model of the named part, null when there is none; codes, when given,
// replace its coded values (verify, erase, program, programming voltage,
// read voltage).
std::unique_ptr<ChipModel> MakeGalShiftedChip(std::string_view name, const std::array<int, 5>* codes = nullptr);
// The named part with another algorithm code, device code and maker.
std::unique_ptr<ChipModel> MakeGalShiftedChipWithId(std::string_view name, int algorithmCode, int deviceCode,
                                                    int maker);
// The named part's pins and map with the signature, the supply needs and the
// row of used terms of another part.
std::unique_ptr<ChipModel> MakeGalShiftedChipAs(std::string_view name, std::string_view signatureOf);

}  // namespace fennick::sim
