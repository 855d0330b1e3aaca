// GD25-type serial flash in the simulator's socket: the generic SPI NOR chip
// with the maker's security registers (read 0x48 with one dummy byte,
// program 0x42, erase 0x44), whose number, addresses and size differ by part.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    bool lowVolt;
    int statusRegs;
    bool qeFactory;  // the B parts leave the factory with QE set
    std::array<std::uint32_t, 4> secAddrs;
    int secCount;
    std::uint32_t secSize;
};

// clang-format off
constexpr Part kParts[] = {
    {"GD25D05B", 64 * K, 0x40, 0x10, false, 1, false, {}, 0, 0},
    {"GD25Q16E", 2 * M, 0x40, 0x15, false, 2, false, {0x2000, 0x3000}, 2, 1024},
    {"GD25Q64C", 8 * M, 0x40, 0x17, false, 3, false, {0x1000, 0x2000, 0x3000}, 3, 512},
    {"GD25B64C", 8 * M, 0x40, 0x17, false, 3, true, {0x1000, 0x2000, 0x3000}, 3, 512},
    {"GD25B256D", 32 * M, 0x40, 0x19, false, 3, true, {0x1000, 0x2000, 0x3000}, 3, 2048},
    {"GD25Q40B", 512 * K, 0x40, 0x13, false, 2, false, {0x1000, 0x2000, 0x3000}, 3, 256},
    {"GD25LQ256D", 32 * M, 0x60, 0x19, true, 2, false, {0x2000, 0x3000}, 2, 1024},
    {"GD25LB256E", 32 * M, 0x67, 0x19, true, 1, false, {0}, 1, 4096},
};
// clang-format on

class Gd25Ext : public SpiNorExtension {
public:
    explicit Gd25Ext(const Part& p) : part_(p) {
        for (int i = 0; i < p.secCount; ++i) regs_.emplace_back(p.secSize, 0xFF);
    }
    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        if (part_.secCount == 0) return std::nullopt;
        if (cmd == 0x48) return SpiNorCmd{3, 8, SpiNorCmd::Data::Out, 1, false};
        if (cmd == 0x42) return SpiNorCmd{3, 0, SpiNorCmd::Data::In, 1, false};
        if (cmd == 0x44) return SpiNorCmd{3, 0, SpiNorCmd::Data::None, 1, false};
        return std::nullopt;
    }
    std::uint8_t Output(SpiNorFlash&, SocketPins&, std::uint8_t, std::uint32_t addr, std::uint32_t i) override {
        const int n = RegOf(addr);
        if (n < 0) return 0xFF;
        const auto& r = regs_[static_cast<std::size_t>(n)];
        return r[(Offset(addr) + i) % r.size()];
    }
    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        const int n = RegOf(addr);
        if (n < 0) return;
        auto& r = regs_[static_cast<std::size_t>(n)];
        if (cmd == 0x42) {
            // A program stays inside its 256-byte page of the register.
            const std::uint32_t off = Offset(addr), page = off & ~0xFFu;
            for (std::size_t i = 0; i < in.size(); ++i) r[page + ((off + i) & 0xFF) % std::min<std::uint32_t>(256, part_.secSize)] &= in[i];
            chip.BeginBusy(s, chip.Row().tPageUs);
        } else {
            std::fill(r.begin(), r.end(), std::uint8_t{0xFF});
            chip.BeginBusy(s, chip.Row().tSector4kUs);
        }
    }

    std::vector<std::vector<std::uint8_t>> regs_;

private:
    int RegOf(std::uint32_t addr) const {
        for (int i = 0; i < part_.secCount; ++i) {
            const std::uint32_t a = part_.secAddrs[static_cast<std::size_t>(i)];
            if (addr >= a && addr < a + part_.secSize) return i;
        }
        return -1;
    }
    std::uint32_t Offset(std::uint32_t addr) const {
        const int n = RegOf(addr);
        return n < 0 ? 0 : addr - part_.secAddrs[static_cast<std::size_t>(n)];
    }
    Part part_;
};

constexpr auto kFactories = ExtensionFactories<Gd25Ext, kParts>();

const bool kRegistered = [] {
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        const Part& p = kParts[i];
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0xC8, p.type, p.capacity};
        r.deviceId = p.capacity;
        r.statusRegs = p.statusRegs;
        r.sr2Default = p.qeFactory ? 0x02 : 0x00;
        // The single-register parts take QPI by 0x38 and leave it by 0xFF.
        r.qpi = p.statusRegs == 1 && p.secCount == 1;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tChipUs = std::max<std::uint32_t>(p.size / 0x10000, 2) * 250000;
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
