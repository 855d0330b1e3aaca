// The programmer's queued pin wait (command 7) as the pin-level sets keep
// it: bit 7 of the value opens a wait for the level in bit 6 on the pin in
// bits 0-5; a value without bit 7 closes it, and a wait closed before its
// pin showed the level sets the error latch. A timed-out wait is the chip's
// fault, not a protocol error.
#pragma once

#include <optional>

#include "sim/logic_config.h"
#include "sim/pin_wait.h"

namespace fennick::sim {

class QueuedPinWait {
public:
    // Command 7 with its value; a pin off the socket is a board error.
    void Command(LogicHost& host, int command, int value) {
        Board& b = host.board;
        const int pin = (value & 0x3F) + 1;
        if (!ValidPin(b, pin)) return;
        if (value & 0x80) {
            wait_ = Wait{pin, (value >> 6) & 1, b.ReadLevel(pin) == ((value >> 6) & 1)};
        } else if (wait_) {
            if (!wait_->reached) {
                b.Note(TraceKind::Register, command, value, "pin wait timed out");
                host.errorLatch = true;
            }
            wait_.reset();
        }
    }

    // Time has passed: the pin may show the level now.
    void Waited(LogicHost& host) {
        if (wait_ && !wait_->reached) wait_->reached = host.board.ReadLevel(wait_->pin) == wait_->level;
    }

    PinWaitLogic::State State() const {
        if (!wait_) return PinWaitLogic::State::None;
        return wait_->reached ? PinWaitLogic::State::Met : PinWaitLogic::State::Waiting;
    }

private:
    struct Wait {
        int pin;
        int level;
        bool reached;
    };
    std::optional<Wait> wait_;
};

}  // namespace fennick::sim
