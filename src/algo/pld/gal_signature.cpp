#include "algo/pld/gal_signature.h"

#include <array>

#include "algo/pld/pld_fuse_steps.h"
#include "core/log.h"

namespace fennick {
namespace {

constexpr std::array<std::uint32_t, 16> kProgramIdTable = {500,   1000,  5000,  10000, 20000,  30000,  40000, 50000,
                                                           60000, 70000, 80000, 90000, 100000, 200000, 0,     0};
constexpr std::array<std::uint32_t, 8> kBulkEraseTable = {10000, 25000, 50000, 100000, 200000, 400000, 800000, 0};
constexpr std::array<std::uint32_t, 4> kVerifyIdTable = {5, 10, 50, 100};

int Field(std::uint32_t first, int bit, int count) {
    return static_cast<int>(GetFuseBits(first + static_cast<std::uint32_t>(bit), count));
}

}  // namespace

GalSignature DecodeGalSignature(std::uint32_t firstFuse) {
    GalSignature s;
    s.algorithmOverlay = Field(firstFuse, 8, 8);
    s.deviceCode = Field(firstFuse, 16, 8);
    s.mfgId = Field(firstFuse, 24, 8);
    s.verifyIdCode = Field(firstFuse, 32, 2);
    s.bulkEraseCode = Field(firstFuse, 34, 3);
    s.programIdCode = Field(firstFuse, 37, 4);
    s.viepVoltageCode = Field(firstFuse, 41, 5);
    s.vievVoltageCode = Field(firstFuse, 46, 5);
    return s;
}

std::optional<std::uint32_t> GalProgramPulseUs(int code) {
    if (code < 0 || code >= static_cast<int>(kProgramIdTable.size()) || kProgramIdTable[code] == 0) return std::nullopt;
    return kProgramIdTable[static_cast<std::size_t>(code)];
}

std::optional<std::uint32_t> GalErasePulseUs(int code) {
    if (code < 0 || code >= static_cast<int>(kBulkEraseTable.size()) || kBulkEraseTable[code] == 0) return std::nullopt;
    return kBulkEraseTable[static_cast<std::size_t>(code)];
}

std::uint32_t GalReadStrobeUs(int code) { return kVerifyIdTable[static_cast<std::size_t>(code & 3)]; }

int GalCodedVoltage(int code) { return code * 5 + 50; }

void TraceGalSignature(const GalSignature& s, GalTraceStyle style) {
    const bool spaced = style == GalTraceStyle::Spaced;
    const auto pulse = [](std::optional<std::uint32_t> v) { return static_cast<unsigned long>(v.value_or(0)); };
    DbgPrintf(spaced ? "AlgorithmOverlay = %02x" : "AlgorithmOverlay:%02x", s.algorithmOverlay);
    DbgPrintf(spaced ? "DeviceCode       = %02x" : "DeviceCode      :%02x", s.deviceCode);
    DbgPrintf(spaced ? "MfgId            = %02x" : "MfgId           :%02x", s.mfgId);
    DbgPrintf(spaced ? "VerifyIdCode     = %02x, %d" : "VerifyIdCode    :%02x, %d", s.verifyIdCode,
              static_cast<int>(GalReadStrobeUs(s.verifyIdCode)));
    DbgPrintf(spaced ? "BulkEraseCode    = %02x, %lu" : "BulkEraseCode   :%02x, %lu", s.bulkEraseCode,
              pulse(GalErasePulseUs(s.bulkEraseCode)));
    DbgPrintf(spaced ? "ProgramIdCode    = %02x, %lu" : "ProgramIdCode   :%02x, %lu", s.programIdCode,
              pulse(GalProgramPulseUs(s.programIdCode)));
    DbgPrintf(spaced ? "ViepVoltageCode  = %02x, %d" : "ViepVoltageCode :%02x, %d", s.viepVoltageCode,
              GalCodedVoltage(s.viepVoltageCode));
    DbgPrintf(spaced ? "VievVoltageCode  = %02x, %d" : "VievVoltageCode :%02x, %d", s.vievVoltageCode,
              GalCodedVoltage(s.vievVoltageCode));
}

}  // namespace fennick
