#include "options/panels/one_wire_container.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "algo/serial/one_wire_eeprom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

struct ByteRow {
    const char* name;
    std::uint32_t addr;
};

// One panel of buffer bytes, each a hexadecimal edit of the whole byte.
PanelDesc BytePanel(const std::string& title, std::initializer_list<ByteRow> rows) {
    RegisterDesc d;
    d.title = fmt::format(" {} ", title);
    d.sharedValue = false;
    for (const ByteRow& r : rows) {
        BitFieldDesc f;
        f.HiBit = 7;
        f.LoBit = 0;
        f.Text = r.name;
        d.fields.push_back(f);
        d.rowStores.push_back(Store::Buffer(r.addr));
    }
    return {d, nullptr};
}

}  // namespace

ContainerDesc DescribeOneWireContainer() {
    ContainerDesc d;
    if (DevNameHas("DS28EC20")) {
        d.panels.push_back(BytePanel("Protection Control",
                                     {{"Protection Block 0 [Address:0x0A00]", 0x0A00},
                                      {"Protection Block 1 [Address:0x0A01]", 0x0A01},
                                      {"Protection Block 2 [Address:0x0A02]", 0x0A02},
                                      {"Protection Block 3 [Address:0x0A03]", 0x0A03},
                                      {"Protection Block 4 [Address:0x0A04]", 0x0A04},
                                      {"Protection Block 5 [Address:0x0A05]", 0x0A05},
                                      {"Protection Block 6 [Address:0x0A06]", 0x0A06},
                                      {"Protection Block 7 [Address:0x0A07]", 0x0A07},
                                      {"Protection Block 8 [Address:0x0A08]", 0x0A08},
                                      {"Protection Block 9 [Address:0x0A09]", 0x0A09}}));
        d.panels.push_back(BytePanel("Lock Bytes", {{"Memory Block Lock [Address:0x0A1E]", 0x0A1E},
                                                    {"Register Page Lock [Address:0x0A1F]", 0x0A1F}}));
        d.panels.push_back(BytePanel("Read only section", {{"Factory Bytes [Address:0x0A20]", 0x0A20},
                                                           {"Factory Trim Byte 1 [Address:0x0A21]", 0x0A21},
                                                           {"Factory Trim Byte 2 [Address:0x0A22]", 0x0A22},
                                                           {"Manufacturer ID 1 [Address:0x0A23]", 0x0A23},
                                                           {"Manufacturer ID 2 [Address:0x0A24]", 0x0A24}}));
    } else if (DevNameHas("DS2431") || DevNameHas("DS28E07")) {
        d.panels.push_back(BytePanel("Protection Control", {{"Protection Page 0 [Address:0x0080]", 0x0080},
                                                            {"Protection Page 1 [Address:0x0081]", 0x0081},
                                                            {"Protection Page 2 [Address:0x0082]", 0x0082},
                                                            {"Protection Page 3 [Address:0x0083]", 0x0083}}));
        d.panels.push_back(BytePanel("Lock Bytes", {{"Copy Protection Byte [Address:0x0084]", 0x0084},
                                                    {"User Byte / Manufacturer ID 1 [Address:0x0086]", 0x0086},
                                                    {"User Byte / Manufacturer ID 2 [Address:0x0087]", 0x0087}}));
        d.panels.push_back(BytePanel("Read only section", {{"Factory Bytes [Address:0x0085]", 0x0085},
                                                           {"Chip Revision Code [Address:0x00FF]", 0x00FF}}));
    }
    const std::uint32_t rom = OneWireRomIdAddr();
    Value64Desc id;
    id.title = fmt::format("64-Bit ROM [Address:0x{:X}-0x{:X}]", rom, rom + 7);
    id.regLabel = "ROM[63:0]";
    id.get = [rom] {
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(GetBufByte(rom + i)) << (8 * i);
        return v;
    };
    id.set = [](std::uint64_t) {};  // the identifier is the part's: shown, never written
    d.panels.push_back({id, nullptr});
    return d;
}

void RegisterOneWireOptions() {
    RegisterY3Family(kAlgoOneWireEeprom,
                     Y3Family{Store::Settings(svAreaMask583), Init_DS2431Y2_583,
                              [] { return std::make_unique<DescribedContainer>(DescribeOneWireContainer()); }});
}

}  // namespace fennick
