// What the serial-row GAL models share at each change of their pins: one
// damage report a supply, the first time it passes its limit, and the low
// pulse of the strobe, which writes the addressed row when program/verify is
// high from its fall to its rise and loads the row into the register when
// program/verify was low at the fall.
#pragma once

#include <cstdint>
#include <string>

#include "sim/chip_model.h"

namespace fennick::sim {

class SupplyGuard {
public:
    static constexpr int kVccMaxMv = 7000;

    void Check(SocketPins& s, const char* part, int vccMv, int vppMv, int vppMaxMv) {
        if (vccMv > kVccMaxMv && !vccHarmed_) {
            vccHarmed_ = true;
            s.Damage(std::string(part) + ": VCC above 7 V");
        }
        if (vppMv > vppMaxMv && !vppHarmed_) {
            vppHarmed_ = true;
            s.Damage(std::string(part) + ": VPP above its limit");
        }
    }

private:
    bool vccHarmed_ = false, vppHarmed_ = false;
};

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
