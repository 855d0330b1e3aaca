// S28HS/S28HL octal flash in the simulator's socket: the octal NOR chip with
// the maker's command set (an octal command is its byte twice), the register
// space of read any register (0x65) and write any register (0x71), the
// 1,024-byte secure silicon region (0x4B read after one dummy byte, 0x42
// program, its first 32 bytes set at the factory) and one persistent
// protection bit per sector (0xE2 read, 0xE3 program, 0xE4 erase all; 00h
// answers a protected sector).
//
// The registers are the any-register space (any_register_space.h). CFR5V bits 1:0 choose the interface (01 Octa
// I/O STR, 11 Octa I/O DDR) when the frame that writes it ends; CFR5N holds
// the one the chip powers up in. CFR2V bit 7 sets four address bytes in
// SPI, CFR3V bit 4 the 512-byte program page. The sector layout follows
// CFR3N bit 3 (uniform 256 KB) or CFR1N bits 6 and 2 (4 KB sectors at the
// bottom, the top, or half at each end).
#include <algorithm>
#include <array>
#include <set>

#include "sim/chips/any_register_space.h"
#include "sim/chips/octal_nor.h"
#include "sim/chips/s28hs_octal.h"
#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;
constexpr std::uint32_t kVolatile = 0x800000;
constexpr std::uint32_t kStr1 = 0x00, kCfr1 = 0x02, kCfr2 = 0x03, kCfr3 = 0x04, kCfr5 = 0x06;
constexpr std::uint32_t kOtpSize = 1024, kOtpFactory = 32, kOtpPage = 512;
constexpr std::uint32_t kSector = 256 * 1024, kParam = 4 * 1024;
constexpr std::uint64_t kRegWriteUs = 2000, kPpbUs = 500, kOtpUs = 400;

using K = OctalKind;
constexpr OctalOp kOps[] = {
    {0x05, 0x0505, K::Status, 0, true},       {0x9F, 0x9F9F, K::Id, 0, true},
    {0x13, -1, K::ReadArray, 4, true},        {-1, 0xECEC, K::ReadArray, 0, true},
    {-1, 0xEEEE, K::ReadArray, 0, true},      {0x06, 0x0606, K::WriteEnable, 0, false},
    {0x04, 0x0404, K::WriteDisable, 0, false}, {0x12, 0x1212, K::PageProgram, 4, true},
    {0x60, 0x6060, K::ChipErase, 0, false},   {0xC7, 0xC7C7, K::ChipErase, 0, false},
    {0x66, 0x6666, K::ResetEnable, 0, false}, {0x99, 0x9999, K::ResetDevice, 0, false},
    {0x65, 0x6565, K::Ext, -1, true},         {0x71, 0x7171, K::Ext, -1, true},
    {0xE2, 0xE2E2, K::Ext, 4, true},          {0xE3, 0xE3E3, K::Ext, 4, true},
    {0xE4, 0xE4E4, K::Ext, 0, false},         {0x4B, 0x4B4B, K::Ext, -1, true},
    {0x42, 0x4242, K::Ext, -1, true},
};

class S28HSRegs : public OctalNorExtension, public RegisterSpaceHolder {
public:
    explicit S28HSRegs(std::uint32_t size)
        : size_(size),
          regs_({{kStr1, 0x00}, {kCfr1, 0x00}, {kCfr2, 0x08}, {kCfr3, 0x00}, {0x05, 0xA8}, {kCfr5, 0x40}}) {
        otp_.fill(0xFF);
        for (std::uint32_t i = 0; i < kOtpFactory; ++i) otp_[i] = static_cast<std::uint8_t>(0x5A ^ i);  // factory
    }

    int SpiAddrBytes() const override { return (Reg(kVolatile + kCfr2) & 0x80) ? 4 : 3; }
    std::uint32_t PageSize() const override { return (Reg(kVolatile + kCfr3) & 0x10) ? 512 : 256; }

    std::uint8_t Output(OctalNorChip& chip, int code, std::uint32_t addr, std::size_t i) override {
        switch (code & 0xFF) {
            case 0x65: {
                if (addr == kStr1 || addr == kVolatile + kStr1) return chip.StatusByte();
                return Reg(addr);
            }
            case 0xE2:
                return ppb_.count(SectorStart(addr)) ? 0x00 : 0xFF;
            case 0x4B:
                return otp_[(addr + i) % kOtpSize];
            default:
                return 0xFF;
        }
    }

