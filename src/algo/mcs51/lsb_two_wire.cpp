#include "algo/mcs51/lsb_two_wire.h"

namespace fennick {
namespace {

void Call(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

void LsbSendByte(const LsbTwoWire& link, std::uint8_t byte) {
    for (int i = 0; i < 8; ++i) {
        link.Put((byte >> i) & 1);
        link.Clock();
    }
    Call(link.Release);
    Call(link.After);
}

std::uint8_t LsbReadByte(const LsbTwoWire& link) {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(link.Sample() & 1) << i;
    Call(link.After);
    return static_cast<std::uint8_t>(v);
}

std::uint8_t LsbByteOfSamples(const std::function<int()>& sample) {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(sample() & 1) << i;
    return static_cast<std::uint8_t>(v);
}

}  // namespace fennick
