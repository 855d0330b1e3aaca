// The classic EPROM-cell EPLDs (see the header). The cells persist as one
// byte a cell address, row by row (a row is 2^column-bits cells).
//
// Windows and limits are the simulator's choice for these parts, not
// checked against their data sheets (unconfirmed): VCC works from 4.2 V to
// 6.5 V and harms above 7 V; a programming pulse is at least 50 us of the
// strobe low; reading needs the strobe (or the read pin) at 9.5 V or more;
// any pin above 15 V is harmed.
//
// Text-signature parts: the die is told by the signature text its cells
// hold. "ALTERA95" dies program with 9.5 V to 11 V on VPP, "ALTERA89" dies
// with 13.5 V to 14.5 V, the others with 12.2 V to 13.2 V. The security
// cell of the die, once its security bit is set, makes every cell read 00h
// (the signature too).
#include "sim/chips/classic_epld_cells.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4200, kVccMaxMv = 6500, kVccHarmMv = 7000;
constexpr int kPinHarmMv = 15000;
constexpr int kReadMv = 9500;
constexpr int kLogicMaxMv = 7000;
constexpr std::uint64_t kPulseMinUs = 50;

struct Window {
    int minMv, maxMv;
};

// Socket pins (the supplies too); an open input reads low; a pin counts as
// at the high voltage from the read level.
CellPins ClassicPins() {
    CellPins p{nullptr, 48, 0, 0, true, kVccMinMv, kVccMaxMv, kReadMv};
    p.openReadsHigh = false;
    p.vccHarmMv = kVccHarmMv;
    p.pinMaxMv = kPinHarmMv;
    return p;
}

// Every kind on the parallel cell model: one byte a cell, the security bit
// in a cell of the array, pulses counted by cell.
class CellStore : public ParallelCellPld, public ClassicEpldChip {
public:
    CellStore(std::string prefix, int rowBits, int columnBits, ProbePins probe)
        : ParallelCellPld(ClassicPins(), CellKind::OneTime, std::size_t{1} << (rowBits + columnBits),
                          SecurityCell::InArray),
          prefix_(std::move(prefix)),
          rowBits_(rowBits),
          colBits_(columnBits),
          probe_(std::move(probe)) {
        pins_.prefix = prefix_.c_str();
    }

    ProbePins Probe() const override { return probe_; }

    std::size_t CellIndex(int row, int column) const override {
        const auto r = static_cast<std::size_t>(row) & ((std::size_t{1} << rowBits_) - 1);
        const auto c = static_cast<std::size_t>(column) & ((std::size_t{1} << colBits_) - 1);
        return (r << colBits_) | c;
    }
    void NeedPulses(int row, int column, int n) override {
        ParallelCellPld::NeedPulses(static_cast<std::uint32_t>(CellIndex(row, column)), n);
    }
    int PulsesGiven(int row, int column) const override {
        return ParallelCellPld::PulsesGiven(static_cast<std::uint32_t>(CellIndex(row, column)));
    }
    using ParallelCellPld::NeedPulses;
    using ParallelCellPld::PulsesGiven;
    bool Secured() const override = 0;

protected:
    bool High(SocketPins& s, int pin) const { return Hv(s, pin); }
    bool Powered(SocketPins& s, int vcc, int gnd) {
        const int v = Mv(s, vcc);
        Harm(s, v > kVccHarmMv, "VCC above its limit");
        return Mv(s, gnd) == 0 && v >= kVccMinMv && v <= kVccMaxMv;
    }
    void CheckPins(SocketPins& s, std::initializer_list<int> pins) {
        for (int p : pins) Harm(s, Mv(s, p) > kPinHarmMv, "pin " + std::to_string(p) + " above its limit");
    }
    // The cell as it reads: the stuck lanes of the fault read 1.
    std::uint8_t Stored(SocketPins& s, std::size_t cell) const {
        std::uint8_t v = array_[cell % array_.size()];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && cell == f.stuckBitAddr) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    // One programming pulse with the data lines: the lanes set once the cell
    // has had the pulses it needs.
    void Program(std::size_t cell, std::uint8_t data) {
        if (Takes(static_cast<std::uint32_t>(cell))) SetBits(cell % array_.size(), data);
    }
    void Drive(SocketPins& s, const std::vector<int>& pins, int value, bool on) {
        for (std::size_t i = 0; i < pins.size(); ++i) s.Drive(pins[i], on ? (value >> i) & 1 : -1);
    }

    std::string prefix_;
    int rowBits_, colBits_;
    ProbePins probe_;
};

