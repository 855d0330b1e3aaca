// Sector-group protection of 16-bit JEDEC NOR flash on the USB register logic
// by the in-system method: 12 V on the part's RESET# pin, then 60h/40h cycles
// protect a group, unprotect the whole chip and verify. The Samsung K8P/K8Q
// bank parts take their bank's address on the autoselect and verify cycles.
// The caller has powered the part up and, for the writes, set both supply
// channels to the protection level; these only switch the supply onto the pin.
#pragma once

namespace fennick {

// Every group's protection into the dialog's marks (1 protected); bank 1
// gives autoselect at the group's own bank. 1, or -1 when the groups do not
// fit the marks or a read fails.
int GroupStatus29(int bank);
// Every group (which 0) or the marked ones (which 1) protected with the
// supply on socket pin `pin`, up to 25 tries a group. 1, or -1.
int SectorProtect29(int pin, int which);
// The whole chip unprotected with the supply on `pin`, at most 1000 passes. 1, or -1.
int SectorUnProtect29ROM(int pin);

}  // namespace fennick
