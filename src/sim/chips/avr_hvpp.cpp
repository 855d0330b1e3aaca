// ATmega parts in DIP on the high-voltage parallel programming interface.
// With VCC at 4.5-5.5 V and 11.5-12.5 V on RESET the part enters programming
// mode, provided PAGEL, XA1, XA0 and BS1 are low at that moment (the ATmega8,
// ATmega16 and ATmega32 also want XTAL1 toggled at least six times with VCC
// up and RESET at 0 V before the 12 V arrive; the newer parts do not). A rising
// XTAL1 edge loads the data bus as address (XA 00; BS1 picks the high byte),
// data (XA 01; BS1 picks the high byte) or command (XA 10). PAGEL latches the
// data into the flash page buffer (BS1 high: the whole word) or the EEPROM
// page buffer. A falling WR starts the command: chip erase (flash, EEPROM
// unless EESAVE is programmed, lock bits), a fuse byte (BS1: high, BS2:
// extended), the lock bits (which can only be programmed further), a flash
// page (programming only clears bits) or an EEPROM page; RDY/BSY is low while
// it runs. With OE low the part drives flash, EEPROM, signature, calibration,
// fuse or lock bytes. Lock mode 2 (LB2 programmed) ignores further writes of
// flash, EEPROM and fuses; mode 3 (LB1 too) also reads flash and EEPROM as
// FFh. Unimplemented fuse bits read 1.
//
// The ATtiny and AT90 parts speak the same protocol; the 20-pin ATtiny parts
// share pins between roles (BS1 with PAGEL, BS2 with XA1), and a fall of
// the shared pin after a high byte is the PAGEL strobe that latches the
// word. The AT90S parts speak its older form: one byte select BS, no page
// buffer, a WR pulse for every byte (BS picks the word's high byte), and a
// fuse and lock byte of their own: on the AT90S2313 kind one byte read with
// BS high (bit 7 LB1, bit 6 LB2, bit 5 SPIEN, bit 0 FSTRT or RCEN), on the
// AT90S4433 kind the fuse byte with BS low and the lock bits (bit 1 LB1,
// bit 2 LB2) with BS high; lock bits are written as bits 1 and 2 of the data
// byte. Entering their mode wants BS low when the 12 V arrive.
//
// One model for the family; a row gives the package, sizes, signature and
// factory fuses of each part.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct PackagePins {
    int pins;
    std::array<int, 8> data;
    int reset, xtal1, rdy, oe, wr, bs1, xa0, xa1, pagel, bs2;
    std::vector<int> vcc, gnd;
};

const PackagePins kDip28 = {28, {14, 15, 16, 17, 18, 19, 23, 24}, 1, 9, 3, 4, 5, 6, 11, 12, 13, 25, {7, 20}, {8, 22}};
const PackagePins kDip40 = {40, {1, 2, 3, 4, 5, 6, 7, 8}, 9, 13, 15, 16, 17, 18, 19, 20, 21, 40, {10, 30}, {11, 31}};

// The 32-pin TQFP of the 28-pin parts on its two socket adapters, each a
// 32-pin footprint (socket pins 9 to 40). Adapter 169 leads TQFP pin p to
// footprint pin (p + 2) mod 32 + 1, the package turned by three pins;
// adapter 267 leads every signal to the footprint pin of the same number in
// the DIP28 pinout. The signal positions are those of the adapters' pin
// tables; the supply and ground routes follow the same rule (unconfirmed).
// TQFP32: PB0-PB5 12-17, PC0-PC2 23-25, RESET 29, XTAL1 7, PD1-PD7 31, 32,
// 1, 2, 9, 10, 11; VCC 4, 6, AVCC 18; GND 3, 5, 21.
const PackagePins kTqfp32On169 = {32, {15, 16, 17, 18, 19, 20, 26, 27}, 32, 10, 2, 3, 4, 5, 12, 13, 14, 28,
                                  {7, 9, 21}, {6, 8, 24}};
