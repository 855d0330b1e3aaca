// ATF-type simple PLDs with long rows in their edit mode. With the edit
// supply on the edit pin and the part powered, a rising clock edge moves the
// shift register one bit towards data out and takes data in at its far end.
// The row address is the last bits clocked in (least significant first),
// with one more bit standing on data in on the parts that take it so; the
// architecture select reaches the architecture rows. A strobe pulse with
// the pulse enable (program/verify) low loads the addressed row into the
// register; with it high it writes the bits clocked in ahead of the address
// into the row (cells only go from 1 to 0; the pulse must be long enough and
// the edit supply high enough). The mode pins at their erase value, or the
// erase pins all high, turn a write pulse into the bulk erase, which clears
// every cell and the security cell with it. A secured part reads its AND
// array as all ones and takes no writes; its status row reads 0 in its last
// bit. Too much voltage on VCC or on the edit pin damages it.
//
// The image keeps the cells in JEDEC numbering (fuse n is bit n % 8 of byte
// n / 8), then one byte for the security cell (0xFF open).
#include "sim/chips/atf_long_row.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

constexpr int kVccMaxMv = 7000;
constexpr int kMaxRowBits = 416;
constexpr int kMaxAddressBits = 8;

// What a package changes of a kind of part: its pins.
struct LongRowPackage {
    int vcc, gnd, edit, pulseEnable, clock, dataIn, strobe, dataOut, archSelect, fuseSelect;
    std::array<int, 4> modePins, erasePins;
};

// A kind of part: its pins in the DIP and on the carrier, and what the die
// keeps whatever its package.
struct LongRowKind {
    int dipPins;
    LongRowPackage dip, carrier;
    int eraseMode, clockedAddressBits;
    bool topBitOnDataIn;
    int (*rowBits)(int row, bool arch);
    int (*fuseOf)(int row, bool arch, int bit);
    int fuses, securedBelow, signatureRow, signatureBits, securityRow, statusRow;
    int oneBitRow, oneBitFuse, selectedFuse;
    int vccMinMv, editMinMv, programMinMv, editMaxMv;
};

// A part of a kind by its name, package pins, signature text and pulses.
constexpr AtfLongRowChip LongRowPart(const LongRowKind& k, const char* name, int pins, const char* signature,
                                     std::uint32_t pulseMinUs, std::uint32_t eraseMinUs) {
    const LongRowPackage& p = pins == k.dipPins ? k.dip : k.carrier;
    return {name,
            pins,
            p.vcc,
            p.gnd,
            p.edit,
            p.pulseEnable,
            p.clock,
            p.dataIn,
            p.strobe,
            p.dataOut,
            p.archSelect,
            p.fuseSelect,
            p.modePins,
            p.erasePins,
            k.eraseMode,
            k.clockedAddressBits,
            k.topBitOnDataIn,
            k.rowBits,
            k.fuseOf,
            k.fuses,
            k.securedBelow,
            k.signatureRow,
            k.signatureBits,
            signature,
            k.securityRow,
            k.statusRow,
            k.oneBitRow,
            k.oneBitFuse,
            k.selectedFuse,
            k.vccMinMv,
            k.editMinMv,
            k.programMinMv,
            k.editMaxMv,
            pulseMinUs,
            eraseMinUs};
}

// ---- The ATF750C kind: 84 rows of 171 bits, the upper half of each in runs
// of falling columns; the user signature in row 84; seven architecture rows;
// fuses 14499 and 14500 in the one-bit row 125. ----
int Atf750Column(int m) {
    struct Run {
        int lo, hi;
    };
    constexpr Run kRuns[] = {{85, 105}, {106, 124}, {125, 141}, {142, 156}, {157, 169}};
    for (const Run& r : kRuns)
        if (m >= r.lo && m <= r.hi) return r.lo + r.hi - m;
    return m;
}
int Atf750RowBits(int row, bool arch) {
    if (arch) return row >= 96 && row <= 102 ? 10 : 0;
    if (row <= 84 || row == 111 || row == 127) return 171;
    return row == 125 ? 1 : 0;
}
int Atf750Fuse(int row, bool arch, int bit) {
    if (arch) {
        const int i = row - 96;
        return i < 3 ? 14364 + i + 3 * bit : 14392 + i + 4 * bit;
    }
    if (row < 84) return 84 * Atf750Column(bit) + row;
    if (row == 84) return bit < 107 ? -1 : 14435 + bit - 107;
    return row == 125 ? 14499 : -1;
}

