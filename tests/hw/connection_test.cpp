#include <gmock/gmock.h>

#include "hw/usb/usb_transport.h"
#include "platform/file_io.h"
#include "sim_bench.h"
#include "support/temp_dir.h"

namespace fennick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ConnectionTest : public SimBench {};

class EveryUsbModel : public SimBench, public ::testing::WithParamInterface<int> {};

TEST_P(EveryUsbModel, ConnectsThroughEnumerationFirmwareAndIdentity) {
    const int model = GetParam();
    auto& prog = Plug(model);
    ASSERT_EQ(Connect(model, kConnectStartup), 1) << ui.LogText();
    EXPECT_EQ(HwConnected, 1);
    EXPECT_EQ(LptDirect, 0);
    EXPECT_EQ(HwBusEngine, model >= 8 ? 1 : 0);
    EXPECT_TRUE(prog.FirmwareRunning());
    EXPECT_GE(prog.Epoch(), 1) << "the firmware download makes the controller re-enumerate";
    EXPECT_EQ(prog.LogicNumber(), 47);
    EXPECT_EQ(CurLogic, 47);
    EXPECT_EQ(std::string(IdBuf.begin() + kIdSerialOffset, IdBuf.begin() + kIdSerialOffset + 8), "Y3-00001");
    EXPECT_TRUE(ui.LogHas("USB 2.0 connected."));
    EXPECT_THAT(Errors(prog), IsEmpty());
    // A later check connection needs no logic download and still works.
    EXPECT_EQ(Connect(model, kConnectCheck), 1);
    EXPECT_THAT(Errors(prog), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, EveryUsbModel, ::testing::Values(4, 5, 6, 7, 8, 9));

TEST_F(ConnectionTest, FullSpeedProgrammerReportsUsb11) {
    Plug(6, "H4-00001", 64);
    ASSERT_EQ(Connect(6, kConnectStartup), 1);
    EXPECT_EQ(UsbMaxPkt, 64);
    EXPECT_TRUE(ui.LogHas("USB 1.1 connected."));
    EXPECT_TRUE(ui.LogHas(" Gang #1 found."));
}

TEST_F(ConnectionTest, KernelDriverSetRestartsModel8AndLoadsItem3000IntoModel4) {
    InstallUsbDriverSet(false);
    auto& y3 = Plug(8);
    items.erase(3034);  // nothing to download: a restart must do
    ASSERT_EQ(Connect(8, kConnectCheck), 1) << ui.LogText();
    EXPECT_THAT(Errors(y3), IsEmpty());

    NewBus();
    auto& y2 = Plug(4);
    items.erase(3030);
    ASSERT_EQ(Connect(4, kConnectCheck), 1) << ui.LogText();
    EXPECT_TRUE(y2.FirmwareRunning());
}

TEST_F(ConnectionTest, ReleaseTwoIsModel8AndNoOtherModel) {
    Plug(8);
    for (int model : {7, 9}) {
        ResetUsbTransport();
        EXPECT_EQ(Connect(model, kConnectProduct), -1) << model;
    }
    ResetUsbTransport();
    EXPECT_EQ(Connect(8, kConnectProduct), 1);
}

TEST_F(ConnectionTest, Model10IsRefusedCleanly) {
    Plug(8);
    EXPECT_EQ(Connect(10, kConnectStartup), -1);
    EXPECT_EQ(HwConnected, -1);
    EXPECT_TRUE(ui.LogHas("Can not find programming module (Dunmere-3)."));
    // Every slot can still be called without harm.
    HwFunc.Reset();
    HwFunc.SetPin(1, 1);
    HwFunc.VccOnOff(1, 50);
    EXPECT_EQ(HwFunc.RdReg(0), 255);
    EXPECT_EQ(HwFunc.DownLogic(47), 1);
}

TEST_F(ConnectionTest, FailedConnectionLeavesStubsAndMarks) {
    EXPECT_EQ(Connect(8, kConnectCheck), -1);
    EXPECT_TRUE(ui.LogHas("Can not be executed with Communication Error!!"));
    EXPECT_EQ(IdBuf[0], 'X');
    EXPECT_EQ(IdBuf[kIdBufSize - 1], 'X');
    EXPECT_EQ(CurLogic, -1);
    EXPECT_EQ(HwFunc.RdReg(3), 255);
    EXPECT_EQ(HwFunc.GetPin(3), 0);
    EXPECT_EQ(HwFunc.RdIdent(11), 1);
}

TEST_F(ConnectionTest, DemoModeBindsAndTouchesNothing) {
    auto& prog = Plug(8);
    DemoMode = 1;
    EXPECT_EQ(Connect(8, kConnectStartup), 1);
    EXPECT_EQ(prog.Transfers(), 0);
}

// Every transfer of a connection, one at a time, fails or comes back short;
// the connection fails and the next one works.
TEST_F(ConnectionTest, AnyFailedOrShortTransferFailsAndTheNextConnectionWorks) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);  // the first one also enumerates
    CurLogic = -1;
    const int before = prog.Transfers();
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    const int perConnection = prog.Transfers() - before;
    ASSERT_GT(perConnection, 10);
    for (int kind = 0; kind < 2; ++kind) {
        for (int n = 1; n <= perConnection; ++n) {
            CurLogic = -1;
            const int base = prog.Transfers();
            (kind == 0 ? prog.faults().failTransferAt : prog.faults().shortTransferAt) = base + n;
            EXPECT_EQ(Connect(8, kConnectStartup), -1) << (kind ? "short" : "failed") << " transfer " << n;
            prog.faults() = sim::Faults{};
            EXPECT_EQ(Connect(8, kConnectStartup), 1) << "after transfer " << n << ": " << ui.LogText();
        }
    }
}

