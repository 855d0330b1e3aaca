#include "ui/commands.h"

#include <map>

#include "core/log.h"
#include "core/services.h"

namespace fennick {
namespace {

std::map<std::string, CommandHandler, std::less<>>& Table() {
    static std::map<std::string, CommandHandler, std::less<>> table;
    return table;
}

}  // namespace

void RegisterCommand(std::string_view name, CommandHandler handler) { Table()[std::string(name)] = std::move(handler); }

bool HasCommand(std::string_view name) { return Table().find(name) != Table().end(); }

bool RunCommand(std::string_view name) {
    auto it = Table().find(name);
    if (it == Table().end() || !it->second) {
        LogPrintf("-%s", NotAvailableText(std::string(name).c_str()));
        return false;
    }
    it->second();
    return true;
}

void ClearCommands() { Table().clear(); }

}  // namespace fennick
