// Mode/command PLDs with a cycle counter. Powered, with the programming
// supply (11 V or more) on its VPP pin, the part listens on its serial port:
// two mode pins say what the data pin carries (0 a command, 1 a column
// address, 2 a row address, 3 a cell word), and each rising clock edge takes
// one bit, the first bit sent ending as the word's top bit. Commands: 1
// erase, 2 program, 3 read.
//
// Read: in mode 3 a rising strobe loads the addressed cell; each following
// clock puts its next bit on data out, top bit first. Program: the word
// shifted in mode 3 is written by a strobe held high for at least 1 ms,
// cells only going from 0 to 1; data out then shows 1 when the cell holds
// the word, 0 when it does not (a secured or stuck cell). Erase: a strobe of
// at least half a second clears every cell, the signature columns and the
// security cell with them; the identification word is read-only. A secured
// part reads its array and architecture columns as all ones.
//
// On the eight-socket board the clock of socket s is socket pin s + 1 and
// its data out socket pin 48 - s; the other lines are shared.
//
// The array persists as two bytes a cell (little-endian), column by column,
// 32 rows a column.
//
// The supply and pulse limits are this model's own assumptions, not values
// from a data sheet: VCC from 4.5 V (damage above 7.0 V), the programming
// mode from 11.0 V (damage above 13.5 V), 1 ms program and 0.5 s erase
// strobes.
#include "sim/chips/cycle_counter_pld.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kVppModeMv = 11000, kVppMaxMv = 13500;
constexpr std::uint64_t kProgramMinUs = 1000, kEraseMinUs = 500000;
constexpr int kColumns = 64, kRows = 32;
constexpr int kModeCommand = 0, kModeColumn = 1, kModeRow = 2, kModeData = 3;
constexpr int kCmdErase = 1, kCmdProgram = 2, kCmdRead = 3;

// Output i of a 22V10: its product terms and where its cells begin.
constexpr int kTerms22V10[10] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr int kArrayColumns22V10 = 44, kArchColumn22V10 = 44;
constexpr int kOeRow = 16, kPresetRow = 17, kResetRow = 18;

// 16V8 class: eight outputs of eight terms, 32 columns; the architecture
// cells at column 41, the user signature at column 40 and 42.
std::uint32_t Cell16V8Mask(int column, int row) {
    if (column < 32 && row < 8) return 0xFF;
    if ((column == 40 || column == 42) && row < 8) return 0xFF;
    if (column == 41 && row < 5) return 0xFF;
    if ((column == 43 || column == 44) && row < 8) return 0xFF;
    if (column == 56 && row == 0) return 0xFF;
    return 0;
}

// 20V8 class: eight outputs of eight terms, 40 columns; the same extra
// columns as the 16V8 class.
std::uint32_t Cell20V8Mask(int column, int row) {
    if (column < 40 && row < 8) return 0xFF;
    return column < 32 ? 0 : Cell16V8Mask(column, row);
}

}  // namespace

const CycleCellLayout kCycle20V8Layout{8, 4, 3, 63, 'P', 43, 44, 56, Cell20V8Mask};
const CycleCounterPins kCycle20V8Dip24{24, 24, 12, 4, 5, 7, 8, 9, 6, 15};
const CycleCounterPins kCycle20V8Dip28{28, 28, 14, 5, 6, 9, 10, 11, 7, 18};
const CycleCounterPins kCycleDip28{28, 28, 14, 7, 9, 11, 12, 13, 10, 17};
const CycleCellLayout kCycle22V10Layout{10, 5, 5, 63, 0x41, 45, 46, 56, CycleCell22V10Mask};
const CycleCellLayout kCycle16V8Layout{8, 4, 3, -1, 0, 43, 44, 56, Cell16V8Mask};
const CycleCounterPins kCycleDip24{24, 24, 12, 6, 7, 9, 10, 11, 8, 14};
const CycleCounterPins kCycleDip20{20, 20, 10, 4, 5, 7, 8, 9, 6, 12};

