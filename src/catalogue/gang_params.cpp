#include "catalogue/gang_params.h"

#include <string>

#include "core/log.h"
#include "core/program_state.h"
#include "platform/file_io.h"

namespace fennick {
namespace {

// The fields in file order.
constexpr std::int32_t PgStruct::*kFields[] = {
    &PgStruct::Vccp,      &PgStruct::Vpp,     &PgStruct::VccN,   &PgStruct::VccL,  &PgStruct::VccH,
    &PgStruct::Tpwp,      &PgStruct::Topwp,   &PgStruct::Topwpm, &PgStruct::Retry, &PgStruct::Page,
    &PgStruct::Algorithm, &PgStruct::EncSize, &PgStruct::MfgId,  &PgStruct::DevId,
};
static_assert(std::size(kFields) * 4 == kPgStructSize);

std::string FilePath() { return JoinPath(PerUserFolder(), kPgStructFileName); }

}  // namespace

std::array<std::uint8_t, kPgStructSize> PackPgStruct(const PgStruct& p) {
    std::array<std::uint8_t, kPgStructSize> bytes{};
    std::size_t at = 0;
    for (auto field : kFields) {
        const auto v = static_cast<std::uint32_t>(p.*field);
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return bytes;
}

std::optional<PgStruct> UnpackPgStruct(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kPgStructSize) return std::nullopt;
    PgStruct p;
    std::size_t at = 0;
    for (auto field : kFields) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{bytes[at++]} << (8 * i);
        p.*field = static_cast<std::int32_t>(v);
    }
    return p;
}

int SavePgStruct() {
    const auto bytes = PackPgStruct(pg);
    // Replaced whole, so that a child starting meanwhile never reads half a file.
    if (!WriteFileAtomic(FilePath(), bytes)) {
        DbgPrintf("%s", "PgStruct.$$$ 파일을 생성할 수 없습니다.");
        return -1;
    }
    DbgPrintf("%s", "PgStruct.$$$ 파일을 저장했습니다.");
    return 1;
}

int LoadPgStruct() {
    auto bytes = ReadFilePrefix(FilePath(), kPgStructSize);
    auto read = bytes ? UnpackPgStruct(*bytes) : std::nullopt;
    if (!read) {
        DbgPrintf("%s", "PgStruct.$$$ 파일을 읽을 수 없습니다.");
        return -1;
    }
    pg = *read;
    DbgPrintf("%s", "PgStruct.$$$ 파일을 읽었했습니다.");
    LogPrintf("pg.Vccp     :%d", pg.Vccp);
    LogPrintf("pg.Vpp      :%d", pg.Vpp);
    LogPrintf("pg.VccN     :%d", pg.VccN);
    LogPrintf("pg.VccL     :%d", pg.VccL);
    LogPrintf("pg.VccH     :%d", pg.VccH);
    LogPrintf("pg.Tpwp     :%d", pg.Tpwp);
    LogPrintf("pg.Topwp    :%d", pg.Topwp);
    LogPrintf("pg.Topwpm   :%d", pg.Topwpm);
    LogPrintf("pg.Retry    :%d", pg.Retry);
    LogPrintf("pg.Page     :%d", pg.Page);
    LogPrintf("pg.Algorithm:%d", pg.Algorithm);
    LogPrintf("pg.EncSize  :%d", pg.EncSize);
    LogPrintf("pg.MfgId    :%04X", pg.MfgId);
    LogPrintf("pg.DevId    :%04X", pg.DevId);
    return 1;
}

}  // namespace fennick
