// Sector-group protection of JEDEC-command NOR flash with high voltage: the
// status read, and one protect-all / unprotect / protect-selected driver whose
// methods are rows of a table (12 V on RESET#, or on A9 and OE# with a write
// pulse, in the variants the makers ask for). The routines run over a
// JedecBus, so every transport and family shares them; the caller has set
// the part up and powered it and sets the protection voltage around them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "algo/parallel/jedec_commands.h"

namespace fennick {

// What the protection routines work on.
struct ProtectTarget {
    std::vector<std::uint32_t> groups;                  // cell address where each protection group starts
    std::span<std::uint8_t> marks;                      // one a group: 1 protect (read: 1 protected)
    int resetPin = 0, a9Pin = 0, oePin = 0, cePin = 0, wePin = 0;  // socket pins
    // Device quirks.
    bool addressGroupFirst = false;     // each group's address is set before its commands
    bool shortUnprotectVerify = false;  // verify 40h at group | 2, then A0-A7 to 42h
    bool pulseResetFirst = false;       // RESET# is pulsed low once before protecting
    bool plainVerifyForm1 = false;      // the A9 unprotect verifies at the group address alone
    bool offsetVerifyForm3 = false;     // the A9 unprotect of the 9000h pulse verifies at group | 42h
    // Byte-wide methods of the command and OE# kinds: the OE# unprotect
    // writes 40h at each group it verifies (else once, after its pulse), and
    // the wait for the end of a protect command (null: two status polls of
    // the register logic).
    bool verifyWriteEachGroup = false;
    std::function<int(bool progress)> commandPoll;
};

// Reads every group's protection into marks: autoselect in the group (mode
// 1: in the group's own bank), bit 0 of the word at group | 2. 1, or -1 when
// the transport fails or the groups do not fit the marks.
int SectorStatus29ROM(JedecBus& bus, const ProtectTarget& t, int mode);
// With 12 V on the RESET# pin: protects every group (mode 0) or the marked
// ones (mode 1), up to 25 pulses a group. 1, or -1 when a group stays
// unprotected.
int SectorProtect29ROM(JedecBus& bus, const ProtectTarget& t, int pin, int mode);
// With 12 V on the RESET# pin: unprotects all groups, pulsing at the first
// group that still reads protected, at most 1000 passes. 1, or -1.
int SectorUnProtect29ROM(JedecBus& bus, const ProtectTarget& t, int pin);

// The current device's sector and protection-group starts by its layout,
// each list ending with the end of the last one; false (with a message) when
// the device has no layout.
struct SectorTables {
    std::vector<std::uint32_t> sectors;
    std::vector<std::uint32_t> groups;
};
bool CurrentSectorTables(SectorTables& tables);

// A protection method: protect (every group or the marked ones) and unprotect.
struct ProtectMethod {
    const char* name;
    int (*protect)(JedecBus&, const ProtectTarget&, bool selectedOnly);
    int (*unprotect)(JedecBus&, const ProtectTarget&);
};

// The methods of the bus-engine NOR flash families by their sub-algorithm;
// null for a number without a method.
const ProtectMethod* JedecProtectMethod(int subAlgo1);

// Protect all, unprotect all, protect the marked groups; a step runs only
// after one that neither failed nor was broken off (3), and the result is
// the last step's.
int RunProtectSequence(JedecBus& bus, const ProtectTarget& t, const ProtectMethod& method);

}  // namespace fennick
