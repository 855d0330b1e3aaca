#include "catalogue/gang_params.h"

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "platform/file_io.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

class GangParams : public ::testing::Test {
protected:
    void SetUp() override {
        LibraryPath = dir.path();
        pg = PgStruct{};
    }
    void TearDown() override {
        LibraryPath.clear();
        pg = PgStruct{};
    }
    test::TempDir dir;
    test::RecordingFrontend ui;
};

TEST_F(GangParams, FourteenLittleEndianFieldsInOrderWithoutHeader) {
    PgStruct p;
    p.Vccp = 650;
    p.Vpp = -2;
    p.DevId = 0x1234ABCD;
    const auto bytes = PackPgStruct(p);
    EXPECT_EQ(bytes[0], 650 & 0xFF);
    EXPECT_EQ(bytes[1], 650 >> 8);
    EXPECT_EQ(bytes[4], 0xFE);
    EXPECT_EQ(bytes[7], 0xFF);
    EXPECT_EQ(bytes[52], 0xCD);
    EXPECT_EQ(bytes[55], 0x12);
    auto back = UnpackPgStruct(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(PackPgStruct(*back), bytes);
    EXPECT_FALSE(UnpackPgStruct(std::span(bytes).first(55)));
}

TEST_F(GangParams, SavedByTheGangWindowReadByAChild) {
    pg.Vccp = 600;
    pg.Algorithm = 17;
    pg.MfgId = 0x1F;
    ASSERT_EQ(SavePgStruct(), 1);
    EXPECT_EQ(FileSize(JoinPath(dir.path(), kPgStructFileName)), kPgStructSize);
    pg = PgStruct{};
    ASSERT_EQ(LoadPgStruct(), 1);
    EXPECT_EQ(pg.Vccp, 600);
    EXPECT_EQ(pg.Algorithm, 17);
    EXPECT_TRUE(ui.LogHas("pg.Algorithm:17"));
    EXPECT_TRUE(ui.LogHas("pg.MfgId    :001F"));
}

TEST_F(GangParams, MissingOrShortFileLeavesTheParameters) {
    pg.Retry = 25;
    EXPECT_EQ(LoadPgStruct(), -1);
    const std::vector<std::uint8_t> shortFile(20, 0xFF);
    ASSERT_TRUE(WriteFileAtomic(JoinPath(dir.path(), kPgStructFileName), shortFile));
    EXPECT_EQ(LoadPgStruct(), -1);
    EXPECT_EQ(pg.Retry, 25);
}

}  // namespace
}  // namespace fennick
