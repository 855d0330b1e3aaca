// EN25 and XM25 serial flash in the simulator's socket: the generic SPI NOR
// chip with the OTP mode (0x3A enters, 0x04 leaves): in it reads, programs
// and erases reach the OTP sectors at their addresses, and the status
// register shows the OTP_LOCK bit (bit 7), which a status write sets for good
// and which then refuses every OTP program and erase.
#include <map>
#include <optional>
#include <string>

#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t K = 1024, M = 1024 * 1024;

class En25Extension : public SpiNorExtension {
public:
    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        SpiNorCmd c;
        if (cmd == 0x3A) return c;
        if (!otpMode_) return std::nullopt;
        switch (cmd) {
            case 0x04:
                return c;
            case 0x03:
                c.addrBytes = 3;
                c.data = SpiNorCmd::Data::Out;
                return c;
            case 0x02:
                c.addrBytes = 3;
                c.data = SpiNorCmd::Data::In;
                return c;
            case 0x20:
            case 0xD8:
                c.addrBytes = 3;
                return c;
            case 0x05:
                c.data = SpiNorCmd::Data::Out;
                c.whileBusy = true;
                return c;
            case 0x01:
                c.data = SpiNorCmd::Data::In;
                return c;
            default:
                return std::nullopt;
        }
    }

    std::uint8_t Output(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                        std::uint32_t index) override {
        if (cmd == 0x05)
            return static_cast<std::uint8_t>((locked_ ? 0x80 : 0) | (chip.WriteEnabled() ? 0x02 : 0) |
                                              (chip.IsBusy(socket) ? 0x01 : 0));
        const auto it = otp_.find(addr + index);
        return it == otp_.end() ? 0xFF : it->second;
    }

    void Execute(SpiNorFlash& chip, SocketPins& socket, std::uint8_t cmd, std::uint32_t addr,
                 std::span<const std::uint8_t> in) override {
        if (cmd == 0x3A) {
            otpMode_ = true;
            return;
        }
        if (cmd == 0x04) {
            otpMode_ = false;
            chip.SetWriteEnabled(false);
            return;
        }
        if (!chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        switch (cmd) {
            case 0x01:
                if (!in.empty() && (in[0] & 0x80)) locked_ = true;
                chip.BeginBusy(socket, 5000);
                break;
            case 0x02:
                if (locked_) return;
                for (std::size_t i = 0; i < in.size(); ++i) {
                    const std::uint32_t a = (addr & ~0xFFu) | ((addr + static_cast<std::uint32_t>(i)) & 0xFF);
                    auto [it, fresh] = otp_.try_emplace(a, 0xFF);
                    it->second &= in[i];
                }
                chip.BeginBusy(socket, 700);
                break;
            case 0x20:
            case 0xD8: {
                if (locked_) return;
                const std::uint32_t span = cmd == 0x20 ? 4 * K : 64 * K;
                const std::uint32_t first = addr / span * span;
                otp_.erase(otp_.lower_bound(first), otp_.lower_bound(first + span));
                chip.BeginBusy(socket, 40000);
                break;
            }
            default:
                break;
        }
    }

    void PowerOnReset() override { otpMode_ = false; }

    std::map<std::uint32_t, std::uint8_t> otp_;
    bool locked_ = false;

private:
    bool otpMode_ = false;
};

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type;
    std::uint8_t id;  // 0x90 device byte
    bool addr4;
};
constexpr Part kParts[] = {
    {"EN25Q16", 2 * M, 0x30, 0x14, false},      {"EN25Q80C(2A)", 1 * M, 0x30, 0x13, false},
    {"EN25P64", 8 * M, 0x20, 0x16, false},      {"EN25F80", 1 * M, 0x31, 0x13, false},
    {"EN25QH256", 32 * M, 0x70, 0x18, true},   {"XM25QH128A", 16 * M, 0x70, 0x17, false},
};

// The parts of the multi-line class: three status registers, dual reads and
// QPI, no OTP mode of their own in this model.
struct WidePart {
    const char* name;
    std::uint32_t size;
    std::array<std::uint8_t, 3> jedec;
};
constexpr WidePart kWideParts[] = {
    {"EN25Q80B", 1 * M, {0x1C, 0x30, 0x14}},
    {"EN25QX128A", 16 * M, {0x1C, 0x71, 0x18}},
    {"EN25QX256A", 32 * M, {0x1C, 0x71, 0x19}},
};

const bool kWideRegistered = [] {
    for (const WidePart& p : kWideParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = p.jedec;
        r.statusRegs = 3;
        r.sr2Default = 0x02;
        r.dual = true;
        r.quad = true;
        r.qpi = true;
        r.qpiDummyClocks = 6;
        r.addr4 = p.size > 16 * M;
        r.securityRegs = 0;
        r.tChipUs = 2000000;
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        SpiNorRow r;
        r.size = p.size;
        r.jedec = {static_cast<std::uint8_t>(std::string(p.name).starts_with("XM") ? 0x20 : 0x1C), p.type, 0x15};
        r.deviceId = p.id;
        r.statusRegs = 1;
        r.dual = r.quad = false;
        r.qpi = true;
        r.sr2Default = 0x02;  // the generic chip takes 0x38 only with its QE bit; these parts need none
        r.qpiDummyClocks = 2;
        r.addr4 = p.addr4;
        r.securityRegs = 0;
        r.tChipUs = 2000000;
        r.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<En25Extension>()); };
        RegisterChipModel(p.name, [r] { return MakeSpiNor(r); });
    }
    return true;
}();

}  // namespace

// What tests look at: the OTP cells and lock of an EN25 model.
std::map<std::uint32_t, std::uint8_t>* En25Otp(SpiNorFlash& chip, bool** locked) {
    auto* ext = dynamic_cast<En25Extension*>(chip.Extension());
    if (!ext) return nullptr;
    if (locked) *locked = &ext->locked_;
    return &ext->otp_;
}

}  // namespace fennick::sim
