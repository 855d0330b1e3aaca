// One device of the catalogue. The 96-byte stored image of the record is a
// file format (settings, project and history slots), so it is packed and
// unpacked field by field at fixed offsets; in memory the texts are owned.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace fennick {

inline constexpr std::size_t kDeviceEntrySize = 96;
using DeviceEntryImage = std::array<std::uint8_t, kDeviceEntrySize>;

// Device kinds (`Kind`).
inline constexpr std::int16_t kKindMemory = 0;
inline constexpr std::int16_t kKindFuseMap = 1;
inline constexpr std::int16_t kKindMcu = 2;
inline constexpr std::int16_t kKindProm = 3;
inline constexpr std::int16_t kKindRam = 4;
inline constexpr std::int16_t kKindEndMark = -1;

// Operation flags (`OpFlags`).
inline constexpr std::uint16_t kOpBlank = 1u << 0;
inline constexpr std::uint16_t kOpProgram = 1u << 1;
inline constexpr std::uint16_t kOpRead = 1u << 2;
inline constexpr std::uint16_t kOpVerify = 1u << 3;
inline constexpr std::uint16_t kOpCompare = 1u << 4;
inline constexpr std::uint16_t kOpErase = 1u << 5;
inline constexpr std::uint16_t kOpSecurity = 1u << 6;
inline constexpr std::uint16_t kOpEncrypt = 1u << 7;
inline constexpr std::uint16_t kOpOption = 1u << 8;
inline constexpr std::uint16_t kOpAuto = 1u << 10;

struct DeviceEntry {
    std::int16_t Kind = 0;
    std::uint16_t Models = 0;
    std::int32_t NeedsBusEngine = 0;
    std::uint8_t Mfg = 0;
    std::string Name;
    std::uint16_t Algo = 0;
    std::uint8_t Adt3No = 0;
    std::uint16_t AdtNo = 0;
    std::uint16_t Spare = 0;
    std::uint16_t DownNo = 0;
    std::uint16_t OpFlags = 0;
    std::uint8_t FileType = 0;
    std::uint16_t Option = 0;
    std::uint8_t SubAlgo = 0;
    std::uint8_t SubAlgo1 = 0;
    std::uint8_t PollMode = 0;
    std::int16_t PinStyle = 0;
    std::uint32_t Size = 0;
    std::uint8_t DataWidth = 0;
    std::uint16_t Page = 0;
    std::uint16_t Vccp = 0;   // 10 mV units
    std::uint16_t Vpp = 0;    // 10 mV units; 0 = none
    std::uint16_t Tpwp = 0;
    std::uint32_t Topwp = 0;
    std::uint16_t MfgId = 0;
    std::uint16_t DevId = 0;
    std::uint8_t VccN = 0;    // 100 mV units
    std::uint8_t VccL = 0;
    std::uint8_t VccH = 0;
    std::uint64_t TestInsData = 0;
    std::int16_t FuseRowLen = 0;
    std::uint32_t UesAddr = 0;
    std::int16_t UesLen = 0;
    std::string Note;
    // Bytes of the stored image that no field names (padding and the two text
    // slots); copies carry them unchanged.
    DeviceEntryImage Raw{};

    // The serial-flash families read the UES fields under these names.
    std::uint32_t LayoutWord() const { return UesAddr; }
    std::uint16_t SectorMapNo() const { return static_cast<std::uint16_t>(UesLen); }
};

// Stored image <-> record. Unpack leaves Name and Note empty: whoever stores a
// record stores its name beside it.
DeviceEntryImage PackDeviceEntry(const DeviceEntry& e);
DeviceEntry UnpackDeviceEntry(std::span<const std::uint8_t, kDeviceEntrySize> image);

}  // namespace fennick
