// Electrically erasable ATF-type simple PLDs in their edit mode. With the
// edit supply on the edit pin and the part powered, a row address (on six
// pins, or shifted in behind the row's data) selects a row and a shift
// register reaches it: a rising clock edge moves the register one bit
// towards data out and takes data in at its far end; a strobe pulse with
// program/verify low loads the addressed row into the register, with
// program/verify high it writes the register into the row (cells only go
// from 1 to 0; the pulse must be long enough and the edit supply high
// enough). Row 58 holds the signature text, row 61 is the security cell and
// row 63 the bulk erase, which clears every cell and the security cell with
// it. A secured part reads its AND array as all ones. Too much voltage on
// VCC or on the edit pin damages it.
//
// Powered without the edit supply, a part works as the logic its fuse map
// describes (16V8, 20V8 or 22V10 class).
//
// The image keeps the cells in the layout's numbering (fuse n is bit n % 8
// of byte n / 8), then one byte for the security cell (0xFF open).
#include "sim/chips/atf_spld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

constexpr int kSignatureRow = 58, kSecurityRow = 61, kEraseRow = 63;
constexpr int kVccMaxMv = 7000;
constexpr int kMaxRowBits = 140;
constexpr int kModeErase = 58;  // mode-pin value of the bulk erase

// The 16V8 and 20V8 classes: array rows one input column each (a bit a
// product term), the user signature and the 82-bit architecture row.
constexpr int kArchRow = 60, kConfigRow = 59;
struct Run {
    int first, last;
};
constexpr Run kArch16[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                           {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr Run kArch20[] = {{2560, 2563}, {2705, 2705}, {2632, 2635}, {2640, 2703},
                           {2636, 2639}, {2704, 2704}, {2564, 2567}};
template <std::size_t N>
int RunFuse(const Run (&runs)[N], int bit) {
    for (const Run& r : runs) {
        const int n = r.last - r.first + 1;
        if (bit < n) return r.first + bit;
        bit -= n;
    }
    return -1;
}

template <int Columns>
int ClassRowBits(int row) {
    if (row <= Columns || row == kSignatureRow) return 64;
    if (row == kArchRow) return 82;
    return 0;
}
template <int Columns, int Ues>
int ClassFuse(int row, int bit) {
    if (row < Columns) return row + Columns * bit;
    if (row == Columns) return Ues + bit;
    if (row == kArchRow) return Columns == 32 ? RunFuse(kArch16, bit) : RunFuse(kArch20, bit);
    return -1;
}
// The C parts' one-bit row 59, kept past the JEDEC map.
int Class16CRowBits(int row) { return row == kConfigRow ? 1 : ClassRowBits<32>(row); }
int Class16CFuse(int row, int bit) { return row == kConfigRow ? 2194 : ClassFuse<32, 2056>(row, bit); }

constexpr AtfLayout k16B{2194, 2048, ClassRowBits<32>, ClassFuse<32, 2056>, 0, nullptr};
constexpr AtfLayout k16C{2195, 2048, Class16CRowBits, Class16CFuse, 0, nullptr};
constexpr AtfLayout k20B{2706, 2560, ClassRowBits<40>, ClassFuse<40, 2568>, 0, nullptr};

// The 22V10 class: 44 array rows of 132 bits, row 44 with the user
// signature in its last 64 bits, the 20 architecture fuses in pairs
// swapped, and the C parts' fuse 5892 in a one-bit row 59 that a pulse
// programs.
int Class22RowBits(int row) { return row <= 44 || row == kSignatureRow ? 132 : 0; }
int Class22Fuse(int row, int bit) {
    if (row < 44) return row + 44 * bit;
    if (row == 44) return bit < 68 ? -1 : 5828 + bit - 68;
    return -1;
}
int Class22CRowBits(int row) { return row == kConfigRow ? 1 : Class22RowBits(row); }
int Class22CFuse(int row, int bit) { return row == kConfigRow ? 5892 : Class22Fuse(row, bit); }
int Class22Arch(int bit) { return 5808 + (bit ^ 1); }

constexpr AtfLayout k22B{5892, 5808, Class22RowBits, Class22Fuse, 20, Class22Arch};
constexpr AtfLayout k22C{5893, 5808, Class22CRowBits, Class22CFuse, 20, Class22Arch, kConfigRow};

constexpr AtfPackage kDip20{20, 20, 10, 2, {18, 3, 4, 5, 6, 7}, 8, 9, 11, 12, 19, 0};
constexpr AtfPackage kDip24{24, 24, 12, 2, {21, 3, 4, 5, 8, 9}, 10, 11, 13, 15, 22, 0};
// The 24-pin die in a 28-pin leaded carrier (pins 1, 8, 15 and 22 unused).
constexpr AtfPackage kPlcc28{28, 28, 14, 3, {25, 4, 5, 6, 10, 11}, 12, 13, 16, 18, 26, 0};
// The 22V10 class: mode pins in place of a row address.
constexpr AtfPackage k22Dip24{24, 24, 12, 2, {1, 4, 5, 6, 7, 9}, 10, 11, 13, 14, 3, 8};
constexpr AtfPackage k22Plcc28{28, 28, 14, 3, {2, 5, 6, 7, 9, 11}, 12, 13, 16, 17, 4, 10};

// Values chosen for the simulator, not taken from the parts' sheets.
constexpr AtfChipRow kRows[] = {
    {"ATF16V8B", &kDip20, &k16B, AtfAddressing::Pins, "1F16V8B0", false, 64, 4500, 10000, 10500, 12000, 14000,
     8000, 40000},
    {"ATF16V8BQL", &kDip20, &k16B, AtfAddressing::Pins, "1F16V8B1", false, 64, 4500, 10000, 10500, 12000, 14000,
     8000, 40000},
    {"ATF16V8C", &kDip20, &k16C, AtfAddressing::Pins, "1F16V8C0", false, 64, 4500, 10000, 10500, 10500, 14000,
     15000, 150000},
    {"ATF16V8CZ", &kDip20, &k16C, AtfAddressing::Pins, "1F16V8Z0", false, 64, 4500, 10000, 10500, 10500, 14000,
     40000, 150000},
    {"ATF20V8B", &kDip24, &k20B, AtfAddressing::Pins, "1F20V8B0", false, 64, 4500, 10000, 10500, 12000, 14000, 8000,
     40000},
    {"ATF20V8B(PLCC28)", &kPlcc28, &k20B, AtfAddressing::Pins, "1F20V8B0", false, 64, 4500, 10000, 10500, 12000,
     14000, 8000, 40000},
    {"ATF22V10B", &k22Dip24, &k22B, AtfAddressing::ShiftedLsbFirst, "1F22V10B0", false, 132, 4500, 10000, 11500,
     11500, 14000, 8000, 40000},
    {"ATF22V10B(PLCC28)", &k22Plcc28, &k22B, AtfAddressing::ShiftedLsbFirst, "1F22V10B0", false, 132, 4500, 10000,
     11500, 11500, 14000, 8000, 40000},
    {"ATF22V10C", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10C1", false, 132, 4500, 10000,
     11500, 11500, 14000, 4000, 40000},
    {"ATF22V10CQZ", &k22Dip24, &k22C, AtfAddressing::ShiftedMsbFirstDataInLsb, "1F22V10Z3", false, 132, 4500, 10000,
     11500, 11500, 14000, 15000, 150000},
};

class AtfSpld : public SerialRowPart {
public:
    explicit AtfSpld(const AtfChipRow& row)
        : SerialRowPart(row.package->pinCount, static_cast<std::size_t>((row.layout->fuses + 7) / 8 + 1),
                        static_cast<std::size_t>((row.layout->fuses + 7) / 8), PldLogicKindOfMap(row.layout->fuses)),
          row_(row) {
        // The architecture select, or address bit 4 where there is none, is
        // the part's own line on the eight-socket board.
        SetGangPins(row.package->dataOut, row.package->archSelect ? row.package->archSelect : row.package->row[4]);
    }

    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const AtfPackage& p = *row_.package;
        const int vcc = s.Millivolts(Sock(p.vcc));
        const int edit = s.Millivolts(Sock(p.edit));
        if (vcc > kVccMaxMv && !vccHarmed_) {
            vccHarmed_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 7 V");
        }
        if (edit > row_.editMaxMv && !editHarmed_) {
            editHarmed_ = true;
            s.Damage(std::string(row_.name) + ": edit pin above its limit");
        }
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && vcc >= row_.vccMinMv;
        const bool editMode = powered && edit >= row_.editMinMv;
        const int clock = Level(s, p.clock), strobe = Level(s, p.strobe), pv = Level(s, p.progVerify);
        const int dataIn = Level(s, p.dataIn);
        if (!editMode) {
            lastClock_ = clock;
            strobe_.Settle(strobe);
            if (Logic(s, powered)) return;
            s.Drive(Sock(p.dataOut), -1);
            return;
        }
        Logic(s, false);
        if (clock == 1 && lastClock_ == 0) Shift(dataIn);
        strobe_.Edge(
            strobe, pv, s.NowUs(), [&](std::uint64_t held) { Write(Addressed(s, dataIn), held, edit, dataIn); },
            [&] { Load(s, Addressed(s, dataIn)); });
        lastClock_ = clock;
        strobe_.Settle(strobe);
        s.Drive(Sock(p.dataOut), reg_[0]);
    }

private:
    // What a strobe reaches: a row, the architecture row or the bulk erase.
    struct Target {
        int row = -1;
        bool arch = false, erase = false;
    };

    int PinValue(SocketPins& s) const {
        int v = 0;
        for (int i = 0; i < 6; ++i)
            if (row_.package->row[static_cast<std::size_t>(i)])
                v |= Level(s, row_.package->row[static_cast<std::size_t>(i)]) << i;
        return v;
    }

    Target Addressed(SocketPins& s, int dataIn) const {
        Target t;
        if (row_.package->archSelect && Level(s, row_.package->archSelect) == 1) {
            // The mode pins at 58 turn the architecture row's strobe into the bulk erase.
            t.erase = PinValue(s) == kModeErase;
            t.arch = !t.erase;
            return t;
        }
        int row = 0;
        switch (row_.addressing) {
            case AtfAddressing::Pins:
                row = PinValue(s);
                break;
            case AtfAddressing::ShiftedLsbFirst:
                // The last six bits clocked in, the first of them bit 0.
                for (int i = 0; i < 6; ++i) row |= history_[static_cast<std::size_t>(5 - i)] << i;
                break;
            case AtfAddressing::ShiftedMsbFirstDataInLsb:
                // Bits 5 .. 1 clocked in (bit 1 last), bit 0 standing on data in.
                for (int i = 0; i < 5; ++i) row |= history_[static_cast<std::size_t>(i)] << (i + 1);
                row |= dataIn;
                break;
        }
        t.row = row;
        t.erase = row_.package->archSelect == 0 && row == kEraseRow;
        return t;
    }

    int Length(const Target& t) const {
        if (t.arch) return row_.layout->archBits;
        return t.row >= 0 ? row_.layout->rowBits(t.row) : 0;
    }

    // Reading moves the loaded register out; writing takes the row's bits
    // from what was clocked in, ahead of a shifted address.
    void Shift(int dataIn) {
        for (std::size_t i = history_.size() - 1; i > 0; --i) history_[i] = history_[i - 1];
        history_[0] = static_cast<std::uint8_t>(dataIn);
        for (std::size_t i = 0; i + 1 < reg_.size(); ++i) reg_[i] = reg_[i + 1];
        reg_.back() = static_cast<std::uint8_t>(dataIn);
    }
    // Bit l of a row of n bits being written.
    int WrittenBit(const Target& t, int n, int l, int dataIn) const {
        int behind = 0;  // clocks of the address after the data
        bool lastOnDataIn = false;
        switch (row_.addressing) {
            case AtfAddressing::Pins:
                break;
            case AtfAddressing::ShiftedLsbFirst:
                behind = t.arch ? 0 : 6;
                break;
            case AtfAddressing::ShiftedMsbFirstDataInLsb:
                behind = t.arch ? 0 : 5;
                lastOnDataIn = t.arch;
                break;
        }
        if (lastOnDataIn) {
            if (l == n - 1) return dataIn;
            return history_[static_cast<std::size_t>(behind + n - 2 - l)];
        }
        return history_[static_cast<std::size_t>(behind + n - 1 - l)];
    }

    int FuseOf(const Target& t, int bit) const {
        return t.arch ? row_.layout->archFuse(bit) : row_.layout->fuseOf(t.row, bit);
    }

    void Load(SocketPins& s, const Target& t) {
        if (!t.arch && t.row == kSignatureRow) {
            LoadSignature(s);
            return;
        }
        const int n = Length(t);
        for (int j = 0; j < n; ++j) {
            const int fuse = FuseOf(t, j);
            if (fuse < 0) {
                reg_[static_cast<std::size_t>(j)] = 0;
                continue;
            }
            const bool hidden = Secured() && fuse < row_.layout->securedBelow;
            reg_[static_cast<std::size_t>(j)] = hidden || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
        }
    }

    void LoadSignature(SocketPins& s) {
        std::string text = row_.signature;
        if (s.SocketFaults().wrongId) text[0] = '0';
        const int chars = static_cast<int>(text.size());
        for (int i = 0; i < row_.signatureBits; ++i) {
            int bit = 0;
            if (i < chars * 8) {
                const auto c = static_cast<unsigned char>(
                    text[static_cast<std::size_t>(row_.signatureForward ? i / 8 : chars - 1 - i / 8)]);
                bit = row_.signatureForward ? (c >> (7 - i % 8)) & 1 : (c >> (i % 8)) & 1;
            }
            reg_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bit);
        }
    }

    void Write(const Target& t, std::uint64_t heldUs, int edit, int dataIn) {
        if (t.erase) {
            if (edit >= row_.eraseMinMv && heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (edit < row_.programMinMv || heldUs < row_.pulseMinUs || Secured()) return;
        if (!t.arch && t.row == kSecurityRow) {
            Security() = 0;
            return;
        }
        if (!t.arch && t.row == row_.layout->pulseProgrammedRow) {
            Clear(row_.layout->fuseOf(t.row, 0));
            return;
        }
        const int n = Length(t);
        for (int j = 0; j < n; ++j) {
            const int fuse = FuseOf(t, j);
            if (fuse >= 0 && !WrittenBit(t, n, j, dataIn)) Clear(fuse);
        }
    }

    AtfChipRow row_;
    std::array<std::uint8_t, kMaxRowBits> reg_{};
    std::array<std::uint8_t, kMaxRowBits + 8> history_{};  // the bits clocked in, newest first
    int lastClock_ = 1;
    RowStrobe strobe_;
    bool vccHarmed_ = false, editHarmed_ = false;
};

struct Registrars {
    Registrars() {
        for (const AtfChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeAtfChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const AtfChipRow* FindAtfChipRow(std::string_view name) {
    for (const AtfChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeAtfChip(const AtfChipRow& row) { return std::make_unique<AtfSpld>(row); }

}  // namespace fennick::sim
