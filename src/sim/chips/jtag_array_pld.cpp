// The JTAG versions of the shift-register array PLDs, in a 40-pin package
// (VCC pin 40, ground pin 20): the TAP model with a one-hot row register of
// one bit a row (instruction 3), the data register (4), the row written by
// instruction 6 after 20 ms in Run-Test/Idle, the row sensed by 7 (as the
// instruction is taken) and shifted out last cell first, erase (5, 50 ms) and security (8, 20 ms);
// instruction 15 takes a 5-bit value, and only with its bit 3 set do the
// program pulse, the erase and the security take place. As on the parallel parts, the
// signature row reads complemented (an erased cell shows 0). The 8-plane
// part needs 9 V or more on pin 14. Times and limits are the simulator's
// choice (unconfirmed).
#include <memory>
#include <string>

#include "sim/chips/jtag_tap.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 44, kGnd = 24;  // socket pins of package pins 40 and 20
constexpr std::uint64_t kProgramUs = 20000, kEraseUs = 50000, kSecureUs = 20000;
constexpr std::uint32_t kIrDataRead = 7, kIrAccess = 15;
constexpr std::uint32_t kIrErase = 5, kIrProgram = 6, kIrSecurity = 8;
constexpr std::uint64_t kAccessBit = 0x08;

struct JtagArrayPart {
    const char* name;
    int tck, tms, tdi, tdo;
    std::uint32_t idcode;
    int rows, rowBits, signatureRow;
    int vpp;  // 0: none
};

constexpr JtagArrayPart kParts[] = {
    {"JTAGARRAY-7756", 15, 34, 12, 37, 0x07458003, 62, 144, 61, 0},
    {"JTAGARRAY-A24-7756", 11, 14, 12, 37, 0x07458003, 62, 144, 61, 0},
    {"JTAGARRAY-15136", 15, 34, 12, 37, 0x07058003, 62, 280, 61, 0},
    {"JTAGARRAY-36992", 12, 13, 16, 32, 0x170F8003, 74, 560, 73, 14},
};

RowTapSetup SetupOf(const JtagArrayPart& p) {
    RowTapSetup s;
    s.wiring.tck = p.tck;
    s.wiring.tms = p.tms;
    s.wiring.tdi = p.tdi;
    s.wiring.tdo = p.tdo;
    s.wiring.rails = {{{kVcc}, 4500, 5500}};
    if (p.vpp) s.wiring.rails.push_back({{p.vpp}, 9000, 10500});
    s.wiring.gnd = {kGnd};
    s.irLen = 6;
    s.idInstr = 1;
    s.idcode = p.idcode;
    s.rows = p.rows;
    s.rowBits = p.rowBits;
    s.addrBits = p.rows;
    s.addressing = TapAddressing::OneHot;
    s.readReversed = true;
    s.probe = {40, {20}, {40}};
    s.instructions = {
        {1, TapOp::Idcode},          {15, TapOp::Register, 0, 5},   {3, TapOp::Address},
        {4, TapOp::LoadRow},         {7, TapOp::ReadRow},           {6, TapOp::ProgramRow, kProgramUs},
        {5, TapOp::Erase, kEraseUs}, {8, TapOp::Secure, kSecureUs},
    };
    return s;
}

class JtagArrayPld : public RowTapChip {
public:
    explicit JtagArrayPld(const JtagArrayPart& p) : RowTapChip(SetupOf(p)), signatureRow_(p.signatureRow) {}

protected:
    void UpdateIr(std::uint32_t ir) override {
        ir_ = ir;
        RowTapChip::UpdateIr(ir);
    }
    // The read instruction senses its row as it is taken, also when the
    // port goes on to Select-DR without waiting in Run-Test/Idle.
    void StateChanged(TapState before, TapState after) override {
        // Without programming access the timed writes are ignored as the
        // port leaves Run-Test/Idle.
        const bool writes = ir_ == kIrErase || ir_ == kIrProgram || ir_ == kIrSecurity;
        if (before == TapState::Idle && after != TapState::Idle && writes && !(RegisterValue(kIrAccess) & kAccessBit))
            return;
        if (before == TapState::UpdateIr && after == TapState::SelectDr && ir_ == kIrDataRead) {
            RowTapChip::StateChanged(before, TapState::Idle);
            RowTapChip::StateChanged(TapState::Idle, after);
            return;
        }
        RowTapChip::StateChanged(before, after);
    }
    int OutBit(std::size_t i) override {
        const int bit = RowTapChip::OutBit(i);
        const bool signature = ir_ == kIrDataRead && !Secured() && SelectedRow() == signatureRow_;
        return signature ? bit ^ 1 : bit;
    }

private:
    int signatureRow_;
    std::uint32_t ir_ = 0;
};

struct Registrars {
    Registrars() {
        for (const JtagArrayPart& p : kParts)
            RegisterChipModel(p.name, [&p] { return std::make_unique<JtagArrayPld>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
