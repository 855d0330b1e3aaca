#include "sim/chips/spi_nor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "sim/board.h"
#include "sim/chips/s25fls_flash.h"

namespace fennick::sim {
namespace {

// The generic SPI NOR model clocked a byte at a time, as the serial logic
// configurations clock it: an 8-pin part at the bottom of the socket.
class SpiNorModel : public ::testing::Test {
protected:
    void SetUp() override {
        row.size = 1u << 20;
        row.jedec = {0xEF, 0x40, 0x14};
        row.statusRegs = 2;
        Insert();
    }
    void Insert() {
        auto chip = std::make_unique<SpiNorFlash>(row);
        flash = chip.get();
        board.InsertChip("SPI", std::move(chip), "");
        board.SetSupply(4, 3300);
        board.SetSwitch(24, SwitchKind::Gnd, true);
        board.SetSwitch(28, SwitchKind::Vcc, true);
    }
    std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> out, int readBytes = 0, int lines = 1) {
        flash->Select(board, wiring);
        for (auto b : out) flash->Clock(board, b, lines);
        std::vector<std::uint8_t> in;
        for (int i = 0; i < readBytes; ++i) in.push_back(flash->Clock(board, 0xFF, lines));
        flash->Deselect(board);
        return in;
    }
    std::uint8_t Status() { return Frame({0x05}, 1)[0]; }
    void WaitReady() {
        for (int i = 0; i < 10000 && (Status() & 1); ++i) clock.Advance(100);
    }
    void Program(std::uint32_t a, std::vector<std::uint8_t> data) {
        Frame({0x06});
        std::vector<std::uint8_t> f{0x02, static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
                                    static_cast<std::uint8_t>(a)};
        f.insert(f.end(), data.begin(), data.end());
        Frame(f);
        WaitReady();
    }

    SpiNorRow row;
    SpiNorFlash* flash = nullptr;
    SerialWiring wiring{21, 26, {25, 22, 23, 27}};
    VirtualClock clock;
    Trace trace;
    Faults faults;
    Board board{clock, trace, faults};
};

TEST_F(SpiNorModel, ProgrammingClearsBitsOnlyAndWrapsInsideThePage) {
    Program(0x1FE, {0xF0, 0x0F, 0x55});
    EXPECT_EQ(flash->Array()[0x1FE], 0xF0);
    EXPECT_EQ(flash->Array()[0x1FF], 0x0F);
    EXPECT_EQ(flash->Array()[0x100], 0x55) << "the third byte wraps to the page start";
    EXPECT_EQ(flash->Array()[0x200], 0xFF);
    Program(0x1FE, {0x0F});
    EXPECT_EQ(flash->Array()[0x1FE], 0x00) << "1 -> 0 only";
    // Without write enable nothing happens.
    Frame({0x02, 0, 0, 0, 0x00});
    EXPECT_EQ(flash->Array()[0], 0xFF);
}

TEST_F(SpiNorModel, BusyTakesVirtualTimeAndOnlyTheStatusAnswers) {
    Frame({0x06});
    Frame({0x20, 0, 0x10, 0});  // 4 KB erase: 45 ms
    EXPECT_EQ(Status() & 1, 1);
    EXPECT_EQ(Frame({0x9F}, 3), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF})) << "ignored while busy";
    clock.Advance(44000);
    EXPECT_EQ(Status() & 1, 1);
    clock.Advance(2000);
    EXPECT_EQ(Status() & 1, 0);
    EXPECT_EQ(Frame({0x9F}, 3), (std::vector<std::uint8_t>{0xEF, 0x40, 0x14}));
}

