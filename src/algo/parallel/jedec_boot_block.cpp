#include "algo/parallel/jedec_boot_block.h"

namespace fennick {

BootBlockScheme BootBlockSchemeOf(int mfgRow, int mfgId, int devId) {
    if (mfgId == 0xDA && (devId == 0xB5 || devId == 0xB6)) return BootBlockScheme::TwoBlocks;
    if (mfgRow == kMfgRowSst) return BootBlockScheme::BlockProtect;
    if (mfgRow == kMfgRowSyncMos || mfgRow == kMfgRowMoselVitelic || mfgRow == kMfgRowImt)
        return BootBlockScheme::HighVoltage;
    return BootBlockScheme::Lockout;
}

const char* BlockProtectText(std::uint8_t status) {
    static const char* const kTexts[] = {"Block protection disabled.", "Bottom block protected.",
                                         "Top block protected.", "Unknown."};
    return kTexts[status & 3];
}

}  // namespace fennick
