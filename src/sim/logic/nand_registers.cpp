// The parallel NAND configurations of the USB programmers. Register 3 holds
// CE# (bit 4, high = deselected), ALE (bit 5) and CLE (bit 6); a write of
// register 1 is a command cycle under CLE, an address cycle under ALE and a
// data cycle otherwise (register 2 first holds the high byte). Bit 1 of
// register 4 is RE#: its falling edge takes a data cycle from the chip,
// which queued reads of registers 1 and 2 then answer.
//
// The second generation (389, 390) wires the socket by its scheme (register
// 14: 0 TSOP-48, 1 the 63-ball package on the scheme adapter, 2 the 63-ball
// adapter of the bus-engine family's pin map); configuration 391 is the same
// logic for 16-bit parts in TSOP-48, which leads IO0-IO7 to the even pins
// from 26 and IO8-IO15, from register 2, to the odd pins beside them (our own
// definition: the images are not here). Register 14 with bit 7 waits for
// R/B#, with bit 6 starts the block reader, which streams one word a data
// cycle and reads the next row at each page end (a large-page part read
// without bit 5, the five-cycle addressing of the next row, gives one word
// more at each page end: the reader's turn to that row); without it the
// stream gives one data cycle a word. The third generation (299,
// and 534 with the same engine) takes the pins from engine functions (data
// line i 3 + i, CE# 19, RE# 20, WE# 21, ALE 22, CLE 23) and reads pages by
// itself: register 116 the bytes a
// page, 124 the first row (armed by 123 = 0 and a row), 117 the pages less
// one; without a row, 117 reads data cycles only. The page reader proper
// takes its row from 124 and its column from 126 and runs on a write of 118
// (the pages less one), loading each page by command, address and 0x30 from
// that column on, driving CE# itself. Register 122 waits for R/B#, bounded by the polling time
// of register 121 (the error latch then).
#include <array>
#include <string>

#include "sim/logic_config.h"
#include "sim/nand_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kCtrl = 3, kRe = 4, kScheme = 14;
constexpr int kEngine = 100, kPinSelect = 112, kPinFunc = 113, kReadyPin = 114, kPageBytes = 116, kReadStart = 117;
constexpr int kPageCount = 118, kColumn = 126;
constexpr int kPollTime = 121, kWaitReady = 122, kReadPhase = 123, kRow = 124, kPageKind = 125, kConfig = 127;
constexpr int kCeHighBit = 0x10, kAleBit = 0x20, kCleBit = 0x40, kReBit = 0x02;
constexpr int kSchemeWait = 0x80, kSchemeBlockRead = 0x40, kSchemeFiveCycles = 0x20;
constexpr int kSmallPageSpareBytes = 528;
constexpr int kFnHigh = 1, kFnIo0 = 3, kFnCe = 19, kFnRe = 20, kFnWe = 21, kFnAle = 22, kFnCle = 23;
constexpr std::uint64_t kSchemeWaitLimitUs = 100000;

// Scheme 1 is our own routing of the 63-ball package's balls (the JEDEC
// ball-out of x8 parts) onto the socket: WP# (C3) 2, ALE (C4) 3, CE# (C6) 5,
// WE# (C7) 6, R/B# (C8) 7, RE# (D4) 9, CLE (D5) 10, IO0-IO7 (H4, J4, K4, K5,
// K6, J7, K7, J8) 26-33, VCC (D3, H8, J6) 37 and VSS (C5, K3, K8) 36.
const NandWiring kSchemes[] = {
    {9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}, 1ull << 19},    // 0: TSOP-48, WP# high
    {5, 9, 6, 3, 10, {26, 27, 28, 29, 30, 31, 32, 33}, 1ull << 2},       // 1: 63-ball package, WP# high
    {31, 25, 10, 14, 44, {32, 33, 34, 37, 39, 43, 42, 47}, 1ull << 11},  // 2: 63-ball adapter, WP# high
};
// Configuration 391: 16-bit parts in TSOP-48 (scheme 0 only).
const NandWiring kScheme16 = {
    9, 8, 18, 17, 16, {26, 28, 30, 32, 40, 42, 44, 46}, 1ull << 19, {27, 29, 31, 33, 41, 43, 45, 47}};

