// The latch bus of the parallel-port programmers as the classic JEDEC flash
// families drive it: numbered registers of the loaded logic configuration
// hold the address, the gang sockets' gate, the control value, the read
// mode, the data and two family registers. A family writes its flow with
// these calls, so that each of its steps (a register, a control value, a
// wait) stays visible in its own module; its power-up and power-down are
// step lists that a scope runs, the power-down on every exit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fennick::latch {

// Registers.
inline constexpr int kRegAddr0 = 0;      // address bits 0-7
inline constexpr int kRegAddr1 = 1;      // address bits 8-15
inline constexpr int kRegAddr2 = 2;      // address bits 16-23
inline constexpr int kRegGate = 3;       // socket gate of the gang models
inline constexpr int kRegControl = 4;    // control value
inline constexpr int kRegReadMode = 5;   // 0 single reads, 1 reads with address increment
inline constexpr int kRegData = 6;       // data bits 0-7 (a write drives them with a strobe)
inline constexpr int kRegDataHigh = 7;   // data bits 8-15: written before 6, read after 6
inline constexpr int kRegCycleMode = 8;  // 4 after power-up; 8 the command-cycle mode
inline constexpr int kRegOptions = 9;    // family options

// Socket gate values: all sockets off, all on, socket n alone.
inline constexpr int kGateAllOff = 255;
inline constexpr int kGateAllOn = 0;
constexpr int GateOnly(int socket) { return ~(1 << socket) & 0xFF; }

// Control values of the JEDEC flash families.
inline constexpr int kCtlPower = 147;       // power-up and power-down
inline constexpr int kCtlIdle = 211;        // idle
inline constexpr int kCtlWrite = 221;       // command and program writes
inline constexpr int kCtlRead = 223;        // read (then back to kCtlWrite)
inline constexpr int kCtlEraseWrite = 213;  // write mode of the erase and protection routines
inline constexpr int kCtlEraseRead = 199;   // read in that mode (then back to kCtlEraseWrite)
inline constexpr int kCtlReadLoop = 219;    // the read loop
inline constexpr int kCtlWePulse = 83;      // write-enable pulse
inline constexpr int kCtlResetPulse = 149;  // reset pulse (followed by kCtlEraseWrite)

// Register 5.
inline constexpr int kReadSingle = 0, kReadIncrement = 1;
// Register 8.
inline constexpr int kCycleModeNormal = 4, kCycleModeCommand = 8;

// One step of a power-up or power-down list.
struct Step {
    enum Kind { Pull, Levels, Ground, Vcc, WaitMs, Reg, StartAddress, Gate, Reset, Skip };
    Kind kind = Skip;
    int a = 0, b = 0;
};

// The steps, named as the flow charts say them.
constexpr Step PullMode(int mode) { return {Step::Pull, mode, 0}; }          // SetPull(mode, the pin level)
constexpr Step LevelsOff() { return {Step::Levels, 0, 0}; }                  // SetLevels(0, 0, 0, 0)
// SetLevels(ch1, ch2, 0, 0): supply channels 1 and 2 at levels (0.1 V), 3 and 4 at 0.
constexpr Step SupplyLevels(int ch1, int ch2) { return {Step::Levels, ch1, ch2}; }
constexpr Step GroundOn() { return {Step::Ground, 1, 0}; }
constexpr Step GroundOff() { return {Step::Ground, 0, 0}; }
constexpr Step VccOn() { return {Step::Vcc, 1, 0}; }  // at the scope's VCC
constexpr Step VccOff() { return {Step::Vcc, 0, 0}; }
constexpr Step Wait(int ms) { return {Step::WaitMs, ms, 0}; }
constexpr Step Reg(int reg, int value) { return {Step::Reg, reg, value}; }
constexpr Step RegIf(bool when, int reg, int value) { return when ? Reg(reg, value) : Step{}; }
constexpr Step LoadStartAddress() { return {Step::StartAddress, 0, 0}; }  // registers 0-2 := ChipStart
constexpr Step Sockets(int gate) { return {Step::Gate, gate, 0}; }        // the gate, as the bus writes it
constexpr Step HwReset() { return {Step::Reset, 0, 0}; }

// How a family's bus is set up.
struct LatchSetup {
    // Command cycles OR the low address byte into bits 8-15 (555h becomes
    // 5555h); addresses that are only set are not widened.
    bool widen = false;
    // Command cycles write address bits 0-15 only: bits 16-23 stay as the
    // last address set left them.
    bool commandKeepsBank = false;
    // The gate goes through the hardware's socket select (same encoding).
    bool selectSocket = false;
    int dataWidth = 16;  // 8: byte reads and writes leave register 7 alone
};

class JedecLatch {
public:
    explicit JedecLatch(const LatchSetup& s = {}) : s_(s) {}
    const LatchSetup& Setup() const { return s_; }

