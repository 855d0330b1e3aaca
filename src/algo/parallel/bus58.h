// Sixteen-bit flash and SRAM on the register bus interface of the
// parallel-port models (algorithm record 58): JEDEC identifier, read,
// word program and chip erase, and the SRAM pattern test as its Option.
#pragma once

namespace fennick {

// Adds record 58 to the main table.
void RegisterBus58();

// The SRAM test of the record's Option operation.
int SramTest();

}  // namespace fennick
