// Logic configurations of the simulated programmer's FPGA. Each one is a small
// class that turns the commands it knows into pin changes or bus cycles and
// answers the register reads it defines; a command it does not know is an
// error. A new family adds one file that registers its configurations by
// generation and number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "sim/board.h"

namespace fennick::sim {

// What a configuration may use of the programmer.
class OnboardPic;

struct LogicHost {
    Board& board;
    int model;
    // Read-back words that queued reads collect, in order.
    std::vector<std::uint8_t>& readBack;
    // Bytes of the device-memory stream that the next ROM read delivers.
    std::vector<std::uint8_t>& romStream;
    // The error latch (status bit 2) that failed pin waits set.
    bool& errorLatch;
    // The on-board controller behind the controller port; null on models without one.
    OnboardPic* controller = nullptr;
};

class LogicConfig {
public:
    virtual ~LogicConfig() = default;
    virtual int Number() const = 0;
    // One queued command; false when the configuration does not know it.
    virtual bool Command(LogicHost& host, int command, int value) = 0;
    // A queued read of a register (command = register OR 0x80); false when unknown.
    // The default answers the six pin ports with the socket's input levels.
    virtual bool Read(LogicHost& host, int reg, std::uint16_t* word);
    // A command read (command without the read bit) that answers at once.
    virtual bool CommandRead(LogicHost& host, int reg, std::uint16_t* word);
    // A timed wait has passed (so that pin waits can end).
    virtual void Waited(LogicHost&, std::uint64_t) {}
    // The device-memory stream is read past what the configuration queued:
    // a configuration that produces it while it is read appends up to n
    // bytes to out. The default has nothing more (the stream reads 0).
    virtual void StreamMore(LogicHost&, std::size_t /*n*/, std::vector<std::uint8_t>& /*out*/) {}
    // A run of queued commands of one number above the board's own (101 to
    // 127), as the stream holds them: value byte, command byte. Returns how
    // many of them it carried out; the others go through Command one at a
    // time. The default carries out none.
    virtual std::size_t CommandRun(LogicHost&, int /*command*/, std::span<const std::uint8_t> /*pairs*/) { return 0; }
};

// The pin-level commands that several configurations share: 0 sets a pin's
// level (bit 6), 1 its driver and 2 its clock output (bit 6 on); the pin is
// value bits 0-5 plus one. True when command is one of the three; a pin off
// the socket is a board error and the command is taken.
bool PinCommand(Board& b, int command, int value);
// A pin number of a command is on the socket; otherwise a board error.
bool ValidPin(Board& b, int pin);

using LogicFactory = std::function<std::unique_ptr<LogicConfig>(int number)>;

// Registers a configuration for the numbers given, on generation 2 (models 4
// to 7) or 3 (models 8, 9).
void RegisterLogic(int generation, std::vector<int> numbers, LogicFactory factory);
std::unique_ptr<LogicConfig> MakeLogic(int generation, int number);
// (generation, number) pairs registered more than once: the later one wins in
// an order that depends on the link, so any entry here is a fault.
const std::vector<std::pair<int, int>>& RepeatedLogicNumbers();

struct LogicRegistrar {
    LogicRegistrar(int generation, std::vector<int> numbers, LogicFactory factory) {
        RegisterLogic(generation, std::move(numbers), std::move(factory));
    }
};

}  // namespace fennick::sim
