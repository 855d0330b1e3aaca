// The 8051 encryption dialog of the classic parts on the simulated USB
// programmer, with the program's own wiring: its option-register buttons
// program the register into the chip and read it back into the dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "app/wiring.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/sequencer.h"
#include "hw/hw_func.h"
#include "app/wired_sim_bench.h"
#include "options/option_actions.h"
#include "support/temp_dir.h"
#include "ui/dialogs/encryption_dialog.h"

namespace fennick::test {
namespace {

constexpr int kLogic = 47;

class EncryptionDialogOnSim : public WiredSimBench {
protected:
    void SetUp() override {
        WiredSimBench::SetUp();
        CurDevName = CurDevEntry.Name = "87C51";
        CurDevEntry.Algo = 100;
        CurDev.Algo = 100;
        CurDev.DataWidth = 8;
        CurDev.Size = 0x1000;
        CurDev.PinStyle = 21;
        SubAlgo = 0;
        SubAlgo1 = 0x40;  // the option-register panel
        pg.Vccp = 500;
        pg.Vpp = 1275;
        pg.Tpwp = 100;
        pg.VccN = pg.VccL = pg.VccH = 50;
        Seat(4, kLogic, 3000 + kLogic, "pin level", true);
    }
};

TEST_F(EncryptionDialogOnSim, TheOptionRegisterButtonsReachTheChip) {
    TEncryption1 dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("EditOptionRegister");
    auto* read = dialog.findChild<QPushButton*>("ButtonRead");
    auto* program = dialog.findChild<QPushButton*>("ButtonProgram");
    ASSERT_TRUE(edit && read && program);
    edit->setText("3C");
    program->click();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    edit->setText("FF");
    read->click();
    EXPECT_EQ(edit->text(), "3C");
    if (const char* shots = std::getenv("FENNICK_SCREENSHOT_DIR"))
        dialog.grab().save(QString(shots) + "/encryption_87c51.png");
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (const auto& e : prog->trace().Errors()) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace fennick::test