// Watches a strobe pin for a low pulse of logic level: the data lines as
// they were when it rose, and its width.
class StrobeWatch {
public:
    // True once, when a low pulse of at least the width has just ended.
    bool Ended(SocketPins& s, int pin, std::uint64_t minUs) {
        const int mv = s.Millivolts(pin);
        const bool low = s.DrivenLevel(pin) == 0 && mv < 800;
        bool ended = false;
        if (low && !low_) from_ = s.NowUs();
        if (!low && low_ && mv >= 0 && mv < kLogicMaxMv) ended = s.NowUs() - from_ >= minUs;
        low_ = low;
        return ended;
    }
    bool Low() const { return low_; }

private:
    bool low_ = false;
    std::uint64_t from_ = 0;
};

// ---- Text-signature parts (socket pins as the part sits) ----
struct SigLayout {
    const char* prefix;
    int vcc, gnd;
    std::vector<int> row, column, data;
    int strobe, vpp;
    int rowBits, colBits;
    int sigColumnA, sigColumnB;
    const char* text;  // the signature: 8 characters and 3 code bytes
    std::array<std::uint8_t, 3> code;
    std::vector<std::string_view> lateTexts;  // dies with the second security cell
    int secEarlyRow, secEarlyColumn, secLateRow, secLateColumn;
    std::uint8_t secMask;
    ProbePins probe;
};

// One row a package: supply pins, the row, column and data lines, strobe
// and VPP, the cells the signature's two halves sit in, the texts, and the
// two security cells (early, late) with their mask.
// clang-format off
// EP600-class 24-pin parts.
const SigLayout kSig24{.prefix = "EP610", .vcc = 36, .gnd = 24,
                       .row = {29, 30, 31, 32}, .column = {27, 28, 33, 34, 35, 14, 23},
                       .data = {15, 16, 17, 18, 19, 20, 21, 22}, .strobe = 13, .vpp = 25,
                       .rowBits = 4, .colBits = 7, .sigColumnA = 41, .sigColumnB = 105,
                       .text = "ALTERA87", .code = {0xF7, 0xEF, 0x00}, .lateTexts = {"ALTERA95", "ALTERA89"},
                       .secEarlyRow = 15, .secEarlyColumn = 104, .secLateRow = 8, .secLateColumn = 45, .secMask = 0x80,
                       .probe = {24, {12}, {24}}};
// EP900-class 40-pin parts, in DIP40 and on the PLCC44 adapter.
const SigLayout kSig40{.prefix = "EP910", .vcc = 44, .gnd = 24,
                       .row = {33, 34, 35, 36, 37}, .column = {29, 30, 39, 40, 43, 6, 21, 27},
                       .data = {9, 10, 13, 14, 15, 16, 19, 20}, .strobe = 5, .vpp = 25,
                       .rowBits = 5, .colBits = 8, .sigColumnA = 73, .sigColumnB = 201,
                       .text = "ALTERA87", .code = {0xF7, 0xEF, 0x00}, .lateTexts = {"ALTERA95"},
                       .secEarlyRow = 15, .secEarlyColumn = 200, .secLateRow = 8, .secLateColumn = 77, .secMask = 0x80,
                       .probe = {40, {20}, {40}}};
// The PLCC44 adapter (its supply pins, as socket pins).
const SigLayout kSig44{.prefix = "EP910(PLCC44)", .vcc = 44, .gnd = 24,
                       .row = {34, 35, 36, 37, 38}, .column = {30, 31, 40, 42, 45, 5, 21, 28},
                       .data = {8, 9, 12, 13, 14, 15, 18, 20}, .strobe = 4, .vpp = 26,
                       .rowBits = 5, .colBits = 8, .sigColumnA = 73, .sigColumnB = 201,
                       .text = "ALTERA95", .code = {0xF3, 0xCF, 0x00}, .lateTexts = {"ALTERA95"},
                       .secEarlyRow = 15, .secEarlyColumn = 200, .secLateRow = 8, .secLateColumn = 77, .secMask = 0x80,
                       .probe = {48, {24}, {44}}};
// EP1800-class 68-pin parts on their adapter (its supply pins, as socket pins).
const SigLayout kSig68{.prefix = "EP1810", .vcc = 38, .gnd = 24,
                       .row = {17, 18, 19, 20, 21, 22}, .column = {15, 16, 33, 34, 13, 14, 35, 36},
                       .data = {25, 26, 27, 28, 29, 30, 31, 32}, .strobe = 8, .vpp = 5,
                       .rowBits = 6, .colBits = 8, .sigColumnA = 89, .sigColumnB = 217,
                       .text = "ALTERA88", .code = {0xF7, 0xEF, 0x00}, .lateTexts = {"ALTERA95", "ALTERA89"},
                       .secEarlyRow = 47, .secEarlyColumn = 216, .secLateRow = 40, .secLateColumn = 93, .secMask = 0x01,
                       .probe = {48, {24}, {38}}};
