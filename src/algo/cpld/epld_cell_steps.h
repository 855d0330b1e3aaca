// Steps the EPROM-cell EPLD records share: the word a read walk keeps for
// its second pass, and a cell read whose value is needed at once (the
// program loops, which read after every pulse).
#pragma once

#include <cstdint>

namespace fennick {

// Direct models: the word into CmpBuf entry index for the loop's second
// pass (the queued models take it from the read-back instead).
void KeepEpldCellWord(int index, std::uint32_t word);

// The value of a read just issued into OpState.read_d: at once on the
// direct models, after one exchange (USB_Func.ReadFunc) on the queued ones.
// 1, or -1 when the exchange failed.
int TakeEpldCellWord(std::uint32_t issued);

}  // namespace fennick
