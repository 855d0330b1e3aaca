// MX25-type serial flash in the simulator's socket: the generic SPI NOR chip
// with the maker's registers on top. The status register has BP0-BP3 in bits
// 2-5 and QE in bit 6; the configuration register is written as the second
// byte of a status write; the secured OTP is entered by 0xB1 and left by
// 0xC1; the security register holds the OTP lock-down bit (LDSO) and WPSEL,
// which switches the block protection from the BP bits to one protection
// bit per sector (SPB); the lock, fast-boot and password registers and the
// configuration register 2 at 0x60000000 are modelled as the parts keep them.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/chips/mx25_flash.h"

#include <algorithm>

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint32_t k4k = 0x1000, k64k = 0x10000;
constexpr std::uint8_t kBusy = 0x01, kWel = 0x02;
constexpr std::uint8_t kLdso = 0x02, kWpsel = 0x80, kQeBit = 0x40;
constexpr std::uint16_t kSpbLockDown = 0x40;  // lock register: 0 freezes the SPB
constexpr std::uint32_t kConfig2Addr = 0x60000000;
constexpr std::uint32_t tRegUs = 2000, tSpbEraseUs = 100000;

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;  // 0x9F bytes 2 and 3
    bool lowVolt;                 // 1.65-2.0 V
    std::uint32_t page;
    std::uint32_t otp;  // secured OTP bytes
    bool spb;           // one protection bit per sector (4 KB sectors in the first and last 64 KB)
    bool addr4;         // above 16 MB
    bool qeFixed = false;  // QE set at the factory and not writable
};

// clang-format off
constexpr Part kParts[] = {
    {"MX25L5121E", 64 * K, 0x22, 0x10, false, 32, 0, false, false},
    {"MX25L6433F", 8 * M, 0x20, 0x17, false, 256, 1024, false, false},
    {"MX25L6436E", 8 * M, 0x20, 0x17, false, 256, 512, true, false},
    {"MX25L6473F", 8 * M, 0x20, 0x17, false, 256, 1024, false, false},
    {"MX25L12805N", 16 * M, 0x20, 0x18, false, 256, 0, false, false},
    {"MX25L12835F", 16 * M, 0x20, 0x18, false, 256, 512, false, false},
    {"MX25L25635F", 32 * M, 0x20, 0x19, false, 256, 512, false, true},
    {"MX25L25735F", 32 * M, 0x20, 0x19, false, 256, 512, false, true},
    {"MX25U25645G", 32 * M, 0x25, 0x39, true, 256, 1024, true, true},
    {"MX25U12892F", 16 * M, 0x25, 0x38, true, 256, 1024, true, false},
    {"MX25L51245G", 64 * M, 0x20, 0x1A, false, 256, 1024, true, true},
    {"MX25V20066", 256 * K, 0x20, 0x12, false, 256, 512, false, false},
    {"MX77L6450F", 8 * M, 0x20, 0x17, false, 256, 512, false, false, true},
};
// clang-format on

