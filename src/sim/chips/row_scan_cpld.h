// CPLDs behind a test access port whose program and read scans carry a row
// of cells and the row's address in one data register: the data first (its
// last cell first), the address behind it, most significant bit first. An
// update under the read instruction takes the address, and the next capture
// shifts that row out, last cell first; an update under the program
// instruction takes row and address, and the wait in Run-Test/Idle that
// follows writes the row (programming only clears cells). Erase sets every
// cell, the special row's included. One special row past the array holds
// the security state; a secured chip senses its array as zeros and ignores
// writes to it. A family gives its instruction codes, its address decoding
// and where its special row keeps the security mark.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/chips/idle_wait.h"
#include "sim/tap_chip.h"

namespace fennick::sim {

struct RowScanSetup {
    TapWiring wiring;
    int irLen = 8;
    std::uint32_t idInstr = 1, idcode = 0;
    int rows = 0, rowBits = 0, addrBits = 0;
    // Instructions; the enter instruction (-1: none needed) must precede
    // reading, programming and erasing, a leave instruction ends that mode.
    std::int64_t enter = -1;
    std::vector<std::uint32_t> leave;
    std::uint32_t program = 0, read = 0, erase = 0;
    std::uint64_t programUs = 0, eraseUs = 0;  // the shortest wait that does them
    // The row an address selects (rows: the special row), -1 for none.
    std::function<int(std::uint32_t address)> rowOf;
    // The special row's cells that form the security mark and the value
    // they show when secured (cell first + k is bit k).
    int markFirst = 0, markBits = 1;
    std::uint32_t markSecured = 0;
    ProbePins probe;
};

class RowScanChip : public TapChip {
public:
    explicit RowScanChip(RowScanSetup setup);
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return s_.probe; }

    int Cell(int row, int bit) const;
    bool Secured() const;
    const std::vector<std::uint32_t>& InstructionLog() const { return irLog_; }

private:
    void PowerLost() override;
    void CaptureDr(std::uint32_t ir) override;
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override;
    void UpdateIr(std::uint32_t ir) override;
    void StateChanged(TapState before, TapState after) override;
    int OutBit(std::size_t i) override;

    std::size_t At(int row, int bit) const;
    void Write(int row, const std::vector<int>& cells);

    RowScanSetup s_;
    int rowBytes_;
    std::vector<std::uint8_t> array_;
    bool programMode_ = false;
    int address_ = -1;  // the row the last read update selected
    std::vector<int> out_;
    // What the next wait in Run-Test/Idle does.
    enum class Armed { None, Program, Erase } armed_ = Armed::None;
    int armedRow_ = -1;
    std::vector<int> armedCells_;
    IdleWait idle_;
    std::vector<std::uint32_t> irLog_;
};

}  // namespace fennick::sim
