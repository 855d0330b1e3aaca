#include "core/messages.h"

#include <cstdlib>
#include <mutex>

#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "platform/text_codec.h"

namespace fennick {
namespace {

// The message file is a few dozen kilobytes; anything far larger is not one.
constexpr std::uint64_t kLngFileMaxSize = 16u << 20;

struct LangFont {
    const char* name;
    int charset;
    int size;
};

constexpr LangFont kLangFonts[] = {
    {"Courier", 1, 8},
    {"굴림", 129, 9},
    {"ＭＳ Ｐゴシック", 128, 9},
};

// The Japanese file, converted to UTF-8 once when it is read: the search below
// then never mistakes the second byte of a double-byte character for a quote or
// a backslash.
struct LngFile {
    std::mutex mutex;
    bool loaded = false;
    bool missing = false;
    std::string text;
};

LngFile lng;

// Reads the file into lng; the caller holds the mutex. Returns the error line
// to log once the mutex is released, or "".
std::string LoadLocked() {
    if (lng.loaded || lng.missing) return {};
    auto bytes = ReadWholeFile(JoinPath(LibraryPath, kLngFileName), kLngFileMaxSize);
    if (!bytes) {
        lng.missing = true;
        return fmt::sprintf("Can not open %s!", kLngFileName);
    }
    lng.text =
        ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), CodePage::Japanese932);
    lng.loaded = true;
    return {};
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The Japanese text of message n in the loaded file: the third double quote
// after "// n " opens it; it ends at the next quote, at "//" or at the line's
// end. The two characters \n become a line break. A line with fewer quotes
// has no translation (it never lends one from the next line).
std::optional<std::string> FindLocked(int n) {
    const std::string& t = lng.text;
    const std::string key = fmt::sprintf("// %d ", n);
    const std::size_t pos = t.find(key);
    if (pos == std::string::npos) return std::nullopt;
    std::size_t i = pos + key.size();
    for (int quotes = 0; quotes < 3; ++i) {
        if (i >= t.size() || IsLineEnd(t[i])) return std::nullopt;
        if (t[i] == '"') ++quotes;
    }
    if (i >= t.size() || t[i] == '"') return std::nullopt;

    std::string out;
    std::size_t chars = 0;
    while (i < t.size() && chars < kLngTextMax) {
        char c = t[i];
        if (c == '"' || IsLineEnd(c)) break;
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') break;
        if (c == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
            out += '\n';
            i += 2;
        } else {
            // Whole UTF-8 sequences, so that the cut never splits a character.
            std::size_t len = 1;
            while (i + len < t.size() && (static_cast<unsigned char>(t[i + len]) & 0xC0) == 0x80) ++len;
            out.append(t, i, len);
            i += len;
        }
        ++chars;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

const LangFont& CurrentFont() { return kLangFonts[GetLangNo()]; }

}  // namespace

bool LoadLngFile() {
    std::string error;
    bool ok;
    {
        std::lock_guard lock(lng.mutex);
        error = LoadLocked();
        ok = lng.loaded;
    }
    if (!error.empty()) LogPrintf("%s", error);
    return ok;
}

std::optional<std::string> GetLngText(int n) {
    std::string error;
    std::optional<std::string> found;
    {
        std::lock_guard lock(lng.mutex);
        error = LoadLocked();
        if (lng.loaded) found = FindLocked(n);
    }
    if (!error.empty()) LogPrintf("%s", error);
    return found;
}

void FreeLngFile() {
    std::lock_guard lock(lng.mutex);
    lng.loaded = lng.missing = false;
    lng.text.clear();
    lng.text.shrink_to_fit();
}

std::string MsgText(int n) {
    if (n < 0 || n >= kMsgCount) return {};
    const MsgEntry& e = MsgTable[n];
    if (*e.En == '\0') return {};
    switch (GetLangNo()) {
        case 1:
            return *e.Ko != '\0' ? e.Ko : e.En;
        case 2:
            if (auto ja = GetLngText(n)) return *ja;
            return e.En;
        default:
            return e.En;
    }
}

void LogMsgNo(int n) { LogPrintf("-%s", MsgText(n)); }

int GetLangNo() {
    switch (svLangId.Get()) {
        case kLangIdKorean:
            return 1;
        case kLangIdJapanese:
            return 2;
        default:
            return 0;
    }
}

int SystemLangId() {
    struct LocaleLang {
        std::string_view prefix;
        int langId;
    };
    static constexpr LocaleLang kLocales[] = {
        {"en", 1033}, {"ko", 1042}, {"ja", 1041}, {"zh", 2052}, {"de", 1031},
        {"fr", 1036}, {"es", 3082}, {"it", 1040}, {"ru", 1049}, {"pt", 2070},
    };
    std::string_view locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    std::string_view lang = locale.substr(0, locale.find_first_of("_.@"));
    for (const auto& l : kLocales)
        if (lang == l.prefix) return l.langId;
    return kLangIdEnglish;
}

void SetLangId(int choice) {
    switch (choice) {
        case 0:
            svLangId.Set(static_cast<std::uint32_t>(SystemLangId()));
            break;
        case 1:
            svLangId.Set(kLangIdEnglish);
            break;
        case 2:
            svLangId.Set(kLangIdKorean);
            break;
        case 3:
            svLangId.Set(kLangIdJapanese);
            break;
        default:
            break;
    }
}

std::string GetLangFontName() { return CurrentFont().name; }
int GetLangCharset() { return CurrentFont().charset; }
int GetLangFontSize() { return CurrentFont().size; }

}  // namespace fennick
