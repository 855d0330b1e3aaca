// Electrically erasable GAL6001/6002-type parts, as their programming sheets
// describe them. With the edit supply on VPP and the part powered, one
// register of 119 positions takes data in at its far end on each rising
// clock edge and shows position 0 on data out. A strobe pulse with
// program/verify low loads the selected register into it, with
// program/verify high writes it (cells go from 1 to 0 only, with a long
// enough pulse at the programming voltage). Position 95 = 1 selects a
// register by the address in positions 96 .. 102 (least significant first):
// array rows 0 .. 77, the signature 96, the user cells 97, the security cell
// 98. Position 95 = 0 with a single 0 among positions 31 .. 94 selects the
// array column of that place. While the architecture-mode pin is high, the
// clock and strobe reach the architecture register instead (68 positions,
// 104 on the 6002).
//
// The array is 64 columns of 114 cells: row a holds cell a of each column
// (position 31 + c), the column register cells 78 .. 113 (positions 0 .. 19
// and 103 .. 118); rows also hold eleven cells of their own (positions 20 ..
// 30). The signature register is rewritten as a whole; the bulk erase
// (architecture-mode pin, the five control pins and program/verify high
// around a long strobe) clears the array, the user and architecture cells
// and the security cell, and keeps the signature. A secured part reads its
// rows, columns, user and architecture cells as ones.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8), then one byte for the security cell (0xFF open), then the
// ten bytes of the signature.
#include "sim/chips/gal_6001.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

constexpr int kPositions = 119;
constexpr int kRowCount = 78, kColumnCount = 64, kColumnCells = 114;
constexpr int kSignatureAddress = 96, kUserAddress = 97, kSecurityAddress = 98;
constexpr int kSignatureFirst = 20, kSignatureBits = 75, kSignatureBytes = 10;
constexpr int kEditMinMv = 9500;

// A run of architecture positions: fuse = base + step x (position - first).
struct ArchRun {
    int first, last, base, step;
};
// Both lengths share positions 2 .. 41; 22 .. 41 run in pairs down by 4.
constexpr ArchRun kArchShort[] = {{0, 0, 8221, 0},    {1, 1, 8220, 0},   {2, 11, 8179, 4},
                                  {12, 21, 8214, -4}, {42, 49, 8156, 3}, {50, 57, 8154, 3},
                                  {58, 65, 8176, -3}, {66, 66, 8218, 0}, {67, 67, 8219, 0}};
constexpr ArchRun kArchLong[] = {{0, 0, 8257, 0},     {1, 1, 8256, 0},     {2, 11, 8179, 4},   {12, 21, 8214, -4},
                                 {42, 59, 8255, -1},  {60, 77, 8220, 1},   {78, 85, 8156, 3},  {86, 93, 8154, 3},
                                 {94, 101, 8176, -3}, {102, 102, 8218, 0}, {103, 103, 8219, 0}};

struct Gal6001Row {
    const char* name;
    int pinCount, vcc, gnd, vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 5> control;
    bool sixOhTwo;
    int fuses, userFirst;
    int algorithmCode, deviceCode, maker;
    int programMinMv, vppMaxMv;
    std::uint32_t pulseMinUs, eraseMinUs;
};

// Values chosen for the simulator.
constexpr Gal6001Row kRows[] = {
    {"GAL6001",       24,    24,   12,   2, 23, 7,   10,    11,    13,   14,
     {4, 5, 6, 8, 9}, false, 8294, 8222, 1, 64, 161, 15000, 17000, 8000, 80000},
    {"GAL6001(PLCC28)", 28,    28,   14,   3, 27, 9,   12,    13,    16,   17,
     {5, 6, 7, 10, 11}, false, 8294, 8222, 1, 64, 161, 15000, 17000, 8000, 80000},
    {"GAL6002",       24,   24,   12,   2, 23, 7,   10,    11,    13,   14,
     {4, 5, 6, 8, 9}, true, 8330, 8258, 2, 65, 161, 15000, 17000, 8000, 80000},
    {"GAL6002(PLCC28)", 28,   28,   14,   3, 27, 9,   12,    13,    16,   17,
     {5, 6, 7, 10, 11}, true, 8330, 8258, 2, 65, 161, 15000, 17000, 8000, 80000},
};

