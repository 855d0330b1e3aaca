// Option dialogs of further 8051-compatible families: the W78E option byte
// (two layouts), the SM59xx lock bits, the MPC89x51 option registers and the
// 99C52 security mode.
#include "algo/mcs51/mpc89x51.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/mcs51_option_fields.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

using namespace mcs51opt;

// --- W78E5x: the rows a part has come from the second byte of its flags -------
std::uint8_t W78Rows() { return static_cast<std::uint8_t>((CurDev.DevFlags >> 8) & 0xFF); }
Rule W78Row(int bit) {
    return [bit] { return ((W78Rows() >> bit) & 1u) != 0; };
}

OptionFormDesc DescribeOptW78E5x() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptW78E5x1";
    Store opt = Store::Settings(svW7xE5xx);
    const Items enDis{"Enable[0]", "Disable[1]"};
    struct Row {
        int bit;
        const char* label;
        Rule visible;
    };
    const Row rows[] = {
        {0, "&Lock Bit [0]", {}},
        {1, "&MOV execute [1]", {}},
        // Row 2's layout caption "&Encryption [2]" never shows: the
        // algorithm picks one of these two.
        {2, "&Encryption[2]", AlgoIs({108})},
        {2, "&Scramble[2]", [] { return CurDev.Algo != 108; }},
        {3, "&6T/12T[3]", {}},
        {4, "P&2 reboot [4]", {}},
        {5, "P&4 reboot [5]", {}},
        {6, "&NVM write protection [6]", {}},
        {7, "&Osc Control [7]", {}},
    };
    for (const auto& r : rows) {
        FieldDesc f =
            Choice(r.label, opt, 1u << r.bit, r.bit == 7 ? Items{">25MHx[0]", "<25MHx[1]"} : enDis, {}, r.visible);
        f.enabled = W78Row(r.bit);
        d.fields.push_back(f);
    }
    Rule seeds = [] { return CurDev.Algo == 108 && SubAlgo == 1; };
    FieldDesc s0 = Named(Hex("SEED&0", Store::Settings(svW78E5xSeed0), 0xFF, "&Encryption SEED"), "EditSeed0");
    FieldDesc s1 = Named(Hex("SEED&1", Store::Settings(svW78E5xSeed1), 0xFF, "&Encryption SEED"), "EditSeed1");
    s0.enabled = s1.enabled = seeds;
    d.fields.push_back(s0);
    d.fields.push_back(s1);
    // A row the part lacks ends as 1.
    d.afterStore = [](OptionForm&) { svW7xE5xx.Set(static_cast<std::uint8_t>(svW7xE5xx.Get() | ~W78Rows())); };
    return d;
}

// --- W78E052: six listed bits, bits 4 and 6 stay 1 ---------------------------------
OptionFormDesc DescribeOptW78E052() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptW78E052";
    Store opt = Store::Settings(svW7xE5xx);
    d.fields.push_back(
        Named(Choice("Lock Bit", opt, 0x01, {"[0] Active Lock Flash", "[1] No Lock Flash"}), {}, "LabelLockBit"));
    d.fields.push_back(
        Named(Choice("MOVC", opt, 0x02,
                     {"[0] The MOVC instruction in external memory cannot access th code in internal memory",
                      "[1] No restriction"}),
              {}, "LabelMOVC"));
    d.fields.push_back(
        Named(Choice("CBS", opt, 0x04, {"[0] Boot from LD block(0x3800)", "[1] Boot from AP block(default)"}), {},
              "LabelCBS"));
    d.fields.push_back(
        Named(Choice("NSR", opt, 0x08,
                     {"[0] Noise Sensitivity Reduction is enabled", "[1] Noise Sensitivity Reduction is disabled"}),
              {}, "LabelNSR"));
    d.fields.push_back(Named(Choice("MCS", opt, 0x20, {"[0] 6T", "[1] 12T"}), {}, "LabelMCS"));
    d.fields.push_back(Named(Choice("CS", opt, 0x80, {"[0] 1/2 gain, 24MHz", "[1] Full gain, 40MHz"}), {}, "LabelCS"));
    d.afterStore = [](OptionForm&) {
        svW7xE5xx.Set(static_cast<std::uint8_t>(svW7xE5xx.Get() | 0x50));
        DbgPrintf(" svW7xE5xx = %x ", svW7xE5xx.Get());
    };
    return d;
}

