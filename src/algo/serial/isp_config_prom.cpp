#include "algo/serial/isp_config_prom.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "algo/serial/jtag_prom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr std::uint8_t kChangeAlgoGroup = 9;
constexpr int kIrLen = 8;

// Instructions.
constexpr std::uint32_t kIdcode = 0xFE, kIspEnter = 0xE8, kIspLeave = 0xF0, kAddress = 0xEB, kLoadData = 0xED,
                        kProgram = 0xEA, kErase = 0xEC, kReadConfig = 0xE2, kReadUser = 0xE6, kLoadUser = 0xFD,
                        kLoadConfig = 0xF3, kReadArray = 0xF8, kReadBlank = 0xE5, kClose = 0x0A;

constexpr std::uint8_t kSecureBit = 0x04;  // configuration bit 2: 0 = read-protected
constexpr std::uint8_t kSecured = 0xFB;

// Operation codes of the set-up besides the read types.
constexpr int kSetupProgram = 1, kSetupErase = 5, kSetupSecurity = 99, kSetupIdentify = 20;
constexpr int kBlankCheck = 0, kRead = 2, kVerify = 3;

// Times.
constexpr std::uint32_t kLeaveMs = 110, kRegisterMs = 14, kEraseMs = 74, kCloseMs = 37;
constexpr std::uint32_t kAddrUnits = 1, kReadUnits = 50;

// Family members by SubAlgo (the serial platform flash, SubAlgo 2, by size).
struct Member {
    std::uint32_t configAddr;
    int configBits;
    std::uint8_t mask;  // configuration bits the user sets
    std::uint32_t page;
    std::uint32_t idMask;
};
constexpr Member kMembers[] = {
    {0x8000, 3, 0x02, 512, 0xEF},
    {0x4000, 6, 0x22, 256, 0xEF},
};
constexpr Member kSerialFlash1M{0x4000, 6, 0x00, 256, 0xFF};
constexpr Member kSerialFlash{0x8000, 3, 0x00, 512, 0xFF};

struct Run {
    JtagPromPins pins{};
    Member m{};
    int method = 0;  // 0 fixed waits, 1 status polling
    std::uint32_t idCode = 0;
};
Run run;

std::optional<Member> MemberOf() {
    if (SubAlgo < 2) return kMembers[SubAlgo];
    if (SubAlgo == 2) return CurDev.Size == 0x20000 ? kSerialFlash1M : kSerialFlash;
    DbgPrintf("Wrong setting");
    return std::nullopt;
}

std::uint32_t Bits(int n) { return (1u << n) - 1; }

void LoadAddress(std::uint32_t addr) {
    JtagIrWrDr(kAddress, addr, 16);
    HwFunc.Delay(kAddrUnits);
}

// The wait after a program command: fixed, or the status poll.
int Settle(std::uint32_t fixedUs, std::uint32_t pollUs, int polls, bool progress = false) {
    if (run.method == 0) {
        HwFunc.DelayUs(fixedUs);
        return kSuccess;
    }
    return JtagPromPoll(pollUs, 0, polls, progress);
}

int ReadConfig(std::uint32_t& config) {
    LoadAddress(run.m.configAddr);
    JtagIr(kReadConfig);
    HwFunc.Delay(kReadUnits);
    return JtagRdDr(config, run.m.configBits);
}

void End() {
    JtagIr(kIspLeave);
    HwFunc.DelayMs(kLeaveMs);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
    HwFunc.GndOnOff(0);
}

