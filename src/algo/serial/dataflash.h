// Serial DataFlash: memory organised in pages of 264, 528 or 1,056 bytes
// (or, once configured, 256, 512 or 1,024), addressed by page number with a
// byte offset. The page addressing is shared by the USB family and the
// classic-table family.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "algo/serial/flash_port.h"
#include "engine/algo_registry.h"

namespace fennick {

// The address bytes of the page that holds `address`, at byte offset 0.
// DataFlash pages of 264, 528 or 1,056 bytes put the page number above 9, 10
// or 11 offset bits; power-of-two pages (`powerOfTwo`) are the byte address
// of the page start. Another DataFlash page length has no address form:
// count 0, and the operation is refused.
struct PageAddr {
    std::array<std::uint8_t, 3> bytes{};
    int count = 0;  // bytes to send
    std::uint32_t Value() const { return static_cast<std::uint32_t>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]); }
};
PageAddr DataFlashPageAddr(std::uint32_t address, std::uint32_t pageLength, bool powerOfTwo);

// Cells of one page programmed through the chip's buffer (0x82). The chip
// replaces the whole page, so when `bytes` is not the whole page the page is
// read first (0x52) and its other cells go back unchanged. The transfer's
// result; the wait for the chip is the caller's.
int SendDataFlashPage(FlashPort& port, std::uint32_t start, std::span<const std::uint8_t> bytes,
                      std::uint32_t pageLength, bool powerOfTwo);

// The classic-table record (algorithm 43 of the parallel-port table).
inline constexpr int kAlgoDataFlash = 43;
AlgoRecord DataFlashClassicRecord();

}  // namespace fennick
