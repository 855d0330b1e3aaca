// Pin samples that read the same on every programmer: a sample is taken now and
// its value used later. Where the hardware vector acts at once the level is
// kept here as it is read; where it queues its calls the sample is a queued
// read whose value comes back when the queue is executed.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

class PinSamples {
public:
    // Samples the pin (HwFunc.RdPin).
    void Take(int pin);
    // Makes the samples taken so far readable: executes the queue on the
    // queued models. 1, or -1 when the transfer failed (the link failure then
    // holds for the rest of the step).
    int Collect();
    // The next sample, in the order taken (HwFunc.GetPin on the queued models).
    int Next(int pin);

private:
    std::vector<std::uint8_t> direct_;
    std::size_t pos_ = 0;
};

}  // namespace fennick
