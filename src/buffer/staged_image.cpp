#include "buffer/staged_image.h"

#include <algorithm>
#include <cstring>

namespace fennick {
namespace {
constexpr std::uint32_t kPage = 65536;
}

void StagedImage::Clear() {
    runs_.clear();
    data_.clear();
}

void StagedImage::PutBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!runs_.empty()) {
        Run& last = runs_.back();
        if (!last.masked && last.address + last.length == address) {
            data_.insert(data_.end(), bytes.begin(), bytes.end());
            last.length += static_cast<std::uint32_t>(bytes.size());
            return;
        }
    }
    runs_.push_back(Run{address, static_cast<std::uint32_t>(bytes.size()), data_.size(), false});
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void StagedImage::PutMasked(std::uint32_t address, std::uint8_t value, std::uint8_t mask) {
    if (!runs_.empty() && runs_.back().masked) {
        Run& last = runs_.back();
        if (last.address + last.length - 1 == address) {
            // Same byte again (consecutive fuses): merge into it.
            std::uint8_t& v = data_[last.offset + 2 * (last.length - 1)];
            std::uint8_t& m = data_[last.offset + 2 * (last.length - 1) + 1];
            v = static_cast<std::uint8_t>((v & ~mask) | (value & mask));
            m |= mask;
            return;
        }
        if (last.address + last.length == address) {
            data_.push_back(value & mask);
            data_.push_back(mask);
            ++last.length;
            return;
        }
    }
    runs_.push_back(Run{address, 1, data_.size(), true});
    data_.push_back(value & mask);
    data_.push_back(mask);
}

std::optional<std::uint8_t> StagedImage::ByteAt(std::uint32_t address) const {
    for (auto r = runs_.rbegin(); r != runs_.rend(); ++r)
        if (!r->masked && address >= r->address && address - r->address < r->length)
            return data_[r->offset + (address - r->address)];
    return std::nullopt;
}

void StagedImage::ForEachPiece(const std::function<void(std::uint32_t, std::span<const std::uint8_t>,
                                                        std::span<const std::uint8_t>)>& write) const {
    for (const Run& r : runs_) {
        std::uint64_t addr = r.address;
        const std::uint64_t end = std::uint64_t{r.address} + r.length;
        std::size_t done = 0;
        while (addr < end) {
            std::uint64_t pageEnd = (addr / kPage + 1) * kPage;
            auto n = static_cast<std::size_t>(std::min(end, pageEnd) - addr);
            if (!r.masked) {
                write(static_cast<std::uint32_t>(addr), std::span(data_).subspan(r.offset + done, n), {});
            } else {
                auto& sv = scratchValue_;
                auto& sm = scratchMask_;
                sv.resize(n);
                sm.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    sv[i] = data_[r.offset + 2 * (done + i)];
                    sm[i] = data_[r.offset + 2 * (done + i) + 1];
                }
                write(static_cast<std::uint32_t>(addr), sv, sm);
            }
            addr += n;
            done += n;
        }
    }
}

void StagedImage::ApplyTo(std::span<std::uint8_t> image, std::uint32_t base) const {
    ForEachPiece([&](std::uint32_t address, std::span<const std::uint8_t> value, std::span<const std::uint8_t> mask) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            std::uint64_t a = std::uint64_t{address} + i;
            if (a < base || a - base >= image.size()) continue;
            std::uint8_t& b = image[static_cast<std::size_t>(a - base)];
            b = mask.empty() ? value[i] : static_cast<std::uint8_t>((b & ~mask[i]) | value[i]);
        }
    });
}

}  // namespace fennick
