// The search of the device-selection window over the whole catalogue: the
// entries the programmer model offers, narrowed by the device-type choice and
// the search text, grouped by manufacturer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_entry.h"

namespace fennick {

class CatalogueSearch {
public:
    // Takes the model filter once; the list must outlive the search.
    CatalogueSearch(std::span<const DeviceEntry> list, int model);

    struct Found {
        std::vector<int> mfgs;  // manufacturer rows, in the order they first occur
        int matched = 0;        // entries that match
        int scanned = 0;        // catalogue records looked at
    };
    Found Manufacturers(std::string_view search, int typeChoice) const;
    // Catalogue indexes of the matching entries of one manufacturer.
    std::vector<int> Devices(int mfg, std::string_view search, int typeChoice) const;

private:
    bool Matches(std::size_t k, const std::string& search, int typeChoice) const;

    std::span<const DeviceEntry> list_;
    std::vector<int> shown_;           // indexes that pass the model filter
    std::vector<std::string> formed_;  // manufacturer and device name, upper case
    int scanned_ = 0;
};

}  // namespace fennick