    void Write(int reg, int value) const;
    int ReadReg(int reg) const;
    void Control(int value) const { Write(kRegControl, value); }
    void Gate(int value) const;
    void AllSockets() const { Gate(kGateAllOn); }
    void NoSockets() const { Gate(kGateAllOff); }
    void SocketOnly(int socket) const { Gate(GateOnly(socket)); }

    // Registers 0-2 := the address as it stands (never widened).
    void SetAddress(std::uint32_t address) const;
    // The address a command cycle puts out (widened when the setup says so).
    std::uint32_t CommandAddress(std::uint32_t address) const;
    // One command cycle: the (widened) address into registers 0-2 (0-1 when
    // commands keep the bank), then the data into register 6.
    void Cycle(std::uint32_t address, std::uint8_t data) const;
    // The two unlock cycles and a command at the first unlock address.
    void Command(std::uint32_t unlock1, std::uint32_t unlock2, std::uint8_t command) const;
    // Register 7 := high byte (word-wide), register 6 := low byte.
    void Data(std::uint16_t word) const;
    // A read under the control value, then the control value back: register
    // 6, and register 7 on a word-wide bus.
    std::uint16_t ReadUnder(int readValue, int backValue) const;
    // Register 6 (and 7) as they stand, in the control value already set.
    std::uint16_t ReadData() const;

private:
    LatchSetup s_;
};

// Gang polling: each socket 0 .. GangIdx alone in turn is tested; the poll
// fails when any socket fails, and every socket is enabled again afterwards.
// One socket (GangIdx 0) is tested as it is selected.
bool GangPoll(const JedecLatch& bus, const std::function<bool(int socket)>& test);

// The word read walk of the read loop: the family has set the read
// control value and the counter's increment mode, the latches hold
// ChipStart; per word registers 6 and 7,
// with register 2 at every 64 K-word boundary after the first (atBank also
// runs there, and at the first word). The data step of the type for each.
int ReadWalk16(const JedecLatch& bus, int type,
               const std::function<void(std::uint32_t address, bool first)>& atBank = {});

// The erase wait of the gang models: up to `steps` steps of 100 ms, each
// shown (a confirmed break gives 3); the current socket (from 0) alone is
// read under readValue, then backValue; bit 7 set moves on to the next
// socket, and ends the wait (1) on socket GangIdx; -1 when the steps run out.
int EraseWait(const JedecLatch& bus, int steps, int readValue, int backValue);

// Supply channels 1 and 2 at a level for the scope's life, 0 afterwards
// (the high-voltage protection procedures).
class ProtectionLevel {
public:
    explicit ProtectionLevel(int level);
    ~ProtectionLevel();
    ProtectionLevel(const ProtectionLevel&) = delete;
    ProtectionLevel& operator=(const ProtectionLevel&) = delete;
};

// The family's power plan: VCC, the pin-driver level and the step lists.
struct PowerPlan {
    int vcc = 0;   // 0.1 V
    int pull = 0;  // pin-driver level, 0.1 V
    std::vector<Step> up, down;
};

// The socket's power for one entry: Open runs the power-up steps; the
// power-down steps run when the scope ends, however the entry ends, after
// any pin that the scope raised to a high voltage and the programming
// supply have been switched off.
class PowerScope {
public:
    explicit PowerScope(const JedecLatch& bus) : bus_(bus) {}
    ~PowerScope() { Close(); }
    PowerScope(const PowerScope&) = delete;
    PowerScope& operator=(const PowerScope&) = delete;

    void Open(PowerPlan plan);
    void Close();
    bool IsOpen() const { return open_; }
    int Vcc() const { return plan_.vcc; }

    // The programming supply on a socket pin (HwFunc.VppPin), held until it
    // is switched off or the scope ends.
    void PinHigh(int pin);
    void PinOff(int pin);
    // The raised pin through VppPinSwitch at a level (0.1 V), and back.
    void PinSwitch(int pin, int level);
    void PinSwitchOff(int pin, int restLevel);
    // The programming supply for the run (HwFunc.VppOnOff); off leaves the
    // supply at restLevel.
    void VppOn(int level);
    void VppOff(int restLevel = 0);

private:
    void Run(const std::vector<Step>& steps) const;

    const JedecLatch& bus_;
    PowerPlan plan_;
    std::vector<int> raised_;
    bool vpp_ = false;
    bool open_ = false;
};

// The rows of the sector-protection table, derived from the layout of a
// sub-algorithm: where each protection group starts, in units of 4,096
// cells (address = entry << 12), and last the layout's end. Empty for a
// sub-algorithm without a layout.
std::vector<std::uint32_t> SectorProtTbl(int subAlgo);

// A sector-protection routine of the dialog: the protect marks (1 protect;
// a read stores 1 for a protected sector), the sector count and the sector
// starts as SectorProtTbl gives them. 1, -1, or 0 when not available.
using SectorProtRoutine = std::function<int(std::span<std::uint8_t>, int, std::span<const std::uint32_t>)>;
using SectorProtRoutines = std::vector<std::pair<std::string, SectorProtRoutine>>;

}  // namespace fennick::latch
