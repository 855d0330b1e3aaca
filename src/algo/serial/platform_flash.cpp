#include "algo/serial/platform_flash.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "algo/serial/jtag_prom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/bus/jtag.h"
#include "engine/dumps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kIrLen = 16;
constexpr JtagPromPins kPins{48, 21, 20, 19, 22};

// Supplies: the core on the VCC switches of three pins, the I/O on the
// programming-supply switches of five; both ramp in 0.1 V steps.
constexpr int kCorePins[] = {4, 15, 34};
constexpr int kIoPins[] = {8, 24, 30, 38, 45};
constexpr int kIoLevel = 33, kCoreLevel = 18;  // 0.1 V
constexpr int kIoChannels[] = {1, 2}, kCoreChannels[] = {3, 4};
constexpr std::uint32_t kRampUnits = 10;

// Instructions.
constexpr std::uint32_t kIdcode = 0xFE, kIspEnter = 0xE8, kIspLeave = 0xF0, kAddress = 0xEB, kLoadData = 0xED,
                        kProgram = 0xEA, kReadArray = 0xEF, kCustomerCode = 0x07, kBlankPrep = 0xF4, kBlank = 0x0D,
                        kEraseKey = 0xAA55, kErase = 0xEC;
constexpr std::uint32_t kEraseBlocks = 0x3F;
constexpr int kMsgReadProtected = 188;

constexpr std::uint32_t kPage = 32;
constexpr std::uint32_t kBlockBytes = 0x100000;  // the address is loaded again at every 1 MB
constexpr std::uint32_t kFlushBytes = 0x1000;    // the part writes its buffer at every 4 KB
constexpr std::uint32_t kCustomerBase = 0x880000;

constexpr int kSetupProgram = 1, kSetupErase = 5, kSetupSecurity = 99, kSetupIdentify = 20;
constexpr int kBlankCheck = 0, kRead = 2;

// The registers: instruction, width, the name in the trace.
struct Register {
    std::uint32_t instruction;
    int bits;
    const char* trace;
};
constexpr Register kCcb{12, 16, "XSC_DATA_CCB  "}, kBtc{242, 32, "XSC_DATA_BTC  "}, kUc{6, 32, "XSC_DATA_UC   "},
    kSucr{14, 16, "XSC_DATA_SUCR "}, kDone{9, 8, "XSC_DATA_DONE "}, kRdpt{4, 16, "XSC_DATA_RDPT "},
    kWrpt{247, 16, "XSC_DATA_WRPT "};

// Family members by SubAlgo.
struct Member {
    int erasePolls;  // status polls of the erase, in tens
    std::uint8_t blankMask;
    std::uint16_t rdptDefault, wrptDefault;
    std::uint8_t done;
    int customerBlocks;
};
constexpr Member kMembers[] = {
    {50, 0x31, 0xFFFE, 0xFFCE, 0xCE, 1},
    {80, 0x33, 0xFFFC, 0xFFCC, 0xCC, 2},
    {140, 0x3F, 0xFFF0, 0xFFC0, 0xC0, 4},
};

std::optional<Member> MemberOf() {
    if (SubAlgo < std::size(kMembers)) return kMembers[SubAlgo];
    DbgPrintf("Wrong setting");
    return std::nullopt;
}

Member m{};
std::uint32_t idCode = 0;

void Supplies(int on) {
    if (on) {
        for (int p : kCorePins) HwFunc.VccPin(p, 1);
        for (int p : kIoPins) HwFunc.VppPin(p, 1);
        for (int v = 1; v <= kIoLevel; ++v) {
            for (int c : kIoChannels) HwFunc.SetLevel(c, v);
            if (v <= kCoreLevel)
                for (int c : kCoreChannels) HwFunc.SetLevel(c, v);
            HwFunc.Delay(kRampUnits);
        }
        return;
    }
    // All four fall together from the core level, so that the core never
    // sits below the I/O supply's protection diodes' reach.
    for (int v = kCoreLevel; v >= 0; --v) {
        for (int c : kIoChannels) HwFunc.SetLevel(c, v);
        for (int c : kCoreChannels) HwFunc.SetLevel(c, v);
        HwFunc.Delay(kRampUnits);
    }
    for (int p : kCorePins) HwFunc.VccPin(p, 0);
    for (int p : kIoPins) HwFunc.VppPin(p, 0);
}

