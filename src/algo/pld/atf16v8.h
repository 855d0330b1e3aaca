// ATF16V8 and ATF20V8 type simple PLDs in edit mode (algorithms 228 for the
// ATF16V8B, 243 for the ATF16V8C family, 229 for the ATF20V8B): their
// entries and their registration.
#pragma once

namespace fennick {

int RdAtf16V8B_228(int type);
int RdAtf16V8C_243(int type);
int RdAtf20V8B_229(int type);
int PgmAtf16V8B_228();
int PgmAtf16V8C_243();
int PgmAtf20V8B_229();
int EraAtf16V8B_228();
int EraAtf16V8C_243();
int EraAtf20V8B_229();
int SecAtf16V8B_228();
int SecAtf16V8C_243();
int SecAtf20V8B_229();

void RegisterAtf16V8();

}  // namespace fennick
