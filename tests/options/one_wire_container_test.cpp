#include "options/panels/one_wire_container.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "algo/serial/one_wire_eeprom.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class OneWireContainer : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetCurrentDevice();
        ResetY3Families();
        LibraryPath = dir.path();  // a swap file of its own, whatever runs beside
        ASSERT_EQ(AllocBuffers(), 1);
        RegisterOneWireOptions();
        CurDev.Algo = kAlgoOneWireEeprom;
    }
    void TearDown() override {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
        FreeBuffers();
    }
    std::unique_ptr<OptY3MainDialog> Open(const char* name, std::uint32_t size) {
        CurDevEntry.Name = name;
        CurDevName = name;
        CurDev.Size = size;
        OptY3Form.reset();
        const int r = InitDevOption(kOptBuild);
        auto d = std::make_unique<OptY3MainDialog>(r == 1);
        d->show();
        return d;
    }
    DescribedContainer& Container() { return static_cast<DescribedContainer&>(*OptY3Form); }
    test::RecordingFrontend ui;
    test::TempDir dir;
};

// The register bytes are buffer bytes: OK writes the edited one, the ROM
// identifier is shown from the buffer and never written.
TEST_F(OneWireContainer, EditsTheProtectionBytesInTheBufferAndShowsTheRom) {
    for (std::uint32_t i = 0; i < 8; ++i) SetBufByte(0x100 + i, static_cast<std::uint8_t>(0x10 + i));
    auto d = Open("DS2431", 0x88);
    EXPECT_EQ(AreaNames[0], "Data EEPROM, Protection Control, Lock Bytes");
    ASSERT_EQ(Container().registers.size(), 3u);
    ASSERT_EQ(Container().values64.size(), 1u);
    QLineEdit* rom = Container().values64[0]->Edit();
    EXPECT_EQ(rom->text().toUpper(), "1716151413121110");
    RegisterPanel* locks = Container().registers[1];
    EXPECT_EQ(locks->Row(0)->NameLabel()->text(), "Copy Protection Byte [Address:0x0084]");
    QLineEdit* copy = locks->Row(0)->Edit();
    copy->selectAll();
    QTest::keyClicks(copy, "55");
    rom->setText("0000000000000000");
    std::uint8_t valid = 1;
    Container().Ok(valid);
    EXPECT_EQ(GetBufByte(0x84), 0x55);
    EXPECT_EQ(GetBufByte(0x100), 0x10) << "the identifier stays the part's";
}

// Parts without register pages show the identifier only, above their data.
TEST_F(OneWireContainer, ThePartsWithoutRegisterPagesShowOnlyTheIdentifier) {
    auto d = Open("DS2433", 512);
    EXPECT_EQ(AreaNames[0], "Data EEPROM");
    EXPECT_TRUE(Container().registers.empty());
    ASSERT_EQ(Container().values64.size(), 1u);
}

}  // namespace
}  // namespace fennick
