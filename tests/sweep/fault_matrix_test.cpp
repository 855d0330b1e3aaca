// The fault matrix: each device with a chip model, on each model that runs it,
// programmed while one fault is injected. The command must fail with the text
// that names the failure, report the faulty cell's chip address where there is
// one, leave the socket unpowered and the buffer as it was, and the next run
// after the fault is cleared must work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "hw/family_bench.h"

namespace fennick::test {
namespace {

enum class Fault {
    StuckBit,
    WrongId,
    NeverReady,
    NeverReadyInLastPage,
    CablePulledMidway,
    CablePulledNearEnd,
    TransferLostMidway,
    TransferLostNearEnd,
    EmptySocket,
};

constexpr unsigned Bit(Fault f) { return 1u << static_cast<unsigned>(f); }
constexpr unsigned kCellFaults = Bit(Fault::StuckBit) | Bit(Fault::WrongId) | Bit(Fault::EmptySocket);
constexpr unsigned kBusyFaults = Bit(Fault::NeverReady) | Bit(Fault::NeverReadyInLastPage);
constexpr unsigned kLostTransfers = Bit(Fault::TransferLostMidway) | Bit(Fault::TransferLostNearEnd);
constexpr unsigned kPulledCables = Bit(Fault::CablePulledMidway) | Bit(Fault::CablePulledNearEnd);
constexpr unsigned kTransportFaults = kLostTransfers | kPulledCables;

struct Row {
    const char* device;
    int model;
    std::uint32_t cells;  // device cells programmed from the first one
    unsigned faults;      // the faults the row runs under
    const char* variant = "";  // tells apart rows of one device and model
};

// A one-time-programmable EPROM has no busy state, and the parallel-port
// programmer has no transfers to lose.
constexpr Row kRows[] = {
    {"AT27C256R", 0, 0x8000, Bit(Fault::StuckBit) | Bit(Fault::EmptySocket)},
    {"AT27C256R", 4, 0x8000, kCellFaults | kTransportFaults},
    {"AT27C256R", 8, 0x8000, kCellFaults | kTransportFaults},
    {"W25Q128FV", 8, 0x2000, kCellFaults | kBusyFaults | kTransportFaults},
    {"W25Q128FV", 4, 0x1000, kCellFaults | kBusyFaults | kTransportFaults},
    {"MX29LV160BTC", 8, 0x2000, kCellFaults | kBusyFaults | kTransportFaults},
    // A range that ends where the buffer moves to its next page.
    {"W25Q128FV", 8, 0x10000, Bit(Fault::NeverReadyInLastPage), "page_end"},
    {"MX29LV160BTC", 8, 0x8000, Bit(Fault::NeverReadyInLastPage), "page_end"},
};

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::StuckBit:
            return "stuck_bit";
        case Fault::WrongId:
            return "wrong_id";
        case Fault::NeverReady:
            return "never_ready";
        case Fault::NeverReadyInLastPage:
            return "never_ready_in_last_page";
        case Fault::CablePulledMidway:
            return "cable_pulled_midway";
        case Fault::CablePulledNearEnd:
            return "cable_pulled_near_end";
        case Fault::TransferLostMidway:
            return "transfer_lost_midway";
        case Fault::TransferLostNearEnd:
            return "transfer_lost_near_end";
        case Fault::EmptySocket:
            return "empty_socket";
    }
    return "?";
}

bool IsTransport(Fault f) {
    return f == Fault::CablePulledMidway || f == Fault::CablePulledNearEnd || f == Fault::TransferLostMidway ||
           f == Fault::TransferLostNearEnd;
}

struct Case {
    Row row;
    Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.row.device << " on model " << c.row.model << ", " << FaultName(c.fault);
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Row& r : kRows)
        for (unsigned f = 0; f <= static_cast<unsigned>(Fault::EmptySocket); ++f)
            if (r.faults & (1u << f)) out.push_back({r, static_cast<Fault>(f)});
    return out;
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

class FaultMatrix : public FamilyBench, public ::testing::WithParamInterface<Case> {
protected:
    int CellBytes() const { return CurDev.DataWidth > 8 ? 2 : 1; }

    void Range(std::uint32_t cells) {
        SplitMode = 0;
        SetDevRange();
        ChipStart = 0;
        ChipEnd = std::min<std::uint32_t>(CurDev.Size, cells) - 1;
        BufStart = 0;
        BufEnd = (ChipEnd + 1) * static_cast<std::uint32_t>(CellBytes()) - 1;
    }

    // A fresh part in the socket.
    void Blank() {
        if (board->Sock().chip) std::fill(Chip().begin(), Chip().end(), 0xFF);
    }

    std::vector<std::uint8_t> Buffer() const {
        std::vector<std::uint8_t> b(BufEnd + 0x101);
        for (std::uint32_t i = 0; i < b.size(); ++i) b[i] = GetBufByte(i);
        return b;
    }

    // Transfers of a clean program run from a fresh part.
    int TransfersOfAProgramRun() {
        Blank();
        const int before = port->At(0).Transfers();
        EXPECT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        return port->At(0).Transfers() - before;
    }
};

