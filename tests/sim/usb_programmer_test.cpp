#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/stand_in.h"
#include "sim/sim_usb_port.h"
#include "sim/usb_tables.h"

namespace fennick::sim {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(UsbTables, EveryPinHasOneSwitchOfEachKindAndNoOutputServesTwoPins) {
    for (const UsbGeneration* g : {&Generation2(), &Generation3()}) {
        std::set<std::pair<int, int>> vpp, gnd, vcc;
        for (int i = 0; i < 48; ++i) {
            EXPECT_TRUE(vpp.insert({g->vpp[i].latch, g->vpp[i].mask}).second) << g->generation << " vpp " << i + 1;
            EXPECT_TRUE(gnd.insert({g->gnd[i].latch, g->gnd[i].index}).second) << g->generation << " gnd " << i + 1;
            const auto v = g->vccIsMask ? std::pair{g->vccBit[i].latch, g->vccBit[i].mask}
                                        : std::pair{g->vccOutput[i].latch, g->vccOutput[i].index};
            EXPECT_TRUE(vcc.insert(v).second) << g->generation << " vcc " << i + 1;
        }
    }
}

// Talks to one simulated programmer in raw bytes, as the hardware would be talked to.
class Wire : public ::testing::Test {
protected:
    void Start(int model, const std::string& rev = "1.0A") {
        UsbProgrammerSetup s;
        s.model = model;
        s.vendor = 0x1234;
        s.hwRev = rev;
        prog = &port.Plug(s);
        Open();
        if (model == 4) {
            LoadFirmware(3030);
            Open();
        }  // model 4 does not boot its own
    }
    void LoadFirmware(int item) {
        std::uint8_t hold = 1, release = 0;
        ASSERT_TRUE(dev->Control(0x40, 0xA0, 0xE600, 0, std::span(&hold, 1), 100).ok());
        auto fw = MakeStandIn(item, "firmware", 8192);
        ASSERT_TRUE(dev->Control(0x40, 0xA0, 0, 0, fw, 100).ok());
        ASSERT_TRUE(dev->Control(0x40, 0xA0, 0xE600, 0, std::span(&release, 1), 100).ok());
    }
    // Opens the programmer started last.
    void Open() {
        dev = port.Open(prog->Info(), nullptr);
        ASSERT_TRUE(dev);
    }
    void Send(std::initializer_list<std::pair<int, int>> pairs) {
        std::vector<std::uint8_t> bytes;
        for (auto [c, v] : pairs) {
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        ASSERT_TRUE(dev->BulkOut(0x02, bytes, 100).ok());
    }
    void DacWord(std::uint16_t w) {
        Send({{16, 0x0C}});
        for (int b = 15; b >= 0; --b) {
            const int d = 0x0C | (((w >> b) & 1) << 1);
            Send({{16, d}, {16, d | 1}, {16, d}});
        }
        Send({{16, 0x04}});
    }
    void Mode(int value) { ASSERT_TRUE(dev->Control(0x20, 0xB5, static_cast<std::uint16_t>(value), 0, {}, 100).ok()); }
    std::uint8_t Status() {
        Mode(5);
        std::vector<std::uint8_t> b(4 * 512);
        EXPECT_TRUE(dev->BulkIn(0x88, b, 100).ok());
        return b[2 * 512];
    }
    void LoadLogic(int item, bool gen3) {
        auto image = MakeStandIn(item, "test logic", 100);
        std::vector<std::uint8_t> stream;
        if (gen3) {
            for (std::size_t i = 0; i + 1 < image.size(); i += 2) {
                unsigned w = image[i] | (image[i + 1] << 8), r = 0;
                for (int k = 0; k < 16; ++k)
                    if (w & (1u << k)) r |= 1u << (15 - k);
                stream.push_back(static_cast<std::uint8_t>(r));
                stream.push_back(static_cast<std::uint8_t>(r >> 8));
            }
        } else {
            for (auto byte : image)
                for (int j = 0; j < 8; ++j) {
                    stream.push_back((byte >> j) & 1);
                    stream.push_back(0);
                }
        }
        Mode(1);
        ASSERT_TRUE(dev->BulkOut(0x02, stream, 100).ok());
    }

    SimUsbPort port;
    UsbProgrammer* prog = nullptr;
    std::unique_ptr<UsbDevice> dev;
};

TEST_F(Wire, SwitchLatchesReachTheirPins) {
    Start(8);
    Send({{72, 0x10}, {80, 0x80}, {33, 2 | 8}, {52, 15}});
    const Board& b = prog->board();
    EXPECT_TRUE(b.Pin(1).vpp);
    EXPECT_TRUE(b.Pin(9).vcc);
    EXPECT_TRUE(b.Pin(48).gnd);
    EXPECT_TRUE(b.Led(1));
    Send({{72, 0}, {33, 2}});
    EXPECT_FALSE(b.Pin(1).vpp);
    EXPECT_FALSE(b.Pin(48).gnd);

    Start(4);
    Send({{39, 0x80}, {44, 5 | 8}, {32, 1 | 8}, {51, 5 | 8}, {52, 0xFE}});
    const Board& b4 = prog->board();
    EXPECT_TRUE(b4.Pin(2).vpp);
    EXPECT_TRUE(b4.Pin(1).vcc);
    EXPECT_TRUE(b4.Pin(1).gnd);
    EXPECT_TRUE(b4.Pin(25).vccRelay);
    EXPECT_TRUE(b4.Led(0));
    EXPECT_THAT(prog->trace().Errors(), IsEmpty()) << "VCC and ground together are harmless at 0 V";
    DacWord(0x3000 | (200 << 2));  // channel 3 (VCC of odd pins), 5.0 V
    DacWord(0x8008);
    EXPECT_EQ(b4.SupplyMillivolts(3), 5000);
    EXPECT_THAT(prog->trace().Errors(), Contains(HasSubstr("short: pin 1")));
}

TEST_F(Wire, DacWordsSetTheSupplies) {
    Start(8);
    DacWord(0x47D0);  // channel 0, code 500: 5.0 V
    DacWord(0x3000 | (200 << 2));
    EXPECT_EQ(prog->board().SupplyMillivolts(0), 5000);
    EXPECT_EQ(prog->board().SupplyMillivolts(4), 5000);
    EXPECT_EQ(prog->board().SupplyMillivolts(5), 5000);
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
    // Bits clocked while the DACs are not enabled do not count.
    Send({{16, 0x08}, {16, 0x0A}, {16, 0x0B}, {16, 0x0A}});
    EXPECT_THAT(prog->trace().Errors(), Contains(HasSubstr("without enable")));
}

TEST_F(Wire, SecondGenerationDacWaitsForItsUpdateWordUnlessRevisionB) {
    Start(5);
    DacWord(0x2000 | (480 << 2));  // channel 1, 12.0 V
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 0);
    DacWord(0x8004);
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 12000);
    DacWord(0x0290);  // channel 0, code 164: 0.9 V + 4.1 V
    DacWord(0x8001);
    EXPECT_EQ(prog->board().SupplyMillivolts(0), 5000);

