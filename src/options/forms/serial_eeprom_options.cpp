#include "options/forms/serial_eeprom_options.h"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "algo/serial/classic/eeprom_settings.h"
#include "algo/serial/classic/microwire.h"
#include "algo/serial/classic/parallel_nv.h"
#include "algo/serial/classic/secure_memory.h"
#include "algo/serial/classic/two_wire_wpr.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/option_form.h"
#include "options/forms/secure_password_dialogs.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

// A check box over bits of an 8- or 16-bit settings field.
template <typename T>
FieldDesc CheckBox(std::string label, SvField<T> field, std::uint32_t mask, std::string group = "") {
    FieldDesc f;
    f.label = std::move(label);
    f.widget = FieldWidget::Check;
    f.store = Store::Settings(field);
    f.mask = mask;
    f.group = std::move(group);
    return f;
}

// ---- Block protect of the two-wire parts with a write-protect register ----

bool Is14() { return CurDev.Algo == kAlgoWpr14; }

int ReadProtectRegister() {
    const int r = WithProgrammer([] { return Is14() ? RdProtReg24xxx_14() : RdProtReg24xxx_16(); });
    LogPrintf(r == 1 ? " Protect register read ok!" : " Protect register read error!");
    return r;
}

int ProgramProtectRegister() {
    const int r = WithProgrammer([] { return Is14() ? PgmProtReg24xxx_14() : Opt24xxxPgmStatus(); });
    LogPrintf(r == 1 ? " Protect register program ok!" : " Protect register program error!");
    return r;
}

OptionFormDesc Opt24xxxForm() {
    OptionFormDesc d;
    d.caption = "Block Protect";
    d.name = "TFormOpt24xxx";
    FieldDesc level;
    level.label = "&Block Protect";
    level.widget = FieldWidget::Radio;
    level.store = Store::Settings(Is14() ? svWpr14BlockProtect : svWpr16BlockProtect);
    level.items = {"None", "Protect 1/4", "Protect 1/2", "Protect All"};
    d.fields.push_back(level);
    FieldDesc enable;
    enable.label = Is14() ? "PP&EN" : "WP&EN";
    enable.store = Store::Settings(Is14() ? svWpr14Wpen : svWpr16Wpen);
    enable.items = {"Low", "Hi"};
    d.fields.push_back(enable);
    d.actions = {{"&Read Status Register", "RdProtReg24xxx", false, true},
                 {"&Program Status Register", "PgmProtReg24xxx", true, false}};
    return d;
}

// ---- Microwire protect register: used by the operations themselves ----

OptionFormDesc Opt93SxxForm() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TFormOpt93Sxx";
    d.fields.push_back(CheckBox("Write protecton enable", svMw394Protect, 0x01, "Write &Protection Option"));
    FieldDesc reg;
    reg.label = "Protection &Register";
    reg.widget = FieldWidget::HexEdit;
    reg.store = Store::Settings(svMw394Register);
    reg.min = 0;
    reg.max = 0xFF;
    reg.group = "Write &Protection Option";
    d.fields.push_back(reg);
    // The form has no separate note: the warning follows the box's caption.
    d.fields.push_back(
        CheckBox("OTP protecton bit - If check this, you can't accss Protection bit.", svMw394Otp, 0x01));
    return d;
}

// ---- Data protect: one box a block ----

struct BlockWord {
    const SvField<std::uint16_t>* word = nullptr;
    int boxes = 0;
    std::uint32_t mask = 0xFFFF;
    std::uint32_t blockSize = 0;
    const char* routine = "";
};

BlockWord BlockWordOf() {
    switch (CurDev.Algo) {
        case 9: return {&svMux9Bpr, 8, 0xFF, 0x400, "PgmBpr_9"};
        case 8: return {&svMux8Bpr, 8, 0xFF, 0x400, "PgmBpr_8"};
        case 51: return {&svNvram51Protect, 16, 0xFFFF, 0x2000, "PgmBlockProt_51"};
        case 50:
            if (SubAlgo == 2) return {&svNvram50Sub2Protect, 16, 0xFFFF, 0x2000, "PgmBlockProt_50"};
            if (SubAlgo == 3) return {&svNvram50Sub3Protect, 16, 0xFFFF, 0x8000, "PgmBlockProt_50"};
            break;
        default: break;
    }
    return {};
}