// 24-pin parts (pin n on socket pin n + 12) and the same die in a 28-pin carrier.
// clang-format off
constexpr LongRowKind kAtf750{
    24,
    {24, 12, 2, 3, 10, 11, 13, 14, 8, 5, {4, 6, 7, 9}, {0, 0, 0, 0}},   // DIP24
    {28, 14, 3, 4, 12, 13, 16, 17, 10, 6, {5, 7, 9, 11}, {0, 0, 0, 0}}, // PLCC28 carrier
    15, 6, true,                              // erase mode, clocked address bits, top bit on data in
    Atf750RowBits, Atf750Fuse,
    14501, 14364, 127, 171, 124, 111,         // fuses, secured below, signature row and bits, security, status
    125, 14499, 14500,                        // one-bit row, its fuse, the selected one
    // VCC: the write level of the parallel models' channel 4 (4.1 V) where no relay adds to it.
    4000, 10000, 11500, 14000};
// clang-format on

constexpr AtfLongRowChip Atf750(const char* name, int pins, const char* signature, std::uint32_t pulseMinUs,
                                std::uint32_t eraseMinUs) {
    return LongRowPart(kAtf750, name, pins, signature, pulseMinUs, eraseMinUs);
}

// ---- The ATF2500C kind: 172 rows of 416 bits in four quarters of a fixed
// column order, the user signature in row 172, eight architecture rows of 24
// bits, fuse 71745 in the one-bit row 253. ----
int Atf2500Column(int i) {
    const int k = i % 104;
    int c = 0;
    if (k == 0)
        c = 34;
    else if (k == 1)
        c = 103;
    else if (k <= 18)
        c = k - 2;
    else if (k <= 35)
        c = 52 - k;
    else if (k <= 52)
        c = k - 1;
    else if (k <= 69)
        c = 121 - k;
    else if (k <= 86)
        c = k - 1;
    else
        c = 189 - k;
    return 104 * (i / 104) + c;
}
int Atf2500RowBits(int row, bool arch) {
    if (arch) return row >= 184 && row <= 191 ? 24 : 0;
    if (row <= 172 || row == 255) return 416;
    return row == 253 ? 1 : 0;
}
int Atf2500Fuse(int row, bool arch, int bit) {
    if (arch) return row <= 187 ? row + 4 * bit + 71368 : row + 4 * bit + 71461;
    if (row < 172) return row + 172 * Atf2500Column(bit);
    if (row == 172) return bit < 352 ? -1 : 71394 + bit;
    return row == 253 ? 71745 : -1;
}

// DIP40 (pin n on socket pin n + 4) and PLCC44 on its adapter (n + 2).
// clang-format off
constexpr LongRowKind kAtf2500{
    40,
    {11, 10, 17, 3, 21, 20, 40, 24, 37, 0, {0, 0, 0, 0}, {1, 18, 22, 23}}, // DIP40
    {12, 11, 19, 3, 23, 22, 44, 27, 41, 0, {0, 0, 0, 0}, {1, 20, 24, 25}}, // PLCC44 adapter
    -1, 8, false,                             // erase mode, clocked address bits, top bit on data in
    Atf2500RowBits, Atf2500Fuse,
    71810, 71552, 255, 416, 252, -1,          // fuses, secured below, signature row and bits, security, status
    253, 71745, 71745,                        // one-bit row, its fuse, the selected one
    4500, 10000, 12000, 14000};
