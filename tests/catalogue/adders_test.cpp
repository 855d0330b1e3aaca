#include <gtest/gtest.h>

#include "catalogue/device_list.h"
#include "catalogue/device_registration.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "support/device_list_fixture.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class AddersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDeviceList(); }
    void TearDown() override {
        ResetDeviceList();
        ClearRegistrations();
        ResetProgramState();
    }
    test::RecordingFrontend ui;
};

SpiRow Spi(std::string_view name, std::uint16_t algo, std::uint8_t sub, std::uint64_t variants) {
    SpiRow r;
    r.Mfg = 0x100 | 62;  // only the low byte counts
    r.Name = name;
    r.AlgoWord = algo | (std::uint32_t{sub} << 16) | 0xAB000000u;  // top byte unused
    r.Size = 0x800000;
    r.PageMfgId = 256 | (0xEFu << 16);
    r.DevIdVcc = 0x4017 | (300u << 16);
    r.Tpwp = 450;
    r.FuseRowLen = 20;
    r.UesAddr = 0x1047;
    r.UesLen = 3;
    r.BusEngine = 0x101;
    r.Note = "note";
    r.Variants = variants;
    return r;
}

TEST_F(AddersTest, SerialRowFillsTheFixedAndRowFields) {
    SelDevSetup.AddSpi(Spi("W25Q64FV", 530, 34, 1ull << 1));
    ASSERT_EQ(DeviceList.size(), 1u);
    const DeviceEntry& e = DeviceList[0];
    EXPECT_EQ(e.Kind, kKindMemory);
    EXPECT_EQ(e.Models, 0x8F);
    EXPECT_EQ(e.NeedsBusEngine, 1);
    EXPECT_EQ(e.Mfg, 62);
    EXPECT_EQ(e.Name, "W25Q64FV");
    EXPECT_EQ(e.Algo, 530);
    EXPECT_EQ(e.SubAlgo, 34);
    EXPECT_EQ(e.Adt3No, 99);
    EXPECT_EQ(e.AdtNo, 532);
    EXPECT_EQ(e.PinStyle, 190);
    EXPECT_EQ(e.DownNo, 221);
    EXPECT_EQ(e.OpFlags, 1343);
    EXPECT_EQ(e.FileType, 31);
    EXPECT_EQ(e.Option, 263);
    EXPECT_EQ(e.PollMode, 7);
    EXPECT_EQ(e.DataWidth, 8);
    EXPECT_EQ(e.Page, 256);
    EXPECT_EQ(e.MfgId, 0xEF);
    EXPECT_EQ(e.DevId, 0x4017);
    EXPECT_EQ(e.Vccp, 300);
    EXPECT_EQ(e.VccN, 30);
    EXPECT_EQ(e.VccH, 30);
    EXPECT_EQ(e.Vpp, 0);
    EXPECT_EQ(e.Tpwp, 450);
    EXPECT_EQ(e.FuseRowLen, 20);
    EXPECT_EQ(e.UesAddr, 0x1047u);
    EXPECT_EQ(e.UesLen, 3);
    EXPECT_EQ(e.TestInsData, 0x0FF00000u);
    EXPECT_EQ(e.Note, "note");
}

TEST_F(AddersTest, SerialVariantsFollowTheVariantOrder) {
    SelDevSetup.AddSpi(Spi("NONE", 530, 0, 0));
    EXPECT_TRUE(DeviceList.empty());
    // Bits 27, 33 and 38 up name no variant.
    SelDevSetup.AddSpi(Spi("ALL", 530, 0, ~0ull));
    ASSERT_EQ(DeviceList.size(), kSpiVariants.size());
    EXPECT_EQ(DeviceList.size(), 36u);
    for (std::size_t i = 0; i < kSpiVariants.size(); ++i) {
        EXPECT_EQ(DeviceList[i].AdtNo, kSpiVariants[i].Adapter) << i;
        EXPECT_EQ(DeviceList[i].PinStyle, kSpiVariants[i].Package) << i;
    }
    EXPECT_EQ(DeviceList[19].PinStyle, 953);  // bit 37 after bit 12
    ResetDeviceList();
    SelDevSetup.AddSpi(Spi("TWICE", 530, 0, (1ull << 5) | (1ull << 28)));
    ASSERT_EQ(DeviceList.size(), 2u);
    EXPECT_EQ(PackDeviceEntry(DeviceList[0]), PackDeviceEntry(DeviceList[1]));
    ResetDeviceList();
    SelDevSetup.AddSpi(Spi("DIP", 530, 0, 1));
    ASSERT_EQ(DeviceList.size(), 1u);
    EXPECT_EQ(DeviceList[0].AdtNo, 0);
    EXPECT_EQ(DeviceList[0].PinStyle, 0);
}

