// 25L-type quad flash of the device list (their QPI entries) in the
// simulator's socket: generic SPI NOR rows with 4-byte addressing, QPI
// entered by 0x35 and the QPI identifier read 0xAF.
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t M = 1024 * 1024;

class QpiId : public SpiNorExtension {
public:
    explicit QpiId(bool fourByte) : fourByte_(fourByte) {}
    std::optional<SpiNorCmd> Command(SpiNorFlash& chip, std::uint8_t cmd) override {
        // The parts that address in four bytes from power-up (their ADP bit
        // set at the factory) are in that mode before their first command.
        if (fourByte_ && (chip.Status(2) & 0x03) != 0x03)
            chip.SetStatus(2, static_cast<std::uint8_t>(chip.Status(2) | 0x03));
        if (cmd != 0xAF || !chip.InQpi()) return std::nullopt;
        return SpiNorCmd{0, 0, SpiNorCmd::Data::Out, 0, false};
    }
    std::uint8_t Output(SpiNorFlash& chip, SocketPins&, std::uint8_t, std::uint32_t, std::uint32_t index) override {
        return index < 3 ? chip.Row().jedec[index] : 0xFF;
    }

private:
    bool fourByte_;
};
std::unique_ptr<SpiNorExtension> MakeQpiId() { return std::make_unique<QpiId>(false); }
std::unique_ptr<SpiNorExtension> MakeQpiId4B() { return std::make_unique<QpiId>(true); }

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
    r.extension = p.fourByte ? MakeQpiId4B : MakeQpiId;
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