TEST_P(FaultMatrix, FailsWithItsTextAndAddressAndTheNextRunWorks) {
    const Case c = GetParam();
    const DeviceEntry* dev = FindDevice(c.row.device);
    ASSERT_NE(dev, nullptr) << c.row.device << " is not in the catalogue";
    ASSERT_TRUE(Use(*dev, c.row.model, c.fault == Fault::EmptySocket)) << ui.LogText();
    Range(c.row.cells);
    for (std::uint32_t i = 0; i <= BufEnd + 0x100; ++i)
        SetBufByte(i, static_cast<std::uint8_t>((i * 37 + 5) ^ (i >> 8)));

    const std::uint32_t page = std::max<std::uint32_t>(pg.Page, 256);
    const std::uint32_t lastPage = (ChipEnd + 1) - page;
    const std::uint32_t stuckCell = 0x123;
    // The stuck bit must be one the image programs to 0.
    for (int b = 0; b < CellBytes(); ++b) SetBufByte(stuckCell * static_cast<std::uint32_t>(CellBytes()) + b, 0x00);

    const int transfers = IsTransport(c.fault) ? TransfersOfAProgramRun() : 0;
    Blank();
    const std::vector<std::uint8_t> before = Buffer();

    // The error texts that may end the run: a lost transfer fails the step
    // it falls in, and a cell that reads wrong fails the program step or the
    // verify after it, depending on whether the family verifies as it goes.
    std::vector<std::string> texts = {"Program error.", "Verification error."};
    std::vector<unsigned long> addrs;  // the addresses the report may give; empty: any
    switch (c.fault) {
        case Fault::StuckBit:
            faults->stuckBitAddr = stuckCell;
            faults->stuckBitMask = 0x10;
            addrs = {stuckCell};
            break;
        case Fault::WrongId:
            svIdCheck.Set(1);
            faults->wrongId = true;
            texts = {"Incorrect device ID"};
            break;
        case Fault::NeverReady:
            faults->chipNeverReady = true;
            break;
        case Fault::NeverReadyInLastPage:
            faults->chipNeverReadyFrom = static_cast<std::int64_t>(lastPage) * CellBytes();
            for (std::uint32_t a = lastPage; a <= ChipEnd; ++a) addrs.push_back(a);
            break;
        case Fault::CablePulledMidway:
            faults->pullCableAt = port->At(0).Transfers() + transfers / 2;
            break;
        case Fault::CablePulledNearEnd:
            faults->pullCableAt = port->At(0).Transfers() + transfers * 9 / 10;
            break;
        case Fault::TransferLostMidway:
            faults->failTransferAt = port->At(0).Transfers() + transfers / 2;
            break;
        case Fault::TransferLostNearEnd:
            faults->failTransferAt = port->At(0).Transfers() + transfers * 9 / 10;
            break;
        case Fault::EmptySocket:
            texts.push_back("Blank check error.");
            break;
    }

    const std::size_t logFrom = ui.LogText().size();
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    const std::string log = ui.LogText().substr(logFrom);
    EXPECT_TRUE(
        std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return log.find(t) != std::string::npos; }))
        << "no error text:\n"
        << log;
    // Whatever the fault, a reported cell lies inside the range.
    for (unsigned long a : ReportedChipAddresses(log))
        EXPECT_TRUE(a >= ChipStart && a <= ChipEnd) << "reported chip address " << std::hex << a << "\n" << log;
    if (!addrs.empty()) {
        const auto reported = ReportedChipAddresses(log);
        ASSERT_FALSE(reported.empty()) << "no failing address:\n" << log;
        EXPECT_NE(std::find(addrs.begin(), addrs.end(), reported.front()), addrs.end())
            << "reported chip address " << std::hex << reported.front() << "\n"
            << log;
    }
    EXPECT_TRUE(Buffer() == before) << "the buffer changed";

    // The program itself finds its way back: no reset of the host's USB
    // state between the runs, as none happens for a user.
    *faults = sim::Faults{};
    if (c.fault == Fault::CablePulledMidway || c.fault == Fault::CablePulledNearEnd) port->At(0).Replug();
    if (c.fault == Fault::EmptySocket) {
        ASSERT_TRUE(Use(*dev, c.row.model)) << ui.LogText();
        Range(c.row.cells);
    }
    Blank();
    EXPECT_EQ(Run(kCmdProgram), 1) << "after the fault was cleared:\n" << ui.LogText();
    EXPECT_TRUE(Buffer() == before);
    // A run that reports success leaves the chip holding the image.
    ASSERT_NE(board->Sock().chip, nullptr);
    std::uint32_t differing = 0;
    for (std::uint32_t i = 0; i <= BufEnd; ++i)
        if (Chip()[i] != before[i]) ++differing;
    EXPECT_EQ(differing, 0u) << "bytes of the chip that differ from the buffer";
}

INSTANTIATE_TEST_SUITE_P(Devices, FaultMatrix, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string n = std::string(info.param.row.device) + "_model" + std::to_string(info.param.row.model) + "_" +
                    FaultName(info.param.fault);
    if (*info.param.row.variant) n += std::string("_") + info.param.row.variant;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
