// Every transfer of a program run, failed in turn: one device of each bus
// kind, on a USB and on a parallel-port programmer. Transfer k of the n that
// a clean run takes fails; whatever k is, the run may report success only
// when the chip holds the image, the socket ends unpowered, and the next run
// without the fault programs and verifies. A read run the same way: success
// only with the chip's content in the buffer. On the USB programmers the
// transfer is lost in one case and comes back short in another. Where n is large, k is sampled
// evenly over the run (the first and the last transfer always among them),
// so that the suite stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/family_bench.h"
#include "hw/usb/usb_queue.h"

namespace fennick::test {
namespace {

struct Row {
    const char* kind;  // the bus, for the test's name
    const char* device;
    int model;
    std::uint32_t cells;       // device cells programmed from the first one (0: all)
    std::int16_t package = 0;  // catalogue package row of the entry (0: the first entry of the name)
    bool holdsMore = false;    // configuration or lock cells outside the array: erased by a run
    bool fuses = false;        // a fuse map: the buffer holds one fuse a bit
};

constexpr Row kRows[] = {
    {"spi_flash", "W25Q64FV", 4, 0x400},
    {"spi_flash", "MX25L4005", 0, 0x200},
    {"spi_flash_bus_engine", "W25Q128FV", 8, 0x400},
    {"two_wire", "CAT24C256", 4, 0x100},
    {"two_wire", "AT24C16A", 0, 0x100},
    {"microwire", "AT93C66(x8)", 8, 0x100},
    {"microwire", "AT93C66(x8)", 0, 0x80},
    {"one_wire", "DS28EC20", 5, 0x100},  // no 1-Wire record on the parallel port
    {"eprom", "AT27C256R", 4, 0x400},
    {"eprom", "AT27C256R", 0, 0x200},
    {"nor_flash", "Am29F040B", 4, 0x400},
    {"nor_flash_bus_engine", "MX29LV160BTC", 8, 0x400},
    {"pic_icsp", "PIC16F886", 4, 0x100, 0, true},
    {"pic_icsp", "PIC16F886", 0, 0x100, 0, true},
    {"avr", "ATMEGA8", 4, 0x200, 0, true},
    {"avr", "ATMEGA8", 0, 0x200, 0, true},
    {"mcs51", "AT89C51", 4, 0x200, 0, true},
    {"mcs51", "AT89C51", 0, 0x200, 0, true},
    {"jtag", "XC18V04", 8, 0x400, 0, true},
    {"jtag", "XC18V01", 0, 0x400, 0, true},
    {"dataflash", "AT45DB161D", 4, 0x420, 980},
    {"dataflash", "AT45DB041B", 0, 0x420},
    {"config_prom", "XC1765E", 8, 0x400},
    {"config_prom", "XC1765E", 0, 0x400},
    {"logic_device", "GAL16V8", 4, 0, 0, true, true},
    {"logic_device", "GAL16V8D", 0, 0, 0, true, true},
};

// At most this many failing transfers a run (half as many in the runs that
// load the logic); below it every transfer fails once. FENNICK_TRANSFER_FAULTS
// sets another count for a longer run by hand.
int MaxFaults() {
    const char* v = std::getenv("FENNICK_TRANSFER_FAULTS");
    const int n = v ? std::atoi(v) : 0;
    return n >= 2 ? n : 40;
}

std::vector<int> FailingTransfers(int n, int most) {
    std::vector<int> ks;
    if (n <= most) {
        for (int k = 1; k <= n; ++k) ks.push_back(k);
        return ks;
    }
    for (int i = 0; i < most; ++i) ks.push_back(1 + static_cast<int>(static_cast<long long>(n - 1) * i / (most - 1)));
    return ks;
}

// Every chip address the log reports for a failing cell.
std::vector<unsigned long> ReportedChipAddresses(const std::string& log) {
    std::vector<unsigned long> out;
    const std::string key = "Chip addr:";
    for (auto at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        unsigned long a = 0;
        if (std::sscanf(log.c_str() + at + key.size(), "%lx", &a) == 1) out.push_back(a);
    }
    return out;
}

// A lost transfer, or on a USB programmer also one that comes back short
// (some of its packets delivered).
struct Case {
    Row row;
    bool shortOne;
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Row& r : kRows) {
        out.push_back({r, false});
        if (!IsParallelModel(r.model)) out.push_back({r, true});
    }
    return out;
}

class TransferFaults : public FamilyBench, public ::testing::WithParamInterface<Case> {
protected:
    int CellBytes() const { return CurDev.DataWidth > 8 ? 2 : 1; }