TEST_F(SpiNorModel, ProtectionBitsAndTheirComplement) {
    struct Case {
        std::uint8_t sr1, sr2;
        std::uint32_t addr;
        bool programmed;
    };
    // 1 MB: BP=1 protects the top 1/64 (16 KB); TB the bottom; SEC 4 KB; CMP inverts.
    const Case cases[] = {
        {0x04, 0x00, 0xFC000, false}, {0x04, 0x00, 0xFB000, true},  {0x24, 0x00, 0x00000, false},
        {0x44, 0x00, 0xFF000, false}, {0x44, 0x00, 0xFE000, true},  {0x04, 0x40, 0xFB000, false},
        {0x04, 0x40, 0xFC000, true},  {0x1C, 0x00, 0x00000, false},
    };
    for (const auto& c : cases) {
        Insert();
        flash->SetStatus(0, c.sr1);
        flash->SetStatus(1, c.sr2);
        Program(c.addr, {0x00});
        EXPECT_EQ(flash->Array()[c.addr] == 0x00, c.programmed) << std::hex << int(c.sr1) << " " << c.addr;
    }
}

TEST_F(SpiNorModel, QuadNeedsTheEnableBitAndTheRightWidth) {
    flash->Array()[0] = 0x5A;
    EXPECT_EQ(Frame({0x6B, 0, 0, 0, 0xFF}, 1, 4)[0], 0xFF) << "0x6B is not taken without QE";
    flash->SetStatus(1, 0x02);
    flash->Select(board, wiring);
    for (std::uint8_t b : {0x6B, 0, 0, 0}) flash->Clock(board, b, 1);
    for (int i = 0; i < 4; ++i) flash->Clock(board, 0xFF, 4);  // eight dummy clocks
    EXPECT_EQ(flash->Clock(board, 0xFF, 4), 0x5A);
    flash->Deselect(board);
    const int before = flash->Confusions();
    flash->Select(board, wiring);
    for (std::uint8_t b : {0x6B, 0, 0, 0}) flash->Clock(board, b, 1);
    flash->Clock(board, 0xFF, 1);
    EXPECT_EQ(flash->Clock(board, 0xFF, 1), 0xFF) << "data at the wrong width";
    flash->Deselect(board);
    EXPECT_GT(flash->Confusions(), before);
}

TEST_F(SpiNorModel, SecurityRegistersLockForEver) {
    Frame({0x06});
    Frame({0x42, 0x00, 0x20, 0x10, 0xA5});  // register 2, byte 0x10
    WaitReady();
    EXPECT_EQ(flash->Security(1)[0x10], 0xA5);
    EXPECT_EQ(Frame({0x48, 0x00, 0x20, 0x10, 0x00}, 1)[0], 0xA5);
    Frame({0x06});
    Frame({0x01, 0x00, 0x10});  // LB2
    WaitReady();
    Frame({0x06});
    Frame({0x01, 0x00, 0x00});
    WaitReady();
    EXPECT_EQ(flash->Status(1) & 0x10, 0x10) << "a lock bit cannot be cleared";
    Frame({0x06});
    Frame({0x44, 0x00, 0x20, 0x00});
    WaitReady();
    EXPECT_EQ(flash->Security(1)[0x10], 0xA5) << "a locked register is not erased";
}

TEST_F(SpiNorModel, AnswersOnlyOnItsPinsAndWhenPowered) {
    SerialWiring other = wiring;
    other.cs = 20;
    flash->Select(board, other);
    flash->Clock(board, 0x9F, 1);
    EXPECT_EQ(flash->Clock(board, 0xFF, 1), 0xFF);
    flash->Deselect(board);
    board.SetSupply(4, 2000);
    EXPECT_EQ(Frame({0x9F}, 1)[0], 0xFF) << "below its supply range";
    board.SetSupply(4, 5000);
    EXPECT_THAT(board.Sock().damage, ::testing::Not(::testing::IsEmpty()));
}

