#include "hw/usb/usb_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "core/program_state.h"
#include "core/services.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

using Pair = std::pair<int, int>;  // (command, value)

// A transport that records what the queue sends and answers reads: the status
// always shows the batch done, read-back data are a counting pattern.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetServices();
        ResetHwFunc();
        ClearBindSlots();
        ResetUsbQueue();
        HwModel = 8;
        HwConnected = 1;
        LptDirect = 0;
        UsbMaxPkt = 512;
        USB_Func.ReadyMask = 0x01;
        USB_Func.UserRequest = [this](int, int value, int) {
            if (value == 5) statusRequests++;
            return 1;
        };
        USB_Func.BulkTransfer = [this](int code, int dir, std::span<std::uint8_t> b) {
            if (failNext) {
                failNext = false;
                NoteLinkFailure();
                return -1;
            }
            if (dir == 1) {
                for (std::size_t i = 0; i + 1 < b.size(); i += 2) sent.push_back({b[i + 1], b[i]});
                flushes.push_back(static_cast<int>(b.size()));
                return 1;
            }
            if (code == kEpStatusIn) {
                std::fill(b.begin(), b.end(), 0);
                b[static_cast<std::size_t>(2 * UsbMaxPkt)] = 0x01;
                return 1;
            }
            reads.push_back(static_cast<int>(b.size()));
            for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(readFill + i);
            return 1;
        };
        BindForModel(8);
        Svc().BeepResult = [this](int r) { beeps.push_back(r); };
    }
    void TearDown() override { InstallUsbDriverSet(true); }

    void BindForModel(int model) {
        HwModel = model;
        LptDirect = 0;
        BindHwFunc();
    }

    std::vector<Pair> Sent() {
        UsbFlush();
        return sent;
    }

    RecordingFrontend ui;
    std::vector<Pair> sent;
    std::vector<int> flushes, reads, beeps;
    int statusRequests = 0;
    bool failNext = false;
    std::uint8_t readFill = 0;
};

TEST_F(QueueTest, PairsGoOutValueFirstAndAFullQueueFlushesFirst) {
    for (int i = 0; i < 16384; ++i) UsbWrReg(52, i & 0xFF);
    EXPECT_TRUE(flushes.empty());
    EXPECT_EQ(UsbQueueLen, 32768);
    UsbWrReg(21, 1);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0], 32768);
    EXPECT_EQ(UsbQueueLen, 2);
    EXPECT_EQ(UsbQueue[0], 1);
    EXPECT_EQ(UsbQueue[1], 21);
    EXPECT_EQ(sent[0], (Pair{52, 0}));
}

TEST_F(QueueTest, ExecuteFetchesWholePacketsPlusTwo) {
    struct Case {
        int pkt, rbWords, fetched;
    } cases[] = {{512, 0, 1536}, {512, 256, 2048}, {64, 0, 192}, {64, 31, 192}, {64, 32, 256}};
    for (const auto& c : cases) {
        reads.clear();
        UsbMaxPkt = c.pkt;
        for (int i = 0; i < c.rbWords; ++i) UsbRdReg(i % 6);
        ASSERT_EQ(UsbExecute(), 1);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0], c.fetched) << c.pkt << " " << c.rbWords;
        EXPECT_EQ(UsbRbLen, 0);
        EXPECT_EQ(UsbRbPtr, static_cast<std::size_t>(2 * c.pkt + 2));
    }
    // The sequence around the read: strobe, window open, end of batch ... window closed, strobe.
    const auto s = Sent();
    const std::vector<Pair> tail{{28, 1}, {28, 0}, {29, 1}, {60, 0}};
    EXPECT_TRUE(std::search(s.begin(), s.end(), tail.begin(), tail.end()) != s.end());
}

TEST_F(QueueTest, OversizedExecuteIsRefusedAndTheNextOneWorks) {
    // 0x40000 - 4 x 512 = 260,096 bytes at most; 131,072 read words need more.
    for (int i = 0; i < 131072; ++i) UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), -1);
    EXPECT_TRUE(ui.LogHas("UsbInBuffer Full!!"));
    EXPECT_TRUE(ui.LogHas("UsbInBuffIdx Size overflow:40000"));
    EXPECT_EQ(beeps, std::vector<int>{-1});
    EXPECT_EQ(UsbRbLen, 0) << "the read-back count is cleared with the refusal";
    UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), 1);
}