    port.At(0).PowerCycle();
    SimUsbPort other;
    UsbProgrammerSetup s;
    s.model = 5;
    s.vendor = 0x1234;
    s.hwRev = "1.0B";
    prog = &other.Plug(s);
    dev = other.Open(other.Enumerate(0x1234)[0], nullptr);
    DacWord(0x2000 | (480 << 2));
    EXPECT_EQ(prog->board().SupplyMillivolts(1), 12000);
}

TEST_F(Wire, TimedWaitsCostVirtualTimeByGeneration) {
    struct Case {
        int model;
        int timeBase;
        int high, low;
        std::uint64_t us;
    } cases[] = {{8, 47, 0, 0, 1}, {8, 47, 0x27, 0x0F, 10000}, {8, 235, 0x4E, 0x1F, 100000},
                 {4, 47, 0, 2, 2}, {4, 47, 0, 5, 3},           {4, 47, 0x27, 0x12, 10000}};
    for (const auto& c : cases) {
        Start(c.model);
        const auto t0 = port.Clock()->NowUs();
        Send({{25, c.timeBase}, {26, c.high}, {27, c.low}});
        EXPECT_EQ(port.Clock()->NowUs() - t0, c.us) << "model " << c.model;
    }
}

// A queued pin wait ends when the pin shows the level and costs its whole
// time only when the level never comes; the wait after it is a plain one.
TEST_F(Wire, PinWaitEndsAtTheLevelAndTimesOutOnlyWithout) {
    const auto timedOut = [&] {
        int n = 0;
        for (const auto& e : prog->trace().Events())
            if (e.kind == TraceKind::Register && e.text == "pin wait timed out") ++n;
        return n;
    };
    // The pin-level configuration and the 68HC705 loaders' own pin set.
    const struct {
        int model, logic;
    } runs[] = {{4, 3047}, {8, 4047}, {4, 3506}, {4, 3706}, {8, 4706}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.logic);
        const int model = run.model;
        Start(model);
        LoadLogic(run.logic, model >= 8);
        Mode(0);
        // Pin 3 undriven (reads high), pin 10 driven low; 10,000 us waits.
        Send({{1, 9 | 0x40}, {0, 9}, {25, 47}});
        auto t0 = port.Clock()->NowUs();
        Send({{7, 2 | 0x40 | 0x80}, {26, 0x27}, {27, 0x0F}, {27, 0x0F}, {7, 2}});
        EXPECT_LT(port.Clock()->NowUs() - t0, 10u) << "model " << model << ": the level was there";
        EXPECT_EQ(timedOut(), 0) << "model " << model;
        t0 = port.Clock()->NowUs();
        Send({{7, 9 | 0x40 | 0x80}, {26, 0x27}, {27, 0x0F}, {7, 9}});
        EXPECT_GE(port.Clock()->NowUs() - t0, 9990u) << "model " << model << ": the level never came";
        EXPECT_EQ(timedOut(), 1) << "model " << model;
        t0 = port.Clock()->NowUs();
        Send({{26, 0x27}, {27, 0x0F}});
        EXPECT_GE(port.Clock()->NowUs() - t0, 9990u) << "model " << model << ": a wait outside a pin wait";
        EXPECT_THAT(prog->trace().Errors(), IsEmpty()) << "model " << model;
    }
}