TEST_F(ConnectionTest, PulledCableFailsUntilPluggedAgain) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    prog.faults().pullCableAt = prog.Transfers() + 1;
    HwFunc.WrReg(52, 15);
    EXPECT_EQ(UsbFlush(), -1);
    EXPECT_EQ(Connect(8, kConnectCheck), -1);
    prog.Replug();
    ResetUsbTransport();
    EXPECT_EQ(Connect(8, kConnectCheck), 1);
}

TEST_F(ConnectionTest, ProgrammerThatNeverFinishesFailsUntilTheNextConnection) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectCheck), 1);
    prog.faults().neverReady = true;
    UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), -1);
    prog.faults().neverReady = false;
    HwFunc.WrReg(52, 15);
    EXPECT_EQ(UsbFlush(), -1) << "the batch that never ended is not taken as done";
    EXPECT_EQ(Connect(8, kConnectCheck), 1);
    UsbRdReg(0);
    EXPECT_EQ(UsbExecute(), 1);
}

TEST_F(ConnectionTest, AProgrammerFailingWhileListedDoesNotFailTheChosenOne) {
    auto& broken = Plug(8, "Y3-00002");
    broken.faults().failTransferAt = 1;
    Plug(8, "Y3-00003");
    ASSERT_EQ(Connect(8, kConnectStartup), 1) << ui.LogText();
    EXPECT_EQ(ProgCount, 1);
    EXPECT_EQ(UsbDevNo, 1);
}

TEST_F(ConnectionTest, StandInsAreRefusedOnARealPort) {
    UsePort(true);
    auto& prog = Plug(8);
    EXPECT_EQ(Connect(8, kConnectStartup), -1);
    EXPECT_TRUE(ui.LogHas("Item 3034 (USB controller firmware)"));
    EXPECT_FALSE(ui.LogHas("Item 4047"));
    // The controller was never even held for a download.
    for (const auto& e : prog.trace().Events()) EXPECT_THAT(e.text, ::testing::Not(HasSubstr("held")));
}

TEST_F(ConnectionTest, StandInLogicIsRefusedOnARealPort) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectCheck), 1);
    UsePort(true);
    EXPECT_NE(HwFunc.DownLogic(47), 1);
    EXPECT_TRUE(ui.LogHas("Item 4047 (logic configuration)"));
    EXPECT_EQ(prog.LogicNumber(), -1);
}

TEST_F(ConnectionTest, MissingFirmwareIsRefusedNotSentAsZeros) {
    auto& prog = Plug(8);
    items.erase(3034);
    EXPECT_EQ(Connect(8, kConnectStartup), -1);
    EXPECT_TRUE(ui.LogHas("item 3034"));
    EXPECT_TRUE(prog.FirmwareRunning()) << "the boot firmware was left alone";
}