namespace {

// DIP24: VCC 24, GND 12; VPP on pin 6, strobe 7, clock 8, data in 9, mode
// pins 10 and 11, data out 14.
// (kCycleDip24). DIP20 (kCycleDip20): VCC 20, GND 10; the same port from
// pin 4 up, data out 12.
// The 20V8-map port: DIP24 VPP on pin 4, strobe 5, clock 6, data in 7,
// mode pins 8 and 9, data out 15 (kCycle20V8Dip24); DIP28 VPP 5, strobe 6,
// clock 7, data in 9, mode 10 and 11, data out 18 (kCycle20V8Dip28). The
// 22V10-map port in DIP28: VPP 7, strobe 9, clock 10, data in 11, mode 12
// and 13, data out 17 (kCycleDip28).
const CycleCounterRow kRows22[] = {
    {"CYCLE-PLD-22V10", &kCycle22V10Layout, &kCycleDip24},
    {"CYCLE-EPLD-16V8", &kCycle16V8Layout, &kCycleDip20},
    {"CYCLE-EPLD-20V8", &kCycle20V8Layout, &kCycle20V8Dip24},
    {"CYCLE-EPLD-20V8/28", &kCycle20V8Layout, &kCycle20V8Dip28},
    {"CYCLE-EPLD-22V10", &kCycle22V10Layout, &kCycleDip24},
    {"CYCLE-EPLD-22V10/28", &kCycle22V10Layout, &kCycleDip28},
};

std::uint32_t Reversed(std::uint32_t v, int bits) {
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
    return r;
}

class CycleCounterPld : public CycleCounterChip {
public:
    explicit CycleCounterPld(const CycleCounterRow& row)
        : row_(row), array_(static_cast<std::size_t>(kColumns * kRows * 2), 0) {
        const CycleCounterPins& p = *row.pins;
        clock_ = Sock(p.clock);
        dataOut_ = Sock(p.dataOut);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pins->pinCount, {row_.pins->gnd}, {row_.pins->vcc}}; }
    void SeatInSocket(int socket, int sockets) override {
        if (sockets <= 1) return;
        clock_ = 1 + socket;
        dataOut_ = 48 - socket;
    }

    void StickBits(int column, int row, std::uint32_t bits) override { stuck_.push_back({column, row, bits}); }
    std::uint32_t Cell(int column, int row) const override {
        const std::size_t i = Index(column, row);
        return static_cast<std::uint32_t>(array_[i] | (array_[i + 1] << 8));
    }

    void PinsChanged(SocketPins& s) override {
        const CycleCounterPins& p = *row_.pins;
        const int vcc = s.Millivolts(Sock(p.vcc));
        const int vpp = s.Millivolts(Sock(p.vpp));
        if (vcc > kVccMaxMv) Harm(s, "VCC above 7.0 V");
        if (vpp > kVppMaxMv) Harm(s, "VPP above 13.5 V");
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && vcc >= kVccMinMv;
        if (!powered || vpp < kVppModeMv) {
            inMode_ = false;
            s.Drive(dataOut_, -1);
            return;
        }
        if (!inMode_) {
            // Entering the mode: the port starts afresh.
            inMode_ = true;
            command_ = column_ = row_addr_ = 0;
            shift_ = 0, out_ = 0, readPos_ = -1;
            lastClock_ = Level(s, clock_), lastStrobe_ = Level(s, Sock(p.strobe));
            mode_ = Mode(s);
        }
        const int mode = Mode(s);
        if (mode != mode_) {
            mode_ = mode;
            shift_ = 0;
        }
        const int clock = Level(s, clock_), strobe = Level(s, Sock(p.strobe));
        if (clock == 1 && lastClock_ == 0) Clock(Level(s, Sock(p.dataIn)));
        if (strobe == 1 && lastStrobe_ == 0) {
            strobeRoseUs_ = s.NowUs();
            if (mode_ == kModeData && command_ == kCmdRead) {
                loaded_ = ReadCell(s, column_, row_addr_);
                readPos_ = 0;
            }
        }
        if (strobe == 0 && lastStrobe_ == 1) Strobe(s, s.NowUs() - strobeRoseUs_);
        lastClock_ = clock, lastStrobe_ = strobe;
        s.Drive(dataOut_, out_);
    }

private:
    struct Stuck {
        int column, row;
        std::uint32_t bits;
    };

