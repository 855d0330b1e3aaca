// Byte- and word-wide UV EPROMs and OTP parts of the 27 series, and the
// electrically erasable parts that share their pinouts. One model serves every
// part; a row gives its size, width, package pins and signature.
//
// Reads with VCC up and CE#, OE# low. Programs with the programming supply at
// VPP (on its own pin, or on OE# for the parts that share the two): a CE#
// pulse with OE# high writes the data lines into the addressed cell, or a
// PGM# pulse with CE# low where the part has a PGM# pin; the CE#-pulsed parts
// verify with VPP up, CE# high and OE# low. Programming only clears bits.
// Each kind programs only in its own combination: where VPP has a pin of its
// own, OE# must sit at a logic high (the programming supply on OE# is no
// program mode there, and above 7 V harms the input); where OE# is VPP, it
// must carry the programming supply, and a logic high there is program
// inhibit. With 11.5 to 12.5 V on A9 the outputs give the
// electronic signature: the maker's code at A0 low, the device code at A0 high. The electrically erasable parts erase
// the whole array during a CE# pulse of at least their erase time with the erase voltage on A9 and on VPP (or OE#).
// More than 14 V on VPP or A9 (14.5 V on the erasable parts) or 7 V on VCC
// or on OE# of a part with its own VPP pin damages the part.
// The many-time-programmable 3 V flash parts (SST37VF0x0 kind) have the JEDEC
// flash pinout and no VPP: with VCC in their 2.7-3.6 V window a low pulse of
// WE# with CE# low and OE# high programs the addressed byte, and a WE# pulse
// of at least the erase time with A9 at the erase voltage erases the array;
// more than 4.0 V on VCC damages them (the window and the limit are the
// model's own, not checked against the data sheet).
// Paged parts show a window of the array at A0..A13; a low pulse of their
// page strobe with CE# low, OE# high and VPP not at the programming level
// loads the page register from the low data lines, and the register selects
// the window (it is cleared at power-up).
#include <algorithm>
#include <array>
#include <string>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kInputHighMv = 2000;  // VIH
constexpr int kInputMaxMv = 7000;  // the other inputs' rating, OE# of the parts with a VPP pin
constexpr int kVppProgramMv = 11500;
constexpr int kIdMinMv = 11500, kIdMaxMv = 12500;  // the data sheets' VID
constexpr int kHighMaxMv = 14000, kHighMaxErasableMv = 14500;
constexpr int kLowVccMinMv = 2700, kLowVccMaxMv = 3600, kLowVccHarmMv = 4000;  // the 3 V parts

struct Signature {
    std::uint8_t maker, device;
};

// Package pins of one pinout; 0: no such pin.
struct Pinout {
    const char* part;  // the pinout's part, as damage reports name it
    int pins;
    std::array<std::uint8_t, 21> addr;  // A0..A20 (0 past the part's lines)
    std::array<std::uint8_t, 16> data;  // Q0..Q15 (0 past the width)
    int ce, oe, pgm, vpp;               // vpp 0: shared with OE#
    int vcc;
    std::array<std::uint8_t, 2> gnd;
    bool ceActiveHigh = false;  // the chip-enable pin selects the part when high
};

// 28-pin JEDEC byte-wide parts: A0..A12 and the data lines are common.
#define EPROM28_LOW 10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2
#define EPROM28_DATA \
    { 11, 12, 13, 15, 16, 17, 18, 19 }
#define EPROM32_LOW 12, 11, 10, 9, 8, 7, 6, 5, 27, 26, 23, 25, 4
#define EPROM32_DATA \
    { 13, 14, 15, 17, 18, 19, 20, 21 }

