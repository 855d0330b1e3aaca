// Items of the edition data file as the hardware layer needs them: firmware and
// logic images, read whole. The reader is supplied at start-up; a stand-in item
// (see platform/stand_in.h) is refused when it would go to real hardware.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fennick {

// Returns the item's bytes, or nothing when the item is absent (4 bytes or less)
// or the data file cannot be read.
using DataItemReader = std::function<std::optional<std::vector<std::uint8_t>>(int item)>;
void SetDataItemReader(DataItemReader reader);

std::optional<std::vector<std::uint8_t>> ReadHwItem(int item);

// When the image is a stand-in and it would go to real hardware: logs the
// refusal naming the item ("what" says what it is for) and returns false.
bool MaySendImage(int item, const std::vector<std::uint8_t>& image, const char* what, bool toRealHardware);

}  // namespace fennick
