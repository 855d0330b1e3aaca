// Firmware-hub flash in its address-multiplexed programming mode on the USB
// models 4 to 7: the JEDEC-command parts (algorithm 94) and the
// Intel-command parts with block erase (algorithm 82), in PLCC32 and TSOP40,
// through the hub logic image, which latches the address registers into
// the part as row and column.
#pragma once

namespace fennick {

// Adds the records to the USB table.
void RegisterFirmwareHubMuxUsb();

}  // namespace fennick