constexpr Pinout k2764{"27C64", 28, {EPROM28_LOW}, EPROM28_DATA, 20, 22, 27, 1, 28, {14, 0}};
constexpr Pinout k27128{"27C128", 28, {EPROM28_LOW, 26}, EPROM28_DATA, 20, 22, 27, 1, 28, {14, 0}};
constexpr Pinout k27128p{"27513", 28, {EPROM28_LOW, 26}, EPROM28_DATA, 20, 22, 27, 1, 28, {14, 0}};
constexpr Pinout k27011{"27011", 28, {EPROM28_LOW, 26}, EPROM28_DATA, 20, 22, 0, 1, 28, {14, 0}};
constexpr Pinout k27256{"27C256", 28, {EPROM28_LOW, 26, 27}, EPROM28_DATA, 20, 22, 0, 1, 28, {14, 0}};
constexpr Pinout k27512{"27C512", 28, {EPROM28_LOW, 26, 27, 1}, EPROM28_DATA, 20, 22, 0, 0, 28, {14, 0}};
constexpr Pinout k27010{"27C010", 32, {EPROM32_LOW, 28, 29, 3, 2}, EPROM32_DATA, 22, 24, 31, 1, 32, {16, 0}};
constexpr Pinout k27020{"27C020", 32, {EPROM32_LOW, 28, 29, 3, 2, 30}, EPROM32_DATA, 22, 24, 31, 1, 32, {16, 0}};
constexpr Pinout k27040{"27C040", 32, {EPROM32_LOW, 28, 29, 3, 2, 30, 31}, EPROM32_DATA, 22, 24, 0, 1, 32, {16, 0}};
// JEDEC 32-pin flash pinout: A18 on 1, A17 on 30, WE# on 31 (the pgm strobe).
constexpr Pinout k37vf0x0{"SST37VF0x0", 32, {EPROM32_LOW, 28, 29, 3, 2, 30, 1}, EPROM32_DATA, 22, 24, 31, 0, 32, {16, 0}};
// 40-pin word-wide parts (27C1024 kind): Q15..Q8 on 3..10, Q7..Q0 on 12..19.
constexpr Pinout k271024{"27C1024",
                         40,
                         {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37},
                         {19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3},
                         2,
                         20,
                         39,
                         1,
                         40,
                         {11, 30}};

// 40-pin word-wide 4 Mbit parts (27C4096 kind): A16 on 38, A17 on 39, no
// PGM# (programmed by CE# pulses).
constexpr Pinout k274096{"27C4096",
                         40,
                         {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39},
                         {19, 18, 17, 16, 15, 14, 13, 12, 10, 9, 8, 7, 6, 5, 4, 3},
                         2,
                         20,
                         0,
                         1,
                         40,
                         {11, 30}};
// The same parts in PLCC44 on the adapter that seats pin n on socket pin n + 2
// (VPP 2, CE# 3, Q15..Q8 on 4..11, Q7..Q0 on 14..21, OE# 22, A0..A8 on
// 24..32, A9..A16 on 35..42, PGM# or A17 on 43, VCC 44, ground 12 and 33).
#define EPROM44_ADDR 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 37, 38, 39, 40, 41, 42
#define EPROM44_DATA \
    { 21, 20, 19, 18, 17, 16, 15, 14, 11, 10, 9, 8, 7, 6, 5, 4 }
constexpr Pinout k271024Plcc{"27C1024", 44, {EPROM44_ADDR}, EPROM44_DATA, 3, 22, 43, 2, 44, {12, 33}};
constexpr Pinout k274096Plcc{"27C4096", 44, {EPROM44_ADDR, 43}, EPROM44_DATA, 3, 22, 0, 2, 44, {12, 33}};
#undef EPROM44_ADDR
#undef EPROM44_DATA
// 42-pin word-wide parts: the 16 Mbit kind takes VPP on its BYTE#/VPP pin
// 32 (high: word mode), the 32 Mbit kind has A20 there and VPP on OE# (13).
#define EPROM42_ADDR 10, 9, 8, 7, 6, 5, 4, 3, 41, 40, 39, 38, 37, 36, 35, 34, 33, 2, 1, 42
#define EPROM42_DATA \
    { 14, 16, 18, 20, 23, 25, 27, 29, 15, 17, 19, 21, 24, 26, 28, 30 }
