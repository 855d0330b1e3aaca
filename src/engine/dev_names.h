// Tests on the current device's name, hexadecimal text conversion and the key
// filters of the option forms' edit fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

bool DevNameIs(std::string_view text);
// The name without its "(QPI)" or, failing that, "(Quad_IO)" suffix and all
// after it.
std::string DevNameBase(std::string_view name);
// True when the base name equals prefix + an item of the "/"-separated list.
bool DevNameIsOneOf(std::string_view prefix, std::string_view list);
bool NameIsOneOf(std::string_view name, std::string_view prefix, std::string_view list);
// 1-based position of the first c, 0 when absent.
int ChrPos(std::string_view text, char c);

// Hexadecimal digits up to the first other character (no validation beyond
// that); leading zeros are skipped.
std::uint32_t HexStrToInt(std::string_view text);
std::uint8_t HexToByte(std::string_view text);   // the first 2 digits
std::uint16_t HexToWord(std::string_view text);  // the first 4 digits
std::uint8_t HexNibble(std::string_view text);   // the first digit
// Up to 16 digits in base 16 (other bases: up to what 64 bits hold).
std::uint64_t HexStrToU64(std::string_view text, int base);
// a to the power n (n 0 gives 1).
std::int64_t IntPow(std::int64_t a, int n);
// True when the settings hold the engineering marker (the engineering test
// window was unlocked).
bool IsEngMode();

// Edit-field filters: keep allowed keys (upper-casing a-f for hex) and
// backspace (8); any other key becomes 0 and the result is false.
bool KeyHexOnly(char& key);
bool KeyDecOnly(char& key);
bool KeyBinOnly(char& key);

}  // namespace fennick
