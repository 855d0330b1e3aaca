// Pin readings taken now and used later, the same on every model: on the
// direct models a reading is there at once; on the queued models it is a
// queued register read whose value arrives when the queue runs. A family
// samples in the order it drives the chip and takes the values back in the
// same order after Collect, so one routine serves both kinds of programmer.
//
// Between the first Sample and Collect no other read may be queued: the
// sampler owns the read-back of its batch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

class PinSampler {
public:
    // One reading of a socket pin (1..48).
    void Sample(int pin);
    // One reading of each pin, in order (bit i of NextBits is pins[i]).
    void SampleBus(std::span<const int> pins);
    // Makes every reading taken so far available: runs the queue on the
    // queued models (1, or -1 when the transfer failed; the readings are then
    // dropped). Nothing to do on the direct models.
    int Collect();
    // Readings taken and not yet consumed.
    int Pending() const;
    // The next reading in sampling order, 0 or 1 (0 when none is left).
    int Next();
    // The next count readings as bits, the first one in bit 0 (at most 64).
    std::uint64_t NextBits(int count);
    // Drops every reading.
    void Clear();

private:
    std::vector<std::uint8_t> pins_;    // pins queued and not yet collected
    std::vector<std::uint8_t> values_;  // collected readings
    std::size_t next_ = 0;
};

// One reading of a pin taken now on every model: on the queued models what is
// queued runs first. 0 or 1, or -1 when the transfer failed.
int SamplePinNow(int pin);

}  // namespace fennick
