#include "app/wiring.h"

#include "ui/commands.h"
#include "ui/main_window.h"

namespace fennick {

void WireServices() {}

void WireCommands() {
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
}

}  // namespace fennick
