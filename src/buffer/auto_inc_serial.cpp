#include "buffer/auto_inc_serial.h"

#include <cstdint>

#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "core/sv_fields.h"

namespace fennick {

void CalcAutoIncSerial() {
    if (svAutoInc.Get() != 1) return;
    const std::uint32_t start = svAutoIncStart.Get();
    const std::uint32_t end = svAutoIncEnd.Get();
    const auto increment = static_cast<std::uint8_t>(svAutoIncValue.Get());
    const std::uint32_t count = end >= start ? end - start : start - end;
    auto byteAt = [&](std::uint32_t k) { return end >= start ? start + k : start - k; };

    SetBufPage(start);
    const unsigned sum = GetBufByte(start) + increment;
    SetBufByte(start, static_cast<std::uint8_t>(sum));
    if (sum >= 256) {
        // Carry upwards through the bytes that wrap to 0; a carry out of the
        // last byte is lost.
        for (std::uint32_t k = 1; k <= count; ++k) {
            const auto v = static_cast<std::uint8_t>(GetBufByte(byteAt(k)) + 1);
            SetBufByte(byteAt(k), v);
            if (v != 0) break;
        }
    }
    CalcChecksum(BufStart, BufEnd);
}

}  // namespace fennick
