#include "hw/hw_services.h"

#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "hw/connection.h"
#include "hw/hw_func.h"
#include "hw/lpt/dunmere.h"
#include "hw/lpt/lpt_pin_engine.h"
#include "hw/lpt/yorvane_lpt.h"
#include "hw/maker_values.h"
#include "hw/result_sound.h"
#include "hw/service/insertion_test.h"
#include "hw/service/logic_ic_test.h"
#include "hw/service/vector_runner.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_logic.h"
#include "hw/usb/usb_logic_choice.h"
#include "hw/usb/usb_primitives.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"

namespace fennick {

void RegisterHwServices() {
    // The maker's values sit in the data folder, with the data file (beside
    // the program in a build folder).
    const std::string problems = LoadMakerValues(LibraryPath.empty() ? ExecutableFolder() : LibraryPath);
    if (!problems.empty()) LogLine(problems, LogStyle::Red);
    ChooseUsbDriverSet();
    RegisterUsbLogicRoutines();
    RegisterUsbPrimitives();
    RegisterDunmereRoutines();
    RegisterLptPinEngine();
    RegisterYorvaneLptRoutines();
    RegisterSupplySequences();
    RegisterInsertionTest();
    RegisterVectorTest();
    RegisterLogicIcTest();
    Svc().SetUsbDownNo = SetUsbDownNo;
    Svc().UsbAlgoProgram = UsbEntryProgram;
    Svc().ConnectProgrammer = [](int mode) { return ConnectProgrammer(mode); };
    Svc().BindHwFunc = [] { BindHwFunc(); };
    Svc().HwReset = [] { HwFunc.Reset(); };
    Svc().ResultLed = [](int result) { HwFunc.ResultLed(result); };
    Svc().BeepResult = BeepResult;
    Svc().PollingErrCheck = [] { return USB_PollingErrCheck(); };
}

}  // namespace fennick
