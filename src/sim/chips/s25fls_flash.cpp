// S25FL-S serial flash in the simulator's socket: the generic SPI NOR chip
// with the family's own registers and protection. 0x9F answers the
// identifier followed by the CFI parameter table (512 bytes; 0x2A the
// program buffer as a power of two, 0x2C the number of erase regions: 1 for
// the uniform 256 KB sectors, 2 for 4 KB parameter sectors beside 64 KB
// ones). Status register 2 (0x07), configuration register 1 (0x35), one 0x01
// that writes SR1, CR1 and, on the 127S, SR2; CR1 bits TBPARM, BPNV and
// TBPROT are one-time. The bank register (0x17 write, 0x16 read) gives the
// top address byte of 3-byte commands. AutoBoot (0x14 / 0x15), the
// advanced-sector-protection register (0x2B / 0x2F), the password
// (0xE7 / 0xE8) and the data-learning pattern (0x41 / 0x43) keep their
// values; the one-time ones only clear bits. One persistent protection bit a
// sector (0xE2 read, 00h protected; 0xE3 sets it, 0xE4 clears them all), the
// sectors as the CFI table and TBPARM lay them out; a protected sector
// refuses programs and erases. The 1,024-byte OTP region (0x4B read after
// eight clocks, 0x42 program) has its first 32 bytes set at the factory.
// The block-protect bits of SR1 count from the top, or from the bottom with
// TBPROT.
#include "sim/chips/s25fls_flash.h"

#include <algorithm>
#include <array>
#include <set>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024, K = 1024;
constexpr std::uint32_t kOtpSize = 1024, kOtpFactory = 32;
constexpr std::uint8_t kCr1Quad = 0x02, kCr1Tbparm = 0x04, kCr1Tbprot = 0x20, kCr1OneTime = 0x2C;
constexpr std::uint32_t kRegWriteUs = 2000, kPpbUs = 500;

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    std::uint32_t page;
    std::uint32_t params;  // 4 KB parameter sectors of the hybrid layout (0: uniform only)
    bool sr2;              // a writable status register 2
};
// Identifiers and layouts from the data sheets.
constexpr Part kParts[] = {
    {"S25FL127S", 16 * M, 0x20, 0x18, 512, 16, true},
    {"S25FL128S", 16 * M, 0x20, 0x18, 256, 32, false},
    {"S25FL256S", 32 * M, 0x02, 0x19, 256, 32, false},
    {"S25FL512S", 64 * M, 0x02, 0x20, 512, 0, false},
};

int Log2(std::uint32_t v) {
    int n = 0;
    while ((1u << (n + 1)) <= v) ++n;
    return n;
}

