// The engine generates the bus conditions, shifts bytes and clocks the
// acknowledge; the family only writes its registers. Acknowledges are not
// examined: the write time is the fixed pg.Tpwp and the verify finds a part
// that did not take its data. A busy engine that does not come back in time
// ends the operation with -1.
#include "algo/serial/classic/two_wire_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/bus/two_wire_master.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr std::uint8_t kChangeAlgoGroup = 4;
constexpr std::uint32_t kKeepWpFlag = 0x100;

// By SubAlgo.
constexpr std::array<TwoWireScheme, 5> kSchemes = {{
    {0x00, -1, 0xFE, 0, 0x01, true},   // the address in the first byte
    {0xA0, 7, 0x0E, 1, 0xA1, true},    // block bits in the device byte
    {0xA0, 0, 0x00, 2, 0xA1, false},   // two address bytes
    {0xA0, 15, 0x02, 2, 0xA1, false},  // two address bytes, block bit 1
    {0xA0, 13, 0x08, 2, 0xA1, true},   // two address bytes, block bit 3
}};

TwoWireMaster bus;
TwoWireScheme scheme;

PowerScope Prepare(int op, int& result) {
    result = -1;
    if (SubAlgo >= kSchemes.size()) {
        DbgPrintf("Wrong setting SubAlgo:%d", static_cast<int>(SubAlgo));
        return PowerScope([] {});
    }
    scheme = kSchemes[SubAlgo];
    bus.UseEngine();
    USB_Func.PgmPage = std::max(pg.Page, 1);
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    OpState.AddrMod = 16;
    const bool keepWp = (CurDev.DevFlags & kKeepWpFlag) != 0;
    DbgPrintf("Option:%X pg.Page:%d", static_cast<unsigned>(CurDev.DevFlags), pg.Page);
    DbgPrintf("DeviceType(SubAlgo):%d SubAlgo1:%d", static_cast<int>(SubAlgo), static_cast<int>(SubAlgo1));
    const int level = PinSupplyLevel(op);
    HwFunc.SetPull(1, level);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kTwEngMode, SubAlgo == 4 ? 4 : 0);
    HwFunc.WrReg(kTwEngDirection, 2);
    HwFunc.VccOnOff(1, level);
    HwFunc.WrReg(kTwEngDirection, 3);
    HwFunc.WrReg(kTwEngDirection, 1);
    HwFunc.WrReg(kTwEngWriteProtect, op == 1 ? 3 : 5);
    if (keepWp) HwFunc.WrReg(kTwEngWriteProtect, 5);
    if (SubAlgo1 == 2) {
        bus.Start();
        HwFunc.WrReg(kTwEngMode, 8);
    }
    HwFunc.DelayMs(100);
    result = 1;
    return PowerScope([] {
        HwFunc.WrReg(kTwEngDirection, 2);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

// Scheme 1 re-addresses every 256 bytes, scheme 4 every 64 KB; the others
// read on from the first cell.
std::uint32_t BlockOf(int sub) { return sub == 1 ? 0x100 : sub == 4 ? 0x10000 : 0; }

}  // namespace

int Rd24Cxx_11(int type) {
    int r = 0;
    PowerScope power = Prepare(2, r);
    if (r != 1) return -1;
    const std::uint32_t block = BlockOf(SubAlgo);
    CellReader rd;
    rd.SetAddress = [](std::uint32_t a) {
        if (scheme.addrBytes != 0) bus.Address(scheme, a);
        bus.TurnToRead(scheme, a);
    };
    rd.addrBlock = block;
    rd.Issue = [block](std::uint32_t a) {
        const bool blockEnd = block != 0 && ((a + 1) % block == 0 || a == ChipEnd);
        bus.ReadByte(!blockEnd);
        if (blockEnd) bus.Stop();
        return bus.Fault() ? -1 : 1;
    };
    r = WalkRead(DeviceRange(), rd, type);
    bus.Stop();
    if (bus.Fault()) {
        LogPrintf("-Two-wire engine does not answer.");
        return -1;
    }
    return r;
}

int Pgm24Cxx_11() {
    int r = 0;
    PowerScope power = Prepare(1, r);
    if (r != 1) return -1;
    HwFunc.WrReg(kTwEngMode, SubAlgo1 != 0 ? 8 : 0);
    if (SubAlgo == 4) HwFunc.WrReg(kTwEngMode, 4);
    r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        bus.Address(scheme, OpState.CurAddr);
        const int cells = CurPageCells();
        for (int i = 0; i < cells; ++i) {
            const long long at = OpState.Cur + static_cast<long long>(i) * std::max(OpState.BuffInc, 1);
            if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
            OpState.pgm_d = Buffer8[at];
            bus.WriteByte(Buffer8[at]);
        }
        bus.Stop();
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return bus.Fault() ? -1 : 1;
    });
    if (bus.Fault()) {
        LogPrintf("-Two-wire engine does not answer.");
        return -1;
    }
    return r;
}

void RegisterTwoWireEngine() {
    AlgoRecord r;
    r.Group = kChangeAlgoGroup;
    r.Read = Rd24Cxx_11;
    r.Program = Pgm24Cxx_11;
    AddAlgoRecord(AlgoTableId::Main, kAlgoTwoWireEngine, r);
}

}  // namespace fennick
