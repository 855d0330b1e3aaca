#include <gmock/gmock.h>

#include "platform/file_io.h"
#include "sim/chip_image.h"
#include "eprom_pins.h"
#include "sim_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

// The eight-socket model with a 27C256 in every socket, driven pin by pin
// through the parallel-port driver; the socket select decides which chips
// the pins reach.
class GangSockets : public SimBench, public Eprom27C256Pins {
protected:

    void SetUp() override {
        SimBench::SetUp();
        sim::LptProgrammerSetup s;
        s.model = 3;
        s.makerTag = Maker().makerTag;
        auto io = std::make_unique<sim::SimPortIo>(s, port->Clock());
        sim = io.get();
        sim->SetImageFolder(dir.path());
        sim->SelectDevice("M27C256");
        InstallPortIo(std::move(io));
        CurDev.DownNo = 4;
        LptPortIdx = 1;
        LptBase = 0x378;
        ASSERT_EQ(Connect(3, kConnectStartup), 1) << ui.LogText();
        HwFunc.SetLevel(4, 50);
        HwFunc.GndPin(S(14), 1);
        HwFunc.VccPin(S(28), 1);
    }
    sim::Board& Board() { return sim->Programmer().board(); }
    std::uint8_t Cell(int socket, int a) { return Board().Sock(socket).chip->Array()[static_cast<std::size_t>(a)]; }
    int Read(int a) {
        Address(a);
        for (int d : kData) HwFunc.SetPin(S(d), 2);
        HwFunc.SetPin(S(22), 0);
        HwFunc.SetPin(S(20), 0);
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= HwFunc.RdPin(S(kData[i])) << i;
        HwFunc.SetPin(S(20), 1);
        HwFunc.SetPin(S(22), 1);
        return v;
    }
    void Program(int a, int value) {
        PulseProgram(a, value);
    }

    TempDir dir;
    sim::SimPortIo* sim = nullptr;
};

TEST_F(GangSockets, ProgrammingReachesOnlyTheSelectedSocket) {
    ASSERT_EQ(Board().SocketCount(), 8);
    HwFunc.SelSocket(0xFF & ~(1 << 3));
    Program(0x0100, 0x3C);
    EXPECT_EQ(Read(0x0100), 0x3C);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(Cell(n, 0x0100), n == 3 ? 0x3C : 0xFF) << "socket " << n;
    HwFunc.SelSocket(0xFF & ~1);
    EXPECT_EQ(Read(0x0100), 0xFF) << "socket 0 is still blank";
    EXPECT_THAT(Board().Sock(3).damage, ::testing::IsEmpty());
    EXPECT_THAT(sim->Programmer().trace().Errors(), ::testing::IsEmpty());

    // Each socket keeps its own image.
    Board().SaveChip();
    const auto first = ReadWholeFile(sim::ChipImageFile(dir.path(), "M27C256", 0), 1 << 20);
    const auto fourth = ReadWholeFile(dir.path() + "/M27C256.3.bin", 1 << 20);
    ASSERT_TRUE(first && fourth);
    EXPECT_EQ((*first)[0x100], 0xFF);
    EXPECT_EQ((*fourth)[0x100], 0x3C);
    sim->SelectDevice("M27C256");
    EXPECT_EQ(Cell(3, 0x0100), 0x3C) << "the chip comes back from its image";
    EXPECT_EQ(Cell(0, 0x0100), 0xFF);
}

TEST_F(GangSockets, TheSelectIsActiveLow) {
    struct Case {
        int mask;
        unsigned reached;  // bit n: socket n programmed
    };
    const Case cases[] = {{0x00, 0xFF}, {0xFF, 0x00}, {0xFF & ~0x81, 0x81}, {0xFF & ~(1 << 6), 1u << 6}};
    int a = 0x200;
    for (const Case& c : cases) {
        HwFunc.SelSocket(c.mask);
        Program(a, 0x00);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(Cell(n, a), (c.reached >> n) & 1 ? 0x00 : 0xFF) << "mask " << c.mask << " socket " << n;
        ++a;
    }
    HwFunc.Reset();
    EXPECT_EQ(Board().SelectedSockets(), 0xFFu) << "reset selects all sockets";
}

}  // namespace
}  // namespace fennick::test
