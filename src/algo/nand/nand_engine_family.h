// Parallel SLC NAND flash (x8, 2 KB to 8 KB pages) on the programmers with
// the bus engine: read, blank check, verify, program and erase through the
// engine's NAND command layer, with the bad-block handling of the shared
// NAND management (skip, replace, or every block).
#pragma once

namespace fennick {

// The option hook: action 1 defaults, 2 load, 3 store; every call also sets
// the geometry of the current device, the engine times and the areas.
void Init_SMX30xxY2_566(int action);
void RegisterNandEngineFamily();

}  // namespace fennick