constexpr Pinout k27c160{"27C160", 42, {EPROM42_ADDR}, EPROM42_DATA, 11, 13, 0, 32, 22, {12, 31}};
constexpr Pinout k27c322{"27C322", 42, {EPROM42_ADDR, 32}, EPROM42_DATA, 11, 13, 0, 0, 22, {12, 31}};
// The 16 Mbit kind in SOP44, two pins down: the 42-pin pins 1-21 one up,
// 22-42 two up (pins 1 and 23 unused).
// The 32 Mbit kind (VPP on OE#) in TSOP48, package pin n on socket pin n;
// BYTE# on pin 1 is held high (word mode) and not modelled.
constexpr Pinout k27c322Tsop{"27C322",
                             48,
                             {23, 22, 21, 20, 19, 18, 17, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 15, 14, 11, 13},
                             {28, 30, 32, 34, 39, 41, 43, 45, 29, 31, 33, 35, 40, 42, 44, 46},
                             24,
                             27,
                             0,
                             0,
                             37,
                             {12, 36}};
constexpr Pinout k27c160Sop{"27C160",
                            44,
                            {11, 10, 9, 8, 7, 6, 5, 4, 43, 42, 41, 40, 39, 38, 37, 36, 35, 3, 2, 44},
                            {15, 17, 19, 21, 25, 27, 29, 31, 16, 18, 20, 22, 26, 28, 30, 32},
                            12,
                            14,
                            0,
                            34,
                            24,
                            {13, 33}};
#undef EPROM42_ADDR
#undef EPROM42_DATA
// The 24-pin 4 KB part that the 24-pin EPROM routine drives: the 2732's
// places for A0..A9, the data lines, OE#/VPP (20), VCC and ground, but pin 18
// an enable that selects the part when high (held high throughout), A11 on
// pin 19 and A10 on pin 21. With pin 18 high the rise of the programming
// supply on OE#/VPP writes the data lines into the addressed cell.
constexpr Pinout k24pin4k{"24-pin 4 KB EPROM",
                          24,
                          {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 21, 19},
                          {9, 10, 11, 13, 14, 15, 16, 17},
                          18,
                          20,
                          0,
                          0,
                          24,
                          {12, 0},
                          true};

#undef EPROM28_LOW
#undef EPROM28_DATA
#undef EPROM32_LOW
#undef EPROM32_DATA

struct EpromRow {
    const char* prefix;  // device names the row serves
    const Pinout* pinout;
    int addrBits;
    int width;  // 8 or 16
    Signature id;
    int eraseMs = 0;  // electrically erasable: the shortest erase pulse; 0 UV/OTP
    int pageBits = 0;    // paged parts: bits of the page register above the window
    int pageStrobe = 0;  // package pin whose low pulse loads the page register
    // Programs at its supply by WE# pulses, erases by a WE# pulse with A9 at
    // the erase voltage; no VPP (the 3 V many-time-programmable parts).
    bool weStrobed = false;
};

class Eprom : public ChipModel {
public:
    explicit Eprom(const EpromRow& row)
        : row_(row), p_(*row.pinout), array_((std::size_t{1} << (row.addrBits + row.pageBits)) * (row.width / 8), 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        ProbePins probe{p_.pins, {}, {p_.vcc}};
        for (int g : p_.gnd)
            if (g) probe.ground.push_back(g);
        return probe;
    }