const PackagePins kTqfp32On267 = {32, {14, 15, 16, 17, 18, 19, 23, 24}, 1, 9, 3, 4, 5, 6, 11, 12, 13, 25,
                                  {7, 20}, {8, 22}};
constexpr int kAdapter169 = 169, kAdapter267 = 267;

// 20-pin ATtiny2313: PB0-PB7 data, PD1 RDY, PD2 OE, PD3 WR, PD4 BS1/PAGEL,
// PD5 XA0, PD6 XA1/BS2, XTAL1 5, RESET 1; VCC 20, GND 10.
const PackagePins kDip20Tiny2313 = {20, {12, 13, 14, 15, 16, 17, 18, 19}, 1, 5, 3, 6, 7, 8, 9, 11, 8, 11, {20}, {10}};
// 20-pin ATtiny26/261/461/861: PA0-PA7 data (pins 20-17, 14-11), PB0 WR,
// PB1 XA0, PB2 XA1/BS2, PB3 BS1/PAGEL, PB4 XTAL1, PB5 OE, PB6 RDY, RESET 10;
// VCC 5 and 15, GND 6 and 16.
const PackagePins kDip20Tiny26 = {20, {20, 19, 18, 17, 14, 13, 12, 11}, 10, 7, 9, 8, 1, 4, 2, 3, 4, 3, {5, 15}, {6, 16}};
// The same parts in their 32-pad package: the signal pads are those of the
// record's pin table; the supply pads are not confirmed.
const PackagePins kMlf32Tiny = {32, {30, 29, 27, 26, 21, 19, 18, 17}, 15, 11, 14, 12, 2, 6, 3, 4, 6, 4, {7, 23}, {8, 24}};
// AT90S2313/AT90S1200 in DIP20: the ATtiny2313 pins, with BS on PD4 and no
// PAGEL or BS2.
const PackagePins kDip20At90s = {20, {12, 13, 14, 15, 16, 17, 18, 19}, 1, 5, 3, 6, 7, 8, 9, 11, 0, 0, {20}, {10}};
// AT90S8515 in DIP40: PB0-PB7 data, RESET 9, PD1 RDY, PD2 OE, PD3 WR, PD4
// BS, PD5 XA0, PD6 XA1, XTAL1 19; VCC 40, GND 20.
const PackagePins kDip40At90s8515 = {40, {1, 2, 3, 4, 5, 6, 7, 8}, 9, 19, 11, 12, 13, 14, 15, 16, 0, 0, {40}, {20}};
// AT90S4433 kind in DIP28: the ATmega8 pins without PAGEL and BS2.
const PackagePins kDip28At90s = {28, {14, 15, 16, 17, 18, 19, 23, 24}, 1, 9, 3, 4, 5, 6, 11, 12, 0, 0, {7, 20}, {8, 22}};
// AT90S8535/AT90S4434 in DIP40: the AT90S8515's port roles, with VCC on
// pin 10 (AVCC 30) and GND on 11 and 31 moving XTAL1 to 13 and PD1-PD6 to
// 15-20.
const PackagePins kDip40At90s8535 = {40, {1, 2, 3, 4, 5, 6, 7, 8}, 9, 13, 15, 16, 17, 18, 19, 20, 0, 0, {10, 30}, {11, 31}};
// AT90S8515 in PLCC44: the DIP40 pins one on, with the corner pins 1, 12,
// 23 and 34 unconnected (PD0 11, PD1-PD6 13-18, XTAL1 21); VCC 44, GND 22.
const PackagePins kPlcc44At90s8515 = {44, {2, 3, 4, 5, 6, 7, 8, 9}, 10, 21, 13, 14, 15, 16, 17, 18, 0, 0, {44}, {22}};
// The 117 stand-in in PLCC44 with VCC beside RESET: the DIP40 pins of the
// AT90S8535 kind one on (PB0-PB7 2-9, RESET 10, VCC 11, GND 12, XTAL1 14,
// PD1-PD6 16-21), the layout of package row 822.
const PackagePins kPlcc44At90sB = {44, {2, 3, 4, 5, 6, 7, 8, 9}, 10, 14, 16, 17, 18, 19, 20, 21, 0, 0, {11}, {12}};
// AT90S4433 in TQFP32 on adapter 169 (footprint pin (p + 2) mod 32 + 1 of
// TQFP pin p): the ATmega8's TQFP pins without PAGEL and BS2.
const PackagePins kTqfp32At90sOn169 = {32, {15, 16, 17, 18, 19, 20, 26, 27}, 32, 10, 2, 3, 4, 5, 12, 13, 0, 0,
                                       {7, 9, 21}, {6, 8, 24}};
