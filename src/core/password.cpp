#include "core/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <string>

#include "core/sv_fields.h"

namespace fennick {
namespace {

// Slot layout of a digest: one marker byte, then the salt, then the leading
// bytes of PBKDF2-HMAC-SHA256. The marker is a control character that no
// typed password begins with, so it also tells a digest from old plain text.
constexpr std::uint8_t kDigestMarker = 0x01;
constexpr std::size_t kSaltSize = 8;
constexpr std::size_t kDigestSize = 12;
constexpr int kRounds = 100000;
static_assert(1 + kSaltSize + kDigestSize == 21);

using Digest = std::array<std::uint8_t, kDigestSize>;

bool Derive(std::string_view text, const std::uint8_t* salt, Digest& out) {
    return PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), salt, static_cast<int>(kSaltSize), kRounds,
                             EVP_sha256(), static_cast<int>(out.size()), out.data()) == 1;
}

std::string_view PlainText(std::span<const std::uint8_t> slot) {
    const auto* p = reinterpret_cast<const char*>(slot.data());
    return std::string_view(p, strnlen(p, slot.size()));
}

}  // namespace

bool HasPassword(const SvImage& img) { return svPassword.Get(img)[0] != 0; }

bool PasswordIsPlainText(const SvImage& img) {
    auto slot = svPassword.Get(img);
    return slot[0] != 0 && slot[0] != kDigestMarker;
}

bool SetPassword(std::string_view text, SvImage& img) {
    auto slot = svPassword.Get(img);
    if (text.empty()) {
        std::fill(slot.begin(), slot.end(), 0);
        return true;
    }
    std::array<std::uint8_t, 1 + kSaltSize + kDigestSize> fresh{};
    fresh[0] = kDigestMarker;
    Digest digest{};
    if (RAND_bytes(fresh.data() + 1, static_cast<int>(kSaltSize)) != 1) return false;
    if (!Derive(text, fresh.data() + 1, digest)) return false;
    std::memcpy(fresh.data() + 1 + kSaltSize, digest.data(), digest.size());
    std::copy(fresh.begin(), fresh.end(), slot.begin());
    return true;
}

bool CheckPassword(std::string_view text, const SvImage& img) {
    auto slot = svPassword.Get(img);
    if (slot[0] == 0) return false;
    if (slot[0] != kDigestMarker) return PlainText(slot) == text;
    Digest digest{};
    if (!Derive(text, slot.data() + 1, digest)) return false;
    return CRYPTO_memcmp(digest.data(), slot.data() + 1 + kSaltSize, digest.size()) == 0;
}

void ConvertPlainPassword(SvImage& img) {
    if (!PasswordIsPlainText(img)) return;
    std::string plain(PlainText(svPassword.Get(img)));
    SetPassword(plain, img);
}

}  // namespace fennick
