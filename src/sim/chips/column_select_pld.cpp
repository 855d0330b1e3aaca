// A 3.3 V JTAG PLD of 44 columns by 132 cells in PLCC28 (JTAG on package
// pins 1, 8, 15 and 22; the adapter seats pin n on socket pin n + 10), with
// a 64-bit user signature row and a 20-bit architecture row. Instructions
// (5 bits):
//   22  the identifier          1   the column address, one bit a column
//   2   the 132-bit data register
//   10  senses the addressed column into the data register (timed)
//   7   writes the data register into the addressed column (timed)
//   17, 15  the same for the user signature (the first 64 bits)
//   12  the architecture register: captures the row, an update loads it
//   11  writes the architecture register into its row (timed)
//   3   bulk erase (timed)      9   security (timed)
//   21, 27, 30  known, nothing the model needs
// Timed instructions act when the port leaves Run-Test/Idle after the
// chip's minimum there. Programming only clears cells. A secured chip
// senses its columns and architecture row as zeros until an erase; its
// signature stays readable.
#include <algorithm>

#include "sim/chips/idle_wait.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kColumns = 44, kBits = 132, kUes = 64, kArch = 20;
constexpr int kColumnBytes = 17;  // 132 cells a column, rounded up to bytes
constexpr std::size_t kUesAt = kColumns * kColumnBytes, kArchAt = kUesAt + 8, kSecAt = kArchAt + 3;
constexpr std::uint32_t kIdcode = 0x00009043;
constexpr std::uint64_t kSenseUs = 20, kProgramUs = 20'000, kEraseUs = 100'000;

class ColumnSelectPld : public TapChip {
public:
    ColumnSelectPld()
        : TapChip({11, 18, 25, 32, {{{38}, 3000, 4000}}, {24}}, 5, 22), array_(kSecAt + 1, 0xFF) {
        ColumnSelectPld::PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {28, {14}, {28}}; }

private:
    bool Secured() const { return array_[kSecAt] == 0; }
    int Get(std::size_t base, int bit) const { return (array_[base + static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1; }
    void Clear(std::size_t base, int bit) {
        // A stuck cell of the image (its byte and bits) stays 1.
        const Faults& f = Socket().SocketFaults();
        const std::size_t at = base + static_cast<std::size_t>(bit / 8);
        if (f.stuckBitMask && at == f.stuckBitAddr && ((f.stuckBitMask >> (bit % 8)) & 1)) return;
        array_[at] = static_cast<std::uint8_t>(array_[at] & ~(1u << (bit % 8)));
    }
    int Column() const {
        int col = -1, ones = 0;
        for (int c = 0; c < kColumns; ++c)
            if (address_[static_cast<std::size_t>(c)]) ++ones, col = c;
        return ones == 1 ? col : -1;
    }
    void PowerLost() override {
        address_.assign(kColumns, 0);
        data_.assign(kBits, 1);
        arch_.assign(kArch, 1);
        armed_ = 0;
        idle_.Reset();
    }
    void UpdateIr(std::uint32_t ir) override {
        armed_ = ir == 10 || ir == 7 || ir == 17 || ir == 15 || ir == 11 || ir == 3 || ir == 9 ? ir : 0;
    }
    void CaptureDr(std::uint32_t ir) override {
        if (ir == 22) Capture(kIdcode, 32);
        out_.clear();
        if (ir == 1) out_ = address_;
        if (ir == 2) out_ = data_;
        if (ir == 12) {
            out_.assign(kArch, 0);
            if (!Secured())
                for (int i = 0; i < kArch; ++i) out_[static_cast<std::size_t>(i)] = Get(kArchAt, i);
        }
    }
    int OutBit(std::size_t i) override {
        if (Instruction() == 22) return TapChip::OutBit(i);
        return i < out_.size() ? out_[i] : 0;
    }
    static std::vector<int> Last(const std::vector<int>& in, int n, const std::vector<int>& old) {
        std::vector<int> v = old;
        const int k = static_cast<int>(in.size());
        for (int i = 0; i < n && i < k; ++i)
            v[static_cast<std::size_t>(n - 1 - i)] = in[static_cast<std::size_t>(k - 1 - i)];
        return v;
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == 1) address_ = Last(in, kColumns, address_);
        if (ir == 2) data_ = Last(in, kBits, data_);
        if (ir == 12) arch_ = Last(in, kArch, arch_);
    }
    void Perform(std::uint32_t ir) {
        const int col = Column();
        const std::size_t colAt = static_cast<std::size_t>(col) * kColumnBytes;
        switch (ir) {
            case 10:
                data_.assign(kBits, 0);
                if (col >= 0 && !Secured())
                    for (int i = 0; i < kBits; ++i) data_[static_cast<std::size_t>(i)] = Get(colAt, i);
                break;
            case 7:
                if (col >= 0 && !Secured())
                    for (int i = 0; i < kBits; ++i)
                        if (!data_[static_cast<std::size_t>(i)]) Clear(colAt, i);
                break;
            case 17:
                data_.assign(kBits, 1);
                for (int i = 0; i < kUes; ++i) data_[static_cast<std::size_t>(i)] = Get(kUesAt, i);
                break;
            case 15:
                for (int i = 0; i < kUes; ++i)
                    if (!data_[static_cast<std::size_t>(i)]) Clear(kUesAt, i);
                break;
            case 11:
                if (!Secured())
                    for (int i = 0; i < kArch; ++i)
                        if (!arch_[static_cast<std::size_t>(i)]) Clear(kArchAt, i);
                break;
            case 3:
                std::fill(array_.begin(), array_.end(), 0xFF);
                break;
            case 9:
                array_[kSecAt] = 0;
                break;
            default:
                break;
        }
    }
    void StateChanged(TapState before, TapState after) override {
        const auto waited = idle_.Moved(before, after, Now());
        if (!waited) return;
        const std::uint32_t ir = armed_;
        armed_ = 0;
        const std::uint64_t need = ir == 10 || ir == 17 ? kSenseUs : ir == 3 ? kEraseUs : kProgramUs;
        if (ir && *waited >= need) Perform(ir);
    }

    std::vector<std::uint8_t> array_;
    std::vector<int> address_, data_, arch_, out_;
    std::uint32_t armed_ = 0;
    IdleWait idle_;
};

const ChipModelRegistrar kRegistrar("ispGAL22LV10", [] { return std::make_unique<ColumnSelectPld>(); });

}  // namespace
}  // namespace fennick::sim
