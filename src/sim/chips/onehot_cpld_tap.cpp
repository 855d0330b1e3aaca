// JTAG CPLDs with one-hot row addressing (8-bit instructions) in the 48-pin
// package on its adapter (TMS 16, TCK 22, TDI 18, TDO 21; supply 6 and 30,
// ground 7 and 31, 3.0 V to 3.6 V, harmed above 4.0 V). The cells are erased
// to 1: an array of rows, a second area of 56-bit rows, a 32-bit user code,
// the done cell and the security cell. After the enable instruction (15h;
// 1Eh ends it):
// - 01h / 2Bh: the one-hot address register of the array / second area
//   (stage j, counted from TDO, selects row n - 1 - j);
// - 0Ah / 28h: after 20 us in Run-Test/Idle the addressed row is sensed into
//   the row register; 02h / 2Dh shift that register (bit i the i-th out, and
//   the i-th in loads the latch);
// - 07h / 2Eh: after 30 ms the addressed row's cells clear where the latch
//   holds 0; 17h shifts the user code, 1Ah programs it the same way;
// - 2Fh programs the done cell (30 ms), 09h the security cell (30 ms), 03h
//   erases every cell (150 ms); 14h ends the erase.
// The instruction register captures 01 with bit 2 set once the done cell is
// programmed. A secured chip senses its array and second area as zeros
// until an erase.
#include <algorithm>
#include <array>

#include "sim/chip_model.h"
#include "sim/chips/jtag_tap.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kIrLen = 8, kUserBits = 32, kSecondBits = 56;
constexpr std::uint32_t kIrIdcode = 0x16, kIrEnable = 0x15, kIrDisable = 0x1E, kIrUserCode = 0x17,
                        kIrUserProgram = 0x1A, kIrDone = 0x2F, kIrErase = 0x03, kIrSecurity = 0x09;
struct AreaInstr {
    std::uint32_t address, data, program, read;
};
constexpr AreaInstr kAreas[2] = {{0x01, 0x02, 0x07, 0x0A}, {0x2B, 0x2D, 0x2E, 0x28}};
constexpr std::uint64_t kSenseUs = 20, kProgramUs = 30'000, kEraseUs = 150'000;

struct OneHotChipRow {
    const char* name;
    std::uint32_t idcode;
    int rows, bits, secondRows;
};

// The members by their identifiers; the names are the catalogue's own.
const OneHotChipRow kChips[] = {
    {"JTAG-ONEHOT-A", 0x00144043, 169, 243, 12}, {"JTAG-ONEHOT-B", 0x10145043, 109, 123, 6},
    {"JTAG-ONEHOT-C", 0x00145043, 109, 123, 6},  {"JTAG-ONEHOT-D", 0x30180043, 0, 0, 5},
    {"JTAG-ONEHOT-E", 0x00147043, 61, 81, 0},
};

const TapWiring kWiring{22, 16, 18, 21, {{{6, 30}, 3000, 4000}}, {7, 31}};

class OneHotCpld : public TapChip {
public:
    explicit OneHotCpld(const OneHotChipRow& row) : TapChip(kWiring, kIrLen, kIrIdcode), row_(row) {
        bytes_[0] = (row.bits + 7) / 8;
        bytes_[1] = (kSecondBits + 7) / 8;
        const std::size_t n = static_cast<std::size_t>(row.rows * bytes_[0] + row.secondRows * bytes_[1] + 4 + 1);
        array_.assign(n, 0xFF);
        PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {48, {7, 31}, {6, 30}}; }

private:
    int Rows(int area) const { return area == 0 ? row_.rows : row_.secondRows; }
    int Bits(int area) const { return area == 0 ? row_.bits : kSecondBits; }
    // Byte of a cell: the array rows, the second-area rows, the user code,
    // then the flags byte (bit 0 done, bit 1 security; 0 programmed).
    std::size_t At(int area, int row, int bit) const {
        const int base = area == 0   ? 0
                         : area == 1 ? row_.rows * bytes_[0]
                                     : row_.rows * bytes_[0] + row_.secondRows * bytes_[1];
        const int rowBytes = area == 2 ? 0 : bytes_[area];
        return static_cast<std::size_t>(base + row * rowBytes + bit / 8);
    }
    int Cell(int area, int row, int bit) const { return (array_[At(area, row, bit)] >> (bit % 8)) & 1; }
    void Clear(int area, int row, int bit) {
        std::uint8_t& b = array_[At(area, row, bit)];
        b = static_cast<std::uint8_t>(b & ~(1u << (bit % 8)));
    }
    bool Done() const { return (array_.back() & 1) == 0; }
    bool Secured() const { return (array_.back() & 2) == 0; }

    void PowerLost() override {
        mode_ = false;
        for (int a = 0; a < 2; ++a) {
            address_[a].assign(static_cast<std::size_t>(Bits(a)), 0);
            latch_[a].assign(static_cast<std::size_t>(Bits(a)), 1);
            sensed_[a].assign(static_cast<std::size_t>(Bits(a)), 0);
        }
        userLatch_.assign(kUserBits, 1);
        armed_ = 0;
        idleSince_ = -1;
    }
    std::uint64_t IrCapture() const override { return 0x01 | (Done() ? 0x04 : 0); }

