// Holds the socket's power for as long as the scope lives: however the scope is
// left (a result, an early return, an exception), the programmer goes back to
// its idle state with every supply off and every driver released.
#pragma once

#include <functional>

namespace fennick {

// Supplies to 0, then the programmer's reset (HwFunc.Reset): every supply off
// and every driver released. Sent even when a transfer of the step failed.
void PowerDownSocket();

class PowerScope {
public:
    // off: the power-down; the default resets the programmer (HwFunc.Reset).
    PowerScope();
    explicit PowerScope(std::function<void()> off);
    ~PowerScope();
    PowerScope(const PowerScope&) = delete;
    PowerScope& operator=(const PowerScope&) = delete;

    // Powers down now; the scope's end then does nothing more.
    void Off();

private:
    std::function<void()> off_;
};

}  // namespace fennick