class Gal6001Chip : public SerialRowPart {
public:
    Gal6001Chip(const Gal6001Row& row, const Gal6001Codes& codes)
        : SerialRowPart(row.pinCount, static_cast<std::size_t>((row.fuses + 7) / 8 + 1 + kSignatureBytes),
                        static_cast<std::size_t>((row.fuses + 7) / 8)),
          row_(row),
          reg_(kPositions, 0),
          archReg_(row.sixOhTwo ? 104 : 68, 0) {
        std::fill(array_.begin() + MapBytes() + 1, array_.end(), 0);
        auto pick = [](int given, int own) { return given >= 0 ? given : own; };
        PutSignature(0, 7, pick(codes.eraseCounter, 0));
        PutSignature(8, 8, pick(codes.algorithmCode, row.algorithmCode));
        PutSignature(16, 8, pick(codes.deviceCode, row.deviceCode));
        PutSignature(24, 8, row.maker);
        PutSignature(32, 2, 1);
        PutSignature(34, 3, pick(codes.eraseCode, 3));
        PutSignature(37, 4, pick(codes.programCode, 3));
        PutSignature(41, 5, pick(codes.programVoltageCode, 23));
        PutSignature(46, 5, pick(codes.readVoltageCode, 14));
    }

    ProbePins Probe() const override { return {row_.pinCount, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        const int vpp = s.Millivolts(Sock(row_.vpp));
        supplies_.Check(s, row_.name, vcc, vpp, row_.vppMaxMv);
        const bool edit = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= 4000 && vpp >= kEditMinMv;
        const int clock = Level(s, row_.clock), strobe = Level(s, row_.strobe), pv = Level(s, row_.progVerify);
        const bool arch = Level(s, row_.arch) == 1;
        if (edit) {
            if (clock == 1 && lastClock_ == 0) Shift(arch ? archReg_ : reg_, Level(s, row_.dataIn));
            strobe_.Edge(
                strobe, pv, s.NowUs(), [&](std::uint64_t held) { Write(s, arch, held, vpp); }, [&] { Load(s, arch); });
        }
        lastClock_ = clock;
        strobe_.Settle(strobe);
        s.Drive(Sock(row_.dataOut), edit ? (arch ? archReg_[0] : reg_[0]) : -1);
    }

private:
    int MapBytes() const { return (row_.fuses + 7) / 8; }
    std::uint8_t& SignatureByte(int bit) { return array_[static_cast<std::size_t>(MapBytes() + 1 + bit / 8)]; }
    int SignatureBit(int bit) { return (SignatureByte(bit) >> (bit % 8)) & 1; }
    void SetSignatureBit(int bit, int v) {
        auto& b = SignatureByte(bit);
        const auto m = static_cast<std::uint8_t>(1u << (bit % 8));
        b = static_cast<std::uint8_t>(v ? b | m : b & ~m);
    }
    void PutSignature(int first, int count, int value) {
        for (int i = 0; i < count; ++i) SetSignatureBit(first + i, (value >> i) & 1);
    }

    static void Shift(std::vector<std::uint8_t>& reg, int dataIn) {
        std::rotate(reg.begin(), reg.begin() + 1, reg.end());
        reg.back() = static_cast<std::uint8_t>(dataIn);
    }

    // The fuse of an architecture position, -1 for none.
    int ArchFuse(int i) const {
        if (i >= 22 && i <= 41) return 8216 - 4 * ((i - 22) / 2) + ((i - 22) & 1);
        for (const ArchRun& r :
             row_.sixOhTwo ? std::span<const ArchRun>(kArchLong) : std::span<const ArchRun>(kArchShort))
            if (i >= r.first && i <= r.last) return r.base + r.step * (i - r.first);
        return -1;
    }
    // The register the main register selects: a row or address, or a column.
    struct Selected {
        enum { None, Address, Column } what = None;
        int index = 0;
    };
    Selected Select() const {
        if (reg_[95] == 1) {
            int a = 0;
            for (int i = 0; i < 7; ++i) a |= reg_[static_cast<std::size_t>(96 + i)] << i;
            return {Selected::Address, a};
        }
        int zeros = 0, at = 0;
        for (int i = 31; i <= 94; ++i)
            if (reg_[static_cast<std::size_t>(i)] == 0) ++zeros, at = i - 31;
        return zeros == 1 ? Selected{Selected::Column, at} : Selected{};
    }
    // The fuse behind position i of the selected register, -1 for none.
    int CellFuse(const Selected& sel, int i) const {
        if (sel.what == Selected::Column) {
            if (i <= 19) return kColumnCells * sel.index + 78 + i;
            if (i >= 103) return kColumnCells * sel.index + i - 5;
            return -1;
        }
        if (sel.what != Selected::Address) return -1;
        const int a = sel.index;
        if (a < kRowCount) {
            if (i >= 31 && i <= 94) return kColumnCells * (i - 31) + a;
            if (i >= 20 && i <= 29) return kColumnCells * kColumnCount + kRowCount * (i - 20) + a;
            if (i == 30) return kColumnCells * kColumnCount + kRowCount * 10 + a;
            return -1;
        }
        if (a == kUserAddress && i >= 20 && i <= 91) return row_.userFirst + i - 20;
        return -1;
    }

    std::uint8_t Sense(SocketPins& s, int fuse) { return Secured() || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0; }

    void Load(SocketPins& s, bool arch) {
        if (arch) {
            for (std::size_t i = 0; i < archReg_.size(); ++i)
                if (const int f = ArchFuse(static_cast<int>(i)); f >= 0) archReg_[i] = Sense(s, f);
            return;
        }
        const Selected sel = Select();
        if (sel.what == Selected::Address && sel.index == kSignatureAddress) {
            for (int b = 0; b < kSignatureBits; ++b) {
                int v = SignatureBit(b);
                // A part of another kind: its device code reads otherwise.
                if (s.SocketFaults().wrongId && b >= 16 && b < 24) v = ((0x3F >> (b - 16)) & 1);
                reg_[static_cast<std::size_t>(kSignatureFirst + b)] = static_cast<std::uint8_t>(v);
            }
            return;
        }
        for (int i = 0; i < kPositions; ++i)
            if (const int f = CellFuse(sel, i); f >= 0) reg_[static_cast<std::size_t>(i)] = Sense(s, f);
    }

    bool EraseSelected(SocketPins& s) const {
        if (Level(s, row_.arch) != 1) return false;
        for (int p : row_.control)
            if (Level(s, p) != 1) return false;
        return true;
    }

    void Write(SocketPins& s, bool arch, std::uint64_t heldUs, int vpp) {
        if (vpp < row_.programMinMv) return;
        if (EraseSelected(s)) {
            if (heldUs >= row_.eraseMinUs) {
                std::fill(array_.begin(), array_.begin() + MapBytes(), 0xFF);
                Security() = 0xFF;
            }
            return;
        }
        if (heldUs < row_.pulseMinUs) return;
        if (arch) {
            if (Secured()) return;
            for (std::size_t i = 0; i < archReg_.size(); ++i)
                if (const int f = ArchFuse(static_cast<int>(i)); f >= 0 && !archReg_[i]) Clear(f);
            return;
        }
        const Selected sel = Select();
        if (sel.what == Selected::Address && sel.index == kSignatureAddress) {
            for (int b = 0; b < kSignatureBits; ++b)
                SetSignatureBit(b, reg_[static_cast<std::size_t>(kSignatureFirst + b)]);
            return;
        }
        if (sel.what == Selected::Address && sel.index == kSecurityAddress) {
            Security() = 0;
            return;
        }
        if (Secured()) return;
        for (int i = 0; i < kPositions; ++i)
            if (const int f = CellFuse(sel, i); f >= 0 && !reg_[static_cast<std::size_t>(i)]) Clear(f);
    }

    Gal6001Row row_;
    std::vector<std::uint8_t> reg_, archReg_;
    int lastClock_ = 1;
    RowStrobe strobe_;
    SupplyGuard supplies_;
};

struct Registrars {
    Registrars() {
        for (const Gal6001Row& r : kRows)
            RegisterChipModel(r.name, [&r] { return std::make_unique<Gal6001Chip>(r, Gal6001Codes{}); });
    }
};
const Registrars kRegistrars;

}  // namespace

std::unique_ptr<ChipModel> MakeGal6001Chip(std::string_view name, const Gal6001Codes& codes) {
    for (const Gal6001Row& r : kRows)
        if (name == r.name) return std::make_unique<Gal6001Chip>(r, codes);
    return nullptr;
}

}  // namespace fennick::sim
