// Option dialogs of the Atmel and Temic 8051 families: the T89C51Rx2 and
// CC01 hardware security byte, the AT89C51xD2, the 89C51RE2 option bytes, the
// 89C51CC02 hardware byte, the T87C5111 configuration byte and the protect
// choice of the AT89C5x-type parts.
#include <QComboBox>
#include <string>

#include "core/log.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/mcs51_option_fields.h"
#include "ui/editors/signature_dialogs.h"

namespace fennick {
namespace {

using namespace mcs51opt;

// --- T89C51RD2, RB2/RC2, RI2, CC01 ------------------------------------------
const Items kRd2Levels{"LEVEL1-UUU", "LEVEL2-UUP", "LEVEL3-UPx", "LEVEL4-Pxx"};

struct Rd2Group {
    int sub;
    const char* title;
    const char* boxName;
    SvField<std::uint8_t> lock, hsb, ssb, sbv, bsb;
    struct Bit {
        int bit;
        const char* label;
    };
    std::vector<Bit> bits;
};

const std::vector<Rd2Group>& Rd2Groups() {
    static const std::vector<Rd2Group> g = {
        {0,
         "&Option(RD2)",
         "GroupBoxRD2",
         svT89C51RD2HSBLockBits,
         svT89C51RD2HSB,
         svT89C51RD2SSB,
         svT89C51RD2SBV,
         svT89C51RD2BSB,
         {{5, "BLLB HSB[5]"}, {6, "BLJB HSB[6]"}, {7, "SB HSB[7]"}}},
        {1,
         "&Option(RB2/RC2)",
         "GroupBoxRBC2",
         svT89C51RBC2HSBLockBits,
         svT89C51RBC2HSB,
         svT89C51RBC2SSB,
         svT89C51RBC2SBV,
         svT89C51RBC2BSB,
         {{3, "XRAM HSB[3]"}, {6, "BLJB HSB[6]"}, {7, "X2 HSB[7]"}}},
        {2,
         "&Option(RI2)",
         "GroupBoxRI2",
         svT89C51RBC2HSBLockBits,
         svT89C51RBC2HSB,
         svT89C51RBC2SSB,
         svT89C51RBC2SBV,
         svT89C51RBC2BSB,
         {{3, "XRAM HSB[3]"}, {5, "OSC HSB[5]"}, {6, "BLJB HSB[6]"}, {7, "X2 HSB[7]"}}},
        // The CC01's X2 bit keeps the caption of the RD2's security bit.
        {3,
         "&Option(CC01)",
         "GroupBoxCC01",
         svT89C51RD2HSBLockBits,
         svT89C51RD2HSB,
         svT89C51RD2SSB,
         svT89C51RD2SBV,
         svT89C51RD2BSB,
         {{6, "BLJB HSB[6]"}, {7, "SB HSB[7]"}}},
    };
    return g;
}

OptionFormDesc DescribeT89C51RD2() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormT89C51RD2";
    d.groupNames.push_back({"Data and Boot Memory", "GroupBoxCC01DataBootMemory"});
    for (const auto& g : Rd2Groups()) {
        Rule shown = SubIs({g.sub});
        d.groupNames.push_back({g.title, g.boxName});
        d.fields.push_back(Choice("Lock level", Store::Settings(g.lock), 0, kRd2Levels, g.title, shown));
        for (const auto& b : g.bits)
            d.fields.push_back(Choice(b.label, Store::Settings(g.hsb), 1u << b.bit, kZeroOne, g.title, shown));
        if (g.sub == 3) {
            d.fields.push_back(Choice("Data Memory", Store::Settings(svT89C51CC0xDataEn), 0, kDisabledEnabled,
                                      "Data and Boot Memory", shown));
            d.fields.push_back(Choice("Boot Memory", Store::Settings(svT89C51CC0xBootEn), 0, kDisabledEnabled,
                                      "Data and Boot Memory", shown));
        }
        d.fields.push_back(Named(Hex("Software &Security Byte(SSB)  ", Store::Settings(g.ssb), 0xFF, "&XAF", shown),
                                 "LabeledEditSSB"));
        d.fields.push_back(
            Named(Hex("Software &Boot Vector(SBV)  ", Store::Settings(g.sbv), 0xFF, "&XAF", shown), "LabeledEditSBV"));
        d.fields.push_back(
            Named(Hex("&Boot Status Byte(BSB)  ", Store::Settings(g.bsb), 0xFF, "&XAF", shown), "LabeledEditBSB"));
        if (g.sub == 1)
            d.fields.push_back(
                Named(Hex("&EB Byte(EDB)  ", Store::Settings(svT89C51RBC2EDB), 0xFF, "&XAF", shown), "LabeledEditEDB"));
    }
    d.afterStore = [](OptionForm&) {
        if (SubAlgo == 1 || SubAlgo == 2) {
            DbgPrintf("svT89C51RBC2HSB:%02x", svT89C51RBC2HSB.Get());
            DbgPrintf("svT89C51RBC2HSBLockBits:%02x", svT89C51RBC2HSBLockBits.Get());
        } else {
            DbgPrintf("svT89C51RD2HSB:%02x", svT89C51RD2HSB.Get());
            DbgPrintf("svT89C51RD2HSBLockBits:%02x", svT89C51RD2HSBLockBits.Get());
        }
    };
    return d;
}

// --- AT89C51xD2 ---------------------------------------------------------------
// Lock level in bits 2..0 of the hardware security byte: 111, 110, 10x, 0xx.
int XD2LockItem(std::uint32_t v) {
    if (!(v & 4)) return 3;
    if ((v & 6) == 4) return 2;
    return v == 6 ? 1 : 0;
}

OptionFormDesc DescribeAT89C51xD2() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormAT89C51xD2";
    Store hsb = Store::Settings(svAT89C51xD2Hsb);
    FieldDesc lock =
        Choice("Lock level", hsb, 0x07, {"LEVEL1-UUU(111)", "LEVEL2-UUP(110)", "LEVEL3-UPx(10x)", "LEVEL4-Pxx(0xx)"});
    lock.values = {7, 6, 4, 0};
    lock.itemOf = XD2LockItem;
    d.fields.push_back(lock);
    d.fields.push_back(Choice("&XRAM HSB[3]", hsb, 0x08, kZeroOne));
    d.fields.push_back(Named(Choice("&OSC HSB[5]", hsb, 0x20, kZeroOne, {}, SubIs({1})), "ComboBoxOSC", "LabelOSC"));
    d.fields.push_back(Choice("&BLJB HSB[6]", hsb, 0x40, kZeroOne));
    d.fields.push_back(Choice("X&2 HSB[7]", hsb, 0x80, kZeroOne));
    FieldDesc eeprom = Radio("&EEPROM", Store::Settings(svAT89C51xD2EepromEn), kDisabledEnabled);
    eeprom.itemOf = [](std::uint32_t v) { return v ? 1 : 0; };
    eeprom.enabled = SubIs({0, 1});
    eeprom.loadWhenDisabled = true;
    d.fields.push_back(eeprom);
    d.fields.push_back(Hex("Software &Security Byte(SSB)  ", Store::Settings(svAT89C51xD2SSB), 0xFF, "&XAF"));
    d.fields.push_back(Hex("Software &Boot Vector(SBV)  ", Store::Settings(svAT89C51xD2SBV), 0xFF, "&XAF"));
    d.fields.push_back(Hex("&Boot Status Byte(BSB)  ", Store::Settings(svAT89C51xD2BSB), 0xFF, "&XAF"));
    d.fields.push_back(Hex("&ED Byte(EDB)  ", Store::Settings(svAT89C51xD2EDB), 0xFF, "&XAF"));
    // The rebuilt byte keeps bit 4 for SubAlgo 1; the others keep bit 5 (no
    // OSC list there) and clear bit 4.
    d.afterStore = [](OptionForm&) {
        if (SubAlgo != 1) svAT89C51xD2Hsb.Set(static_cast<std::uint8_t>(svAT89C51xD2Hsb.Get() & ~0x10));
    };
    return d;
}

