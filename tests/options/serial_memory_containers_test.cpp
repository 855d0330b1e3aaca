#include "options/forms/serial_memory_containers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <cstdlib>

#include "algo/serial/basic25.h"
#include "algo/serial/gd25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/serial_flash.h"
#include "algo/serial/spi_eeprom.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "core/program_state.h"
#include "options/panels/opt_y3_main.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

DescribedContainer& Of(std::unique_ptr<OptionContainer>& c) { return static_cast<DescribedContainer&>(*c); }

std::vector<std::string> Titles(DescribedContainer& c) {
    std::vector<std::string> t;
    for (auto* p : c.statusRegs) t.push_back(p->Title()->text().toStdString());
    for (auto* p : c.registers) t.push_back(p->Title()->text().toStdString());
    return t;
}

class SerialMemoryContainers : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegDesc();
        CurDevEntry = DeviceEntry{};
    }
    void Mask(int reg, std::uint8_t mask) { RegDesc[static_cast<std::size_t>(reg)].EditMask = mask; }
};

TEST_F(SerialMemoryContainers, AnEepromWithoutStatusRegisterShowsAnEmptyBox) {
    auto none = SerialMemoryContainer(kAlgoM95);
    EXPECT_TRUE(Titles(Of(none)).empty());
    EXPECT_EQ(none->GbOption()->title().toStdString(), " Options ");

    Mask(kRegSingle, 0x8C);
    RegDesc[kRegSingle].BitNames = {"WPEN", "-R-", "-R-", "-R-", "BP1", "BP0", "WEL", "-R-"};
    svMB85Status.Set(0x84);
    auto one = SerialMemoryContainer(kAlgoMB85);
    ASSERT_EQ(Of(one).statusRegs.size(), 1u);
    EXPECT_EQ(Titles(Of(one))[0], " Status Register [84h Default:00h] ");
    svMB85Status.Set(0);
    std::uint8_t valid = 1;
    one->Ok(valid);
    EXPECT_EQ(svMB85Status.Get(), 0x84) << "the shown value goes back to its own field";
}

TEST_F(SerialMemoryContainers, Gd25CaptionsItsStatusRegistersByTheirCount) {
    Mask(kRegSr1, 0x7C);
    auto one = SerialMemoryContainer(kAlgoGd25);
    ASSERT_EQ(Of(one).statusRegs.size(), 1u);
    EXPECT_EQ(Titles(Of(one))[0], " Status Register [00h Default:00h] ") << "one register: no number";
    EXPECT_EQ(Titles(Of(one))[0].find("Status Register-1"), std::string::npos);
    Mask(kRegSr2, 0x43);
    auto two = SerialMemoryContainer(kAlgoGd25);
    ASSERT_EQ(Of(two).statusRegs.size(), 2u);
    EXPECT_EQ(Titles(Of(two))[0].find(" Status Register-1 ["), 0u);
    EXPECT_EQ(Titles(Of(two))[1].find(" Status Register-2 ["), 0u);
}

TEST_F(SerialMemoryContainers, Gd25LShowsItsNonvolatileRegistersByName) {
    Mask(kRegSingle, 0x7C);
    CurDevEntry.Name = "GD25LB256E";
    auto lb = SerialMemoryContainer(kAlgoGd25L256);
    ASSERT_EQ(Of(lb).registers.size(), 7u);
    EXPECT_EQ(Of(lb).registers[0]->Title()->text().toStdString().find(" Nonvolatile Configuration Register-1"), 0u);
    EXPECT_EQ(Of(lb).registers[3]->RowCount(), 3) << "the shorter register-4 list";
    CurDevEntry.Name = "GD25LE255E";
    auto other = SerialMemoryContainer(kAlgoGd25L256);
    ASSERT_EQ(Of(other).registers.size(), 8u);
    EXPECT_EQ(Of(other).registers[4]->RowCount(), 5);
}

TEST_F(SerialMemoryContainers, Mx25ShowsTheRegistersItsLayoutWordNames) {
    CurDevEntry.UesAddr = 0x00000011;  // status and configuration register
    Mask(kRegSingle, 0xBC);
    auto plain = SerialMemoryContainer(kAlgoMx25);
    EXPECT_EQ(Of(plain).statusRegs.size(), 1u);
    EXPECT_EQ(Of(plain).registers.size(), 1u);
    EXPECT_LT(plain->GbOption()->minimumWidth(), 550);
    CurDevEntry.UesAddr = 0x11030211;  // + security view 2, lock list 3, fast boot, password
    auto full = SerialMemoryContainer(kAlgoMx25);
    EXPECT_EQ(full->GbOption()->minimumWidth(), 550) << "widened for the lock register";
    EXPECT_EQ(Of(full).registers.size(), 4u);
    EXPECT_EQ(Of(full).values64.size(), 1u);
    EXPECT_TRUE(Of(full).sectorLists.empty());
    CurDevEntry.UesAddr = 0x00070000;  // a lock nibble without a field list shows nothing
    auto odd = SerialMemoryContainer(kAlgoMx25);
    EXPECT_TRUE(Of(odd).registers.empty());
}

// The common dialog of an M95 part with identification page: its areas on
// the left, the status register on the right (a picture with
// FENNICK_SCREEN_DIR=<folder>).
TEST_F(SerialMemoryContainers, TheCommonDialogShowsTheAreasAndTheStatusRegister) {
    ResetDeviceList();
    SelDevSetup.Reset();
    RegDevSM95xxx(SelDevSetup);
    const DeviceEntry* e = nullptr;
    for (const auto& d : DeviceList)
        if (d.Name == "M95040-DF" && !e) e = &d;
    ASSERT_NE(e, nullptr);
    SetCurDev(*e, 0);
    ResetY3Families();
    RegisterSerialMemoryContainers();
    ASSERT_EQ(InitDevOption(kOptDefaults), 1);
    svM95Status.Set(0xF8);
    OptY3Form.reset();
    ASSERT_EQ(InitDevOption(kOptBuild), 1);
    ASSERT_NE(OptY3Gb, nullptr);
    {
        OptY3MainDialog dialog(true);
        dialog.show();
        EXPECT_EQ(dialog.AreaBox(2)->text().toStdString(), "Identification Page (Size:0x10, 0x200-0x20F)");
        EXPECT_EQ(dialog.AreaBox(3)->text().toStdString(), "Lock Identification Page");
        EXPECT_TRUE(dialog.AreaBox(0)->isChecked());
        EXPECT_FALSE(dialog.AreaBox(3)->isChecked()) << "the one-time lock only when chosen";
        if (const char* dir = std::getenv("FENNICK_SCREEN_DIR"))
            dialog.grab().save(QString::fromStdString(std::string(dir) + "/m95_option.png"));
    }
    OptY3Form.reset();
    OptY3Gb = nullptr;
    ResetY3Families();
    ResetDeviceList();
}

}  // namespace
}  // namespace fennick
