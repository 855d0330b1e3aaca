#include "algo/serial/sector_protect.h"

#include <algorithm>

#include "algo/serial/serial_flash.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/sector_map.h"
#include "engine/sel_input.h"

namespace fennick {
namespace {

constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;

std::string LastList;

// Walks the sectors of the description; fn(sector, address, size) answers 1
// to go on. 1, or the first other answer.
template <typename Fn>
int Walk(const SectorProtect& p, Fn fn) {
    CSectorMap walker;
    if (p.runs.empty())
        walker.Begin(p.map);
    else
        walker.Begin(p.runs);
    walker.Next();
    for (std::uint32_t s = 0; s < walker.Count; ++s) {
        const int r = fn(static_cast<int>(s), walker.Addr, walker.Size);
        if (r != kSuccess) return r;
        walker.Next();
    }
    return kSuccess;
}

}  // namespace

int SectorProtectCount(const SectorProtect& p) {
    if (!p.runs.empty()) {
        std::uint32_t n = 0;
        for (const SectorRun& r : p.runs) n += r.count;
        return static_cast<int>(n);
    }
    return SectorMapCount(p.map);
}

int ReadSectorProtect(FlashPort& port, const SectorProtect& p, std::vector<bool>& flags) {
    flags.assign(static_cast<std::size_t>(std::max(SectorProtectCount(p), 0)), false);
    std::vector<std::uint8_t> in(static_cast<std::size_t>(std::max(p.readBytes, 1)));
    return Walk(p, [&](int s, std::uint32_t addr, std::uint32_t) {
        SpiFrame f;
        f.cmd = p.readCmd;
        f.addrBytes = p.addrBytes;
        f.addr = addr;
        f.dummyBytes = p.readDummyBytes;
        f.in = in;
        if (port.Transfer(f) != kSuccess) return kFailure;
        flags[static_cast<std::size_t>(s)] = p.zeroProtected ? in[0] == 0 : in[0] != 0;
        return kSuccess;
    });
}

int ProgramSectorProtect(FlashPort& port, const SectorProtect& p, std::string_view list) {
    const int count = SectorProtectCount(p);
    if (selin.Parse(list, count) != kSuccess) {
        LogPrintf("Wrong sector list: %s", std::string(list));
        return kFailure;
    }
    std::vector<bool> chosen(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) chosen[static_cast<std::size_t>(i)] = selin.Selected(i);
    return Walk(p, [&](int s, std::uint32_t addr, std::uint32_t size) {
        if (!chosen[static_cast<std::size_t>(s)]) return kSuccess;
        if (p.writeEnable && SendCmd(port, kSpiWriteEnable) != kSuccess) return kFailure;
        SpiFrame f;
        f.cmd = p.programCmd;
        f.addrBytes = p.addrBytes;
        f.addr = addr;
        f.out = p.programData;
        if (port.Transfer(f) != kSuccess) return kFailure;
        const int r = port.WaitReady(p.programTime, false);
        if (r == kWaitBreak) return kUserBreak;
        if (r != kWaitReady) return kFailure;
        DbgPrintf("%s %-2d Addr:0x%06x Size:0x%06x", p.logName, s, addr, size);
        return kSuccess;
    });
}

std::string SectorListText(const std::vector<bool>& flags) {
    const int count = static_cast<int>(std::min<std::size_t>(flags.size(), CSelInput::kMaxEntries));
    if (count > 0 && std::all_of(flags.begin(), flags.end(), [](bool b) { return b; })) return "ALL";
    for (int i = 0; i < count; ++i) selin.Select(i, flags[static_cast<std::size_t>(i)]);
    return selin.ToText(count);
}

const std::string& LastSectorList() { return LastList; }

int CheckSectorProtect(const std::vector<bool>& flags, SvText field, int type, const char* title) {
    LastList = SectorListText(flags);
    if (type == kTypeRead) {
        if (LastList.size() > field.size - 1) {
            // Cutting the list would protect other sectors on the next program.
            LogPrintf("%s: the protected-sector list is too long for the option field (%u characters)", title,
                      static_cast<unsigned>(LastList.size()));
            return kFailure;
        }
        field.Set(LastList);
        return kSuccess;
    }
    if (type == kTypeBlank) {
        if (LastList.empty()) return kSuccess;
        DbgPrintf("%s: %s", title, LastList);
        return kFailure;
    }
    if (type != kTypeVerify) return kSuccess;
    const int count = static_cast<int>(flags.size());
    if (selin.Parse(field.Get(), count) != kSuccess) return kFailure;
    for (int i = 0; i < count; ++i)
        if (selin.Selected(i) != flags[static_cast<std::size_t>(i)]) {
            DbgPrintf("%s Device:%s", title, LastList);
            DbgPrintf("%s Buffer:%s", title, field.Get());
            return kFailure;
        }
    return kSuccess;
}

void LogSectorProtect(const SectorProtect& p, const std::vector<bool>& flags, const char* logName) {
    Walk(p, [&](int s, std::uint32_t addr, std::uint32_t size) {
        if (static_cast<std::size_t>(s) < flags.size() && flags[static_cast<std::size_t>(s)])
            DbgPrintf("%s %-2d Addr:0x%06x Size:0x%06x data:0x%02x", logName, s, addr, size, p.zeroProtected ? 0 : 1);
        return kSuccess;
    });
}

}  // namespace fennick
