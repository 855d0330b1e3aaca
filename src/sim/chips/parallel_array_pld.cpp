// The parallel array PLD models (see the header).
//
// Windows and limits are the simulator's choice for these parts, not
// checked against their data sheets (unconfirmed): VCC works from 4.0 V to
// 6.0 V and harms above 7 V; a logic pin harms above 7 V.
//
// The one-time 24-pin kind (PARRAY4 test parts): D0-D3 on package pins
// 14-17, the column code on pins 11 down to 6, the row code on 13 and 18-21,
// VPP on pin 3 (11.5 V to 14 V to program; harmed above 14 V), the program
// strobe on pin 4 and the output enable on pin 5. With the output enable low
// and the strobe high the cell shows on D0-D3. A low strobe pulse of 5 ms or
// more under VPP programs the lanes whose data lines were driven low at its
// start. Lane 3 of row code 25, column code 47 is the security fuse; a
// secured part shows every lane programmed.
//
// The erasable kind (PARRAY20 test parts, on adapter 24 or 82): the mode
// pins M0-M2 choose what a strobe pulse does: mode 7 latches the row and
// column address, mode 3 loads the data lines as the word of the latched
// row, mode 2 (10 ms or more, 8.5 V to 13 V on pin 12) programs the loaded
// words into the latched column, a data line at 0 programming its fuse;
// mode 4 (50 ms or more under that supply) secures the part, mode 5 erases
// it. In mode 1 with the strobe high the latched cell shows on the data
// lines. A secured part shows every fuse programmed (0).
#include "sim/chips/parallel_array_pld.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4000, kVccMaxMv = 6000, kVccHarmMv = 7000;
constexpr int kLogicHarmMv = 7000;

// Socket pins; an open input floats high, a ground-switched one reads 0.
CellPins ArrayPins(const char* prefix, int pins, int vcc, int gnd) {
    CellPins p{prefix, pins, vcc, gnd, true, kVccMinMv, kVccMaxMv};
    p.groundSwitchedReadsLow = true;
    p.vccHarmMv = kVccHarmMv;
    return p;
}

// Both kinds on the parallel cell model: the image bit 8 x byte + bit is
// the cell that the pulse counts name.
class ArrayStore : public ParallelCellPld, public ParallelArrayChip {
public:
    ArrayStore(const CellPins& pins, CellKind kind, std::size_t bytes, SecurityCell security)
        : ParallelCellPld(pins, kind, bytes, security) {}
    void NeedPulses(std::size_t byte, int bit, int n) override { ParallelCellPld::NeedPulses(Id(byte, bit), n); }
    int PulsesGiven(std::size_t byte, int bit) const override { return ParallelCellPld::PulsesGiven(Id(byte, bit)); }
    using ParallelCellPld::NeedPulses;
    using ParallelCellPld::PulsesGiven;
    bool Secured() const override = 0;

protected:
    static std::uint32_t Id(std::size_t byte, int bit) {
        return static_cast<std::uint32_t>(8 * byte) + static_cast<std::uint32_t>(bit);
    }
    // One programming pulse on a bit, unless the stuck-bit fault names it.
    void Take(SocketPins& s, std::size_t byte, int bit) {
        const Faults& f = s.SocketFaults();
        Pulse(Id(byte, bit), f.stuckBitMask && f.stuckBitAddr == byte && ((f.stuckBitMask >> bit) & 1));
    }
    // Harm checks (VCC; every other socket pin against its limit); true when
    // the part is powered.
    bool PoweredChecked(SocketPins& s, int vpp, int vppHarmMv) {
        const int vcc = SupplyMv(s, pins_.vcc);
        Harm(s, vcc > kVccHarmMv, "VCC above its limit");
        for (int p = 1; p <= 48; ++p)
            Harm(s, s.Millivolts(p) > (p == vpp ? vppHarmMv : kLogicHarmMv) && p != SocketPinOf(pins_.vcc, pins_.pins),
                 "socket pin " + std::to_string(p) + " above its limit");
        return Powered(s);
    }
};

