#include <gmock/gmock.h>

#include <fstream>
#include <random>

#include "algo/serial/w25q.h"
#include "buffer/device_buffer.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"
#include "sim/board.h"
#include "sim/chip_model.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

constexpr std::uint32_t k16M = 0x1000000;

// A W25Q128FV in the socket of a simulated Yorvane-III: the family's record
// through the sequencer, the serial transport, the command queue and the
// simulated byte engine.
class W25QSim : public FamilyBench {
protected:
    void Select(const std::string& name, int model = 8) {
        const DeviceEntry* e = FindDevice(name);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(Use(*e, model)) << ui.LogText();
        svVfyAfterRd.Set(0);
        Init_SW25QxxxY2_530(1);  // what selection does: the main array alone
    }
};

TEST_F(W25QSim, AWholeImageGoesInByAutoAndComesBackByRead) {
    Select("W25Q128FV");
    std::vector<std::uint8_t> image(k16M);
    std::mt19937 rng(7);
    for (auto& b : image) b = static_cast<std::uint8_t>(rng());
    for (std::uint32_t i = 0x4000; i < 0x8000; ++i) image[i] = 0xFF;  // blank pages are not sent
    const std::string file = dir.path() + "/image.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), k16M);
    ASSERT_EQ(LoadBinFile(file, 0, 0), 1);

    ASSERT_EQ(Run(kCmdAuto), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_TRUE(Chip() == image) << "the chip holds the image";
    EXPECT_FALSE(board->AnySupplyOn());

    ASSERT_EQ(FillBuf(0, k16M - 1, 0x00), 1);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    const std::string saved = dir.path() + "/saved.bin";
    ASSERT_EQ(SaveBinFile(saved, 0, k16M - 1), 1);
    std::ifstream in(saved, std::ios::binary);
    std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(back == image) << "the saved file is the image";
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_F(W25QSim, AnUnalignedRangeOnTheByteEngineChangesNoOtherCell) {
    Select("W25Q128FV", 4);
    ChipStart = 0x1FF0F;
    ChipEnd = 0x2010E;
    BufStart = 0x10;
    BufEnd = BufStart + (ChipEnd - ChipStart);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>(i * 5 + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
        ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>((a - ChipStart + 0x10) * 5 + 1)) << std::hex << a;
    EXPECT_EQ(Chip()[ChipStart - 1], 0xFF);
    EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF);
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

TEST_F(W25QSim, TheIdIsReadAndAnEmptySocketNeverPasses) {
    Select("W25Q128FV", 4);
    ChipEnd = BufEnd = 0xFFF;
    svIdCheck.Set(1);
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0xEF);
    EXPECT_EQ(IdRd2, 0x4018);
    for (std::uint32_t i = 0; i <= BufEnd; ++i) Buffer8[i] = static_cast<std::uint8_t>(i);
    svIdCheck.Set(0);
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("Program error.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The chip models answer 0x9F with the identifiers of the parts' data
// sheets, which the device rows expect.
TEST(W25QModel, JedecIdsAreThoseOfTheDataSheets) {
    struct Case {
        const char* name;
        int mv;
        std::vector<std::uint8_t> id;
    };
    const Case cases[] = {
        {"W25X10V", 3300, {0xEF, 0x30, 0x11}},
        {"W25Q256JV-IQ/JQ", 3300, {0xEF, 0x40, 0x19}},
        {"W25Q512JV-IQ", 3300, {0xEF, 0x40, 0x20}},
        {"W25Q01NW-IM (Quad)", 1800, {0xEF, 0x80, 0x21}},
    };
    for (const auto& k : cases) {
        sim::VirtualClock clock;
        sim::Trace trace;
        sim::Faults faults;
        sim::Board board{clock, trace, faults};
        auto model = sim::MakeChipModel(k.name);
        auto* flash = dynamic_cast<sim::SpiNorFlash*>(model.get());
        ASSERT_NE(flash, nullptr) << k.name;
        board.InsertChip("SPI", std::move(model), "");
        board.SetSupply(4, k.mv);
        board.SetSwitch(24, sim::SwitchKind::Gnd, true);
        board.SetSwitch(28, sim::SwitchKind::Vcc, true);
        const sim::SerialWiring wiring{21, 26, {25, 22, 23, 27}};
        flash->Select(board, wiring);
        flash->Clock(board, 0x9F, 1);
        std::vector<std::uint8_t> id;
        for (int i = 0; i < 3; ++i) id.push_back(flash->Clock(board, 0xFF, 1));
        flash->Deselect(board);
        EXPECT_EQ(id, k.id) << k.name;
    }
}

}  // namespace
}  // namespace fennick::test