// Power, identification, programming mode and the read-protection check.
int Setup(int code) {
    OpState.VCCP = (code == kSetupProgram || code == kSetupErase || code == kSetupSecurity) ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    JtagInit(run.pins.tms, run.pins.tck, run.pins.tdi, run.pins.tdo, kIrLen);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    const auto id = JtagPromIdCode(kIdcode);
    if (!id) return kFailure;
    run.idCode = *id;
    if (code == kSetupIdentify) return kSuccess;

    run.method = SubAlgo == 2 ? 1 : static_cast<int>((run.idCode >> 16) & 1);
    DbgPrintf("AlgorithmIdx:%d", run.method);
    if (run.method == 0) {
        JtagIr(kIspLeave);
        HwFunc.DelayMs(kLeaveMs);
        JtagIrWrDr(kIspEnter, SubAlgo != 0 ? 52 : 4, 6);
    } else {
        JtagIrWrDr(kIspEnter, 3, 6);
    }
    if (code == kSetupErase || code == kSetupSecurity) return kSuccess;
    std::uint32_t config = 0;
    if (ReadConfig(config) != 1) return kFailure;
    if (!(config & kSecureBit)) {
        LogPrintf(" Device secured!");
        return kFailure;
    }
    return kSuccess;
}

// The operation inside the family's set-up and power-down: the pins and the
// member are known before any supply is switched.
template <typename Body>
int Operation(int code, Body body) {
    const auto pins = JtagPromPinsFor({{20, 19, 20, 18, 31}, {44, 13, 15, 11, 39}, {48, 21, 20, 19, 22}});
    const auto m = MemberOf();
    if (!pins || !m) return kFailure;
    run.pins = *pins;
    run.m = *m;
    JtagPromReadBack(run.pins.tdo, 2048, static_cast<int>(run.m.page));
    PowerScope power([] {
        End();
        PowerDownSocket();
    });
    const int r = Setup(code);
    if (r != kSuccess) return r;
    return body();
}

std::array<std::uint8_t, 4> UserCodeSetting() {
    std::array<std::uint8_t, 4> u{};
    const auto s = svIspPromUserCode.Get();
    std::copy(s.begin(), s.end(), u.begin());
    return u;
}

int ProgramPage(std::uint32_t addr, std::span<const std::uint32_t> values, bool& addressed) {
    // The chip programs whole pages: cells outside the range are sent blank,
    // which leaves them as they are.
    const std::uint32_t page = run.m.page;
    std::vector<std::uint8_t> bytes(page, 0xFF);
    const std::uint32_t at = addr % page;
    for (std::size_t i = 0; i < values.size() && at + i < page; ++i) bytes[at + i] = static_cast<std::uint8_t>(values[i]);
    JtagIr(kLoadData);
    JtagWrDrBytes(bytes);
    // The chip's page counter steps by itself; it is loaded once, at the
    // first page of the range, wherever the range starts.
    if (!addressed) {
        LoadAddress(addr / page);
        addressed = true;
    }
    JtagIr(kProgram);
    return Settle(static_cast<std::uint32_t>(pg.Tpwp), 10, 1400);
}

int ProgramRegisters() {
    const auto user = UserCodeSetting();
    LoadAddress(run.m.configAddr);
    JtagIr(kLoadUser);
    JtagWrDrBytes(user);
    JtagIr(kProgram);
    if (Settle(kRegisterMs * 1000, 10, 1400) != kSuccess) return kFailure;
    if (SubAlgo == 2) return kSuccess;
    const std::uint32_t config = (svIspPromConfig.Get() | (run.m.mask ^ 0xFF)) & Bits(run.m.configBits);
    JtagIrWrDr(kLoadConfig, config, run.m.configBits);
    JtagIr(kProgram);
    return Settle(kRegisterMs * 1000, 10, 1400);
}

std::string AsText(const std::array<std::uint8_t, 4>& b) {
    std::string s;
    for (std::uint8_t c : b) s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    return s;
}