// clang-format on

class SigEpld : public CellStore {
public:
    explicit SigEpld(const SigLayout& l) : CellStore(l.prefix, l.rowBits, l.colBits, l.probe), l_(l) {
        for (int i = 0; i < 11; ++i)
            array_[SigCell(i)] = static_cast<std::uint8_t>(i < 8 ? l.text[i] : l.code[static_cast<std::size_t>(i - 8)]);
    }

    bool Secured() const override {
        const bool late = Late();
        return array_[CellIndex(late ? l_.secLateRow : l_.secEarlyRow, late ? l_.secLateColumn : l_.secEarlyColumn)] &
               l_.secMask;
    }

    void PinsChanged(SocketPins& s) override {
        CheckPins(s, {l_.strobe, l_.vpp});
        const bool powered = Powered(s, l_.vcc, l_.gnd);
        const std::size_t cell = CellIndex(Bits(s, l_.row), Bits(s, l_.column));
        const Window w = Programming();
        const int vpp = Mv(s, l_.vpp);
        if (strobe_.Ended(s, l_.strobe, kPulseMinUs) && powered && vpp >= w.minMv && vpp <= w.maxMv)
            Program(cell, static_cast<std::uint8_t>(Bits(s, l_.data)));
        const bool reading = powered && High(s, l_.strobe);
        Drive(s, l_.data, Secured() ? 0 : Stored(s, cell), reading);
    }

private:
    std::size_t SigCell(int i) const {
        return i < 5 ? CellIndex(10 + i, l_.sigColumnA) : CellIndex(5 + i, l_.sigColumnB);
    }
    std::string Text() const {
        std::string t;
        for (int i = 0; i < 8; ++i) t.push_back(static_cast<char>(array_[SigCell(i)]));
        return t;
    }
    bool Late() const {
        const std::string t = Text();
        return std::find(l_.lateTexts.begin(), l_.lateTexts.end(), t) != l_.lateTexts.end();
    }
    Window Programming() const {
        const std::string t = Text();
        if (t == "ALTERA95") return {9500, 11000};
        if (t == "ALTERA89") return {13500, 14500};
        return {12200, 13200};
    }

    SigLayout l_;
    StrobeWatch strobe_;
};

// ---- High-voltage select parts (20 pins) ----
// Rows 8 and up are the high row pin at the high voltage, columns 32 and up
// the high column pin; the pin's own bit then reads 0. The strobe at the
// high voltage reads; programming wants 12.2 V to 14.2 V on VPP. Layout 2
// holds its identifier (80h) at cell (10, 47).
struct HvLayout {
    const char* prefix;
    int secRow, secColumn;
    std::uint8_t secMask;
    bool hasId;
};
const HvLayout kHv0{"EP310", 11, 47, 0x40, false};
const HvLayout kHv1{"EP320", 9, 0, 0x01, false};
const HvLayout kHv2{"EP330", 9, 38, 0x80, true};

class HvEpld : public CellStore {
public:
    explicit HvEpld(const HvLayout& l) : CellStore(l.prefix, 4, 6, {20, {10}, {20}}), l_(l) {
        if (l.hasId) array_[CellIndex(10, 47)] = 0x80;
    }
    bool Secured() const override { return array_[CellIndex(l_.secRow, l_.secColumn)] & l_.secMask; }

    void PinsChanged(SocketPins& s) override {
        CheckPins(s, {kStrobe, kVpp, kRow[2], kColumn[4]});
        const bool powered = Powered(s, kVcc, kGnd);
        int row = Bits(s, kRow), column = Bits(s, kColumn);
        if (High(s, kRow[2])) row = (row & 3) | 8;
        if (High(s, kColumn[4])) column = (column & 15) | 32;
        const std::size_t cell = CellIndex(row, column);
        const int vpp = Mv(s, kVpp);
        if (strobe_.Ended(s, kStrobe, kPulseMinUs) && powered && vpp >= 12200 && vpp <= 14200)
            Program(cell, static_cast<std::uint8_t>(Bits(s, kData)));
        const bool reading = powered && High(s, kStrobe);
        Drive(s, kData, Secured() ? 0 : Stored(s, cell), reading);
    }

private:
    static constexpr int kVcc = 34, kGnd = 24, kStrobe = 15, kVpp = 25;
    inline static const std::vector<int> kRow{16, 17, 18}, kColumn{19, 20, 21, 22, 23},
        kData{33, 32, 31, 30, 29, 28, 27, 26};
    HvLayout l_;
    StrobeWatch strobe_;
};

