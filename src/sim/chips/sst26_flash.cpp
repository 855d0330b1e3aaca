// SST26VF and SST26WF serial flash in the simulator's socket: the generic SPI
// NOR chip with the block-protection register that sets every block's write
// lock at power-up (global unlock 0x98), the write lock-down register (0xE8)
// that makes lock bits permanent, the configuration register (0x35, written
// as the second byte of 0x01), and the 2 KB security ID (0x88 / 0xA5) whose
// first 8 bytes are the factory identifier and which 0x85 locks for good.
// In QPI the identifier is also read with 0xAF.
//
// The lock bits stand for the part's 64 KB blocks from address 0 up; the
// finer 8 KB and 32 KB blocks at both ends are not told apart.
#include <optional>
#include <string>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;
constexpr std::uint32_t kSecIdSize = 2048;
constexpr std::uint32_t kBlock = 64 * K;

class Sst26Extension : public SpiNorExtension {
public:
    explicit Sst26Extension(int lockBits) : sid_(kSecIdSize, 0xFF), bits_(lockBits) {
        for (std::uint32_t i = 0; i < 8; ++i) sid_[i] = static_cast<std::uint8_t>(0xA0 + i);  // factory identifier
        PowerOnReset();
    }

    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        SpiNorCmd c;
        switch (cmd) {
            case 0x35:
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0x01:
            case 0xE8:
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0x98:
            case 0x85:
                return c;
            case 0x88:
                c.addrBytes = 2;
                c.dummyClocks = chip.InQpi() ? 2 : 8;
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0xA5:
                c.addrBytes = 2;
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0xAF:  // the identifier in QPI
                if (!chip.InQpi()) return std::nullopt;
                c.data = SpiNorCmd::Data::Out;
                return c;
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins&, std::uint8_t cmd, std::uint32_t addr, std::uint32_t index) override {
        if (cmd == 0xAF) return chip.Row().jedec[index % 3];
        if (cmd == 0x35) return static_cast<std::uint8_t>((cr_ & 0xC2) | (AnyLockedDown() ? 0 : 0x08));
        if (cmd == 0x88) return sid_[(addr + index) % kSecIdSize];
        return 0xFF;
    }

    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        switch (cmd) {
            case 0x01:
                if (in.size() >= 2) cr_ = in[1] & 0xC2;
                chip.BeginBusy(socket, 5000);
                break;
            case 0x98:
                for (std::size_t i = 0; i < locked_.size(); ++i) locked_[i] = lockedDown_[i];
                break;
            case 0xE8:
                // Byte 0 carries the highest bits.
                for (int i = 0; i < bits_; ++i) {
                    const std::size_t byte = static_cast<std::size_t>(bits_ / 8 - 1 - i / 8);
                    if (byte < in.size() && (in[byte] >> (i % 8)) & 1) lockedDown_[static_cast<std::size_t>(i)] = locked_[static_cast<std::size_t>(i)] = true;
                }
                chip.BeginBusy(socket, 1000);
                break;
            case 0xA5:
                if (!sidLocked_)
                    for (std::size_t i = 0; i < in.size(); ++i) {
                        const std::uint32_t a = (addr & 0x7FF & ~0xFFu) | ((addr + static_cast<std::uint32_t>(i)) & 0xFF);
                        if (a >= 8) sid_[a] &= in[i];
                    }
                chip.BeginBusy(socket, 1500);
                break;
            case 0x85:
                sidLocked_ = true;
                break;
            default:
                break;
        }
    }

    bool Protected(const SpiNorFlash&, std::uint32_t address, std::uint32_t length) const override {
        for (std::uint32_t b = address / kBlock; b <= (address + std::max<std::uint32_t>(length, 1) - 1) / kBlock; ++b)
            if (b < locked_.size() && locked_[b]) return true;
        return false;
    }

    void PowerOnReset() override {
        locked_.assign(static_cast<std::size_t>(bits_), true);
        lockedDown_.resize(static_cast<std::size_t>(bits_), false);
    }

    std::vector<bool> lockedDown_;
    std::vector<std::uint8_t> sid_;
    bool sidLocked_ = false;

private:
    bool AnyLockedDown() const {
        for (bool b : lockedDown_)
            if (b) return true;
        return false;
    }
    int bits_;
    std::vector<bool> locked_;
    std::uint8_t cr_ = 0;
};

struct Part {
    const char* prefix;
    std::uint32_t size;
    std::uint8_t capacity;
    int lockBits;
    bool low;  // 1.65-1.95 V
};
// The first SST26VF016 shows a running program or erase on status bit 7
// alone (bit 0 is reserved); the B and C parts on bits 0 and 7.
// clang-format off
constexpr Part kParts[] = {
    {"SST26VF016", 2 * M, 0x01, 48, false}, {"SST26VF016B", 2 * M, 0x41, 48, false}, {"SST26VF032B", 4 * M, 0x42, 80, false},
    {"SST26VF064B", 8 * M, 0x43, 144, false}, {"SST26WF040B", 512 * K, 0x54, 24, true},
    {"SST26WF080B", 1 * M, 0x58, 32, true}, {"SST26WF016B", 2 * M, 0x51, 48, true},
    {"SST26WF064C", 8 * M, 0x53, 144, true},
};
// clang-format on

template <int Bits>
std::unique_ptr<SpiNorExtension> Make() {
    return std::make_unique<Sst26Extension>(Bits);
}

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0xBF, 0x26, p.capacity};
        r.deviceId = p.capacity;
        r.statusRegs = 2;
        r.busyBits = p.capacity == 0x01 ? 0x80 : 0x81;
        r.sr2Default = 0x02;  // the generic chip takes 0x38 only with its QE bit; the SST26 parts need none
        if (p.low) {
            r.vccMinMv = 1650;
            r.vccMaxMv = 1950;
            r.vccDamageMv = 2500;
        } else {
            r.vccMinMv = 2300;
        }
        r.dual = r.quad = false;
        r.qpi = true;
        r.qpiDummyClocks = 2;
        r.securityRegs = 0;
        r.tChipUs = 40000;
        switch (p.lockBits) {
            case 24: r.extension = Make<24>; break;
            case 32: r.extension = Make<32>; break;
            case 48: r.extension = Make<48>; break;
            case 80: r.extension = Make<80>; break;
            default: r.extension = Make<144>; break;
        }
        RegisterChipModel(p.prefix, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace

// What tests look at: the security ID and the permanent locks of an SST26 model.
std::vector<std::uint8_t>* Sst26SecurityId(SpiNorFlash& chip) {
    auto* ext = dynamic_cast<Sst26Extension*>(chip.Extension());
    return ext ? &ext->sid_ : nullptr;
}
std::vector<bool>* Sst26LockedDown(SpiNorFlash& chip) {
    auto* ext = dynamic_cast<Sst26Extension*>(chip.Extension());
    return ext ? &ext->lockedDown_ : nullptr;
}

}  // namespace fennick::sim
