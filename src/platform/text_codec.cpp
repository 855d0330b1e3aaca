#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace fennick {
namespace {

const char* IconvName(CodePage cp) {
    switch (cp) {
        case CodePage::Korean949: return "CP949";
        case CodePage::Japanese932: return "CP932";
        case CodePage::Ansi1252: break;
    }
    return "CP1252";
}

std::string Convert(std::string_view in, const char* from, const char* to, std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    std::vector<char> buf(4096);
    auto* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one byte and mark it.
            out.append(replacement);
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, CodePage cp) { return Convert(bytes, IconvName(cp), "UTF-8", "\xEF\xBF\xBD"); }

std::string FromUtf8(std::string_view utf8, CodePage cp) { return Convert(utf8, "UTF-8", IconvName(cp), "?"); }

}  // namespace fennick
