// AT25DF and AT26DF serial flash in the simulator's socket: the generic SPI
// NOR chip with individually protected sectors (all protected at power-up;
// 0x36 protects one, 0x39 unprotects one, a status write of bits 5-2 all
// clear or all set unprotects or protects them all), sector lockdown (0x33
// with the confirmation byte 0xD0) that no unprotect undoes, the freeze of
// the lockdown state (0x34), the lockdown state read (0x35) and the 64-byte
// OTP security register (0x77 / 0x9B) with 64 factory bytes after it.
#include <optional>
#include <string>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

struct Run {
    std::uint32_t count, size;
};

class At25dfExtension : public SpiNorExtension {
public:
    explicit At25dfExtension(std::vector<Run> runs) {
        std::uint32_t a = 0;
        for (const Run& r : runs)
            for (std::uint32_t i = 0; i < r.count; ++i, a += r.size) starts_.push_back(a);
        starts_.push_back(a);
        lockedDown_.assign(starts_.size() - 1, false);
        for (std::size_t i = 0; i < 64; ++i) otp_[64 + i] = static_cast<std::uint8_t>(0x40 + i);  // factory bytes
        PowerOnReset();
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        SpiNorCmd c;
        switch (cmd) {
            case 0x05:
                c.data = SpiNorCmd::Data::Out;
                c.whileBusy = true;
                return c;
            case 0x01:
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0x36:
            case 0x39:
                c.addrBytes = 3;
                return c;
            case 0x33:
            case 0x34:
                c.addrBytes = 3;
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0x35:
                c.addrBytes = 3;
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0x77:
                c.addrBytes = 3;
                c.dummyClocks = 16;
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0x9B:
                c.addrBytes = 3;
                c.data = SpiNorCmd::Data::In;
                return c;
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t index) override {
        switch (cmd) {
            case 0x05: {
                std::size_t n = 0;
                for (bool p : prot_) n += p ? 1 : 0;
                const std::uint8_t swp = n == 0 ? 0x00 : (n == prot_.size() ? 0x0C : 0x04);
                return static_cast<std::uint8_t>((sprl_ ? 0x80 : 0) | swp | (chip.WriteEnabled() ? 0x02 : 0) |
                                                 (chip.IsBusy(socket) ? 0x01 : 0));
            }
            case 0x35:
                return index == 1 && lockedDown_[SectorOf(addr)] ? 0xFF : 0x00;
            case 0x77:
                return otp_[(addr + index) % otp_.size()];
            default:
                return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        const std::size_t s = SectorOf(addr);
        switch (cmd) {
            case 0x01:
                if (in.empty()) return;
                if ((in[0] & 0x3C) == 0x00)
                    for (std::size_t i = 0; i < prot_.size(); ++i) prot_[i] = lockedDown_[i];
                if ((in[0] & 0x3C) == 0x3C) prot_.assign(prot_.size(), true);
                sprl_ = (in[0] & 0x80) != 0;
                chip.BeginBusy(socket, 1000);
                break;
            case 0x36:
                prot_[s] = true;
                break;
            case 0x39:
                if (!lockedDown_[s]) prot_[s] = false;
                break;
            case 0x33:
                if (!frozen_ && in.size() == 1 && in[0] == 0xD0) lockedDown_[s] = prot_[s] = true;
                chip.BeginBusy(socket, 200);
                break;
            case 0x34:
                if (in.size() == 1 && in[0] == 0xD0) frozen_ = true;
                chip.BeginBusy(socket, 200);
                break;
            case 0x9B:
                for (std::size_t i = 0; i < in.size() && addr + i < 64; ++i) otp_[addr + i] &= in[i];
                chip.BeginBusy(socket, 500);
                break;
            default:
                break;
        }
    }

    bool Protected(const SpiNorFlash&, std::uint32_t address, std::uint32_t length) const override {
        const std::size_t last = SectorOf(address + std::max<std::uint32_t>(length, 1) - 1);
        for (std::size_t i = SectorOf(address); i <= last; ++i)
            if (prot_[i]) return true;
        return false;
    }

    void PowerOnReset() override {
        prot_.assign(starts_.size() - 1, true);
        sprl_ = false;
    }

    std::vector<bool> lockedDown_;
    bool frozen_ = false;
    std::array<std::uint8_t, 128> otp_ = Blank();

private:
    static std::array<std::uint8_t, 128> Blank() {
        std::array<std::uint8_t, 128> a{};
        a.fill(0xFF);
        return a;
    }
    std::size_t SectorOf(std::uint32_t address) const {
        for (std::size_t i = 0; i + 1 < starts_.size(); ++i)
            if (address < starts_[i + 1]) return i;
        return starts_.size() - 2;
    }
    std::vector<std::uint32_t> starts_;
    std::vector<bool> prot_;
    bool sprl_ = false;
};

// Each part's operating range and the supply above which it is harmed, from
// its data sheet: the AT25DF081 is the family's 1.8 V part.
struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t id;
    bool small;  // AT25DF041A-type layout: 7 x 64 KB, 32 KB, 2 x 8 KB, 16 KB
    int vccMinMv, vccMaxMv, vccDamageMv;
};
constexpr Part kParts[] = {
    {"AT25DF041A", 512 * K, 0x44, true, 2300, 3600, 4100},
    {"AT25DF081", 1 * M, 0x45, false, 1650, 1950, 2500},
    {"AT25DF081A", 1 * M, 0x45, false, 2700, 3600, 4100},
    {"AT26DF081", 1 * M, 0x45, false, 2700, 3600, 4100},
    {"AT26DF081A", 1 * M, 0x45, false, 2700, 3600, 4100},
    {"AT25DF161", 2 * M, 0x46, false, 2700, 3600, 4100},
};

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0x1F, p.id, 0x01};
        r.deviceId = p.id;
        r.statusRegs = 1;
        r.dual = r.quad = r.qpi = false;
        r.securityRegs = 0;
        r.tChipUs = 2000000;
        r.vccMinMv = p.vccMinMv;
        r.vccMaxMv = p.vccMaxMv;
        r.vccDamageMv = p.vccDamageMv;
        if (p.small)
            r.extension = [] {
                return std::unique_ptr<SpiNorExtension>(
                    std::make_unique<At25dfExtension>(std::vector<Run>{{7, 64 * K}, {1, 32 * K}, {2, 8 * K}, {1, 16 * K}}));
            };
        else if (p.size == 1 * M)
            r.extension = [] {
                return std::unique_ptr<SpiNorExtension>(std::make_unique<At25dfExtension>(std::vector<Run>{{16, 64 * K}}));
            };
        else
            r.extension = [] {
                return std::unique_ptr<SpiNorExtension>(std::make_unique<At25dfExtension>(std::vector<Run>{{32, 64 * K}}));
            };
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace

// What tests look at: the permanent locks and the OTP register of a model.
std::vector<bool>* At25dfLockedDown(SpiNorFlash& chip) {
    auto* ext = dynamic_cast<At25dfExtension*>(chip.Extension());
    return ext ? &ext->lockedDown_ : nullptr;
}

}  // namespace fennick::sim
