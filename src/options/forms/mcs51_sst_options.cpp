// Option dialogs of the SST 8051 flash parts and the Philips parts on the
// same flash: protection, lock bits, clock doubling and boot block; and the
// option list of the 89C5xRC parts.
#include "algo/mcs51/mcs51_option_lists.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "options/forms/family_options.h"
#include "options/forms/mcs51_option_fields.h"

namespace fennick {
namespace {

using namespace mcs51opt;

// Rows of the manufacturer table.
constexpr int kMfgPhilips = 52, kMfgNxp = 117, kMfgSst = 56, kMfgMicrochip = 32;
constexpr int kMsgSetOption = 203;

bool IsPhilipsMfg() { return CurMfgNo == kMfgPhilips || CurMfgNo == kMfgNxp; }
bool IsSstMfg() { return CurMfgNo == kMfgSst || CurMfgNo == kMfgMicrochip; }

OptionFormDesc DescribeOpt89CSST() {
    OptionFormDesc d;
    d.caption = MsgText(kMsgSetOption);
    d.name = "TFormOpt89CSST";
    d.okName = "BitBtnOk";
    d.cancelName = "BitBtnClose";
    auto sst = [](std::initializer_list<int> subs) { return Both(IsSstMfg, SubIs(subs)); };
    d.fields.push_back(Named(Radio("&Protect", Store::Settings(svSstProtect),
                                   {"&HardLock", "&Block 1 (4KB)Lock", "&SoftLock"}, {}, sst({0})),
                             "RadioGroupOpt"));
    // The 89C5x lists (Panel1 of the layout): SFST and RB.
    d.fields.push_back(Named(Choice("SFST[7:5]", Store::Settings(svSstSfst), 0,
                                    {"000", "100", "110", "101", "010", "001", "111"}, {}, sst({1})),
                             "ComboBox89C5xSFST"));
    d.fields.push_back(
        Named(Choice("RB[1:0]", Store::Settings(svSstRb), 0, {"00", "01", "10", "11"}, {}, sst({1})), "ComboBoxRB"));
    // The 89x564 lists (Panel2 of the layout): SFST, SC, clock double and boot
    // block.
    d.fields.push_back(Named(Choice("SFST[7:5]", Store::Settings(svP89V51SFST), 0,
                                    {"000", "100", "011", "101", "010", "110", "001", "111"}, {}, sst({2, 3})),
                             "ComboBox89X564SFST"));
    // The SC list shows the field's low bit or two bits and stores its index.
    FieldDesc sc1 = Named(Choice("SC[0]", Store::Settings(svP89V51SC), 0, {"1", "0"}, {}, sst({2})), "ComboBoxSC");
    sc1.itemOf = [](std::uint32_t v) { return static_cast<int>(v & 1); };
    d.fields.push_back(sc1);
    FieldDesc sc2 =
        Named(Choice("SC[1:0]", Store::Settings(svP89V51SC), 0, {"11", "10", "01", "00"}, {}, sst({3})), "ComboBoxSC");
    sc2.itemOf = [](std::uint32_t v) { return static_cast<int>(v & 3); };
    d.fields.push_back(sc2);
    d.fields.push_back(
        Named(Choice("Clock Double", Store::Settings(svP89V51ClockDouble), 0, {"Disable", "Enable"}, {}, sst({2, 3})),
              "ComboBox89X564ClockDouble"));
    d.fields.push_back(
        Named(Choice("Boot Block", Store::Settings(svP89V51BootBlock), 0, {"Disable", "Enable"}, {}, sst({2, 3})),
              "ComboBox89X564BootBlock"));
    d.groupNames = {{"P89x51RD2", "PanelP89x51RD2"}};
    d.fields.push_back(Named(Choice("&Clock Double", Store::Settings(svP89V51ClockDouble), 0, {"Disable", "Enable"},
                                    "P89x51RD2", IsPhilipsMfg),
                             "ComboBoxP89x51RD2ClockDouble"));
    d.fields.push_back(Named(
        Choice("&Boot Block", Store::Settings(svP89V51BootBlock), 0, {"Disable", "Enable"}, "P89x51RD2", IsPhilipsMfg),
        "ComboBoxP89x51RD2BootBlock"));
    return d;
}

// --- 89C5xRC option list --------------------------------------------------------
const char* const kRcFlags[] = {
    "Secure-Page0",        "Secure-Page1",          "Secure-Page2",
    "Secure-Page3",        "Secure-Page4",          "Disable-Extern-IAP",
    "Disable-Extern-Boot", "Disable-Extern-MOVC",   "Disable-Extern-Host-Cmd",
    "Enable-Clock-Double", "Boot-From-User-Vector", "Boot-From-Zero",
};
constexpr int kRcFirstFlag = kOptListFirstFlag;

OptionFormDesc DescribeOpt89CSSTRC() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TForm89CSSTRC";
    d.okName = "OKButton";
    d.cancelName = "CloseButton";
    for (int i = 0; i < static_cast<int>(std::size(kRcFlags)); ++i) {
        int* entry = &OptList89CSSTRC[static_cast<std::size_t>(kRcFirstFlag + i)];
        FieldDesc f = Check(kRcFlags[i], Store::Session(entry), 0);
        d.fields.push_back(f);
    }
    // Eight digits, most significant first, in two groups of four.
    FieldDesc bv =
        Field("Set-Boot-Vector", Store::Session(&OptList89CSSTRC[kOptListBootVector], 8), FieldWidget::BitString, 0xFF);
    bv.bitGroup = 4;
    bv.name = "BootVectorValue";
    d.fields.push_back(bv);
    DbgPrintf(" %s ", "BBBB BBBB");
    return d;
}

}  // namespace

void RegisterMcs51SstOptions() {
    RegisterOptionForm("ShowOpt89CSST", DescribeOpt89CSST);
    RegisterOptionForm("ShowOpt89CSSTRC", DescribeOpt89CSSTRC);
}

}  // namespace fennick
