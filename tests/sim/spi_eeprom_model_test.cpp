#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "sim/board.h"
#include "sim/chip_model.h"
#include "sim/chips/spi_nor.h"

namespace fennick::sim {
namespace {

// The SPI EEPROM and FRAM models clocked a byte at a time.
class SpiEepromModel : public ::testing::Test {
protected:
    void Insert(const char* name, int mv) {
        auto model = MakeChipModel(name);
        chip = dynamic_cast<SpiNorFlash*>(model.get());
        ASSERT_NE(chip, nullptr) << name;
        board.InsertChip("SPI", std::move(model), "");
        board.SetSupply(4, mv);
        board.SetSwitch(24, SwitchKind::Gnd, true);
        board.SetSwitch(28, SwitchKind::Vcc, true);
    }
    std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> out, int readBytes = 0) {
        chip->Select(board, wiring);
        for (auto b : out) chip->Clock(board, b, 1);
        std::vector<std::uint8_t> in;
        for (int i = 0; i < readBytes; ++i) in.push_back(chip->Clock(board, 0xFF, 1));
        chip->Deselect(board);
        return in;
    }
    void Written(std::vector<std::uint8_t> frame) {
        Frame({0x06});
        Frame(std::move(frame));
        for (int i = 0; i < 1000 && (Frame({0x05}, 1)[0] & 1); ++i) clock.Advance(100);
    }

    SpiNorFlash* chip = nullptr;
    SerialWiring wiring{21, 26, {25, 22, 23, 27}};
    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

TEST_F(SpiEepromModel, CellsAreOverwrittenInsideThePageAndBit8RidesInTheInstruction) {
    Insert("M95040-W", 5000);
    Written({0x02, 0xFE, 0x00, 0x11, 0x22});
    EXPECT_EQ(chip->Array()[0xFE], 0x00) << "no erase needed";
    EXPECT_EQ(chip->Array()[0xF0], 0x22) << "wraps to the start of the 16-byte page";
    Written({0x0A, 0x05, 0xA5});
    EXPECT_EQ(chip->Array()[0x105], 0xA5);
    EXPECT_EQ(Frame({0x0B, 0x05}, 1)[0], 0xA5);
    EXPECT_EQ(Frame({0x03, 0xFF}, 2), (std::vector<std::uint8_t>{0x11, 0xFF})) << "the read runs on into bit 8";
    EXPECT_EQ(Frame({0x05}, 1)[0], 0xF0) << "bits 7-4 read as ones";
}

TEST_F(SpiEepromModel, AProtectedBlockRefusesToProgram) {
    Insert("CAT25C256", 3300);
    Written({0x01, 0x08});  // BP1:BP0 = 10, the upper half
    Written({0x02, 0x40, 0x00, 0x12});
    Written({0x02, 0x3F, 0xFF, 0x34});
    EXPECT_EQ(chip->Array()[0x4000], 0xFF);
    EXPECT_EQ(chip->Array()[0x3FFF], 0x34);
    Frame({0x02, 0x00, 0x00, 0x56});  // no write enable
    EXPECT_EQ(chip->Array()[0], 0xFF);
    Written({0x01, 0x00});
    Written({0x02, 0x40, 0x00, 0x12});
    EXPECT_EQ(chip->Array()[0x4000], 0x12);
}

TEST_F(SpiEepromModel, FramWritesAtOnceAcrossPagesAndAnswersItsId) {
    Insert("MB85RS4MT", 3300);
    Frame({0x06});
    Frame({0x02, 0x00, 0x01, 0xFF, 0x01, 0x02});
    EXPECT_EQ(Frame({0x05}, 1)[0] & 1, 0) << "never busy";
    EXPECT_EQ(chip->Array()[0x1FF], 0x01);
    EXPECT_EQ(chip->Array()[0x200], 0x02);
    EXPECT_EQ(Frame({0x9F}, 4), (std::vector<std::uint8_t>{0x04, 0x7F, 0x49, 0x03}));
}

TEST_F(SpiEepromModel, TheIdentificationPageLocks) {
    Insert("M95M02-DR", 5000);
    Written({0x82, 0, 0, 0, 0xAB});
    EXPECT_EQ(Frame({0x83, 0, 0, 0}, 1)[0], 0xAB);
    EXPECT_EQ(Frame({0x83, 0, 0x04, 0}, 1)[0], 0x00);
    Written({0x82, 0, 0x04, 0, 0xFF});
    EXPECT_EQ(Frame({0x83, 0, 0x04, 0}, 1)[0], 0x01);
    Written({0x82, 0, 0, 0, 0x00});
    EXPECT_EQ(Frame({0x83, 0, 0, 0}, 1)[0], 0xAB) << "locked";
}

// The one-byte part: the lock sits at A8, in the instruction; a lock framed
// with the longer parts' address 0x400 reaches the page's byte 0 instead.
TEST_F(SpiEepromModel, TheOneBytePartLocksItsPageThroughA8) {
    Insert("M95040-DF", 5000);
    Written({0x82, 0x00, 0x11, 0x22});
    Written({0x82, 0x00, 0xFF});  // 0x400 cut to one byte
    EXPECT_EQ(Frame({0x83, 0x00}, 2), (std::vector<std::uint8_t>{0xFF, 0x22})) << "byte 0 overwritten";
    EXPECT_EQ(Frame({0x8B, 0x00}, 1)[0], 0x00) << "not locked";
    EXPECT_EQ(chip->Array()[0x100], 0xFF) << "the array is another place";

    Written({0x8A, 0x00, 0xFD});
    EXPECT_EQ(Frame({0x8B, 0x00}, 1)[0], 0x00) << "a data byte without bit 1 locks nothing";
    Frame({0x06});
    Frame({0x8A, 0x00, 0x02});
    EXPECT_EQ(Frame({0x05}, 1)[0] & 1, 1) << "the lock is a write cycle";
    for (int i = 0; i < 1000 && (Frame({0x05}, 1)[0] & 1); ++i) clock.Advance(100);
    EXPECT_EQ(Frame({0x8B, 0x00}, 1)[0], 0x01);
    Frame({0x06});
    Frame({0x82, 0x00, 0x33});
    EXPECT_EQ(Frame({0x05}, 1)[0] & 0x03, 0) << "a locked page starts no write";
    EXPECT_EQ(Frame({0x83, 0x00}, 1)[0], 0xFF);
}

}  // namespace
}  // namespace fennick::sim
