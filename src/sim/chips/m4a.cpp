// 3.3 V and 5 V JTAG PLDs with a one-hot row address (6-bit instructions):
// 80 array rows and a configuration row behind an 80-bit address register
// and a data register of 202 or 378 cells.
//   1   the identifier         3   address register (one-hot; one bit shifted moves the row on)
//   4   data register (latch)  6   writes the latch's zeros into the selected row (timed)
//   7   senses the selected row and shifts it out last cell first
//   5   bulk erase (timed)     8   security (timed)
//   15  the 5-bit mode word: its first bit 1 selects the configuration row
// A secured chip reads zeros until an erase.
#include "sim/chips/jtag_tap.h"

namespace fennick::sim {
namespace {

constexpr int kRows = 80;
constexpr std::uint32_t kIrMode = 15;
constexpr std::uint64_t kProgramUs = 40'000, kEraseUs = 80'000;

struct M4aChip {
    const char* name;
    std::uint32_t idcode;
    int dataBits;
    int minMv, maxMv;
};

const M4aChip kChips[] = {
    {"M4A3-32/32", 0x17436157, 202, 3000, 4000},
    {"M4A5-32/32", 0x27432157, 202, 4500, 5750},
    {"M4A3-64/32", 0x07486157, 378, 3000, 4000},
    {"M4A5-64/32", 0x07482157, 378, 4500, 5750},
};

class M4a : public RowTapChip {
public:
    explicit M4a(const M4aChip& c) : RowTapChip(SetupOf(c)) {}

private:
    static RowTapSetup SetupOf(const M4aChip& c) {
        RowTapSetup s;
        s.wiring.tck = 15;
        s.wiring.tms = 34;
        s.wiring.tdi = 12;
        s.wiring.tdo = 37;
        s.wiring.rails = {{{3, 27}, c.minMv, c.maxMv}};
        s.wiring.gnd = {4, 28};
        s.irLen = 6;
        s.idInstr = 1;
        s.idcode = c.idcode;
        s.rows = kRows + 1;  // the configuration row last
        s.rowBits = c.dataBits;
        s.addrBits = kRows;
        s.addressing = TapAddressing::OneHot;
        s.readReversed = true;
        s.probe = {44, {2, 26}, {1, 25}};  // package pins of socket pins 4, 28 and 3, 27
        s.instructions = {
            {1, TapOp::Idcode},
            {3, TapOp::Address},
            {4, TapOp::LoadRow},
            {6, TapOp::ProgramRow, kProgramUs},
            {7, TapOp::ReadRow, 0},
            {5, TapOp::Erase, kEraseUs},
            {8, TapOp::Secure, kProgramUs},
            {kIrMode, TapOp::Register, 0, 5},
        };
        return s;
    }
    int SelectedRow() const override {
        if (RegisterValue(kIrMode) & 1) return kRows;
        const int row = RowTapChip::SelectedRow();
        return row < kRows ? row : -1;
    }
};

struct Registrars {
    Registrars() {
        for (const M4aChip& c : kChips) RegisterChipModel(c.name, [&c] { return std::make_unique<M4a>(c); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
