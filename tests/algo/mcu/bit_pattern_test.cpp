// Command-string microcontrollers on the simulated USB programmers, read off
// the trace (no chip model speaks these strings; an empty socket's pulled-down
// data line reads as "done" and as zero bits): the ten leading low clocks, the
// argument bits, the page selects of Read and Program, the sampling strobe on
// socket pin 1, the identifier that is only logged, time-outs and packages
// without pin roles.
#include "algo/mcu/bit_pattern.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/mcu/issp_wire.h"
#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/chip_model.h"

namespace fennick::test {
namespace {

// clang-format off
constexpr std::string_view kProgramPage =
    "1101111011100000000000" "1101111011000001000000" "1001111100000111010000" "1001111100100001011000"
    "1101111010100000000000" "1101111010000000011000" "1001111101100100000000" "1101111100100110000000"
    "1101111101001000000000" "1101111000000000010000" "1101111100000000000000" "1101111111100010010000";
// clang-format on

// What the host puts on the data line at each rising clock edge of one
// string: its leading low clocks (nine: the first follows an execute step,
// which leaves the clock high), then the string; samples leave the line as
// it was.
std::string Played(std::string_view bits, std::uint32_t address = 0, std::uint32_t data = 0) {
    std::string out(9, '0');
    int a = 7, d = 7;
    char last = '0';
    for (char c : bits) {
        if (c == '0' || c == '1') last = c;
        if (c == 'a') last = static_cast<char>('0' + ((address >> a--) & 1));
        if (c == 'd') last = static_cast<char>('0' + ((data >> d--) & 1));
        if (c == 'Z') last = 'Z';
        if (c == 'D' || c == 'L' || c == 'H') --d;
        out += last;
    }
    return out;
}

// A chip that holds the data line high: it never signals an execute step done.
class BusyDataLine : public sim::ChipModel {
public:
    explicit BusyDataLine(int pin) : pin_(pin) {}
    void PinsChanged(sim::SocketPins& socket) override { socket.Drive(pin_, 1); }
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    int pin_;
    std::vector<std::uint8_t> array_;
};

std::size_t Count(const std::string& s, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

class BitPattern363 : public NamedPartBench {
protected:
    struct Pins {
        int clock, data;
    };
    Pins UseRow(const char* name, std::int16_t package = -1) {
        const DeviceEntry* found = nullptr;
        for (const auto& e : DeviceList)
            if (e.Name == name && static_cast<int>(e.Algo) == kAlgoBitPattern363) found = &e;
        EXPECT_NE(found, nullptr) << name;
        DeviceEntry dev = *found;
        if (package >= 0) dev.PinStyle = package;
        EXPECT_TRUE(FamilyBench::Use(dev, GetParam(), true)) << ui.LogText();
        // Each command plays only its own strings and the identifier check
        // that microcontrollers always get: no blank check or verify around it.
        svBlankBeforePgm.Set(0);
        svVfyAfterPgm.Set(0);
        svVfyAfterRd.Set(0);
        ChipStart = BufStart = 0;
        ChipEnd = BufEnd = 511;
        trace->Clear();
        return std::string_view(name).starts_with("CMDSTR-8") ? Pins{23, 24} : Pins{23, 25};
    }
    void HoldDataHigh(Pins p) {
        faults->emptySocket = false;
        board->InsertChip("CMDSTR-8", std::make_unique<BusyDataLine>(p.data), "");
    }
    int Rising(int pin) const {
        int n = 0, level = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a != pin) continue;
            if (e.b == 1 && level != 1) ++n;
            level = e.b;
        }
        return n;
    }
    bool AnySupplySwitched() const {
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Switch && e.b == 1) return true;
        return false;
    }
};

