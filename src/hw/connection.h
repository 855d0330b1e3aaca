// Connecting the programmer of the configured model: model flags, binding,
// finding it on USB or the parallel port, reading its identity, and the
// harmless stubs of demo mode when nothing answers. Also the identity record in
// its two forms and the list of USB programmers found.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace fennick {

// How the caller wants a failure reported.
inline constexpr int kConnectStartup = 100;  // also loads the logic; loud
inline constexpr int kConnectProduct = 1;    // product dialog; loud
inline constexpr int kConnectCheck = 2;      // before an operation; short message

inline constexpr int kIdBufSize = 8192;
extern std::array<std::uint8_t, kIdBufSize> IdBuf;

// USB identity text in the boot EEPROM image.
inline constexpr int kIdTextOffset = 7952;
inline constexpr int kIdHwRevOffset = 7976;
inline constexpr int kIdSerialOffset = 7992;
inline constexpr int kIdUsbRevOffset = 8000;
inline constexpr char kUsbRevText[] = "USBREV  1.0A    ";
inline constexpr int kCalibrationOffset = 5888;  // + 256 x channel

// The model tag of the identity text ("YV3", "HK2"; empty for models 4 to 7).
const char* UsbModelTag(int model);
// The 16 characters expected at 7952: maker tag, model tag, blanks.
std::string ExpectedIdentityTag(int model);
// The 48-character identity text plus the revision text, as the calibration
// window writes it (revision and serial cut or blank-padded to their fields).
std::string BuildIdentityText(int model, const std::string& hwRev, const std::string& serial);

// Parallel-port identity record (128 bytes of the identity EEPROM).
inline constexpr int kIdRecordSize = 128;
// The check text of a record: the sum of its bytes but 24..27, "%04x".
std::string IdentityRecordCheck(std::span<const std::uint8_t> record);
// True when the record opens with the maker tag and its check text matches
// (compared without regard to case).
bool IdentityRecordValid(std::span<const std::uint8_t> record);

// Programmers found on USB.
inline constexpr int kProgListRows = 16;
extern std::array<std::array<char, 11>, kProgListRows> ProgList;
extern int ProgCount;
extern int SocketSlots;
extern int AdapterBits;

int ConnectProgrammer(int type);
int RdIdentity();
int UsbConnect(int type);
// Gives the open programmer its firmware and, since the controller then comes
// back as a new device, opens it again; 1 when it answers again.
int UsbRestartWithFirmware();
int UsbCheckIdentity();
// Both driver sets enumerate alike, over their own device counts.
int UsbEnumProgrammers();
int RdAdapterId();

// The name of a model as messages show it.
const char* DefaultModelName(int model);

// Back to start-up state (tests).
void ResetConnection();

}  // namespace fennick