// The 64-pin AT90CAN/AT90USB parts on their adapter, which leads each
// programming signal to the socket pin of the record's pin table (the
// footprint is given in socket pins); VCC on 40, GND on 24 (unconfirmed).
const PackagePins kTqfp64On48 = {48, {8, 9, 10, 11, 12, 13, 14, 15}, 7, 16, 17, 18, 19, 20, 21, 22, 23, 39, {40}, {24}};
// The 24-pin AT90PWM parts: the signal pins of the record's pin table; the
// supply pins are not confirmed.
const PackagePins kSo24Pwm = {24, {8, 9, 16, 20, 21, 22, 23, 24}, 2, 10, 3, 4, 5, 12, 13, 14, 15, 11, {6, 18}, {7, 19}};

// The protocol form and the fuse and lock byte layout of a part.
enum class Form { Paged, S2313, S4433 };

struct AvrPart {
    const char* name;
    const PackagePins* package;
    std::uint32_t flashBytes;
    std::uint32_t pageWords;
    std::uint32_t eepromBytes;
    std::uint32_t eepromPage;
    std::array<std::uint8_t, 3> signature;
    std::array<std::uint8_t, 3> factory;  // low, high, extended
    std::array<std::uint8_t, 3> used;     // implemented bits of each fuse byte
    std::uint8_t eesaveMask;              // EESAVE in the high fuse byte
    int xtalToggles;                      // XTAL1 pulses needed before mode entry
    Form form = Form::Paged;
    // The supply the part stays in programming mode down to, once in it.
    int vccHoldMv = 4500;
    // The adapter the part's package sits on (0: in the socket itself).
    int adapter = 0;
};

constexpr std::uint8_t kCalibration = 0xA8;

