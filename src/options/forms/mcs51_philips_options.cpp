// Option dialogs of the Philips and NXP 8051 families: the 89C51Rx, 89C51XA,
// P89C669 and P89V66x option groups, the 87C76x configuration bytes in the
// device buffer, and the sector security of the P89LPC9xx and P89V52X.
#include <QCheckBox>

#include "core/log.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/mcs51_option_fields.h"

namespace fennick {
namespace {

using namespace mcs51opt;

const Items kSecModes{"Lock Bit 1", "Lock Bits 1,2", "Lock Bits 1,2,3", "None"};
const Items kClock6First{"6x Clock", "12x Clock"};
const Items kClock12First{"12x Clock", "6x Clock"};

// The clock list names 6x first unless SubAlgo1 is 1: two fields, one shown.
void AddClock(OptionFormDesc& d, Store store, const std::string& group, Rule shown, const char* name) {
    d.fields.push_back(
        Named(Choice("&Clock", store, 0, kClock6First, group, Both(shown, [] { return SubAlgo1 != 1; })), name));
    d.fields.push_back(
        Named(Choice("&Clock", store, 0, kClock12First, group, Both(shown, [] { return SubAlgo1 == 1; })), name));
}

// The four groups share the caption "Option"; the algorithm picks the one
// shown.
const char* Rx1GroupBox(std::uint32_t algo) {
    switch (algo) {
        case 192:
            return "GroupBox89C51Rx";
        case 188:
            return "GroupBox89C51XA";
        case 377:
            return "GroupBoxP89C669";
        case 459:
            return "GroupBoxP89V66x";
        default:
            return "";
    }
}

OptionFormDesc DescribeOpt89C51Rx() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOpt89C51Rx1";
    const std::string group = "Option";
    d.groupNames = {{group, Rx1GroupBox(CurDev.Algo)}};
    Rule a192 = AlgoIs({192}), a188 = AlgoIs({188}), a377 = AlgoIs({377}), a459 = AlgoIs({459});
    d.fields.push_back(
        Named(Choice("Security &mode", Store::Settings(svRxSecMode), 0, kSecModes, group, a192), "ComboBoxSecMode"));
    d.fields.push_back(
        Named(Hex("&Status byte", Store::Settings(svRxStatusByte), 0xFF, group, a192), "EditStatusByte"));
    d.fields.push_back(
        Named(Hex("&Boot vector byte", Store::Settings(svRxBootVector), 0xFF, group, a192), "EditBootVectorByte"));
    AddClock(d, Store::Settings(svRxClock), group, Both(a192, [] { return SubAlgo != 0; }), "ComboBoxClock");

    d.fields.push_back(
        Named(Choice("Security &mode", Store::Settings(svXaSecMode), 0, kSecModes, group, a188), "ComboBoxSecMode1"));
    d.fields.push_back(
        Named(Hex("&Status byte", Store::Settings(svXaStatusByte), 0xFF, group, a188), "EditStatusByte1"));
    d.fields.push_back(Named(Hex("&Boot Vector byte", Store::Settings(svXaBpc), 0xFFFF, group, a188), "EditBPC"));
    d.fields.push_back(Named(Hex("BPS&W", Store::Settings(svXaBpsw), 0xFFFF, group, a188), "EditBPSW"));

    d.fields.push_back(Named(Choice("Security &mode", Store::Settings(svSecModeOpts[6]), 0, kSecModes, group, a377),
                             "ComboBoxP89C669SecMode"));
    d.fields.push_back(
        Named(Hex("&Status byte", Store::Settings(svSecModeOpts[1]), 0xFF, group, a377), "EditP89C669SB"));
    d.fields.push_back(
        Named(Hex("&I2C slave address", Store::Settings(svSecModeOpts[2]), 0xFF, group, a377), "EditP89C669I2C"));
    d.fields.push_back(
        Named(Hex("Boot vector &0", Store::Settings(svSecModeOpts[3]), 0xFF, group, a377), "EditP89C669BV0"));
    d.fields.push_back(
        Named(Hex("&Boot vector &1", Store::Settings(svSecModeOpts[4]), 0xFF, group, a377), "EditP89C669BV1"));
    d.fields.push_back(Named(
        Choice("&Config bit", Store::Settings(svSecModeOpts[5]), 0, {"(00h)Erased", "(80h)Programed"}, group, a377),
        "ComboBoxP89C669CfgBit"));