TEST_F(QueueTest, TimedWaitCountsByGeneration) {
    struct Case {
        int model;
        std::uint32_t count;
        std::vector<Pair> queued;
    } cases[] = {
        {4, 0, {}},
        {4, 2, {{26, 0}, {27, 2}}},
        {4, 3, {{26, 0}, {27, 5}}},
        {8, 1, {{26, 0}, {27, 0}}},
        {8, 0x100, {{26, 0}, {27, 0xFF}}},
        // Longer than two bytes carry: split, never shorter.
        {4, 65534, {{26, 0xFF}, {27, 0xFF}, {26, 0}, {27, 1}}},
        {8, 65537, {{26, 0xFF}, {27, 0xFF}, {26, 0}, {27, 0}}},
    };
    for (const auto& c : cases) {
        sent.clear();
        BindForModel(c.model);
        HwFunc.Delay(c.count);
        EXPECT_EQ(Sent(), c.queued) << "model " << c.model << " count " << c.count;
        sent.clear();
        HwFunc.DelayQ(c.count);
        EXPECT_EQ(Sent(), c.queued) << "DelayQ is the same wait";
    }
}

// The total queued time of a wait in microseconds, as the firmware of model 8 counts it.
std::uint64_t QueuedMicroseconds(const std::vector<Pair>& s) {
    std::uint64_t us = 0;
    int perCount = 1, high = 0;
    for (auto [c, v] : s) {
        if (c == 25) perCount = v == 235 ? 5 : 1;
        if (c == 26) high = v;
        if (c == 27) us += static_cast<std::uint64_t>(((high << 8) | v) + 1) * perCount;
    }
    return us;
}

TEST_F(QueueTest, LongWaitsAreNeverShorterThanAsked) {
    struct Case {
        bool ms;
        std::uint32_t value;
        std::uint64_t us;
    } cases[] = {{true, 75, 75000},       {true, 65, 65000},       {true, 1, 1000},        {false, 65534, 65534},
                 {false, 100000, 100000}, {false, 100003, 100005}, {false, 300001, 300001}};
    for (const auto& c : cases) {
        sent.clear();
        if (c.ms)
            HwFunc.DelayMs(c.value);
        else
            HwFunc.DelayUs(c.value);
        EXPECT_EQ(QueuedMicroseconds(Sent()), c.us) << (c.ms ? "ms " : "us ") << c.value;
    }
    sent.clear();
    HwFunc.DelayUs(100000);
    EXPECT_EQ(Sent(), (std::vector<Pair>{{25, 235}, {26, 0x4E}, {27, 0x1F}, {25, 47}}));
    sent.clear();
    HwFunc.DelaySec(2);
    EXPECT_EQ(QueuedMicroseconds(Sent()), 2000000u);
}

TEST_F(QueueTest, LongWaitsFlushLikeOtherCommands) {
    // 200 s of 10 ms waits is 80,000 bytes of commands: more than the queue holds.
    for (int model : {4, 8}) {
        BindForModel(model);
        sent.clear();
        flushes.clear();
        HwFunc.DelaySec(200);
        const auto s = Sent();
        for (int n : flushes) {
            EXPECT_LE(n, 32768) << "model " << model;
        }
        if (model == 8) {
            EXPECT_EQ(QueuedMicroseconds(s), 200000000u);
        }
    }
    // A wait that starts on the last free pair still leaves at most 32,768 bytes.
    flushes.clear();
    for (int i = 0; i < 16383; ++i) UsbWrReg(52, 0);
    HwFunc.Delay(5);
    UsbFlush();
    for (int n : flushes) {
        EXPECT_LE(n, 32768);
    }
}

TEST_F(QueueTest, ParallelModelsDropWhatCannotBeSent) {
    UsbWrReg(52, 15);
    LptDirect = 1;
    EXPECT_EQ(UsbFlush(), 1);
    EXPECT_EQ(UsbQueueLen, 0);
    EXPECT_TRUE(flushes.empty());
}

TEST_F(QueueTest, RomReadRoundsUpAndAddsFourPackets) {
    UsbMaxPkt = 64;
    ASSERT_EQ(USB_RdRom(100), 1);
    EXPECT_EQ(reads, std::vector<int>{384});
    EXPECT_EQ(USB_RdRom(0x90000), -1);
    EXPECT_TRUE(ui.LogHas("USB_RdRom() UsbInbuff limit is 90000h, 90000h"));
    reads.clear();
    UsbMaxPkt = 512;
    ASSERT_EQ(USB_RdRom(0x8FFFF), 1) << "the buffer grows for the packets past the limit";
    EXPECT_EQ(std::accumulate(reads.begin(), reads.end(), 0), 0x90000 + 4 * 512);
    EXPECT_EQ(reads[0], 61440);
}

TEST_F(QueueTest, ContinuedRomReadWaitsOnlyWhenArmedAndLeadsTheNextTransfer) {
    USB_RdRomArm();
    ASSERT_EQ(USB_RdRomNext(100), 1);
    EXPECT_EQ(statusRequests, 1);
    EXPECT_EQ(USB_Func.RdRomWait, 0);
    ASSERT_EQ(USB_RdRomNext(100), 1);
    EXPECT_EQ(statusRequests, 1);
    sent.clear();
    UsbWrReg(52, 15);
    EXPECT_EQ(Sent(), (std::vector<Pair>{{63, 0}, {29, 0}, {52, 15}}));
}