// --- SM59xx ------------------------------------------------------------------------
OptionFormDesc DescribeOptSM59xx() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptSM59xx";
    Items levels;
    for (int i = 0; i <= 8; ++i) levels.push_back(std::to_string(i));
    d.fields.push_back(
        Named(Choice("Lock Bit (0..8)", Store::Settings(svSM59xxLockBit), 0, levels), "ComboBoxLockBit"));
    return d;
}

// --- MPC89x51 option registers ------------------------------------------------------
Items MpcIspItems() {
    if (SubAlgo <= 2)
        return {"None", "ISP (1KB) [0x3800 - 0x3BFF]", "ISP (2KB) [0x3400 - 0x3BFF]", "ISP (4KB) [0x2C00 - 0x3BFF]"};
    if (SubAlgo <= 5)
        return {"None", "ISP (1KB) [0xF800 - 0xFBFF]", "ISP (2KB) [0xF400 - 0xFBFF]", "ISP (4KB) [0xEC00 - 0xFBFF]"};
    return {"None", "ISP (1KB)", "ISP (2KB)", "ISP (4KB)"};
}

OptionFormDesc DescribeOptMPC89x51() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptMPC89x51";
    Store opt0 = Store::Settings(svMPC89x51Opt[0]), opt1 = Store::Settings(svMPC89x51Opt[1]);
    d.fields.push_back(Check("MOVCL", opt0, 0x04));
    d.fields.push_back(Check("SB", opt0, 0x02));
    d.fields.push_back(Check("LOCK", opt0, 0x01));
    d.fields.push_back(Check("FZWDTCR", opt1, 0x80));
    d.fields.push_back(Check("OSCDN", opt1, 0x10));
    d.fields.push_back(Check("HWBS", opt1, 0x02));
    d.fields.push_back(Check("EN6T", opt1, 0x01));
    // Item k: ISP size bits 5..4 = 3 - k; the list opens on the stored size.
    FieldDesc isp = Radio("ISP Memory ", opt0, MpcIspItems());
    isp.mask = 0x30;
    isp.values = {3, 2, 1, 0};
    d.fields.push_back(isp);
    // Bits 7, 6 and 3 of the first register have no choice and stay 1.
    d.afterStore = [](OptionForm&) { svMPC89x51Opt[0].Set(static_cast<std::uint8_t>(svMPC89x51Opt[0].Get() | 0xC8)); };
    ActionDesc program{"Program Option Register", "PgmOptMPC89x51_442", true, false};
    program.okLog = " Option Register Program ok!";
    program.failLog = " Option Register Program failed!";
    ActionDesc read{"Read Option Register", "RdOptMPC89x51_442", false, true};
    read.okLog = " Option Register Read ok!";
    read.failLog = " Option Register Read failed!";
    d.actions = {program, read};
    d.closeStores = true;
    return d;
}

// --- 99C52 security mode ----------------------------------------------------------------
// A radio button takes "&" for a shortcut mark; doubled, it shows as written.
Items ShownAsWritten(Items items) {
    for (auto& s : items)
        for (std::size_t at = s.find('&'); at != std::string::npos; at = s.find('&', at + 2)) s.insert(at, 1, '&');
    return items;
}

OptionFormDesc DescribeOpt99C52() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOpt99C52";
    d.fields.push_back(Radio(
        "Security Mode", Store::Settings(sv99C5xSecMode),
        ShownAsWritten({"NONE", "All Sector Verify & MOVC impossible", "All Sector Program impossible",
                        "Sector 0 Verify & MOVC & Program impossible", "Sector 1 Verify & MOVC & Program impossible",
                        "Sector 2 Verify & MOVC & Program impossible",
                        "Sector 3 Verify & MOVC & Program impossible"})));
    return d;
}

}  // namespace

void RegisterMcs51OtherOptions() {
    RegisterOptionForm("ShowOptW78E5x", DescribeOptW78E5x);
    RegisterOptionForm("ShowOptW78E052", DescribeOptW78E052);
    RegisterOptionForm("ShowOptSM59xx", DescribeOptSM59xx);
    RegisterOptionForm("ShowOptMPC89x51", DescribeOptMPC89x51);
    for (auto& [name, routine] : Mpc89x51OptionRoutines()) OptActions().routines[name] = OutsideAnOperation(routine);
    RegisterOptionForm("ShowOpt99C52", DescribeOpt99C52);
}

}  // namespace fennick
