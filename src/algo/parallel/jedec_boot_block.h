// Boot-block protection of byte-wide JEDEC flash as each maker's parts report
// and set it, and the read sequence that switches the software data
// protection of the SST28SF kind. Every transport that carries these parts
// chooses the scheme here, so the choice is made one way everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

enum class BootBlockScheme {
    BlockProtect,  // bottom or top block by command (70h), status by 95h
    HighVoltage,   // 12 V on A9 and OE# (and CE# to release) with a WE# pulse
    Lockout,       // the lockout command (40h, 20h) and its autoselect bit
    TwoBlocks,     // bottom and top boot block, each locked by its own write
};

// Rows of the maker table.
inline constexpr int kMfgRowSst = 56, kMfgRowSyncMos = 83, kMfgRowMoselVitelic = 84, kMfgRowImt = 87;

// By maker row and identifiers: the Winbond two-block parts (DAh with B5h
// or B6h) before any maker row.
BootBlockScheme BootBlockSchemeOf(int mfgRow, int mfgId, int devId);

// Six reads, then 041Ah (off) or 040Ah (on).
inline constexpr std::array<std::uint32_t, 6> kSdpReadPrefix{0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419};
inline constexpr std::uint32_t kSdpReadOff = 0x041A, kSdpReadOn = 0x040A;

// The text of the block-protection status, bits 1-0 of the status byte.
const char* BlockProtectText(std::uint8_t status);

}  // namespace fennick