    d.fields.push_back(Named(Choice("Security &mode", Store::Settings(svP89V66xLockBitKey), 0, kSecModes, group, a459),
                             "ComboBoxP89V66xSecMode"));
    d.fields.push_back(Named(
        Choice("&Status bit", Store::Settings(svP89V66xStatusBit), 0, {"(0) Erased", "(1) Programed"}, group, a459),
        "ComboBoxP89V66xStatusBit"));
    d.fields.push_back(
        Named(Hex("&Boot vector", Store::Settings(svP89V66xBootVector), 0xFF, group, a459), "EditP89V66xBootVector"));
    AddClock(d, Store::Settings(svP89V66xClock), group, a459, "ComboBoxP89V66xClock");
    return d;
}

// --- 87C76x: configuration bytes FD00h and FD01h of the device buffer ---------
constexpr std::uint32_t kUcfg0Addr = 0xFD00, kUcfg1Addr = 0xFD01;

OptionFormDesc DescribeOpt87C76x() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOpt87c76x";
    Store c0 = Store::Buffer(kUcfg0Addr), c1 = Store::Buffer(kUcfg1Addr);
    d.fields.push_back(Choice("&Watch Dog Timer", c0, 0x80, {"Disable", "Enable"}));
    d.fields.push_back(Choice("&Reset Pin", c0, 0x40, kEnableDisable));
    d.fields.push_back(Choice("&Port Reset", c0, 0x20, {"Enable ports to low", "Enable ports to high"}));
    d.fields.push_back(Choice("&Brown Out", c0, 0x10, {"Enable brown out at 3.8V", "Enable brown out at 2.5V"}));
    d.fields.push_back(
        Choice("&Clock Rate Select", c0, 0x08, {"Enable divide byt 2 of clock", "Enable divide byt 1 of clock"}));
    FieldDesc osc = Choice("&Oscillator Control", c0, 0x07,
                           {"8MHz to 20MHz external Crystall/Resonator", "100KHz to 8MHz external Crystall/Resonator",
                            "32KHz to 100KHz external Crystall/Resonator", "Internal RC clock; 6MHz +/- 25%",
                            "External clock input at pin X1"});
    osc.values = {0, 1, 2, 3, 7};
    osc.itemOf = [](std::uint32_t v) { return v == 7 ? 4 : static_cast<int>(v & 3); };
    d.fields.push_back(osc);
    FieldDesc sec = Choice(
        "&Security Bits", c1, 0xC0,
        {"Programming and Verify disabled", "Programming disabled, Verify enabled", "Programming and Verify allowed"});
    sec.values = {0, 2, 3};
    sec.itemOf = [](std::uint32_t v) { return v == 2 ? 1 : v == 3 ? 2 : 0; };
    d.fields.push_back(sec);
    return d;
}

// --- P89LPC9xx: configuration bytes and sector security --------------------------
// SubAlgo is the part's number of sectors; only those rows are usable.
Rule SectorUsable(int i) {
    return [i] { return i < SubAlgo; };
}

constexpr int kLpc9SectorRows = 8;
const char* const kSecEdits[kLpc9SectorRows] = {"EditSEC0", "EditSEC1", "EditSEC2", "EditSEC3",
                                                "EditSEC4", "EditSEC5", "EditSEC6", "EditSEC7"};
const char* const kSectorBoxes[kLpc9SectorRows] = {"CheckBoxSector0", "CheckBoxSector1", "CheckBoxSector2",
                                                   "CheckBoxSector3", "CheckBoxSector4", "CheckBoxSector5",
                                                   "CheckBoxSector6", "CheckBoxSector7"};

std::uint8_t UsableSectorBits() { return static_cast<std::uint8_t>(SubAlgo >= 8 ? 0xFF : (1u << SubAlgo) - 1u); }

