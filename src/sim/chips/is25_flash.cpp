// IS25-type serial flash in the simulator's socket: the generic SPI NOR chip
// with the maker's registers on top. The status register has BP0-BP3 in bits
// 2-5 and QE in bit 6; the function register's bits are one-time (they only
// go from 0 to 1); the read, extended read, AutoBoot, bank address, advanced
// protection, password and data-learning registers; four information rows
// (0x68 / 0x62 / 0x64); and the persistent protection bits of each sector
// (0xE2 / 0xE3 / 0xE4), where a byte of 0 marks a protected sector.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint32_t k4k = 0x1000, k64k = 0x10000;
constexpr std::uint8_t kBusy = 0x01, kWel = 0x02, kQe = 0x40;
constexpr std::uint32_t tRegUs = 2000;

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    bool lowVolt;
    std::uint32_t rowSize;  // information rows, 0: none
    bool ppb;
    int bottom4k;  // 4 KB sectors at the bottom of the protection map
};

// clang-format off
constexpr Part kParts[] = {
    {"IS25LP032", 4 * M, 0x60, 0x16, false, 256, false, 0},
    {"IS25LQ040B", 512 * K, 0x40, 0x13, false, 256, false, 0},
    {"IS25WP020D", 256 * K, 0x70, 0x12, true, 256, false, 0},
    {"IS25WP032D", 4 * M, 0x70, 0x16, true, 256, false, 0},
    {"IS25LP064D", 8 * M, 0x60, 0x17, false, 256, true, 32},
    {"IS25LP128F", 16 * M, 0x60, 0x18, false, 256, true, 0},
    {"IS25WP256D", 32 * M, 0x70, 0x19, true, 256, true, 0},
};
// clang-format on

