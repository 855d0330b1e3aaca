#include "engine/bus/two_wire_master.h"


#include "engine/bus/clocked_shift.h"
#include "engine/pin_power.h"
#include "engine/wire_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

TEST(TwoWireScheme, DeviceBytesCarryTheAddressBitsOfEachScheme) {
    struct Case {
        const char* name;
        TwoWireScheme s;
        std::uint32_t address;
        int write, read;
    };
    const Case cases[] = {
        {"block bits 8-10", {0xA0, 7, 0x0E, 1, 0xA1, true}, 0x1FF, 0xA2, 0xA3},
        {"base 0x80, 2 KB", {0x80, 7, 0xFE, 1, 0x81, true}, 0x7FF, 0x8E, 0x8F},
        {"base 0x00", {0x00, 7, 0xFE, 1, 0x01, true}, 0x100, 0x02, 0x03},
        {"register at 0xFFF", {0xA0, 7, 0xFE, 1, 0xA1, false}, 0xFFF, 0xBE, 0xA1},
        {"address in the command", {0x00, -1, 0xFE, 0, 0x01, true}, 5, 0x0A, 0x0B},
        {"block bit 1 above 64 KB", {0xA0, 15, 0x02, 2, 0xA1, false}, 0x10000, 0xA2, 0xA1},
        {"block bit 3 above 64 KB", {0xA0, 13, 0x08, 2, 0xA1, true}, 0x1FFFF, 0xA8, 0xA9},
        {"block bit 3 below 64 KB", {0xA0, 13, 0x08, 2, 0xA1, true}, 0xFFFF, 0xA0, 0xA1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteDeviceByte(c.s, c.address), c.write);
        EXPECT_EQ(ReadDeviceByte(c.s, c.address), c.read);
    }
}


TEST(TwoWireMasterPins, AcknowledgePolicyDecidesTheNinthClock) {
    const TwoWireScheme twoBytes{0xA0, 0, 0, 2, 0xA1, false};
    struct Case {
        AckPolicy ack;
        const char* bus;
    };
    const Case cases[] = {
        {AckPolicy::DriveLow, "S A0a 12a 34a S A1a"},
        {AckPolicy::Release, "S A0n 12n 34n S A1n"},
    };
    for (const auto& c : cases) {
        PinRecorder rec;
        TwoWireMaster m;
        m.UsePins({21, 22});
        m.ack = c.ack;
        m.Address(twoBytes, 0x1234);
        m.TurnToRead(twoBytes, 0x1234);
        EXPECT_EQ(ListenTwoWire(rec.changes, 21, 22, true), c.bus);
    }
}

TEST(TwoWireMasterPins, SampledAcknowledgesAreJudgedTogether) {
    PinRecorder rec;
    TwoWireMaster m;
    m.UsePins({25, 26});
    m.ack = AckPolicy::Sample;
    rec.script = {0, 1};
    m.WriteByte(0xA0);
    m.WriteByte(0x00);
    EXPECT_EQ(m.Acked(), 0) << "the second byte was not answered";
    rec.script = {1, 1, 0};
    rec.next = 0;
    EXPECT_EQ(m.PollAck(0xA0, 5, 100), 1);
    EXPECT_EQ(rec.next, 3u) << "polling ends at the first acknowledge";
    rec.script.clear();
    rec.next = 0;
    EXPECT_EQ(m.PollAck(0xA0, 4, 100), -1);
    EXPECT_EQ(rec.next, 4u);
}

TEST(TwoWireMasterPins, ReadsLeastSignificantFirstWhenAsked) {
    PinRecorder rec;
    TwoWireMaster m;
    m.UsePins({25, 26});
    m.msbFirst = false;
    rec.script = {1, 0, 1, 0, 0, 1, 0, 0};
    m.ReadByte(false);
    EXPECT_EQ(OpState.read_d, 0x25u);
}

