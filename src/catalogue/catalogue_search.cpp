#include "catalogue/catalogue_search.h"

#include <array>

#include "catalogue/device_filter.h"
#include "catalogue/device_text.h"

namespace fennick {

CatalogueSearch::CatalogueSearch(std::span<const DeviceEntry> list, int model) : list_(list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DeviceEntry& e = list[i];
        if (e.Kind == kKindEndMark) break;
        ++scanned_;
        if (!IsDevShownOn(e, model)) continue;
        shown_.push_back(static_cast<int>(i));
        formed_.push_back(UpperAscii(MfgNameText(e.Mfg) + e.Name));
    }
}

bool CatalogueSearch::Matches(std::size_t k, const std::string& search, int typeChoice) const {
    return MatchesDeviceType(list_[shown_[k]].Kind, typeChoice) && MatchesSearch(formed_[k], search);
}

CatalogueSearch::Found CatalogueSearch::Manufacturers(std::string_view search, int typeChoice) const {
    const std::string upper = UpperAscii(search);
    Found found;
    found.scanned = scanned_;
    std::array<bool, 256> seen{};
    for (std::size_t k = 0; k < shown_.size(); ++k) {
        if (!Matches(k, upper, typeChoice)) continue;
        ++found.matched;
        const std::uint8_t mfg = list_[shown_[k]].Mfg;
        if (!seen[mfg]) {
            seen[mfg] = true;
            found.mfgs.push_back(mfg);
        }
    }
    return found;
}

std::vector<int> CatalogueSearch::Devices(int mfg, std::string_view search, int typeChoice) const {
    const std::string upper = UpperAscii(search);
    std::vector<int> rows;
    for (std::size_t k = 0; k < shown_.size(); ++k)
        if (list_[shown_[k]].Mfg == mfg && Matches(k, upper, typeChoice)) rows.push_back(shown_[k]);
    return rows;
}

}  // namespace fennick
