// Option dialogs and routines of the AVR microcontrollers: the fuse and
// lock-bit dialog of the parallel ATmega records, its Read routine, and the
// fuse block of the ATmega8/48/88/168/328P record in the common option dialog.
#include <array>
#include <functional>
#include <memory>

#include "algo/mcu/avr_mega.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/family_options.h"
#include "options/forms/opt_atmega.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

int ReadFuseBits() {
    const int r = WithProgrammer(RdFuseBitsMega);
    LogLine(r == 1 ? "Fuse bits read ok!" : "Fuse bits read error!");
    return r;
}

// Bit names of the fuse and lock bytes of the USB record's part groups, bit 7
// first.
struct Names577 {
    BitNames8 high, low, ext;
};
const std::array<Names577, 4> kNames577 = {{
    // ATmega8
    {{"RSTDISBL", "WDTON", "SPIEN", "CKOPT", "EESAVE", "BOOTSZ1", "BOOTSZ0", "BOOTRST"},
     {"BODLEVEL", "BODEN", "SUT1", "SUT0", "CKSEL3", "CKSEL2", "CKSEL1", "CKSEL0"},
     {"-", "-", "-", "-", "-", "-", "-", "-"}},
    // ATmega328P
    {{"RSTDISBL", "DWEN", "SPIEN", "WDTON", "EESAVE", "BOOTSZ1", "BOOTSZ0", "BOOTRST"},
     {"CKDIV8", "CKOUT", "SUT1", "SUT0", "CKSEL3", "CKSEL2", "CKSEL1", "CKSEL0"},
     {"-", "-", "-", "-", "-", "BODLEVEL2", "BODLEVEL1", "BODLEVEL0"}},
    // ATmega48
    {{"RSTDISBL", "DWEN", "SPIEN", "WDTON", "EESAVE", "BODLEVEL2", "BODLEVEL1", "BODLEVEL0"},
     {"CKDIV8", "CKOUT", "SUT1", "SUT0", "CKSEL3", "CKSEL2", "CKSEL1", "CKSEL0"},
     {"-", "-", "-", "-", "-", "-", "-", "SELFPRGEN"}},
    // ATmega88, ATmega168
    {{"RSTDISBL", "DWEN", "SPIEN", "WDTON", "EESAVE", "BODLEVEL2", "BODLEVEL1", "BODLEVEL0"},
     {"CKDIV8", "CKOUT", "SUT1", "SUT0", "CKSEL3", "CKSEL2", "CKSEL1", "CKSEL0"},
     {"-", "-", "-", "-", "-", "BOOTSZ1", "BOOTSZ0", "BOOTRST"}},
}};

// Only the bits the part has can be changed; the others stay 1.
std::uint8_t EditableBits(const BitNames8& names) {
    std::uint8_t mask = 0;
    for (std::size_t c = 0; c < names.size(); ++c)
        if (names[c] != "-") mask = static_cast<std::uint8_t>(mask | (0x80u >> c));
    return mask;
}

std::unique_ptr<OptionContainer> Mega577Container() {
    const Names577& n = kNames577[SubAlgo < kNames577.size() ? SubAlgo : 1];
    ContainerDesc d;
    d.title = " Fuses and Lock Bits ";
    auto reg = [](const char* title, const BitNames8& names, std::uint8_t def, Store live) {
        StatusRegDesc sr;
        sr.title = title;
        sr.names = names;
        sr.defaultValue = def;
        sr.editMask = EditableBits(names);
        sr.live = live;
        return sr;
    };
    d.panels.push_back({reg("Fuse High Byte", n.high, svMega577HighFactory.Get(), Store::Settings(svMega577High)),
                        [] { return svMega577HighFactory.Get() != 0; }});
    d.panels.push_back(
        {reg("Fuse Low Byte", n.low, svMega577LowFactory.Get(), Store::Settings(svMega577Low)), nullptr});
    d.panels.push_back({reg("Fuse Extended Byte", n.ext, svMega577ExtFactory.Get(), Store::Settings(svMega577Ext)),
                        [] { return svMega577ExtFactory.Get() != 0; }});
    d.panels.push_back({reg("Lock Bits (FFh: no security)",
                            {"-", "-", "BLB12", "BLB11", "BLB02", "BLB01", "LB2", "LB1"}, 0xFF,
                            Store::Settings(svMega577Lock)),
                        nullptr});
    NoteDesc note;
    note.title = "Note";
    note.lines = {"A bit that is 0 is programmed.", "Erase writes the factory fuse values back."};
    d.panels.push_back({note, nullptr});
    return std::make_unique<DescribedContainer>(d);
}

}  // namespace

void RegisterAvrOptions() {
    OptActions().routines["RdFuseBitsMega"] = ReadFuseBits;
    RegisterOptionDialog("ShowOptATmega", [] {
        // The dialog shows the part's factory fuses until the user sets them.
        if (CurDev.Algo == kAlgoMega153) SetUpMega153Defaults();
        return std::make_unique<OptAtMegaDialog>();
    });
    RegisterY3Family(kAlgoMega577, Y3Family{Store::Settings(svAreaMask577),
                                            [](int action) { Init_ATmega328_577(action); },
                                            Mega577Container});
}

}  // namespace fennick
