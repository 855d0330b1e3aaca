#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalogue/adapters.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "catalogue/makers.h"
#include "catalogue/packages.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "platform/file_io.h"
#include "platform/stand_in.h"
#include "support/device_list_fixture.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

std::vector<int> Pins(std::string_view text) {
    std::vector<int> v;
    std::stringstream s{std::string(text)};
    std::string part;
    while (std::getline(s, part, ',')) v.push_back(std::atoi(part.c_str()));
    return v;
}

TEST(CatalogueTables, NamesByRow) {
    EXPECT_EQ(MfgName(0), "ASAHI KASEI(AKM)");
    EXPECT_EQ(MfgName(62), "WINBOND");
    EXPECT_EQ(MfgName(80), "Eon Silicon Solution Inc.");
    EXPECT_EQ(MfgName(138), "INTERSIL");
    EXPECT_EQ(MfgName(139), "");
    EXPECT_EQ(MfgName(-1), "");
    EXPECT_EQ(PkgKindName(31), "SOT23-");
    EXPECT_EQ(PkgKindName(37), "LAP");
    EXPECT_EQ(PkgKindName(45), "TO-92.");
    EXPECT_EQ(PkgKindName(47), "TSOPII");
    EXPECT_EQ(PkgKindName(48), "");
    EXPECT_EQ(AdapterName(0), "");
    EXPECT_EQ(AdapterName(532), "Adapter #532");
    EXPECT_EQ(AdapterName(543), "");
    EXPECT_EQ(Adapter3Name(99), "");
    EXPECT_EQ(Adapter3Name(5), "Gang adapter #5");
    EXPECT_EQ(Adapter3Name(171), "");
    EXPECT_FALSE(AdapterNameConfirmed(532));
}

