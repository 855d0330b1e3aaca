// The bad-block options of the parallel NAND of the USB models in the common
// option dialog: method, spare usage, mark pages and columns, reservoir start,
// bad-block limit and block range, checked against the device's geometry.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "options/panels/option_container.h"

namespace fennick {

struct NandGeometryView {
    int blocks = 0;     // blocks of the device
    int pageSpare = 0;  // bytes of a page with its spare area
};

// Parses up to five mark columns ("2048, 2053"; empty: none); false for anything else.
bool ParseNandMarkColumns(const std::string& text, std::array<int, 5>& columns);
std::unique_ptr<OptionContainer> MakeNandY3Container(std::function<NandGeometryView()> geometry);
// The family of the common dialog: the algorithm's initialiser and this
// container over the device's geometry.
void RegisterNandY3Family(int algo, std::function<void(int action)> init, std::function<NandGeometryView()> geometry);

}  // namespace fennick