// --- 89C51RE2: fuse configuration byte (OR0) and hardware security byte (OR1) --
constexpr std::uint8_t kRe2Or0Unused = 0x78;  // bits 6..3
constexpr std::uint8_t kRe2Or1Unused = 0xF8;  // bits 7..3
const char* const kRe2Or0Names[8] = {"BRV0", "BRV1", "BRV2", nullptr, nullptr, nullptr, nullptr, "X2"};
const char* const kRe2Or1Names[8] = {"FLB0", "FLB1", "FLB2", nullptr, nullptr, nullptr, nullptr, nullptr};
// The list of each bit, bit 0 first.
const char* const kRe2Or0Lists[8] = {"ComboBox_OR0_0", "ComboBox_OR0_1", "ComboBox_OR0_2", "ComboBox_OR0_3",
                                     "ComboBox_OR0_4", "ComboBox_OR0_5", "ComboBox_OR0_6", "ComboBox_OR0_7"};
const char* const kRe2Or1Lists[8] = {"ComboBox_OR1_0", "ComboBox_OR1_1", "ComboBox_OR1_2", "ComboBox_OR1_3",
                                     "ComboBox_OR1_4", "ComboBox_OR1_5", "ComboBox_OR1_6", "ComboBox_OR1_7"};

// The pending option byte: the lists of one byte (eight fields from `first`,
// bit 7 first) with the bits without a function kept at 1.
std::uint8_t Re2Byte(const std::vector<std::uint32_t>& v, std::size_t first, std::uint8_t unused) {
    std::uint8_t b = unused;
    for (int bit = 0; bit < 8; ++bit)
        if (v[first + static_cast<std::size_t>(7 - bit)]) b |= static_cast<std::uint8_t>(1u << bit);
    return b;
}

