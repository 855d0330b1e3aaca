#include "catalogue/device_history.h"

#include <algorithm>
#include <cstring>

#include "core/sv_fields.h"

namespace fennick {
namespace {

SvText SlotName(int k) { return SvText{HistorySlot(k).offset + kHistoryNameOffset, kHistoryNameSize}; }

void CopySlot(int from, int to, SvImage& img) {
    auto src = HistorySlot(from).Get(img);
    auto dst = HistorySlot(to).Get(img);
    std::memmove(dst.data(), src.data(), kHistorySlotSize);
}

}  // namespace

int HistoryCount(const SvImage& img) {
    const int n = svSelDevByHistoryMax.Get(img);
    return n > kHistorySlots ? 0 : n;
}

DeviceEntry HistoryEntry(int slot, const SvImage& img) {
    auto image = HistorySlot(slot).Get(img).first<kDeviceEntrySize>();
    DeviceEntry e = UnpackDeviceEntry(image);
    e.Name = SlotName(slot).Get(img).substr(0, kHistoryNameSize - 1);
    return e;
}

void AddDevHistory(const DeviceEntry& entry, std::string_view name, SvImage& img) {
    int n = HistoryCount(img);
    if (n >= kHistorySlots) {
        for (int k = 1; k < kHistorySlots; ++k) CopySlot(k, k - 1, img);
        n = kHistorySlots - 1;
    }
    auto slot = HistorySlot(n).Get(img);
    std::fill(slot.begin(), slot.end(), 0);
    const DeviceEntryImage image = PackDeviceEntry(entry);
    std::copy(image.begin(), image.end(), slot.begin());
    SlotName(n).Set(name, img);
    svSelDevByHistoryMax.Set(static_cast<std::uint8_t>(n + 1), img);
}

void MoveHistoryToNewest(int slot, SvImage& img) {
    const int n = HistoryCount(img);
    if (slot < 0 || slot >= n - 1) return;
    std::array<std::uint8_t, kHistorySlotSize> moved;
    auto src = HistorySlot(slot).Get(img);
    std::copy(src.begin(), src.end(), moved.begin());
    for (int k = slot + 1; k < n; ++k) CopySlot(k, k - 1, img);
    auto dst = HistorySlot(n - 1).Get(img);
    std::copy(moved.begin(), moved.end(), dst.begin());
}

}  // namespace fennick
