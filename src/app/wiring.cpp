#include "app/wiring.h"

#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "algo/families/families.h"
#include "app/core_inputs.h"
#include "app/gang_wiring.h"
#include "app/service_link_wiring.h"
#include "app/service_wiring.h"
#include "app/settings_dialog_wiring.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "buffer/file_device.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/hw_services.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/at89c51rc2_options.h"
#include "options/forms/config_prom_dialogs.h"
#include "options/forms/config_prom_routines.h"
#include "options/forms/dataflash_options.h"
#include "options/forms/family_options.h"
#include "options/forms/maker_flash_options.h"
#include "options/forms/serial_eeprom_options.h"
#include "options/forms/serial_flash_options.h"
#include "options/forms/serial_memory_containers.h"
#include "options/forms/spansion_options.h"
#include "options/forms/y3_nand_v2_form.h"
#include "options/panels/one_wire_container.h"
#include "options/forms/option_form.h"
#include "options/panels/opt_y3_main.h"
#include "engine/bus/pic_icsp.h"
#include "engine/dev_names.h"
#include "engine/presets.h"
#include "engine/sequencer.h"
#include "ui/commands.h"
#include "ui/device_startup.h"
#include "ui/editors/editor_windows.h"
#include "ui/file_commands.h"
#include "ui/ic_test_window.h"
#include "ui/history_dialog.h"
#include "ui/log_report.h"
#include "ui/main_window.h"
#include "ui/dialogs/settings_commands.h"
#include "ui/production_mode.h"
#include "ui/qt_frontend.h"
#include "ui/select_device_dialog.h"
#include "ui/selection_hooks.h"