OptionFormDesc DescribeOpt89C51RE2() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOpt89C51RE2";
    auto addByte = [&d](SvField<std::uint8_t> field, const char* const names[8], const char* const lists[8],
                        std::uint8_t unused, const char* group) {
        for (int bit = 7; bit >= 0; --bit) {
            bool used = !((unused >> bit) & 1u);
            std::string label = used ? names[bit] : "--------------";
            FieldDesc f = Choice(label, Store::Settings(field), 1u << bit, {"[0] LOW", "[1] HIGH"}, group, SubIs({0}));
            f.name = lists[bit];
            if (!used) {
                f.enabled = [] { return false; };
                f.shownWhenDisabled = 1;
            }
            d.fields.push_back(f);
        }
    };
    addByte(svRe2Fcb, kRe2Or0Names, kRe2Or0Lists, kRe2Or0Unused, "Fuse Configuration Byte");
    addByte(svRe2Hsb, kRe2Or1Names, kRe2Or1Lists, kRe2Or1Unused, "Hardware Security Byte");
    // One line shows both working bytes: it does the job of Label_OR0 and
    // Label_OR1.
    d.preview = [](const OptionForm&, const std::vector<std::uint32_t>& v) {
        if (SubAlgo != 0) return std::string();
        return FormatTemp("Option Register Value : %02X %02X", Re2Byte(v, 0, kRe2Or0Unused),
                          Re2Byte(v, 8, kRe2Or1Unused));
    };
    // Only the choices change: the bytes are stored by OK.
    ActionDesc defaults;
    defaults.caption = "Load Default Setting";
    defaults.name = "Button1";
    defaults.onForm = [](OptionForm& form) {
        for (int i = 0; i < 16; ++i)
            if (auto* c = qobject_cast<QComboBox*>(form.FieldWidgetAt(i))) c->setCurrentIndex(1);
    };
    d.actions.push_back(defaults);
    d.afterStore = [](OptionForm&) {
        if (SubAlgo != 0) return;
        svRe2Fcb.Set(static_cast<std::uint8_t>(svRe2Fcb.Get() | kRe2Or0Unused));
        svRe2Hsb.Set(static_cast<std::uint8_t>(svRe2Hsb.Get() | kRe2Or1Unused));
    };
    return d;
}

// --- 89C51CC02: boot bytes and the hardware byte, in the option area ----------
constexpr std::uint32_t kCc2Bsb = 256, kCc2Sbv = 257, kCc2P1 = 258, kCc2P3 = 259, kCc2P4 = 260, kCc2Ssb = 261;
constexpr std::uint32_t kCc2Vsb = 512, kCc2Lock = 513, kCc2Bljb = 514, kCc2X2b = 515;
constexpr std::uint8_t kCc2LockBits[3] = {0x07, 0x06, 0x05};