TEST(CatalogueTables, PackageRows) {
    const PinInfoRow& dip8 = PinInfo(0);
    EXPECT_EQ(PackageName(0), "DIP8");
    EXPECT_EQ(PackageNameSpaced(0), "DIP 8");
    EXPECT_EQ(dip8.VccSocketPins, "28");
    EXPECT_EQ(dip8.GndSocketPins, "24");
    EXPECT_EQ(dip8.VccPins, "8");
    EXPECT_EQ(dip8.GndPins, "4");
    EXPECT_EQ(dip8.SupplyPinMode, kSupplyOnePin);
    EXPECT_EQ(PinInfo(-1).PinCount, 0);
    EXPECT_EQ(PinInfo(kPinInfoRows).PicItem, -1);
    EXPECT_EQ(PackageName(5000), "");

    // Every DIP row seats pin 1 at socket pin 25 - n/2.
    int dips = 0;
    for (const PinInfoRow& r : PinInfoData) {
        if (r.PinCount == 0) {
            EXPECT_EQ(r.PicItem, -1);
            continue;
        }
        EXPECT_EQ(r.PicItem, PictureItem(r.PkgKind, r.PinCount));
        if (r.PkgKind != 0) {
            // An adapter's socket side is left to the supply rules, or given
            // by a row marked unconfirmed (the 1-Wire adapters).
            EXPECT_TRUE(r.SupplyPinMode == kSupplyByAdapter || (!r.Confirmed && !r.GndSocketPins.empty()))
                << PackageName(static_cast<int>(&r - PinInfoData.data()));
            continue;
        }
        ++dips;
        auto toSocket = [&](std::string_view pkg) {
            std::vector<int> s;
            for (int p : Pins(pkg)) s.push_back(SocketPinOf(p, r.PinCount));
            return s;
        };
        EXPECT_EQ(Pins(r.VccSocketPins), toSocket(r.VccPins)) << PackageName(&r - PinInfoData.data());
        EXPECT_EQ(Pins(r.GndSocketPins), toSocket(r.GndPins)) << PackageName(&r - PinInfoData.data());
        EXPECT_EQ(r.VppPinPos, r.VppPin ? SocketPinOf(r.VppPin, r.PinCount) : 0);
    }
    EXPECT_GT(dips, 10);

    // The rows the adders use have the kind and pin count their variants name.
    struct Expect {
        int row;
        const char* name;
    } named[] = {
        {190, "SOIC8"},   {925, "SOIC8"},   {935, "SOP8"},   {930, "VSOP8"},   {926, "VVSOP8"},  {933, "USON8"},
        {934, "XSON8"},   {927, "WSON8"},   {853, "SOIC16"}, {937, "SOP16"},   {931, "TFBGA24"}, {712, "TSSOP8"},
        {939, "WLCSP12"}, {943, "WLCSP31"}, {945, "VDFN8"},  {787, "TSSOP14"}, {790, "MSOP8"},   {788, "TSSOP20"},
        {949, "UDFN8"},   {950, "MLF8"},    {951, "WDFN8"},  {110, "DIP8"},    {125, "DIP14"},   {717, "DIP20"},
        {973, "SOIC8"},   {483, "SOIC14"},  {718, "SOIC20"}, {484, "TSSOP14"}, {719, "SSOP20"},  {972, "DFN8"},
        {974, "MSOP8"},   {91, "DIP28"},    {467, "SOIC28"}, {815, "SSOP28"},  {22, "DIP40"},    {346, "TQFP44"},
        {532, "QFN28"},   {3, "DIP18"},     {386, "SOIC18"}, {93, "DIP16"},    {94, "DIP18"},    {95, "DIP20"},
        {96, "DIP24"},    {648, "DIP24"},   {12, "DIP28"},   {21, "DIP40"},    {56, "PLCC44"},   {551, "QFP44"},
        {992, "DIP28"},   {1003, "TQFP32"}, {227, "TSOP48"}, {1, "DIP8"},      {401, "SOIC8"},   {584, "TSSOP8"},
        {508, "SOIC28"},  {675, "PLCC28"},  {676, "DIP28"},
    };
    for (const auto& n : named) EXPECT_EQ(PackageName(n.row), n.name) << n.row;
    for (const auto& v : kSpiVariants) EXPECT_GT(PinInfo(v.Package).PinCount, 0) << v.Package;
    for (const auto& v : kPicVariants) EXPECT_GT(PinInfo(v.Package).PinCount, 0) << v.Package;
}

