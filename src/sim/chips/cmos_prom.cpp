// CMOS PROMs of the Cypress CY7C2xx kind, 8 or 16 bits wide: a fresh part reads
// its blank value in every bit (0, or all ones for the CY7C271A), and
// programming only moves bits away from it. With VCC up the outputs show the
// addressed cell while the read strobe O is low and the program pin P high.
// With the programming voltage on V, a falling edge of P with O high writes
// the data lines into the addressed cell; the WS57C51-type parts without a
// program pin take the cell as V, which they share with O, rises to the
// programming voltage. With the programming voltage on
// the configuration pin (A0 of the CY7C245A, A1 of the CY7C235A and the
// WS57C45) the same pulse writes the init byte instead, as it ends (the
// CY7C245A's A3 high selects its synchronous-enable flag, the WS57C45's A0
// high its own; neither is read back). With V pulled low, below the
// programming voltage, and O low (the WS57C45: V alone) the outputs show the
// init byte. The WS57C45 shares the CY7C245A's pinout. The CY7C276 kind is
// 16 bits wide in 44 pins: its configuration word is written by the same
// pulse with the programming voltage on A2 and V, and shows while A2 carries
// the programming voltage and O is low. More than 14 V on V
// or 7 V on VCC damages the part. Pinouts follow our pin maps; the
// programming window and limits are not checked against the data sheets
// (unconfirmed).
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kInputHighMv = 2000;
constexpr int kVppProgramMv = 11500, kVppMaxMv = 14000;

struct CmosPinout {
    int pins;
    std::vector<int> addr;  // package pins of A0 upward
    std::vector<int> data;  // D0 upward: 8 or 16 lines
    int p, o, v, vcc;
    std::vector<int> gnd;
};

// 24-pin 300-mil layout: A0..A7 on 8..1, data on 9..11 and 13..17.
#define A24 8, 7, 6, 5, 4, 3, 2, 1
#define D24 {9, 10, 11, 13, 14, 15, 16, 17}
const CmosPinout k24x512{24, {A24, 23}, D24, 18, 19, 20, 24, {12}};
const CmosPinout k24x1K{24, {A24, 23, 22}, D24, 18, 19, 20, 24, {12}};
const CmosPinout k24x2K{24, {A24, 23, 22, 21}, D24, 18, 19, 20, 24, {12}};
// 28-pin: A0..A7 on 10..3, data on 11..13 and 15..19, V on 22.
#define A28 10, 9, 8, 7, 6, 5, 4, 3
#define D28 {11, 12, 13, 15, 16, 17, 18, 19}
const CmosPinout k28x16K{28, {A28, 2, 1, 27, 26, 25, 24}, D28, 23, 21, 22, 28, {14}};
const CmosPinout k28x32K{28, {A28, 2, 1, 27, 26, 25, 24, 23}, D28, 21, 20, 22, 28, {14}};
// The 28-pin WS57C51-type pinouts of the pin-level record's other
// sub-algorithms (ours: by its pin maps): no program pin, A0 to A9 on 10..1,
// A10 up on 27 down, data on 11..13 and 15..19, O and V on pin 22. (The
// 24-pin parts of that kind have their own model.)
#define D28W {11, 12, 13, 15, 16, 17, 18, 19}
const CmosPinout k28x16KW{28, {A28, 2, 1, 27, 26, 25, 24}, D28W, 0, 22, 22, 28, {14}};
const CmosPinout k28x32KW{28, {A28, 2, 1, 27, 26, 25, 24, 23}, D28W, 0, 22, 22, 28, {14}};
#undef D28W
// 44-pin 16K x 16: A0..A8 on 24..32, A9..A13 on 35..39, D0..D7 on 21..14,
// D8..D15 on 11..4; P 42, O 41, V 2, VCC 34, ground 12 and 22.
const CmosPinout k44x16K{44,
                         {24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 37, 38, 39},
                         {21, 20, 19, 18, 17, 16, 15, 14, 11, 10, 9, 8, 7, 6, 5, 4},
                         42,
                         41,
                         2,
                         34,
                         {12, 22}};
#undef A24
#undef D24
#undef A28
#undef D28

struct CmosRow {
    const char* prefix;
    const CmosPinout* pinout;
    std::uint8_t blank;
    int cfgAddrBit = -1;  // the address pin that takes VPP for the init byte; -1 none
    int flagSelectBit = -1;  // the address pin whose high level selects the flag
    bool initWithoutOe = false;  // the init byte shows with V low alone
    bool initAtVpp = false;      // the configuration word shows with its pin at the programming voltage
    bool vppPulse = false;       // no program pin: V rising to the programming voltage writes the cell
};

const CmosRow kRows[] = {
    {"CY7C225A", &k24x512, 0x00}, {"CY7C235A", &k24x1K, 0x00, 1}, {"CY7C245A", &k24x2K, 0x00, 0, 3},
    {"WS57C45", &k24x2K, 0x00, 1, 0, true},
    {"CY7C251", &k28x16K, 0x00},  {"CY7C271A", &k28x32K, 0xFF},
    {"CY7C276", &k44x16K, 0x00, 2, -1, false, true},
    // Windowed parts, blank FFh (not checked against the data sheets).
    {"WS57C51", &k28x16KW, 0xFF, -1, -1, false, false, true},
    {"WS57C71", &k28x32KW, 0xFF, -1, -1, false, false, true},
};