// ---- The mode-pin part (28 pins) ----
// Mode pins 16/17: 00 shifts the set-up pattern in (the data pins' level,
// least significant bit first, at each strobe rise), 01 takes the address
// at the strobe rise, 11 programs at the end of a strobe low of 100 us or
// more, 10 drives the cell while the strobe is low. Pattern 34h opens the
// first plane, 2Bh the second; another opens none. The identifier cell
// (16, 66) of the first plane reads 01 in bits 1-0; the low-voltage die
// reads 11 there above 4.75 V and 00 below, and programs with 13.2 V to
// 14 V instead of 12.2 V to 13.2 V. A set security bit (cell (16, 18),
// lane 4) makes every cell read 7Fh.
class ModeEpld : public CellStore {
public:
    explicit ModeEpld(const char* prefix) : CellStore(prefix, 7, 7, {28, {14}, {28}}) {}
    bool Secured() const override { return array_[CellIndex(16, 18)] & 0x10; }
    void UseLowVoltageDie() override { lowVoltage_ = true; }

    void PinsChanged(SocketPins& s) override {
        CheckPins(s, {kVpp, kStrobe});
        const bool powered = Powered(s, kVcc, kGnd);
        const int mode = Level(s, 16) | (Level(s, 17) << 1);  // bit 0 pin 16, bit 1 pin 17
        const int strobeMv = Mv(s, kStrobe);
        const bool strobeLow = s.DrivenLevel(kStrobe) == 0 && strobeMv < 800;
        const bool rose = !strobeLow && lastLow_;
        if (strobeLow && !lastLow_) lowFrom_ = s.NowUs();
        if (powered && rose) {
            if (mode == 0) {
                pattern_ = static_cast<std::uint8_t>((pattern_ >> 1) | (Level(s, kData[0]) << 7));
            } else if (mode == 2) {
                row_ = Bits(s, kRow);
                column_ = Bits(s, kData);
            } else if (mode == 3 && s.NowUs() - lowFrom_ >= 100) {
                const int vpp = Mv(s, kVpp);
                const Window w = lowVoltage_ ? Window{13200, 14000} : Window{12200, 13200};
                if (vpp >= w.minMv && vpp <= w.maxMv && Plane() >= 0)
                    Program(Cell(), static_cast<std::uint8_t>(Bits(s, kData) & 0x7F));
            }
        }
        lastLow_ = strobeLow;
        const bool reading = powered && mode == 1 && strobeLow;
        Drive(s, kData, Value(s, Mv(s, kVcc)), reading);
    }

private:
    static constexpr int kVcc = 38, kGnd = 24, kStrobe = 15, kVpp = 13;
    inline static const std::vector<int> kRow{18, 19, 20, 21, 22, 25}, kData{14, 23, 27, 29, 30, 32, 34};

    int Plane() const { return pattern_ == 0x34 ? 0 : pattern_ == 0x2B ? 1 : -1; }
    std::size_t Cell() const { return CellIndex(Plane() * 64 + row_, column_); }
    int Value(SocketPins& s, int vccMv) const {
        if (Secured()) return 0x7F;
        if (Plane() < 0) return 0;
        if (Plane() == 0 && row_ == 16 && column_ == 66) return lowVoltage_ ? (vccMv >= 4750 ? 0x03 : 0x00) : 0x01;
        return Stored(s, Cell()) & 0x7F;
    }

    std::uint8_t pattern_ = 0;
    int row_ = 0, column_ = 0;
    bool lastLow_ = false, lowVoltage_ = false;
    std::uint64_t lowFrom_ = 0;
};

struct Registrars {
    Registrars() {
        // The longer prefix first where one starts another.
        const std::pair<const char*, const SigLayout*> sig[] = {
            {"EP600", &kSig24},         {"EP610", &kSig24}, {"EP630", &kSig24},  {"EP900", &kSig40},
            {"EP910(PLCC44)", &kSig44}, {"EP910", &kSig40}, {"EP1800", &kSig68}, {"EP1810", &kSig68}};
        for (const auto& [prefix, l] : sig)
            RegisterChipModel(prefix, [l = l] { return std::make_unique<SigEpld>(*l); });
        for (const HvLayout* l : {&kHv0, &kHv1, &kHv2})
            RegisterChipModel(l->prefix, [l] { return std::make_unique<HvEpld>(*l); });
        RegisterChipModel("EPM5032", [] { return std::make_unique<ModeEpld>("EPM5032"); });
    }
};
const Registrars kRegistrars;

}  // namespace

ClassicEpldChip* AsClassicEpld(ChipModel* chip) { return dynamic_cast<ClassicEpldChip*>(chip); }

}  // namespace fennick::sim