// Program stops at 255 and Read at 511 whatever the range says; each page
// write selects its page, then page 0 after the prepare-write string.
TEST_P(BitPattern363, ProgramAndReadPlayTheirPageSequences) {
    const Pins p = UseRow("CMDSTR-8");
    // Even bytes up to 255 and odd ones above, so that a load of a byte past
    // the end would show on the wire.
    for (std::uint32_t a = 0; a < 512; ++a) SetBufByte(a, static_cast<std::uint8_t>(a < 256 ? a * 2 : 2 * a + 1));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    std::string wire = EdgeStream(*trace, p.clock, p.data);
    EXPECT_EQ(Count(wire, std::string(kProgramPage)), 4u);
    for (std::uint32_t page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        std::size_t from = 0;
        for (std::uint32_t k = 0; k < page; ++k) from = wire.find(kProgramPage, from) + 1;
        const std::uint32_t first = page * 64;
        EXPECT_TRUE(InOrder(wire,
                            {Played("100aaaaaaaadddddddd000", 32, GetBufByte(first)),
                             Played("100aaaaaaaadddddddd000", 32 + 63, GetBufByte(first + 63)),
                             Played("10011111010dddddddd000", 0, page), Played("1001111110000000101000"),
                             Played("10011111010dddddddd000", 0, 0), std::string(kProgramPage)},
                            from));
    }
    EXPECT_EQ(wire.find(Played("100aaaaaaaadddddddd000", 32, GetBufByte(256))), std::string::npos);

    trace->Clear();
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    wire = EdgeStream(*trace, p.clock, p.data);
    EXPECT_TRUE(InOrder(wire, {Played("10011111010dddddddd000", 0, 7), Played("101aaaaaaaaZDDDDDDDDZ0", 32),
                               Played("101aaaaaaaaZDDDDDDDDZ0", 95)}));
    EXPECT_EQ(GetBufByte(511), 0);  // the empty socket's line reads low
}

// Every sample strobes socket pin 1: eight for the identifier (played by the
// identifier check before the read and again by the read's own entry), eight
// a byte.
TEST_P(BitPattern363, EachSamplePulsesThePinOneStrobe) {
    UseRow("CMDSTR-20");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Rising(1), 2 * 8 + 512 * 8) << ui.LogText();
}

// The identifier read is logged and the device's own reported; the entry's
// strings and the identifier string of the row's variant are on the wire.
TEST_P(BitPattern363, ReadIdLogsTheByteReadAndReportsTheDevicesOwn) {
    const struct {
        const char* row;
        std::uint32_t id;
        const char* string;
    } kVariants[] = {
        {"CMDSTR-8", 0x01, "10111111001ZLLLLLLLHZ0"},
        {"CMDSTR-8-ID2", 0x02, "10111111001ZLLLLLLHLZ0"},
        {"CMDSTR-20", 0x03, "10111111001ZLLLLLLHHZ0"},
        {"CMDSTR-20-ID4", 0x04, "10111111001ZLLLLLHLLZ0"},
    };
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.row);
        const Pins p = UseRow(v.row);
        InitOpState();
        ASSERT_EQ(RdId_363(), 1) << ui.LogText();
        EXPECT_EQ(IdRd2, v.id);
        EXPECT_TRUE(ui.LogHas("0000")) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
        const std::string wire = EdgeStream(*trace, p.clock, p.data);
        EXPECT_TRUE(InOrder(wire, {std::string(10, '0') + "1100101000000000000000",
                                   Played("1101111011100000000000" "1101111011000001000000"), Played(v.string)}));
    }
}

// A chip that never pulls the data line low: every operation fails with
// "Execute() FAIL" and leaves the socket unpowered.
TEST_P(BitPattern363, ATimedOutExecuteFailsEveryOperation) {
    for (int op : {kCmdProgram, kCmdRead, kCmdErase}) {
        SCOPED_TRACE(op);
        HoldDataHigh(UseRow("CMDSTR-8"));
        EXPECT_EQ(Run(op), -1);
        EXPECT_TRUE(ui.LogHas("Execute() FAIL")) << ui.LogText();
    }
    HoldDataHigh(UseRow("CMDSTR-8"));
    InitOpState();
    EXPECT_EQ(RdId_363(), -1);
    EXPECT_FALSE(board->AnySupplyOn());
}

// Only the 8- and 20-pin packages have pin roles.
TEST_P(BitPattern363, APackageWithoutPinRolesIsRefusedBeforeAnySupply) {
    UseRow("CMDSTR-8", 93);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
    EXPECT_FALSE(AnySupplySwitched());
}

INSTANTIATE_TEST_SUITE_P(Models, BitPattern363, ::testing::Values(4, 8));

}  // namespace
}  // namespace fennick::test
