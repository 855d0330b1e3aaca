// The option containers of the S25L, SA25L, S25FL-S, S25HS, S26HS (SPI) and
// S28HS serial flash: lock and block-protection choices, register grids and
// panels bound to the families' settings fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/panels/lock_choice_panel.h"

namespace fennick {

void RegisterSpansionOptions();

// The SA25L block-protection choices of a SubAlgo, in list order, with the
// list's label and display mask; exposed for tests.
struct SA25LChoices {
    std::string label;
    std::uint8_t displayMask;
    std::vector<ProtectChoice> choices;
};
SA25LChoices SA25LChoicesOf(int subAlgo);
// The S25L choice text of a block-protect value.
std::string S25LChoiceText(int subAlgo, int value, bool bottomByConfig);

std::unique_ptr<OptionContainer> S25LContainer();
std::unique_ptr<OptionContainer> SA25LContainer();

}  // namespace fennick
