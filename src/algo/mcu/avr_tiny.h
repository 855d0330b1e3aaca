// The later AVR parts on the high-voltage parallel protocol: the ATtiny26/
// ATtiny2313 record (380), the ATtiny261/461/861-type record (455) and the
// AT90CAN/AT90USB/AT90PWM record (456); and the AT90S records (117, 125),
// which speak the older byte-wise form of the protocol. Their operation
// entries, the routines behind their fuse dialogs' buttons and their fuse
// records.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoTiny380 = 380, kAlgoTiny455 = 455, kAlgoAt90_456 = 456;
inline constexpr int kAlgoAt90s117 = 117, kAlgoAt90s125 = 125;

// The fuse bytes a record programs and compares for a part group: the
// extended byte when ext, the bits compared, bits always written erased,
// and whether the group has fuses the record writes at all.
struct TinyFuseRecord {
    bool ext = false;
    std::uint32_t mask = 0;
    std::uint32_t orValue = 0;
};
std::optional<TinyFuseRecord> TinyFuseRecordOf(int algo, int subAlgo);
// The factory fuse value of the current part, where known.
std::optional<std::uint32_t> TinyFactoryFuses(int algo, int subAlgo);

// ATtiny26, ATtiny2313 and their 32-pin parts.
int RdId_380();
int Rd_380(int type);
int Pgm_380();
int Era_380();
int SecTiny26();
int RdFuseAtMega_380();

// ATtiny261/461/861-type parts.
int RdId_455();
int RdATtiny461(int type);
int Pgm_455();
int Era_455();
int Sec_455();
int RdFuseTiny461_455();
int PgmFuseTiny461_455();

// AT90 parts with CAN, USB or PWM.
int RdId_456();
int Rd_456(int type);
int Pgm_456();
int Era_456();
int Sec_456();
int RdFuseAT90xxx_456();
int PgmFuseAT90xxx_456();

// AT90S parts.
int RdId_117();
int Rd_117(int type);
int Pgm_117();
int Era_117();
int Sec_117();
int RdId_125();
int Rd_125(int type);
int Pgm_125();
int Era_125();
int Sec_125();

// The records of the ATtiny, AT90 and AT90S parts (RegisterAvrTiny also
// registers the AT90S ones).
void RegisterAvrTiny();
void RegisterAvrAt90s();

}  // namespace fennick