// clang-format on

constexpr AtfLongRowChip Atf2500(const char* name, int pins, const char* signature, std::uint32_t pulseMinUs,
                                 std::uint32_t eraseMinUs) {
    return LongRowPart(kAtf2500, name, pins, signature, pulseMinUs, eraseMinUs);
}

// Values chosen for the simulator, not taken from the parts' sheets.
constexpr AtfLongRowChip kRows[] = {
    Atf750("ATF750C", 24, "001FV750C000", 8000, 40000),
    Atf750("ATF750C(PLCC28)", 28, "001FV750C000", 8000, 40000),
    Atf750("ATF750CL", 24, "001FV750CL00", 8000, 40000),
    Atf750("ATF750LVC", 24, "001FV750LVC0", 8000, 40000),
    Atf750("ATF750LVCL", 24, "001FV750LVZ0", 8000, 40000),
    Atf2500("ATF2500C", 40, "001F2500C000", 8000, 40000),
    Atf2500("ATF2500C(PLCC44)", 44, "001F2500C000", 8000, 40000),
    Atf2500("ATF2500CL", 40, "001F2500CL00", 4000, 12000),
    Atf2500("ATF2500C(27k)", 40, "001F2500C200", 4000, 4000),
};

class AtfLongRow : public SerialRowPart {
public:
    explicit AtfLongRow(const AtfLongRowChip& row)
        : SerialRowPart(row.pinCount, static_cast<std::size_t>((row.fuses + 7) / 8 + 1),
                        static_cast<std::size_t>((row.fuses + 7) / 8)),
          row_(row) {}

    ProbePins Probe() const override { return {row_.pinCount, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        const int edit = s.Millivolts(Sock(row_.edit));
        if (vcc > kVccMaxMv && !vccHarmed_) {
            vccHarmed_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 7 V");
        }
        if (edit > row_.editMaxMv && !editHarmed_) {
            editHarmed_ = true;
            s.Damage(std::string(row_.name) + ": edit pin above its limit");
        }
        const bool powered = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= row_.vccMinMv;
        const bool editMode = powered && edit >= row_.editMinMv;
        const int clock = Level(s, row_.clock), strobe = Level(s, row_.strobe), pe = Level(s, row_.pulseEnable);
        const int dataIn = Level(s, row_.dataIn);
        if (!editMode) {
            lastClock_ = clock;
            strobe_.Settle(strobe);
            s.Drive(Sock(row_.dataOut), -1);
            return;
        }
        if (clock == 1 && lastClock_ == 0) Shift(dataIn);
        strobe_.Edge(
            strobe, pe, s.NowUs(), [&](std::uint64_t held) { Write(s, Addressed(s, dataIn), held, edit); },
            [&] { Load(s, Addressed(s, dataIn)); });
        lastClock_ = clock;
        strobe_.Settle(strobe);
        int out = reg_[0];
        if (oneBitLoaded_ && row_.fuseSelect && Level(s, row_.fuseSelect) == 1) out = Fuse(row_.selectedFuse);
        s.Drive(Sock(row_.dataOut), out);
    }

private:
    struct Target {
        int row = -1;
        bool arch = false, erase = false;
    };

    bool EraseSelected(SocketPins& s) const {
        if (row_.eraseMode >= 0 && row_.modePins[0]) {
            int v = 0;
            for (std::size_t i = 0; i < row_.modePins.size(); ++i)
                if (row_.modePins[i]) v |= Level(s, row_.modePins[i]) << i;
            if (v == row_.eraseMode) return true;
        }
        if (!row_.erasePins[0]) return false;
        for (int pin : row_.erasePins)
            if (pin && Level(s, pin) != 1) return false;
        return true;
    }

    Target Addressed(SocketPins& s, int dataIn) const {
        Target t;
        if (EraseSelected(s)) {
            t.erase = true;
            return t;
        }
        const int n = row_.clockedAddressBits;
        int row = 0;
        for (int i = 0; i < n; ++i) row |= history_[static_cast<std::size_t>(n - 1 - i)] << i;
        if (row_.topBitOnDataIn) row |= dataIn << n;
        t.row = row;
        t.arch = Level(s, row_.archSelect) == 1;
        return t;
    }

    void Shift(int dataIn) {
        for (std::size_t i = history_.size() - 1; i > 0; --i) history_[i] = history_[i - 1];
        history_[0] = static_cast<std::uint8_t>(dataIn);
        for (std::size_t i = 0; i + 1 < reg_.size(); ++i) reg_[i] = reg_[i + 1];
        reg_.back() = static_cast<std::uint8_t>(dataIn);
        oneBitLoaded_ = false;
    }


    void Load(SocketPins& s, const Target& t) {
        std::fill(reg_.begin(), reg_.end(), 0);
        oneBitLoaded_ = false;
        if (t.erase) return;
        if (!t.arch && t.row == row_.signatureRow) {
            std::string text = row_.signature;
            if (s.SocketFaults().wrongId) text[0] = static_cast<char>(text[0] ^ 1);
            const int chars = static_cast<int>(text.size());
            for (int i = 0; i < std::min(chars * 8, row_.signatureBits); ++i)
                reg_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                    (static_cast<unsigned char>(text[static_cast<std::size_t>(chars - 1 - i / 8)]) >> (i % 8)) & 1);
            return;
        }
        const int n = row_.rowBits(t.row, t.arch);
        if (!t.arch && t.row == row_.statusRow) {
            std::fill_n(reg_.begin(), n, 1);
            reg_[static_cast<std::size_t>(n - 1)] = Secured() ? 0 : 1;
            return;
        }
        oneBitLoaded_ = !t.arch && t.row == row_.oneBitRow;
        for (int j = 0; j < n; ++j) {
            const int fuse = row_.fuseOf(t.row, t.arch, j);
            if (fuse < 0) continue;
            const bool hidden = Secured() && fuse < row_.securedBelow;
            reg_[static_cast<std::size_t>(j)] = hidden || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
        }
    }