OptionFormDesc OptX68C64Form() {
    OptionFormDesc d;
    d.caption = "Data Protect";
    d.name = "TFormOptXx8C64";
    d.closeOnly = true;
    const BlockWord w = BlockWordOf();
    if (!w.word) {
        LogPrintf("Wrong data at OptX68C64()");
        return d;
    }
    for (int i = 0; i < w.boxes; ++i) {
        d.fields.push_back(CheckBox(fmt::format("Protect {:X}h-{:X}h", static_cast<std::uint32_t>(i) * w.blockSize,
                                                static_cast<std::uint32_t>(i + 1) * w.blockSize - 1),
                                    *w.word, 1u << i, "&Protect option"));
    }
    d.actions = {{"Set All", "DataProtectSetAll", false, true},
                 {"Reset All", "DataProtectResetAll", false, true},
                 {"Toggle", "DataProtectToggle", true, true},
                 {"&Write to device", w.routine, true, false}};
    return d;
}

int SetWord(const std::function<std::uint32_t(std::uint32_t value, std::uint32_t mask)>& f) {
    const BlockWord w = BlockWordOf();
    if (!w.word) return -1;
    w.word->Set(static_cast<std::uint16_t>(f(w.word->Get(), w.mask) & w.mask));
    return 1;
}

int WriteBlocks(const std::function<int()>& security) {
    const int r = WithProgrammer(security);
    LogPrintf(r == 1 ? "(Un)protection completed!" : "(Un)protection failed!");
    return r;
}

// ---- The thermometer's one-shot bit ----

OptionFormDesc Opt000Form() {
    OptionFormDesc d;
    d.caption = "FormOpt000";
    d.name = "TFormOpt000";
    d.fields.push_back(CheckBox("[0] 1 Shot", svDs426Config, 0x01, "Configuration register"));
    return d;
}

}  // namespace

OptionFormDesc DescribeOpt24xxx() { return Opt24xxxForm(); }
OptionFormDesc DescribeOpt93Sxx() { return Opt93SxxForm(); }
OptionFormDesc DescribeOptX68C64() { return OptX68C64Form(); }
OptionFormDesc DescribeOpt000() { return Opt000Form(); }

void RegisterSerialEepromOptions() {
    auto& r = OptActions().routines;
    r["RdProtReg24xxx"] = ReadProtectRegister;
    r["PgmProtReg24xxx"] = ProgramProtectRegister;
    r["DataProtectSetAll"] = [] { return SetWord([](std::uint32_t, std::uint32_t m) { return m; }); };
    r["DataProtectResetAll"] = [] { return SetWord([](std::uint32_t, std::uint32_t) { return 0u; }); };
    r["DataProtectToggle"] = [] { return SetWord([](std::uint32_t v, std::uint32_t m) { return ~v & m; }); };
    r["PgmBpr_9"] = [] { return WriteBlocks(SecXx8C64_9); };
    r["PgmBpr_8"] = [] { return WriteBlocks(SecXx8C64_8); };
    r["PgmBlockProt_50"] = [] { return WriteBlocks(SecNvram_50); };
    r["PgmBlockProt_51"] = [] { return WriteBlocks(SecNvram_51); };
    RegisterOptionForm("ShowOpt24xxx", DescribeOpt24xxx);
    RegisterOptionForm("ShowOpt93Sxx", DescribeOpt93Sxx);
    RegisterOptionForm("ShowOptX68C64", DescribeOptX68C64);
    RegisterOptionForm("ShowOpt000", DescribeOpt000);
    // Secure memories: the dialogs' "Change password" runs the chip's change.
    r["PgmPasswordX76F100_45"] = [] { return WithProgrammer(PgmPasswordX76F100_45); };
    r["PgmPasswordX76F041_453"] = [] { return WithProgrammer(PgmPasswordX76F041_453); };
    RegisterSecurePasswordDialogs();
}

}  // namespace fennick