    void PinsChanged(SocketPins& s) override {
        const int vcc = Mv(s, p_.vcc);
        const int vpp = p_.vpp ? Mv(s, p_.vpp) : Mv(s, p_.oe);
        const int a9 = Mv(s, p_.addr[9]);
        CheckDamage(s, vcc, vpp, a9);
        bool grounded = true;
        for (int g : p_.gnd)
            if (g && Mv(s, g) != 0) grounded = false;
        const bool powered = grounded && vcc >= (row_.weStrobed ? kLowVccMinMv : kVccMinMv) &&
                             (!row_.weStrobed || vcc <= kLowVccMaxMv);
        if (row_.weStrobed) return WeStrobed(s, powered, a9);
        if (!powered) page_ = 0;
        const int ce = p_.ceActiveHigh ? 1 - Level(s, p_.ce) : Level(s, p_.ce), pgm = p_.pgm ? Level(s, p_.pgm) : 1;
        if (row_.pageBits) {
            const int strobe = Level(s, row_.pageStrobe);
            if (powered && strobe == 1 && strobe_ == 0 && ce == 0 && Level(s, p_.oe) == 1 && vpp < kVppProgramMv) {
                std::uint32_t d = 0;
                for (int i = 0; i < row_.pageBits; ++i)
                    if (Level(s, p_.data[static_cast<std::size_t>(i)]) == 1) d |= 1u << i;
                page_ = d;
            }
            strobe_ = strobe;
        }
        // With VPP shared, OE# at the programming supply counts as high; with
        // VPP on its own pin, OE# above the logic levels is no level at all.
        const bool oeOverdriven = p_.vpp && Mv(s, p_.oe) > kInputMaxMv;
        const int oe = (!p_.vpp && vpp >= kVppProgramMv) ? 1 : oeOverdriven ? -1 : Level(s, p_.oe);
        const bool programming = powered && vpp >= kVppProgramMv;
        // The erase runs for as long as CE# stays low with both high voltages on.
        const bool erasing = programming && row_.eraseMs && a9 >= kIdMinMv && ce == 0;
        if (erasing && !erasing_) eraseStart_ = s.NowUs();
        // A part that never gets ready never finishes its erase either.
        if (!erasing && erasing_ && !s.SocketFaults().chipNeverReady &&
            s.NowUs() - eraseStart_ >= static_cast<std::uint64_t>(row_.eraseMs) * 1000)
            std::fill(array_.begin(), array_.end(), 0xFF);
        erasing_ = erasing;
        // A program pulse writes the cell when it begins: CE# (or PGM# with CE#
        // low) goes low with OE# high and VPP up, in whatever order.
        const bool pulse =
            programming && !(row_.eraseMs && a9 >= kIdMinMv) && oe == 1 && ce == 0 && (!p_.pgm || pgm == 0);
        if (pulse && !pulse_) ProgramCell(s);
        pulse_ = pulse;
        // Parts programmed by CE# pulses verify with CE# high and VPP still up.
        const bool verify = programming && p_.vpp && !p_.pgm && ce == 1;
        DriveOutputs(s, powered && oe == 0 && (ce == 0 || verify), a9);
    }

private:
    // The WE#-strobed parts: the cell is written as the pulse begins, the
    // erase done when a pulse of the erase time ends.
    void WeStrobed(SocketPins& s, bool powered, int a9) {
        const int ce = Level(s, p_.ce), oe = Level(s, p_.oe), we = Level(s, p_.pgm);
        const bool strobe = powered && ce == 0 && oe == 1 && we == 0;
        const bool erase = strobe && a9 >= kIdMinMv;
        if (erase && !erasing_) eraseStart_ = s.NowUs();
        if (!erase && erasing_ && !s.SocketFaults().chipNeverReady &&
            s.NowUs() - eraseStart_ >= static_cast<std::uint64_t>(row_.eraseMs) * 1000)
            std::fill(array_.begin(), array_.end(), 0xFF);
        erasing_ = erase;
        const bool pulse = strobe && !erase;
        if (pulse && !pulse_) ProgramCell(s);
        pulse_ = pulse;
        DriveOutputs(s, powered && oe == 0 && ce == 0 && we == 1, a9);
    }
    void DriveOutputs(SocketPins& s, bool outputs, int a9) {
        const bool signature = a9 >= kIdMinMv && a9 <= kIdMaxMv;
        std::uint32_t value = outputs ? Cell(Address(s)) : 0;
        if (outputs && signature) {
            Signature id = row_.id;
            if (s.SocketFaults().wrongId) id.device = static_cast<std::uint8_t>(id.device ^ 0xFF);
            value = Level(s, p_.addr[0]) ? id.device : id.maker;
        }
        const auto& f = s.SocketFaults();
        if (outputs && !signature && f.stuckBitMask && Address(s) == (f.stuckBitAddr & Mask())) value |= f.stuckBitMask;
        for (int i = 0; i < row_.width; ++i)
            s.Drive(Sock(p_.data[static_cast<std::size_t>(i)]), outputs ? static_cast<int>((value >> i) & 1) : -1);
    }
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins); }
    int Mv(SocketPins& s, int pin) const { return pin ? s.Millivolts(Sock(pin)) : 0; }
    // An input the programmer does not drive reads the supply switched onto
    // it, if any (low below 2.0 V); one left open floats high.
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        if (l >= 0) return l;
        const int mv = s.Millivolts(Sock(pin));
        return mv < 0 || mv >= kInputHighMv ? 1 : 0;
    }
    std::size_t Mask() const { return (std::size_t{1} << (row_.addrBits + row_.pageBits)) - 1; }
    std::size_t Address(SocketPins& s) const {
        std::size_t a = static_cast<std::size_t>(page_) << row_.addrBits;
        for (int i = 0; i < row_.addrBits; ++i)
            if (Level(s, p_.addr[static_cast<std::size_t>(i)]) == 1) a |= std::size_t{1} << i;
        return a;
    }
    std::uint32_t Cell(std::size_t a) const {
        if (row_.width == 8) return array_[a];
        return array_[2 * a] | (static_cast<std::uint32_t>(array_[2 * a + 1]) << 8);
    }
    void ProgramCell(SocketPins& s) {
        std::uint32_t data = 0;
        for (int i = 0; i < row_.width; ++i)
            if (Level(s, p_.data[static_cast<std::size_t>(i)]) == 1) data |= 1u << i;
        const std::size_t a = Address(s);
        if (row_.width == 8) {
            array_[a] &= static_cast<std::uint8_t>(data);
        } else {
            array_[2 * a] &= static_cast<std::uint8_t>(data);
            array_[2 * a + 1] &= static_cast<std::uint8_t>(data >> 8);
        }
    }
    void CheckDamage(SocketPins& s, int vcc, int vpp, int a9) {
        const int highMax = row_.eraseMs ? kHighMaxErasableMv : kHighMaxMv;
        const std::string name = p_.part;
        auto harm = [&](bool over, bool& noted, const char* what) {
            if (over && !noted) {
                noted = true;
                s.Damage(name + ": " + what);
            }
        };
        if (row_.weStrobed)
            harm(vcc > kLowVccHarmMv, vccDamage_, "VCC above 4.0 V");
        else
            harm(vcc > kVccMaxMv, vccDamage_, "VCC above 7 V");
        if (p_.vpp && !row_.weStrobed) harm(Mv(s, p_.oe) > kInputMaxMv, oeDamage_, "OE# above 7 V");
        if (!row_.weStrobed) harm(vpp > highMax, vppDamage_, row_.eraseMs ? "VPP above 14.5 V" : "VPP above 14 V");
        harm(a9 > highMax, a9Damage_, row_.eraseMs ? "A9 above 14.5 V" : "A9 above 14 V");
    }

    EpromRow row_;
    Pinout p_;
    std::vector<std::uint8_t> array_;
    bool pulse_ = false;
    std::uint32_t page_ = 0;
    int strobe_ = 1;
    std::uint64_t eraseStart_ = 0;
    bool erasing_ = false;
    bool vccDamage_ = false, vppDamage_ = false, a9Damage_ = false, oeDamage_ = false;
};