void End() {
    JtagReset();
    JtagClock(0, 0);
    JtagIr(kIspLeave);
    HwFunc.Delay(50);
    Supplies(0);
    HwFunc.DelayMs(1);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

int Setup(int code) {
    OpState.VCCP = (code == kSetupProgram || code == kSetupErase || code == kSetupSecurity) ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, kIoLevel);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    JtagInit(kPins.tms, kPins.tck, kPins.tdi, kPins.tdo, kIrLen);
    Supplies(1);
    HwFunc.DelayMs(10);
    const auto id = JtagPromIdCode(kIdcode);
    if (!id) return kFailure;
    idCode = *id;
    if (code == kSetupIdentify) return kSuccess;
    JtagIrWrDr(kIspEnter, 0xFF, 8);
    if (code != kSetupErase && code != kSetupSecurity) {
        JtagIr(kRdpt.instruction);
        std::uint32_t rdpt = 0;
        if (JtagRdDr(rdpt, kRdpt.bits) != 1) return kFailure;
        if ((rdpt & 0x0F) != 0x0F) LogMsgNo(kMsgReadProtected);
    }
    return kSuccess;
}

template <typename Body>
int Operation(int code, Body body) {
    if (!JtagPromPinsFor({kPins})) return kFailure;
    const auto member = MemberOf();
    if (!member) return kFailure;
    m = *member;
    JtagPromReadBack(kPins.tdo, 2048, static_cast<int>(kPage));
    PowerScope power([] {
        End();
        PowerDownSocket();
    });
    const int r = Setup(code);
    if (r != kSuccess) return r;
    return body();
}

int WriteRegister(const Register& reg, std::uint32_t value) {
    JtagIr(reg.instruction);
    JtagWrDr(value, reg.bits);
    JtagIr(kProgram);
    DbgPrintf("PgmExtra() %s%08x", reg.trace, value);
    return JtagPromPoll(0, 10, 20, false);
}

int ReadRegister(const Register& reg, std::uint32_t& value) {
    JtagIr(reg.instruction);
    if (JtagRdDr(value, reg.bits) != 1) return kFailure;
    DbgPrintf("RdExtra() %s%08x", reg.trace, value);
    return kSuccess;
}

// The registers after the array: stored (type 2) or compared (3) with the
// settings, the user code stored only.
int CheckRegisters(int type) {
    std::uint32_t v = 0;
    for (const Register* reg : {&kCcb, &kBtc, &kUc, &kSucr, &kDone}) {
        if (ReadRegister(*reg, v) != kSuccess) return kFailure;
        int r = kSuccess;
        if (reg == &kCcb || reg == &kSucr) {
            const SvField<std::uint16_t> field = reg == &kCcb ? svPfCcb : svPfSucr;
            std::uint16_t stored = field.Get();
            r = RdModeReg16(stored, v, 0xFFFF, type);
            field.Set(stored);
        } else if (reg == &kBtc) {
            std::uint32_t stored = svPfBtc.Get();
            r = RdModeReg32(stored, v, 0xFFFFFFFF, type);
            svPfBtc.Set(stored);
        } else if (reg == &kUc && type == kRead) {
            svPfUserCode.Set(v);
        }
        if (r != kSuccess) {
            LogPrintf(" %s verify error. Device:%08X", std::string(reg->trace).substr(9), v);
            return kFailure;
        }
    }
    return kSuccess;
}

std::uint32_t CustomerAddr(int n) { return kCustomerBase + static_cast<std::uint32_t>(n) * kBlockBytes; }
std::uint32_t CustomerBuf(int n) { return CurDev.Size + kPage * static_cast<std::uint32_t>(n); }

int ReadCustomerCode(int type) {
    for (int n = 0; n < m.customerBlocks; ++n) {
        JtagIrWrDr(kAddress, CustomerAddr(n), 24);
        JtagIr(kCustomerCode);
        HwFunc.Delay(15);
        std::array<std::uint8_t, kPage> block{};
        if (JtagRdDrBytes(block) != 1) return kFailure;
        HwFunc.Delay(15);
        DbgPrintf("RdCustomerCode() Block #%d", n);
        HexDump(block, true);
        if (type == kRead)
            for (std::uint32_t i = 0; i < kPage; ++i) SetBufByte(CustomerBuf(n) + i, block[i]);
    }
    return kSuccess;
}

int ProgramCustomerCode() {
    for (int n = 0; n < m.customerBlocks; ++n) {
        std::array<std::uint8_t, kPage> block{};
        for (std::uint32_t i = 0; i < kPage; ++i) block[i] = GetBufByte(CustomerBuf(n) + i);
        DbgPrintf("PgmCustomerCode() Block #%d", n);
        HexDump(block, true);
        JtagIrWrDr(kAddress, CustomerAddr(n), 24);
        JtagIr(kCustomerCode);
        HwFunc.Delay(15);
        JtagWrDrBytes(block);
        JtagIr(kProgram);
        if (JtagPromPoll(0, 10, 100, false) != kSuccess) return kFailure;
    }
    return kSuccess;
}

}  // namespace

void SetDefaultsXCF00P_427() {
    const Member d = SubAlgo < std::size(kMembers) ? kMembers[SubAlgo] : kMembers[0];
    svPfBtc.Set(svPfBtc.Get() | 0xF0000000u);
    svPfRdpt.Set(static_cast<std::uint16_t>(svPfRdpt.Get() | d.rdptDefault));
    svPfWrpt.Set(static_cast<std::uint16_t>(svPfWrpt.Get() | d.wrptDefault));
    svPfCcb.Set(static_cast<std::uint16_t>(svPfCcb.Get() | 0xFFC0));
    svPfSucr.Set(static_cast<std::uint16_t>(svPfSucr.Get() | 0xFFF8));
}

