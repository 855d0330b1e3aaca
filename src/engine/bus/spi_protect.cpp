// The persistent-protection selection of the serial-flash transport: the
// selected sectors as text, kept in the settings and compared on verify.
#include <algorithm>
#include <string>

#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/bus/spi.h"
#include "engine/sector_map.h"
#include "engine/sel_input.h"

namespace fennick {

// ---- Protection selection ----

int CSpi::PPBVfy(int op, std::string_view label) { return PPBVfy(op, label, static_cast<int>(secmap.Sector)); }

int CSpi::PPBVfy(int op, std::string_view label, int sectorCount) {
    // The whole text is kept: a selection too long for its settings field is
    // refused rather than cut, since a cut text would verify wrongly.
    const std::string text = selin.ToText(std::max(sectorCount, 0));
    const std::string saved = svPtStr.Get();
    DbgPrintf("%s() svPtStr:%s, str:%s", "CSpi::PPBVfy", saved, text);
    switch (op) {
        case 2:
            if (text.size() >= svPtStr.size) {
                LogPrintf("Protection selection \"%s\" is too long to keep.", text);
                return -1;
            }
            svPtStr.Set(text);
            return 1;
        case 3:
            if (text == saved) return 1;
            if (!label.empty()) LogPrintf("Error! : \"%s\" not verified.", std::string(label));
            return -1;
        case 0:
            if (text.empty()) return 1;
            if (!label.empty()) LogPrintf("Error! : \"%s\" not blank.", std::string(label));
            return -1;
        default:
            return 1;
    }
}

}  // namespace fennick