TEST_F(QueueTest, AFailedTransferFailsEverythingUntilCleared) {
    UsbWrReg(52, 15);
    failNext = true;
    EXPECT_EQ(UsbFlush(), -1);
    UsbWrReg(52, 15);
    EXPECT_EQ(UsbFlush(), -1) << "nothing more goes out after lost commands";
    UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), -1);
    EXPECT_EQ(USB_RdRom(10), -1);
    EXPECT_TRUE(sent.empty());
    ClearLinkFailure();
    UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), 1);
}

// The batch steps decode exactly the cells queued since the last batch.
class BatchTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        USB_Func.VfyPage = 4;
        USB_Func.ReadFunc = [this] { return decoded++; };
        auto& l = UsbDataSteps();
        l.CurAddr = [this] { return addr; };
        l.SetReadD = [this](std::uint32_t v) { values.push_back(v); };
        l.Step8 = [this](int) { return stepResult; };
        l.Step16 = l.Step8;
    }
    void TearDown() override {
        UsbDataSteps() = {};
        USB_Func.ReadFunc = nullptr;
        QueueTest::TearDown();
    }
    int Cell(std::uint32_t a) {
        addr = a;
        UsbRdReg(0);
        return HwFunc.RdVfy8(2);
    }
    std::uint32_t addr = 0, decoded = 0;
    std::vector<std::uint32_t> values;
    int stepResult = 1;
};

TEST_F(BatchTest, UnalignedStartAndPartialEndDecodeOnlyQueuedCells) {
    EXPECT_EQ(Cell(2), 1);
    EXPECT_TRUE(reads.empty()) << "not the last cell of a batch: nothing is sent";
    EXPECT_EQ(Cell(3), 1);
    EXPECT_EQ(values.size(), 2u) << "the first batch holds cells 2 and 3 only";
    for (std::uint32_t a = 4; a < 10; ++a) EXPECT_EQ(Cell(a), 1);
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(UsbBatchPending(), 2);
    EXPECT_EQ(UsbBatchFinish(2, false), 1);
    EXPECT_EQ(values.size(), 8u);
    EXPECT_EQ(UsbBatchFinish(2, false), 1) << "nothing pending";
    EXPECT_EQ(values.size(), 8u);
}

TEST_F(BatchTest, FailedExecuteFailsTheBatchAndAMismatchStopsIt) {
    Cell(0);
    Cell(1);
    Cell(2);
    failNext = true;
    EXPECT_EQ(Cell(3), -1);
    EXPECT_TRUE(values.empty()) << "stale bytes are not decoded";
    ClearLinkFailure();
    stepResult = -1;
    for (std::uint32_t a = 4; a < 7; ++a) Cell(a);
    EXPECT_EQ(Cell(7), -1);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(BatchTest, SparseBatchStoresOnlyListedPositions) {
    std::vector<std::int32_t> list{10, -1, 12, -1};
    std::vector<std::int32_t> curs;
    UsbDataSteps().SparsePos = [&](int i) { return list[static_cast<std::size_t>(i)]; };
    UsbDataSteps().SetCur = [&](std::int32_t c) { curs.push_back(c); };
    for (std::uint32_t a = 0; a < 3; ++a) {
        addr = a;
        UsbRdReg(0);
        EXPECT_EQ(UsbRdVfySparse(2), 1);
    }
    addr = 3;
    UsbRdReg(0);
    EXPECT_EQ(UsbRdVfySparse(2), 1);
    EXPECT_EQ(curs, (std::vector<std::int32_t>{10, 12}));
    EXPECT_EQ(values.size(), 2u);
    for (std::uint32_t a = 4; a < 8; ++a) {
        addr = a;
        EXPECT_EQ(UsbRdVfySparse(2), 1) << "nothing queued: nothing to fetch";
    }
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(BatchTest, MissingDecoderIsReported) {
    USB_Func.ReadFunc = nullptr;
    for (std::uint32_t a = 0; a < 3; ++a) Cell(a);
    EXPECT_EQ(Cell(3), -1);
    EXPECT_TRUE(ui.LogHas("\"USB_Func.ReadFunc\" is NULL"));
}

TEST_F(QueueTest, PollingErrorClearsTheLatch) {
    readFill = 0;
    ASSERT_EQ(USB_PollingErrCheck(), 1);  // byte at 3 x 512 + 2 is (1538 & 0xFF) = 2: bit 2 clear
    readFill = 2;                         // now it reads 4
    sent.clear();
    EXPECT_EQ(USB_PollingErrCheck(), -1);
    const auto s = Sent();
    EXPECT_EQ(std::vector<Pair>(s.end() - 2, s.end()), (std::vector<Pair>{{21, 1}, {21, 0}}));
}

}  // namespace
}  // namespace fennick::test
