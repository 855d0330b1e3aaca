#include "ui/device_info_dialog.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <map>

#include "catalogue/current_device.h"
#include "catalogue/part_number_tables.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "selection_fixture.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"
#include "ui/jpeg_image.h"
#include "ui/part_number_view.h"
#include "ui/selection_hooks.h"

namespace fennick {
namespace {

// A small JPEG made here: a 16 x 8 picture, left half black, right half white.
std::vector<std::uint8_t> MakeJpeg() {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(16 * 3);
    for (int x = 8; x < 16; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 255;
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

class InfoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SvRecord.Clear();
        ResetProgramState();
        ResetSelectionHooks();
        HwModel = 4;
    }
    test::RecordingFrontend ui;
};

TEST_F(InfoWindow, ShowsTheEntrysOwnDataNoteAndProgrammers) {
    // The current device is another one; the window judges the entry it shows.
    CurDevEntry = test::MakeEntry(2, "AM27C256", 0x01);
    CurDev.Algo = 1;
    CurDev.Size = 0x100;
    DeviceEntry e = test::MakeEntry(5, "AT89S8252", 0x01 | 0x02, kKindMcu, 117);
    e.Size = 0x2000;
    e.SubAlgo1 = 0;
    e.NeedsBusEngine = 1;
    e.PollMode = 7;
    TFormSelDevInfo dialog(e);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("value0")->text(), "ATMEL");
    EXPECT_EQ(dialog.findChild<QLabel*>("value2")->text(), "2000h x 8 bit");
    EXPECT_EQ(dialog.findChild<QLabel*>("value3")->text(), "Polling");
    EXPECT_EQ(dialog.findChild<QLabel*>("value4")->text(), "DIP 8");
    EXPECT_EQ(dialog.findChild<QLabel*>("value5")->text(), "None");
    const QString text = dialog.InfoText();
    // A bus-engine device is listed for the bus-engine models even while model 4 is connected.
    EXPECT_TRUE(text.contains(" o Yorvane-III\n o Halvek-II\n"));
    EXPECT_FALSE(text.contains(" o Yorvane-II\n"));
    EXPECT_FALSE(text.contains("Dunmere2"));
    EXPECT_TRUE(text.contains("NOTE\nThe EEPROM memory is located on Buffer address 2000h-203Fh."));
    EXPECT_TRUE(text.contains("General Information"));
    // The package page says why the picture is missing (no data file here);
    // this algorithm has no part-number table.
    ASSERT_EQ(dialog.Pages()->count(), 2);
    EXPECT_EQ(dialog.Pages()->tabText(1), "Package details");
    EXPECT_TRUE(dialog.PictureNote().startsWith("No package picture: item ")) << dialog.PictureNote().toStdString();
}

TEST_F(InfoWindow, FuseMapOrganisationAndPartNumberPage) {
    DeviceEntry e = test::MakeEntry(5, "X24C44", 0x01, kKindFuseMap, 12);
    e.Size = 2194;
    TFormSelDevInfo dialog(e);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("value2")->text(), "2194 bit");
    ASSERT_EQ(dialog.Pages()->count(), 3);
    EXPECT_EQ(dialog.Pages()->tabText(2), "Part number description");
    auto* view = dialog.findChild<PartNumberView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ColumnCount(), 4);
    EXPECT_EQ(view->RowCount(), 5);
}

TEST_F(InfoWindow, AFamilyTableWithoutGroupsStillHasItsPage) {
    static constexpr const char* kNoGroups[] = {"a line outside any group", nullptr};
    SetDeviceModelInfo(
        [](int algo, std::string_view) { return algo == 43 ? PartNumberTable(kNoGroups) : PartNumberTable{}; });
    DeviceEntry e = test::MakeEntry(5, "FAMILY", 0x01, kKindMemory, 43);
    e.PinStyle = 982;
    {
        TFormSelDevInfo dialog(e);
        ASSERT_EQ(dialog.Pages()->count(), 2);
        EXPECT_EQ(dialog.Pages()->tabText(1), "Part number description");
        ASSERT_NE(dialog.findChild<PartNumberView*>(), nullptr);
        EXPECT_EQ(dialog.findChild<PartNumberView*>()->ColumnCount(), 0);
    }
    e.Algo = 44;
    TFormSelDevInfo none(e);
    EXPECT_EQ(none.Pages()->count(), 1);
    SetDeviceModelInfo(nullptr);
}

TEST_F(InfoWindow, WordDeviceTablesFollowTheNote) {
    DeviceEntry e = test::MakeEntry(32, "dsPIC30F2010", 0x01, kKindMcu, 450);
    e.PinStyle = 982;  // a package row without a picture
    TFormSelDevInfo dialog(e);
    ASSERT_EQ(dialog.Pages()->count(), 2);
    EXPECT_EQ(dialog.Pages()->tabText(1), "Part number description");
    const QString text = dialog.InfoText();
    const auto note = text.indexOf("Configuration Bits");
    const auto table = text.indexOf("Program memory");
    EXPECT_GT(note, 0);
    EXPECT_GT(table, note);
    EXPECT_GT(text.indexOf("Word24[bit23..bit0]"), table);
}

TEST_F(InfoWindow, PackagePicturesDecodeOrFallBackToANote) {
    const std::vector<std::uint8_t> good = MakeJpeg();
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::uint8_t> garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
    const std::map<int, std::vector<std::uint8_t>> items = {
        {1, good}, {2, truncated}, {3, garbage}, {4, {'B', 'M', 0, 0, 0, 0, 0, 0}}};
    auto item = [&](int n) {
        auto it = items.find(n);
        return it == items.end() ? std::vector<std::uint8_t>{} : it->second;
    };
    const PackagePicture pic = DecodePackagePicture(1, item(1));
    ASSERT_FALSE(pic.image.isNull());
    EXPECT_EQ(pic.image.size(), QSize(16, 8));
    EXPECT_LT(qGray(pic.image.pixel(2, 4)), 40);
    EXPECT_GT(qGray(pic.image.pixel(13, 4)), 215);
    for (int n : {2, 3, 4, 9}) {
        const PackagePicture bad = DecodePackagePicture(n, item(n));
        EXPECT_TRUE(bad.image.isNull()) << n;
        EXPECT_TRUE(bad.note.startsWith(QString("No package picture: item %1").arg(n))) << bad.note.toStdString();
    }

    // Through the data file: a picture item of the edition's file, and one it lacks.
    test::TempDir dir;
    const std::vector<std::uint8_t> file = PackDataFile(items);
    ASSERT_TRUE(WriteFileAtomic(dir.File("pictures.dat"), file));
    LibraryPath = dir.path();
    DatFileName = "pictures.dat";
    CloseDatFile();
    EXPECT_EQ(LoadPackagePicture(1).image.size(), QSize(16, 8));
    EXPECT_EQ(LoadPackagePicture(7).note, "No package picture: item 7 is missing from the data file.");
    CloseDatFile();
}

}  // namespace
}  // namespace fennick