class Mx25Ext : public SpiNorExtension {
public:
    explicit Mx25Ext(const Part& p) : otp_(p.otp, 0xFF), part_(p) {
        if (p.spb) spb_.assign(SectorCount(), 0x00);
        if (p.qeFixed) sr_ = kQeBit;
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        using D = SpiNorCmd::Data;
        if (otpMode_ && (cmd == 0x03 || cmd == 0x02))
            return SpiNorCmd{3, 0, cmd == 0x03 ? D::Out : D::In, 0, false};
        switch (cmd) {
            case 0x05:
                return SpiNorCmd{0, 0, D::Out, 0, true};
            case 0x01:
                return SpiNorCmd{0, 0, D::In, 0, false};
            case 0x15:
            case 0x2B:
            case 0x2D:
            case 0x16:
            case 0x27:
                return SpiNorCmd{0, 0, D::Out, 0, false};
            case 0x2C:
            case 0x17:
            case 0x28:
                return SpiNorCmd{0, 0, D::In, 0, false};
            case 0xB1:
            case 0xC1:
            case 0x2F:
            case 0x18:
            case 0xE4:
            case 0x98:
            case 0x68:
                return SpiNorCmd{};
            case 0xE2:
            case 0x71:
                return SpiNorCmd{4, 0, D::Out, 0, false};
            case 0xE3:
                return SpiNorCmd{4, 0, D::None, 0, false};
            case 0x72:
                return SpiNorCmd{4, 0, D::In, 0, false};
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
            case 0x15:
                return cr_;
            case 0x2B:
                return sec_;
            case 0x2D:
                return static_cast<std::uint8_t>(lock_ >> (8 * (i % 2)));
            case 0x16:
                return static_cast<std::uint8_t>(fastBoot_ >> (8 * (i % 4)));
            case 0x27:
                return static_cast<std::uint8_t>(password_ >> (8 * (i % 8)));
            case 0x03:
                return otp_.empty() ? 0xFF : otp_[(addr + i) % otp_.size()];
            case 0xE2: {
                const int n = SectorOf(addr & (part_.size - 1));
                return n < 0 ? 0xFF : spb_[static_cast<std::size_t>(n)];
            }
            case 0x71:
                return addr == kConfig2Addr ? cr2_ : 0xFF;
            default:
                return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (cmd == 0xB1) {
            otpMode_ = true;
            return;
        }
        if (cmd == 0xC1) {
            otpMode_ = false;
            return;
        }
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        switch (cmd) {
            case 0x01:
                if (!in.empty()) sr_ = static_cast<std::uint8_t>((in[0] & 0xFC) | (part_.qeFixed ? kQeBit : 0));
                if (in.size() > 1) cr_ = in[1];
                // QE opens the quad transfers of the generic chip.
                chip.SetStatus(1, (sr_ & kQeBit) ? 0x02 : 0x00);
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x02:  // secured OTP program
                if (otp_.empty() || (sec_ & kLdso)) break;
                for (std::size_t i = 0; i < in.size(); ++i) {
                    const std::uint32_t a = addr + static_cast<std::uint32_t>(i);
                    if (a < otp_.size()) otp_[a] &= in[i];
                }
                chip.BeginBusy(s, chip.Row().tPageUs);
                break;
            case 0x2F:
                sec_ |= kLdso;
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x68:
                sec_ |= kWpsel;  // one-time
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x2C:  // one-time bits: only cleared
                lock_ &= static_cast<std::uint16_t>(Value(in));
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x17:
                fastBoot_ &= static_cast<std::uint32_t>(Value(in));
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x18:
                fastBoot_ = 0xFFFFFFFF;
                chip.BeginBusy(s, tRegUs);
                break;
            case 0x28:
                password_ &= Value(in);
                chip.BeginBusy(s, tRegUs);
                break;
            case 0xE3: {
                const int n = SectorOf(addr & (part_.size - 1));
                if (n >= 0 && (lock_ & kSpbLockDown)) spb_[static_cast<std::size_t>(n)] = 0xFF;
                chip.BeginBusy(s, tRegUs);
                break;
            }
            case 0xE4:
                if (lock_ & kSpbLockDown) std::fill(spb_.begin(), spb_.end(), std::uint8_t{0});
                chip.BeginBusy(s, tSpbEraseUs);
                break;
            case 0x72:
                if (addr == kConfig2Addr && !in.empty()) cr2_ = in[0];
                chip.BeginBusy(s, tRegUs);
                break;
            default:
                break;  // 0x98: the volatile block locks are not modelled
        }
    }

    bool Protected(const SpiNorFlash&, std::uint32_t address, std::uint32_t length) const override {
        if (sec_ & kWpsel) {
            for (std::uint32_t a = address; a < address + length; a += k4k) {
                const int n = SectorOf(a);
                if (n >= 0 && spb_[static_cast<std::size_t>(n)] != 0) return true;
            }
            return false;
        }
        const int bp = (sr_ >> 2) & 0x0F;
        if (bp == 0) return false;
        // The top 64 KB << (bp - 1) are protected (the whole array from 0xF on).
        const std::uint64_t top = bp >= 0x0F ? part_.size : std::min<std::uint64_t>(part_.size, std::uint64_t{k64k} << (bp - 1));
        return address + length > part_.size - top;
    }

    void PowerOnReset() override { otpMode_ = false; }

    // What tests look at.
    std::uint8_t sr_ = 0, cr_ = 0, cr2_ = 0xFF, sec_ = 0;
    std::uint16_t lock_ = 0xFFFF;
    std::uint32_t fastBoot_ = 0xFFFFFFFF;
    std::uint64_t password_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> spb_;

    std::vector<std::uint8_t> otp_;

private:
    static std::uint64_t Value(std::span<const std::uint8_t> in) {
        std::uint64_t v = ~std::uint64_t{0};
        for (std::size_t i = 0; i < in.size() && i < 8; ++i) {
            v &= ~(std::uint64_t{0xFF} << (8 * i));
            v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
        }
        return v;
    }
    std::size_t SectorCount() const { return 32 + (part_.size / k64k - 2); }
    // Sixteen 4 KB sectors in the first and in the last 64 KB, 64 KB sectors between.
    int SectorOf(std::uint32_t a) const {
        if (spb_.empty() || a >= part_.size) return -1;
        if (a < k64k) return static_cast<int>(a / k4k);
        if (a >= part_.size - k64k) return static_cast<int>(16 + (part_.size / k64k - 2) + (a - (part_.size - k64k)) / k4k);
        return static_cast<int>(16 + (a - k64k) / k64k);
    }

    Part part_;
    bool otpMode_ = false;
};

constexpr auto kFactories = ExtensionFactories<Mx25Ext, kParts>();

SpiNorRow RowOf(const Part& p, std::size_t index) {
    SpiNorRow r;
    r.size = p.size;
    r.jedec = {0xC2, p.type, p.capacity};
    r.deviceId = p.capacity;
    r.page = p.page;
    r.statusRegs = 1;
    r.qpi = true;
    r.qpiEnter = 0x35;
    r.qpiExit = 0xF5;
    r.qpiDummyClocks = 6;
    r.addr4 = p.addr4;
    r.sr2Default = p.qeFixed ? 0x02 : 0x00;  // the generic chip's quad enable follows QE
    r.securityRegs = 0;
    if (p.lowVolt) {
        r.vccMinMv = 1650;
        r.vccMaxMv = 2000;
        r.vccDamageMv = 2500;
    }
    // Chip erase about a quarter second a 64 KB block.
    r.tChipUs = std::max<std::uint32_t>(p.size / k64k, 2) * 250000;
    r.extension = kFactories[index];
    return r;
}

const bool kRegistered = [] {
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        const SpiNorRow row = RowOf(kParts[i], i);
        RegisterChipModel(kParts[i].name, [row] { return MakeSpiNor(row); });
    }
    return true;
}();

}  // namespace

const Mx25View* ViewMx25(SpiNorFlash& chip) {
    static Mx25View view;
    auto* e = dynamic_cast<Mx25Ext*>(chip.Extension());
    if (!e) return nullptr;
    view = {&e->sr_, &e->cr_, &e->cr2_, &e->sec_, &e->lock_, &e->fastBoot_, &e->password_, &e->spb_, &e->otp_};
    return &view;
}

}  // namespace fennick::sim
