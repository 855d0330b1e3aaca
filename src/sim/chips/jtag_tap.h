// Programmable logic behind a test access port whose configuration is rows
// of cells: an instruction table says what each instruction does, a row
// store keeps the cells (erased to 1; programming only clears them), and the
// row being worked on comes from an address register that is one-hot,
// binary or Gray coded, or from a counter that moves on after every row
// read or written. Reading, programming and erasing take place while the
// port waits in Run-Test/Idle, and only a wait of the chip's own minimum
// does them. A secured chip senses its array rows as zeros until an erase.
// A family with more (a mode word, a row outside the address range) derives
// from the model and overrides the row selection.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/tap_chip.h"

namespace fennick::sim {

enum class TapAddressing { OneHot, Binary, Gray, AutoIncrement };

enum class TapOp {
    Idcode,       // captures the identifier
    Address,      // the address register: a shift register that keeps its stages
    AddressInit,  // timed: the row counter back to row 0
    Register,     // a plain register of its length, kept for the family to read
    LoadRow,      // the row latch: what Update-DR leaves in it
    ReadRow,      // timed: senses the addressed row; its register shifts it out
    ProgramRow,   // timed: the latch's zeros into the addressed row (its register loads the latch)
    Erase,        // timed: every cell back to 1, security included
    Secure,       // timed
    EnterProgram,
    LeaveProgram,
    LoadUser,     // the user row's latch
    ReadUser,     // timed: senses the user row
    ProgramUser,  // timed
    Nothing,      // known, does nothing the model needs
};

struct TapInstr {
    std::uint32_t code;
    TapOp op;
    std::uint64_t minUs = 0;  // the shortest wait in Run-Test/Idle that does the timed ops
    int length = 0;           // Register: its bits
};

struct RowTapSetup {
    TapWiring wiring;
    int irLen = 8;
    std::uint32_t idInstr = 0;
    std::uint32_t idcode = 0;
    int rows = 0, rowBits = 0;
    int addrBits = 0;
    TapAddressing addressing = TapAddressing::Binary;
    int userBits = 0;
    std::vector<TapInstr> instructions;
    // The sense register shifts a row out last cell first (cell n - 1 on the
    // first clock); otherwise in the order the latch took it in.
    bool readReversed = false;
    // Programming of rows and the user row needs the enter instruction first.
    bool needsProgramMode = false;
    ProbePins probe;
};

class RowTapChip : public TapChip {
public:
    explicit RowTapChip(RowTapSetup setup);
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return s_.probe; }

    // Cell of the row store (row s_.rows is the user row) and the security state.
    int Cell(int row, int bit) const;
    bool Secured() const { return array_.back() == 0; }
    // Every instruction taken at Update-IR since the chip was made, in order
    // (what a trace of the port shows the chip was told).
    const std::vector<std::uint32_t>& InstructionLog() const { return irLog_; }

protected:
    // The row the next read or program goes to, -1 for none. The default
    // decodes the address register or takes the counter.
    virtual int SelectedRow() const;
    // What a row sensed of a secured chip shows (the array reads zeros).
    virtual bool HidesWhenSecured(int row) const { return row < s_.rows; }
    // The row's cell count: the array rows have rowBits, the user row userBits.
    virtual int BitsOf(int row) const { return row == s_.rows ? s_.userBits : s_.rowBits; }
    // The value a Register instruction keeps, first-in bit lowest.
    std::uint64_t RegisterValue(std::uint32_t code) const;
    const RowTapSetup& Setup() const { return s_; }
    // The latch's zeros into a row of the store (stuck cells stay 1), for a
    // family whose own registers program rows.
    void ProgramCells(int row, const std::vector<int>& latch) { Program(row, latch); }

    void PowerLost() override;
    void CaptureDr(std::uint32_t ir) override;
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override;
    void UpdateIr(std::uint32_t ir) override;
    void StateChanged(TapState before, TapState after) override;
    int OutBit(std::size_t i) override;

private:
    const TapInstr* Find(std::uint32_t code) const;
    std::size_t At(int row, int bit) const;
    void Clear(int row, int bit);
    void Sense(int row);
    void Program(int row, const std::vector<int>& latch);
    void Perform(const TapInstr& t);
    void Step();  // the counter moves on

    RowTapSetup s_;
    int rowBytes_, userBytes_;
    std::vector<std::uint8_t> array_;
    std::vector<int> address_;  // stages, [0] at TDO
    std::vector<int> latch_, userLatch_, sensed_;
    std::vector<int> out_;  // the register captured, when the chip has one for the instruction
    bool outValid_ = false;
    std::vector<std::pair<std::uint32_t, std::vector<int>>> registers_;
    int counter_ = 0;
    bool programMode_ = false;
    const TapInstr* armed_ = nullptr;  // the timed instruction the next idle wait does
    std::optional<std::uint64_t> idleSince_;
    std::vector<std::uint32_t> irLog_;
};

// The stages of a register of n bits after an update: the old stages moved
// on by the bits shifted in, [0] at TDO.
std::vector<int> ShiftedStages(const std::vector<int>& old, const std::vector<int>& in);

}  // namespace fennick::sim
