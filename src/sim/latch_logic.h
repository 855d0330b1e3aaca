// Logic configurations of the parallel-port programmers that give the low
// registers a meaning of their own (a latch bus to the chip in place of the
// pin latches). Each is a small class that takes the register writes and
// reads it defines; registers it does not claim keep the programmer's
// default meaning. A family registers its configurations by number from its
// own file.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "sim/board.h"

namespace fennick::sim {

class LatchLogic {
public:
    virtual ~LatchLogic() = default;
    // A register write; false leaves it to the programmer.
    virtual bool Write(Board& board, int reg, int value) = 0;
    // A register read; false leaves it to the programmer.
    virtual bool Read(Board& board, int reg, int* value) = 0;
    // The configuration has just been loaded into a programmer of the model.
    virtual void Loaded(Board& /*board*/, int /*model*/) {}
};

using LatchLogicFactory = std::function<std::unique_ptr<LatchLogic>(int number)>;

// Registers a configuration for the numbers given (the model-0 numbering).
void RegisterLatchLogic(std::vector<int> numbers, LatchLogicFactory factory);
// Numbers registered more than once (a fault: which one serves depends on
// the link order).
const std::vector<int>& RepeatedLatchLogicNumbers();
std::unique_ptr<LatchLogic> MakeLatchLogic(int number);

struct LatchLogicRegistrar {
    LatchLogicRegistrar(std::vector<int> numbers, LatchLogicFactory factory) {
        RegisterLatchLogic(std::move(numbers), std::move(factory));
    }
};

}  // namespace fennick::sim