class NandRegisters : public LogicConfig {
public:
    NandRegisters(int number, bool engine, bool wide = false) : number_(number), engine_(engine), wide_(wide) {
        func_.fill(-1);
    }
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (command != lastReg_) byteIdx_ = 0;
        lastReg_ = command;
        const int byte = byteIdx_++;
        switch (command) {
            case kData:
                // IO8-IO15 carry register 2 only where the configuration leads them.
                Cycle(b, static_cast<std::uint16_t>(((LeadsHighByte() ? high_ : 0) << 8) | (value & 0xFF)));
                return true;
            case kDataHigh:
                high_ = value & 0xFF;
                return true;
            case kCtrl:
                ctrl_ = value;
                return true;
            case kRe: {
                const bool low = !(value & kReBit);
                if (low && reHigh_) {
                    NandBusChip* chip = Chip(b);
                    latch_ = chip && Selected() ? chip->DataOut(b) : 0xFF;
                }
                reHigh_ = !low;
                return true;
            }
            case 5:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
                return true;  // power sequence and the address counter of the block reader
            case kScheme:
                if (engine_) return true;  // the engine wires the pins itself
                return SchemeCommand(host, value);
            default:
                break;
        }
        if (!engine_) return command == kPollTime || (command <= 15 && value == 0);
        switch (command) {
            case kEngine:
                on_ = value == 1;
                b.Note(TraceKind::Register, command, value, on_ ? "engine on" : "engine off");
                return true;
            case kPinSelect:
                select_ = value;
                return true;
            case kPinFunc:
                if (select_ >= 0 && select_ < kPins) {
                    func_[static_cast<std::size_t>(select_)] = value;
                } else if (select_ < 48 || select_ >= 64) {
                    b.Error("NAND pin select " + std::to_string(select_));
                }
                return true;
            case kReadyPin:
            case kPageKind:
            case kConfig:
                if (command == kConfig) config_ = value;
                return true;
            case kPageBytes:
                pageBytes_ = Gather(pageBytes_, byte, value, 2);
                return true;
            case kPollTime:
                pollTime_ = Gather(pollTime_, byte, value, 4);
                return true;
            case kReadPhase:
                rowArmed_ = false;
                return true;
            case kRow:
                row_ = Gather(row_, byte, value, 3);
                rowArmed_ = true;
                return true;
            case kWaitReady:
                WaitReady(host, PollLimit());
                return true;
            case kReadStart:
                EngineRead(host, value + 1, rowArmed_, 0, false);
                return true;
            case kColumn:
                column16_ = Gather(column16_, byte, value, 2);
                return true;
            case kPageCount:
                EngineRead(host, value + 1, true, column16_, true);
                return true;
            default:
                return command <= 15 && value == 0;
        }
    }

    bool Read(LogicHost& host, int reg, std::uint16_t* word) override {
        if (reg == kData) return *word = latch_ & 0xFF, true;
        if (reg == kDataHigh) return *word = latch_ >> 8, true;
        return LogicConfig::Read(host, reg, word);
    }

    void StreamMore(LogicHost& host, std::size_t n, std::vector<std::uint8_t>& out) override {
        Board& b = host.board;
        NandBusChip* chip = Chip(b);
        if (!blockRead_) {
            // Without the block reader each word is one data cycle as it comes.
            if (engine_) return;
            for (std::size_t i = 0; i < n; i += 2) {
                const std::uint16_t v = chip && Selected() ? chip->DataOut(b) : 0xFFFF;
                PushWord(out, v);
            }
            return;
        }
        for (std::size_t i = 0; i < n; i += 2) {
            std::uint16_t v = 0xFFFF;
            if (chip && Selected()) {
                // Bus cycles of one page with its spare: words on a 16-bit part.
                const int page = chip->PageSpareBytes() / (wide_ ? 2 : 1);
                const bool turnWord = !(schemeBits_ & kSchemeFiveCycles) && page > kSmallPageSpareBytes;
                if (column_ == page + (turnWord ? 1 : 0)) {
                    chip->NextRow(b);
                    Pass(b, chip, kSchemeWaitLimitUs);
                    column_ = 0;
                }
                if (column_ < page) v = chip->DataOut(b);
                ++column_;
            }
            PushWord(out, v);
        }
    }