    void Write(SocketPins& s, const Target& t, std::uint64_t heldUs, int edit) {
        if (edit < row_.programMinMv) return;
        if (t.erase) {
            if (heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (heldUs < row_.pulseMinUs || Secured()) return;
        if (!t.arch && t.row == row_.securityRow) {
            Security() = 0;
            return;
        }
        if (!t.arch && t.row == row_.oneBitRow) {
            Clear(row_.fuseSelect && Level(s, row_.fuseSelect) == 1 ? row_.selectedFuse : row_.oneBitFuse);
            return;
        }
        // The row's bits were clocked in ahead of the address, its first bit first.
        const int n = row_.rowBits(t.row, t.arch);
        const int behind = row_.clockedAddressBits;
        for (int j = 0; j < n; ++j) {
            const int fuse = row_.fuseOf(t.row, t.arch, j);
            if (fuse >= 0 && !history_[static_cast<std::size_t>(behind + n - 1 - j)]) Clear(fuse);
        }
    }

    AtfLongRowChip row_;
    std::array<std::uint8_t, kMaxRowBits> reg_{};
    std::array<std::uint8_t, kMaxRowBits + kMaxAddressBits> history_{};  // the bits clocked in, newest first
    int lastClock_ = 1;
    bool oneBitLoaded_ = false;
    RowStrobe strobe_;
    bool vccHarmed_ = false, editHarmed_ = false;
};

struct Registrars {
    Registrars() {
        for (const AtfLongRowChip& r : kRows) RegisterChipModel(r.name, [&r] { return MakeAtfLongRowChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const AtfLongRowChip* FindAtfLongRowChip(std::string_view name) {
    for (const AtfLongRowChip& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeAtfLongRowChip(const AtfLongRowChip& row) { return std::make_unique<AtfLongRow>(row); }

}  // namespace fennick::sim
