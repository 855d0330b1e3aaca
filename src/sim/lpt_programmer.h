// One simulated parallel-port programmer (models 0, 1 and 3) as the host sees
// it on the port: the register protocol in nibbles, the timer and its done
// line, the logic download bit stream and the 93Cx6 identity EEPROM on the
// lines of register 13. Registers are kept as written; the pin and switch
// maps of the models read them from here. Model 3 has eight sockets, chosen
// by register 14.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/faults.h"
#include "sim/latch_logic.h"
#include "sim/trace.h"
#include "sim/virtual_clock.h"

namespace fennick::sim {

inline constexpr int kGangSockets = 8;  // model 3

struct LptProgrammerSetup {
    int model = 0;               // 0, 1 or 3
    std::uint16_t base = 0x378;  // the port it hangs on
    std::string makerTag = "FNCK";
    std::string serial = "0000001";
    std::string hwRev = "1.0";
    int eepromAddressBits = 10;  // 10 or 6, the two identity EEPROM sizes
};

class LptProgrammer {
public:
    LptProgrammer(const LptProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock);

    // Port side.
    void WriteData(std::uint8_t value);
    void WriteControl(std::uint8_t value);
    std::uint8_t ReadStatus();

    // Counts one port access; false when the transfer fault takes it (the
    // access never reaches the programmer and the host's port reports an
    // I/O error).
    bool Gate();
    // Gate and access under one hold of the board: false, and nothing
    // reaches the programmer, when the transfer fault takes the access.
    bool GatedWriteData(std::uint8_t value);
    bool GatedWriteControl(std::uint8_t value);
    bool GatedReadStatus(std::uint8_t& value);
    int Transfers() const { return transfers_; }

    // Test side.
    const LptProgrammerSetup& Setup() const { return setup_; }
    Board& board() { return board_; }
    Trace& trace() { return trace_; }
    Faults& faults() { return faults_; }
    std::uint8_t Register(int r) const { return regs_[static_cast<std::size_t>(r & 31)]; }
    std::vector<std::uint16_t>& Eeprom() { return eeprom_; }
    int LogicNumber() const { return logic_; }
    // The sockets' pass LEDs (bit n = socket n): model 3's LED register,
    // model 0's gang-adapter LED latch.
    unsigned SocketLeds() const { return socketLeds_; }
    bool Powered() const { return powered_; }
    void Unplug() { powered_ = false; }

private:
    bool GateHeld();
    void WriteDataHeld(std::uint8_t value);
    void WriteControlHeld(std::uint8_t value);
    std::uint8_t ReadStatusHeld();
    enum class Phase { Idle, Address, High, ReadHigh, ReadLow };

    void RegisterWrite(int reg, int value);
    bool Model1Register(int reg, int value);
    bool Model0Register(int reg, int value, bool banked);
    int RegisterRead(int reg);
    int RegisterValue(int reg);
    void StartTimer(int count);
    void EepromLines(std::uint8_t value);
    void EndLogicDownload();
    void DefaultEeprom();
    int LogicBits() const { return setup_.model == 1 ? 42416 : 70704; }
    int PrescalerReg() const { return setup_.model == 1 ? 18 : 19; }
    bool BankSet() const { return setup_.model != 1 && (regs_[15] & 0x80); }

    LptProgrammerSetup setup_;
    std::shared_ptr<VirtualClock> clock_;
    Trace trace_;
    Faults faults_;
    Board board_;
    bool powered_ = true;
    int transfers_ = 0;
    unsigned socketLeds_ = 0;
    unsigned socketSupply_ = 0;  // model 3: latch 28 outputs 0-3

    std::array<std::uint8_t, 32> regs_{};
    Phase phase_ = Phase::Idle;
    int reg_ = 0;
    int high_ = 0;
    int readValue_ = 0;
    int statusNibble_ = 0;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
    std::uint64_t timerEnd_ = 0;

    bool downloading_ = false;
    std::vector<std::uint8_t> image_;
    int bits_ = 0;
    int logic_ = -1;
    std::unique_ptr<LatchLogic> latch_;  // the loaded configuration's own registers

    // Identity EEPROM (16-bit words) and its serial state.
    std::vector<std::uint16_t> eeprom_;
    std::uint8_t lines_ = 0;
    bool writeEnabled_ = false;
    int shiftCount_ = 0;
    std::uint32_t shift_ = 0;
    int opcode_ = -1;
    int address_ = 0;
    int readBit_ = -1;  // next data bit the chip puts out, -1 none
    int dataOut_ = 1;
};

}  // namespace fennick::sim
