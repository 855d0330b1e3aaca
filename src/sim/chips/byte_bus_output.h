// The data pins of a byte-wide cell array as the chip drives them: the
// addressed cell (FFh past the array), with the socket's stuck bit where it
// sits and 00h while the part is secured; and their release.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"
#include "sim/faults.h"

namespace fennick::sim {

class ByteBusOutput {
public:
    explicit ByteBusOutput(const std::array<int, 8>& pins) : pins_(pins) {}

    void Drive(SocketPins& s, const std::vector<std::uint8_t>& image, std::size_t a, bool secured) {
        std::uint8_t v = a < image.size() ? image[a] : 0xFF;
        if (const Faults& f = s.SocketFaults(); f.stuckBitMask && a == f.stuckBitAddr)
            v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        if (secured) v = 0x00;
        for (std::size_t i = 0; i < pins_.size(); ++i) s.Drive(pins_[i], (v >> i) & 1);
        driving_ = true;
    }
    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : pins_) s.Drive(pin, -1);
        driving_ = false;
    }

private:
    const std::array<int, 8>& pins_;
    bool driving_ = false;
};

}  // namespace fennick::sim
