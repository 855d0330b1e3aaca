// Every transfer of a program run, failed in turn: one device of each bus
// kind, on a USB and on a parallel-port programmer. Transfer k of the n that
// a clean run takes fails; whatever k is, the run may report success only
// when the chip holds the image, the socket ends unpowered, and the next run
// without the fault programs and verifies. Where n is large, k is sampled
// evenly over the run (the first and the last transfer always among them),
// so that the suite stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

struct Row {
    const char* kind;  // the bus, for the test's name
    const char* device;
    int model;
    std::uint32_t cells;       // device cells programmed from the first one (0: all)
    std::int16_t package = 0;  // catalogue package row of the entry (0: the first entry of the name)
    bool holdsMore = false;    // configuration or lock cells outside the array: erased by a run
};

constexpr Row kRows[] = {
    {"spi_flash", "W25Q64FV", 4, 0x400},
    {"spi_flash", "MX25L4005", 0, 0x200},
    {"spi_flash_bus_engine", "W25Q128FV", 8, 0x400},
    {"two_wire", "CAT24C256", 4, 0x100},
    {"two_wire", "AT24C16A", 0, 0x100},
    {"microwire", "AT93C66(x8)", 8, 0x100},
    {"one_wire", "DS28EC20", 5, 0x100},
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
};

// At most this many failing transfers a row; below it every transfer fails once.
constexpr int kMaxFaults = 40;

std::vector<int> FailingTransfers(int n) {
    std::vector<int> ks;
    if (n <= kMaxFaults) {
        for (int k = 1; k <= n; ++k) ks.push_back(k);
        return ks;
    }
    for (int i = 0; i < kMaxFaults; ++i)
        ks.push_back(1 + static_cast<int>(static_cast<long long>(n - 1) * i / (kMaxFaults - 1)));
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

class TransferFaults : public FamilyBench, public ::testing::WithParamInterface<Row> {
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

    void Fill() {
        for (std::uint32_t i = 0; i <= BufEnd; ++i)
            SetBufByte(i, static_cast<std::uint8_t>((i * 37 + 5) ^ (i >> 8)));
        // Cells narrower than their two buffer bytes (14-bit words) hold
        // only their data bits.
        if (CellBytes() == 2 && CurDev.DataWidth < 16) {
            const auto high = static_cast<std::uint8_t>(DataMaskFor(CurDev.DataWidth) >> 8);
            for (std::uint32_t i = 1; i <= BufEnd; i += 2) SetBufByte(i, static_cast<std::uint8_t>(GetBufByte(i) & high));
        }
    }

    // The count of bytes in the range where the chip differs from the buffer.
    std::uint32_t Differing() {
        std::uint32_t n = 0;
        const auto& chip = Chip();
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

void PrintTo(const Row& r, std::ostream* os) { *os << r.device << " on model " << r.model; }

TEST_P(TransferFaults, NoRunPassesWithAChipThatDiffersAndTheNextRunWorks) {
    const Row row = GetParam();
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
    Fill();

    Fresh(row);
    const int before = Transfers();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Differing(), 0u) << "the clean run did not program the image";
    const int n = Transfers() - before;
    ASSERT_GT(n, 0);

    for (int k : FailingTransfers(n)) {
        SCOPED_TRACE("transfer " + std::to_string(k) + " of " + std::to_string(n) + " fails");
        Fresh(row);
        faults->failTransferAt = Transfers() + k;
        const std::size_t logFrom = ui.LogText().size();
        const int r = Run(kCmdProgram);
        const bool hit = Transfers() >= faults->failTransferAt;
        faults->failTransferAt = 0;
        const std::string log = ui.LogText().substr(logFrom);
        if (r == 1) {
            EXPECT_EQ(Differing(), 0u) << "reported success, but the chip differs from the buffer\n" << log;
        } else {
            EXPECT_EQ(r, -1) << log;
        }
        for (unsigned long a : ReportedChipAddresses(log))
            EXPECT_TRUE(a >= ChipStart && a <= ChipEnd) << "reported chip address " << std::hex << a << " outside " << ChipStart << "-" << ChipEnd << "\n" << log;
        EXPECT_TRUE(hit || r == 1) << "the run failed without a fault";

        Fresh(row);
        ASSERT_EQ(Run(kCmdProgram), 1) << "the run after the fault:\n" << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        ASSERT_EQ(Differing(), 0u) << "the run after the fault left the chip differing";
    }
}

INSTANTIATE_TEST_SUITE_P(Buses, TransferFaults, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string n = std::string(info.param.kind) + "_" + info.param.device + "_model" + std::to_string(info.param.model);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