    void Execute(OctalNorChip& chip, SocketPins& s, int code, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        const int cmd = code & 0xFF;
        if (cmd == 0x65 || cmd == 0xE2 || cmd == 0x4B) return;
        if (!chip.WriteEnabled() || chip.IsBusy()) return;
        chip.SetWriteEnabled(false);
        switch (cmd) {
            case 0x71:
                if (!in.empty()) WriteReg(chip, s, addr, in[0]);
                return;
            case 0xE3:
                if (!LockedPpb()) ppb_.insert(SectorStart(addr));
                chip.BeginBusy(s, kPpbUs);
                return;
            case 0xE4:
                if (!LockedPpb()) ppb_.clear();
                chip.BeginBusy(s, kPpbUs);
                return;
            case 0x42: {
                // Programming wraps inside the region's page and cannot touch the factory bytes.
                const std::uint32_t page = addr & ~(kOtpPage - 1) & (kOtpSize - 1);
                for (std::size_t i = 0; i < in.size(); ++i) {
                    const std::uint32_t at = page + ((addr + static_cast<std::uint32_t>(i)) & (kOtpPage - 1));
                    if (at >= kOtpFactory) otp_[at] &= in[i];
                }
                chip.BeginBusy(s, kOtpUs);
                return;
            }
            default:
                return;
        }
    }

    bool Protected(std::uint32_t address, std::uint32_t length) const override {
        // Legacy block protection: LBPROT2:0 in STR1V, TBPROT (CFR1N bit 5) for the bottom.
        const int bp = (Reg(kVolatile + kStr1) >> 2) & 7;
        if (bp) {
            const std::uint32_t part = bp == 7 ? size_ : std::min(size_, (size_ / 64) << (bp - 1));
            const bool bottom = (regs_.Nv(kCfr1) & 0x20) != 0;
            const std::uint32_t lo = bottom ? 0 : size_ - part, hi = bottom ? part : size_;
            if (address < hi && address + length > lo) return true;
        }
        for (std::uint32_t a = SectorStart(address); a < address + length && a < size_; a = NextSector(a))
            if (ppb_.count(a)) return true;
        return false;
    }

    void Reset(OctalNorChip& chip, bool) override {
        regs_.PowerOn();
        const std::uint8_t mode = regs_.Nv(kCfr5) & 0x03;
        chip.SetMode(mode == 0x03 ? kFrameOctalDtr : mode == 0x01 ? kFrameOctalStr : chip.PowerUpMode());
        chip.SetStatusBits(regs_.Nv(kStr1));
    }

    AnyRegisterSpace& Space() override { return regs_; }
    std::span<std::uint8_t> SecureSilicon() override { return otp_; }
    bool Ppb(std::uint32_t addr) const { return ppb_.count(SectorStart(addr)) != 0; }
    int OctalEntries() const { return octalEntries_; }
    void SetPpb(std::uint32_t addr) { ppb_.insert(SectorStart(addr)); }

private:
    std::uint8_t Reg(std::uint32_t a) const { return regs_.Read(a); }

    // The persistent protection bits are frozen once ASPO's PPB-lock scheme
    // is left at its default: nothing here locks them.
    static bool LockedPpb() { return false; }

    void WriteReg(OctalNorChip& chip, SocketPins& s, std::uint32_t a, std::uint8_t value) {
        const bool isVolatile = a >= kVolatile;
        const std::uint32_t reg = a & ~kVolatile;
        if (reg == kStr1) {
            const auto kept = static_cast<std::uint8_t>(value & 0x1C);
            regs_.Write(a, kept);
            chip.SetStatusBits(kept);
        } else if (!regs_.Write(a, value)) {
            return;  // no such register
        }
        if (reg == kCfr5 && isVolatile) {
            const std::uint8_t mode = value & 0x03;
            chip.SetMode(mode == 0x03 ? kFrameOctalDtr : mode == 0x01 ? kFrameOctalStr : kFrameSpi);
            if (mode) ++octalEntries_;
        }
        if (!isVolatile) chip.BeginBusy(s, kRegWriteUs);
    }

