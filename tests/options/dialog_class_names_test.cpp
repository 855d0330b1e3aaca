// Every option dialog that the Option command opens carries its class name
// as its object name, so that a reader finds the dialog by that name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <string>
#include <utility>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/config_prom_dialogs.h"
#include "options/forms/family_options.h"
#include "options/forms/opt25xxx_dialog.h"
#include "options/forms/option_form.h"
#include "options/forms/serial_eeprom_options.h"
#include "options/option_actions.h"
#include "support/recording_frontend.h"

namespace fennick {
namespace {

class DialogClassNames : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetServices();
        ResetOptActions();
        ResetOptionDialogs();
        RegisterBuiltInOptionDialogs();
        RegisterSerialEepromOptions();
        RegisterConfigPromOptions();
        RegisterLatchBootOptions();
        RegisterNandOptions();
        RegisterMcs51Options();
        RegisterPicOptions();
        RegisterAvrOptions();
        RegisterSt6St7Options();
        RegisterGms87c1202Options();
        RegisterProtectOptions();
        RegisterOpt25xxxDialogs();
    }
    void TearDown() override {
        SubAlgo = SubAlgo1 = 0;
        ResetOptionDialogs();
    }
    // The object name of the dialog that the Option command of `algo` opens;
    // empty when none opened.
    std::string Opened(std::uint32_t algo) {
        CurDev.Algo = algo;
        std::string name;
        QTimer::singleShot(0, [&name] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                name = d->objectName().toStdString();
                d->reject();
            }
        });
        ShowDevOption(static_cast<int>(algo));
        return name;
    }
    test::RecordingFrontend ui;
};

TEST_F(DialogClassNames, EachAlgorithmOpensItsNamedDialog) {
    const std::pair<std::uint32_t, const char*> rows[] = {
        {426, "TFormOpt000"},      {14, "TFormOpt24xxx"},      {16, "TFormOpt24xxx"},     {394, "TFormOpt93Sxx"},
        {8, "TFormOptXx8C64"},     {50, "TFormOptXx8C64"},     {1, "TOptProtect"},        {5, "TOptProtect"},
        {40, "TOpt49fxx"},         {41, "TOpt49fxx"},          {94, "TOpt49LF00x_"},      {20, "TFormSecProt"},
        {26, "TFormSecProtM28W"},  {31, "TOptAt17Cxxx"},       {355, "TOptAt17Cxxx"},     {30, "TOptXc17xxx"},
        {34, "TOptXc17xxx"},       {96, "TFormOptXC18V00"},    {427, "TFormOptXCF00P"},   {45, "TFormOptX76F100"},
        {453, "TFormOptX76F041"},  {83, "TOptNand_"},          {354, "TOptNand_"},        {128, "TFormT89C51RD2"},
        {366, "TOptNand_"},        {375, "TFormAT89C51xD2"},   {356, "TForm89C51CC2"},    {374, "TFormOptT87C5111"},
        {131, "TForm89CSSTRC"},    {464, "TFormOptP89V52X"},   {517, "TFormOptW78E052"},  {452, "TFormOptSM59xx"},
        {442, "TFormOptMPC89x51"}, {117, "TOptAt90Sxx1"},      {125, "TOptAt90Sxx1"},     {154, "TOptTiny1x_"},
        {152, "TFormOptAtMega"},   {380, "TFormOptAtMega"},    {454, "TFormOptTiny2x"},   {455, "TFormOptTiny2x"},
        {456, "TFormOptAT90xxx"},  {110, "TFormOptPic"},       {121, "TFormOptPic"},      {114, "TFormOptP12C5xx"},
        {336, "TForm16C7xx"},      {113, "TFormP17C4x"},       {335, "TForm18Cxxx"},      {395, "TFormOpt16F8x"},
        {463, "TFormOpt16F8x"},    {465, "TFormOpt16F193x"},   {470, "TFormOpt16F193x"},  {350, "TFormOptP18Fxxxx"},
        {421, "TFormOptP18Fxxxx"}, {451, "TFormOptP18F24J10"}, {450, "TFormdsP30Fxxxx"},  {468, "TFormdsP33Fxxxx"},
        {471, "TFormdsP24FxKA3x"}, {180, "TFormOptST62xx"},    {418, "TFormOptST7"},      {175, "TOptGms87C1202_"},
        {13, "TFormOpt25xxx"},     {57, "TOpt25xxx1_"},        {519, "TFormOPT25xxxCfg"}, {497, "TFormOpt_SPINAND8Y2"},
    };
    for (const auto& [algo, name] : rows) EXPECT_EQ(Opened(algo), name) << algo;
    // The PIC18C dialog hands the Fxx20 layout to a dialog of its own.
    SubAlgo1 = 1;
    EXPECT_EQ(Opened(335), "TFormP18Fxx20");
}

}  // namespace
}  // namespace fennick