int IdXCF_427() {
    return Operation(kSetupIdentify, [] {
        IdRd = static_cast<int>((idCode >> 1) & 0x7FF);
        IdRd2 = static_cast<int>((idCode >> 12) & 0xFFFF);
        return kSuccess;
    });
}

int RdXCF_427(int type) {
    return Operation(type, [type] {
        if (type == kBlankCheck) {
            JtagIr(kBlankPrep);
            HwFunc.Delay(100);
            JtagIr(kBlank);
            HwFunc.DelayMs(600);
            std::uint32_t rd = 0;
            if (JtagRdDr(rd, 8) != 1) return kFailure;
            JtagIr(kBlankPrep);
            HwFunc.Delay(100);
            DbgPrintf("BlankCheck() BlankMask:%02x rd:%02x", m.blankMask, rd);
            if (rd & m.blankMask) {
                LogPrintf(" Device is not blank.");
                return kFailure;
            }
            return kSuccess;
        }
        // The array streams from the loaded address: it is loaded at the
        // range's first byte and again at every 1 MB.
        bool streaming = false;
        CellReader reader;
        reader.addrBlock = kBlockBytes;
        reader.SetAddress = [&streaming](std::uint32_t addr) {
            if (streaming) JtagPromLeaveShiftDr();
            JtagIrWrDr(kAddress, addr, 24);
            JtagIr(kReadArray);
            HwFunc.Delay(15);
            JtagPromEnterShiftDr();
            streaming = true;
        };
        reader.Issue = [](std::uint32_t) { return JtagPromReadByte(); };
        int r = WalkRead(DeviceRange(), reader, type);
        if (streaming) JtagPromLeaveShiftDr();
        if (r == kSuccess) r = ReadCustomerCode(type);
        if (r == kSuccess) r = CheckRegisters(type);
        return r;
    });
}

int PgmXCF_427() {
    return Operation(kSetupProgram, [] {
        bool reload = true;  // the first page of the range, wherever it starts
        CellWriter w;
        w.pageCells = static_cast<int>(kPage);
        w.Page = [&reload](std::uint32_t addr, std::span<const std::uint32_t> values) {
            std::array<std::uint8_t, kPage> page{};
            page.fill(0xFF);
            const std::uint32_t first = addr - addr % kPage;
            bool blank = true;
            for (std::size_t i = 0; i < values.size(); ++i) {
                page[addr % kPage + i] = static_cast<std::uint8_t>(values[i]);
                blank = blank && values[i] == 0xFF;
            }
            if (blank) {
                reload = true;  // the part's counter does not pass a page not sent
                return kSuccess;
            }
            JtagIr(kLoadData);
            JtagWrDrBytes(page);
            if (reload || first % kBlockBytes == 0) JtagIrWrDr(kAddress, first, 24);
            reload = false;
            JtagIr(kProgram);
            if (first % kFlushBytes != 0) {
                HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
                return kSuccess;
            }
            return JtagPromPoll(0, 10, 20, false);
        };
        int r = WalkProgram(DeviceRange(), w);
        if (r != kSuccess) return r;
        SetDefaultsXCF00P_427();
        if (ProgramCustomerCode() != kSuccess) return kFailure;
        const std::pair<const Register*, std::uint32_t> regs[] = {
            {&kCcb, svPfCcb.Get()}, {&kBtc, svPfBtc.Get()}, {&kUc, svPfUserCode.Get()},
            {&kSucr, svPfSucr.Get()}, {&kDone, m.done}};
        for (const auto& [reg, value] : regs)
            if (WriteRegister(*reg, value) != kSuccess) return kFailure;
        return kSuccess;
    });
}

int EraXCF_427() {
    return Operation(kSetupErase, [] {
        JtagIrWrDr(kEraseKey, kEraseBlocks, 24);
        JtagIrWrDr(kErase, kEraseBlocks, 24);
        return JtagPromPoll(0, 100000, m.erasePolls * 10, true);
    });
}

int SecXCF_427() {
    return Operation(kSetupSecurity, [] {
        if (WriteRegister(kRdpt, svPfRdpt.Get()) != kSuccess) return kFailure;
        return WriteRegister(kWrpt, svPfWrpt.Get());
    });
}

void RegisterPlatformFlash() {
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = IdXCF_427;
    r.Read = RdXCF_427;
    r.Program = PgmXCF_427;
    r.Erase = EraXCF_427;
    r.Option = DevOptionRoutine(kAlgoPlatformFlash);
    r.Security = SecXCF_427;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPlatformFlash, r);
}

}  // namespace fennick
