// The single-line frames of the octal serial flash families on the
// programmer's octal bus engine (spiob): the FlashPort that the shared
// register, sector-protection and extra-area routines speak through while
// the chip is in SPI, and the page chunk of the main array in whatever
// interface the family has put the chip in.
#pragma once

#include <cstdint>
#include <span>

#include "algo/serial/flash_port.h"

namespace fennick {

class OctalFlashPort : public FlashPort {
public:
    int Open(int op) override;
    void Close() override;
    std::uint32_t BlockSize() const override { return 256; }
    int Transfer(const SpiFrame& f) override;
    int WaitReady(std::uint32_t time, bool progress) override;
};

// One chunk of a page with spiob's program command at the present width, the
// engine polling after it. In DTR the parts take byte pairs at even
// addresses: a chunk that starts or ends on an odd cell is padded with the
// blank value, which leaves the neighbouring cell as it is. 1 or -1.
int OctalProgramChunk(std::uint32_t address, std::span<const std::uint8_t> bytes);

}  // namespace fennick