class S25FLSRegs : public SpiNorExtension {
public:
    explicit S25FLSRegs(const Part& p) : part_(p) {
        cfi_.fill(0xFF);
        cfi_[0] = 0x01;
        cfi_[1] = p.type;
        cfi_[2] = p.capacity;
        cfi_[3] = 0x4D;
        cfi_[0x10] = 'Q';
        cfi_[0x11] = 'R';
        cfi_[0x12] = 'Y';
        cfi_[0x27] = static_cast<std::uint8_t>(Log2(p.size));
        cfi_[0x2A] = static_cast<std::uint8_t>(Log2(p.page));
        cfi_[0x2B] = 0x00;
        cfi_[0x2C] = p.params ? 2 : 1;
        otp_.fill(0xFF);
        for (std::uint32_t i = 0; i < kOtpFactory; ++i) otp_[i] = static_cast<std::uint8_t>(0xC3 ^ i);
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        chip_ = &chip;
        using D = SpiNorCmd::Data;
        switch (cmd) {
            case 0x9F: case 0x07: case 0x35: case 0x16: case 0x14: case 0x2B: case 0xE7: case 0x41:
                return SpiNorCmd{0, 0, D::Out, 1, false};
            case 0x01: case 0x17: case 0x15: case 0x2F: case 0xE8: case 0x43:
                return SpiNorCmd{0, 0, D::In, 1, false};
            case 0xE2:
                return SpiNorCmd{4, 0, D::Out, 1, false};
            case 0xE3:
                return SpiNorCmd{4, 0, D::None, 1, false};
            case 0xE4:
                return SpiNorCmd{0, 0, D::None, 1, false};
            case 0x4B:
                return SpiNorCmd{3, 8, D::Out, 1, false};
            case 0x42:
                return SpiNorCmd{3, 0, D::In, 1, false};
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t i) override {
        switch (cmd) {
            case 0x9F: {
                std::uint8_t v = cfi_[i % cfi_.size()];
                if (i == 2 && s.SocketFaults().wrongId) v ^= 0xFF;
                return v;
            }
            case 0x07: return static_cast<std::uint8_t>(sr2_ | (chip.IsBusy(s) ? 0x01 : 0));
            case 0x35: return cr1_;
            case 0x16: return chip.ExtAddress();
            case 0x14: return Byte(autoBoot_, i, 4);
            case 0x2B: return Byte(asp_, i, 2);
            case 0xE7: return Byte(pwd_, i, 8);
            case 0x41: return dlp_;
            case 0xE2: return ppb_.count(SectorStart(addr)) ? 0x00 : 0xFF;
            case 0x4B: return otp_[(addr + i) % kOtpSize];
            default: return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        switch (cmd) {
            case 0x9F: case 0x07: case 0x35: case 0x16: case 0x14: case 0x2B: case 0xE7: case 0x41: case 0xE2:
            case 0x4B:
                return;
            default:
                break;
        }
        if (!chip.WriteEnabled() && cmd != 0x17) return;
        if (cmd != 0xE3 && cmd != 0xE4 && in.empty()) return;
        if (cmd != 0x17) chip.SetWriteEnabled(false);
        std::uint64_t us = kRegWriteUs;
        switch (cmd) {
            case 0x01:
                chip.SetStatus(0, static_cast<std::uint8_t>((chip.Status(0) & 0x03) | (in[0] & 0x9C)));
                if (in.size() > 1) {
                    cr1_ = static_cast<std::uint8_t>((in[1] & ~kCr1OneTime) | ((cr1_ | in[1]) & kCr1OneTime));
                    chip.SetStatus(1, static_cast<std::uint8_t>(cr1_ & kCr1Quad));
                }
                if (in.size() > 2 && part_.sr2) sr2_ = static_cast<std::uint8_t>(in[2] & 0xE0);
                break;
            case 0x17:
                chip.SetExtAddress(static_cast<std::uint8_t>(in[0] & 0x03));
                return;
            case 0x15:
                for (std::size_t i = 0; i < std::min<std::size_t>(in.size(), 4); ++i)
                    autoBoot_ = Set(autoBoot_, i, in[i]);
                break;
            case 0x2F:
                for (std::size_t i = 0; i < std::min<std::size_t>(in.size(), 2); ++i)
                    asp_ = Set(asp_, i, static_cast<std::uint8_t>(Byte(asp_, i, 2) & in[i]));
                break;
            case 0xE8:
                for (std::size_t i = 0; i < std::min<std::size_t>(in.size(), 8); ++i)
                    pwd_ = Set(pwd_, i, static_cast<std::uint8_t>(Byte(pwd_, i, 8) & in[i]));
                break;
            case 0x43:
                if (dlpWritten_) return;
                dlp_ = in[0];
                dlpWritten_ = true;
                break;
            case 0xE3:
                ppb_.insert(SectorStart(addr));
                us = kPpbUs;
                break;
            case 0xE4:
                ppb_.clear();
                us = kPpbUs;
                break;
            case 0x42:
                for (std::size_t i = 0; i < in.size(); ++i) {
                    const std::uint32_t at = (addr + static_cast<std::uint32_t>(i)) % kOtpSize;
                    if (at >= kOtpFactory) otp_[at] &= in[i];
                }
                us = chip.Row().tPageUs;
                break;
            default:
                return;
        }
        chip.BeginBusy(s, static_cast<std::uint32_t>(us));
    }

    bool OwnsBlockProtect() const override { return true; }

    bool Protected(const SpiNorFlash& chip, std::uint32_t address, std::uint32_t length) const override {
        // BP2:0 of SR1 protect 1/64 to all of the array, from the top, or from
        // the bottom with TBPROT (CR1 bit 5).
        const int bp = (chip.Status(0) >> 2) & 7;
        if (bp) {
            const std::uint32_t part = bp == 7 ? part_.size : std::min(part_.size, (part_.size / 64) << (bp - 1));
            const bool bottom = (cr1_ & kCr1Tbprot) != 0;
            const std::uint32_t lo = bottom ? 0 : part_.size - part, hi = bottom ? part : part_.size;
            if (address < hi && address + length > lo) return true;
        }
        for (std::uint32_t a = SectorStart(address); a < address + length && a < part_.size; a = SectorEnd(a))
            if (ppb_.count(a)) return true;
        return false;
    }

    void PowerOnReset() override {
        if (chip_) chip_->SetExtAddress(0);
    }

    // What tests look at and set.
    void SetRegions(std::uint8_t regions) { cfi_[0x2C] = regions; }
    void SetCr1(std::uint8_t v) {
        cr1_ = v;
        if (chip_) chip_->SetStatus(1, static_cast<std::uint8_t>(v & kCr1Quad));
    }
    std::uint8_t Cr1() const { return cr1_; }
    bool Ppb(std::uint32_t a) const { return ppb_.count(SectorStart(a)) != 0; }
    void SetPpb(std::uint32_t a) { ppb_.insert(SectorStart(a)); }
    std::array<std::uint8_t, kOtpSize>& Otp() { return otp_; }
    std::uint64_t Value(int which) const {
        switch (which) {
            case 0: return autoBoot_;
            case 1: return asp_;
            case 2: return dlp_;
            default: return sr2_;
        }
    }

private:
    static std::uint8_t Byte(std::uint64_t v, std::size_t i, std::size_t n) {
        return i < n ? static_cast<std::uint8_t>(v >> (8 * i)) : 0xFF;
    }
    template <typename T>
    static T Set(T v, std::size_t i, std::uint8_t b) {
        const T mask = static_cast<T>(T{0xFF} << (8 * i));
        return static_cast<T>((v & ~mask) | (static_cast<T>(b) << (8 * i)));
    }

    // The sector holding a: uniform 256 KB, or 64 KB with the first (TBPARM
    // clear) or last 64 KB split into 4 KB parameter sectors.
    std::uint32_t SectorStart(std::uint32_t a) const {
        const std::uint32_t size = SectorSize(a);
        return a / size * size;
    }
    std::uint32_t SectorEnd(std::uint32_t a) const { return SectorStart(a) + SectorSize(a); }
    std::uint32_t SectorSize(std::uint32_t a) const {
        if (cfi_[0x2C] != 2 || part_.params == 0) return 256 * K;
        const std::uint32_t span = part_.params * 4 * K;
        const bool top = (cr1_ & kCr1Tbparm) != 0;
        const bool inParams = top ? a >= part_.size - span : a < span;
        return inParams ? 4 * K : 64 * K;
    }

    Part part_;
    SpiNorFlash* chip_ = nullptr;
    std::array<std::uint8_t, 512> cfi_{};
    std::uint8_t sr2_ = 0, cr1_ = 0, dlp_ = 0;
    bool dlpWritten_ = false;
    std::uint32_t autoBoot_ = 0;
    std::uint16_t asp_ = 0xFE7F;
    std::uint64_t pwd_ = ~std::uint64_t{0};
    std::set<std::uint32_t> ppb_;
    std::array<std::uint8_t, kOtpSize> otp_{};
};

template <std::size_t I>
std::unique_ptr<SpiNorExtension> Regs() {
    return std::make_unique<S25FLSRegs>(kParts[I]);
}
constexpr std::array<std::unique_ptr<SpiNorExtension> (*)(), 4> kRegs{Regs<0>, Regs<1>, Regs<2>, Regs<3>};

const bool kRegistered = [] {
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        const Part& p = kParts[i];
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0x01, p.type, p.capacity};
        r.page = p.page;
        r.statusRegs = 2;
        r.dual = false;
        r.quad = true;
        r.qpi = false;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tPageUs = 340;
        r.tChipUs = 500000 + p.size / M * 500000;
        r.extension = kRegs[i];
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

S25FLSRegs* RegsOf(ChipModel& chip) {
    auto* nor = dynamic_cast<SpiNorFlash*>(&chip);
    return nor ? dynamic_cast<S25FLSRegs*>(nor->Extension()) : nullptr;
}

}  // namespace

bool SetS25FLSEraseRegions(ChipModel& chip, std::uint8_t regions) {
    auto* r = RegsOf(chip);
    if (r) r->SetRegions(regions);
    return r != nullptr;
}

bool SetS25FLSConfig(ChipModel& chip, std::uint8_t cr1) {
    auto* r = RegsOf(chip);
    if (r) r->SetCr1(cr1);
    return r != nullptr;
}

int S25FLSConfig(ChipModel& chip) {
    auto* r = RegsOf(chip);
    return r ? r->Cr1() : -1;
}

int S25FLSSectorProtected(ChipModel& chip, std::uint32_t addr) {
    auto* r = RegsOf(chip);
    return r ? (r->Ppb(addr) ? 1 : 0) : -1;
}

bool SetS25FLSSectorProtected(ChipModel& chip, std::uint32_t addr) {
    auto* r = RegsOf(chip);
    if (r) r->SetPpb(addr);
    return r != nullptr;
}

std::span<std::uint8_t> S25FLSSecureSilicon(ChipModel& chip) {
    auto* r = RegsOf(chip);
    return r ? std::span<std::uint8_t>(r->Otp()) : std::span<std::uint8_t>();
}

std::int64_t S25FLSRegister(ChipModel& chip, int which) {
    auto* r = RegsOf(chip);
    return r ? static_cast<std::int64_t>(r->Value(which)) : -1;
}

}  // namespace fennick::sim