TEST(TwoWireMasterEngine, AStuckBusyBitEndsInAFaultNotAHang) {
    ResetHwFunc();
    std::vector<std::pair<int, int>> writes;
    int reads = 0;
    HwFunc.WrReg = [&](int reg, int v) { writes.emplace_back(reg, v); };
    HwFunc.RdReg = [&](int reg) {
        ++reads;
        return reg == kTwEngCommand ? 0x02 : 0x5A;
    };
    TwoWireMaster m;
    m.UseEngine();
    m.Start();
    m.WriteByte(0xA0);
    EXPECT_TRUE(m.Fault());
    const int first = reads;
    EXPECT_LE(first, 1000);
    m.WriteByte(0x00);
    EXPECT_EQ(reads, first) << "after a fault the engine is not waited on again";
    const std::vector<std::pair<int, int>> start{{3, 1}, {3, 3}, {3, 2}, {3, 12}, {4, 1}, {6, 0xA0}, {7, 9}};
    EXPECT_EQ(std::vector(writes.begin(), writes.begin() + 7), start);
    ResetHwFunc();
}

TEST(ClockedShift, OrderPulseAndSamplingPointFollowTheLines) {
    PinRecorder rec;
    ShiftLines l{.clock = 22, .dataOut = 23, .dataIn = 24, .pulse = 2, .msbFirst = false, .dataRest = 0};
    ShiftOut(l, 0x23, 8);
    std::string bits;
    int last = -1;
    for (const auto& c : rec.changes) {
        if (c.pin == 22 && c.level == 1) bits += static_cast<char>('0' + last);
        if (c.pin == 23) last = c.level;
    }
    EXPECT_EQ(bits, "11000100");
    rec.changes.clear();
    rec.script = {1, 1, 0, 1};
    l.msbFirst = true;
    l.sampleAfterPulse = true;
    EXPECT_EQ(ShiftIn(l, 4), 0xDu);
    ASSERT_FALSE(rec.changes.empty());
    EXPECT_EQ(rec.changes.front().pin, 22) << "the clock comes before the first sample";
}

class PinPowerChip : public WireBench {};

TEST_F(PinPowerChip, APagePolledByItsAcknowledgeReadsBackOnAQueuedModel) {
    Seat("AT24C16");
    CurDev.PinStyle = 0;  // DIP8: VCC 28, ground 24
    pg.Vccp = 500;
    static constexpr PinLevel rest[] = {{21, kLvLow}, {22, kLvLow}, {23, kLvLow}, {26, kLvLow}, {27, kLvLow}};
    PinPowerUp up;
    up.rest = rest;
    ASSERT_EQ(PinPowerOn(up, 1), 1);
    EXPECT_EQ(OpState.VCCP, 50);
    TwoWireMaster m;
    m.UsePins({.sda = 25, .scl = 26, .wait = 2, .startEnd = 2, .stopEnd = 2});
    m.ack = AckPolicy::Sample;
    const TwoWireScheme block{0xA0, 7, 0x0E, 1, 0xA1, true};
    m.Address(block, 0x130);
    for (int i = 0; i < 16; ++i) m.WriteByte(0x40 + i);
    m.Stop();
    EXPECT_EQ(m.Acked(), 1);
    EXPECT_EQ(m.PollAck(WriteDeviceByte(block, 0x130), 100, 100), 1);
    m.Address(block, 0x138);
    m.TurnToRead(block, 0x138);
    for (int i = 0; i < 8; ++i) m.ReadByte(i < 7);
    m.Stop();
    ASSERT_EQ(UsbExecute(), 1);
    USB_Func.ReadFunc = m.ReadBackDecoder();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(USB_Func.ReadFunc(), 0x48u + i) << i;
    PinPowerOff({});
    UsbFlush();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_EQ(Chip()[0x12F], 0xFF);
    EXPECT_EQ(Chip()[0x130], 0x40);
}

}  // namespace
}  // namespace fennick::test