int CheckRegisters(int type) {
    LoadAddress(run.m.configAddr);
    JtagIr(kReadUser);
    HwFunc.Delay(kReadUnits);
    std::array<std::uint8_t, 4> user{};
    if (JtagRdDrBytes(user) != 1) return kFailure;
    DbgPrintf("USERCODE:%s", AsText(user));
    JtagIr(kReadConfig);
    HwFunc.Delay(kReadUnits);
    std::uint32_t config = 0;
    if (JtagRdDr(config, run.m.configBits) != 1) return kFailure;
    DbgPrintf("CCB:%02x", config);
    const std::uint8_t mask = run.m.mask;
    if (type == kRead) {
        std::copy(user.begin(), user.end(), svIspPromUserCode.Get().begin());
        svIspPromConfig.Set(static_cast<std::uint8_t>((mask | kSecureBit) & config));
    } else if (type == kBlankCheck) {
        const bool userBlank = user == std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF};
        if (!userBlank || (config & mask) != mask) {
            LogPrintf(" User code or configuration not blank.");
            return kFailure;
        }
    } else if (type == kVerify) {
        if ((config & mask) != (svIspPromConfig.Get() & mask)) {
            LogPrintf(" Configuration verify error. Device:%02X Buffer:%02X", config & mask,
                      svIspPromConfig.Get() & mask);
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace

int IdXC18V_96() {
    return Operation(kSetupIdentify, [] {
        IdRd = static_cast<int>((run.idCode >> 1) & 0x7FF);
        IdRd2 = static_cast<int>((run.idCode >> 12) & run.m.idMask);
        return kSuccess;
    });
}

int RdXC18V_96(int type) {
    return Operation(type, [type] {
        const std::uint32_t page = run.m.page;
        // The array streams from the loaded page on: a range that starts
        // inside a page clocks past the bytes before it.
        LoadAddress(ChipStart / page);
        JtagIr(type == kBlankCheck ? kReadBlank : kReadArray);
        HwFunc.Delay(kReadUnits);
        JtagPromEnterShiftDr();
        JtagPromSkipBytes(ChipStart % page);
        int r = RdLoop8(ChipStart, ChipEnd, JtagPromReadByte, type);
        JtagPromLeaveShiftDr();
        if (r == kSuccess) r = CheckRegisters(type);
        return r;
    });
}

int PgmXC18V_96() {
    return Operation(kSetupProgram, [] {
        bool addressed = false;
        CellWriter w;
        w.pageCells = static_cast<int>(run.m.page);
        w.Page = [&addressed](std::uint32_t addr, std::span<const std::uint32_t> values) {
            return ProgramPage(addr, values, addressed);
        };
        int r = WalkProgram(DeviceRange(), w);
        if (r == kSuccess) r = ProgramRegisters();
        if (r == kSuccess && run.method == 0) {
            LoadAddress(1);
            JtagIr(kClose);
            HwFunc.DelayMs(kCloseMs);
        }
        return r;
    });
}

int EraXC18V_96() {
    return Operation(kSetupErase, [] {
        LoadAddress(1);
        JtagIr(kErase);
        return Settle(kEraseMs * 1000, 1000, 15000, true);
    });
}

int SecXC18V_96() {
    return Operation(kSetupSecurity, [] {
        LoadAddress(run.m.configAddr);
        JtagIrWrDr(kLoadConfig, kSecured & Bits(run.m.configBits), run.m.configBits);
        JtagIr(kProgram);
        if (Settle(kRegisterMs * 1000, 10, 1400) != kSuccess) return kFailure;
        std::uint32_t config = 0;
        if (ReadConfig(config) != 1) return kFailure;
        return (config & kSecureBit) == (kSecured & kSecureBit) ? kSuccess : kFailure;
    });
}

void RegisterIspConfigProm() {
    AlgoRecord r;
    r.Group = kChangeAlgoGroup;
    r.ReadId = IdXC18V_96;
    r.Read = RdXC18V_96;
    r.Program = PgmXC18V_96;
    r.Erase = EraXC18V_96;
    r.Option = DevOptionRoutine(kAlgoIspConfigProm);
    r.Security = SecXC18V_96;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIspConfigProm, r);
}

}  // namespace fennick