    void Range(std::uint32_t cells) {
        SplitMode = 0;
        SetDevRange();
        ChipStart = 0;
        ChipEnd = (cells ? std::min<std::uint32_t>(CurDev.Size, cells) : CurDev.Size) - 1;
        BufStart = 0;
        BufEnd = (ChipEnd + 1) * static_cast<std::uint32_t>(CellBytes()) - 1;
    }

    void Fill(const Row& row) {
        if (row.fuses) {
            for (std::uint32_t n = 0; n < CurDev.Size; ++n) SetBufBit(n, (n * 7 + 3) % 5 < 2);
            return;
        }
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, static_cast<std::uint8_t>((i * 37 + 5) ^ (i >> 8)));
        // Cells narrower than their two buffer bytes (14-bit words) hold
        // only their data bits.
        if (CellBytes() == 2 && CurDev.DataWidth < 16) {
            const auto high = static_cast<std::uint8_t>(DataMaskFor(CurDev.DataWidth) >> 8);
            for (std::uint32_t i = 1; i <= BufEnd; i += 2)
                SetBufByte(i, static_cast<std::uint8_t>(GetBufByte(i) & high));
        }
    }

    // A buffer that holds nothing of the chip.
    void Clear(const Row& row) {
        if (row.fuses) {
            for (std::uint32_t n = 0; n < CurDev.Size; ++n) SetBufBit(n, 0);
            return;
        }
        for (std::uint32_t i = 0; i <= BufEnd; ++i) SetBufByte(i, 0);
    }

    // The count of bytes (or fuses) in the range where the chip differs from
    // the buffer.
    std::uint32_t Differing(const Row& row) {
        std::uint32_t n = 0;
        const auto& chip = Chip();
        if (row.fuses) {
            for (std::uint32_t f = 0; f < CurDev.Size; ++f)
                if (((chip[f / 8] >> (f % 8)) & 1) != GetBufBit(f)) ++n;
            return n;
        }
        for (std::uint32_t i = 0; i <= BufEnd && i < chip.size(); ++i)
            if (chip[i] != GetBufByte(i)) ++n;
        return n;
    }

    // A fresh part: erased by the program where the part holds more than
    // its array, otherwise as it leaves the factory.
    void Fresh(const Row& row) {
        if (row.holdsMore && (CurDev.OpFlags & kOpErase)) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        } else {
            std::fill(Chip().begin(), Chip().end(), 0xFF);
        }
    }
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.row.device << " on model " << c.row.model << (c.shortOne ? ", short transfers" : ", lost transfers");
}

