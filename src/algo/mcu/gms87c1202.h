// Hynix GMS87C1202 one-time-programmable microcontrollers (algorithm 175):
// an 8-bit bus carries the latched high and low address bytes and the data,
// three select lines choose latching, programming or reading. Eleven
// configuration bytes (a customer identifier and the option byte) follow
// the code; their values are shared with the part's option dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace fennick {

inline constexpr int kAlgoGms87c1202 = 175;

struct Gms87c1202Pins {
    std::array<int, 8> data;
    int s0, s1, s2, strobe;
};
std::optional<Gms87c1202Pins> Gms87c1202PinsOf(int subAlgo);

// Configuration byte i (0 to 10) at this device address.
inline constexpr std::uint32_t Gms87c1202CfgAddress(int i) { return 0x0F00 + 0x50 + 16 * static_cast<std::uint32_t>(i); }
inline constexpr int kGmsCfgCount = 11, kGmsCustomerIdLen = 10;
inline constexpr std::uint8_t kGmsOscBit = 0x01, kGmsProtectBit = 0x04;

// Shared with the option dialog; they live until the program ends.
extern std::array<std::uint8_t, kGmsCfgCount> GmsCfgBytes;
extern std::uint32_t GmsOscSel;       // 0 or 1
extern std::uint32_t GmsCodeProtect;  // 0 or 1
extern std::array<char, kGmsCustomerIdLen + 1> GmsCustomerId;

// The customer identifier as text (up to the first zero byte) and back.
std::string GmsCustomerIdText();
void SetGmsCustomerIdText(const std::string& text);

// The texts of the two choices, as the option dialog lists them.
inline constexpr const char* kGmsOscillatorTexts[] = {"Normal Oscillator", "External RC Oscillator"};
inline constexpr const char* kGmsCodeProtectTexts[] = {"Allow Code Read Out", "Lock Code Read Out"};

// Writes the customer ID and the two choices into the main log, as the
// option dialog would show them.
void LogOptGms87C1202();

int RdGMS87C1202(int type);
int PgmGMS87C1202();
int RdConfigGMS87C1202();
int PgmConfigGMS87C1202();

void RegisterGms87c1202();

}  // namespace fennick
