// Electrically erasable GAL-type parts of the 16V8 and 20V8 classes, as
// their programming sheets describe them. With the edit supply (9.5 V or
// more) on the VPP pin and the part powered, six pins address a row and a
// shift register reaches it: a rising clock edge moves the register one bit
// towards data out and takes data in at its far end; a strobe pulse with
// program/verify low loads the addressed row into the register, with
// program/verify high it writes the register into the row (cells only go
// from 1 to 0; the pulse must be long enough and the supply high enough,
// and the 3.3 V part that programs at 5 V needs the full VCC for it).
// Rows: the AND array (one row per input column, one bit per product
// term), the user signature, the architecture row (address 60, 82 bits), the
// electronic signature (58, read only), the row of used terms (45) on the
// parts that keep one, the security cell (61) and the bulk erase (63), which
// clears every cell and the security cell with it. A secured part reads its
// array as all ones. Too much voltage on VCC or VPP damages it.
//
// Powered without the edit supply, a part of the 16V8 or 20V8 class works as
// the logic its fuse map describes (simple, complex or registered); inputs
// have pull-ups. The high-drive parts leave their outputs off.
//
// The array persists as the fuse map in JEDEC numbering (fuse n is bit n % 8
// of byte n / 8), then the 64 bits of the used-terms row, then one byte for
// the security cell (0xFF open).
#include "sim/chips/gal_serial_row.h"

#include <array>
#include <vector>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

constexpr GalPackage kDip20{20, 20, 10, 2, {18, 3, 4, 5, 6, 7}, 8, 9, 11, 12, 19};
constexpr GalPackage kDip24{24, 24, 12, 2, {21, 3, 4, 5, 8, 9}, 10, 11, 13, 15, 22};
// The 24-pin die in a 28-pin leaded carrier (pins 1, 8, 15 and 22 unused).
constexpr GalPackage kPlcc28{28, 28, 14, 3, {25, 4, 5, 6, 10, 11}, 12, 13, 16, 18, 26};

constexpr GalRun kArch16Early[] = {{2128, 2159}, {2048, 2051}, {2193, 2193}, {2120, 2127},
                                   {2192, 2192}, {2052, 2055}, {2160, 2191}};
