// The strobe of the serial-row PLD models (the GAL and ATF kinds alike): its
// low pulse writes the addressed row when program/verify (or program
// enable) is high from its fall to its rise, and loads the row into the
// register when it was low at the fall.
#pragma once

#include <cstdint>

namespace fennick::sim {

class RowStrobe {
public:
    // In edit mode: a pulse that ends with this change writes (write(held),
    // its length in microseconds) or loads (load()).
    template <class Write, class Load>
    void Edge(int strobe, int progVerify, std::uint64_t nowUs, Write write, Load load) {
        if (strobe == 0 && last_ == 1) {
            fellUs_ = nowUs;
            writing_ = progVerify == 1;
        }
        if (strobe == 1 && last_ == 0) {
            if (writing_ && progVerify == 1)
                write(nowUs - fellUs_);
            else if (!writing_)
                load();
        }
    }
    // After every change, in edit mode or not.
    void Settle(int strobe) { last_ = strobe; }

private:
    int last_ = 1;
    std::uint64_t fellUs_ = 0;
    bool writing_ = false;
};

}  // namespace fennick::sim
