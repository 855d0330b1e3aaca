// A PLD behind a 5-bit test access port, on the eight-socket board's 44-pin
// adapter (TCK on socket pin 35, TMS 38, TDI 16; TDO on the socket's own
// line, socket pin s + 1; VCC on socket pins 10 and 30, ground on 20 and
// 40). After reset the port selects the identification register. Its array
// is rows of 80 cells (erased 1): instruction 1 selects a one-hot address
// register (one bit a row), 2 the data register (40 or 80 bits); in
// Run-Test/Idle 10 and 11 load half 0 or 1 of the addressed row into the
// data register (80-bit parts: 10 the whole row), 7 and 8 write them
// (cells only go from 1 to 0), 17 loads the signature row, 15 writes it, 9
// secures the part (its rows then read 0) and 16 erases everything, the
// signature row and the security cell with it. A write, erase or security
// step takes effect when the next instruction is loaded, once the part has
// spent its time in Run-Test/Idle.
//
// The array persists as ten bytes a row, then the signature row (ten
// bytes) and one byte for the security cell (0xFF open).
//
// The adapter's supply pins, the supply range (4.5 to 5.5 V, harmed above
// 6.5 V) and the minimum times (20 ms to write, 100 ms to erase) are this
// model's own, not a data sheet's.
//
// The same port serves the four-wire ISP PLDs with a parameter row on the
// single-socket programmers (ISPROW-*): MODE is TMS, SCLK TCK, SDI TDI and
// SDO TDO, on fixed pins, and the part takes instructions only while its
// enable pin is held low. Their rows are longer (80, 480 or 160 cells in
// one or two data registers, 102 to 158 rows), and the signature row is
// the parameter row, its first 32 bits the factory's codes. The image then
// has (cells + 7) / 8 bytes a row, and the parameter row as many (at least
// the data register's bytes).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kIrLen = 5;
constexpr std::uint32_t kIrIdcode = 22, kIrAddress = 1, kIrData = 2, kIrLoadSig = 17, kIrProgramSig = 15,
                        kIrSecurity = 9, kIrErase = 16;
constexpr std::uint32_t kIrProgram0 = 7, kIrProgram1 = 8, kIrRead0 = 10, kIrRead1 = 11;
constexpr std::uint64_t kWriteMinUs = 20000, kEraseMinUs = 100000;

// Where the port and the supplies are: socket pins, and the package pins
// the contact probes see as ground and supply.
struct PortWiring {
    int tck, tms, tdi, tdo;
    std::vector<int> vcc, gnd;
    ProbePins probe;
    int enable = 0;  // held low to take instructions (0: none)
};
// The eight-socket board's 44-pin adapter (TDO moves to the socket's line).
const PortWiring kGang44{35, 38, 16, 1, {10, 30}, {20, 40}, {44, {18, 38}, {8, 28}}};
// The single-socket programmers: PLCC44 on its adapter, and DIP28 on the bare socket.
const PortWiring kIsp44{35, 38, 16, 26, {10, 30}, {20, 40}, {44, {18, 38}, {8, 28}}, 15};
const PortWiring kIspDip28{11, 13, 12, 25, {38}, {24}, {28, {14}, {28}}, 14};

struct GangJtagRow {
    const char* name;
    int length;  // data register
    std::uint32_t idcode;
    int rows = 102;
    int segments = 0;  // data registers a row (0: as many as 80 cells take)
    const PortWiring* wiring = &kGang44;
    // The first 32 bits of the signature row as it leaves the factory (0:
    // the identification code's bytes, as the rest of the row).
    std::uint32_t paramWord = 0;
};

// The parameter row's codes of the ISP parts: overlay 3Ch, ISP bit 1,
// verify code 2, erase code 4, program code 6, voltage codes 20 and 10.
constexpr std::uint32_t kParamWord = 0x3C | 1u << 8 | 2u << 9 | 4u << 11 | 6u << 14 | 20u << 18 | 10u << 23;

const GangJtagRow kParts[] = {
    {"JTAG-PLD-40X2", 40, 0x00301043},
    {"JTAG-PLD-80A", 80, 0x00527043},
    {"JTAG-PLD-80B", 80, 0x10301043},
    {"ISPROW-102X40", 40, 0x00301043, 102, 2, &kIsp44, kParamWord},
    {"ISPROW-102X80A", 80, 0x00527043, 102, 1, &kIsp44, kParamWord},
    {"ISPROW-102X80A(DIP28)", 80, 0x00527043, 102, 1, &kIspDip28, kParamWord},
    {"ISPROW-102X80B", 80, 0x10301043, 102, 1, &kIsp44, kParamWord},
    {"ISPROW-158X480", 480, 0x00309043, 158, 1, &kIsp44, kParamWord},
    {"ISPROW-110X160", 160, 0x0032C043, 110, 1, &kIsp44, kParamWord},
};

class GangJtagPld : public TapChip {
public:
    explicit GangJtagPld(const GangJtagRow& row)
        : TapChip({row.wiring->tck,
                   row.wiring->tms,
                   row.wiring->tdi,
                   row.wiring->tdo,
                   {{row.wiring->vcc, 4500, 6500}},
                   row.wiring->gnd},
                  kIrLen, kIrIdcode),
          row_(row),
          rows_(row.rows),
          segments_(row.segments > 0 ? row.segments : kGangRowCells / row.length),
          rowBytes_((row.length * segments_ + 7) / 8),
          sigBytes_(std::max(rowBytes_, (row.length + 7) / 8)),
          array_(static_cast<std::size_t>(rows_ * rowBytes_ + sigBytes_ + 1), 0xFF),
          address_(static_cast<std::size_t>(rows_), 0) {
        // The signature row as it leaves the factory (as long as the data
        // register): the identification code's bytes, repeated, after the
        // parameter codes where the part has them.
        const int first = row.paramWord != 0 ? 4 : 0;
        for (int i = 0; i < first; ++i)
            array_[static_cast<std::size_t>(rows_ * rowBytes_ + i)] =
                static_cast<std::uint8_t>(row.paramWord >> (8 * i));
        for (int i = first; i < row.length / 8; ++i)
            array_[static_cast<std::size_t>(rows_ * rowBytes_ + i)] =
                static_cast<std::uint8_t>(row.idcode >> (8 * (i % 4)));
        dr_.assign(static_cast<std::size_t>(row.length), 1);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return row_.wiring->probe; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets > 1) SetTdoPin(1 + socket);
    }