private:
    static std::uint32_t Gather(std::uint32_t current, int idx, int value, int bytes) {
        idx %= bytes;
        if (idx == 0) current = 0;
        return current | (static_cast<std::uint32_t>(value & 0xFF) << (8 * idx));
    }

    bool Selected() const { return !(ctrl_ & kCeHighBit); }
    bool LeadsHighByte() const { return wide_ || engine_; }
    // One read-back word: the high byte is IO8-IO15 where they are led.
    void PushWord(std::vector<std::uint8_t>& out, std::uint16_t v) const {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(wide_ ? static_cast<std::uint8_t>(v >> 8) : 0);
    }

    NandWiring Wiring() const {
        if (wide_) return scheme_ == 0 ? kScheme16 : NandWiring{};
        if (!engine_) return scheme_ >= 0 && scheme_ < 3 ? kSchemes[scheme_] : NandWiring{};
        NandWiring w;
        for (int p = 0; p < kPins; ++p) {
            const int f = func_[static_cast<std::size_t>(p)];
            if (f >= kFnIo0 && f < kFnIo0 + 8) w.io[static_cast<std::size_t>(f - kFnIo0)] = p + 1;
            if (f >= kFnIo0 + 8 && f < kFnIo0 + 16) w.ioHigh[static_cast<std::size_t>(f - kFnIo0 - 8)] = p + 1;
            if (f == kFnCe) w.ce = p + 1;
            if (f == kFnRe) w.re = p + 1;
            if (f == kFnWe) w.we = p + 1;
            if (f == kFnAle) w.ale = p + 1;
            if (f == kFnCle) w.cle = p + 1;
            if (f == kFnHigh) w.heldHigh |= 1ull << (p + 1);
        }
        return w;
    }

    NandBusChip* Chip(Board& b) const {
        if (engine_ && !on_) return nullptr;
        if (b.SocketFaults().emptySocket || !b.Sock().chip) return nullptr;
        auto* chip = b.Sock().chip->NandBus();
        if (!chip || !chip->Reached(b, Wiring())) return nullptr;
        return chip;
    }

    void Cycle(Board& b, std::uint16_t v) {
        NandBusChip* chip = Chip(b);
        if (!chip || !Selected()) return;
        if (ctrl_ & kCleBit)
            chip->CommandCycle(b, static_cast<std::uint8_t>(v));
        else if (ctrl_ & kAleBit)
            chip->AddressCycle(b, static_cast<std::uint8_t>(v));
        else
            chip->DataIn(b, v);
    }

    static bool Pass(Board& b, NandBusChip* chip, std::uint64_t limitUs) {
        const std::uint64_t now = b.NowUs();
        const std::uint64_t until = chip ? chip->BusyUntilUs() : 0;
        if (until <= now) return true;
        const bool ok = until - now <= limitUs;
        b.Clock().Advance(ok ? until - now : limitUs);
        b.TimePassed();
        return ok;
    }

    std::uint64_t PollLimit() const { return pollTime_ ? pollTime_ * 10ull : kSchemeWaitLimitUs; }

    void WaitReady(LogicHost& host, std::uint64_t limit) {
        NandBusChip* chip = Chip(host.board);
        if (!Pass(host.board, chip, limit)) {
            host.board.Note(TraceKind::Register, kWaitReady, 0, "R/B# stayed low");
            host.errorLatch = true;
        }
    }

    bool SchemeCommand(LogicHost& host, int value) {
        const int scheme = value & 0x07;
        if (wide_ ? scheme != 0 : scheme > 2) {
            host.board.Error("NAND socket scheme " + std::to_string(value));
            return true;
        }
        scheme_ = scheme;
        if (value & kSchemeWait) WaitReady(host, kSchemeWaitLimitUs);
        blockRead_ = (value & kSchemeBlockRead) != 0;
        schemeBits_ = value;
        if (blockRead_) {
            Pass(host.board, Chip(host.board), kSchemeWaitLimitUs);
            column_ = 0;
        }
        return true;
    }

    // The engine's page read: with `load`, each page is loaded by command,
    // address (the column, then the row) and 0x30 first.
    void EngineRead(LogicHost& host, int pages, bool load, std::uint32_t column, bool ownCe) {
        Board& b = host.board;
        NandBusChip* chip = Chip(b);
        const bool selected = ownCe || Selected();
        const bool wide = config_ & 0x01;
        const int cycles = (config_ >> 2) & 0x07;
        for (int p = 0; p < pages; ++p) {
            if (chip && load && selected) {
                const std::uint32_t r = row_ + static_cast<std::uint32_t>(p);
                chip->CommandCycle(b, 0x00);
                chip->AddressCycle(b, static_cast<std::uint8_t>(column));
                chip->AddressCycle(b, static_cast<std::uint8_t>(column >> 8));
                for (int k = 0; k < cycles - 2; ++k) chip->AddressCycle(b, static_cast<std::uint8_t>(r >> (8 * k)));
                chip->CommandCycle(b, 0x30);
                Pass(b, chip, PollLimit());
            }
            for (std::uint32_t i = 0; i < pageBytes_; ++i) {
                const std::uint16_t v = chip && selected ? chip->DataOut(b) : 0xFF;
                host.romStream.push_back(static_cast<std::uint8_t>(v));
                if (wide) host.romStream.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
    }

    int number_;
    bool engine_;
    bool wide_;
    bool on_ = false;
    int lastReg_ = -1, byteIdx_ = 0;
    int high_ = 0, ctrl_ = 0x1F;
    bool reHigh_ = true;
    std::uint16_t latch_ = 0xFF;
    int scheme_ = -1;
    bool blockRead_ = false;
    int schemeBits_ = 0;
    int column_ = 0;
    std::array<int, kPins> func_{};
    int select_ = -1;
    int config_ = 0;
    std::uint32_t pageBytes_ = 0, pollTime_ = 0, row_ = 0, column16_ = 0;
    bool rowArmed_ = false;
};

const LogicRegistrar kGen2(2, {389, 390}, [](int n) { return std::make_unique<NandRegisters>(n, false); });
const LogicRegistrar kGen2Wide(2, {391}, [](int n) { return std::make_unique<NandRegisters>(n, false, true); });
const LogicRegistrar kGen3(3, {299, 534}, [](int n) { return std::make_unique<NandRegisters>(n, true); });

}  // namespace
}  // namespace fennick::sim