// The engine hands runs of bytes over in one call where the chip allows it:
// they must be what clocking byte by byte gives, and refused wherever a byte
// could differ.
TEST_F(SpiNorModel, BytesTakenAtOnceAreTheBytesClockedOneByOne) {
    const std::uint32_t last = row.size - 2;  // a read that wraps past the end
    flash->Array()[last] = 0x12;
    flash->Array()[0] = 0x00;
    flash->Array()[1] = 0x34;
    faults.stuckBitAddr = 0;
    faults.stuckBitMask = 0x80;
    auto readAt = [&](bool atOnce) {
        flash->Select(board, wiring);
        for (std::uint8_t b :
             {std::uint8_t{0x03}, std::uint8_t(last >> 16), std::uint8_t(last >> 8), std::uint8_t(last)})
            flash->Clock(board, b, 1);
        std::vector<std::uint8_t> in;
        if (atOnce) {
            EXPECT_EQ(flash->ClockOut(board, 1, 5, in), 5u);
        } else {
            for (int i = 0; i < 5; ++i) in.push_back(flash->Clock(board, 0xFF, 1));
        }
        flash->Deselect(board);
        return in;
    };
    EXPECT_EQ(readAt(true), readAt(false));
    EXPECT_EQ(readAt(true), (std::vector<std::uint8_t>{0x12, 0xFF, 0x80, 0x34, 0xFF}))
        << "wraps to 0, where the stuck bit shows";

    // Page data at once, every second byte of the command stream.
    Frame({0x06});
    flash->Select(board, wiring);
    for (std::uint8_t b : {0x02, 0x00, 0x02, 0x00}) flash->Clock(board, b, 1);
    const std::vector<std::uint8_t> pairs{0xA5, 119, 0x5A, 119, 0x00, 119};
    EXPECT_EQ(flash->ClockIn(board, 1, pairs, 2), 3u);
    flash->Deselect(board);
    WaitReady();
    EXPECT_EQ(std::vector<std::uint8_t>(flash->Array().begin() + 0x200, flash->Array().begin() + 0x204),
              (std::vector<std::uint8_t>{0xA5, 0x5A, 0x00, 0xFF}));

    // Refused: a status read, a width the frame does not have, no supply.
    std::vector<std::uint8_t> in;
    flash->Select(board, wiring);
    flash->Clock(board, 0x05, 1);
    EXPECT_EQ(flash->ClockOut(board, 1, 4, in), 0u);
    flash->Deselect(board);
    flash->Select(board, wiring);
    for (std::uint8_t b : {0x03, 0x00, 0x00, 0x00}) flash->Clock(board, b, 1);
    EXPECT_EQ(flash->ClockOut(board, 4, 4, in), 0u);
    board.SetSupply(4, 0);
    EXPECT_EQ(flash->ClockOut(board, 1, 4, in), 0u);
    EXPECT_TRUE(in.empty());
}

TEST_F(SpiNorModel, TheStatusIsPromisedSteadyExactlyUntilTheChipIsReady) {
    flash->Select(board, wiring);
    flash->Clock(board, 0x05, 1);
    EXPECT_EQ(flash->SteadyUntil(board), 0u) << "ready: no promise";
    flash->Deselect(board);
    Frame({0x06});
    Frame({0x20, 0, 0x10, 0});
    flash->Select(board, wiring);
    flash->Clock(board, 0x05, 1);
    const std::uint64_t until = flash->SteadyUntil(board);
    ASSERT_GT(until, clock.NowUs());
    clock.Advance(until - 1 - clock.NowUs());
    EXPECT_EQ(flash->Clock(board, 0xFF, 1) & 1, 1);
    clock.Advance(1);
    EXPECT_EQ(flash->Clock(board, 0xFF, 1) & 1, 0) << "ready at the promised time";
    flash->Deselect(board);
    flash->Select(board, wiring);
    flash->Clock(board, 0x9F, 1);
    EXPECT_EQ(flash->SteadyUntil(board), 0u) << "only status reads";
    flash->Deselect(board);
}

