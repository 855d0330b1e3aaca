#include "engine/bus/two_wire.h"

#include <fmt/format.h>

#include "engine/wire_bench.h"
#include "hw/usb/usb_transport.h"

namespace fennick::test {
namespace {

// The bus as a listener sees it: "S" a start, "P" a stop, and every byte the
// master sent, in hex. Acknowledge slots are dropped.
std::string DecodeI2c(const std::vector<PinRecorder::Change>& changes) {
    int scl = 1, sda = 1, bits = 0, byte = 0;
    std::string out;
    for (const auto& c : changes) {
        const int level = c.level == 2 ? 1 : c.level;
        if (c.pin == i2c.Sda) {
            if (scl == 1 && level != sda) {
                out += level == 0 ? "S " : "P ";
                bits = byte = 0;
            }
            sda = level;
        } else if (c.pin == i2c.Scl) {
            if (level == 1 && scl == 0) {
                if (bits < 8) byte = (byte << 1) | sda;
                if (++bits == 9) {
                    out += fmt::format("{:02X} ", byte);
                    bits = byte = 0;
                }
            }
            scl = level;
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

using TwoWire = BufferBench;

TEST_F(TwoWire, AddressesTheFirstCellBySubAlgorithm) {
    struct Case {
        int sub;
        bool read;
        std::uint32_t address;
        const char* bus;
    };
    const Case cases[] = {
        {1, true, 0x2F0, "S A4 F0 S A5"},
        {0, false, 0x30, "S 60 11 22 P"},
        {0, true, 0x30, "S 61"},  // a read from a range inside the part starts there
        {2, true, 0x1234, "S A0 12 34 S A1"},
        {4, true, 0x1234, "S A0 12 34 S A1"},  // read back as it is written
        {4, false, 0x1234, "S A0 12 34 11 22 P"},
        {5, true, 0x10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sub-algorithm " << c.sub << " at " << c.address);
        PinRecorder rec;
        SubAlgo = static_cast<std::uint8_t>(c.sub);
        OpState.Page = 2;
        OpState.Cur = 0;
        OpState.BuffInc = 1;
        Buffer8[0] = 0x11;
        Buffer8[1] = 0x22;
        if (c.read)
            i2c.SetRdAddr(c.address);
        else
            EXPECT_EQ(i2c.PgmPage(c.address), 1);
        EXPECT_EQ(DecodeI2c(rec.changes), c.bus);
    }
    SubAlgo = 0;
}

TEST_F(TwoWire, APageTakesItsBytesWithTheBufferStep) {
    PinRecorder rec;
    SubAlgo = 2;
    OpState.Page = 3;
    OpState.Cur = 1;
    OpState.BuffInc = 2;  // the odd lane of an even/odd split
    for (int i = 0; i < 8; ++i) Buffer8[i] = static_cast<std::uint8_t>(0x10 + i);
    i2c.PgmPage(0x40);
    EXPECT_EQ(DecodeI2c(rec.changes), "S A0 00 40 11 13 15 P");
    SubAlgo = 0;
}

TEST_F(TwoWire, ReadsTheBitsAtOnceWhereTheVectorActsAtOnce) {
    PinRecorder rec;
    rec.script = {1, 0, 1, 0, 0, 1, 0, 1};
    i2c.RdByte(true);
    EXPECT_EQ(OpState.read_d, 0xA5u);
}

class TwoWireChip : public WireBench {
protected:
    // The family's road: set-up, then pages from ChipStart, then a read from
    // ChipStart decoded batch by batch.
    int Program() {
        if (i2c.Init(1) != 1) return -1;
        OpState.BuffInc = 1;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; a += static_cast<std::uint32_t>(OpState.Page)) {
            OpState.Cur = static_cast<int>(a);
            if (i2c.PgmPage(a) != 1) return -1;
        }
        i2c.PowerOff();
        return UsbFlush();
    }
    std::vector<std::uint8_t> Read() {
        std::vector<std::uint8_t> got;
        if (i2c.Init(2) != 1) return got;
        i2c.SetRdAddr(ChipStart);
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) i2c.RdByte(a == ChipEnd);
        i2c.Stop();
        if (UsbExecute() != 1) return got;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            got.push_back(static_cast<std::uint8_t>(USB_Func.ReadFunc()));
        i2c.PowerOff();
        UsbFlush();
        return got;
    }
    void Device(std::uint32_t size, int sub, int page) {
        CurDev.Size = size;
        CurDev.PinStyle = 0;  // DIP8: VCC on 28, ground on 24
        SubAlgo = static_cast<std::uint8_t>(sub);
        pg.Vccp = 500;
        pg.Page = page;
        pg.Tpwp = 5000;
    }
    void TearDown() override {
        SubAlgo = 0;
        WireBench::TearDown();
    }
};

TEST_F(TwoWireChip, ProgramsAndReadsARangeAcrossABlockOfA24C16) {
    Seat("AT24C16");
    Device(2048, 1, 16);
    ChipStart = 0x1F0;
    ChipEnd = 0x22F;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 7 + 3);
    ASSERT_EQ(Program(), 1) << ui.LogText();
    EXPECT_FALSE(prog->board().AnySupplyOn());
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    EXPECT_EQ(Chip()[ChipStart - 1], 0xFF);
    EXPECT_EQ(Chip()[ChipEnd + 1], 0xFF);

    const auto got = Read();
    ASSERT_EQ(got.size(), ChipEnd - ChipStart + 1);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) EXPECT_EQ(got[a - ChipStart], Buffer8[a]) << a;
    EXPECT_FALSE(prog->board().AnySupplyOn());
    EXPECT_THAT(Errors(*prog), ::testing::IsEmpty());
}

TEST_F(TwoWireChip, ReadsFromInsideAPartWithTheAddressInTheCommand) {
    Seat("X24C01");
    Device(128, 0, 4);
    for (std::size_t a = 0; a < 128; ++a) Chip()[a] = static_cast<std::uint8_t>(a ^ 0x5A);
    ChipStart = 0x30;
    ChipEnd = 0x37;
    const auto got = Read();
    ASSERT_EQ(got.size(), 8u);
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) EXPECT_EQ(got[a - ChipStart], a ^ 0x5A) << a;
}

TEST_F(TwoWireChip, APackageWithoutAGroundRuleSwitchesNothingOn) {
    Seat("AT24C16");
    Device(2048, 1, 16);
    CurDev.PinStyle = 5;  // a row nothing is known of
    EXPECT_EQ(i2c.Init(1), -1);
    EXPECT_TRUE(ui.LogHas("No supply rule gives the ground pins of package 5; nothing is switched on."))
        << ui.LogText();
    ClearLinkFailure();
    UsbFlush();
    EXPECT_FALSE(prog->board().AnySupplyOn());
}

TEST_F(TwoWireChip, ALostTransferFailsThePage) {
    Seat("AT24C64");
    Device(8192, 2, 32);
    ASSERT_EQ(i2c.Init(1), 1);
    prog->faults().failTransferAt = prog->Transfers() + 1;
    int result = 1;
    for (std::uint32_t a = 0; a < 0x2000 && result == 1; a += 32) {
        OpState.Cur = static_cast<int>(a);
        result = i2c.PgmPage(a);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(UsbFlush(), -1) << "the failure holds for the rest of the step";
}

}  // namespace
}  // namespace fennick::test