TEST_F(ConnectionTest, WrongFirmwareKeepsTheControllerSilent) {
    auto& prog = Plug(8);
    items[3034] = MakeStandIn(3035, "firmware of another model", 8192);
    EXPECT_EQ(Connect(8, kConnectCheck), -1);
    EXPECT_FALSE(prog.FirmwareRunning());
    EXPECT_THAT(Errors(prog), ::testing::Contains(HasSubstr("does not belong to Yorvane-III")));
}

TEST_F(ConnectionTest, IdentityTagsDecideRevisionTextDoesNot) {
    auto& prog = Plug(8);
    auto& eep = prog.Eeprom();
    eep[kIdUsbRevOffset + 9] = 'B';  // "1.0B": another firmware revision
    EXPECT_EQ(Connect(8, kConnectCheck), 1);
    eep[kIdTextOffset + 4] = 'Q';  // another model tag
    ResetUsbTransport();
    EXPECT_EQ(Connect(8, kConnectCheck), -1);
}

TEST_F(ConnectionTest, EnumerationSortsBySerialAndResetsAStaleChoice) {
    Plug(8, "Y3-12345");
    Plug(8, "Y3-00999");
    Plug(8, "Y3-10000");
    svMasterSocket.Set(5);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    ASSERT_EQ(ProgCount, 3);
    EXPECT_EQ(std::string(ProgList[0].data()), "02Y3-10000");
    EXPECT_EQ(std::string(ProgList[1].data()), "01Y3-00999");
    EXPECT_EQ(std::string(ProgList[2].data()), "00Y3-12345");
    EXPECT_EQ(svMasterSocket.Get(), 0);
    EXPECT_EQ(UsbDevNo, 2);
    EXPECT_EQ(SocketSlots, 8);
    EXPECT_TRUE(ui.LogHas(" Y3-00999 found."));
}

TEST_F(ConnectionTest, AForgottenEnumerationListsTheProgrammersAgain) {
    Plug(8, "Y3-00001");
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    ASSERT_EQ(ProgCount, 1);
    Plug(8, "Y3-00002");
    ForgetUsbEnumeration();
    ASSERT_EQ(Connect(8, kConnectCheck), 1);
    EXPECT_EQ(ProgCount, 2) << "a product change must not leave an empty programmer list";
}

TEST_F(ConnectionTest, ProgrammerWithAnotherMakerTagIsSkipped) {
    auto& other = Plug(8, "Y3-00002");
    std::copy_n("ZZZZ", 4, other.Eeprom().begin() + kIdTextOffset);
    Plug(8, "Y3-00003");
    ASSERT_EQ(Connect(8, kConnectCheck), 1);
    EXPECT_EQ(ProgCount, 1);
    EXPECT_EQ(UsbDevNo, 1);
}

TEST_F(ConnectionTest, EepromWriteGoesInPiecesOfSixtyAndLocksAgain) {
    auto& prog = Plug(8);
    ASSERT_EQ(Connect(8, kConnectStartup), 1);
    std::vector<std::uint8_t> data(130);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(UsbEepWrite(5888, data), 1);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), prog.Eeprom().begin() + 5888));
    EXPECT_FALSE(prog.EepromUnlocked());
    int pieces = 0;
    for (const auto& e : prog.trace().Events())
        if (e.text == "EEPROM written") ++pieces;
    EXPECT_EQ(pieces, 3);

    // A write that fails midway still locks the EEPROM.
    prog.faults().failTransferAt = prog.Transfers() + 3;
    EXPECT_EQ(UsbEepWrite(5888, data), -1);
    ClearLinkFailure();
    prog.faults() = sim::Faults{};
    EXPECT_FALSE(prog.EepromUnlocked());
}

