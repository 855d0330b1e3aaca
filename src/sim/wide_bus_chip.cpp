#include "sim/wide_bus_chip.h"

#include <algorithm>

namespace fennick::sim {

bool BusChipPower(SocketPins& s, std::span<const int> signals, int minMv, int maxMv, const std::string& name,
                  bool& damaged) {
    bool supply = false, ground = false;
    for (int p = 1; p <= 48; ++p) {
        if (std::find(signals.begin(), signals.end(), p) != signals.end()) continue;
        const int mv = s.Millivolts(p);
        if (mv == 0) ground = true;
        if (mv >= minMv) supply = true;
        if (mv > maxMv && !damaged) {
            damaged = true;
            s.Damage(name + ": supply above its maximum on pin " + std::to_string(p));
        }
    }
    return supply && ground;
}

}  // namespace fennick::sim