// ---- The one-time 4-bit kind, socket pins of its DIP24 ----
class FourBitArray : public ArrayStore {
public:
    explicit FourBitArray(const char* prefix)
        : ArrayStore(ArrayPins(prefix, 24, 24, 12), CellKind::OneTime, 32 * 64, SecurityCell::InArray) {}

    bool Secured() const override { return (array_[ParArrayByte4(25, 47)] >> 3) & 1; }

    void PinsChanged(SocketPins& s) override {
        const bool powered = PoweredChecked(s, kVpp, 14000);
        const bool vpp = s.Millivolts(kVpp) >= 11500;
        const std::size_t key = ParArrayByte4(Bits(s, kRow), Bits(s, kColumn));
        const bool strobeLow = s.DrivenLevel(kStrobe) == 0;
        if (powered && vpp && strobeLow && !pulsing_) {
            pulsing_ = true;
            pulseKey_ = key;
            pulseStart_ = s.NowUs();
            pulseLanes_ = 0;
            for (std::size_t k = 0; k < kData.size(); ++k)
                if (s.DrivenLevel(kData[k]) == 0) pulseLanes_ |= 1u << k;
        }
        if (pulsing_ && !strobeLow) {
            pulsing_ = false;
            if (powered && s.NowUs() - pulseStart_ >= kPulseMinUs)
                for (int k = 0; k < 4; ++k)
                    if ((pulseLanes_ >> k) & 1) Take(s, pulseKey_, k);
        }
        const bool read = powered && s.DrivenLevel(kOutputEnable) == 0 && !strobeLow;
        const bool secured = Secured();
        for (std::size_t k = 0; k < kData.size(); ++k)
            s.Drive(kData[k], read ? (secured || ((array_[key] >> k) & 1) ? 1 : 0) : -1);
    }

private:
    static constexpr int kVpp = 15, kStrobe = 16, kOutputEnable = 17;
    static constexpr std::array<int, 4> kData = {26, 27, 28, 29};
    static constexpr std::array<int, 6> kColumn = {23, 22, 21, 20, 19, 18};
    static constexpr std::array<int, 5> kRow = {25, 30, 31, 32, 33};
    static constexpr std::uint64_t kPulseMinUs = 5000;
    bool pulsing_ = false;
    std::size_t pulseKey_ = 0;
    unsigned pulseLanes_ = 0;
    std::uint64_t pulseStart_ = 0;
};

// ---- The erasable 20-bit kind, on its adapters ----
struct Wiring20 {
    int adapter, vcc, strobe;
    std::array<int, 3> mode;
    std::array<int, 6> column;
    std::array<int, 3> row;
    std::array<int, 20> data;
};
constexpr std::array<Wiring20, 2> kWirings20 = {{
    {24, 38, 11, {13, 14, 15}, {16, 17, 18, 19, 20, 21}, {25, 26, 27}, {22, 23, 28, 29, 30, 16, 17, 18, 19, 20,
                                                                        21, 25, 26, 27, 31, 32, 33, 34, 35, 36}},
    {82, 46, 15, {13, 34, 35}, {16, 17, 19, 21, 23, 26}, {28, 30, 32}, {4,  6,  8,  10, 11, 16, 17, 19, 21, 23,
                                                                        26, 28, 30, 32, 33, 38, 39, 41, 43, 45}},
}};

class TwentyBitArray : public ArrayStore {
public:
    // The security byte: 0 open, 1 secured.
    explicit TwentyBitArray(const char* prefix)
        : ArrayStore(ArrayPins(prefix, 48, kWirings20[0].vcc, kGnd), CellKind::Erasable, kCells * 4 + 1,
                     SecurityCell::LastByte) {
        Security() = 0;
    }