TEST_F(Wire, UnknownCommandsAreErrorsAndUnconfiguredRegistersAreNot) {
    Start(8);
    Send({{3, 0}, {15, 0}});
    EXPECT_THAT(prog->trace().Errors(), IsEmpty());
    Send({{99, 1}});
    EXPECT_THAT(prog->trace().Errors(), Contains(HasSubstr("unknown command 99")));
}

// The serial configurations give most of the registers 0 to 15 no meaning:
// they take them as the reset's clearing run and as nothing else.
TEST_F(Wire, SerialLogicsTakeTheLowRegistersOnlyAsTheResetClearsThem) {
    struct Row {
        int model, item;
        std::initializer_list<std::pair<int, int>> strays;  // each an error on its own
    };
    const Row rows[] = {
        {8, 4221, {{0, 0}, {6, 0}, {12, 0}, {15, 0}}},
        {8, 4533, {{0, 0}, {5, 0}, {11, 0}, {13, 0}}},
        {6, 3221, {{0, 0}, {3, 0}, {6, 0}, {15, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        Start(r.model);
        LoadLogic(r.item, r.model >= 8);
        Mode(0);
        ASSERT_EQ(prog->LogicNumber(), r.item % 1000);
        std::vector<std::uint8_t> run;
        for (int reg = 0; reg <= 15; ++reg) run.insert(run.end(), {0, static_cast<std::uint8_t>(reg)});
        ASSERT_TRUE(dev->BulkOut(0x02, run, 100).ok());
        ASSERT_TRUE(dev->BulkOut(0x02, run, 100).ok());  // a second reset
        EXPECT_THAT(prog->trace().Errors(), IsEmpty());
        std::size_t errors = 0;
        for (auto [c, v] : r.strays) {
            Send({{c, v}, {115, 0}});  // a lone write, then an ordinary command
            EXPECT_EQ(prog->trace().Errors().size(), ++errors) << "register " << c << " taken outside the reset";
        }
    }
}

// The bit-banged serial configuration takes the register values the
// power-up, the frames, the programming supply, the power-down and the reset
// write, and refuses anything else.
TEST_F(Wire, SerialLogicTakesOnlyTheValuesItsRegistersHave) {
    Start(6);
    LoadLogic(3221, false);
    Status();
    ASSERT_EQ(prog->LogicNumber(), 221) << ::testing::PrintToString(prog->trace().Errors());
    Mode(0);
    const std::pair<int, int> taken[] = {{11, 5},   {3, 255}, {4, 46},   {4, 47},   {5, 54},
                                         {5, 55},   {3, 254}, {3, 0xFC}, {3, 0xFD}, {3, 0xFE},
                                         {3, 0xFF}, {5, 23},  {3, 31},   {4, 46},   {5, 52}};
    for (auto [reg, value] : taken) {
        Send({{reg, value}});
        EXPECT_THAT(prog->trace().Errors(), IsEmpty()) << reg << " <- " << value;
    }
    // A lone 0 is the reset's only outside its run.
    const std::pair<int, int> refused[] = {{11, 7}, {4, 31}, {5, 9}, {3, 0x7C}, {3, 1},
                                           {12, 1}, {99, 1}, {4, 0}, {11, 0}};
    for (auto [reg, value] : refused) {
        const auto before = prog->trace().Errors().size();
        Send({{reg, value}});
        EXPECT_EQ(prog->trace().Errors().size(), before + 1) << reg << " <- " << value;
    }
}

TEST_F(Wire, LogicStreamsConfigureTheFpga) {
    Start(8);
    EXPECT_EQ(Status() & 0x40, 0);
    LoadLogic(4047, true);
    EXPECT_EQ(Status(), 0x41);
    EXPECT_EQ(prog->LogicNumber(), 47);

    Start(6);
    LoadLogic(3070, false);
    EXPECT_EQ(Status(), 0x30);
    EXPECT_EQ(prog->LogicNumber(), 70);
    LoadLogic(3999, false);
    EXPECT_EQ(Status(), 0x10);
    EXPECT_THAT(prog->trace().Errors(), Contains(HasSubstr("no simulated logic configuration")));
}

TEST_F(Wire, ExecuteDeliversReadBackAfterTwoPacketsAndTwoBytes) {
    Start(8);
    LoadLogic(4047, true);
    Mode(0);
    // Pin 3 driven high, pin 10 low; read ports 0 and 1.
    Send({{1, 2 | 0x40}, {0, 2 | 0x40}, {1, 9 | 0x40}, {0, 9}, {0x80, 0}, {0x81, 0}, {29, 1}, {60, 0}});
    std::vector<std::uint8_t> in(3 * 512);
    auto t = dev->BulkIn(0x86, in, 100);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.length, in.size());
    EXPECT_EQ(in[1026] & 0x04, 0x04);
    EXPECT_EQ(in[1028] & 0x02, 0x00);
    EXPECT_EQ(in[1028] & 0x01, 0x01) << "an undriven pin reads high";
    std::vector<std::uint8_t> more(1);
    EXPECT_FALSE(dev->BulkIn(0x86, more, 100).ok()) << "nothing past the batch";
}

TEST_F(Wire, HandlesGoStaleWhenTheControllerReenumerates) {
    Start(8);
    LoadFirmware(3034);
    EXPECT_EQ(dev->BulkOut(0x02, std::vector<std::uint8_t>{0, 28}, 100).status, UsbStatus::Gone);
    Open();
    EXPECT_TRUE(dev->BulkOut(0x02, std::vector<std::uint8_t>{0, 28}, 100).ok());
}

}  // namespace
}  // namespace fennick::sim

#include "sim/chip_image.h"

namespace fennick::sim {
namespace {

TEST(ChipImage, NamesKeepLettersDigitsAndDashes) {
    EXPECT_EQ(ChipImageFile("/s", "AT29C256 (PLCC)", 0), "/s/AT29C256__PLCC_.bin");
    EXPECT_EQ(ChipImageFile("/s", "W25Q64-JV", 2), "/s/W25Q64-JV.2.bin");
}

}  // namespace
}  // namespace fennick::sim
