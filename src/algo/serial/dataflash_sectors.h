// Sectors of the USB DataFlash family: the per-part layout, the coding of the
// sector-protection register, the lockdown addresses of a selection and the
// selection texts kept in the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sel_input.h"

namespace fennick {

struct DataFlashPart {
    const char* name;
    int protectBytes;          // sector-protection register length: one byte a sector
    int pagesPerSector;        // as the part's table gives it (the addresses use the size)
    std::uint32_t pow2Size;    // device size with power-of-two pages
    std::uint32_t securityAt;  // buffer address of the 64-byte security register
};

// The part by its device name; nullptr for a name the family does not know.
const DataFlashPart* FindDataFlashPart(std::string_view name);
// D parts: names with "1D" and AT45DB642D; E parts: names with "1E".
bool DataFlashDPart(std::string_view name);
bool DataFlashEPart(std::string_view name);

// The sector-protection register of a selection over `count` sectors: byte 0
// covers sector 0 (0xF0 both halves, 0xC0 half 0A, 0x30 half 0B), every
// further byte 0xFF protected or 0x00.
std::vector<std::uint8_t> DataFlashProtectBytes(const CSelInput& sel, int count);
// The selection a read-back register holds (flags and halves of sector 0).
void DataFlashSelectFromProtect(std::span<const std::uint8_t> reg, CSelInput& sel);

// The sector addresses a lockdown selection locks, ascending: half 0A at 0,
// half 0B `page` x 8 into the chip, sector n at n x (size / count). A whole
// sector 0 locks both halves.
std::vector<std::uint32_t> DataFlashLockdownAddresses(const CSelInput& sel, int count, std::uint32_t size,
                                                      std::uint32_t page);

// A selection text in its normal form, or nothing when it does not parse for
// `count` sectors or its normal form does not fit the 99 characters of the
// settings' text fields (it is neither cut nor stored).
std::optional<std::string> NormalDataFlashList(std::string_view text, int count);

// The protection and lockdown lists and the page-size choice of the option
// container. The protection list is checked first and the lockdown list only
// when it is good; only when both are good are the normal forms stored (and
// left in `protect` and `lockdown`), with the page-size choice for the parts
// that have one. Nothing is stored otherwise.
enum class DataFlashListCheck { Good, BadProtect, BadLockdown };
struct DataFlashOptions {
    std::string protect, lockdown;
    int pageChoice = 0;  // 0 the device's page size, 1 power-of-two pages
};
DataFlashListCheck StoreDataFlashOptions(DataFlashOptions& o, int count, bool pageOption);

}  // namespace fennick
