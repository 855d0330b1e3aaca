// The protection dialogs of the parallel flash families on catalogue devices
// and the bus-engine programmer. The sector-protection dialog, for each NOR
// protection kind: the group marked in the list reaches the chip with "Write
// to device", "Read status" shows it again, Close changes nothing on the
// chip, and the protected group then keeps its data through program, and
// through erase where the family does not unlock first, while its neighbour
// takes them. The "Data Protection Mode" dialog of the page-write parts: OK
// carries the choice to the chip, Cancel does not.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/forms/family_options.h"
#include "options/forms/option_form.h"
#include "options/forms/sector_protection.h"
#include "options/option_actions.h"

namespace fennick::test {
namespace {

constexpr int kModel = 8;

// The catalogue row of the device that the bus-engine programmer offers.
const DeviceEntry* RowOnTheModel(const std::string& name) {
    for (const auto& e : DeviceList)
        if (e.Name == name && IsDevShownOn(e, kModel)) return &e;
    return nullptr;
}

struct ProtectCase {
    const char* device;
    int group;        // the group protected, with the group below it unprotected
    bool eraseKeeps;  // Erase leaves the protected group (else it unlocks first)
    bool lifts;       // Unprotect All and Write lift the protection again
};

const ProtectCase kCases[] = {
    {"Am29F010B", 3, true, true},      // 12 V on A9 and OE#, per 16 KB sector
    {"MX29LV160BTC", 4, true, true},   // word-wide, temporary unprotect of the whole chip
    {"S29GL064N", 5, true, true},      // persistent protection bits
    {"S29GL032A(x8)", 2, true, true},  // write-buffer part
    {"AT49BV160", 1, true, false},     // sector lockdown: one-time
    {"AT49BV6416", 2, true, false},    // sector lockdown: the write only protects
    {"28F320J3", 1, false, true},      // block locks, which the erase clears first
};

class SectorProtectionRefusal : public FamilyBench, public ::testing::WithParamInterface<ProtectCase> {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        ResetOptActions();
        RegisterUsbNorOptions();
        RegisterIntelFlashOptions();
    }
    void TearDown() override {
        ResetOptActions();
        FamilyBench::TearDown();
    }

    // What the Option command does before it shows the dialog: the programmer
    // held open with the device's logic loaded.
    static void PrepareAsTheOptionCommand() {
        if (!UsbHandle) {
            ASSERT_EQ(USB_Func.Open(), 1);
        }
        ASSERT_EQ(HwFunc.DownLogic(static_cast<int>(CurDev.DownNo)), 1);
        InitOpState();
    }

    // The marks the list shows after Read status, one character a group.
    std::string ReadMarks() {
        PrepareAsTheOptionCommand();
        SecProtDialog dialog(false, nullptr);
        QTest::mouseClick(dialog.Button("ButtonRead"), Qt::LeftButton);
        std::string marks;
        for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
            marks += dialog.List()->topLevelItem(i)->text(2).trimmed() == "Protect" ? 'P' : '-';
        return marks;
    }

    static std::uint32_t CellBytes() { return CurDev.DataWidth > 8 ? 2 : 1; }
    // The byte range of a group, from the list's address column (in cells).
    static std::pair<std::uint32_t, std::uint32_t> GroupBytes(const SecProtDialog& dialog, int group) {
        const std::string text = dialog.List()->topLevelItem(group)->text(1).toStdString();
        unsigned long start = 0, end = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "%lXh-%lXh", &start, &end), 2) << text;
        return {static_cast<std::uint32_t>(start) * CellBytes(), (static_cast<std::uint32_t>(end) + 1) * CellBytes() - 1};
    }
};

