// S25HS/S25HL quad flash and S26HS/S26HL flash in SPI mode in the simulator's
// socket: the generic SPI NOR chip with the register address space that read
// any register (0x65) and write any register (0x71) reach, the 1,024-byte
// secure silicon region (0x4B read, 0x42 program, its first 32 bytes set at
// the factory), the status register kept as a non-volatile and a volatile
// copy, and QPI entered and left through configuration register 2.
//
// The registers are the any-register space (any_register_space.h).
#include "sim/chips/s25hs_flash.h"

#include <array>

#include "sim/chips/any_register_space.h"
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;
constexpr std::uint32_t kVolatile = 0x800000;
constexpr std::uint32_t kStr = 0x00, kCfr2 = 0x03;
constexpr std::uint8_t kQpiBit = 0x40;
constexpr std::uint32_t kOtpSize = 1024, kOtpFactory = 32, kOtpPage = 512;
constexpr std::uint32_t kRegWriteUs = 2000;

struct Defaults {
    std::uint8_t cfr1, cfr2, cfr3, cfr4;
};

class S25HSRegs : public SpiNorExtension, public RegisterSpaceHolder {
public:
    explicit S25HSRegs(const Defaults& d)
        : regs_({{0x00, 0x00}, {0x02, d.cfr1}, {0x03, d.cfr2}, {0x04, d.cfr3}, {0x05, d.cfr4}, {0x10, 0x00}}) {
        otp_.fill(0xFF);
        for (std::uint32_t i = 0; i < kOtpFactory; ++i) otp_[i] = static_cast<std::uint8_t>(0xA0 + i);  // factory
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        chip_ = &chip;
        switch (cmd) {
            case 0x65:
                return SpiNorCmd{-1, 8, SpiNorCmd::Data::Out, 0, false};
            case 0x71:
            case 0x42:
                return SpiNorCmd{-1, 0, SpiNorCmd::Data::In, 0, false};
            case 0x01:
                return SpiNorCmd{0, 0, SpiNorCmd::Data::In, 0, false};
            case 0x4B:
                return SpiNorCmd{-1, 8, SpiNorCmd::Data::Out, 0, false};
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins&, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t index) override {
        if (cmd == 0x4B) return otp_[(addr + index) % kOtpSize];
        const std::uint32_t a = addr + index;
        if (a == kStr || a == kVolatile + kStr) return static_cast<std::uint8_t>(chip.Status(0) & 0xFC);
        return regs_.Read(a);
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (in.empty() || !chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        if (cmd == 0x42) {
            // Programming wraps inside the region's page and cannot touch the factory bytes.
            const std::uint32_t page = addr & ~(kOtpPage - 1) & (kOtpSize - 1);
            for (std::size_t i = 0; i < in.size(); ++i) {
                const std::uint32_t at = page + ((addr + static_cast<std::uint32_t>(i)) & (kOtpPage - 1));
                if (at >= kOtpFactory) otp_[at] &= in[i];
            }
            chip.BeginBusy(s, chip.Row().tPageUs);
            return;
        }
        if (cmd == 0x01) {
            WriteReg(chip, kStr, in[0]);
        } else {
            WriteReg(chip, addr, in[0]);
            if (addr >= kVolatile) return;  // volatile copies change at once
        }
        chip.BeginBusy(s, kRegWriteUs);
    }

    void PowerOnReset() override {
        regs_.PowerOn();
        if (!chip_) return;
        chip_->SetStatus(0, regs_.Nv(kStr));
        chip_->SetQpi((regs_.Nv(kCfr2) & kQpiBit) != 0);
    }

    // What tests look at and set.
    AnyRegisterSpace& Space() override { return regs_; }
    std::span<std::uint8_t> SecureSilicon() override { return otp_; }

private:
    void WriteReg(SpiNorFlash& chip, std::uint32_t a, std::uint8_t value) {
        const bool isVolatile = a >= kVolatile;
        const std::uint32_t reg = a & ~kVolatile;
        if (reg == kStr) {
            const auto kept = static_cast<std::uint8_t>(value & 0x9C);
            if (!isVolatile) regs_.SetNv(kStr, kept);
            chip.SetStatus(0, kept);
            return;
        }
        if (!regs_.Write(a, value)) return;  // no such register
        if (reg == kCfr2) chip.SetQpi((regs_.Read(kVolatile + kCfr2) & kQpiBit) != 0);
    }

    SpiNorFlash* chip_ = nullptr;
    AnyRegisterSpace regs_;
    std::array<std::uint8_t, kOtpSize> otp_{};
};

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    bool lowVolt;
    bool quadFamily;  // the S25HS/S25HL defaults; else the S26HS/S26HL ones
};
// clang-format off
constexpr Part kParts[] = {
    {"S25HS256T", 32 * M, 0x2B, 0x19, true, true},  {"S25HS512T", 64 * M, 0x2B, 0x1A, true, true},
    {"S25HS01GT", 128 * M, 0x2B, 0x1B, true, true}, {"S25HL256T", 32 * M, 0x2A, 0x19, false, true},
    {"S25HL512T", 64 * M, 0x2A, 0x1A, false, true}, {"S25HL01GT", 128 * M, 0x2A, 0x1B, false, true},
    {"S26HS256TxxBxx01x(SPI)", 32 * M, 0x7B, 0x19, true, false},
    {"S26HS512TxxBxx01x(SPI)", 64 * M, 0x7B, 0x1A, true, false},
    {"S26HS01GTxxBxx01x(SPI)", 128 * M, 0x7B, 0x1B, true, false},
    {"S26HL256TxxBxx01x(SPI)", 32 * M, 0x6A, 0x19, false, false},
    {"S26HL512TxxBxx01x(SPI)", 64 * M, 0x6A, 0x1A, false, false},
    {"S26HL01GTxxBxx01x(SPI)", 128 * M, 0x6A, 0x1B, false, false},
};
// clang-format on

std::unique_ptr<SpiNorExtension> QuadRegs() { return std::make_unique<S25HSRegs>(Defaults{0x00, 0x08, 0x00, 0x08}); }
std::unique_ptr<SpiNorExtension> SpiModeRegs() {
    return std::make_unique<S25HSRegs>(Defaults{0x00, 0x08, 0x08, 0xA8});
}

SpiNorRow RowOf(const Part& p) {
    SpiNorRow r;
    r.size = p.size;
    r.jedec = {0x34, p.type, p.capacity};
    r.page = 512;
    r.package = SpiNorPackage::Soic16;
    if (p.lowVolt) {
        r.vccMinMv = 1700;
        r.vccMaxMv = 2000;
        r.vccDamageMv = 2500;
    }
    r.statusRegs = 1;
    r.dual = false;
    r.quad = false;
    r.qpi = p.quadFamily;
    r.qpiEnter = 0;  // QPI is entered through CFR2V only
    r.qpiExit = 0;
    r.qpiDummyClocks = 10;
    r.addr4 = true;
    r.securityRegs = 0;
    r.tPageUs = 340;
    r.tChipUs = 30000000;
    r.extension = p.quadFamily ? QuadRegs : SpiModeRegs;
    return r;
}

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        const SpiNorRow row = RowOf(p);
        RegisterChipModel(p.name, [row] { return MakeSpiNor(row); });
    }
    return true;
}();

S25HSRegs* RegsOf(ChipModel& chip) {
    auto* nor = dynamic_cast<SpiNorFlash*>(&chip);
    return nor ? dynamic_cast<S25HSRegs*>(nor->Extension()) : nullptr;
}

}  // namespace

int S25HSRegister(ChipModel& chip, std::uint32_t addr) { return HeldRegister(RegsOf(chip), addr); }

bool SetS25HSRegister(ChipModel& chip, std::uint32_t addr, std::uint8_t value) {
    return SetHeldRegister(RegsOf(chip), addr, value);
}

std::span<std::uint8_t> S25HSSecureSilicon(ChipModel& chip) { return HeldSecureSilicon(RegsOf(chip)); }

}  // namespace fennick::sim