    // Runs of the present layout from address 0: (count, bytes).
    std::array<std::pair<std::uint32_t, std::uint32_t>, 5> Runs() const {
        const std::uint32_t big = size_ / kSector;
        if (regs_.Nv(kCfr3) & 0x08) return {{{big, kSector}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}};
        const std::uint8_t cfr1 = regs_.Nv(kCfr1);
        if (cfr1 & 0x40)
            return {{{16, kParam}, {1, kSector - 16 * kParam}, {big - 2, kSector}, {1, kSector - 16 * kParam},
                     {16, kParam}}};
        if (cfr1 & 0x04) return {{{big - 1, kSector}, {1, kSector - 32 * kParam}, {32, kParam}, {0, 0}, {0, 0}}};
        return {{{32, kParam}, {1, kSector - 32 * kParam}, {big - 1, kSector}, {0, 0}, {0, 0}}};
    }
    std::uint32_t SectorStart(std::uint32_t a) const {
        std::uint32_t at = 0;
        for (const auto& [n, size] : Runs()) {
            if (n == 0) continue;
            if (a < at + n * size) return at + (a - at) / size * size;
            at += n * size;
        }
        return a;
    }
    std::uint32_t NextSector(std::uint32_t a) const {
        std::uint32_t at = 0;
        for (const auto& [n, size] : Runs()) {
            if (n == 0) continue;
            if (a < at + n * size) return at + ((a - at) / size + 1) * size;
            at += n * size;
        }
        return size_;
    }

    std::uint32_t size_;
    AnyRegisterSpace regs_;
    std::array<std::uint8_t, kOtpSize> otp_{};
    std::set<std::uint32_t> ppb_;
    int octalEntries_ = 0;
};

template <std::uint32_t Size>
std::unique_ptr<OctalNorExtension> Regs() {
    return std::make_unique<S28HSRegs>(Size);
}

// Identifier 34h, then the type (5Ah 3.0 V, 5Bh 1.8 V) and capacity bytes.
constexpr OctalFamily Family(std::unique_ptr<OctalNorExtension> (*ext)()) {
    OctalFamily f;
    f.ops = kOps;
    f.complement = false;
    f.maker = 0x34;
    f.idSkip = {7, 7};
    f.readSkip = {20, 41};
    f.otherSkip = 4;
    f.dtrIdTwice = false;
    f.page = 256;
    f.extension = ext;
    return f;
}
const OctalFamily k256 = Family(Regs<32 * M>), k512 = Family(Regs<64 * M>), k1G = Family(Regs<128 * M>);

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    bool lowVolt;
    const OctalFamily* family;
};
constexpr int k18Min = 1700, k18Max = 2000, k30Min = 2700, k30Max = 3600;
const Part kParts[] = {
    {"S28HL256T", 32 * M, 0x5A, 0x19, false, &k256}, {"S28HL512T", 64 * M, 0x5A, 0x1A, false, &k512},
    {"S28HL01GT", 128 * M, 0x5A, 0x1B, false, &k1G}, {"S28HS256T", 32 * M, 0x5B, 0x19, true, &k256},
    {"S28HS512T", 64 * M, 0x5B, 0x1A, true, &k512},  {"S28HS01GT", 128 * M, 0x5B, 0x1B, true, &k1G},
};

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        const OctalRow row{p.size, p.type, p.capacity, p.lowVolt ? k18Min : k30Min, p.lowVolt ? k18Max : k30Max,
                           false, p.family};
        RegisterChipModel(p.name, [row] { return MakeOctalNor(row); });
    }
    return true;
}();

S28HSRegs* RegsOf(ChipModel& chip) { return dynamic_cast<S28HSRegs*>(OctalExtension(chip)); }

}  // namespace

int S28HSRegister(ChipModel& chip, std::uint32_t addr) { return HeldRegister(RegsOf(chip), addr); }

bool SetS28HSRegister(ChipModel& chip, std::uint32_t addr, std::uint8_t value) {
    return SetHeldRegister(RegsOf(chip), addr, value);
}

std::span<std::uint8_t> S28HSSecureSilicon(ChipModel& chip) { return HeldSecureSilicon(RegsOf(chip)); }

int S28HSSectorProtected(ChipModel& chip, std::uint32_t addr) {
    auto* r = RegsOf(chip);
    return r ? (r->Ppb(addr) ? 1 : 0) : -1;
}

int S28HSOctalEntries(ChipModel& chip) {
    auto* r = RegsOf(chip);
    return r ? r->OctalEntries() : -1;
}

bool SetS28HSSectorProtected(ChipModel& chip, std::uint32_t addr) {
    auto* r = RegsOf(chip);
    if (r) r->SetPpb(addr);
    return r != nullptr;
}

}  // namespace fennick::sim
