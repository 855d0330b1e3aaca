// Option dialogs of the Zilog families: the option bits of the Z86E OTP
// parts (one settings byte a record, programmed by the record's Program) and
// the flash option byte of the Z8F parts, which lives in device buffer
// byte 0 and is written by their Security.
#include <fmt/printf.h>

#include <string>
#include <vector>

#include "algo/mcu/z86e.h"
#include "algo/mcu/z8f_debug.h"
#include "catalogue/current_device.h"
#include "core/sv_fields_zilog.h"
#include "engine/dev_names.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"

namespace fennick {
namespace {

struct Row {
    const char* name;
    int bit;    // lowest bit of the row
    int width;  // 1, or 2 for the EPROM size of record 163
};

struct ZilogLayout {
    SvField<std::uint8_t> field;
    std::vector<Row> rows;
    std::uint8_t kept;       // the bits OK stores; every other bit becomes 0
    bool valueIsBit = true;  // "Erased"/"Programed" for 0/1; false: "[0] Programed"/"[1] Erased"
};

ZilogLayout LayoutOf(int algo, int subAlgo) {
    switch (algo) {
        case kAlgoZ86E02:
            return {svZ86E02Opt, {{"RC Oscillator", 0, 1}, {"Auto Latch Disable", 1, 1}, {"WDT Enable", 2, 1}}, 0x07};
        case kAlgoZ86E08:
            if (subAlgo == 1) return {svZ86E08Opt, {{"Low Noise", 0, 1}}, 0x0F};
            if (subAlgo == 2)
                return {svZ86E08Opt,
                        {{"Low Noise", 0, 1}, {"Auto Latch Disable", 1, 1}, {"WDT Enable", 2, 1}, {"RC OSC Select", 3, 1}},
                        0x0F};
            return {svZ86E08Opt,
                    {{"Low Noise", 0, 1},
                     {"Auto Latch Disable", 1, 1},
                     {"WDT Enable", 2, 1},
                     {"EPROM/Test Mode Disable", 3, 1}},
                    0x0F};
        case kAlgoZ86E40:
            return {svZ86E40Opt,
                    {{"[B1] RAM Protect", 1, 1},
                     {"[B2] RC Oscillator", 2, 1},
                     {"[B3] Auto Latches Disable", 3, 1},
                     {"[B4] WDT Permanently Enable", 4, 1},
                     {"[B5] No Osc Feedback Resistor", 5, 1}},
                    0x3E, false};
        case kAlgoZ86E63: return {svZ86E63Opt, {{"RAM Protect", 0, 1}, {"EPROM Size", 1, 2}}, 0x07};
        case kAlgoZ86E30: return {svZ86E30Opt, {{"RAM Protect", 0, 1}, {"RC Oscillator", 1, 1}}, 0x03};
        case kAlgoZ86E21: return {svZ86E21, {{"RAM Protect", 0, 1}, {"4K/8K EPROM Size", 1, 1}}, 0x03};
        default:
            return {svZ86E44Opt,
                    {{"[B1] RAM Protect", 1, 1},
                     {"[B2] XTAL OSC Option", 2, 1},
                     {"[B3] Autolatches Disable", 3, 1},
                     {"[B4] WDT Permanently Enable", 4, 1},
                     {"[B5] Low Frequency OSC", 5, 1},
                     {"[B6] HVD Kill Bit", 6, 1}},
                    0x7E, false};
    }
}

// The value line under the rows, from the pending choices. Record 161 works
// on bits 0 to 3 whatever its layout lists: bits without a row show the
// stored byte's.
std::string ValueText(int algo, const std::vector<std::uint32_t>& v, std::uint8_t stored) {
    auto bit = [&](std::size_t i) { return static_cast<int>(v[i] & 1); };
    switch (algo) {
        case kAlgoZ86E02:
            return IsEngMode() ? fmt::sprintf("Option value : %d%d%d", bit(2), bit(1), bit(0)) : "";
        case kAlgoZ86E08: {
            if (!IsEngMode() || v.empty()) return "";
            auto b = [&](std::size_t i) { return i < v.size() ? bit(i) : (stored >> i) & 1; };
            return fmt::sprintf("Option value : %d%d%d%d", b(3), b(2), b(1), b(0));
        }
        case kAlgoZ86E30: return IsEngMode() ? fmt::sprintf("Option value : %d%d", bit(1), bit(0)) : "";
        case kAlgoZ86E63:
            return IsEngMode() ? fmt::sprintf("Option value : %d%d%d", (v[1] >> 1) & 1, v[1] & 1, bit(0)) : "";
        case kAlgoZ86E40: {
            unsigned byte = 0xC1;
            for (std::size_t i = 0; i < 5; ++i) byte |= (v[i] & 1) << (i + 1);
            return fmt::sprintf("Option value : 11%d%d%d%d%d1(%02Xh)", bit(4), bit(3), bit(2), bit(1), bit(0), byte);
        }
        case kAlgoZ86E44: {
            unsigned byte = 0x81;
            for (std::size_t i = 0; i < 6; ++i) byte |= (v[i] & 1) << (i + 1);
            return fmt::sprintf("Option value : 1%d%d%d%d%d%d1(%02Xh)", bit(5), bit(4), bit(3), bit(2), bit(1), bit(0),
                                byte);
        }
        default: return "";
    }
}

OptionFormDesc DescribeOptZilog() {
    const int algo = static_cast<int>(CurDev.Algo);
    const ZilogLayout layout = LayoutOf(algo, SubAlgo);
    OptionFormDesc d;
    d.name = "TFormOptZilog";
    d.caption = "Option Bits";
    for (const Row& r : layout.rows) {
        FieldDesc f;
        f.label = r.name;
        f.store = Store::Settings(layout.field);
        f.mask = static_cast<std::uint32_t>(((1u << r.width) - 1u) << r.bit);
        f.widget = FieldWidget::Choice;
        if (r.width == 2) f.items = {"32K", "16K", "8K ", "4K "};
        else if (layout.valueIsBit) f.items = {"Erased", "Programed"};
        else f.items = {"[0] Programed", "[1] Erased"};
        f.group = "Function / Status";
        d.fields.push_back(f);
    }
    const SvField<std::uint8_t> field = layout.field;
    const std::uint8_t kept = layout.kept;
    d.afterStore = [field, kept](OptionForm&) { field.Set(static_cast<std::uint8_t>(field.Get() & kept)); };
    d.preview = [algo, field](const OptionForm&, const std::vector<std::uint32_t>& v) {
        return ValueText(algo, v, field.Get());
    };
    return d;
}

// Buffer byte 0 from bit 7 down; the reserved bits are greyed and always
// written as 1.
OptionFormDesc DescribeOptZ8F02xx() {
    OptionFormDesc d;
    d.name = "TFormOptZ8F02xx";
    d.caption = "Option";
    const char* const names[8] = {"[Bit0] FWP",      "[Bit1] Reserved", "[Bit2] FRP",      "[Bit3] VBO_AO",
                                  "[Bit4] Reserved", "[Bit5] Reserved", "[Bit6] WDT_AO",   "[Bit7] WDT_RES"};
    for (int b = 7; b >= 0; --b) {
        FieldDesc f;
        f.label = names[b];
        f.store = Store::Buffer(0);
        f.mask = 1u << b;
        f.widget = FieldWidget::Choice;
        f.items = {"Enabled [0]", "Disabled [1]"};
        f.group = "&Flash Option Bits";
        if (b == 1 || b == 4 || b == 5) {
            f.enabled = [] { return false; };
            f.shownWhenDisabled = 1;
        }
        d.fields.push_back(f);
    }
    d.afterStore = [](OptionForm&) {
        const Store option = Store::Buffer(0);
        option.Set(option.Get() | 0x32);
        Store::Buffer(1).Set(0xFF);  // the second option byte stays erased
    };
    return d;
}

}  // namespace

void RegisterZilogOptions() {
    RegisterOptionForm("ShowOptZilog", DescribeOptZilog);
    RegisterOptionForm("ShowOptZ8F02xx", DescribeOptZ8F02xx);
}

}  // namespace fennick
