// Low-voltage entry into a PIC's programming mode by a 32-bit key: with VDD
// up, MCLR pulsed high and then held low while the key is clocked in (most
// significant bit first, taken on the rising PGC edges); MCLR raised again
// opens the mode, which lasts until MCLR falls or the power goes.
#pragma once

#include <cstdint>

namespace fennick::sim {

class IcspKeyEntry {
public:
    enum class Event { None, Left, Entered };

    // One look at the pins: the part powered, MCLR at its logic high, the
    // PGC and PGD levels. Left when the power is off or MCLR has fallen;
    // Entered when MCLR rises after the key.
    Event Step(bool powered, bool mclrHigh, int pgc, int pgd, std::uint32_t key) {
        Event e = Event::None;
        if (!powered) {
            e = Event::Left;
            armed_ = sawHigh_ = false;
            bits_ = 0;
        } else if (!mclrHigh) {
            if (mclrWasHigh_) {  // MCLR fell: the mode ends, a key may follow
                e = Event::Left;
                armed_ = sawHigh_;
                shift_ = 0;
                bits_ = 0;
            }
            if (armed_ && pgc == 1 && lastPgc_ != 1) {
                shift_ = shift_ << 1 | static_cast<std::uint32_t>(pgd & 1);
                ++bits_;
            }
        } else if (!mclrWasHigh_) {  // MCLR rose
            sawHigh_ = true;
            if (armed_ && bits_ == 32 && shift_ == key) e = Event::Entered;
            armed_ = false;
        }
        mclrWasHigh_ = powered && mclrHigh;
        lastPgc_ = pgc;
        return e;
    }

private:
    bool mclrWasHigh_ = false, sawHigh_ = false, armed_ = false;
    int lastPgc_ = 0, bits_ = 0;
    std::uint32_t shift_ = 0;
};

}  // namespace fennick::sim