const AvrPart kParts[] = {
    {"ATmega8", &kDip28, 0x2000, 32, 512, 4, {0x1E, 0x93, 0x07}, {0xE1, 0xD9, 0xFF}, {0xFF, 0xFF, 0x00}, 0x08, 6},
    {"ATmega48", &kDip28, 0x1000, 32, 256, 4, {0x1E, 0x92, 0x05}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x08, 0},
    {"ATmega88", &kDip28, 0x2000, 32, 512, 4, {0x1E, 0x93, 0x0A}, {0x62, 0xDF, 0xF9}, {0xFF, 0xFF, 0x07}, 0x08, 0},
    {"ATmega168", &kDip28, 0x4000, 64, 512, 4, {0x1E, 0x94, 0x06}, {0x62, 0xDF, 0xF9}, {0xFF, 0xFF, 0x07}, 0x08, 0},
    {"ATmega328P", &kDip28, 0x8000, 64, 1024, 4, {0x1E, 0x95, 0x0F}, {0x62, 0xD9, 0xFF}, {0xFF, 0xFF, 0x07}, 0x08, 0},
    {"ATmega16", &kDip40, 0x4000, 64, 512, 4, {0x1E, 0x94, 0x03}, {0xE1, 0x99, 0xFF}, {0xFF, 0xFF, 0x00}, 0x08, 6},
    {"ATmega32", &kDip40, 0x8000, 64, 1024, 4, {0x1E, 0x95, 0x02}, {0xE1, 0x99, 0xFF}, {0xFF, 0xFF, 0x00}, 0x08, 6},
    // ATtiny parts; EESAVE is high fuse bit 6 on the ATtiny2313, bit 2 on
    // the ATtiny26. The ATtiny26's EEPROM is taken as written in pages of
    // four bytes (unconfirmed).
    {"ATtiny2313", &kDip20Tiny2313, 0x800, 16, 128, 4, {0x1E, 0x91, 0x0A}, {0x64, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x40, 0},
    {"ATTINY26-16PU", &kDip20Tiny26, 0x800, 16, 128, 4, {0x1E, 0x91, 0x09}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"ATtiny261", &kDip20Tiny26, 0x800, 16, 128, 4, {0x1E, 0x91, 0x0C}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x08, 0},
    {"ATtiny461", &kDip20Tiny26, 0x1000, 32, 256, 4, {0x1E, 0x92, 0x08}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x08, 0},
    {"ATtiny861", &kDip20Tiny26, 0x2000, 32, 512, 4, {0x1E, 0x93, 0x0D}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x08, 0},
    {"ATTINY861-20MU", &kMlf32Tiny, 0x2000, 32, 512, 4, {0x1E, 0x93, 0x0D}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 0x08, 0},
    {"ATTINY26-16MU", &kMlf32Tiny, 0x800, 16, 128, 4, {0x1E, 0x91, 0x09}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    // AT90 parts with CAN, USB or PWM (factory fuses unconfirmed).
    {"AT90CAN128", &kTqfp64On48, 0x20000, 128, 4096, 8, {0x1E, 0x97, 0x81}, {0x62, 0x99, 0xFF}, {0xFF, 0xFF, 0x0F}, 0x08, 0},
    {"AT90USB1287", &kTqfp64On48, 0x20000, 128, 4096, 8, {0x1E, 0x97, 0x82}, {0x5E, 0x99, 0xF3}, {0xFF, 0xFF, 0x0F}, 0x08, 0},
    {"AT90PWM3B", &kSo24Pwm, 0x2000, 32, 512, 4, {0x1E, 0x93, 0x83}, {0x62, 0xDF, 0xF9}, {0xFF, 0xFF, 0xF7}, 0x08, 0},
    // AT90S parts: byte-wise, one fuse byte (low), no page buffer.
    // The AT90S2313 is erased with its supply lowered by 2.1 V; it keeps
    // its mode down to 2.7 V, the bottom of its operating range
    // (unconfirmed for the programming mode).
    {"AT90S2313", &kDip20At90s, 0x800, 1, 128, 1, {0x1E, 0x91, 0x01}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313, 2700},
    {"AT90S1200", &kDip20At90s, 0x400, 1, 64, 1, {0x1E, 0x90, 0x01}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AT90S8515", &kDip40At90s8515, 0x2000, 1, 512, 1, {0x1E, 0x93, 0x01}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AT90S8535", &kDip40At90s8535, 0x2000, 1, 512, 1, {0x1E, 0x93, 0x03}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AT90S4434", &kDip40At90s8535, 0x1000, 1, 256, 1, {0x1E, 0x92, 0x02}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AT90S8515-8JC", &kPlcc44At90s8515, 0x2000, 1, 512, 1, {0x1E, 0x93, 0x01}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AT90S4433", &kDip28At90s, 0x1000, 1, 256, 1, {0x1E, 0x92, 0x03}, {0xDA, 0xFF, 0xFF}, {0x3F, 0x00, 0x00}, 0xFF, 0, Form::S4433},
    {"AT90S2333", &kDip28At90s, 0x800, 1, 128, 1, {0x1E, 0x91, 0x05}, {0xDA, 0xFF, 0xFF}, {0x3F, 0x00, 0x00}, 0xFF, 0, Form::S4433},
    {"AT90S4433-8AC", &kTqfp32At90sOn169, 0x1000, 1, 256, 1, {0x1E, 0x92, 0x03}, {0xDA, 0xFF, 0xFF}, {0x3F, 0x00, 0x00}, 0xFF, 0, Form::S4433, 4500, kAdapter169},
    // Stand-ins for the part groups and package maps that no named part is
    // known to use: record 380's groups 2-5 and 455's group 1 as the
    // ATtiny26 kind, 455's group 2 with three full fuse bytes and six lock
    // bits, 117's 28-pin and second 44-pin maps as the AT90S2313 kind.
    // Signatures, sizes and factory fuses are the stand-ins' own.
    {"AVR380-20P-S2", &kDip20Tiny26, 0x800, 16, 128, 4, {0x1E, 0x91, 0xF2}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"AVR380-20P-S3", &kDip20Tiny26, 0x800, 16, 128, 4, {0x1E, 0x91, 0xF3}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"AVR380-32P-S4", &kMlf32Tiny, 0x800, 16, 128, 4, {0x1E, 0x91, 0xF4}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"AVR380-32P-S5", &kMlf32Tiny, 0x800, 16, 128, 4, {0x1E, 0x91, 0xF5}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"AVR455-20P-S1", &kDip20Tiny26, 0x800, 32, 128, 4, {0x1E, 0x91, 0xE1}, {0xE1, 0xF7, 0x00}, {0xFF, 0x1F, 0x00}, 0x04, 0},
    {"AVR455-32P-S2", &kMlf32Tiny, 0x2000, 32, 512, 4, {0x1E, 0x93, 0xE2}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0xFF}, 0x08, 0},
    {"AVR117-28P", &kDip28At90s, 0x800, 1, 128, 1, {0x1E, 0x91, 0xD1}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
    {"AVR117-44P-B", &kPlcc44At90sB, 0x2000, 1, 512, 1, {0x1E, 0x93, 0xD2}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, 0xFF, 0, Form::S2313},
};

constexpr int kVccMinMv = 4500, kVccMaxMv = 6000, kResetMinMv = 11500, kResetMaxMv = 13000, kResetLowMv = 500;
// Programming mode needs RESET inside 11.5 to 12.5 V; up to 13 V does no harm
// but is outside the window the part is made to enter the mode in.
constexpr int kResetProgMaxMv = 12500;
constexpr std::uint64_t kPageUs = 4500, kEepromUs = 3600, kFuseUs = 4500, kEraseUs = 9000;
// The byte-wise parts: a flash or EEPROM byte, and a fuse or lock write.
constexpr std::uint64_t kByteUs = 600, kByteFuseUs = 1000;

class AvrHvppChip : public ChipModel {
public:
    explicit AvrHvppChip(const AvrPart& part)
        : part_(part), pk_(part.package), flash_(part.flashBytes, 0xFF), eeprom_(part.eepromBytes, 0xFF) {
        fuses_ = part.factory;
        for (int i = 0; i < 3; ++i) fuses_[i] = static_cast<std::uint8_t>(fuses_[i] | ~part.used[i]);
        pageBuf_.assign(part.pageWords, 0xFFFF);
        eepromBuf_.assign(part.eepromPage, -1);
    }

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {pk_->pins, pk_->gnd, pk_->vcc}; }
    // The DIP parts sit in the socket itself; the 28-pin ones also come in
    // a TQFP32 on either of its adapters.
    bool SeatOn(int adapter) override {
        if (adapter == 0 || (part_.adapter != 0 && adapter == part_.adapter)) return true;
        if (part_.package != &kDip28) return false;
        if (adapter == kAdapter169) {
            pk_ = &kTqfp32On169;
        } else if (adapter == kAdapter267) {
            pk_ = &kTqfp32On267;
        } else {
            return false;
        }
        return true;
    }

    void PinsChanged(SocketPins& s) override {
        int vcc = 1 << 30;
        bool over = false;
        for (int p : pk_->vcc) {
            const int mv = s.Millivolts(Sock(p));
            vcc = std::min(vcc, mv);
            over = over || mv > kVccMaxMv;
        }
        bool grounded = true;
        for (int p : pk_->gnd) grounded = grounded && s.Millivolts(Sock(p)) == 0;
        const int reset = s.Millivolts(Sock(pk_->reset));
        const int xtal = Lv(s, pk_->xtal1);
        if (vcc < kVccMinMv || !grounded) {
            toggles_ = 0;
        } else if (reset < kResetLowMv && xtal && !xtalWas_) {
            ++toggles_;
        }
        xtalWas_ = xtal;
        if ((over || reset > kResetMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + ": VCC above 6 V or RESET above 13 V");
        }
        const bool mode = grounded && vcc >= (inMode_ ? part_.vccHoldMv : kVccMinMv) && reset >= kResetMinMv &&
                          reset <= kResetProgMaxMv;
        if (mode && !inMode_) {
            if (part_.form != Form::Paged)
                entered_ = Lv(s, pk_->bs1) == 0;
            else
                entered_ = Lv(s, pk_->pagel) == 0 && Lv(s, pk_->xa1) == 0 && Lv(s, pk_->xa0) == 0 &&
                           Lv(s, pk_->bs1) == 0 && toggles_ >= part_.xtalToggles;
            toggles_ = 0;  // each entry wants its own
            command_ = 0;
            last_ = Levels(s);
        }
        inMode_ = mode;
        if (!mode || !entered_) {
            ReleaseAll(s);
            return;
        }
        const Snapshot now = Levels(s);
        const bool ready = s.NowUs() >= busyUntil_;
        if (now.xtal1 && !last_.xtal1 && ready) Load(s, now);
        if (part_.form == Form::Paged) {
            // A PAGEL of its own latches on its rise; one shared with BS1
            // latches when BS1 falls after the high byte.
            const bool shared = pk_->pagel == pk_->bs1;
            if (!shared && now.pagel && !last_.pagel && ready) Latch(now);
            if (shared && !now.pagel && last_.pagel && ready) Latch(last_);
        }
        if (!now.wr && last_.wr && ready) Start(s, now);
        last_ = now;
        s.Drive(Sock(pk_->rdy), s.NowUs() >= busyUntil_ ? 1 : 0);
        if (now.oe == 0)
            Output(s, now);
        else
            ReleaseData(s);
    }

private:
    struct Snapshot {
        int xtal1 = 0, pagel = 0, wr = 1, oe = 1, bs1 = 0, bs2 = 0, xa = 0;
    };

    int Sock(int pin) const { return SocketPinOf(pin, pk_->pins); }
    int Lv(SocketPins& s, int pin) const {
        if (pin == 0) return 0;  // the part has no such role
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    Snapshot Levels(SocketPins& s) const {
        Snapshot n;
        n.xtal1 = Lv(s, pk_->xtal1);
        n.pagel = Lv(s, pk_->pagel);
        const int wr = s.DrivenLevel(Sock(pk_->wr)), oe = s.DrivenLevel(Sock(pk_->oe));
        n.wr = wr < 0 ? 1 : wr;
        n.oe = oe < 0 ? 1 : oe;
        n.bs1 = Lv(s, pk_->bs1);
        n.bs2 = Lv(s, pk_->bs2);
        n.xa = Lv(s, pk_->xa0) | (Lv(s, pk_->xa1) << 1);
        return n;
    }
    std::uint8_t Bus(SocketPins& s) const {
        std::uint8_t v = 0;
        for (int i = 0; i < 8; ++i) {
            const int l = s.DrivenLevel(Sock(pk_->data[static_cast<std::size_t>(i)]));
            if (l != 0) v = static_cast<std::uint8_t>(v | (1u << i));
        }
        return v;
    }
    void ReleaseData(SocketPins& s) {
        for (int p : pk_->data) s.Drive(Sock(p), -1);
    }
    void ReleaseAll(SocketPins& s) {
        ReleaseData(s);
        s.Drive(Sock(pk_->rdy), -1);
    }

    std::uint32_t Address() const { return (static_cast<std::uint32_t>(addrHigh_) << 8) | addrLow_; }
    // Lock mode 2 (LB1 programmed) stops further writes; mode 3 (LB2 too)
    // also reads.
    bool WritesLocked() const { return (lock_ & 0x01) == 0; }
    bool ReadsLocked() const { return (lock_ & 0x03) == 0; }

    void Load(SocketPins& s, const Snapshot& n) {
        const std::uint8_t v = Bus(s);
        switch (n.xa) {
            case 0: (n.bs1 ? addrHigh_ : addrLow_) = v; break;
            case 1: (n.bs1 ? dataHigh_ : dataLow_) = v; break;
            case 2:
                command_ = v;
                std::fill(pageBuf_.begin(), pageBuf_.end(), 0xFFFF);
                std::fill(eepromBuf_.begin(), eepromBuf_.end(), -1);
                break;
            default: break;
        }
    }

    void Latch(const Snapshot& n) {
        if (command_ == 0x10) {
            auto& w = pageBuf_[addrLow_ % part_.pageWords];
            w = static_cast<std::uint16_t>((w & 0xFF00) | dataLow_);
            if (n.bs1) w = static_cast<std::uint16_t>((w & 0x00FF) | (dataHigh_ << 8));
        } else if (command_ == 0x11) {
            eepromBuf_[Address() % part_.eepromPage] = dataLow_;
        }
    }

    void Busy(SocketPins& s, std::uint64_t us, std::int64_t arrayAddr) {
        const auto& f = s.SocketFaults();
        const bool stuck = f.chipNeverReady || (f.chipNeverReadyFrom >= 0 && arrayAddr >= f.chipNeverReadyFrom);
        busyUntil_ = stuck ? ~std::uint64_t{0} : s.NowUs() + us;
    }

    // The byte-wise parts write each byte as its WR falls.
    void StartByte(SocketPins& s, const Snapshot& n) {
        switch (command_) {
            case 0x80:
                std::fill(flash_.begin(), flash_.end(), 0xFF);
                std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
                lock_ = 0xFF;
                Busy(s, kEraseUs, -1);
                return;
            case 0x40:
                if (!WritesLocked()) fuses_[0] = static_cast<std::uint8_t>(dataLow_ | ~part_.used[0]);
                Busy(s, kByteFuseUs, -1);
                return;
            case 0x20: {
                // LB1 is data bit 1, LB2 bit 2.
                const std::uint8_t lb = static_cast<std::uint8_t>(((dataLow_ >> 1) & 1) | (((dataLow_ >> 2) & 1) << 1));
                lock_ = static_cast<std::uint8_t>(lock_ & (lb | 0xFC));
                Busy(s, kByteFuseUs, -1);
                return;
            }
            case 0x10: {
                const std::uint32_t b = (Address() * 2 + (n.bs1 ? 1 : 0)) % part_.flashBytes;
                if (!WritesLocked()) flash_[b] = static_cast<std::uint8_t>(flash_[b] & dataLow_);
                Busy(s, kByteUs, static_cast<std::int64_t>(b));
                return;
            }
            case 0x11:
                if (!WritesLocked()) eeprom_[Address() % part_.eepromBytes] = dataLow_;
                Busy(s, kByteUs, -1);
                return;
            default: return;
        }
    }

    void Start(SocketPins& s, const Snapshot& n) {
        if (part_.form != Form::Paged) {
            StartByte(s, n);
            return;
        }
        switch (command_) {
            case 0x80:
                std::fill(flash_.begin(), flash_.end(), 0xFF);
                if (fuses_[1] & part_.eesaveMask) std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
                lock_ = 0xFF;
                Busy(s, kEraseUs, -1);
                return;
            case 0x40: {
                if (!WritesLocked()) {
                    const int i = n.bs1 ? 1 : n.bs2 ? 2 : 0;
                    fuses_[static_cast<std::size_t>(i)] =
                        static_cast<std::uint8_t>(dataLow_ | ~part_.used[static_cast<std::size_t>(i)]);
                }
                Busy(s, kFuseUs, -1);
                return;
            }
            case 0x20:
                lock_ = static_cast<std::uint8_t>(lock_ & (dataLow_ | 0xC0));
                Busy(s, kFuseUs, -1);
                return;
            case 0x10: {
                const std::uint32_t base = Address() / part_.pageWords * part_.pageWords;
                if (!WritesLocked())
                    for (std::uint32_t i = 0; i < part_.pageWords; ++i) {
                        const std::uint32_t b = ((base + i) * 2) % part_.flashBytes;
                        flash_[b] = static_cast<std::uint8_t>(flash_[b] & pageBuf_[i]);
                        flash_[b + 1] = static_cast<std::uint8_t>(flash_[b + 1] & (pageBuf_[i] >> 8));
                    }
                std::fill(pageBuf_.begin(), pageBuf_.end(), 0xFFFF);
                Busy(s, kPageUs, static_cast<std::int64_t>(base * 2));
                return;
            }
            case 0x11: {
                if (!WritesLocked()) {
                    bool paged = false;
                    const std::uint32_t base = Address() / part_.eepromPage * part_.eepromPage;
                    for (std::uint32_t i = 0; i < part_.eepromPage; ++i)
                        if (eepromBuf_[i] >= 0) {
                            eeprom_[(base + i) % part_.eepromBytes] = static_cast<std::uint8_t>(eepromBuf_[i]);
                            paged = true;
                        }
                    if (!paged) eeprom_[Address() % part_.eepromBytes] = dataLow_;  // byte-wise parts
                }
                std::fill(eepromBuf_.begin(), eepromBuf_.end(), -1);
                Busy(s, kEepromUs, -1);
                return;
            }
            default: return;  // a read command: WR does nothing
        }
    }

    void Output(SocketPins& s, const Snapshot& n) {
        std::uint8_t v = 0xFF;
        const auto& f = s.SocketFaults();
        switch (command_) {
            case 0x02: {
                const std::uint32_t b = (Address() * 2 + (n.bs1 ? 1 : 0)) % part_.flashBytes;
                if (!ReadsLocked()) {
                    v = flash_[b];
                    if (f.stuckBitMask && b == f.stuckBitAddr % part_.flashBytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
                }
                break;
            }
            case 0x03:
                if (!ReadsLocked()) v = eeprom_[Address() % part_.eepromBytes];
                break;
            case 0x08:
                if (n.bs1)
                    v = kCalibration;
                else
                    v = addrLow_ < 3 ? part_.signature[addrLow_] : 0xFF;
                if (!n.bs1 && addrLow_ == 1 && f.wrongId) v = static_cast<std::uint8_t>(v ^ 0x5A);
                break;
            case 0x04:
                if (part_.form == Form::S2313) {
                    v = n.bs1 ? static_cast<std::uint8_t>((fuses_[0] & 0x3F) | ((lock_ & 1) << 7) | (((lock_ >> 1) & 1) << 6))
                              : 0xFF;
                } else if (part_.form == Form::S4433) {
                    v = n.bs1 ? static_cast<std::uint8_t>(0xF9 | ((lock_ & 1) << 1) | (((lock_ >> 1) & 1) << 2)) : fuses_[0];
                } else {
                    v = !n.bs2 && !n.bs1 ? fuses_[0] : n.bs2 && n.bs1 ? fuses_[1] : n.bs2 ? fuses_[2] : lock_;
                }
                break;
            default: break;
        }
        for (int i = 0; i < 8; ++i) s.Drive(Sock(pk_->data[static_cast<std::size_t>(i)]), (v >> i) & 1);
    }

    const AvrPart& part_;
    const PackagePins* pk_;
    std::vector<std::uint8_t> flash_, eeprom_;
    std::array<std::uint8_t, 3> fuses_{};
    std::uint8_t lock_ = 0xFF;
    std::vector<std::uint16_t> pageBuf_;
    std::vector<int> eepromBuf_;
    bool inMode_ = false, entered_ = false, damaged_ = false, xtalWas_ = false;
    int toggles_ = 0;  // XTAL1 rising edges with VCC up and RESET low
    Snapshot last_;
    std::uint8_t command_ = 0, addrLow_ = 0, addrHigh_ = 0, dataLow_ = 0xFF, dataHigh_ = 0xFF;
    std::uint64_t busyUntil_ = 0;
};

// The same part under the catalogue's two spellings.
struct Registrations {
    Registrations() {
        for (const AvrPart& p : kParts) {
            std::string upper = p.name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto make = [&p] { return std::make_unique<AvrHvppChip>(p); };
            RegisterChipModel(p.name, make);
            if (upper != p.name) RegisterChipModel(upper, make);
        }
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
