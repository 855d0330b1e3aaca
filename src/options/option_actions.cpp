#include "options/option_actions.h"

#include "core/log.h"
#include "core/result.h"
#include "core/services.h"

namespace fennick {
namespace {
OptActionTable table;
}

OptActionTable& OptActions() { return table; }
void ResetOptActions() { table = OptActionTable{}; }

bool HasOptRoutine(const std::string& name) {
    auto it = table.routines.find(name);
    return it != table.routines.end() && it->second;
}

int RunOptRoutine(const std::string& name) {
    auto it = table.routines.find(name);
    if (it == table.routines.end() || !it->second) {
        LogLine(NotAvailableText(name.c_str()));
        return kNotAvailable;
    }
    return it->second();
}

int RunLptSecProt(const std::string& name, std::span<std::uint8_t> marks, int count,
                  std::span<const std::uint32_t> bounds) {
    auto it = table.lptSecProt.find(name);
    if (it == table.lptSecProt.end() || !it->second) {
        LogLine(NotAvailableText(name.c_str()));
        return kNotAvailable;
    }
    return it->second(marks, count, bounds);
}

}  // namespace fennick
