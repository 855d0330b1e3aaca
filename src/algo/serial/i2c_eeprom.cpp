// The two-wire EEPROMs of the USB programmers. A read is one sequential read
// from ChipStart, the last byte without acknowledge; a program writes the
// range a page at a time (split at the part's page boundaries) and waits the
// full write time after each page, without acknowledge polling.
#include "algo/serial/i2c_eeprom.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_setup.h"
#include "core/log.h"
#include "engine/bus/two_wire.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint8_t kMfgRohm = 76;
constexpr std::uint8_t kMfgCatalyst = 8;
constexpr std::uint8_t kMfgOnSemi = 128;
constexpr std::uint8_t kFastBitDelay = 2;
// Variant bits of the package list: the 8-pin DIP without adapter, the SOIC8
// adapter, and the further 8-pin adapters of the family.
constexpr std::uint64_t kVariants = (1ull << 0) | (1ull << 5) | (1ull << 13) | (1ull << 14) | (1ull << 15) |
                                    (1ull << 20) | (1ull << 28);

struct I2cDev {
    std::uint8_t mfg;
    std::string_view name;
    std::uint8_t scheme;  // 1: block bits in the device byte; 2: two address bytes
    std::uint32_t size;
    std::uint16_t page;
    std::uint16_t vcc;    // 10 mV
    std::uint32_t tpwp;   // write time, us
};

// In registration order.
constexpr std::array<I2cDev, 10> kDevices = {{
    {kMfgRohm, "BR24C01A", 1, 128, 4, 500, 10000},
    {kMfgRohm, "BR24C02", 1, 256, 4, 500, 10000},
    {kMfgRohm, "BR24C04", 1, 512, 16, 500, 10000},
    {kMfgRohm, "BR24C04A", 1, 512, 16, 500, 10000},
    {kMfgRohm, "BR24T02", 1, 256, 8, 500, 5000},
    {kMfgRohm, "BR24T64", 2, 8192, 32, 500, 5000},
    {kMfgRohm, "BR24T128", 2, 16384, 64, 500, 5000},
    {kMfgCatalyst, "CAT24C256", 2, 32768, 64, 330, 5000},
    {kMfgCatalyst, "CAT24FC256", 2, 32768, 64, 330, 5000},
    {kMfgCatalyst, "CAT24WC256", 2, 32768, 64, 330, 10000},
}};

int I2cRdByteStep() {
    i2c.RdByte(OpState.CurAddr == ChipEnd);
    return 1;
}

int I2cPgmPageStep() {
    i2c.PgmPage(OpState.CurAddr & 0xFFFF);
    return 1;
}

PowerScope Powered(int op, int& result) {
    result = Prepare_24xxI2cY2_571(op);
    return PowerScope([] {
        i2c.PowerOff();
        PowerDownSocket();
    });
}

}  // namespace

void RegDev24xxI2c(cSelDevSetup& setup) {
    for (const I2cDev& d : kDevices) {
        SpiRow row;
        row.Mfg = d.mfg;
        row.Name = d.name;
        row.AlgoWord = kAlgoI2cEeprom | static_cast<std::uint32_t>(d.scheme) << 16;
        row.Size = d.size;
        row.PageMfgId = d.page;
        row.DevIdVcc = static_cast<std::uint32_t>(d.vcc) << 16;
        row.Tpwp = d.tpwp;
        row.Variants = kVariants;
        setup.AddSpi(row);
        if (d.mfg == kMfgCatalyst) {
            row.Mfg = kMfgOnSemi;
            setup.AddSpi(row);
        }
    }
}

int Prepare_24xxI2cY2_571(int op) {
    DbgPrintf("__S24xxI2cY2_571");
    const int r = i2c.Init(op);
    if (DevNameHas("BR24T64") || DevNameHas("BR24T128") || DevNameHas("CAT24C128") || DevNameHas("CAT24FC128") ||
        DevNameHas("CAT24WC128"))
        i2c.BitDelay = kFastBitDelay;
    return r;
}

int Read_24xxI2cY2_571(int type) {
    int r = 0;
    PowerScope power = Powered(2, r);
    if (r != 1) return -1;
    // The dummy write points the part's counter at the first cell of the range.
    i2c.SetRdAddr(ChipStart);
    r = RdLoop8(ChipStart, ChipEnd, I2cRdByteStep, type);
    i2c.Stop();
    return r;
}

int Program_24xxI2cY2_571() {
    int r = 0;
    PowerScope power = Powered(1, r);
    if (r != 1) return -1;
    r = PgmLoop8Page(ChipStart, ChipEnd, I2cPgmPageStep);
    return r == 1 ? 1 : r;
}

AlgoRecord I2cEepromRecord() {
    AlgoRecord r;
    r.Read = Read_24xxI2cY2_571;
    r.Program = Program_24xxI2cY2_571;
    return r;
}

}  // namespace fennick
