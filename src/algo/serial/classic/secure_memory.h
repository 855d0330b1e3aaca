// Password-protected secure serial memories: the X76F100 and X76F640 kinds
// (algorithm 45) and the X76F041 kind (algorithm 453). Every array access
// follows an eight-byte password; the passwords are the user's and live in
// the settings record, where the password dialogs edit them.
#pragma once

#include <array>
#include <cstdint>

#include "core/sv_record.h"

namespace fennick {

inline constexpr int kAlgoX76F100 = 45;
inline constexpr int kAlgoX76F041 = 453;
inline constexpr std::uint32_t kX76PasswordBytes = 8;

// Passwords: eight bytes in a nine-byte slot. The byte at slot + 7 goes to
// the chip first, the byte at slot + 0 last; a dialog shows slot + 0 first.
constexpr SvBytes X76Slot(std::uint32_t offset) { return SvBytes{offset, kX76PasswordBytes}; }

// X76F100 kind (sub-algorithm 0).
inline constexpr SvBytes svX76F100ReadPw = X76Slot(17142);
inline constexpr SvBytes svX76F100WritePw = X76Slot(17151);
inline constexpr SvBytes svX76F100NewReadPw = X76Slot(17160);
inline constexpr SvBytes svX76F100NewWritePw = X76Slot(17169);
// X76F640 kind (sub-algorithm 1): zone 0 is 0-1FFFh, zone 1 from 2000h.
inline constexpr SvBytes svX76F640ReadPw0 = X76Slot(17178);
inline constexpr SvBytes svX76F640WritePw0 = X76Slot(17187);
inline constexpr SvBytes svX76F640NewReadPw0 = X76Slot(17196);
inline constexpr SvBytes svX76F640NewWritePw0 = X76Slot(17205);
inline constexpr SvBytes svX76F640ReadPw1 = X76Slot(17214);
inline constexpr SvBytes svX76F640WritePw1 = X76Slot(17223);
inline constexpr SvBytes svX76F640NewReadPw1 = X76Slot(17232);
inline constexpr SvBytes svX76F640NewWritePw1 = X76Slot(17241);
inline constexpr SvBytes svX76F640ResetPw = X76Slot(17250);
inline constexpr SvBytes svX76F640NewResetPw = X76Slot(17259);
// Bit 0 "Reset password", bit 1 "Reset device".
inline constexpr SvField<std::uint8_t> svX76F640ResetOption{17268};
inline constexpr std::uint8_t kX76ResetPassword = 0x01, kX76ResetDevice = 0x02;
// X76F041 kind.
inline constexpr SvBytes svX76F041ReadPw = X76Slot(17278);
inline constexpr SvBytes svX76F041NewReadPw = X76Slot(17287);
inline constexpr SvBytes svX76F041WritePw = X76Slot(17296);
inline constexpr SvBytes svX76F041NewWritePw = X76Slot(17305);
inline constexpr SvBytes svX76F041ConfigPw = X76Slot(17314);
inline constexpr SvBytes svX76F041NewConfigPw = X76Slot(17323);
// The five configuration registers, one 16-bit field each (low byte used):
// ACR1 (blocks 0 and 1), ACR2 (blocks 2 and 3), CR, RR (retry register),
// RC (retry counter).
inline constexpr std::array<SvField<std::uint16_t>, 5> svX76F041Regs = {
    SvField<std::uint16_t>{24836}, SvField<std::uint16_t>{24838}, SvField<std::uint16_t>{24840},
    SvField<std::uint16_t>{24842}, SvField<std::uint16_t>{24844}};

// A password change: the slot the chip checks now and the slot of the value
// it takes. After the chip accepted a change the new value is copied over
// the current one, so the settings always hold the passwords the chip has.
struct X76PasswordChange {
    SvBytes current;
    SvBytes next;
};

void RegisterSecureMemories();

int RdX76F100_45(int type);
int PgmX76F100_45();
// Changes the passwords of the chip from the stored ones (the Security
// operation and the dialog's "Change password"). 1 when every change was
// accepted, -1 otherwise; each change the chip accepted is recorded at once.
int PgmPasswordX76F100_45();

int RdX76F041_453(int type);
int PgmX76F041_453();
int EraX76F041_453();
int PgmPasswordX76F041_453();

// The password the X76F041 has after an erase.
inline constexpr std::array<std::uint8_t, kX76PasswordBytes> kX76F041ErasedPassword{};

}  // namespace fennick
