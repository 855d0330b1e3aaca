#include "sim/wide_bus_chip.h"

namespace fennick::sim {

bool BusChipPower(SocketPins& s, std::span<const int> signals, int minMv, int maxMv, const std::string& name,
                  bool& damaged) {
    return BusChipPower(s, ReadPinMillivolts(s), signals, minMv, maxMv, name, damaged);
}

PinMillivolts48 ReadPinMillivolts(SocketPins& s) {
    PinMillivolts48 mv{};
    mv[0] = -1;
    for (int p = 1; p <= 48; ++p) mv[static_cast<std::size_t>(p)] = s.Millivolts(p);
    return mv;
}

bool BusChipPower(SocketPins& s, const PinMillivolts48& pins, std::span<const int> signals, int minMv, int maxMv,
                  const std::string& name, bool& damaged) {
    std::uint64_t signal = 0;
    for (int p : signals)
        if (p > 0 && p <= 48) signal |= std::uint64_t{1} << p;
    bool supply = false, ground = false;
    for (int p = 1; p <= 48; ++p) {
        if ((signal >> p) & 1) continue;
        const int mv = pins[static_cast<std::size_t>(p)];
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