// A maker's extension: a security register read with 0x2B (also while busy)
// and a lock-down command 0x2F that protects the whole array once written.
class LockDown : public SpiNorExtension {
public:
    std::optional<SpiNorCmd> Command(SpiNorFlash&, std::uint8_t cmd) override {
        if (cmd == 0x2B) return SpiNorCmd{0, 0, SpiNorCmd::Data::Out, 0, true};
        if (cmd == 0x2F) return SpiNorCmd{};
        return std::nullopt;
    }
    std::uint8_t Output(SpiNorFlash&, SocketPins&, std::uint8_t, std::uint32_t, std::uint32_t) override {
        return locked ? 0x02 : 0x00;
    }
    void Execute(SpiNorFlash& chip, SocketPins&, std::uint8_t cmd, std::uint32_t,
                 std::span<const std::uint8_t>) override {
        if (cmd == 0x2F && chip.WriteEnabled()) locked = true;
        chip.SetWriteEnabled(false);
    }
    bool Protected(const SpiNorFlash&, std::uint32_t, std::uint32_t) const override { return locked; }
    bool locked = false;
};

TEST_F(SpiNorModel, AnExtensionTakesItsCommandsAndProtects) {
    row.extension = [] { return std::unique_ptr<SpiNorExtension>(std::make_unique<LockDown>()); };
    Insert();
    EXPECT_EQ(Frame({0x2B}, 1)[0], 0x00);
    Frame({0x2F});
    EXPECT_EQ(Frame({0x2B}, 1)[0], 0x00) << "no lock without write enable";
    Program(0x10, {0x00});
    EXPECT_EQ(flash->Array()[0x10], 0x00);
    Frame({0x06});
    Frame({0x20, 0, 0, 0});  // erase, busy for a while
    EXPECT_EQ(Frame({0x2B}, 1)[0], 0x00) << "read while busy";
    WaitReady();
    Frame({0x06});
    Frame({0x2F});
    EXPECT_EQ(Frame({0x2B}, 1)[0], 0x02);
    Program(0x20, {0x00});
    EXPECT_EQ(flash->Array()[0x20], 0xFF) << "locked down";
    EXPECT_EQ(Frame({0x9F}, 3)[0], 0xEF) << "the generic commands stay";
}

// The S25FL-S block-protect bits count from the bottom with TBPROT (CR1 bit 5)
// and from the top without, beside the per-sector protection bits.
TEST_F(SpiNorModel, S25FLSBlockProtectionFollowsTbprot) {
    auto chip = MakeChipModel("S25FL128S");
    ASSERT_NE(chip, nullptr);
    flash = dynamic_cast<SpiNorFlash*>(chip.get());
    ASSERT_NE(flash, nullptr);
    board.InsertChip("SPI", std::move(chip), "");
    board.SetSupply(4, 3300);
    board.SetSwitch(24, SwitchKind::Gnd, true);
    board.SetSwitch(28, SwitchKind::Vcc, true);
    const std::uint32_t top = (16u << 20) - 0x1000, bottom = 0x1000;
    for (const std::uint8_t cr1 : {std::uint8_t{0x00}, std::uint8_t{0x20}}) {
        SCOPED_TRACE(int(cr1));
        Frame({0x06});
        Frame({0x01, 0x04, cr1});  // BP0: the 64th of the array at one end
        WaitReady();
        ASSERT_EQ(S25FLSConfig(*flash), cr1);
        Frame({0x06});
        Frame({0x02, static_cast<std::uint8_t>(top >> 16), static_cast<std::uint8_t>(top >> 8), 0x00, 0x11});
        WaitReady();
        Frame({0x06});
        Frame({0x02, 0x00, static_cast<std::uint8_t>(bottom >> 8), 0x00, 0x22});
        WaitReady();
        EXPECT_EQ(flash->Array()[top], cr1 ? 0x11 : 0xFF);
        EXPECT_EQ(flash->Array()[bottom], cr1 ? 0xFF : 0x22);
        std::fill(flash->Array().begin(), flash->Array().end(), 0xFF);
        if (cr1 == 0) {
            Frame({0x06});
            Frame({0x01, 0x00, 0x00});
            WaitReady();
        }
    }
}

}  // namespace
}  // namespace fennick::sim
