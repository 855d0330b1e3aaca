#include "sim/chip_model.h"

#include <map>

namespace fennick::sim {
namespace {

std::map<std::string, ChipModelFactory>& Registry() {
    static std::map<std::string, ChipModelFactory> registry;
    return registry;
}

std::vector<std::string>& Repeated() {
    static std::vector<std::string> repeated;
    return repeated;
}

}  // namespace

void RegisterChipModel(const std::string& namePrefix, ChipModelFactory factory) {
    if (Registry().count(namePrefix) != 0) Repeated().push_back(namePrefix);
    Registry()[namePrefix] = std::move(factory);
}

const std::vector<std::string>& RepeatedChipModelPrefixes() { return Repeated(); }

std::unique_ptr<ChipModel> MakeChipModel(const std::string& deviceName) {
    // The longest matching prefix wins, so a variant can refine its family.
    const ChipModelFactory* best = nullptr;
    std::size_t bestLen = 0;
    for (const auto& [prefix, factory] : Registry())
        if (deviceName.starts_with(prefix) && prefix.size() >= bestLen) {
            best = &factory;
            bestLen = prefix.size();
        }
    return best ? (*best)() : nullptr;
}

std::unique_ptr<ChipModel> MakeSeatedChip(const std::string& deviceName, int adapter, int algo) {
    auto chip = MakeChipModel(deviceName);
    if (chip && algo != 0 && !chip->FitsRecord(algo)) chip.reset();
    if (chip && !chip->SeatOn(adapter)) chip.reset();
    return chip;
}

}  // namespace fennick::sim
