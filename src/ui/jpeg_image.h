// Decoding of the package pictures, which the data file holds as JPEG.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fennick {

// The picture, or nothing with the reason in `error` when the bytes are not a
// whole JPEG image of a sensible size.
std::optional<QImage> DecodeJpeg(std::span<const std::uint8_t> data, std::string* error = nullptr);

}  // namespace fennick
