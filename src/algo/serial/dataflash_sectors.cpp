#include "algo/serial/dataflash_sectors.h"

#include <algorithm>

#include "core/sv_fields.h"

namespace fennick {
namespace {

// AT45DB161D has 16 sectors of 256 pages: a register of 32 bytes would name
// sectors it does not have, and sector n would lock at half its address.
constexpr DataFlashPart kParts[] = {
    {"AT45DB011D", 4, 128, 0x20000, 0x21000},   {"AT45DB021D", 8, 128, 0x40000, 0x42000},
    {"AT45DB041D", 8, 256, 0x80000, 0x84000},   {"AT45DB041E", 8, 256, 0x80000, 0x84000},
    {"AT45DB081D", 16, 128, 0x100000, 0x108000}, {"AT45DB161D", 16, 128, 0x200000, 0x210000},
    {"AT45DB161E", 16, 256, 0x200000, 0x210000}, {"AT45DB321D", 64, 128, 0x400000, 0x420000},
    {"AT45DB642D", 32, 256, 0x800000, 0x840000}, {"AT45DB641E", 32, 256, 0x800000, 0x840000},
};

constexpr std::uint8_t kBothHalves = 0xF0, kHalfA = 0xC0, kHalfB = 0x30, kProtected = 0xFF;

}  // namespace

const DataFlashPart* FindDataFlashPart(std::string_view name) {
    for (const DataFlashPart& p : kParts)
        if (name.starts_with(p.name)) return &p;
    return nullptr;
}

bool DataFlashDPart(std::string_view name) {
    return name.find("1D") != std::string_view::npos || name.find("AT45DB642D") != std::string_view::npos;
}
bool DataFlashEPart(std::string_view name) { return name.find("1E") != std::string_view::npos; }

std::vector<std::uint8_t> DataFlashProtectBytes(const CSelInput& sel, int count) {
    std::vector<std::uint8_t> reg(static_cast<std::size_t>(std::max(count, 0)), 0);
    if (reg.empty()) return reg;
    if (sel.Selected(0) || (sel.Flag0A() && sel.Flag0B()))
        reg[0] = kBothHalves;
    else
        reg[0] = static_cast<std::uint8_t>((sel.Flag0A() ? kHalfA : 0) | (sel.Flag0B() ? kHalfB : 0));
    for (int n = 1; n < count; ++n)
        if (sel.Selected(n)) reg[static_cast<std::size_t>(n)] = kProtected;
    return reg;
}

void DataFlashSelectFromProtect(std::span<const std::uint8_t> reg, CSelInput& sel) {
    sel.Parse("", static_cast<int>(reg.size()));
    if (reg.empty()) return;
    const std::uint8_t b0 = reg[0];
    if (b0 >= kBothHalves)
        sel.Select(0, true);
    else if ((b0 & 0xF0) == kHalfA)
        sel.Parse("0A", static_cast<int>(reg.size()));
    else if ((b0 & 0xF0) == kHalfB)
        sel.Parse("0B", static_cast<int>(reg.size()));
    for (std::size_t n = 1; n < reg.size(); ++n)
        if (reg[n] == kProtected) sel.Select(static_cast<int>(n), true);
}

std::vector<std::uint32_t> DataFlashLockdownAddresses(const CSelInput& sel, int count, std::uint32_t size,
                                                      std::uint32_t page) {
    std::vector<std::uint32_t> at;
    if (count <= 0) return at;
    const bool whole0 = sel.Selected(0);
    if (whole0 || sel.Flag0A()) at.push_back(0);
    if (whole0 || sel.Flag0B()) at.push_back(page * 8);
    const std::uint32_t sector = size / static_cast<std::uint32_t>(count);
    for (int n = 1; n < count; ++n)
        if (sel.Selected(n)) at.push_back(static_cast<std::uint32_t>(n) * sector);
    return at;
}

std::optional<std::string> NormalDataFlashList(std::string_view text, int count) {
    CSelInput sel;
    if (sel.Parse(text, count) != 1) return std::nullopt;
    std::string normal = sel.ToText(count);
    if (normal.size() > CSelInput::kMaxText) return std::nullopt;
    return normal;
}

DataFlashListCheck StoreDataFlashOptions(DataFlashOptions& o, int count, bool pageOption) {
    const auto protect = NormalDataFlashList(o.protect, count);
    if (!protect) return DataFlashListCheck::BadProtect;
    const auto lockdown = NormalDataFlashList(o.lockdown, count);
    if (!lockdown) return DataFlashListCheck::BadLockdown;
    o.protect = *protect;
    o.lockdown = *lockdown;
    svPtStr.Set(o.protect);
    svS45LockdownText.Set(o.lockdown);
    if (pageOption) svS45PageSize.Set(static_cast<std::uint8_t>(o.pageChoice == 1 ? 1 : 0));
    return DataFlashListCheck::Good;
}

}  // namespace fennick
