// Memory cards in serial command mode: the region header, the refusal while
// the byte layer is missing, and the command layer over a card emulated
// behind the byte layer (frames, tokens, one block written and read back,
// time-outs).
#include "algo/nand/memory_card_spi.h"

#include <gmock/gmock.h>

#include <deque>
#include <map>
#include <vector>

#include "buffer/device_buffer.h"
#include "engine/operations.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

std::vector<std::uint8_t> Header(int count, std::uint32_t start, std::uint32_t length) {
    std::vector<std::uint8_t> h(512, 0);
    h[0] = 'F';
    h[16] = static_cast<std::uint8_t>(count);
    for (int j = 0; j < count && 24 + 12 * j + 8 <= 512; ++j)
        for (int k = 0; k < 4; ++k) {
            h[24 + 12 * j + k] = static_cast<std::uint8_t>((start + j * 8) >> (8 * k));
            h[28 + 12 * j + k] = static_cast<std::uint8_t>(length >> (8 * k));
        }
    return h;
}

TEST(RegionHeader, DecodesAndRefusesOversizeTables) {
    RegionTable498 t;
    ASSERT_TRUE(DecodeRegionHeader498(Header(2, 0x100, 1000), t));
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.start[1], 0x108u);
    EXPECT_EQ(t.length[0], 1000u);
    EXPECT_TRUE(DecodeRegionHeader498(Header(0, 0, 0), t));
    EXPECT_EQ(t.count, 0);
    EXPECT_FALSE(DecodeRegionHeader498(Header(21, 0, 512), t)) << "21 regions do not fit the table";
    EXPECT_EQ(t.count, 0);
    EXPECT_FALSE(DecodeRegionHeader498(std::vector<std::uint8_t>(10, 0), t));
}

// A card in SPI mode, byte by byte: idle after CMD0, ready after CMD1, one
// block read (CMD17) or written (CMD24) at a time.
class FakeCard {
public:
    bool silent = false;  // answers nothing (no card)
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;
    std::vector<std::uint8_t> commands;

    void Out(std::uint8_t b) {
        if (writing_ > 0) {
            if (writing_ > 2) data_.push_back(b);  // then the two check bytes
            if (--writing_ == 0) {
                blocks[address_] = data_;
                out_ = {0x05, 0x00, 0xFF};
            }
            return;
        }
        if (awaitToken_) {
            if (b == 0xFE) {
                awaitToken_ = false;
                writing_ = 514;
                data_.clear();
            }
            return;
        }
        frame_.push_back(b);
        if (frame_.size() == 1 && b == 0xFF) frame_.clear();
        if (frame_.size() == 7) {
            Execute();
            frame_.clear();
        }
    }
    std::uint8_t In() {
        if (silent || out_.empty()) return 0xFF;
        const std::uint8_t v = out_.front();
        out_.pop_front();
        return v;
    }

private:
    void Execute() {
        const std::uint8_t cmd = frame_[0];
        address_ = (std::uint32_t{frame_[1]} << 24) | (std::uint32_t{frame_[2]} << 16) |
                   (std::uint32_t{frame_[3]} << 8) | frame_[4];
        commands.push_back(cmd);
        switch (cmd) {
            case 0x40:
                out_ = {0x01};
                break;
            case 0x41:
            case 0x4A:
                out_ = {0x00, 0x11, 0x22, 0x33};
                break;
            case 0x51: {
                out_ = {0x00, 0xFF, 0xFE};
                const auto it = blocks.find(address_);
                for (int k = 0; k < 512; ++k) out_.push_back(it == blocks.end() ? 0xFF : it->second[k]);
                out_.push_back(0);
                out_.push_back(0);
                break;
            }
            case 0x58:
                out_ = {0x00};
                awaitToken_ = true;
                break;
            default:
                out_ = {0x04};
        }
    }
    std::vector<std::uint8_t> frame_, data_;
    std::deque<std::uint8_t> out_;
    std::uint32_t address_ = 0;
    bool awaitToken_ = false;
    int writing_ = 0;
};

class MemoryCard : public FamilyBench {
protected:
    void SetUp() override {
        FamilyBench::SetUp();
        const DeviceEntry* dev = FindDevice("MMC-SPI-REGIONS");
        ASSERT_NE(dev, nullptr);
        ASSERT_TRUE(Use(*dev, 0)) << ui.LogText();
    }
    void TearDown() override {
        CardByteLayer498() = {};
        FamilyBench::TearDown();
    }
    void Attach(FakeCard& card) {
        CardByteLayer498() = {[&card](std::uint8_t b) { card.Out(b); }, [&card] { return card.In(); },
                              [](bool) {}};
    }
    void PutHeader(const std::vector<std::uint8_t>& h, std::uint8_t fill) {
        for (std::uint32_t a = 0; a < 4096; ++a) SetBufByte(a, a < h.size() ? h[a] : static_cast<std::uint8_t>(fill + a));
        SetBufPage(0);
    }
};

TEST_F(MemoryCard, WithoutTheByteLayerNothingRuns) {
    EXPECT_EQ(Run(kCmdRead), 0);
    EXPECT_TRUE(ui.LogHas("not available")) << ui.LogText();
}

// The header block and one region of 512 bytes at block 0x40: program
// writes both, a read into a cleared buffer brings them back, and the card's
// commands come in the order of the card's initialisation.
TEST_F(MemoryCard, ProgramAndReadBackOneRegion) {
    FakeCard card;
    Attach(card);
    PutHeader(Header(1, 0x40, 512), 7);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(card.blocks.size(), 2u);
    EXPECT_EQ(card.blocks[0x1D600200][16], 1);
    EXPECT_EQ(card.blocks[0x40 * 512][0], static_cast<std::uint8_t>(7 + 512));
    EXPECT_EQ(card.commands.front(), 0x40);
    EXPECT_THAT(std::vector<std::uint8_t>(card.commands.begin(), card.commands.begin() + 2),
                ::testing::ElementsAre(0x40, 0x41));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    card.blocks[0x40 * 512][5] ^= 1;
    EXPECT_EQ(Run(kCmdVerify), -1);
}

TEST_F(MemoryCard, TimeOutsAndOversizeHeadersFail) {
    FakeCard card;
    Attach(card);
    card.silent = true;
    PutHeader(Header(1, 0x40, 512), 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("no answer 01h to command 40h")) << ui.LogText();
    card.silent = false;
    PutHeader(Header(21, 0x40, 512), 0);
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(ui.LogHas("at most 20 are supported")) << ui.LogText();
    EXPECT_EQ(Run(kCmdErase), 0) << "the card has no erase in this mode";
}

}  // namespace
}  // namespace fennick::test
