// The supervisor password that guards production mode. The settings record
// never holds it in the clear: its 21-byte slot keeps a marked, salted
// PBKDF2 digest. A slot written by an older program holds the plain text; it
// is still accepted and is replaced by the digest when the record is next
// written. An empty slot (first byte 0) means that no password is set.
#pragma once

#include <string_view>

#include "core/sv_record.h"

namespace fennick {

inline constexpr int kPasswordMaxLength = 20;

bool HasPassword(const SvImage& img = SvRecord);
// Stores the digest of text; an empty text removes the password. False when
// no salt could be drawn (the slot is then left as it was).
bool SetPassword(std::string_view text, SvImage& img = SvRecord);
// Exact, case-sensitive comparison with the stored password. False when none
// is set.
bool CheckPassword(std::string_view text, const SvImage& img = SvRecord);
// True when the slot holds a password in the clear.
bool PasswordIsPlainText(const SvImage& img = SvRecord);
// Replaces a plain-text password by its digest; does nothing otherwise.
void ConvertPlainPassword(SvImage& img = SvRecord);

}  // namespace fennick