private:
    static constexpr int kGangRowCells = 80;

    int Cell(int row, int bit) const {
        return (array_[static_cast<std::size_t>(row * rowBytes_ + bit / 8)] >> (bit % 8)) & 1;
    }
    void ClearCell(int row, int bit) {
        array_[static_cast<std::size_t>(row * rowBytes_ + bit / 8)] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
    // Instructions are taken only while the enable pin is held low.
    bool Enabled() { return row_.wiring->enable == 0 || Socket().DrivenLevel(row_.wiring->enable) == 0; }
    // The data register of a row the instruction moves (0 or 1), -1 when
    // the part has no such register.
    int SegmentOf(std::uint32_t ir) const {
        const int s = ir == kIrRead1 || ir == kIrProgram1 ? 1 : 0;
        return s < segments_ ? s : -1;
    }
    bool Secured() const { return array_.back() != 0xFF; }
    // A cell that the socket's stuck-bit fault keeps erased.
    bool Stuck(int row, int bit) {
        const Faults& f = Socket().SocketFaults();
        return f.stuckBitMask && f.stuckBitAddr == static_cast<std::uint32_t>(row * rowBytes_ + bit / 8) &&
               ((f.stuckBitMask >> (bit % 8)) & 1);
    }
    // The addressed row: exactly one bit of the address register set.
    int Row() const {
        int found = -1;
        for (int k = 0; k < rows_; ++k)
            if (address_[static_cast<std::size_t>(k)]) {
                if (found >= 0) return -1;
                found = k;
            }
        return found;
    }

    void CaptureDr(std::uint32_t ir) override {
        if (!Enabled()) return;
        if (ir == kIrIdcode) Capture(row_.idcode, 32);
        if (ir == kIrAddress) Capture(0, rows_);
        // The data register is longer than Capture() holds: it shifts out as it stands.
        if (ir == kIrData) captureDr_ = true;
    }
    int OutBit(std::size_t i) override {
        if (captureDr_ && Instruction() == kIrData) return i < dr_.size() ? dr_[i] : 0;
        return TapChip::OutBit(i);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        captureDr_ = false;
        if (ir == kIrAddress) Last(in, address_, rows_);
        if (ir == kIrData) Last(in, dr_, row_.length);
    }
    void UpdateIr(std::uint32_t ir) override {
        captureDr_ = false;
        Commit();
        if (!Enabled()) return;
        pending_ = ir;
        since_ = Now();
        const int row = Row();
        if ((ir == kIrRead0 || ir == kIrRead1) && row >= 0 && SegmentOf(ir) >= 0) {
            const int from = SegmentOf(ir) * row_.length;
            for (int j = 0; j < row_.length; ++j)
                dr_[static_cast<std::size_t>(j)] = Secured() ? 0 : Cell(row, from + j);
        }
        if (ir == kIrLoadSig)
            for (int j = 0; j < row_.length; ++j) dr_[static_cast<std::size_t>(j)] = Cell(rows_, j);
    }
    void PowerLost() override {
        pending_ = 0;
        captureDr_ = false;
    }

    // The write, erase or security step of the last instruction, when the
    // part had its time for it.
    void Commit() {
        const std::uint64_t held = Now() - since_;
        const std::uint32_t ir = pending_;
        pending_ = 0;
        if (ir == kIrErase && held >= kEraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
        if (held < kWriteMinUs) return;
        if (ir == kIrSecurity) array_.back() = 0;
        const int row = Row();
        if ((ir == kIrProgram0 || ir == kIrProgram1) && SegmentOf(ir) >= 0 && row >= 0 && !Secured()) {
            const int from = SegmentOf(ir) * row_.length;
            for (int j = 0; j < row_.length; ++j)
                if (!dr_[static_cast<std::size_t>(j)] && !Stuck(row, from + j)) ClearCell(row, from + j);
        }
        if (ir == kIrProgramSig)
            for (int j = 0; j < row_.length; ++j)
                if (!dr_[static_cast<std::size_t>(j)]) ClearCell(rows_, j);
    }

    static void Last(const std::vector<int>& in, std::vector<int>& reg, int n) {
        reg.assign(static_cast<std::size_t>(n), 0);
        const std::size_t from = in.size() > static_cast<std::size_t>(n) ? in.size() - static_cast<std::size_t>(n) : 0;
        for (std::size_t i = from; i < in.size(); ++i) reg[i - from] = in[i] & 1;
    }

    GangJtagRow row_;
    int rows_, segments_, rowBytes_, sigBytes_;
    std::vector<std::uint8_t> array_;
    std::vector<int> dr_, address_;
    std::uint32_t pending_ = 0;
    std::uint64_t since_ = 0;
    bool captureDr_ = false;
};

struct Registrars {
    Registrars() {
        for (const GangJtagRow& r : kParts)
            RegisterChipModel(r.name, [&r] { return std::make_unique<GangJtagPld>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
