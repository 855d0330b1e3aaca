// Byte-alterable SPI memories in the simulator's socket: EEPROMs that write
// within a page and are busy for the write time, and FRAM that writes at once
// and runs on across the whole array. Cells are overwritten (no erase); the
// status register's block-protect bits BP1:BP0 guard the upper quarter, half
// or all of the array against writes. One-byte parts take address bit 8 in
// bit 3 of the read and write instruction. The M95 parts with an
// identification page read and write it with 0x83/0x82; the same
// instructions with address bit 10 set read the lock status (bit 0) and lock
// the page (a data byte with bit 1 set). The one-byte part selects the lock
// with address bit 8, in bit 3 of the instruction as for its array: 0x8B
// reads the status and 0x8A locks, the address byte is not looked at. A
// locked page takes no more writes.
#include <utility>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024;

struct Part {
    const char* prefix;
    std::uint32_t size;
    int addrBytes;
    std::uint32_t page;
    std::uint8_t srWritable;  // bits the status write changes
    std::uint8_t srFixed;     // bits that always read as ones
    bool fram;
    bool idPage;
    int vccMinMv, vccMaxMv;
    std::array<std::uint8_t, 4> id;  // 0x9F (FRAM only)
};

constexpr std::uint8_t kM95Small = 0x0C, kSrwd = 0x8C, kWpen = 0x8C;
// clang-format off
constexpr Part kParts[] = {
    {"CAT25C01", 128, 1, 16, 0xEC, 0, false, false, 1800, 5500, {}},
    {"CAT25C02", 256, 1, 16, 0xEC, 0, false, false, 1800, 5500, {}},
    {"CAT25C04", 512, 1, 16, 0xEC, 0, false, false, 1800, 5500, {}},
    {"CAT25C08", 1 * K, 2, 32, 0xEC, 0, false, false, 1800, 5500, {}},
    {"CAT25C16", 2 * K, 2, 32, 0xEC, 0, false, false, 1800, 5500, {}},
    {"CAT25C32", 4 * K, 2, 64, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25C64", 8 * K, 2, 64, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25C128", 16 * K, 2, 64, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25C256", 32 * K, 2, 64, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25010", 128, 1, 16, 0x0C, 0xF0, false, false, 1800, 5500, {}},
    {"CAT25020", 256, 1, 16, 0x0C, 0xF0, false, false, 1800, 5500, {}},
    {"CAT25040", 512, 1, 16, 0x0C, 0xF0, false, false, 1800, 5500, {}},
    {"CAT25080", 1 * K, 2, 32, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25160", 2 * K, 2, 32, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25320", 4 * K, 2, 32, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25640", 8 * K, 2, 64, 0x8C, 0, false, false, 1800, 5500, {}},
    {"CAT25128", 16 * K, 2, 64, 0xDC, 0, false, false, 1800, 5500, {}},
    {"CAT25256", 32 * K, 2, 64, 0xDC, 0, false, false, 1800, 5500, {}},
    {"M95010", 128, 1, 16, kM95Small, 0xF0, false, false, 1800, 5500, {}},
    {"M95020", 256, 1, 16, kM95Small, 0xF0, false, false, 1800, 5500, {}},
    {"M95040-DF", 512, 1, 16, kM95Small, 0xF0, false, true, 1700, 5500, {}},
    {"M95040", 512, 1, 16, kM95Small, 0xF0, false, false, 1800, 5500, {}},
    {"M95080-DF", 1 * K, 2, 32, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95080", 1 * K, 2, 32, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95160-DF", 2 * K, 2, 32, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95160", 2 * K, 2, 32, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95320-DF", 4 * K, 2, 32, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95320", 4 * K, 2, 32, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95640-DF", 8 * K, 2, 32, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95640", 8 * K, 2, 32, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95128-DF", 16 * K, 2, 64, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95128", 16 * K, 2, 64, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95256-DF", 32 * K, 2, 64, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95256", 32 * K, 2, 64, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95512-DF", 64 * K, 2, 128, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95512", 64 * K, 2, 128, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95M01-DF", 128 * K, 3, 256, kSrwd, 0, false, true, 1700, 5500, {}},
    {"M95M01", 128 * K, 3, 256, kSrwd, 0, false, false, 1800, 5500, {}},
    {"M95M02", 256 * K, 3, 256, kSrwd, 0, false, true, 1800, 5500, {}},
    {"M95M04", 512 * K, 3, 512, kSrwd, 0, false, true, 1800, 5500, {}},
    {"X25040", 512, 1, 4, 0x0C, 0, false, false, 4500, 5500, {}},
    {"X25160", 2 * K, 2, 32, 0x8C, 0, false, false, 4500, 5500, {}},
    {"AT25040", 512, 1, 8, 0x8C, 0, false, false, 1800, 5500, {}},
    {"MB85RS4MT", 512 * K, 3, 512, kWpen, 0, true, false, 1800, 3600, {0x04, 0x7F, 0x49, 0x03}},
};
// clang-format on

constexpr std::uint8_t kWel = 0x02, kWip = 0x01;
constexpr std::uint32_t kWriteUs = 4000;
constexpr std::uint32_t kLockAddr = 0x400;
constexpr std::uint8_t kReadLockA8 = 0x8B, kLockA8 = 0x8A;  // 0x83 and 0x82 with A8 set
constexpr std::uint8_t kLockBit = 0x02;                     // of the Lock ID data byte

class SpiEeprom : public SpiNorExtension {
public:
    explicit SpiEeprom(const Part& p) : p_(p), id_(p.idPage ? p.page : 0, 0xFF) {}

    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        using D = SpiNorCmd::Data;
        const bool bit8 = p_.addrBytes == 1;
        switch (cmd) {
            case 0x05:
                return SpiNorCmd{0, 0, D::Out, 1, true};
            case 0x01:
                return SpiNorCmd{0, 0, D::In, 1, false};
            case 0x03:
                return SpiNorCmd{p_.addrBytes, 0, D::Out, 1, false};
            case 0x02:
                return SpiNorCmd{p_.addrBytes, 0, D::In, 1, false};
            case 0x0B:
            case 0x0A:
                if (!bit8) return SpiNorCmd{};
                return SpiNorCmd{1, 0, cmd == 0x0B ? D::Out : D::In, 1, false};
            case 0x83:
            case 0x82:
                if (!p_.idPage) return SpiNorCmd{};
                return SpiNorCmd{p_.addrBytes, 0, cmd == 0x83 ? D::Out : D::In, 1, false};
            case kReadLockA8:
            case kLockA8:
                if (!p_.idPage || !bit8) return SpiNorCmd{};
                return SpiNorCmd{1, 0, cmd == kReadLockA8 ? D::Out : D::In, 1, false};
            case 0x9F:
                return SpiNorCmd{0, 0, D::Out, 1, false};
            case 0x06:
            case 0x04:
                return std::nullopt;
            default:
                return SpiNorCmd{};  // no erase or other flash command: ignored
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t i) override {
        switch (cmd) {
            case 0x05:
                return static_cast<std::uint8_t>(sr_ | p_.srFixed | (chip.WriteEnabled() ? kWel : 0) |
                                                 (chip.IsBusy(s) ? kWip : 0));
            case 0x03:
            case 0x0B: {
                const std::uint32_t a = (Base(cmd, addr) + i) % p_.size;
                std::uint8_t v = chip.Array()[a];
                const auto& f = s.SocketFaults();
                if (f.stuckBitMask && a == f.stuckBitAddr % p_.size) v |= f.stuckBitMask;
                return v;
            }
            case 0x83:
                if (LockSelected(cmd, addr)) return locked_ ? 1 : 0;
                return id_[(addr + i) % id_.size()];
            case kReadLockA8:
                return locked_ ? 1 : 0;
            case 0x9F: {
                if (!p_.fram || i >= 4) return 0xFF;
                const std::uint8_t v = p_.id[i];
                return i == 3 && s.SocketFaults().wrongId ? static_cast<std::uint8_t>(v ^ 0xFF) : v;
            }
            default:
                return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (cmd == 0x03 || cmd == 0x0B || cmd == 0x83 || cmd == kReadLockA8 || cmd == 0x05 || cmd == 0x9F) return;
        if (chip.IsBusy(s)) return;
        const bool enabled = chip.WriteEnabled();
        if (cmd == 0x01 || cmd == 0x02 || cmd == 0x0A || cmd == 0x82 || cmd == kLockA8) chip.SetWriteEnabled(false);
        if (!enabled || in.empty()) return;
        switch (cmd) {
            case 0x01:
                sr_ = static_cast<std::uint8_t>((sr_ & ~p_.srWritable) | (in[0] & p_.srWritable));
                break;
            case 0x02:
            case 0x0A:
                Write(chip, Base(cmd, addr), in);
                break;
            case 0x82:
            case kLockA8:
                if (LockSelected(cmd, addr)) {
                    if (locked_ || !(in[0] & kLockBit)) return;
                    locked_ = true;
                } else {
                    if (locked_) return;
                    for (std::size_t k = 0; k < in.size(); ++k) id_[(addr + k) % id_.size()] = in[k];
                }
                break;
            default:
                return;
        }
        if (!p_.fram) chip.BeginBusy(s, kWriteUs);
    }

    bool Protected(const SpiNorFlash&, std::uint32_t address, std::uint32_t length) const override {
        return ProtectedCell(address) || ProtectedCell(address + length - 1);
    }

private:
    // The lock rather than the page: A10 of the longer addresses, A8 (the
    // instruction's bit 3) of the one-byte part.
    bool LockSelected(std::uint8_t cmd, std::uint32_t addr) const {
        return p_.addrBytes == 1 ? (cmd & 0x08) != 0 : (addr & kLockAddr) != 0;
    }
    std::uint32_t Base(std::uint8_t cmd, std::uint32_t addr) const {
        return p_.addrBytes == 1 && (cmd & 0x08) ? (addr & 0xFF) | 0x100 : addr;
    }
    // BP1:BP0 = 1, 2, 3: the upper quarter, half, or all of the array.
    bool ProtectedCell(std::uint32_t a) const {
        const int bp = (sr_ >> 2) & 3;
        if (bp == 0) return false;
        const std::uint32_t from = bp == 3 ? 0 : p_.size - (p_.size >> (3 - bp));
        return a % p_.size >= from;
    }
    void Write(SpiNorFlash& chip, std::uint32_t start, std::span<const std::uint8_t> in) {
        auto& a = chip.Array();
        const std::uint32_t pageBase = start - start % p_.page;
        for (std::size_t k = 0; k < in.size(); ++k) {
            // EEPROM cells wrap inside the page; FRAM runs on.
            const std::uint32_t cell = p_.fram ? (start + static_cast<std::uint32_t>(k)) % p_.size
                                               : pageBase + (start % p_.page + static_cast<std::uint32_t>(k)) % p_.page;
            if (!ProtectedCell(cell)) a[cell] = in[k];
        }
    }

    Part p_;
    std::uint8_t sr_ = 0;
    bool locked_ = false;
    std::vector<std::uint8_t> id_;
};

template <std::size_t I>
std::unique_ptr<SpiNorExtension> MakeExtension() {
    return std::make_unique<SpiEeprom>(kParts[I]);
}

template <std::size_t... I>
void RegisterAll(std::index_sequence<I...>) {
    (
        [] {
            const Part& p = kParts[I];
            SpiNorRow r;
            r.size = p.size;
            r.page = p.page;
            r.vccMinMv = p.vccMinMv;
            r.vccMaxMv = p.vccMaxMv;
            r.vccDamageMv = 7000;
            r.statusRegs = 1;
            r.dual = r.quad = r.qpi = false;
            r.securityRegs = 0;
            r.extension = MakeExtension<I>;
            RegisterChipModel(p.prefix, [r] { return MakeSpiNor(r); });
        }(),
        ...);
}

const bool kRegistered = [] {
    RegisterAll(std::make_index_sequence<std::size(kParts)>{});
    return true;
}();

}  // namespace
}  // namespace fennick::sim