class CmosProm : public ChipModel {
public:
    explicit CmosProm(const CmosRow& row)
        : row_(row), p_(*row.pinout), array_((std::size_t{1} << p_.addr.size()) * (p_.data.size() / 8), row.blank) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins, p_.gnd, {p_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = Mv(s, p_.vcc), vpp = Mv(s, p_.v);
        Harm(s, vcc > kVccMaxMv, vccHarm_, "VCC above 7 V");
        Harm(s, vpp > kVppMaxMv, vppHarm_, "V above 14 V");
        bool grounded = true;
        for (int g : p_.gnd)
            if (Mv(s, g) != 0) grounded = false;
        const bool powered = grounded && vcc >= kVccMinMv;
        const int pgm = row_.vppPulse ? 1 : Level(s, p_.p), oe = Level(s, p_.o);
        bool cfgMode = false;  // an address pin at a high voltage
        for (int a : p_.addr)
            if (Mv(s, a) >= kVppProgramMv) cfgMode = true;
        std::uint32_t d = 0;
        for (std::size_t i = 0; i < p_.data.size(); ++i)
            if (Level(s, p_.data[i]) == 1) d |= 1u << i;
        const bool supplied = powered && vpp >= kVppProgramMv;
        if (row_.vppPulse && supplied && !lastSupplied_ && !cfgMode) {
            const std::uint32_t cell = Cell(Address(s));
            SetCell(Address(s), cell & d);
        }
        lastSupplied_ = supplied;
        if (supplied && !cfgMode && pgm == 0 && lastP_ == 1 && oe == 1) {
            const std::uint32_t cell = Cell(Address(s));
            SetCell(Address(s), row_.blank == 0 ? cell | d : cell & d);
        }
        // The init byte is taken at the end of its program pulse.
        if (supplied && cfgMode && pgm == 1 && lastP_ == 0 && row_.cfgAddrBit >= 0 &&
            Mv(s, AddrPin(row_.cfgAddrBit)) >= kVppProgramMv) {
            const bool flag = row_.flagSelectBit >= 0 && Level(s, AddrPin(row_.flagSelectBit)) == 1;
            if (!flag) init_ |= d;
        }
        lastP_ = pgm;
        const bool outputs = powered && oe == 0 && pgm != 0 && !cfgMode;
        const bool initOut =
            row_.cfgAddrBit >= 0 && powered &&
            (row_.initAtVpp ? oe == 0 && pgm != 0 && Mv(s, AddrPin(row_.cfgAddrBit)) >= kVppProgramMv
                            : (oe == 0 || row_.initWithoutOe) && vpp < kVppProgramMv && s.DrivenLevel(Sock(p_.v)) == 0);
        std::uint32_t value = 0;
        if (initOut) {
            value = init_;
        } else if (outputs) {
            const std::size_t a = Address(s);
            value = Cell(a);
            const auto& f = s.SocketFaults();
            if (f.stuckBitMask && a == f.stuckBitAddr % Cells()) value |= f.stuckBitMask;
        }
        const bool drive = outputs || initOut;
        for (std::size_t i = 0; i < p_.data.size(); ++i) s.Drive(Sock(p_.data[i]), drive ? (value >> i) & 1 : -1);
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    int Mv(SocketPins& s, int pin) const { return s.Millivolts(Sock(pin)); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        if (l >= 0) return l;
        const int mv = s.Millivolts(Sock(pin));
        return mv < 0 || mv >= kInputHighMv ? 1 : 0;
    }
    std::size_t Cells() const { return std::size_t{1} << p_.addr.size(); }
    // Words are stored low byte first.
    std::uint32_t Cell(std::size_t a) const {
        if (p_.data.size() == 8) return array_[a];
        return array_[2 * a] | (static_cast<std::uint32_t>(array_[2 * a + 1]) << 8);
    }
    void SetCell(std::size_t a, std::uint32_t v) {
        if (p_.data.size() == 8) {
            array_[a] = static_cast<std::uint8_t>(v);
            return;
        }
        array_[2 * a] = static_cast<std::uint8_t>(v);
        array_[2 * a + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    int AddrPin(int bit) const { return p_.addr[static_cast<std::size_t>(bit)]; }
    std::size_t Address(SocketPins& s) const {
        std::size_t a = 0;
        for (std::size_t i = 0; i < p_.addr.size(); ++i)
            if (Level(s, p_.addr[i]) == 1) a |= std::size_t{1} << i;
        return a;
    }
    void Harm(SocketPins& s, bool over, bool& noted, const char* what) {
        if (over && !noted) {
            noted = true;
            s.Damage(std::string(row_.prefix) + ": " + what);
        }
    }

    CmosRow row_;
    CmosPinout p_;
    std::vector<std::uint8_t> array_;
    int lastP_ = 1;
    bool lastSupplied_ = false;
    std::uint32_t init_ = 0;
    bool vccHarm_ = false, vppHarm_ = false;
};

struct Registrars {
    Registrars() {
        for (const CmosRow& row : kRows)
            RegisterChipModel(row.prefix, [&row] { return std::make_unique<CmosProm>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
