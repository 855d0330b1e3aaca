// The electronic signature of the GAL-type devices: a 64-bit row (address 58)
// read into the scratch area at kSigFuseBase, whose fields name the algorithm,
// the device and the maker and code the programming and read voltages and the
// pulse widths. One decoder and one set of time tables for every GAL record.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kGalSignatureRow = 58;
inline constexpr int kGalSignatureBits = 64;

inline constexpr int kGalMfgSgs = 32, kGalMfgNational = 143, kGalMfgLattice = 161;

struct GalSignature {
    int algorithmOverlay = 0;  // bits 8-15
    int deviceCode = 0;        // bits 16-23
    int mfgId = 0;             // bits 24-31
    int verifyIdCode = 0;      // bits 32-33
    int bulkEraseCode = 0;     // bits 34-36
    int programIdCode = 0;     // bits 37-40
    int viepVoltageCode = 0;   // bits 41-45
    int vievVoltageCode = 0;   // bits 46-50
};

// Decodes the signature bits stored from the given fuse number up.
GalSignature DecodeGalSignature(std::uint32_t firstFuse);

// The coded values; a code whose table entry is 0 (programming codes 14 and
// 15, erase code 7) gives none: no pulse of that width may be given.
std::optional<std::uint32_t> GalProgramPulseUs(int programIdCode);
std::optional<std::uint32_t> GalErasePulseUs(int bulkEraseCode);
std::uint32_t GalReadStrobeUs(int verifyIdCode);
// A voltage code in 0.1 V: code x 5 + 50 (5.0 V to 20.5 V in 0.5 V steps).
int GalCodedVoltage(int code);

// The eight debug-trace lines of a signature, code and resulting value; the
// two spellings the records use.
enum class GalTraceStyle { Spaced, Colon };
void TraceGalSignature(const GalSignature& sig, GalTraceStyle style);

}  // namespace fennick
