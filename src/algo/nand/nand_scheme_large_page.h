// Two large-page parallel NAND families of the USB programmers that power
// the socket through the socket-scheme path (no bus engine): one that reads
// and programs the first two blocks of 2 KB- or 4 KB-page parts with the
// bad blocks skipped, and one self-contained family of 2 KB-page parts (1 KB
// words on 16-bit parts) of 512 to 2048 blocks without bad-block handling.
#pragma once

namespace fennick {

void RegisterNandSchemeLargePage();
// The bad-block list of the first family's Option command.
int ShowBadBlocksNand506();

}  // namespace fennick
