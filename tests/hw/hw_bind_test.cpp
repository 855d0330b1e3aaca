#include <gtest/gtest.h>

#include <vector>

#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "support/recording_frontend.h"

namespace fennick::test {
namespace {

// Records whose routines answer a number that names their table, so the test
// can see which record was bound.
AlgoRecord Rec(int mark, std::uint8_t group = 1) {
    AlgoRecord r;
    r.Group = group;
    r.ReadId = [mark] { return mark; };
    r.Read = [mark](int) { return mark; };
    r.Program = [mark] { return mark; };
    r.Erase = [mark] { return mark; };
    r.Security = [mark] { return mark; };
    r.Option = [mark] { return mark; };
    return r;
}

class BindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetHwFunc();
        main.assign(500, Rec(100, 10));
        bus.assign(611, AlgoRecord{});  // no Program: absent
        m3.assign(500, AlgoRecord{});   // no Read: absent
        usb.assign(596, Rec(400, 40));
        SetAlgoTables({main, bus, m3, usb});
    }
    void TearDown() override {
        SetAlgoTables({});
        ClearBindSlots();
        ResetHwFunc();
    }
    int Bound(int model, int algo) {
        HwModel = model;
        LptDirect = model >= 4 ? 0 : 1;
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        SetAlgoTables({main, bus, m3, usb});  // the binding keeps a copy: hand it the edits
        BindHwFunc();
        return CurAlgoOps.Program();
    }

    RecordingFrontend ui;
    std::vector<AlgoRecord> main, bus, m3, usb;
};

TEST_F(BindTest, RecordChoiceByModel) {
    usb[7].Kind = 0xFF;
    bus[9] = Rec(200, 20);
    m3[11] = Rec(300, 30);
    m3[12].Program = [] { return 301; };  // a record without Read is not taken
    struct Case {
        int model, algo, program, group;
    } cases[] = {
        {6, 7, 100, 10},                    // USB record absent: the main table's
        {6, 8, 400, 40},  {8, 9, 200, 20},  // bus record present
        {8, 8, 400, 40},                    // bus absent, USB present
        {9, 7, 100, 10},                    // both absent
        {3, 11, 300, 30}, {3, 12, 100, 10}, {0, 8, 100, 10}, {10, 8, 100, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bound(c.model, c.algo), c.program) << "model " << c.model << " algorithm " << c.algo;
        EXPECT_EQ(CurAlgoOps.Group, c.group) << "model " << c.model << " algorithm " << c.algo;
    }
}

TEST_F(BindTest, NumbersBeyondTheTablesAndLackingOperationsAnswerZero) {
    EXPECT_EQ(Bound(8, 700), 0);
    EXPECT_EQ(CurAlgoOps.Read(2), 0);
    EXPECT_EQ(CurAlgoOps.Group, 99);
    EXPECT_EQ(Bound(0, 500), 0);
    main[3] = AlgoRecord{};
    EXPECT_EQ(Bound(0, 3), 0);
    EXPECT_EQ(CurAlgoOps.Erase(), 0);
    EXPECT_EQ(CurAlgoOps.Read(0), 0);
}

TEST_F(BindTest, ParallelModelsKeepTheirRoutinesInRecordsOneAndFive) {
    ParallelAlgoOverride(1, 1).Program = [] { return 11; };
    ParallelAlgoOverride(0, 1).Program = [] { return 1; };
    ParallelAlgoOverride(0, 5).Erase = [] { return 5; };
    EXPECT_EQ(Bound(1, 1), 11);
    EXPECT_EQ(Bound(0, 1), 1);
    EXPECT_EQ(Bound(0, 5), 100) << "record 5 keeps the table's Program";
    EXPECT_EQ(CurAlgoOps.Erase(), 5);
    // A USB model binding leaves them alone; the USB table serves it.
    EXPECT_EQ(Bound(4, 1), 400);
    EXPECT_EQ(Bound(10, 1), 1);
}

TEST_F(BindTest, QueuedWaitDoesNothingOnParallelModels) {
    ResetUsbQueue();
    Bound(8, 0);
    HwFunc.DelayQ(5);
    EXPECT_EQ(UsbQueueLen, 4);
    ResetUsbQueue();
    for (int model : {0, 1, 3}) {
        Bound(8, 0);
        Bound(model, 0);
        HwFunc.DelayQ(5);
        EXPECT_EQ(UsbQueueLen, 0) << "model " << model;
    }
}

TEST_F(BindTest, UnboundSlotsAreHarmless) {
    // Nothing bound at all: every slot answers 0.
    EXPECT_EQ(HwFunc.DownLogic(47), 0);
    EXPECT_EQ(HwFunc.RdIdent(11), 0);
    EXPECT_EQ(HwFunc.GetGroup(0, 0, 7), 0u);
    HwFunc.SetPin(3, 1);
    HwFunc.ModelTest(nullptr, nullptr, nullptr);
}

TEST_F(BindTest, ModelSlotsComeFromTheirDriversAndStubsReplaceTwentyFive) {
    int setPinModel = -1;
    BindSlots(BindStep::PinRoutines, 8).SetPin = [&](int, int) { setPinModel = 8; };
    BindSlots(BindStep::PinRoutines, 0).SetPin = [&](int, int) { setPinModel = 0; };
    BindSlots(BindStep::ModelRoutines, 8).RdReg = [](int) { return 7; };
    Bound(8, 0);
    HwFunc.SetPin(1, 1);
    EXPECT_EQ(setPinModel, 8);
    Bound(10, 0);
    HwFunc.SetPin(1, 1);
    EXPECT_EQ(setPinModel, 0) << "model 10 gets the parallel pin engine";

    Bound(8, 0);
    InstallDemoStubs();
    EXPECT_EQ(HwFunc.RdReg(0), 255);
    EXPECT_EQ(HwFunc.GetPin(5), 0);
    EXPECT_EQ(HwFunc.DownLogic(3), 1);
    EXPECT_EQ(HwFunc.RdIdent(0), 1);
    HwFunc.SetPin(1, 1);
    EXPECT_EQ(setPinModel, 8) << "SetPin keeps the model's routine";
}

}  // namespace
}  // namespace fennick::test