TEST_P(TransferFaults, NoRunPassesWithAChipThatDiffersAndTheNextRunWorks) {
    const Row row = GetParam().row;
    // The fault: transfer k is lost, or comes back short.
    auto failAt = [&](int k) {
        (GetParam().shortOne ? faults->shortTransferAt : faults->failTransferAt) = Transfers() + k;
    };
    auto clearFault = [&] { faults->failTransferAt = faults->shortTransferAt = 0; };
    const DeviceEntry* dev = nullptr;
    for (const auto& e : DeviceList)
        if (e.Name == row.device && (row.package == 0 || e.PinStyle == row.package)) {
            dev = &e;
            break;
        }
    ASSERT_NE(dev, nullptr) << row.device << " is not in the catalogue";
    ASSERT_TRUE(Use(*dev, row.model)) << ui.LogText();
    ASSERT_NE(board->Sock().chip, nullptr);
    svIdCheck.Set(1);
    Range(row.cells);
    Fill(row);

    // Two kinds of run: one that first loads the logic configuration (the
    // first run on a programmer, and any run after a lost transfer), and one
    // that finds it loaded, whose transfers are all the program's own.
    for (const bool withLogic : {true, false}) {
        SCOPED_TRACE(withLogic ? "a run that loads the logic" : "a run with the logic loaded");
        auto program = [&] {
            if (withLogic) CurLogic = -1;
            return Run(kCmdProgram);
        };
        Fresh(row);
        const int before = Transfers();
        ASSERT_EQ(program(), 1) << ui.LogText();
        ASSERT_EQ(Differing(row), 0u) << "the clean run did not program the image";
        const int n = Transfers() - before;
        ASSERT_GT(n, 0);

        for (int k : FailingTransfers(n, withLogic ? MaxFaults() / 2 : MaxFaults())) {
            SCOPED_TRACE("transfer " + std::to_string(k) + " of " + std::to_string(n) + " fails");
            Fresh(row);
            failAt(k);
            const int at = Transfers() + k;
            const std::size_t logFrom = ui.LogText().size();
            const int r = program();
            EXPECT_GE(Transfers(), at) << "the run took fewer transfers than the clean one";
            clearFault();
            const std::string log = ui.LogText().substr(logFrom);
            if (r == 1) {
                EXPECT_EQ(Differing(row), 0u) << "reported success, but the chip differs from the buffer\n" << log;
            } else {
                EXPECT_EQ(r, -1) << log;
            }
            for (unsigned long a : ReportedChipAddresses(log))
                EXPECT_TRUE(a >= ChipStart && a <= ChipEnd)
                    << "reported chip address " << std::hex << a << " outside " << ChipStart << "-" << ChipEnd << "\n"
                    << log;

            Fresh(row);
            ASSERT_EQ(program(), 1) << "the run after the fault:\n" << ui.LogText();
            EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
            ASSERT_EQ(Differing(row), 0u) << "the run after the fault left the chip differing";
        }
    }

    // A read run: one that reports success has the chip's content in the
    // buffer, and the next read works.
    const int before = Transfers();
    Clear(row);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    ASSERT_EQ(Differing(row), 0u) << "the clean read did not read the chip";
    const int n = Transfers() - before;
    for (int k : FailingTransfers(n, MaxFaults())) {
        SCOPED_TRACE("transfer " + std::to_string(k) + " of the read's " + std::to_string(n) + " fails");
        Clear(row);
        failAt(k);
        const int r = Run(kCmdRead);
        clearFault();
        if (r == 1) {
            EXPECT_EQ(Differing(row), 0u) << "reported success, but the buffer differs from the chip\n" << ui.LogText();
        } else {
            EXPECT_EQ(r, -1) << ui.LogText();
        }
        Clear(row);
        ASSERT_EQ(Run(kCmdRead), 1) << "the read after the fault:\n" << ui.LogText();
        ASSERT_EQ(Differing(row), 0u) << "the read after the fault left the buffer differing";
    }
}

// The power-down on its own: each of its transfers failed in turn still
// leaves the socket unpowered, and the link marked.
class PowerDownFaults : public FamilyBench, public ::testing::WithParamInterface<int> {
protected:
    void PowerUp() {
        HwFunc.SetLevels(50, 120, 0, 0);
        HwFunc.GndPin(14, 1);
        HwFunc.VccPin(28, 1);
        HwFunc.VppPin(1, 1);
        HwFunc.VccOnOff(1, 50);
        HwFunc.VppOnOff(1, 120);
        UsbFlush();
    }
};

TEST_P(PowerDownFaults, EachLostTransferOfThePowerDownStillLeavesTheSocketUnpowered) {
    const DeviceEntry* dev = FindDevice("AT27C256R");
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, GetParam())) << ui.LogText();
    PowerUp();
    ASSERT_TRUE(board->AnySupplyOn()) << "the socket did not power up";
    const int before = Transfers();
    PowerDownSocket();
    UsbFlush();
    const int n = Transfers() - before;
    ASSERT_FALSE(board->AnySupplyOn()) << PoweredPins();
    ASSERT_FALSE(HwLinkFailed());
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE("transfer " + std::to_string(k) + " of " + std::to_string(n) + " fails");
        PowerUp();
        ASSERT_TRUE(board->AnySupplyOn());
        faults->failTransferAt = Transfers() + k;
        PowerDownSocket();
        UsbFlush();
        faults->failTransferAt = 0;
        EXPECT_FALSE(board->AnySupplyOn()) << PoweredPins();
        EXPECT_TRUE(HwLinkFailed()) << "a lost transfer of the power-down went unnoticed";
        ClearLinkFailure();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PowerDownFaults, ::testing::Values(0, 1, 3, 4, 6, 8, 9),
                         [](const auto& info) { return "model" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Buses, TransferFaults, ::testing::ValuesIn(Cases()), [](const auto& info) {
    const Row& r = info.param.row;
    std::string n = std::string(r.kind) + "_" + r.device + "_model" + std::to_string(r.model) +
                    (info.param.shortOne ? "_short" : "_lost");
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
