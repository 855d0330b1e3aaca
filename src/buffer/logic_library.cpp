#include "buffer/logic_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/program_state.h"
#include "platform/file_io.h"

namespace fennick {

std::string IcVectorBuf(kIcVectorBufSize, '\0');
int IcPins = kIcPinsStart;
std::string IcName;

namespace {

// A library is a few kilobytes; this only keeps a stray huge file out of memory.
constexpr std::uint64_t kLgReadLimit = 64u << 20;
constexpr std::string_view kSymbols = "01CKXNHLZVGvg";

bool ValidPins(int pins) { return pins >= 2 && pins <= 48 && pins % 2 == 0; }

// Parses ".name nn" from the header line; false when it is none.
bool ParseHeader(std::string_view line, LgEntry& e) {
    if (line.size() < 4 || line[0] != '.') return false;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank < 2) return false;
    std::string_view digits = line.substr(blank + 1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 2) return false;
    int pins = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        pins = pins * 10 + (c - '0');
    }
    if (!ValidPins(pins)) return false;
    e.name = std::string(line.substr(1, blank - 1));
    e.pins = pins;
    return true;
}

}  // namespace

void ResetIcWorkArea() {
    IcVectorBuf.assign(kIcVectorBufSize, '\0');
    IcPins = kIcPinsStart;
    IcName.clear();
}

int LgLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string LgUserFilePath() { return JoinPath(PerUserFolder(), kLgFileName); }

std::string LgFilePath() {
    const std::string own = LgUserFilePath();
    return FileExists(own) ? own : JoinPath(LibraryPath, kLgFileName);
}

LgLibrary ParseLgLibrary(std::string text) {
    LgLibrary lib;
    lib.text = std::move(text);
    const std::string& t = lib.text;
    std::size_t at = t.find('.');
    while (at != std::string::npos) {
        const std::size_t next = t.find('.', at + 1);
        const std::size_t end = next == std::string::npos ? t.size() : next;
        std::size_t eol = t.find_first_of("\r\n", at);
        if (eol == std::string::npos || eol > end) eol = end;
        LgEntry e;
        if (ParseHeader(std::string_view(t).substr(at, eol - at), e)) {
            for (std::size_t i = eol; i < end; ++i)
                if (t[i] != '\r' && t[i] != '\n') e.vectors.push_back(t[i]);
            e.begin = at;
            e.end = end;
            lib.entries.push_back(std::move(e));
        }
        at = next;
    }
    return lib;
}

std::optional<LgLibrary> ReadLgLibrary(const std::string& path) {
    auto bytes = ReadWholeFile(path, kLgReadLimit);
    if (!bytes) return std::nullopt;
    return ParseLgLibrary(std::string(bytes->begin(), bytes->end()));
}

std::string CheckLgName(std::string_view name) {
    if (name.empty()) return "The device name is empty.";
    if (name.size() > kLgNameMax) return fmt::format("The device name has more than {} characters.", kLgNameMax);
    for (char c : name)
        if (c == '.' || c == ' ' || !std::isprint(static_cast<unsigned char>(c)))
            return "The device name may not hold a blank, a \".\" or a control character.";
    return {};
}

std::string CheckLgVectors(std::string_view vectors, int pins) {
    if (pins < kIcPinsMin || pins > kIcPinsMax || pins % 2) return fmt::format("{} is no pin count.", pins);
    const auto n = static_cast<std::size_t>(pins);
    if (vectors.empty() || vectors.size() % n) return "The vectors do not fill whole lines.";
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const char c = vectors[i];
        if (kSymbols.find(c) != std::string_view::npos) continue;
        const std::string what = c == '\0' ? std::string("an empty position") : fmt::format("\"{}\"", c);
        return fmt::format("Vector {} has {} at pin {}.", i / n + 1, what, i % n + 1);
    }
    return {};
}

std::string WorkAreaVectors() {
    if (IcPins <= 0) return {};
    const auto n = static_cast<std::size_t>(IcPins);
    std::size_t at = 0;
    while (at + n <= IcVectorBuf.size() && IcVectorBuf[at] != '\0') at += n;
    return IcVectorBuf.substr(0, at);
}

void LoadLgEntry(const LgEntry& entry) {
    IcVectorBuf.assign(kIcVectorBufSize, '\0');
    const auto n = static_cast<std::size_t>(entry.pins);
    const std::size_t fit = std::min(entry.vectors.size() / n, kIcVectorBufSize / n) * n;
    std::copy_n(entry.vectors.begin(), static_cast<std::ptrdiff_t>(fit), IcVectorBuf.begin());
    IcPins = entry.pins;
    IcName = entry.name;
}

std::string LgTextWith(const LgLibrary& lib, std::string_view name, int pins, std::string_view vectors) {
    std::string block = fmt::format(".{} {:02d}\r\n", name, pins);
    const auto n = static_cast<std::size_t>(pins);
    for (std::size_t at = 0; at + n <= vectors.size(); at += n) {
        block.append(vectors.substr(at, n));
        block.append("\r\n");
    }
    const int i = lib.Find(name);
    if (i < 0) {
        std::string text = lib.text;
        if (!text.empty() && text.back() != '\n') text.append("\r\n");
        return text + block;
    }
    const LgEntry& e = lib.entries[static_cast<std::size_t>(i)];
    return lib.text.substr(0, e.begin) + block + lib.text.substr(e.end);
}

std::string LgTextWithout(const LgLibrary& lib, int index) {
    if (index < 0 || index >= static_cast<int>(lib.entries.size())) return lib.text;
    const LgEntry& e = lib.entries[static_cast<std::size_t>(index)];
    return lib.text.substr(0, e.begin) + lib.text.substr(e.end);
}

bool WriteLgLibrary(const std::string& path, const std::string& text, std::string* why) {
    IoError error;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomic(path, std::span<const std::uint8_t>(p, text.size()), &error)) return true;
    if (why) *why = error.text;
    return false;
}

}  // namespace fennick
