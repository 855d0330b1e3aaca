// Stored texts keep their code pages (Korean 949, Japanese 932); the program
// works in UTF-8 and converts at the edge.
#pragma once

#include <string>
#include <string_view>

namespace fennick {

enum class CodePage { Ansi1252, Korean949, Japanese932 };

// Unconvertible bytes become U+FFFD; the result is always valid UTF-8.
std::string ToUtf8(std::string_view bytes, CodePage cp);
// Characters the code page lacks become '?'.
std::string FromUtf8(std::string_view utf8, CodePage cp);

}  // namespace fennick