class Is25Ext : public SpiNorExtension {
public:
    explicit Is25Ext(const Part& p) : part_(p) {
        for (int i = 0; i < 4; ++i) rows_.emplace_back(p.rowSize, 0xFF);
        if (p.ppb) ppb_.assign(SectorCount(), 0xFF);
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        using D = SpiNorCmd::Data;
        switch (cmd) {
            case 0x05:
                return SpiNorCmd{0, 0, D::Out, 0, true};
            case 0x48:
            case 0x61:
            case 0x81:
            case 0x14:
            case 0x16:
            case 0x2B:
            case 0xE7:
            case 0x41:
                return SpiNorCmd{0, 0, D::Out, 0, false};
            case 0x01:
            case 0x42:
            case 0x65:
            case 0x85:
            case 0x18:
            case 0x2F:
            case 0xE8:
            case 0x43:
                return SpiNorCmd{0, 0, D::In, 0, false};
            case 0x15:
                return SpiNorCmd{4, 0, D::None, 0, false};
            case 0x68:
                return SpiNorCmd{3, 8, D::Out, 0, false};
            case 0x62:
                return SpiNorCmd{3, 0, D::In, 0, false};
            case 0x64:
                return SpiNorCmd{3, 0, D::None, 0, false};
            case 0xE2:
                return SpiNorCmd{4, 0, D::Out, 0, false};
            case 0xE3:
                return SpiNorCmd{4, 0, D::None, 0, false};
            case 0xE4:
            case 0x98:
                return SpiNorCmd{};
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t i) override {
        switch (cmd) {
            case 0x05:
                return static_cast<std::uint8_t>((sr_ & 0xFC) | (chip.IsBusy(s) ? kBusy : 0) |
                                                 (chip.WriteEnabled() ? kWel : 0));
            case 0x48:
                return fr_;
            case 0x61:
                return rr_;
            case 0x81:
                return err_;
            case 0x14:
                return static_cast<std::uint8_t>(abr_ >> (8 * (i % 4)));
            case 0x16:
                return bar_;
            case 0x2B:
                return static_cast<std::uint8_t>(asp_ >> (8 * (i % 2)));
            case 0xE7:
                return static_cast<std::uint8_t>(pwd_ >> (8 * (i % 8)));
            case 0x41:
                return dlr_;
            case 0x68: {
                const int r = RowOf(addr);
                return r < 0 ? 0xFF : rows_[static_cast<std::size_t>(r)][((addr & 0xFFF) + i) % part_.rowSize];
            }
            case 0xE2: {
                const int n = SectorOf(addr & (part_.size - 1));
                return n < 0 ? 0xFF : ppb_[static_cast<std::size_t>(n)];
            }
            default:
                return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        const std::uint8_t b = in.empty() ? 0xFF : in[0];
        switch (cmd) {
            case 0x01:
                if (in.empty()) return;
                sr_ = b & 0xFC;
                chip.SetStatus(1, (sr_ & kQe) ? 0x02 : 0x00);
                break;
            case 0x42:
                fr_ |= b;  // one-time bits
                break;
            case 0x65:
                rr_ = b;
                break;
            case 0x85:
                err_ = static_cast<std::uint8_t>((err_ & 0x1F) | (b & 0xE0));
                break;
            case 0x15:
                abr_ = addr;
                break;
            case 0x18:
                bar_ = b;
                break;
            case 0x2F:
                asp_ &= static_cast<std::uint16_t>(in.size() > 1 ? (in[0] | in[1] << 8) : 0xFF00 | b);
                break;
            case 0xE8:
                for (std::size_t i = 0; i < in.size() && i < 8; ++i)
                    pwd_ &= ~(std::uint64_t{0xFF} << (8 * i)) | (std::uint64_t{in[i]} << (8 * i));
                break;
            case 0x43:
                dlr_ = b;
                break;
            case 0x62: {
                const int r = RowOf(addr);
                if (r < 0 || (fr_ & (0x10 << r))) return;  // IR lock
                auto& row = rows_[static_cast<std::size_t>(r)];
                for (std::size_t i = 0; i < in.size(); ++i) row[((addr & 0xFFF) + i) % part_.rowSize] &= in[i];
                chip.BeginBusy(s, chip.Row().tPageUs);
                return;
            }
            case 0x64: {
                const int r = RowOf(addr);
                if (r < 0 || (fr_ & (0x10 << r))) return;
                std::fill(rows_[static_cast<std::size_t>(r)].begin(), rows_[static_cast<std::size_t>(r)].end(),
                          std::uint8_t{0xFF});
                chip.BeginBusy(s, chip.Row().tSector4kUs);
                return;
            }
            case 0xE3: {
                const int n = SectorOf(addr & (part_.size - 1));
                if (n >= 0) ppb_[static_cast<std::size_t>(n)] = 0x00;
                break;
            }
            case 0xE4:
                std::fill(ppb_.begin(), ppb_.end(), std::uint8_t{0xFF});
                break;
            default:
                return;  // 0x98: the volatile protection is not modelled
        }
        chip.BeginBusy(s, tRegUs);
    }

    bool Protected(const SpiNorFlash&, std::uint32_t address, std::uint32_t length) const override {
        for (std::uint32_t a = address; a < address + length && !ppb_.empty(); a += k4k) {
            const int n = SectorOf(a);
            if (n >= 0 && ppb_[static_cast<std::size_t>(n)] == 0) return true;
        }
        const int bp = (sr_ >> 2) & 0x0F;
        if (bp == 0) return false;
        const std::uint64_t top = std::min<std::uint64_t>(part_.size, std::uint64_t{k64k} << (bp - 1));
        return address + length > part_.size - top;
    }

    std::uint8_t sr_ = 0, fr_ = 0, rr_ = 0, err_ = 0xE0, bar_ = 0, dlr_ = 0;
    std::uint32_t abr_ = 0;
    std::uint16_t asp_ = 0xFFFF;
    std::uint64_t pwd_ = ~std::uint64_t{0};
    std::vector<std::vector<std::uint8_t>> rows_;
    std::vector<std::uint8_t> ppb_;

private:
    int RowOf(std::uint32_t addr) const {
        if (part_.rowSize == 0 || addr >= 0x4000 || (addr & 0xFFF) >= part_.rowSize) return -1;
        return static_cast<int>(addr >> 12);
    }
    std::size_t SectorCount() const {
        return static_cast<std::size_t>(part_.bottom4k) + (part_.size - part_.bottom4k * k4k) / k64k;
    }
    int SectorOf(std::uint32_t a) const {
        if (ppb_.empty() || a >= part_.size) return -1;
        const std::uint32_t low = static_cast<std::uint32_t>(part_.bottom4k) * k4k;
        if (a < low) return static_cast<int>(a / k4k);
        return static_cast<int>(static_cast<std::uint32_t>(part_.bottom4k) + (a - low) / k64k);
    }
    Part part_;
};

constexpr auto kFactories = ExtensionFactories<Is25Ext, kParts>();

const bool kRegistered = [] {
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        const Part& p = kParts[i];
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0x9D, p.type, p.capacity};
        r.deviceId = p.capacity;
        r.statusRegs = 1;
        r.qpi = true;
        r.qpiEnter = 0x35;
        r.qpiExit = 0xF5;
        r.qpiDummyClocks = 6;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tChipUs = std::max<std::uint32_t>(p.size / k64k, 2) * 250000;
        r.vccMinMv = 2300;  // the 3 V parts run from 2.3 V
        if (p.lowVolt) {
            r.vccMinMv = 1650;
            r.vccMaxMv = 2000;
            r.vccDamageMv = 2500;
        }
        r.extension = kFactories[i];
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
