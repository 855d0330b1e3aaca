// N25Q and MT25Q serial flash in the simulator's socket: the generic SPI NOR
// chip with the flag status register (0x70), the nonvolatile configuration
// register (0xB5 / 0xB1), the enhanced volatile configuration register whose
// write (0x61) puts the chip into four-line transfers, the 64-byte OTP array
// (0x4B / 0x42) and, on the stacked parts, die erase (0xC4) in place of chip
// erase.
#include <optional>
#include <string>
#include <vector>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;
constexpr std::uint32_t kOtpSize = 64;
constexpr std::uint32_t kDieEraseUs = 200000;
constexpr std::uint32_t kOtpProgramUs = 500;

class N25QExtension : public SpiNorExtension {
public:
    explicit N25QExtension(int dies) : dies_(dies), otp_(kOtpSize + 1, 0xFF) {}

    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        SpiNorCmd c;
        switch (cmd) {
            case 0x70:
                c.data = SpiNorCmd::Data::Out;
                c.whileBusy = true;
                return c;
            case 0x65:
            case 0xB5:
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0xB1:
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0xC4:
                c.addrBytes = -1;
                return c;
            case 0xC7:
            case 0x60:
                // The stacked parts have no chip erase: the command is not taken.
                if (dies_ > 1) return c;
                return std::nullopt;
            case 0x4B:
                c.addrBytes = 3;
                c.dummyClocks = chip.InQpi() ? 2 : 8;
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0x42:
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
            case 0x70:
                return static_cast<std::uint8_t>((chip.IsBusy(socket) ? 0x00 : 0x80) | (chip.In4ByteMode() ? 1 : 0));
            case 0x65:
                return chip.InQpi() ? 0x7A : 0xFF;
            case 0xB5:
                return index == 0 ? static_cast<std::uint8_t>(nvcr_) : static_cast<std::uint8_t>(nvcr_ >> 8);
            case 0x4B:
                return otp_[(addr + index) % otp_.size()];
            default:
                return 0xFF;
        }
    }

    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        switch (cmd) {
            case 0xB1:
                if (in.size() >= 2) nvcr_ = static_cast<std::uint16_t>(in[0] | in[1] << 8);
                chip.BeginBusy(socket, 2000);
                break;
            case 0xC4: {
                const std::uint32_t full = addr | static_cast<std::uint32_t>(chip.ExtAddress()) << 24;
                const std::uint32_t span = static_cast<std::uint32_t>(chip.Array().size()) / static_cast<std::uint32_t>(dies_);
                const std::uint32_t first = full / span * span;
                if (chip.AreaProtected(first, span)) return;
                std::fill_n(chip.Array().begin() + first, span, 0xFF);
                erased.push_back(first);
                chip.BeginBusy(socket, kDieEraseUs);
                break;
            }
            case 0x42:
                if (otp_[kOtpSize] & 1)  // not locked
                    for (std::size_t i = 0; i < in.size() && addr + i <= kOtpSize; ++i) otp_[addr + i] &= in[i];
                chip.BeginBusy(socket, kOtpProgramUs);
                break;
            default:
                break;
        }
    }

    std::uint16_t nvcr_ = 0xFFFF;
    // Start addresses of the die erases, in order.
    std::vector<std::uint32_t> erased;

private:
    int dies_;
    std::vector<std::uint8_t> otp_;  // 64 bytes and the lock byte
};

struct Part {
    const char* prefix;
    std::uint32_t size;
    std::uint8_t type;  // 0xBA 3 V, 0xBB 1.8 V
    int dies;
};

std::uint8_t Capacity(std::uint32_t size) {
    std::uint8_t c = 0;
    while ((1u << c) < size) ++c;
    return c > 0x19 ? static_cast<std::uint8_t>(0x20 + (c - 0x1A)) : c;
}

// clang-format off
constexpr Part kParts[] = {
    {"N25Q008Ax1", 1 * M, 0xBB, 1}, {"N25Q016Ax1", 2 * M, 0xBB, 1},
    {"N25Q032Ax3", 4 * M, 0xBA, 1}, {"N25Q032Ax1", 4 * M, 0xBB, 1},
    {"N25Q064Ax3", 8 * M, 0xBA, 1}, {"N25Q064Ax1", 8 * M, 0xBB, 1},
    {"N25Q128Ax3", 16 * M, 0xBA, 1}, {"N25Q128Ax1", 16 * M, 0xBB, 1},
    {"N25Q256Ax3", 32 * M, 0xBA, 1}, {"N25Q256Ax1", 32 * M, 0xBB, 1},
    {"N25Q512Ax3", 64 * M, 0xBA, 2}, {"N25Q512Ax1", 64 * M, 0xBB, 2},
    {"N25Q00AAx3", 128 * M, 0xBA, 4}, {"N25Q00AAx1", 128 * M, 0xBB, 4},
    {"MT25QL128", 16 * M, 0xBA, 1}, {"MT25QL256", 32 * M, 0xBA, 1}, {"MT25QL512", 64 * M, 0xBA, 1},
    {"MT25QL01G", 128 * M, 0xBA, 2}, {"MT25QL02G", 256 * M, 0xBA, 4},
    {"MT25QU128", 16 * M, 0xBB, 1}, {"MT25QU256", 32 * M, 0xBB, 1}, {"MT25QU512", 64 * M, 0xBB, 1},
    {"MT25QU01G", 128 * M, 0xBB, 2}, {"MT25QU02G", 256 * M, 0xBB, 4},
};
// clang-format on

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {0x20, p.type, Capacity(p.size)};
        r.deviceId = Capacity(p.size);
        r.statusRegs = 1;
        if (p.type == 0xBB) {
            r.vccMinMv = 1700;
            r.vccMaxMv = 2000;
            r.vccDamageMv = 2500;
        }
        r.dual = r.quad = false;
        r.qpi = true;
        r.qpiEnter = 0x61;  // an enhanced configuration write with the quad bit cleared
        r.qpiDummyClocks = 10;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tChipUs = 2000000;
        const int dies = p.dies;
        if (dies == 1)
            r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<N25QExtension>(1)); };
        else if (dies == 2)
            r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<N25QExtension>(2)); };
        else
            r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<N25QExtension>(4)); };
        RegisterChipModel(p.prefix, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace

// The die erases a stacked N25Q model has seen (tests).
std::vector<std::uint32_t> N25QDieErases(SpiNorFlash& chip) {
    auto* ext = dynamic_cast<N25QExtension*>(chip.Extension());
    return ext ? ext->erased : std::vector<std::uint32_t>{};
}

}  // namespace fennick::sim
