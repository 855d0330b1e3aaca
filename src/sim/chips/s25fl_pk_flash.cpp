// S25FL-A/D/P, S25FL-K and S25FL-L serial flash in the simulator's socket:
// generic SPI NOR rows (one status register on the A/D parts, status and
// configuration on the P and K parts; the K parts' three security
// registers). The L parts add configuration registers 2 and 3 (0x15, 0x33),
// one 0x01 that writes SR1, CR1, CR2 and CR3 in that order, the protection
// register IRP (0x2B / 0x2F), the password (0xE7 / 0xE8), the data-learning
// pattern (0x41 / 0x43) and four secure regions of 256 bytes at
// 0x000-0x3FF (0x48 read after one dummy byte, 0x42 program, 0x44 erase),
// each shut for good by its lock bit LB0-LB3 in CR1.
#include "sim/chips/s25fl_pk_flash.h"

#include <algorithm>
#include <array>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

constexpr std::uint32_t kSecureSize = 1024, kRegionSize = 256;
constexpr std::uint8_t kCr1Locks = 0x3C;  // LB3..LB0: one-time
constexpr std::uint8_t kCr1Srp1 = 0x01;
constexpr std::uint32_t kRegWriteUs = 2000;

class S25FLLRegs : public SpiNorExtension {
public:
    S25FLLRegs() { secure_.fill(0xFF); }

    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        using D = SpiNorCmd::Data;
        switch (cmd) {
            case 0x15: case 0x33: case 0x2B: case 0xE7: case 0x41:
                return SpiNorCmd{0, 0, D::Out, 1, false};
            case 0x01: case 0x2F: case 0xE8: case 0x43:
                return SpiNorCmd{0, 0, D::In, 1, false};
            case 0x48:
                return SpiNorCmd{3, 8, D::Out, 1, false};
            case 0x42:
                return SpiNorCmd{3, 0, D::In, 1, false};
            case 0x44:
                return SpiNorCmd{3, 0, D::None, 1, false};
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash&, SocketPins&, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t i) override {
        switch (cmd) {
            case 0x15: return cr2_;
            case 0x33: return cr3_;
            case 0x2B: return i < 2 ? static_cast<std::uint8_t>(irp_ >> (8 * i)) : 0xFF;
            case 0xE7: return i < 8 ? static_cast<std::uint8_t>(pwd_ >> (8 * i)) : 0xFF;
            case 0x41: return dlp_;
            case 0x48: return secure_[(addr + i) % kSecureSize];
            default: return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        if (cmd != 0x44 && in.empty()) return;
        chip.SetWriteEnabled(false);
        const std::uint8_t cr1 = chip.Status(1);
        switch (cmd) {
            case 0x01:
                if (cr1 & kCr1Srp1) return;  // status and configuration locked until power-down
                chip.SetStatus(0, static_cast<std::uint8_t>(in[0] & 0xFC));
                if (in.size() > 1)
                    chip.SetStatus(1, static_cast<std::uint8_t>((in[1] & ~kCr1Locks) | ((cr1 | in[1]) & kCr1Locks)));
                if (in.size() > 2) cr2_ = in[2];
                if (in.size() > 3) cr3_ = in[3];
                break;
            case 0x2F:  // one-time: bits only clear
                for (std::size_t i = 0; i < std::min<std::size_t>(in.size(), 2); ++i)
                    irp_ &= static_cast<std::uint16_t>(~(std::uint16_t{static_cast<std::uint8_t>(~in[i])} << (8 * i)));
                break;
            case 0xE8:
                for (std::size_t i = 0; i < std::min<std::size_t>(in.size(), 8); ++i)
                    pwd_ &= ~(std::uint64_t{static_cast<std::uint8_t>(~in[i])} << (8 * i));
                break;
            case 0x43:  // programmed once from the factory value
                if (dlpWritten_) return;
                dlp_ = in[0];
                dlpWritten_ = true;
                break;
            case 0x42: {
                const std::uint32_t region = (addr / kRegionSize) % 4;
                if (Locked(cr1, region)) return;
                const std::uint32_t base = region * kRegionSize;
                for (std::size_t i = 0; i < in.size(); ++i)
                    secure_[base + ((addr + static_cast<std::uint32_t>(i)) % kRegionSize)] &= in[i];
                chip.BeginBusy(s, chip.Row().tPageUs);
                return;
            }
            case 0x44: {
                const std::uint32_t region = (addr / kRegionSize) % 4;
                if (Locked(cr1, region)) return;
                std::fill_n(secure_.begin() + region * kRegionSize, kRegionSize, 0xFF);
                chip.BeginBusy(s, chip.Row().tSector4kUs);
                return;
            }
            default:
                return;
        }
        chip.BeginBusy(s, kRegWriteUs);
    }

    std::array<std::uint8_t, kSecureSize>& Secure() { return secure_; }
    std::uint8_t Cr2() const { return cr2_; }
    std::uint8_t Cr3() const { return cr3_; }
    std::uint16_t Irp() const { return irp_; }
    std::uint8_t DataLearn() const { return dlp_; }

private:
    static bool Locked(std::uint8_t cr1, std::uint32_t region) { return (cr1 >> (2 + region)) & 1; }

    std::array<std::uint8_t, kSecureSize> secure_{};
    std::uint8_t cr2_ = 0x60, cr3_ = 0x78, dlp_ = 0x00;
    bool dlpWritten_ = false;
    std::uint16_t irp_ = 0xFFFF;
    std::uint64_t pwd_ = ~std::uint64_t{0};
};

std::unique_ptr<SpiNorExtension> LRegs() { return std::make_unique<S25FLLRegs>(); }

struct LPart {
    const char* name;
    std::uint32_t size;
    std::uint8_t capacity;
};
// Identifiers 01h 60h 17h..19h from the data sheet; 256-byte pages, 2.7-3.6 V.
constexpr LPart kLParts[] = {
    {"S25FL064L", 8 * M, 0x17}, {"S25FL128L", 16 * M, 0x18}, {"S25FL256L", 32 * M, 0x19},
};

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t maker, type, capacity;  // maker 0: no JEDEC identifier
    std::uint8_t id90;
    int statusRegs;
    int securityRegs;
};
// clang-format off
constexpr Part kParts[] = {
    {"S25FL001D", 128 * K, 0, 0, 0, 0x10, 1, 0}, {"S25FL002D", 256 * K, 0, 0, 0, 0x11, 1, 0},
    {"S25FL004D", 512 * K, 0, 0, 0, 0x12, 1, 0}, {"S25FL004A", 512 * K, 0x01, 0x02, 0x12, 0x12, 1, 0},
    {"S25FL008A", 1 * M, 0x01, 0x02, 0x13, 0x13, 1, 0}, {"S25FL016A", 2 * M, 0x01, 0x02, 0x14, 0x14, 1, 0},
    {"S25FL032A", 4 * M, 0x01, 0x02, 0x15, 0x15, 1, 0}, {"S25FL064A", 8 * M, 0x01, 0x02, 0x16, 0x16, 1, 0},
    {"S25FL032P", 4 * M, 0x01, 0x02, 0x15, 0x15, 2, 0}, {"S25FL064P", 8 * M, 0x01, 0x02, 0x16, 0x16, 2, 0},
    {"S25FL129P", 16 * M, 0x01, 0x20, 0x18, 0x17, 2, 0}, {"S25FL128P", 16 * M, 0x01, 0x20, 0x18, 0x17, 1, 0},
    {"S25FL004K", 512 * K, 0xEF, 0x40, 0x13, 0x12, 2, 3}, {"S25FL008K", 1 * M, 0xEF, 0x40, 0x14, 0x13, 2, 3},
    {"S25FL016K", 2 * M, 0xEF, 0x40, 0x15, 0x14, 2, 3}, {"S25FL032K", 4 * M, 0xEF, 0x40, 0x16, 0x15, 2, 3},
    {"S25FL064K", 8 * M, 0xEF, 0x40, 0x17, 0x16, 2, 3}, {"S25FL128K", 16 * M, 0xEF, 0x40, 0x18, 0x17, 2, 3},
    {"S25FL116K", 2 * M, 0x01, 0x40, 0x15, 0x14, 2, 3}, {"S25FL132K", 4 * M, 0x01, 0x40, 0x16, 0x15, 2, 3},
    {"S25FL164K", 8 * M, 0x01, 0x40, 0x17, 0x16, 2, 3},
};
// clang-format on

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {p.maker ? p.maker : std::uint8_t{0xFF}, p.type, p.capacity};
        r.deviceId = p.id90;
        r.statusRegs = p.statusRegs;
        r.dual = false;
        r.quad = p.statusRegs > 1;
        r.qpi = false;
        r.securityRegs = p.securityRegs;
        r.tChipUs = 500000 + p.size / M * 500000;  // typical chip erase: about half a second a megabyte
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    for (const LPart& p : kLParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0x01, 0x60, p.capacity};
        r.deviceId = static_cast<std::uint8_t>(p.capacity - 1);
        r.statusRegs = 2;
        r.dual = false;
        r.quad = true;
        r.qpi = false;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tPageUs = 450;
        r.tChipUs = 500000 + p.size / M * 500000;
        r.extension = LRegs;
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

S25FLLRegs* LRegsOf(ChipModel& chip) {
    auto* nor = dynamic_cast<SpiNorFlash*>(&chip);
    return nor ? dynamic_cast<S25FLLRegs*>(nor->Extension()) : nullptr;
}

}  // namespace

std::span<std::uint8_t> S25FLLSecureRegion(ChipModel& chip) {
    auto* r = LRegsOf(chip);
    return r ? std::span<std::uint8_t>(r->Secure()) : std::span<std::uint8_t>();
}

int S25FLLRegister(ChipModel& chip, int which) {
    auto* r = LRegsOf(chip);
    if (!r) return -1;
    switch (which) {
        case 2: return r->Cr2();
        case 3: return r->Cr3();
        case 4: return r->Irp();
        case 5: return r->DataLearn();
        default: return -1;
    }
}

}  // namespace fennick::sim