OptionFormDesc Describe89C51CC02() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TForm89C51CC2";
    d.fields.push_back(Named(Hex("Boot &Status Byte(BSB)", Store::OptionArea(kCc2Bsb), 0xFF), "EditBSB"));
    d.fields.push_back(Named(Hex("Software Boot &Vector(SBV)", Store::OptionArea(kCc2Sbv), 0xFF), "EditSBV"));
    d.fields.push_back(Named(Hex("P&1_CF", Store::OptionArea(kCc2P1), 0xFF), "EditP1_CF"));
    d.fields.push_back(Named(Hex("P&3_CF", Store::OptionArea(kCc2P3), 0xFF), "EditP3_CF"));
    d.fields.push_back(Named(Hex("P&4_CF", Store::OptionArea(kCc2P4), 0xFF), "EditP4_CF"));
    d.fields.push_back(Named(Hex("Software S&ecurity Byte(SSB)", Store::OptionArea(kCc2Ssb), 0xFF), "EditSSB"));
    d.fields.push_back(
        Named(Choice("&Lock Bits[LB2:0]", Store::OptionArea(kCc2Lock), 0, {"UUU(111)", "UUP(110)", "UPU(101)"}),
              "ComboBoxLockBits"));
    d.fields.push_back(
        Named(Choice("&Boot Status Bit[BLJB]", Store::OptionArea(kCc2Bljb), 0, {"RESET @F800h(0)", "RESET @0000h(1)"}),
              "ComboBoxBLJB"));
    d.fields.push_back(Named(Choice("&X2 Bit[X2B]", Store::OptionArea(kCc2X2b), 0, {"X2 mode(0)", "Standard mode(1)"}),
                             "ComboBoxX2B"));
    // The hardware byte as it was when the dialog opened, on the line under
    // the fields (it does the job of LabelVsbText).
    std::uint32_t vsb = Store::OptionArea(kCc2Vsb).Get();
    d.preview = [vsb](const OptionForm&, const std::vector<std::uint32_t>&) {
        return FormatTemp("Hardware Byte(VSB)  %02X", vsb);
    };
    d.afterStore = [](OptionForm&) {
        Store vsbStore = Store::OptionArea(kCc2Vsb);
        std::uint32_t lock = Store::OptionArea(kCc2Lock).Get();
        std::uint32_t b = (vsbStore.Get() & 0x38) | kCc2LockBits[lock < 3 ? lock : 0];
        if (Store::OptionArea(kCc2Bljb).Get() == 1) b |= 0x40;
        if (Store::OptionArea(kCc2X2b).Get() == 1) b |= 0x80;
        vsbStore.Set(b);
    };
    return d;
}

// --- T87C5111 configuration byte ------------------------------------------------
// Lock bits 7..5: 111 none, 011 level 1, 101 level 2, 110 level 3.
int T87LockItem(std::uint32_t v) {
    if (!(v & 1)) return 3;
    if (!(v & 2)) return 2;
    if (!(v & 4)) return 1;
    return 0;
}

std::uint8_t T87Byte(const std::vector<std::uint32_t>& v) {
    std::uint8_t b = static_cast<std::uint8_t>((v[0] & 7) << 5);  // the lock item's bits 7..5
    for (int i = 0; i < 4; ++i)
        if (v[static_cast<std::size_t>(1 + i)]) b |= static_cast<std::uint8_t>(2u << i);
    return b;
}

OptionFormDesc DescribeT87C5111() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOptT87C5111";
    Store cfg = Store::Settings(svT87C5111Cfg);
    FieldDesc lock =
        Choice("&LB[3..1]", cfg, 0xE0,
               {"[UUU] None", "[UUP] Security level 1", "[UPU] Security level 2", "[PUU] Security level 3"});
    lock.values = {7, 3, 5, 6};
    lock.itemOf = T87LockItem;
    lock.name = "ComboBoxSec";
    d.fields.push_back(lock);
    const Items bitItems{"0 (Programed)", "1 (Erased)"};
    d.fields.push_back(Choice("OSCC_OFF", cfg, 0x02, bitItems));
    d.fields.push_back(Choice("RST_EXT", cfg, 0x04, bitItems));
    d.fields.push_back(Choice("XT_SP", cfg, 0x08, bitItems));
    d.fields.push_back(Choice("RST_OSC", cfg, 0x10, bitItems));
    // The working byte is the stored one until a list is chosen.
    const std::uint8_t opened = svT87C5111Cfg.Get();
    d.preview = [opened](const OptionForm& form, const std::vector<std::uint32_t>& v) {
        return FormatTemp("Config Byte : %02X", form.Changed() ? T87Byte(v) : opened);
    };
    ActionDesc enc;
    enc.caption = "Edit Encryption Data";
    enc.onForm = [](OptionForm& form) { ShowFormEditEnc(&form); };
    d.actions.push_back(enc);
    // A rebuilt byte has bit 0 at 0; OK without a choice keeps the byte.
    d.afterStore = [opened](OptionForm& form) {
        svT87C5111Cfg.Set(form.Changed() ? static_cast<std::uint8_t>(svT87C5111Cfg.Get() & 0xFE) : opened);
    };
    return d;
}