    int Selected(int area) const {
        const auto& st = address_[area];
        const int n = static_cast<int>(st.size());
        int row = -1, ones = 0;
        for (int j = 0; j < n; ++j)
            if (st[static_cast<std::size_t>(j)]) ++ones, row = n - 1 - j;
        return ones == 1 && row < Rows(area) ? row : -1;
    }
    int AreaOf(std::uint32_t ir, std::uint32_t AreaInstr::*field) const {
        for (int a = 0; a < 2; ++a)
            if (kAreas[a].*field == ir && Rows(a) > 0) return a;
        return -1;
    }

    void CaptureDr(std::uint32_t ir) override {
        out_.clear();
        if (ir == kIrIdcode) {
            Capture(row_.idcode, 32);
            return;
        }
        if (!mode_) return;
        const int data = AreaOf(ir, &AreaInstr::data);
        if (data >= 0) out_ = sensed_[data];
        if (ir == kIrUserCode)
            for (int i = 0; i < kUserBits; ++i) out_.push_back(Cell(2, 0, i));
    }
    int OutBit(std::size_t i) override {
        if (!out_.empty()) return i < out_.size() ? out_[i] : 0;
        return TapChip::OutBit(i);
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (!mode_) return;
        const int address = AreaOf(ir, &AreaInstr::address), data = AreaOf(ir, &AreaInstr::data);
        if (address >= 0) address_[address] = ShiftedStages(address_[address], in);
        if (data >= 0) latch_[data] = ShiftedStages(latch_[data], in);
        if (ir == kIrUserCode) userLatch_ = ShiftedStages(userLatch_, in);
    }
    void UpdateIr(std::uint32_t ir) override {
        armed_ = 0;
        if (ir == kIrEnable) mode_ = true;
        if (ir == kIrDisable) mode_ = false;
        if (mode_) armed_ = ir;
    }
    void StateChanged(TapState before, TapState after) override {
        if (after == TapState::Idle && before != TapState::Idle) idleSince_ = static_cast<std::int64_t>(Now());
        if (before != TapState::Idle || after == TapState::Idle) return;
        const std::uint32_t ir = armed_;
        const std::int64_t since = idleSince_;
        armed_ = 0;
        idleSince_ = -1;
        if (!ir || since < 0) return;
        const auto waited = static_cast<std::uint64_t>(static_cast<std::int64_t>(Now()) - since);
        Perform(ir, waited);
    }
    void Perform(std::uint32_t ir, std::uint64_t us) {
        const int read = AreaOf(ir, &AreaInstr::read), program = AreaOf(ir, &AreaInstr::program);
        if (read >= 0 && us >= kSenseUs) {
            const int row = Selected(read);
            for (int i = 0; i < Bits(read); ++i)
                sensed_[read][static_cast<std::size_t>(i)] = row < 0 || Secured() ? 0 : Cell(read, row, i);
        } else if (program >= 0 && us >= kProgramUs) {
            const int row = Selected(program);
            if (row >= 0 && !Secured()) ProgramCells(program, row, latch_[program]);
        } else if (ir == kIrUserProgram && us >= kProgramUs) {
            ProgramCells(2, 0, userLatch_);
        } else if (ir == kIrDone && us >= kProgramUs) {
            array_.back() = static_cast<std::uint8_t>(array_.back() & ~1u);
        } else if (ir == kIrSecurity && us >= kProgramUs) {
            array_.back() = static_cast<std::uint8_t>(array_.back() & ~2u);
        } else if (ir == kIrErase && us >= kEraseUs) {
            std::fill(array_.begin(), array_.end(), 0xFF);
        }
    }
    // The latch's zeros into a row; a stuck cell (its byte and bits in the
    // image) stays 1.
    void ProgramCells(int area, int row, const std::vector<int>& latch) {
        const Faults& f = Socket().SocketFaults();
        for (std::size_t i = 0; i < latch.size(); ++i) {
            const int bit = static_cast<int>(i);
            const bool stuck =
                f.stuckBitMask && At(area, row, bit) == f.stuckBitAddr && ((f.stuckBitMask >> (bit % 8)) & 1);
            if (latch[i] == 0 && !stuck) Clear(area, row, bit);
        }
    }

    const OneHotChipRow& row_;
    std::array<int, 2> bytes_{};
    std::vector<std::uint8_t> array_;
    std::array<std::vector<int>, 2> address_, latch_, sensed_;
    std::vector<int> userLatch_, out_;
    bool mode_ = false;
    std::uint32_t armed_ = 0;
    std::int64_t idleSince_ = -1;
};

struct Registrars {
    Registrars() {
        for (const OneHotChipRow& row : kChips)
            RegisterChipModel(row.name, [&row] { return std::make_unique<OneHotCpld>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
