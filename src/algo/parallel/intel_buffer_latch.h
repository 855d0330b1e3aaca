// Word-wide Intel-command flash with a write buffer on the latch bus of the
// parallel-port models (catalogue algorithms 37 and 39): pages of the
// buffer's size written with E8h, block erase by the block size of the
// sub-algorithm or a chip erase, lock bits cleared first as the part and its
// maker ask.
#pragma once

namespace fennick {

void RegisterIntelBufferLatch();

}  // namespace fennick
