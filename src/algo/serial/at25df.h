// AT25DF, AT25DN, AT26DF and AT26F serial flash (algorithm 433): sectors
// protected one by one (unprotected by status 0 or sector by sector), sector
// lockdown for good with a freeze of the lockdown state, and the 64-byte OTP
// security register of some parts.
#pragma once

#include <cstdint>

#include "hw/hw_func.h"

namespace fennick {

class cSelDevSetup;

inline constexpr int kAlgoAT25DF = 433;

void RegDevSAT25DFxxx(cSelDevSetup& setup);
void Init_SAT25DFxxxY2_433(int action);
AlgoRecord AT25DFRecord();

// Feature word of a row (family field B).
struct AT25DFFeatures {
    bool otp, lockdown, status, alsoAtmel;
};
AT25DFFeatures AT25DFFeaturesOf(std::uint32_t word);

}  // namespace fennick