    bool SeatOn(int adapter) override {
        for (const Wiring20& w : kWirings20)
            if (w.adapter == adapter) {
                w_ = w;
                pins_.vcc = w.vcc;
                return true;
            }
        return false;
    }
    bool Secured() const override { return Security() != 0; }

    void PinsChanged(SocketPins& s) override {
        const bool powered = PoweredChecked(s, kVpp, 13000);
        const bool vpp = s.Millivolts(kVpp) >= 8500;
        const int strobe = s.DrivenLevel(w_.strobe);
        const unsigned mode = Bits(s, w_.mode);
        if (!powered) loaded_ = 0;
        if (powered && strobe == 1 && !high_) {
            high_ = true;
            riseUs_ = s.NowUs();
            riseMode_ = mode;
            if (mode == kLatch) {
                row_ = Bits(s, w_.row);
                column_ = Bits(s, w_.column);
            } else if (mode == kLoad && row_ < 8) {
                words_[row_] = Bits(s, w_.data);
                loaded_ |= 1u << row_;
            }
        }
        if (high_ && strobe != 1) {
            high_ = false;
            const std::uint64_t us = s.NowUs() - riseUs_;
            if (powered && vpp) End(s, us);
        }
        const bool read = powered && mode == kRead && strobe == 1;
        const std::uint32_t cell = Secured() ? 0 : Word(row_, column_);
        for (std::size_t k = 0; k < w_.data.size(); ++k)
            s.Drive(w_.data[k], read ? static_cast<int>((cell >> k) & 1) : -1);
    }

private:
    static constexpr int kGnd = 24, kVpp = 12;
    static constexpr std::size_t kCells = 8 * 64;
    static constexpr unsigned kRead = 1, kProgram = 2, kLoad = 3, kSecure = 4, kErase = 5, kLatch = 7;
    static constexpr std::uint64_t kProgramMinUs = 10000, kLongMinUs = 50000;

    std::uint32_t Word(unsigned row, unsigned column) const {
        const std::size_t at = ParArrayCell20(static_cast<int>(row), static_cast<int>(column));
        std::uint32_t w = 0;
        for (std::size_t i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(array_[at + i]) << (8 * i);
        return w;
    }

    // The pulse that ended, in the mode it began in.
    void End(SocketPins& s, std::uint64_t us) {
        if (riseMode_ == kProgram && us >= kProgramMinUs) {
            for (unsigned r = 0; r < 8; ++r) {
                if (!((loaded_ >> r) & 1)) continue;
                const std::size_t at = ParArrayCell20(static_cast<int>(r), static_cast<int>(column_));
                for (int bit = 0; bit < 20; ++bit) {
                    const std::size_t byte = at + static_cast<std::size_t>(bit / 8);
                    if ((words_[r] >> bit) & 1 || !((array_[byte] >> (bit % 8)) & 1)) continue;
                    Take(s, byte, bit % 8);
                }
            }
            loaded_ = 0;
        } else if (riseMode_ == kSecure && us >= kLongMinUs) {
            Security() = 1;
        } else if (riseMode_ == kErase && us >= kLongMinUs) {
            Erase(Cells());
            Security() = 0;
            loaded_ = 0;
        }
    }

    Wiring20 w_ = kWirings20[0];
    bool high_ = false;
    std::uint64_t riseUs_ = 0;
    unsigned riseMode_ = 0;
    unsigned row_ = 0, column_ = 0;
    std::array<std::uint32_t, 8> words_{};
    unsigned loaded_ = 0;
};

const ChipModelRegistrar kFourBit("PARRAY4", [] { return std::make_unique<FourBitArray>("PARRAY4"); });
const ChipModelRegistrar kTwentyBit("PARRAY20", [] { return std::make_unique<TwentyBitArray>("PARRAY20"); });

}  // namespace

ParallelArrayChip* AsParallelArray(ChipModel* chip) { return dynamic_cast<ParallelArrayChip*>(chip); }

}  // namespace fennick::sim