// --- AT89C5x-type protect choice ---------------------------------------------------
struct ProtectRow {
    std::uint32_t algo;
    Store store;
};

OptionFormDesc DescribeAT89C5x() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptAT89C5x1";
    const Items four{"Lock Bit 1", "Lock Bit 1,2", "Lock Bit 1,2,3", "None"};
    // One radio group a field; the algorithm shows one of them.
    d.fields.push_back(Named(
        Radio("Protect", Store::Settings(svAT89Protect2), {"Lock Bit 1", "Lock Bit 1,2", "None"}, {}, AlgoIs({106})),
        "RadioGroupProtect"));
    const ProtectRow rows[] = {
        {105, Store::Settings(svAT89Protect)},      {178, Store::Settings(svAT89Protect)},
        {187, Store::Settings(svProtect187)},       {197, Store::Settings(svProtect197)},
        {126, Store::Settings(svProtect126)},       {193, Store::Settings(svProtect193)},
        {199, Store::Settings(svMX10Protect)},      {340, Store::Settings(svProtect340)},
        {390, Store::Settings(svAT89S8253Protect)},
    };
    for (const auto& r : rows) {
        std::uint32_t a = r.algo;
        d.fields.push_back(
            Named(Radio("Protect", r.store, four, {}, [a] { return CurDev.Algo == a; }), "RadioGroupProtect"));
    }
    d.fields.push_back(Named(
        Radio("&Serial Prog.", Store::Settings(svAT89SerialProg), kEnableDisable, {}, Both(AlgoIs({105}), SubIs({1}))),
        "GroupBoxSerialProg"));
    d.fields.push_back(Named(Radio("&Clock Selection", Store::Settings(svClockSel340), {"12-CLK", "6-CLK"}, {},
                                   Both(AlgoIs({340}), SubIs({1}))),
                             "GroupBoxClockSelection"));
    Store fuses = Store::Settings(svAT89S8253Fuses);
    Rule is390 = AlgoIs({390});
    d.groupNames.push_back({"AT89S8253", "GroupBoxAT89S8253"});
    d.fields.push_back(
        Named(Choice("&Serial Prog", fuses, 0x01, kEnableDisable, "AT89S8253", is390), "ComboBoxAT89S8253SerialProg"));
    d.fields.push_back(
        Named(Choice("&X2 Clock", fuses, 0x02, kEnableDisable, "AT89S8253", is390), "ComboBoxAT89S8253X2Clock"));
    d.fields.push_back(Named(Choice("User Row Prog.", fuses, 0x04, kEnableDisable, "AT89S8253", is390),
                             "ComboBoxAT89S8253UserRowProg"));
    d.fields.push_back(
        Named(Choice("Clock", fuses, 0x08, {"External Clock En.", "Crystal Clock En."}, "AT89S8253", is390),
              "ComboBoxAT89S8253Clock"));
    // The fuse byte holds the four choices and nothing else.
    d.afterStore = [](OptionForm&) {
        if (CurDev.Algo == 390) svAT89S8253Fuses.Set(static_cast<std::uint8_t>(svAT89S8253Fuses.Get() & 0x0F));
    };
    return d;
}

}  // namespace

void RegisterMcs51AtmelOptions() {
    RegisterOptionForm("ShowOptT89C51RD2", DescribeT89C51RD2);
    RegisterOptionForm("ShowOptAT89C51xD2", DescribeAT89C51xD2);
    RegisterOptionForm("ShowOpt89C51RE2", DescribeOpt89C51RE2);
    RegisterOptionForm("ShowOpt89C51CC02", Describe89C51CC02);
    RegisterOptionForm("ShowOptT87C5111", DescribeT87C5111);
    RegisterOptionForm("ShowOptAT89C5x", DescribeAT89C5x);
}

}  // namespace fennick