TEST_F(AddersTest, SerialLogicAndOperationsByAlgorithm) {
    struct Case {
        std::string_view name;
        std::uint16_t algo;
        std::uint8_t sub;
        int bit;  // package variant
        int down, ops, width;
    } cases[] = {
        {"X", 571, 0, 0, 47, 0x41E, 8},          {"X", 543, 1, 0, 530, 0x53F, 16},
        {"X", 544, 0, 0, 531, 0x53F, 8},         {"X", 563, 0, 1, 531, 0x53F, 8},
        {"X", 540, 0, 0, 225, 0x43F, 8},         {"X", 530, 0, 10, 225, 0x43F, 8},  // 16-pin SOIC
        {"X", 530, 0, 11, 225, 0x43F, 8},        {"X", 530, 2, 1, 221, 0x53F, 8},
        {"X", 532, 0, 0, 221, 0x51E, 8},         {"X", 561, 3, 0, 221, 0x51E, 8},
        {"AT26DF041", 433, 0, 0, 221, 0x41F, 8}, {"AT26DF041", 433, 1, 0, 221, 0x53F, 8},
        {"AT26DF081", 433, 0, 0, 221, 0x43F, 8},
    };
    for (const auto& c : cases) {
        ResetDeviceList();
        SelDevSetup.AddSpi(Spi(c.name, c.algo, c.sub, 1ull << c.bit));
        ASSERT_EQ(DeviceList.size(), 1u);
        EXPECT_EQ(DeviceList[0].DownNo, c.down) << c.algo << "/" << c.bit;
        EXPECT_EQ(DeviceList[0].OpFlags, c.ops) << c.algo << "/" << int(c.sub);
        EXPECT_EQ(DeviceList[0].DataWidth, c.width) << c.algo;
    }
}

TEST_F(AddersTest, SerialInsertionMaskByPinsPackageAndName) {
    struct Case {
        std::string_view name;
        std::uint8_t mfg;
        std::uint16_t algo;
        int bit;
        std::uint64_t mask;
    } cases[] = {
        {"W25Q80", 62, 530, 0, 0x0FF00000},     {"MX25V8006E", 30, 530, 0, 0x0FF00000},
        {"MX25V1606F", 30, 530, 1, 0x0FD00000}, {"CAT24WC256", 8, 571, 0, 0x0DF00000},
        {"X", 62, 530, 29, 0x63C60000},         {"X", 62, 530, 31, 0x1CC738000},
        {"X", 62, 530, 10, 0xC3C30000},         {"X", 62, 530, 11, 0xC3C30000},
        {"X", 9, 544, 26, 0x800E7FF0018},       {"X", 9, 530, 26, 0x800FFFF0018},
        {"X", 30, 530, 26, 0x800E7FF0018},      {"X", 62, 530, 26, 0},
        {"X", 62, 530, 18, 0xFFFFFFFFFFFF},     {"BR24C04-W", 76, 571, 29, 0x07F00000},
    };
    for (const auto& c : cases) {
        ResetDeviceList();
        SpiRow r = Spi(c.name, c.algo, 0, 1ull << c.bit);
        r.Mfg = c.mfg;
        SelDevSetup.AddSpi(r);
        ASSERT_EQ(DeviceList.size(), 1u);
        EXPECT_EQ(DeviceList[0].TestInsData, c.mask) << c.name << " bit " << c.bit;
    }
}

TEST_F(AddersTest, NamedVariantsCarryTheSuffix) {
    SelDevSetup.AddSpiNamed(Spi("S28HS512T", 544, 1, 0b11), " (Octal DDR)");
    ASSERT_EQ(DeviceList.size(), 2u);
    EXPECT_EQ(DeviceList[1].Name, "S28HS512T (Octal DDR)");
}

TEST_F(AddersTest, DeviceRowsTakeTheirArguments) {
    DevRow row{58, "TBP28L22", 1, 256, 500, 0, 0, "6.1h", 0x3FFFFC000, 4, 0};
    SelDevSetup.AddDev(row, 0, kKindProm, 575, 99, 47, 1055, 31, 2, 8, 0, 1050, 20);
    SelDevSetup.AddDev(row, 0, kKindProm, 588, 99, 47, 1055, 31, 2, 8, 0, 1050, 20);
    DevRowB rowB{62, "W27C512", 2, 0x10000, 64, 500, 460, 1400, 100, 0xDA, 0x08, "", 0x3FFFFFFC00, 198, 0};
    SelDevSetup.AddDevB(rowB, 1, kKindMemory, 589, 0, 4, 0x43F, 31, 5, 8);
    ASSERT_EQ(DeviceList.size(), 3u);
    const DeviceEntry& a = DeviceList[0];
    EXPECT_EQ(a.Models, 0x0F);
    EXPECT_EQ(DeviceList[1].Models, 0x09);
    EXPECT_EQ(a.Kind, kKindProm);
    EXPECT_EQ(a.Spare, 99);
    EXPECT_EQ(a.Adt3No, 99);
    EXPECT_EQ(a.Vpp, 1050);
    EXPECT_EQ(a.Tpwp, 20);
    EXPECT_EQ(a.PollMode, 2);
    EXPECT_EQ(a.VccN, 50);
    EXPECT_EQ(a.PinStyle, 4);
    EXPECT_EQ(a.TestInsData, 0x3FFFFC000u);
    EXPECT_EQ(a.Option, 0);
    const DeviceEntry& b = DeviceList[2];
    EXPECT_EQ(b.Models, 0x0F);
    EXPECT_EQ(b.NeedsBusEngine, 1);
    EXPECT_EQ(b.Page, 64);
    EXPECT_EQ(b.Vccp, 500);
    EXPECT_EQ(b.VccL, 46);  // the read supply, not the programming supply
    EXPECT_EQ(b.Vpp, 1400);
    EXPECT_EQ(b.MfgId, 0xDA);
}