    int Sock(int pin) const { return SocketPinOf(pin, row_.pins->pinCount); }
    static int Level(SocketPins& s, int socketPin) {
        const int l = s.DrivenLevel(socketPin);
        return l < 0 ? 1 : l;  // an open input floats high
    }
    int Mode(SocketPins& s) const { return Level(s, Sock(row_.pins->mode0)) | (Level(s, Sock(row_.pins->mode1)) << 1); }
    std::uint32_t WordMask() const { return (1u << row_.layout->wordBits) - 1; }
    static std::size_t Index(int column, int row) {
        return static_cast<std::size_t>(((column & (kColumns - 1)) * kRows + (row & (kRows - 1))) * 2);
    }
    void Store(int column, int row, std::uint32_t v) {
        const std::size_t i = Index(column, row);
        array_[i] = static_cast<std::uint8_t>(v & 0xFF);
        array_[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    std::uint32_t StuckBits(SocketPins& s, int column, int row) const {
        std::uint32_t bits = 0;
        for (const Stuck& k : stuck_)
            if (k.column == column && k.row == row) bits |= k.bits;
        // The socket's stuck-bit fault names a byte of the stored image.
        const Faults& f = s.SocketFaults();
        const std::size_t i = Index(column, row);
        if (f.stuckBitMask && f.stuckBitAddr == i) bits |= f.stuckBitMask;
        if (f.stuckBitMask && f.stuckBitAddr == i + 1) bits |= static_cast<std::uint32_t>(f.stuckBitMask) << 8;
        return bits;
    }
    bool Secured() const { return Cell(row_.layout->securityColumn, 0) != 0; }
    bool Protected(int column) const { return Secured() && column < row_.layout->firstSigColumn; }

    std::uint32_t ReadCell(SocketPins& s, int column, int row) const {
        const CycleCellLayout& l = *row_.layout;
        if (column == l.idColumn) {
            std::uint32_t id = static_cast<std::uint32_t>(l.idValue);
            if (s.SocketFaults().wrongId) id ^= 0x10;
            // Read least significant bit first by the programs.
            return Reversed(id, l.wordBits);
        }
        if (Protected(column)) return WordMask();
        return Cell(column, row) & l.cellMask(column, row);
    }

    void Clock(int bit) {
        if (mode_ == kModeData && command_ == kCmdRead && readPos_ >= 0) {
            const int n = row_.layout->wordBits;
            out_ = readPos_ < n ? static_cast<int>((loaded_ >> (n - 1 - readPos_)) & 1u) : 0;
            ++readPos_;
            return;
        }
        shift_ = (shift_ << 1) | static_cast<std::uint32_t>(bit & 1);
        const CycleCellLayout& l = *row_.layout;
        switch (mode_) {
            case kModeCommand:
                command_ = static_cast<int>(shift_ & ((1u << l.commandBits) - 1));
                readPos_ = -1;
                break;
            case kModeColumn:
                column_ = static_cast<int>(shift_ & 0x3F);
                break;
            case kModeRow:
                row_addr_ = static_cast<int>(shift_ & ((1u << l.rowBits) - 1));
                break;
            default:
                shift_ &= WordMask();
                break;
        }
    }

    void Strobe(SocketPins& s, std::uint64_t heldUs) {
        if (command_ == kCmdErase) {
            if (heldUs >= kEraseMinUs) std::fill(array_.begin(), array_.end(), 0);
            out_ = 1;
            return;
        }
        if (command_ != kCmdProgram || mode_ != kModeData) return;
        const CycleCellLayout& l = *row_.layout;
        const std::uint32_t mask = l.cellMask(column_, row_addr_);
        const std::uint32_t want = shift_ & mask;
        if (heldUs >= kProgramMinUs && mask != 0 && !Protected(column_)) {
            const std::uint32_t took = want & ~StuckBits(s, column_, row_addr_);
            Store(column_, row_addr_, Cell(column_, row_addr_) | took);
        }
        out_ = mask != 0 && (Cell(column_, row_addr_) & want) == want ? 1 : 0;
    }

    void Harm(SocketPins& s, const char* what) {
        if (harmed_) return;
        harmed_ = true;
        s.Damage(std::string(row_.name) + ": " + what);
    }

    CycleCounterRow row_;
    std::vector<std::uint8_t> array_;
    std::vector<Stuck> stuck_;
    int clock_ = 0, dataOut_ = 0;
    bool inMode_ = false, harmed_ = false;
    int mode_ = 0, command_ = 0, column_ = 0, row_addr_ = 0;
    std::uint32_t shift_ = 0, loaded_ = 0;
    int readPos_ = -1, out_ = 0;
    int lastClock_ = 1, lastStrobe_ = 1;
    std::uint64_t strobeRoseUs_ = 0;
};

struct Registrars {
    Registrars() {
        for (const CycleCounterRow& r : kRows22) RegisterChipModel(r.name, [&r] { return MakeCycleCounterChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

std::uint32_t CycleCell22V10Mask(int column, int row) {
    if (column < kArrayColumns22V10) {
        if (row < 16) {
            std::uint32_t m = 0;
            for (int i = 0; i < 10; ++i)
                if (row < kTerms22V10[i]) m |= 1u << i;
            return m;
        }
        if (row == kOeRow) return 0x3FF;
        if (row == kPresetRow) return 0x200;
        if (row == kResetRow) return 0x001;
        return 0;
    }
    if (column == kArchColumn22V10) return row < 2 ? 0x3FF : 0;
    if (column == 45 || column == 46) return row < 19 ? 0x3FF : 0;  // signature and counter words
    if (column == 56) return row == 0 ? 0x3FF : 0;                  // security cell
    return 0;
}

const CycleCounterRow* FindCycleCounterRow(const char* name) {
    for (const CycleCounterRow& r : kRows22)
        if (std::string_view(name) == r.name) return &r;
    return nullptr;
}

std::unique_ptr<CycleCounterChip> MakeCycleCounterChip(const CycleCounterRow& row) {
    return std::make_unique<CycleCounterPld>(row);
}

}  // namespace fennick::sim
