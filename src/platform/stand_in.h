// Stand-in images. Firmware, logic images and loaders that we do not have are
// shipped as stand-ins: an item that opens with a fixed mark line naming what it
// stands for. The simulated programmer accepts them; a real programmer never
// gets one (the operation stops with a message that names the item).
//
// Layout of the mark: the 16 characters "FENNICK-STANDIN:" at offset 0, then
// "item=<number>;" and a free description, ended by a line feed or zero byte
// within the first 256 bytes. Whatever follows is filler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fennick {

inline constexpr char kStandInMark[] = "FENNICK-STANDIN:";

struct StandInInfo {
    int item = -1;            // the item number the mark names
    std::string description;  // the rest of the mark line
};

// The mark of an image, when it is a stand-in.
std::optional<StandInInfo> ReadStandInMark(std::span<const std::uint8_t> image);
bool IsStandIn(std::span<const std::uint8_t> image);

// A stand-in image of the given size (tests and the data-file packer).
std::vector<std::uint8_t> MakeStandIn(int item, const std::string& description, std::size_t size);

}  // namespace fennick