// The device list that every edition ships: each row loads, names a known
// maker and package, and its insertion mask stays within the DIP's pins.
TEST(ShippedDeviceList, EveryRowLoadsAndFitsItsPackage) {
    const char* src = FENNICK_TEST_SOURCE_DIR;
    auto text = ReadWholeFile(std::string(src) + "/data/devices/devices.txt", 1 << 20);
    ASSERT_TRUE(text);
    test::TempDir dir;
    test::RecordingFrontend ui;
    test::InstallDataFile(dir.path(), {{kDatItemDeviceList, *text}});
    ResetDeviceList();
    ASSERT_EQ(SelDevSetup.LoadDevList(), 1);
    CloseDatFile();
    EXPECT_EQ(SelDevSetup.SkippedLines(), 0) << ui.LogText();
    ASSERT_GE(DeviceList.size(), 7u);
    bool m27c256 = false;
    for (const DeviceEntry& e : DeviceList) {
        const PinInfoRow& pkg = PinInfo(e.PinStyle);
        EXPECT_GT(pkg.PinCount, 0) << e.Name;
        EXPECT_FALSE(MfgName(e.Mfg).empty()) << e.Name;
        EXPECT_TRUE(e.VccL <= e.VccN && e.VccN <= e.VccH && e.VccH <= 55) << e.Name;
        if (pkg.PkgKind == 0) {
            std::uint64_t mask = 0;
            for (int p = 1; p <= pkg.PinCount; ++p) mask |= 1ull << (48 - SocketPinOf(p, pkg.PinCount));
            EXPECT_EQ(e.TestInsData & ~mask, 0u) << e.Name;  // no socket pin outside the package
            EXPECT_GE(std::popcount(e.TestInsData), pkg.PinCount - 2) << e.Name;
        }
        // These records give pg.Retry PROG pulses a try, and selecting the
        // device takes that count from field 15: 0 would program nothing.
        if (e.Algo == 100 || e.Algo == 104 || e.Algo == 173 || e.Algo == 193 || e.Algo == 195) {
            EXPECT_GE(e.SubAlgo1 & 0x3F, 5) << e.Name << ": PROG pulses a try";
            EXPECT_LE(e.SubAlgo1 & 0x3F, 25) << e.Name << ": PROG pulses a try";
        }
        if (e.Name == "M27C256B") {
            m27c256 = true;
            EXPECT_EQ(e.Size, 0x8000u);
            EXPECT_EQ(e.MfgId, 0x20);
            EXPECT_EQ(e.DevId, 0x8D);
            EXPECT_TRUE(IsUnconfirmedDevice(e));
        }
    }
    EXPECT_TRUE(m27c256);
    // A name comes back on the same models only in another package: a repeated
    // row would hide behind the first one, which is the one selection finds.
    for (std::size_t i = 0; i < DeviceList.size(); ++i)
        for (std::size_t j = i + 1; j < DeviceList.size(); ++j) {
            const DeviceEntry &a = DeviceList[i], &b = DeviceList[j];
            if (a.Name == b.Name && (a.Models & b.Models) != 0) {
                EXPECT_NE(a.PinStyle, b.PinStyle) << a.Name << ": rows " << i << " and " << j;
            }
        }
    ResetDeviceList();
    ResetProgramState();
    DatFileName = "fq.dat";
}

// The packed data files beside the program: the device list reads back and
// every package picture used is a JPEG.
TEST(ShippedDataFile, PacksTheListAndThePictures) {
    const char* bin = FENNICK_TEST_BIN_DIR;
    for (const char* name : {"fq.dat", "virell.dat", "yvlite.dat", "oz.dat", "pz.dat"})
        if (!FileExists(std::string(bin) + "/" + name)) GTEST_SKIP() << name << " not built (target edition_data)";
    test::RecordingFrontend ui;
    LibraryPath = bin;
    DatFileName = "fq.dat";
    ResetDeviceList();
    ASSERT_EQ(SelDevSetup.LoadDevList(), 1);
    EXPECT_GE(DeviceList.size(), 7u);
    for (const DeviceEntry& e : DeviceList) {
        const auto jpeg = ReadDatItem(PinInfo(e.PinStyle).PicItem);
        ASSERT_GT(jpeg.size(), 4u) << e.Name;
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
    }
    CloseDatFile();
    ResetDeviceList();
    ResetProgramState();
}

// Every logic configuration that the bus-engine models load has its image in
// the data file (a marked stand-in where we have no image); without it the
// operation stops before the first register write.
TEST(ShippedDataFile, HoldsTheBusEngineLogicConfigurations) {
    const char* bin = FENNICK_TEST_BIN_DIR;
    if (!FileExists(std::string(bin) + "/fq.dat")) GTEST_SKIP() << "fq.dat not built (target edition_data)";
    LibraryPath = bin;
    DatFileName = "fq.dat";
    // Third-generation items are 4000 + the configuration number: serial flash
    // and EEPROM, HyperBus, octal, and the multi-line engine of serial NAND.
    for (int logic : {221, 224, 225, 530, 531, 533}) {
        const int item = 4000 + logic;
        const auto mark = ReadStandInMark(ReadDatItem(item));
        ASSERT_TRUE(mark.has_value()) << "item " << item;
        EXPECT_EQ(mark->item, item);
    }
    CloseDatFile();
    ResetProgramState();
}

}  // namespace
}  // namespace fennick
