// The 20RA10 fuse map with a parallel row address and fixed programming
// values: no electronic signature is read.
#pragma once

namespace fennick {

void RegisterGal20RA10();

}  // namespace fennick