TEST_P(SectorProtectionRefusal, TheMarkedGroupReachesTheChipAndRefusesProgramAndErase) {
    const ProtectCase& c = GetParam();
    const DeviceEntry* dev = RowOnTheModel(c.device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, kModel)) << ui.LogText();
    ui.answers.assign(8, true);  // a one-time lockdown asks before it writes
    std::fill(Chip().begin(), Chip().end(), 0x00);

    std::uint32_t first = 0, last = 0, below = 0;
    PrepareAsTheOptionCommand();
    {
        SecProtDialog dialog(false, nullptr);
        dialog.show();
        ASSERT_GT(dialog.List()->topLevelItemCount(), c.group) << ui.LogText();
        QTest::mouseClick(dialog.Button("ButtonUnprotectAll"), Qt::LeftButton);
        QTreeWidgetItem* item = dialog.List()->topLevelItem(c.group);
        dialog.List()->setCurrentItem(item);
        QTest::keyClick(dialog.List(), Qt::Key_Space);
        ASSERT_EQ(item->text(2).trimmed(), "Protect");
        std::tie(first, last) = GroupBytes(dialog, c.group);
        below = GroupBytes(dialog, c.group - 1).first;
        QTest::mouseClick(dialog.Button("ButtonWrite"), Qt::LeftButton);
    }
    EXPECT_FALSE(board->AnySupplyOn());
    ASSERT_TRUE(ui.LogHas("Protect ok.")) << ui.LogText();
    std::string want(static_cast<std::size_t>(c.group), '-');
    want += 'P';
    std::string marks = ReadMarks();
    ASSERT_GT(marks.size(), want.size());
    EXPECT_EQ(marks.substr(0, want.size()), want) << ui.LogText();
    EXPECT_EQ(marks.find('P', want.size()), std::string::npos) << marks;

    // Marks changed and the dialog closed without writing: the chip keeps
    // its protection as it was.
    PrepareAsTheOptionCommand();
    {
        SecProtDialog dialog(false, nullptr);
        QTest::mouseClick(dialog.Button("ButtonProtectAll"), Qt::LeftButton);
        QTest::mouseClick(dialog.Button("BitBtnClose"), Qt::LeftButton);
    }
    EXPECT_EQ(ReadMarks(), marks);

    // Program the group and the one below it: the protected group keeps its
    // zeros and the program fails.
    ChipStart = below / CellBytes();
    ChipEnd = (last + 1) / CellBytes() - 1;
    BufStart = below;
    BufEnd = last;
    for (std::uint32_t i = BufStart; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 13 + 1));
    svBlankBeforePgm.Set(0);
    svEraseBeforePgm.Set(0);
    std::fill(Chip().begin() + below, Chip().begin() + last + 1, 0xFF);
    std::fill(Chip().begin() + first, Chip().begin() + last + 1, 0x00);
    EXPECT_NE(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t i = first; i <= last; ++i) ASSERT_EQ(Chip()[i], 0x00) << "protected byte " << i << " changed";
    EXPECT_EQ(Chip()[first - 1], GetBufByte(first - 1));

    // Erase leaves the protected group as it was and erases the one below.
    Run(kCmdErase);
    EXPECT_EQ(Chip()[below], 0xFF);
    if (c.eraseKeeps) {
        for (std::uint32_t i = first; i <= last; ++i) ASSERT_EQ(Chip()[i], 0x00) << "protected byte " << i << " erased";
    } else {
        EXPECT_EQ(Chip()[first], 0xFF);
        EXPECT_EQ(ReadMarks().find('P'), std::string::npos) << "the erase left a lock";
    }

    if (!c.lifts) return;
    PrepareAsTheOptionCommand();
    {
        SecProtDialog dialog(false, nullptr);
        QTest::mouseClick(dialog.Button("ButtonUnprotectAll"), Qt::LeftButton);
        QTest::mouseClick(dialog.Button("ButtonWrite"), Qt::LeftButton);
    }
    EXPECT_EQ(ReadMarks().find('P'), std::string::npos);
    std::fill(Chip().begin() + below, Chip().begin() + last + 1, 0xFF);
    EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[first], GetBufByte(first));
}

INSTANTIATE_TEST_SUITE_P(Parts, SectorProtectionRefusal, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.device;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

class DataProtectionDialogRun : public FamilyBench {
protected:
    // Chooses Disable (0) or Enable (1) in the dialog and leaves it by OK or Cancel.
    static void Choose(int choice, bool ok) {
        OptionForm form(DescribeProtectOptions());
        form.show();
        form.LoadFields();
        auto* group = form.FieldWidgetAt(0)->findChild<QButtonGroup*>();
        ASSERT_NE(group, nullptr);
        group->button(choice)->setChecked(true);
        QTest::mouseClick(ok ? form.OkButton() : form.CancelButton(), Qt::LeftButton);
    }
    // Programs the first page, then tries a second program whose writes lack
    // the protection prefix: true when those writes went in, so that the
    // first left the part unprotected.
    bool LeftUnprotected() {
        ChipStart = 0;
        ChipEnd = BufEnd = 0x3F;
        BufStart = 0;
        svBlankBeforePgm.Set(0);
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i + 0x11));
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const std::uint32_t flags = CurDev.DevFlags, mode = DataProtectMode;
        CurDev.DevFlags = flags & ~kPrefixedWrites;
        DataProtectMode = 1;
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i + 0x47));
        const int r = Run(kCmdProgram);
        CurDev.DevFlags = flags;
        DataProtectMode = mode;
        return r == 1 && Chip()[0] == 0x47;
    }
    static constexpr std::uint32_t kPrefixedWrites = 0x40;
};

TEST_F(DataProtectionDialogRun, OkCarriesTheChoiceToTheChipAndCancelDoesNot) {
    const DeviceEntry* dev = RowOnTheModel("AT28C256");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, kModel)) << ui.LogText();
    Choose(0, true);
    EXPECT_EQ(DataProtectMode, 0);
    EXPECT_TRUE(LeftUnprotected()) << ui.LogText();
    Choose(1, false);
    EXPECT_EQ(DataProtectMode, 0);
    EXPECT_TRUE(LeftUnprotected()) << ui.LogText();
    Choose(1, true);
    EXPECT_EQ(DataProtectMode, 1);
    EXPECT_FALSE(LeftUnprotected()) << ui.LogText();
}

}  // namespace
}  // namespace fennick::test
