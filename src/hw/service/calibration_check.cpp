#include "hw/service/calibration_check.h"

#include <cctype>
#include <string>

#include "core/log.h"
#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/hw_func.h"

namespace fennick {

bool UsbTablesRise(std::span<const std::uint8_t> id, int model) {
    const int channels = model == 4 ? 5 : 4;
    auto entry = [&](int c, int j) {
        const std::size_t at = kCalibrationOffset + 256 * static_cast<std::size_t>(c) + 2 * static_cast<std::size_t>(j);
        return at + 1 < id.size() ? id[at] | (id[at + 1] << 8) : 0;
    };
    for (int c = 1; c <= channels; ++c) {
        // The lowest entries of the VCC channels lie below what they can give.
        const int first = c == 3 || c == 4 ? 4 : 7;
        for (int j = first; j <= 116; ++j)
            if (entry(c, j + 1) < entry(c, j)) return false;
    }
    return true;
}

bool RecordSumMatches(std::span<const std::uint8_t> record) {
    if (record.size() < static_cast<std::size_t>(kIdRecordSize)) return false;
    const std::string sum = IdentityRecordCheck(record.first(kIdRecordSize));
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(sum[i])) != std::tolower(record[24 + i])) return false;
    return true;
}

int CheckCalibration() {
    const std::span<const std::uint8_t> id(IdBuf.data(), IdBuf.size());
    const bool ok = LptDirect == 0 ? UsbTablesRise(id, HwModel) : RecordSumMatches(id.first(kIdRecordSize));
    if (ok) return 1;
    LogPrintfRed("Calibration required!");
    return -1;
}

}  // namespace fennick
