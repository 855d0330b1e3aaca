// 25L-type quad flash of the device list (their QPI entries) in the
// simulator's socket: generic SPI NOR rows with 4-byte addressing, QPI
// entered by 0x35, the QPI identifier read 0xAF and the maker's status and
// configuration registers.
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;

// The maker's register layout on top of the generic chip: the status write
// takes the status byte (BP0-BP3 in bits 2-5, QE in bit 6, SRWD in bit 7) and
// the configuration register, whose TB bit (3) is one-time: it only sets.
// 0x15 reads the configuration register, with the 4-byte mode in bit 5.
class S25LRegs : public SpiNorExtension {
public:
    explicit S25LRegs(bool fourByte) : fourByte_(fourByte) {}
    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        // The parts that address in four bytes from power-up (their ADP bit
        // set at the factory) are in that mode before their first command.
        if (fourByte_ && (chip.Status(2) & 0x03) != 0x03)
            chip.SetStatus(2, static_cast<std::uint8_t>(chip.Status(2) | 0x03));
        using D = SpiNorCmd::Data;
        if (cmd == 0xAF && chip.InQpi()) return SpiNorCmd{0, 0, D::Out, 0, false};
        if (cmd == 0x15) return SpiNorCmd{0, 0, D::Out, 0, false};
        if (cmd == 0x01) return SpiNorCmd{0, 0, D::In, 0, false};
        return std::nullopt;
    }
    std::uint8_t Output(SpiNorFlash& chip, SocketPins&, std::uint8_t cmd, std::uint32_t, std::uint32_t index) override {
        if (cmd == 0x15) return static_cast<std::uint8_t>(config_ | ((chip.Status(2) & kAds) ? k4Byte : 0));
        return index < 3 ? chip.Row().jedec[index] : 0xFF;
    }
    void Execute(SpiNorFlash& chip, SocketPins& s, std::uint8_t cmd, std::uint32_t, std::span<const std::uint8_t> in) override {
        if (cmd != 0x01 || !chip.WriteEnabled()) return;
        chip.SetWriteEnabled(false);
        if (!in.empty()) {
            chip.SetStatus(0, static_cast<std::uint8_t>(in[0] & 0xFC));
            // QE opens the quad transfers of the generic chip.
            chip.SetStatus(1, static_cast<std::uint8_t>((chip.Status(1) & ~0x02) | ((in[0] & 0x40) ? 0x02 : 0)));
        }
        if (in.size() > 1)
            config_ = static_cast<std::uint8_t>((in[1] & ~(kTb | k4Byte)) | ((config_ | in[1]) & kTb));
        chip.BeginBusy(s, chip.Row().tStatusUs);
    }

private:
    static constexpr std::uint8_t kAds = 0x01, kTb = 0x08, k4Byte = 0x20;
    bool fourByte_;
    std::uint8_t config_ = 0;
};
std::unique_ptr<SpiNorExtension> MakeRegs() { return std::make_unique<S25LRegs>(false); }
std::unique_ptr<SpiNorExtension> MakeRegs4B() { return std::make_unique<S25LRegs>(true); }

struct Part {
    const char* name;
    std::uint32_t size;
    std::uint8_t type, capacity;
    bool lowVolt;
    bool fourByte;  // 4-byte addresses from power-up
};
constexpr Part kParts[] = {
    {"MX25L25635E(Quad_I/O)", 32 * M, 0x20, 0x19, false, false},
    {"MX25L25735E(Quad_I/O)", 32 * M, 0x20, 0x19, false, true},
    {"MX25U25635F(Quad_I/O)", 32 * M, 0x25, 0x39, true, false},
    {"MX25L51245G(Quad_I/O)", 64 * M, 0x20, 0x1A, false, false},
};

SpiNorRow RowOf(const Part& p) {
    SpiNorRow r;
    r.size = p.size;
    r.jedec = {0xC2, p.type, p.capacity};
    if (p.lowVolt) {
        r.vccMinMv = 1650;
        r.vccMaxMv = 2000;
        r.vccDamageMv = 2500;
    }
    r.statusRegs = 3;  // the 4-byte mode bits live in the third
    r.dual = false;
    r.quad = true;
    r.qpi = true;
    r.qpiEnter = 0x35;
    r.qpiExit = 0xF5;
    r.qpiDummyClocks = 6;
    r.addr4 = true;
    r.securityRegs = 0;
    r.extension = p.fourByte ? MakeRegs4B : MakeRegs;
    return r;
}

const bool kRegistered = [] {
    for (const Part& p : kParts) {
        const SpiNorRow row = RowOf(p);
        RegisterChipModel(p.name, [row] { return MakeSpiNor(row); });
    }
    return true;
}();

}  // namespace
}  // namespace fennick::sim