TEST_F(AddersTest, PicRowsOnePerPackageVariant) {
    PicRow row{"PIC16F1829", 0, 8192, 0x27E0, 500, "", (1ull << 2) | (1ull << 5) | (1ull << 8) | (1ull << 7)};
    SelDevSetup.AddPic(row, 482, 900, 5000, 32);
    ASSERT_EQ(DeviceList.size(), 3u);  // bit 8 adds nothing
    const DeviceEntry& e = DeviceList[0];
    EXPECT_EQ(e.Kind, kKindMcu);
    EXPECT_EQ(e.Mfg, 32);
    EXPECT_EQ(e.DownNo, 47);
    EXPECT_EQ(e.OpFlags, 0x57F);
    EXPECT_EQ(e.FileType, 128);
    EXPECT_EQ(e.DataWidth, 14);
    EXPECT_EQ(e.PinStyle, 717);
    EXPECT_EQ(e.TestInsData, 0x3FFFFC000u);
    EXPECT_EQ(e.Vpp, 900);
    EXPECT_EQ(e.Tpwp, 5000);
    EXPECT_EQ(e.Page, 32);
    EXPECT_EQ(e.DevId, 0x27E0);
    EXPECT_EQ(e.MfgId, 0);
    EXPECT_EQ(DeviceList[1].AdtNo, 262);
    EXPECT_EQ(DeviceList[2].PinStyle, 719);

    ResetDeviceList();
    SelDevSetup.AddPic(PicRow{"PIC18F45K20", 0, 16384, 0x1C00, 330, "", (1ull << 19) | (1ull << 21)}, 485, 0, 0, 64);
    ASSERT_EQ(DeviceList.size(), 2u);
    EXPECT_EQ(DeviceList[0].DataWidth, 16);
    EXPECT_EQ(DeviceList[0].TestInsData, 0xFFFFFFFFFF0u);
    EXPECT_EQ(DeviceList[1].TestInsData, 0x3FFFFFFFFFFCu);
    ResetDeviceList();
    SelDevSetup.AddPic(PicRow{"PIC16F18877", 0, 16384, 0, 330, "", 1ull << 21}, 483, 0, 0, 64);
    EXPECT_EQ(DeviceList.at(0).TestInsData, 0x3FFFE7FFFF3Cu);
    ResetDeviceList();
    SelDevSetup.AddPic(PicRow{"ONLY8", 0, 1, 0, 500, "", 1ull << 8}, 480, 0, 0, 0);
    EXPECT_TRUE(DeviceList.empty());
}

void RegisterTwo(cSelDevSetup& s) {
    s.AddPic(PicRow{"PIC12F1840", 0, 4096, 0x1B80, 500, "", 0b11}, 486, 900, 5000, 32);
}

TEST_F(AddersTest, RegistrationsRunInOrderAfterTheText) {
    const auto table = RegistrationTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kRegistrationCount));
    EXPECT_EQ(table.front().Name, "RegDevMC9S08GT");
    EXPECT_EQ(table[12].Name, "RegDevSW25Qxxx");
    EXPECT_EQ(table.back().Name, "RegDevP16F152xx");
    EXPECT_FALSE(SetRegistration("RegDevNoSuch", RegisterTwo));
    ASSERT_TRUE(SetRegistration("RegDevP12F1840", RegisterTwo));

    test::TempDir dir;
    test::FixtureDevice d;
    d.Name = "FROMTEXT";
    test::InstallDataFile(dir.path(), {{kDatItemDeviceList, test::Bytes(test::DeviceListText({test::DeviceLine(d)}))}});
    BuildCatalogue();
    CloseDatFile();
    ASSERT_EQ(DeviceList.size(), 3u);
    EXPECT_EQ(DeviceList[0].Name, "FROMTEXT");
    EXPECT_EQ(DeviceList[1].Name, "PIC12F1840");  // where the text's end mark was
    EXPECT_EQ(DeviceList[1].Kind, kKindMcu);
    EXPECT_EQ(SelDevSetup.Count(), 3);
    DatFileName = "fq.dat";
}

}  // namespace
}  // namespace fennick
