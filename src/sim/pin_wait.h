// Logic configurations that hold the programmer's queued pin wait (command
// 7): the delay counter that runs inside such a wait stops as soon as the
// pin shows the level, and the rest of the wait takes no time, as on the
// real programmer.
#pragma once

namespace fennick::sim {

class PinWaitLogic {
public:
    enum class State { None, Waiting, Met };
    virtual ~PinWaitLogic() = default;
    virtual State PinWaitState() const = 0;
};

}  // namespace fennick::sim