constexpr GalRun kArch16[] = {{2048, 2051}, {2193, 2193}, {2120, 2123}, {2128, 2191},
                              {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr GalRun kArch20Early[] = {{2640, 2671}, {2560, 2563}, {2705, 2705}, {2632, 2639},
                                   {2704, 2704}, {2564, 2567}, {2672, 2703}};
constexpr GalRun kArch20[] = {{2560, 2563}, {2705, 2705}, {2632, 2635}, {2640, 2703},
                              {2636, 2639}, {2704, 2704}, {2564, 2567}};

// The high-drive parts (16VP8, 20VP8): power in the middle of the package
// sides, and eight more architecture fuses, one an output cell, shifted
// first from the highest down.
constexpr GalPackage kDip20Vp{20, 15, 5, 2, {18, 20, 3, 4, 6, 7}, 8, 9, 10, 11, 19};
constexpr GalPackage kDip24Vp{24, 18, 6, 2, {21, 23, 3, 4, 8, 9}, 10, 11, 12, 14, 22};
constexpr GalPackage kPlcc28Vp{28, 21, 7, 3, {25, 27, 4, 5, 10, 11}, 12, 13, 14, 17, 26};
constexpr GalRun kArch16Vp[] = {{2201, 2201}, {2200, 2200}, {2199, 2199}, {2198, 2198}, {2197, 2197},
                                {2196, 2196}, {2195, 2195}, {2194, 2194}, {2048, 2051}, {2193, 2193},
                                {2120, 2123}, {2128, 2191}, {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr GalRun kArch20Vp[] = {{2713, 2713}, {2712, 2712}, {2711, 2711}, {2710, 2710}, {2709, 2709},
                                {2708, 2708}, {2707, 2707}, {2706, 2706}, {2560, 2563}, {2705, 2705},
                                {2632, 2635}, {2640, 2703}, {2636, 2639}, {2704, 2704}, {2564, 2567}};

constexpr GalLayout k16Early{32, 2056, 2194, kArch16Early};
constexpr GalLayout k16{32, 2056, 2194, kArch16};
constexpr GalLayout k20Early{40, 2568, 2706, kArch20Early};
constexpr GalLayout k20{40, 2568, 2706, kArch20};
constexpr GalLayout k16Vp{32, 2056, 2202, kArch16Vp, 90};
constexpr GalLayout k20Vp{40, 2568, 2714, kArch20Vp, 90};

// Values chosen for the simulator; the signature codes follow the layout the
// programming sheets give.
constexpr GalChipRow kRows[] = {
    // 5 V parts: a full signature, one coding programming values without one.
    {"GAL16V8D", &kDip20, &k16, 5, 26, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    {"GAL16V8", &kDip20, &k16Early, 2, 0, 143, 0, 0, 0, 0, 0, 4000, 16000, 17500, 12000, 100000, 4000, false},
    {"GAL20V8B", &kDip24, &k20, 5, 58, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    {"GAL20V8", &kDip24, &k20Early, 3, 32, 32, 0, 0, 0, 0, 0, 4000, 14000, 15500, 30000, 100000, 4000, false},
    {"GAL20V8B(PLCC28)", &kPlcc28, &k20, 5, 58, 161, 1, 3, 3, 21, 14, 4000, 15000, 17000, 8000, 80000, 4000, false},
    // 3.3 V parts (one raises VCC to 5 V to program) and their used-terms row.
    {"GAL16LV8D", &kDip20, &k16, 21, 27, 161, 2, 2, 3, 20, 10, 2700, 14500, 16500, 8000, 40000, 4500, true},
    {"GAL20LV8D", &kDip24, &k20, 37, 58, 161, 2, 2, 3, 20, 10, 2700, 14500, 16500, 8000, 40000, 2700, false},
    // High-drive parts whose full signature names the programming values.
    {"GAL16VP8B", &kDip20Vp, &k16Vp, 5, 0x1D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500, false,
     false},
    {"GAL20VP8B", &kDip24Vp, &k20Vp, 5, 0x3D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500, false,
     false},
    {"GAL20VP8B(PLCC28)", &kPlcc28Vp, &k20Vp, 5, 0x3D, 161, 1, 3, 3, 21, 14, 4500, 15000, 17000, 8000, 80000, 4500,
     false, false},
};

constexpr int kSignatureRow = 58, kArchRow = 60, kTermRow = 45, kSecurityRow = 61, kEraseRow = 63;
constexpr int kRowBits = 64, kArchBitsMax = 90;
constexpr int kEditMinMv = 9500;
constexpr int kOtherMaker = 64;

class GalSerialRow : public SerialRowPart {
public:
    explicit GalSerialRow(const GalChipRow& row)
        : SerialRowPart(row.package->pinCount, FuseBytesOf(row) + kTermBytes + 1, FuseBytesOf(row) + kTermBytes,
                        !row.logic ? PldLogicKind::None
                        : row.layout->columns == 32 ? PldLogicKind::Cells16V8
                                                    : PldLogicKind::Cells20V8),
          row_(row) {
        SetGangPins(row.package->dataOut, row.package->row[4]);
        BuildSignature();
    }

    ProbePins Probe() const override { return {row_.package->pinCount, {row_.package->gnd}, {row_.package->vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const GalPackage& p = *row_.package;
        const int vcc = s.Millivolts(Sock(p.vcc));
        const int vpp = s.Millivolts(Sock(p.vpp));
        supplies_.Check(s, row_.name, vcc, vpp, row_.vppMaxMv);
        const bool powered = s.Millivolts(Sock(p.gnd)) == 0 && vcc >= row_.vccMinMv;
        const bool edit = powered && vpp >= kEditMinMv;
        const int clock = Level(s, p.clock), strobe = Level(s, p.strobe), pv = Level(s, p.progVerify);
        const int dataIn = Level(s, p.dataIn);
        if (edit) {
            const int row = RowAddress(s);
            if (clock == 1 && lastClock_ == 0) Shift(row, dataIn);
            strobe_.Edge(
                strobe, pv, s.NowUs(), [&](std::uint64_t held) { Write(s, row, held, vpp, dataIn); },
                [&] { Load(s, row); });
        }
        lastClock_ = clock;
        strobe_.Settle(strobe);
        if (Logic(s, powered && !edit)) return;
        s.Drive(Sock(p.dataOut), edit ? reg_[0] : -1);
    }

private:
    static constexpr std::size_t kTermBytes = 8;
    static std::size_t FuseBytesOf(const GalChipRow& row) { return static_cast<std::size_t>((row.layout->fuses + 7) / 8); }

    int FuseBytes() const { return static_cast<int>(FuseBytesOf(row_)); }
    // On the eight-socket board address bit 4 is the part's own line.
    int RowAddress(SocketPins& s) const {
        int row = 0;
        for (int i = 0; i < 6; ++i) row |= Level(s, row_.package->row[static_cast<std::size_t>(i)]) << i;
        return row;
    }

    bool Term(int t) const { return (array_[static_cast<std::size_t>(FuseBytes() + t / 8)] >> (t % 8)) & 1; }
    void ClearTerm(int t) {
        array_[static_cast<std::size_t>(FuseBytes() + t / 8)] &= static_cast<std::uint8_t>(~(1u << (t % 8)));
    }

    int ArchFuse(int bit) const {
        for (const GalRun& r : row_.layout->arch) {
            const int n = r.last - r.first + 1;
            if (bit < n) return r.first + bit;
            bit -= n;
        }
        return -1;
    }
    // The fuse of bit j of a row, -1 for none.
    int FuseOf(int row, int j) const {
        const GalLayout& l = *row_.layout;
        if (row < l.columns) return j < kRowBits ? row + l.columns * j : -1;
        if (row == l.columns) return j < kRowBits ? l.uesFuse + j : -1;
        if (row == kArchRow) return ArchFuse(j);
        return -1;
    }
    int Length(int row) const { return row == kArchRow ? row_.layout->archBits : kRowBits; }

    void Shift(int row, int dataIn) {
        const int n = Length(row);
        for (int i = 0; i + 1 < n; ++i) reg_[static_cast<std::size_t>(i)] = reg_[static_cast<std::size_t>(i + 1)];
        reg_[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(dataIn);
    }

    void Load(SocketPins& s, int row) {
        if (row == kSignatureRow) {
            reg_ = signature_;
            // Another maker's code in the signature.
            if (s.SocketFaults().wrongId)
                for (int i = 0; i < 8; ++i) reg_[static_cast<std::size_t>(24 + i)] = (kOtherMaker >> i) & 1;
            return;
        }
        if (row == kTermRow && row_.termRow) {
            for (int t = 0; t < kRowBits; ++t) reg_[static_cast<std::size_t>(t)] = Term(t);
            return;
        }
        const bool array = row < row_.layout->columns;
        for (int j = 0; j < Length(row); ++j) {
            const int fuse = FuseOf(row, j);
            if (fuse < 0) return;
            reg_[static_cast<std::size_t>(j)] = (array && Secured()) || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
        }
    }

    void Write(SocketPins& s, int row, std::uint64_t heldUs, int vpp, int dataIn) {
        if (vpp < row_.programMinMv || s.Millivolts(Sock(row_.package->vcc)) < row_.programVccMinMv) return;
        if (row == kEraseRow) {
            if (dataIn == 1 && heldUs >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (heldUs < row_.pulseMinUs || Secured()) return;
        if (row == kSecurityRow) {
            if (dataIn == 1) Security() = 0;
            return;
        }
        if (row == kTermRow && row_.termRow) {
            for (int t = 0; t < kRowBits; ++t)
                if (!reg_[static_cast<std::size_t>(t)]) ClearTerm(t);
            return;
        }
        for (int j = 0; j < Length(row); ++j) {
            const int fuse = FuseOf(row, j);
            if (fuse < 0) return;
            if (!reg_[static_cast<std::size_t>(j)]) Clear(fuse);
        }
    }

    void BuildSignature() {
        signature_.fill(0);
        auto put = [&](int first, int count, int value) {
            for (int i = 0; i < count; ++i) signature_[static_cast<std::size_t>(first + i)] = (value >> i) & 1;
        };
        put(8, 8, row_.algorithmCode);
        put(16, 8, row_.deviceCode);
        put(24, 8, row_.maker);
        put(32, 2, row_.verifyCode);
        put(34, 3, row_.eraseCode);
        put(37, 4, row_.programCode);
        put(41, 5, row_.programVoltageCode);
        put(46, 5, row_.readVoltageCode);
    }

    GalChipRow row_;
    std::array<std::uint8_t, kArchBitsMax> reg_{};
    std::array<std::uint8_t, kArchBitsMax> signature_{};
    int lastClock_ = 1;
    RowStrobe strobe_;
    SupplyGuard supplies_;
};

struct Registrars {
    Registrars() {
        for (const GalChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return MakeGalChip(r); });
    }
};
const Registrars kRegistrars;

}  // namespace

const GalChipRow* FindGalChipRow(std::string_view name) {
    for (const GalChipRow& r : kRows)
        if (name == r.name) return &r;
    return nullptr;
}

std::unique_ptr<ChipModel> MakeGalChip(const GalChipRow& row) { return std::make_unique<GalSerialRow>(row); }
}  // namespace fennick::sim