OptionFormDesc DescribeOpt89LPC9xx() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptP89LPC9xx";
    d.fields.push_back(Named(Hex("U&CFG1", Store::Settings(svLpc9Ucfg1), 0xFF), "EditUCFG1"));
    d.fields.push_back(Named(Hex("UC&FG2", Store::Settings(svLpc9Ucfg2), 0xFF), "EditUCFG2"));
    d.fields.push_back(Named(Hex("&Boot Vector", Store::Settings(svLpc9BootVector), 0xFF), "EditBootVector"));
    d.fields.push_back(Named(Hex("S&tatus Byte", Store::Settings(svLpc9StatusByte), 0xFF), "EditStatusByte"));
    for (int i = 0; i < kLpc9SectorRows; ++i) {
        FieldDesc sec = Hex(FormatTemp("SEC&%d", i), Store::Settings(svLpc9Sec[static_cast<std::uint32_t>(i)]), 0xFF,
                            "Sector Security");
        sec.name = kSecEdits[i];
        sec.enabled = SectorUsable(i);
        sec.loadWhenDisabled = true;  // every row shows its byte, usable or not
        d.fields.push_back(sec);
    }
    FieldDesc all = Check("&All Sectors", Store::Settings(svLpc9SectorSel), 0, "Sector C&ontrol");
    all.inverted = true;  // ticked: 0, all sectors
    all.name = "CheckBoxSectorAll";
    d.fields.push_back(all);
    const std::size_t allIndex = d.fields.size() - 1;
    for (int i = 0; i < kLpc9SectorRows; ++i) {
        FieldDesc box =
            Check(FormatTemp("Sector %d", i), Store::Settings(svLpc9SectorMask), 1u << i, "Sector C&ontrol");
        box.name = kSectorBoxes[i];
        box.enabled = SectorUsable(i);
        box.loadWhenDisabled = true;
        d.fields.push_back(box);
    }
    // "All Sectors" greys the usable sector boxes; they keep their ticks.
    d.onChange = [allIndex](OptionForm& form) {
        auto* allBox = qobject_cast<QCheckBox*>(form.FieldWidgetAt(static_cast<int>(allIndex)));
        if (!allBox) return;
        for (int i = 0; i < kLpc9SectorRows && i < SubAlgo; ++i)
            if (QWidget* w = form.FieldWidgetAt(static_cast<int>(allIndex) + 1 + i))
                w->setEnabled(!allBox->isChecked());
    };
    // Sectors the part does not have are never chosen.
    d.afterStore = [](OptionForm&) {
        svLpc9SectorMask.Set(static_cast<std::uint8_t>(svLpc9SectorMask.Get() & UsableSectorBits()));
    };
    return d;
}

// --- P89V52X: UCFG1, the security byte and three sector bytes ---------------------
OptionFormDesc DescribeOpt89V52X() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptP89V52X";
    d.fields.push_back(Named(Hex("U&CFG1", Store::Settings(svLpc9Ucfg1), 0xFF), "EditUCFG1"));
    d.fields.push_back(Named(Hex("CSEC", Store::Settings(svLpc9Ucfg2), 0xFF), "EditCSEC"));
    for (int i = 0; i < 3; ++i) {
        FieldDesc sec = Hex(FormatTemp("SEC&%d", i), Store::Settings(svLpc9Sec[static_cast<std::uint32_t>(i)]), 0xFF);
        sec.name = kSecEdits[i];
        sec.enabled = SectorUsable(i);
        sec.loadWhenDisabled = true;
        d.fields.push_back(sec);
    }
    d.afterStore = [](OptionForm&) { svLpc9SectorMask.Set(0); };
    return d;
}

}  // namespace

void RegisterMcs51PhilipsOptions() {
    RegisterOptionForm("ShowOpt89C51Rx", DescribeOpt89C51Rx);
    RegisterOptionForm("ShowOpt87C76x", DescribeOpt87C76x);
    RegisterOptionForm("ShowOpt89LPC9xx", DescribeOpt89LPC9xx);
    RegisterOptionForm("ShowOpt89V52X", DescribeOpt89V52X);
}

}  // namespace fennick