// Signatures from the makers' data sheets; a part of no known maker answers
// like an erased byte.
constexpr EpromRow kRows[] = {
    {"27C64", &k2764, 13, 8, {0xFF, 0xFF}},       {"27C128", &k27128, 14, 8, {0xFF, 0xFF}},
    {"27C256", &k27256, 15, 8, {0xFF, 0xFF}},     {"TMS27C256", &k27256, 15, 8, {0x97, 0x04}},
    {"AT27C256R", &k27256, 15, 8, {0x1E, 0x8C}},  {"M27C256", &k27256, 15, 8, {0x20, 0x8D}},
    {"27C512", &k27512, 16, 8, {0xFF, 0xFF}},     {"W27C512", &k27512, 16, 8, {0xDA, 0x08}, 100},
    {"27C010", &k27010, 17, 8, {0xFF, 0xFF}},     {"27C020", &k27020, 18, 8, {0xFF, 0xFF}},
    {"27C040", &k27040, 19, 8, {0xFF, 0xFF}},     {"27C1024", &k271024, 16, 16, {0xFF, 0xFF}},
    {"M27C1024", &k271024, 16, 16, {0x20, 0x8C}}, {"AT27C1024", &k271024, 16, 16, {0x1E, 0xF1}},
    {"AM27C1024", &k271024, 16, 16, {0xFF, 0xFF}}, {"MX27C1024", &k271024, 16, 16, {0xFF, 0xFF}},
    {"TMS27C210", &k271024, 16, 16, {0xFF, 0xFF}}, {"TMS27PC210", &k271024, 16, 16, {0xFF, 0xFF}},
    // Not checked against the data sheets: the 27C160 and 27C322 signatures.
    {"M27C4096", &k274096, 18, 16, {0xFF, 0xFF}},  {"M27C160", &k27c160, 20, 16, {0x20, 0xB1}},
    {"M27C322", &k27c322, 21, 16, {0x20, 0x34}},
    // PLCC44 parts of the word-wide kinds; the stand-in for the 16 Mbit
    // configuration without a named part takes the 42-pin pinout.
    {"AT27C1024(PLCC44)", &k271024Plcc, 16, 16, {0x1E, 0xF1}},
    {"M27C4096(PLCC44)", &k274096Plcc, 18, 16, {0xFF, 0xFF}},
    {"EPROM16-DIP42-98", &k27c160, 20, 16, {0xFF, 0xFF}},
    {"M27C160(SO44)", &k27c160Sop, 20, 16, {0x20, 0xB1}},
    {"EPROM16-TSOP48-309", &k27c322Tsop, 21, 16, {0xFF, 0xFF}},
    // The 8 Mbit part of the 16 Mbit kind (signature not checked), and the
    // stand-in for the parts on the adapter of the 32 Mbit 42-pin scheme.
    {"M27C800", &k27c160, 19, 16, {0x20, 0xB2}},
    {"EPROM16-ADT80", &k27c322, 21, 16, {0xFF, 0xFF}},
    // Paged 28-pin parts, 16 KB windows: the 27513 programs by PGM# pulses on
    // its page strobe pin, the 27011 by CE# pulses (signatures not known).
    {"27513", &k27128p, 14, 8, {0xFF, 0xFF}, 0, 2, 27},
    {"27011", &k27011, 14, 8, {0xFF, 0xFF}, 0, 3, 27},
    // Multiple-time-programmable 1 Mbit part, erased with VPP on A9 (the
    // erase time is not checked; the signature is the maker's code and a
    // device code that is not known here).
    {"MX26C1000", &k27010, 17, 8, {0xC2, 0xFF}, 100},
    // 3 V many-time-programmable flash, 100 ms erase (the maker's code is
    // SST's; the device codes are the model's own).
    {"SST37VF010", &k37vf0x0, 17, 8, {0xBF, 0xC5}, 100, 0, 0, true},
    {"SST37VF020", &k37vf0x0, 18, 8, {0xBF, 0xC6}, 100, 0, 0, true},
    {"SST37VF040", &k37vf0x0, 19, 8, {0xBF, 0xC7}, 100, 0, 0, true},
    // The stand-in 24-pin 4 KB part (no signature read).
    {"EPROM-4K-24PIN", &k24pin4k, 12, 8, {0xFF, 0xFF}},
};

struct Registrars {
    Registrars() {
        for (const EpromRow& row : kRows)
            RegisterChipModel(row.prefix, [&row] { return std::make_unique<Eprom>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
