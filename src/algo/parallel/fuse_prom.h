// Fuse-link (bipolar) PROMs driven pin by pin (algorithm 300): the address
// on one pin group, the outputs as a second group, and each bit to be set
// blown by lifting its output to a high programming voltage while the supply
// and an enable pin follow the maker's sequence. A blank part reads 0.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterFuseProm();

// The record's operations.
int RdProm_300(int type);
int PgmProm_300();

}  // namespace fennick