TEST_F(ConnectionTest, CheckUsbDriverCountsProgrammersPresent) {
    Plug(5);
    Plug(7);
    EXPECT_EQ(CheckUsbDriver(), 2);
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// The simulator's programmers, but the system refuses to open them.
class DenyingPort : public UsbPort {
public:
    explicit DenyingPort(sim::SimUsbPort* port) : port_(port) {}
    std::vector<UsbDeviceInfo> Enumerate(std::uint16_t vendor) override { return port_->Enumerate(vendor); }
    std::unique_ptr<UsbDevice> Open(const UsbDeviceInfo&, UsbStatus* why) override {
        if (why) *why = UsbStatus::AccessDenied;
        return nullptr;
    }
    bool IsReal() const override { return true; }
    std::string Describe() const override { return "USB"; }

private:
    sim::SimUsbPort* port_;
};

TEST_F(ConnectionTest, DeniedAccessTellsTheUserWhatToDo) {
    Plug(8);
    InstallUsbPort(std::make_unique<DenyingPort>(port.get()));
    EXPECT_EQ(CheckUsbDriver(), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_THAT(ui.boxes[0].text, HasSubstr("udev-rule install"));
    EXPECT_EQ(Connect(8, kConnectStartup), -1);
    EXPECT_TRUE(ui.LogHas("denies access to the USB programmer"));
}

TEST_F(ConnectionTest, MakerValuesComeFromTheirFile) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.File("maker.conf"),
                                std::vector<std::uint8_t>{'u', 's', 'b', '_', 'v', 'e', 'n',  'd', 'o', 'r', '=',
                                                          '0', 'x', 'A', 'B', 'C', 'D', '\n', 'x', '=', '1', '\n'}));
    const std::string problems = LoadMakerValues(dir.path());
    EXPECT_EQ(Maker().usbVendor, 0xABCD);
    EXPECT_NE(problems.find("not understood: x=1"), std::string::npos);
    EXPECT_EQ(Maker().makerTag, "FNCK");
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// A parallel-port programmer answers only at one port base.
class ParallelSearch : public SimBench {
protected:
    void Answer(std::uint16_t base) {
        BindSlots(BindStep::ModelRoutines, 0).RdIdent = [this, base](int bits) {
            ++tries;
            IdBuf.fill(0);
            if (LptBase == base) std::copy_n(Maker().makerTag.begin(), 4, IdBuf.begin());
            return bits == 9 && LptBase == base ? 1 : -1;
        };
    }
    int tries = 0;
};

TEST_F(ParallelSearch, AutoTriesTheThreeBasesInOrder) {
    Answer(0x278);
    LptPortIdx = 0;
    LptBase = 0x3BC;
    EXPECT_EQ(Connect(0, kConnectCheck), 1);
    EXPECT_EQ(LptBase, 0x278);
    EXPECT_EQ(LptDirect, 1);
    EXPECT_EQ(tries, 7) << "both EEPROM sizes at the current base, 0x378 and 0x3BC, one at 0x278";
}

TEST_F(ParallelSearch, AConfiguredPortGetsOneMoreTry) {
    Answer(0x9999);
    LptPortIdx = 2;
    EXPECT_EQ(Connect(0, kConnectStartup), -1);
    EXPECT_EQ(LptBase, 0x3BC);
    EXPECT_EQ(tries, 4);
    EXPECT_TRUE(ui.LogHas("Can not find programming module (Yorvane)."));
    ASSERT_FALSE(ui.logStyles.empty());
    EXPECT_EQ(ui.logStyles.back(), LogStyle::Red);
}

TEST(IdentityRecord, CheckTextIsTheSumOfTheOtherBytes) {
    ResetMakerValues();
    std::array<std::uint8_t, kIdRecordSize> rec{};
    std::copy_n("FNCK", 4, rec.begin());
    std::copy_n("1234567", 7, rec.begin() + 4);
    rec[100] = 0xFF;
    const std::string check = IdentityRecordCheck(rec);
    EXPECT_EQ(check, "038d");  // 290 for the tag, 364 for the digits, 255
    std::copy_n(check.begin(), 4, rec.begin() + 24);
    EXPECT_TRUE(IdentityRecordValid(rec));
    for (auto& c : std::span(rec).subspan(24, 4)) c = static_cast<std::uint8_t>(std::toupper(c));
    EXPECT_TRUE(IdentityRecordValid(rec)) << "compared without regard to case";
    rec[50] = 1;
    EXPECT_FALSE(IdentityRecordValid(rec));
}

TEST(IdentityText, FieldsArePaddedToTheirPlaces) {
    ResetMakerValues();
    const std::string t = BuildIdentityText(8, "1.0B", "Y3-12345");
    ASSERT_EQ(t.size(), 64u);
    EXPECT_EQ(t.substr(0, 16), "FNCKYV3         ");
    EXPECT_EQ(t.substr(16, 16), "HWREV   1.0B    ");
    EXPECT_EQ(t.substr(32, 16), "SERAIL  Y3-12345");
    EXPECT_EQ(t.substr(48), "USBREV  1.0A    ");
    EXPECT_EQ(ExpectedIdentityTag(5), "FNCK            ");
}

}  // namespace
}  // namespace fennick::test
