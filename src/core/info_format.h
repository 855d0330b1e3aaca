// Small text formatters of the programmer facts that the main window's
// information panel shows: free space, and the programmer's hardware revision
// and serial number taken from its identity data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fennick {

// Bytes as grouped kilobytes: 123456789 -> "120,563 KBytes".
std::string FormatKBytes(std::uint64_t bytes);

// Where the identity data keep the two texts.
inline constexpr std::size_t kIdHwRevLpt = 11;  // parallel-port identity record
inline constexpr std::size_t kIdSerialLpt = 4;
inline constexpr std::size_t kIdHwRevUsb = 7976;  // USB identity EEPROM image
inline constexpr std::size_t kIdSerialUsb = 7992;

// Four characters of hardware revision; on the USB models "6.0A" reads "1.0B"
// (the first boards were labelled with the firmware's numbering).
std::string HwRevFromId(std::span<const std::uint8_t> id, bool parallelPort);
// Serial number: 7 characters on the parallel-port models, 8 on the USB models.
std::string SerialFromId(std::span<const std::uint8_t> id, bool parallelPort);

}  // namespace fennick
