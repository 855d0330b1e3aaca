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
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPinCount = 44;
constexpr int kTck = 35, kTms = 38, kTdi = 16;
constexpr int kIrLen = 5;
constexpr std::uint32_t kIrIdcode = 22, kIrAddress = 1, kIrData = 2, kIrLoadSig = 17, kIrProgramSig = 15,
                        kIrSecurity = 9, kIrErase = 16;
constexpr std::uint32_t kIrProgram0 = 7, kIrProgram1 = 8, kIrRead0 = 10, kIrRead1 = 11;
constexpr std::uint64_t kWriteMinUs = 20000, kEraseMinUs = 100000;
constexpr int kRows = 102, kRowCells = 80, kRowBytes = 10;

struct GangJtagRow {
    const char* name;
    int length;  // data register
    std::uint32_t idcode;
};
constexpr GangJtagRow kParts[] = {
    {"JTAG-PLD-40X2", 40, 0x00301043},
    {"JTAG-PLD-80A", 80, 0x00527043},
    {"JTAG-PLD-80B", 80, 0x10301043},
};

class GangJtagPld : public TapChip {
public:
    explicit GangJtagPld(const GangJtagRow& row)
        : TapChip({kTck, kTms, kTdi, 1, {{{10, 30}, 4500, 6500}}, {20, 40}}, kIrLen, kIrIdcode),
          row_(row),
          array_(static_cast<std::size_t>((kRows + 1) * kRowBytes + 1), 0xFF) {
        // The signature row as it leaves the factory (as long as the data
        // register): the identification code's bytes, repeated.
        for (int i = 0; i < row.length / 8; ++i)
            array_[static_cast<std::size_t>(kRows * kRowBytes + i)] =
                static_cast<std::uint8_t>(row.idcode >> (8 * (i % 4)));
        dr_.assign(static_cast<std::size_t>(row.length), 1);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    // Package pins whose socket pins (n + 2) are the adapter's supply pins.
    ProbePins Probe() const override { return {kPinCount, {18, 38}, {8, 28}}; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets > 1) SetTdoPin(1 + socket);
    }

private:
    int Cell(int row, int bit) const {
        return (array_[static_cast<std::size_t>(row * kRowBytes + bit / 8)] >> (bit % 8)) & 1;
    }
    void ClearCell(int row, int bit) {
        array_[static_cast<std::size_t>(row * kRowBytes + bit / 8)] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
    bool Secured() const { return array_.back() != 0xFF; }
    // A cell that the socket's stuck-bit fault keeps erased.
    bool Stuck(int row, int bit) {
        const Faults& f = Socket().SocketFaults();
        return f.stuckBitMask && f.stuckBitAddr == static_cast<std::uint32_t>(row * kRowBytes + bit / 8) &&
               ((f.stuckBitMask >> (bit % 8)) & 1);
    }
    // The addressed row: exactly one bit of the address register set.
    int Row() const {
        int found = -1;
        for (int k = 0; k < kRows; ++k)
            if (address_[static_cast<std::size_t>(k)]) {
                if (found >= 0) return -1;
                found = k;
            }
        return found;
    }

    void CaptureDr(std::uint32_t ir) override {
        if (ir == kIrIdcode) Capture(row_.idcode, 32);
        if (ir == kIrAddress) Capture(0, kRows);
        // The data register is longer than Capture() holds: it shifts out as it stands.
        if (ir == kIrData) captureDr_ = true;
    }
    int OutBit(std::size_t i) override {
        if (captureDr_ && Instruction() == kIrData) return i < dr_.size() ? dr_[i] : 0;
        return TapChip::OutBit(i);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        captureDr_ = false;
        if (ir == kIrAddress) Last(in, address_, kRows);
        if (ir == kIrData) Last(in, dr_, row_.length);
    }
    void UpdateIr(std::uint32_t ir) override {
        captureDr_ = false;
        Commit();
        pending_ = ir;
        since_ = Now();
        const int row = Row();
        const int half = row_.length < kRowCells ? row_.length : 0;
        if ((ir == kIrRead0 || ir == kIrRead1) && row >= 0) {
            const int from = ir == kIrRead1 ? half : 0;
            for (int j = 0; j < row_.length; ++j)
                dr_[static_cast<std::size_t>(j)] = Secured() ? 0 : Cell(row, from + j);
        }
        if (ir == kIrLoadSig)
            for (int j = 0; j < row_.length; ++j) dr_[static_cast<std::size_t>(j)] = Cell(kRows, j);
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
        const bool half = row_.length < kRowCells;
        if ((ir == kIrProgram0 || (ir == kIrProgram1 && half)) && row >= 0 && !Secured()) {
            const int from = ir == kIrProgram1 ? row_.length : 0;
            for (int j = 0; j < row_.length; ++j)
                if (!dr_[static_cast<std::size_t>(j)] && !Stuck(row, from + j)) ClearCell(row, from + j);
        }
        if (ir == kIrProgramSig)
            for (int j = 0; j < row_.length; ++j)
                if (!dr_[static_cast<std::size_t>(j)]) ClearCell(kRows, j);
    }

    static void Last(const std::vector<int>& in, std::vector<int>& reg, int n) {
        reg.assign(static_cast<std::size_t>(n), 0);
        const std::size_t from = in.size() > static_cast<std::size_t>(n) ? in.size() - static_cast<std::size_t>(n) : 0;
        for (std::size_t i = from; i < in.size(); ++i) reg[i - from] = in[i] & 1;
    }

    GangJtagRow row_;
    std::vector<std::uint8_t> array_;
    std::vector<int> dr_, address_ = std::vector<int>(kRows, 0);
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
