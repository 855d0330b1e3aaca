// Small 25-series serial flash in the simulator's socket: M25P, Pm25LV,
// A25L, A25LQ, AT25F, SST25WF, SST25VF and SST26VF0x0A parts as generic SPI
// NOR rows (one or two status registers, single-line transfers), the
// auto-address-increment word program of the SST25VF020B and the M45PE's
// missing status write and bulk erase.
#include <algorithm>
#include <optional>
#include <string>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

// Auto-address-increment word programming (0xAD): the first frame carries
// the address and two bytes, the following frames two bytes each; write
// disable (0x04) or a status write ends the sequence.
class AaiWord : public SpiNorExtension {
public:
    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        if (cmd == 0x04) active_ = false;
        if (cmd != 0xAD) return std::nullopt;
        SpiNorCmd c;
        c.addrBytes = active_ ? 0 : 3;
        c.data = SpiNorCmd::Data::In;
        return c;
    }
    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled() || in.size() != 2) return;
        if (!active_) next_ = addr & ~1u;
        active_ = true;
        auto& a = chip.Array();
        if (!chip.AreaProtected(next_, 2))
            for (std::size_t i = 0; i < 2; ++i) a[(next_ + i) % a.size()] &= in[i];
        next_ += 2;
        chip.BeginBusy(socket, 10);
    }
    void PowerOnReset() override { active_ = false; }

private:
    bool active_ = false;
    std::uint32_t next_ = 0;
};

// The M45PE page-erasable flash: no status write (its status register holds
// only WEL and WIP) and no bulk erase; a 256-byte page is erased with 0xDB.
// The write-protect pin 3 and the reset pin 7 are held high by the
// programmer and not modelled.
class M45PE : public SpiNorExtension {
public:
    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        SpiNorCmd c;
        switch (cmd) {
            case 0x01:
            case 0xC7:
            case 0x60:
                return c;  // taken and ignored
            case 0xDB:
                c.addrBytes = 3;
                return c;
            default:
                return std::nullopt;
        }
    }
    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t>) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        if (cmd != 0xDB) return;
        auto& a = chip.Array();
        const std::uint32_t page = (addr % static_cast<std::uint32_t>(a.size())) & ~0xFFu;
        std::fill_n(a.begin() + page, 256, 0xFF);
        chip.BeginBusy(socket, 10000);
    }
};

struct Part {
    const char* name;
    std::uint32_t size;
    std::array<std::uint8_t, 3> jedec;
    std::uint8_t id;  // 0x90 / 0xAB device byte
    int statusRegs;
    int vccMinMv, vccMaxMv;
    bool aai;
};

// clang-format off
constexpr Part kParts[] = {
    {"M25P05A", 64 * K, {0x20, 0x20, 0x10}, 0x05, 1, 2700, 3600, false},
    {"M25P80", 1 * M, {0x20, 0x20, 0x14}, 0x13, 1, 2700, 3600, false},
    {"M25P16", 2 * M, {0x20, 0x20, 0x15}, 0x14, 1, 2700, 3600, false},
    {"M45PE80", 1 * M, {0x20, 0x40, 0x14}, 0x13, 1, 2700, 3600, false},
    {"Pm25LV040", 512 * K, {0x7F, 0x9D, 0x7E}, 0x7E, 1, 2700, 3600, false},
    {"A25L016", 2 * M, {0x37, 0x30, 0x15}, 0x14, 1, 2700, 3600, false},
    {"A25LQ080", 1 * M, {0x37, 0x40, 0x14}, 0x13, 2, 2700, 3600, false},
    {"A25LQ032", 4 * M, {0x37, 0x40, 0x16}, 0x15, 2, 2700, 3600, false},
    {"AT25FS010", 128 * K, {0x1F, 0x66, 0x01}, 0x01, 1, 2700, 3600, false},
    {"SST25WF080B", 1 * M, {0x62, 0x16, 0x14}, 0x13, 1, 1650, 3600, false},
    {"SST25VF020B", 256 * K, {0xBF, 0x25, 0x8C}, 0x8C, 1, 2700, 3600, true},
    {"SST26VF020A", 256 * K, {0xBF, 0x26, 0x12}, 0x12, 2, 2700, 3600, false},
    {"SST26VF040A", 512 * K, {0xBF, 0x26, 0x14}, 0x14, 2, 2300, 3600, false},
    {"SST26VF080A", 1 * M, {0xBF, 0x26, 0x18}, 0x18, 2, 2300, 3600, false},
};
// clang-format on

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = p.jedec;
        r.deviceId = p.id;
        r.statusRegs = p.statusRegs;
        r.vccMinMv = p.vccMinMv;
        r.vccMaxMv = p.vccMaxMv;
        r.dual = r.quad = r.qpi = false;
        r.securityRegs = 0;
        r.tChipUs = 2000000;
        if (std::string(p.name).starts_with("SST")) r.tChipUs = 40000;  // 50 ms at most
        // The SST26VF0x0A parts run their quad rows in QPI, with six dummy
        // clocks on the fast read; the generic chip takes 0x38 only with its
        // quad-enable bit set, which these parts do not have.
        if (std::string(p.name).starts_with("SST26VF")) {
            r.qpi = true;
            r.qpiDummyClocks = 6;
            r.sr2Default = 0x02;
        }
        if (std::string(p.name).starts_with("M45PE")) {
            r.tBlock64kUs = 1000000;
            r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<M45PE>()); };
        }
        if (p.aai) r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<AaiWord>()); };
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