namespace fennick {
namespace {

template <typename... Args>
auto OnForm(void (TForm1::*method)(Args...)) {
    return [method](Args... args) {
        if (Form1) (Form1->*method)(args...);
    };
}

// A file command reads or writes the buffer: it holds the busy flag like an
// operation, so that no operation, other load or exit runs meanwhile.
CommandHandler HoldingBusy(std::function<void()> command) {
    return [command = std::move(command)] {
        if (Busy.exchange(1) != 0) return;
        if (Form1) Form1->DisableMenus();
        command();
        Busy = 0;
        if (Form1) Form1->EnableMenus(CurDev.OpFlags);
    };
}

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    if (!Form1) return lines;
    for (QTextBlock b = Form1->LogPane()->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

// The main window's calls into the programmer.
void WireProgrammerSlots() {
    auto& s = Svc();
    s.UsbOpen = [] { return USB_Func.Open && USB_Func.Open() == 1; };
    s.UsbClose = [] {
        if (USB_Func.Close) USB_Func.Close();
    };
    s.UsbIsOpen = [] { return UsbHandle != nullptr; };
    s.UsbForgetEnumeration = [] {
        ProgCount = 0;
        ForgetUsbEnumeration();
    };
    s.ReadStatusByte = [] {
        if (UsbCmdRead(kCmdStatus) != 1) return -1;
        const auto status = UsbRbData();
        return status.empty() ? -1 : static_cast<int>(status[0]);
    };
    s.ResultLedUsb = [](int result) { HwFunc.ResultLed(result); };
    s.CurLogic = [] { return CurLogic; };
    s.ForgetLogic = [] { CurLogic = -1; };
    s.DownLogic = [](int n) { return HwFunc.DownLogic(n); };
    s.IdBuf = [] { return std::vector<std::uint8_t>(IdBuf.begin(), IdBuf.end()); };
    s.AlgoGroup = [] { return static_cast<int>(CurAlgoOps.Group); };
    s.AlgoOption = [] { return CurAlgoOps.Option(); };
    s.AlgoReadId = [] { return CurAlgoOps.ReadId(); };
    s.ReleaseProgrammer = [] {
        if (LptDirect) {
            HwFunc.Restart();
            return;
        }
        if (USB_Func.Open && USB_Func.Open() == 1) {
            HwFunc.Reset();
            HwFunc.Restart();
            if (USB_Func.Close) USB_Func.Close();
        }
    };
}

}  // namespace

void WireServices() {
    RegisterFamilies();
    WireCoreInputs();
    RegisterHwServices();
    RegisterEngineServices();
    InstallPicHooks();
    RegisterDevicePresets();
    WireProgrammerSlots();
    WireSettingsDialogServices();

    auto& s = Svc();
    s.ShowDeviceInfo = OnForm(&TForm1::ShowDeviceInfo);
    s.RefreshEditors = OnForm(&TForm1::RefreshEditors);
    s.ShowCounters = OnForm(&TForm1::ShowCounters);
    s.ShowChecksumButton = [](bool shown) {
        if (!Form1) return;
        RunOnUi(Form1, [shown] {
            if (Form1) Form1->CalcChecksumButton()->setVisible(shown);
        });
    };
    // The START-key timer follows the USB connection; a gang child never polls the key.
    s.EnableStartKeyTimer = [](bool on) {
        if (!Form1) return;
        RunOnUi(Form1, [on] {
            if (!Form1) return;
            if (on && !AutoMode) {
                Form1->Timer1()->start();
            } else {
                Form1->Timer1()->stop();
            }
        });
    };

    auto& chk = ChkHooks();
    chk.DisableMenus = OnForm(&TForm1::DisableMenus);
    chk.SetLabel = OnForm(&TForm1::SetChecksumLabel);
    chk.ShowCrcCaptions = OnForm(&TForm1::ShowCrcCaptions);

    auto& views = FileViews();
    views.ShowDeviceInfo = OnForm(&TForm1::ShowDeviceInfo);
    views.ShowChecksum = [] { ShowChecksums(1); };
    views.RefreshEditors = OnForm(&TForm1::RefreshEditors);
    views.RecentFilesChanged = OnForm(&TForm1::RebuildRecentMenus);
    views.DeviceChanged = OnForm(&TForm1::AfterDeviceChange);
    SetLogLinesSource(LogLines);

    // The current device as the buffer and the selection windows see it.
    BufHooks().CurrentDevice = [] {
        FileDevice d = CurFileDevice();
        d.opFlags = CurDev.OpFlags;
        return d;
    };
    auto& sel = SelHooks();
    sel.ModelTest = [](ChipIdentity& id) { return Svc().ModelTest(&id.mfgId, &id.devId, &id.pins); };
    sel.IsEngMode = IsEngMode;
    sel.ModelName = [](int model) {
        int slot = ModelSlot(model);
        return slot < 0 ? std::string() : ModelNames[static_cast<std::size_t>(slot)];
    };
    Svc().InitDevOption = InitDevOption;
    Svc().ShowDevOption = ShowDevOption;
    // The common option dialog needs no programmer preparation.
    Svc().AlgoOptionIsPanelDialog = [] { return OptionShowName(static_cast<int>(CurDev.Algo)) == "ShowOptY3Main"; };
    RegisterBuiltInOptionDialogs();
    RegisterSerialFlashOptions();
    RegisterDataFlashOptions();
    RegisterMakerFlashOptions();
    RegisterConfigPromOptions();
    RegisterConfigPromRoutines();
    RegisterSpansionOptions();
    RegisterSerialEepromOptions();
    RegisterOneWireOptions();
    RegisterSerialMemoryContainers();
    RegisterUsbNorOptions();
    RegisterLatchFlashOptions();
    RegisterLatchBootOptions();
    RegisterIntelFlashOptions();
    RegisterNandOptions();
    RegisterNandY3V2Family(565);
    RegisterNandY3V2Family(566);
    RegisterMcs51Options();
    RegisterAt89c51rc2Options();
    RegisterPicOptions();
    RegisterAvrOptions();
    RegisterAt91Options();
    RegisterLpc2xxxOptions();
    RegisterStm8Options();
    RegisterSt6St7Options();
    RegisterSxOptions();
    RegisterAce1x0xOptions();
    RegisterZilogOptions();
    RegisterGms87c1202Options();
    RegisterPldOptions();
    RegisterCpldOptions();
    RegisterProtectOptions();
}

void WireCommands() {
    RegisterSelectionCommands();
    RegisterFileCommands();
    RegisterEditorCommands();
    RegisterIcTestCommands();
    RegisterCommand("SmLoad", HoldingBusy(SmLoadClick));
    RegisterCommand("SmSave", HoldingBusy(SmSaveClick));
    RegisterCommand("SmLoadProject", HoldingBusy(SmLoadProjectClick));
    RegisterCommand("SmSaveProject", HoldingBusy(SmSaveProjectClick));
    for (int i = 0; i < kRecentFileCount; ++i) {
        CommandHandler reload = HoldingBusy([i] { ReloadClick(i); });
        RegisterCommand("Reload" + std::to_string(i), reload);
        RegisterCommand("ReloadButton" + std::to_string(i), reload);
    }
    // After either selection window the editors are laid out for the new device.
    RegisterCommand("SmSelect", [] {
        ShowSelDev(Form1);
        Form1->AfterDeviceChange();
    });
    RegisterCommand("SmSelectByHistory", [] {
        ShowSelDevByHistory(Form1);
        Form1->AfterDeviceChange();
    });
    // Operations (op codes of the sequencer).
    RegisterCommand("SmBlankCheck", [] { Form1->ProgramActionClick(0); });
    RegisterCommand("SmProgram", [] { Form1->ProgramActionClick(1); });
    RegisterCommand("SmRead", [] { Form1->ProgramActionClick(2); });
    RegisterCommand("SmVerify", [] { Form1->ProgramActionClick(3); });
    RegisterCommand("SmDataCompare", [] { Form1->ProgramActionClick(4); });
    RegisterCommand("SmErase", [] { Form1->ProgramActionClick(5); });
    RegisterCommand("SmSecurity", [] { Form1->ProgramActionClick(6); });
    RegisterCommand("SmEncryption", [] { Form1->ProgramActionClick(7); });
    RegisterCommand("SmAuto", [] { Form1->ProgramActionClick(10); });
    RegisterCommand("SmRamTest", [] { Form1->ProgramActionClick(23); });
    // The window's own commands.
    RegisterCommand("SmPgmOption", [] { Form1->SmPgmOptionClick(); });
    RegisterCommand("SmReadID", [] { Form1->SmReadIDClick(); });
    RegisterCommand("SmExit", [] { Form1->SmExitClick(); });
    RegisterCommand("SmAbout", [] { Form1->SmAboutClick(); });
    RegisterCommand("SmSelectProduct", [] { Form1->SmSelectProductClick(); });
    RegisterCommand("SmTestForm1", [] { Form1->SmTestForm1Click(); });
    RegisterCommand("ButtonCalcChecksum", [] { Form1->ButtonCalcChecksumClick(); });
    RegisterCommand("LanguageAutoDetect", [] { Form1->LanguageClick(0); });
    RegisterCommand("LanguageEnglish", [] { Form1->LanguageClick(1); });
    RegisterCommand("LanguageKorean", [] { Form1->LanguageClick(2); });
    RegisterCommand("LanguageJapanese", [] { Form1->LanguageClick(3); });
    RegisterSettingsDialogCommands();
    WireGangMode();
    RegisterServiceLinkCommands();
    RegisterServiceCommands();
}

}  // namespace fennick
