// The adapter configuration of the eight-socket Yorvane-8Gang: some adapters
// carry their own logic device, which is loaded pin by pin for the families
// that use it.
#pragma once

namespace fennick {

inline constexpr int kAdapterImageBytes = 6748;

// Loads the configuration the current adapter and algorithm need (model 3
// only); 1 when loaded or none is needed, -1 when the image is missing or
// of the wrong size.
int GangAdapterCfgLoad();
int AdapterImageLoad(int n);

}  // namespace fennick
