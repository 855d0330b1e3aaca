#include "catalogue/packages.h"

#include <fmt/format.h>

#include <initializer_list>
#include <utility>

namespace fennick {

// clang-format off
const std::array<std::string_view, kPkgKindCount> PkgKindNames = {
    "DIP",   "PLCC",  "QFP",  "SOP",  "TSOP", "SSOP",  "CIC",  "BGA",  "sTSOP",  "SOIC",  "SDIP",   "EBGA",
    "TQFP",  "VQFP",  "LAP",  "TSSOP", "MSOP", "MLP",  "MLF",  "DFN",  "CASON",  "MAP",   "QFN",    "TFBGA",
    "WFBGA", "WSON",  "LCC",  "VDFN", "dBGA", "SCM",   "TDFN", "SOT23-", "EDIP", "PQFP",  "LQFP",   "WQFN",
    "USON",  "LAP",   "SOJ",  "UDFN", "VVSOP", "VSOP", "XSON", "WLCSP", "WDFN", "TO-92.", "PR-35.", "TSOPII",
};
// clang-format on

namespace {

// Package kinds (rows of PkgKindNames) used below.
constexpr int kDip = 0, kPlcc = 1, kQfp = 2, kSop = 3, kTsop = 4, kSsop = 5, kBga = 7, kSoic = 9, kSdip = 10,
              kTqfp = 12, kTssop = 15, kMsop = 16, kMlf = 18, kDfn = 19, kQfn = 22, kTfbga = 23, kWson = 25, kVdfn = 27,
              kUson = 36, kLqfp = 34, kUdfn = 39, kCason = 20, kVvsop = 40, kVsop = 41, kXson = 42, kWlcsp = 43,
              kWdfn = 44;

// A DIP seated at the bottom of the socket: its supply pins are given in both
// numberings (socket pin = package pin + 24 - n/2; a test holds every DIP row
// to that rule).
constexpr PinInfoRow Dip(int pins, std::string_view vcc, std::string_view gnd, std::string_view vccSocket,
                         std::string_view gndSocket, int vppPin = 0) {
    PinInfoRow r;
    r.PicItem = PictureItem(kDip, pins);
    const bool list = vcc.find(',') != std::string_view::npos || gnd.find(',') != std::string_view::npos;
    r.SupplyPinMode = list ? kSupplyPinList : kSupplyOnePin;
    r.VppPinPos = static_cast<std::uint8_t>(vppPin ? SocketPinOf(vppPin, pins) : 0);
    r.VccSocketPins = vccSocket;
    r.GndSocketPins = gndSocket;
    r.PkgKind = kDip;
    r.PinCount = pins;
    r.VppPin = static_cast<std::uint8_t>(vppPin);
    r.VccPins = vcc;
    r.GndPins = gnd;
    r.Confirmed = true;
    return r;
}

// A package that sits in an adapter: the socket side is left to the supply
// code, which decides by adapter. Package pins are given where the pinout of
// the devices on this row is known; empty otherwise.
constexpr PinInfoRow Adapted(int kind, int pins, std::string_view vcc = {}, std::string_view gnd = {}, int vppPin = 0) {
    PinInfoRow r;
    r.PicItem = PictureItem(kind, pins);
    r.PkgKind = kind;
    r.PinCount = pins;
    r.VppPin = static_cast<std::uint8_t>(vppPin);
    r.VccPins = vcc;
    r.GndPins = gnd;
    return r;
}

// A package whose adapter leads pin n to socket pin n: the socket side is
// the package's own.
constexpr PinInfoRow OneToOne(PinInfoRow r) {
    r.SupplyPinMode = kSupplyPinList;
    r.VccSocketPins = r.VccPins;
    r.GndSocketPins = r.GndPins;
    return r;
}

// A package whose adapter takes its supply pins to the given socket pins.
constexpr PinInfoRow Socketed(PinInfoRow r, std::string_view vccSocket, std::string_view gndSocket) {
    r.SupplyPinMode = kSupplyPinList;
    r.VccSocketPins = vccSocket;
    r.GndSocketPins = gndSocket;
    return r;
}

// The same with one supply pin each, switched through its relay where the
// socket pin has one.
constexpr PinInfoRow SocketedOnePin(PinInfoRow r, std::string_view vccSocket, std::string_view gndSocket) {
    r = Socketed(r, vccSocket, gndSocket);
    r.SupplyPinMode = kSupplyOnePin;
    return r;
}

// The socket pin that the adapter leads the programming-voltage pin to.
constexpr PinInfoRow WithVppSocket(PinInfoRow r, int socketPin) {
    r.VppPinPos = static_cast<std::uint8_t>(socketPin);
    return r;
}

// The programming supply on a package pin that reaches the given socket pin.
constexpr PinInfoRow WithVpp(PinInfoRow r, int packagePin, int socketPin) {
    r.VppPin = static_cast<std::uint8_t>(packagePin);
    r.VppPinPos = static_cast<std::uint8_t>(socketPin);
    return r;
}

// A row whose supply pins the supply code takes from its own rules (by
// algorithm and sub-algorithm) rather than from the row.
constexpr PinInfoRow SuppliedByRule(PinInfoRow r) {
    r.SupplyPinMode = kSupplyByAdapter;
    return r;
}

// A row whose values could not be checked against a data sheet.
constexpr PinInfoRow Unchecked(PinInfoRow r) {
    r.Confirmed = false;
    return r;
}

// 8-pin serial memories (25, 24 and 95 series, FRAM): VCC 8, GND 4.
constexpr PinInfoRow Serial8(int kind) { return Adapted(kind, 8, "8", "4"); }
// 8- to 20-pin PIC parts: VDD on pin 1, VSS on the last pin, MCLR/VPP on 4.
constexpr PinInfoRow PicSmall(int kind, int pins) {
    return Adapted(kind, pins, "1", pins == 8 ? "8" : pins == 14 ? "14" : "20", 4);
}

// 1-Wire parts on their adapter: the data line on socket pin 23, ground on
// 24, no VCC (the part draws its power from the data line). Which adapter
// package each row is could not be checked; the rows are unconfirmed.
constexpr int kSot23 = 31, kTo92 = 45;
constexpr PinInfoRow OneWire(int kind, int pins) {
    PinInfoRow r = Adapted(kind, pins);
    r.SupplyPinMode = kSupplyOnePin;
    r.GndSocketPins = "24";
    return r;
}

// The rows known to the program, by row number. Rows not listed are empty:
// no device of the catalogue uses them yet.
constexpr std::pair<int, PinInfoRow> kKnownRows[] = {
    // Memories in DIP.
    {0, Dip(8, "8", "4", "28", "24")},
    {1, Dip(8, "8", "5", "28", "25")},                // Microwire EEPROMs (93C06 kind): GND on pin 5
    {979, Unchecked(Dip(8, "8", "5", "28", "25", 7))},  // new-die configuration devices: VPP on pin 7
    {7, Unchecked(Dip(8, "8", "4", "28", "24", 3))},  // bit-serial PROMs, VPP on pin 3
    {4, Dip(20, "20", "10", "34", "24")},
    {6, Dip(24, "24", "12", "36", "24")},
    {12, Dip(28, "28", "14", "38", "24")},
    {13, Dip(32, "32", "16", "40", "24")},  // JEDEC 32-pin flash (29F0x0, 39SF0x0)
    {238, Dip(32, "32", "16", "40", "24", 1)},  // 12 V byte-wide flash (28F010 kind), VPP on pin 1
    {93, Dip(16, "16", "8", "32", "24")},
    {94, Dip(18, "18", "9", "33", "24")},
    // 4-bit non-volatile RAMs whose ground is not the corner pin: pin 7 of
    // the 16-pin, pin 8 of the 18-pin part (not checked).
    {873, Unchecked(Dip(16, "16", "7", "32", "23"))},
    {874, Unchecked(Dip(18, "18", "8", "33", "23"))},
    {95, Dip(20, "20", "10", "34", "24")},
    {96, Dip(24, "24", "12", "36", "24")},
    {198, Dip(28, "28", "14", "38", "24", 1)},  // 27-series EPROM, VPP on pin 1
    {640, Dip(28, "28", "14", "38", "24", 22)},  // 512 Kbit 27-series EPROM, VPP shares OE# on pin 22
    {676, Dip(28, "28", "14", "38", "24", 1)},  // 27-series EPROM, VPP on pin 1
    {199, Dip(40, "40", "11,30", "44", "15,34", 1)},  // word-wide EPROM (27C1024 kind), VPP on pin 1
    // 42-pin word-wide EPROMs: VPP on the BYTE#/VPP pin 32 (27C160 kind) or on OE# (27C322 kind).
    {200, Dip(42, "22", "12,31", "25", "15,34", 32)},
    {201, Dip(42, "22", "12,31", "25", "15,34", 13)},
    {648, Dip(24, "24", "12", "36", "24")},
    // CMOS one-time PROMs in the 24-pin bipolar PROM pinout (600 and 300 mil):
    // the programming voltage goes on the chip-select pin 20.
    {629, Unchecked(Dip(24, "24", "12", "36", "24", 20))},
    {631, Unchecked(Dip(24, "24", "12", "36", "24", 20))},
    {651, Unchecked(Dip(28, "28", "14", "38", "24"))},  // encapsulated timekeeper modules
    {652, Unchecked(Dip(32, "32", "16", "40", "24"))},
    // Microcontrollers in DIP.
    {3, Dip(18, "14", "5", "29", "20", 4)},                // PIC16F84/628 kind
    {21, Dip(40, "40", "20", "44", "24", 31)},             // 8051, EA/VPP on 31
    // 24- and 28-pin 8051 EPROM parts (87C75x kind), VPP on P0.2: pin 6 of the 24-pin parts, pin 7 of
    // the 28-pin wiring the 87C752 rows use (pin 9 is RST or ASEL there). The 28-pin pin is not checked.
    {996, Unchecked(Dip(24, "24", "12", "36", "24", 6))},
    {997, Unchecked(Dip(28, "28", "14", "38", "24", 7))},
    {22, Dip(40, "11,32", "12,31", "15,36", "16,35", 1)},  // PIC 40-pin, MCLR/VPP on 1
    // PIC18F 80-pin parts on their adapter; its socket side (supplies on socket
    // pins 40 and 21, as the 44-pin adapters) is not checked.
    // The 80-pin PIC18 parts: MCLR/VPP on package pin 9, led to socket pin 46.
    {1000, Unchecked(WithVppSocket(Socketed(Adapted(kTqfp, 80, "12,32,48,71", "11,31,51,70", 9), "40", "21"), 46))},
    // The 64-pin PIC18 parts on the same kind of adapter: MCLR/VPP on package
    // pin 7, led to socket pin 46 (pinout not checked).
    {875, Unchecked(WithVppSocket(Socketed(Adapted(kTqfp, 64, "10,26,38,57", "9,25,41,56", 7), "40", "21"), 46))},
    {761, Unchecked(Dip(20, "15", "5", "29", "19", 4))},   // 87LPC76x, RST/VPP on 4 (row number not checked)
    {91, Dip(28, "20", "8,19", "30", "18,29", 1)},         // PIC 28-pin
    {876, Dip(28, "2", "4", "12", "14", 28)},             // PIC16C55/57 28-pin, MCLR/VPP on 28
    // PIC17C4x 40-pin: VDD 1, VSS 10 and 31, MCLR/VPP 32 (pinout not checked).
    {877, Unchecked(Dip(40, "1", "10,31", "5", "14,35", 32))},
    {110, Dip(8, "1", "8", "21", "28", 4)},                // PIC12F
    {125, Dip(14, "1", "14", "18", "31", 4)},              // PIC16F 14-pin
    {717, Dip(20, "1", "20", "15", "34", 4)},              // PIC16F 20-pin
    // PIC16C77x 20-pin: VDD and AVDD on 15 and 16, VSS and AVSS on 5 and 6,
    // MCLR/VPP on 4, RB6/RB7 (clock and data) on 13 and 14 (pinout not
    // checked against a data sheet).
    {983, Unchecked(Dip(20, "15,16", "5,6", "29,30", "19,20", 4))},
    {992, Dip(28, "7,20", "8,22", "17,30", "18,32", 1)},   // AVR 28-pin, RESET takes 12 V
    {993, Unchecked(Dip(40, "10,30", "11,31", "14,34", "15,35", 9))},  // AVR 40-pin, RESET takes 12 V (row number not checked)
    // AVR parts of the parallel ATtiny and AT90S records, RESET taking 12 V:
    // 20-pin ATtiny2313/AT90S2313 kind (RESET 1), 20-pin ATtiny26/261/461/861
    // kind (RESET 10, two supply pairs), 40-pin AT90S8515 kind (VCC on 40,
    // RESET 9); the 32-pad ATtiny parts and the 24-pin AT90PWM parts on their
    // adapters, whose supply pins are not confirmed.
    {994, Dip(20, "20", "10", "34", "24", 1)},
    {995, Dip(20, "5,15", "6,16", "19,29", "20,30", 10)},
    {998, Dip(40, "40", "20", "44", "24", 9)},
    {991, Unchecked(WithVppSocket(Socketed(Adapted(kMlf, 32, "7,23", "8,24", 15), "15,31", "16,32"), 23))},
    {999, Unchecked(WithVppSocket(Socketed(Adapted(kSoic, 24, "6,18", "7,19", 2), "18,30", "19,31"), 14))},
    // The 64-pin AT90CAN/AT90USB parts on their adapter: RESET on socket pin 7.
    {984, Unchecked(WithVppSocket(Socketed(Adapted(kTqfp, 64, "21,52", "22,53", 20), "40", "24"), 7))},
    // Row numbers not checked.
    {975, Unchecked(Dip(8, "8", "4", "28", "24", 1))},     // AVR 8-pin, RESET takes 12 V
    {976, Unchecked(Dip(14, "1", "14", "18", "31", 4))},   // AVR 14-pin, RESET takes 12 V
    // Serial memories on adapters.
    {190, Serial8(kSoic)},
    // 8-pin serial DataFlash: VCC 6, GND 7 (the number of the row could not be checked).
    {948, Unchecked(Adapted(kSoic, 8, "6", "7"))},
    {980, Unchecked(Adapted(kMlf, 8, "6", "7"))},    // 8-pad DataFlash (MLF, UDFN): the SOIC pinout
    {981, Unchecked(Adapted(kCason, 8, "6", "7"))},  // 8-pad CASON DataFlash: the SOIC pinout
    {925, Serial8(kSoic)},
    {935, Serial8(kSop)},
    {936, Serial8(kSop)},
    {941, Serial8(kSop)},
    {930, Serial8(kVsop)},
    {938, Serial8(kVsop)},
    {944, Serial8(kVsop)},
    {926, Serial8(kVvsop)},
    {929, Serial8(kUson)},
    {933, Serial8(kUson)},
    {940, Serial8(kUson)},
    {934, Serial8(kXson)},
    {927, Serial8(kWson)},
    {928, Serial8(kWson)},
    {945, Serial8(kVdfn)},
    {946, Serial8(kVdfn)},
    {949, Serial8(kUdfn)},
    {950, Serial8(kMlf)},
    {951, Serial8(kWdfn)},
    {952, Serial8(kWdfn)},
    {712, Serial8(kTssop)},
    {790, Serial8(kMsop)},
    {853, Adapted(kSoic, 16, "2", "10")},  // 16-pin serial flash
    {937, Adapted(kSop, 16, "2", "10")},
    {931, Adapted(kTfbga, 24)},
    {932, Adapted(kTfbga, 24)},
    // 24-ball serial flash on its adapter: the supply lands where the 16-pin
    // serial flash has it (socket pins 18 and 26), as the 24-pin pin layout.
    {947, Adapted(kTfbga, 24, "6", "14")},
    {953, Adapted(kTfbga, 24, "6", "14")},
    // Octal serial flash in TFBGA24 on its adapter: the supply beside the
    // bus engine's pins (socket pins 15 and 36, ground 16 and 35).
    {954, Adapted(kTfbga, 24, "3,24", "4,23")},
    {939, Adapted(kWlcsp, 12)},
    {942, Adapted(kWlcsp, 8)},
    {943, Adapted(kWlcsp, 31)},
    {787, Adapted(kTssop, 14)},
    {401, Adapted(kSoic, 8, "8", "5")},  // Microwire EEPROMs
    // LPC2xxx ARM7 parts in LQFP64 on the adapter of their boot-loader bus:
    // the supplies to socket pins 40 and 24 (the adapter's leads could not
    // be checked).
    {402, Unchecked(Socketed(Adapted(kLqfp, 64), "40", "24"))},
    {584, Adapted(kTssop, 8, "8", "5")},
    {508, Adapted(kSoic, 28, "28", "14")},  // 28-pin byte-wide memories
    {675, Adapted(kPlcc, 28)},
    {677, Adapted(kPlcc, 28)},
    {678, Unchecked(Socketed(Adapted(kPlcc, 28, "28", "14", 3), "38", "24"))},  // 24-pin logic in PLCC28, pin n on socket pin n + 10
    {288, Unchecked(Dip(28, "7", "21", "17", "31"))},  // 28-pin logic with VCC on pin 7 and GND on pin 21
    {788, Adapted(kTssop, 20)},
    // P89LPC9xx in TSSOP28 (VDD 21, VSS 7) and TSSOP20 (VDD 15, VSS 5), seated
    // as DIP28 and DIP20 (row numbers not checked).
    {762, Unchecked(Socketed(Adapted(kTssop, 28, "21", "7"), "31", "17"))},
    {763, Unchecked(Socketed(Adapted(kTssop, 20, "15", "5"), "29", "19"))},
    // Microcontrollers on adapters.
    {972, PicSmall(kDfn, 8)},
    {973, PicSmall(kSoic, 8)},
    {974, PicSmall(kMsop, 8)},
    {483, PicSmall(kSoic, 14)},
    {484, PicSmall(kTssop, 14)},
    {718, PicSmall(kSoic, 20)},
    {719, PicSmall(kSsop, 20)},
    {386, Adapted(kSoic, 18, "14", "5", 4)},
    {467, Adapted(kSoic, 28, "20", "8,19", 1)},
    {815, Adapted(kSsop, 28, "20", "8,19", 1)},
    {532, Adapted(kQfn, 28)},
    {346, Adapted(kTqfp, 44)},
    // dsPIC33F in TQFP64 on its in-circuit adapter: VDD to socket pin 40,
    // VSS to 24, MCLR, PGC and PGD to 46, 7 and 8; no programming supply pin
    // (the parts enter programming by a key). The adapter's leads could not
    // be checked.
    {985, Unchecked(Socketed(Adapted(kTqfp, 64), "40", "24"))},
    // AT91SAM7S in LQFP64 on the adapter of its flash programming interface:
    // the supplies to socket pins 40 and 24 (the adapter's leads could not
    // be checked).
    {914, Unchecked(Socketed(Adapted(kLqfp, 64), "40", "24"))},
    // Dynamic RAMs in DIP with VCC in the middle of the first row and VSS on
    // the last pin: 16 pins (64K and 256K x1), 18 pins (1M x1, 64K x4), 20
    // pins (4M x1, 256K x4).
    {915, Dip(16, "8", "16", "24", "32")},
    {916, Dip(18, "9", "18", "24", "33")},
    {917, Dip(20, "10", "20", "24", "34")},
    // PIC24FxxKA in DIP20: VDD on pin 20, VSS on 19, MCLR/VPP on 1 (not checked).
    {986, Unchecked(Dip(20, "20", "19", "34", "33", 1))},
    {56, Adapted(kPlcc, 44, "44", "22", 35)},           // 8051 in PLCC44
    // The T89C51CC01 kind in PLCC44 on the lines of its own programming map
    // (RST on socket pin 46, XTAL1 on 43): VCC on package pin 41 to socket
    // pin 44, VSS on 42 to socket pin 45, the two pins that map leaves free
    // between them. Not checked.
    {57, Unchecked(Socketed(Adapted(kPlcc, 44, "41", "42"), "44", "45"))},
    // Word-wide 12 V flash in PLCC44 (28F210 kind), pin n on socket pin n + 2, VPP on pin 2.
    {202, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "44", "12,33"), "46", "14,35"), 2, 4))},
    // Word-wide flash in a 72-ball package on the adapter of the 56-pin parts.
    {203, Unchecked(WithVpp(Socketed(Adapted(kBga, 72), "44", "34"), 11, 5))},
    {551, Adapted(kQfp, 44, "38", "16", 29)},           // 8051 in QFP44
    // AVR in TQFP32 on its two adapters, each a 32-pin footprint on socket
    // pins 9 to 40: adapter 267 (row 705) leads every pin to the footprint pin
    // of the same signal in the DIP28 pinout, adapter 169 (row 1003) turns
    // the package by three pins (TQFP pin p on footprint pin (p + 2) mod 32 + 1).
    // The signal positions are those of the adapters' pin tables; supply,
    // ground and RESET (VPP) follow the same wiring.
    {705, Unchecked(WithVppSocket(Socketed(Adapted(kTqfp, 32, "4,6,18", "3,5,21", 29), "15,28", "16,30"), 9))},
    {1003, Unchecked(WithVppSocket(Socketed(Adapted(kTqfp, 32, "4,6,18", "3,5,21", 29), "15,17,29", "14,16,32"), 40))},
    // AVR in PLCC44 on an adapter that leads pin n to socket pin n + 2, the
    // 12 V on RESET (pin 10).
    {820, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "44", "22"), "46", "24"), 10, 12))},
    // The same adapter for an AVR in PLCC44 whose supply sits beside RESET
    // (VCC 11, GND 12), as the 40-pin parts with VCC on pin 10 have it.
    {822, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "11", "12"), "13", "14"), 10, 12))},
    // STM8 on their single-wire debug adapters: the 20-pin part (VDD 9, VSS 7)
    // seated as a DIP20, and the 48-pin part (VDD 10, VSS 9) with its supply
    // led to the same socket pins as its package pins. The adapters' leads
    // could not be checked.
    {977, Unchecked(Socketed(Adapted(kTssop, 20, "9", "7"), "23", "21"))},
    {1005, Unchecked(Socketed(Adapted(kLqfp, 48, "10", "9"), "10", "9"))},
    // The software-store nvSRAM in SSOP48 on its adapter: the adapter leads
    // VCC to the engine's supply-selection pin 25 and ground to the socket's
    // ground pin 24. The package pins of the supplies and the adapter's leads
    // could not be checked.
    {1004, Unchecked(Socketed(Adapted(kSsop, 48), "25", "24"))},
    // HCS08 in 8 pins (VDD 3, VSS 4) seated as a DIP8, and in 44 pins on the
    // background-debug adapter; the adapters' leads could not be checked.
    {1006, Unchecked(Socketed(Adapted(kSoic, 8, "3", "4"), "23", "24"))},
    // 8-pin single-wire flash test parts: reset and programming supply on pin 1,
    // VDD 3, VSS 4 (no family named).
    {841, Unchecked(Dip(8, "3", "4", "23", "24", 1))},
    // uPD78F92xx 30-pin parts on their adapter: VDD to socket pin 38, VSS to 24.
    {842, Unchecked(Socketed(Adapted(kSsop, 30), "38", "24"))},
    // NAND in the 63-ball FBGA on the adapter of the socket-scheme NAND
    // family: VCC on socket pin 37, VSS on 36 (our routing; not checked).
    {843, Unchecked(Socketed(Adapted(kBga, 63), "37", "36"))},
    // 68HC11 parts on their bootstrap adapters (PLCC52, PLCC68, PLCC84,
    // PLCC44, QFP64): the adapters lead the port, mode and serial pins to
    // the socket pins of the programmer's layout for each pin count, and VDD,
    // VSS and XIRQ/VPP to socket pins that layout leaves free. The package
    // and socket pins of the supplies could not be checked.
    {964, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 52, "26", "1"), "40", "24"), 18, 37))},
    {965, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 68, "34", "1"), "35", "3"), 2, 37))},
    {966, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 84, "42", "1"), "35", "24"), 2, 37))},
    {967, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "22", "1"), "46", "24"), 2, 30))},
    {968, Unchecked(WithVpp(Socketed(Adapted(kQfp, 64, "32", "1"), "44", "12"), 2, 38))},
    // 68HC705C8A kind: DIP40 (VDD 40, VSS 20, IRQ/VPP 2) and its PLCC44 and
    // QFP44 adapters, IRQ/VPP on socket pin 4 and 6.
    {969, Unchecked(Dip(40, "40", "20", "44", "24", 2))},
    {970, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "44", "22"), "46", "24"), 2, 4))},
    {971, Unchecked(WithVpp(Socketed(Adapted(kQfp, 44, "38", "16"), "46", "24"), 40, 6))},
    // The smaller 68HC705 parts of the ready-byte routines: DIP20 and DIP28
    // (the 4-bit answer port kind), DIP40 and PLCC44 (the mask-option kind),
    // supplies and programming supply on pins the programmer's layout leaves
    // free; not checked. The DIP40 row is a stand-in: the 40-pin layout
    // drives package pin 40 as a data line, so VDD goes to pin 32.
    {955, Unchecked(Dip(20, "19", "18", "33", "32", 16))},
    {956, Unchecked(Dip(28, "27", "26", "37", "36", 7))},
    {957, Unchecked(Dip(40, "32", "20", "36", "24", 1))},
    {958, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44), "46", "4"), 2, 15))},
    // 68HC908 in DIP: the QB parts in 20 pins (VDD 1, IRQ 4, VSS 20), the QT
    // parts in 8 (VDD 1, IRQ 5, VSS 8); the test voltage goes to IRQ.
    {908, Unchecked(Dip(20, "1", "20", "15", "34", 4))},
    {909, Unchecked(Dip(8, "1", "8", "21", "28", 5))},
    // 68HC908 parts in monitor mode, IRQ taking the test voltage: the QY
    // part in DIP16 (VDD 1, IRQ 9, VSS 16), and the stand-ins of the other
    // pin tables (DIP16 with IRQ on 3 or 4, DIP20 with IRQ 1, VDD 3, VSS 4,
    // DIP40 with IRQ 9, VSS 15, VDD 16).
    {823, Unchecked(Dip(16, "1", "16", "17", "32", 9))},
    {839, Unchecked(Dip(16, "1", "16", "17", "32", 3))},
    {840, Unchecked(Dip(16, "1", "16", "17", "32", 4))},
    {844, Unchecked(Dip(20, "3", "4", "17", "18", 1))},
    // The stand-in of the 20-pin table with SubAlgo1 0: VDD 1, VSS 2, IRQ 4.
    {859, Unchecked(Dip(20, "1", "2", "15", "16", 4))},
    // The fed 68HC705J1 record's 16-pin map leaves package pins 3, 6, 7 and 16
    // free: VPP 3, VSS 7, VDD 16.
    {860, Unchecked(Dip(16, "16", "7", "32", "23", 3))},
    {845, Unchecked(Dip(40, "16", "15", "20", "19", 9))},
    // More stand-ins of those pin tables: TSSOP16 led pin for pin to the
    // DIP16 position (VDD 4, VSS 5, IRQ 7 or 13), DIP28 (VDD 1, VSS 3, IRQ
    // 5), DIP42 (VDD 1, VSS 2, IRQ 3) and DFN8 led to the DIP8 position
    // (VDD 2, VSS 3, IRQ 7).
    {808, Unchecked(WithVpp(Socketed(Adapted(kTssop, 16, "4", "5"), "20", "21"), 7, 23))},
    {809, Unchecked(WithVpp(Socketed(Adapted(kTssop, 16, "4", "5"), "20", "21"), 13, 29))},
    {810, Unchecked(Dip(28, "1", "3", "11", "13", 5))},
    {813, Unchecked(Dip(42, "1", "2", "4", "5", 3))},
    {814, Unchecked(WithVpp(Socketed(Adapted(kDfn, 8, "2", "3"), "22", "23"), 7, 27))},
    // ST72 on the ICC loader's two layouts: SO28 and SDIP32, with the supply
    // on socket pins the loader's port leaves free. Neither pinout could be
    // checked.
    {912, Unchecked(Socketed(Adapted(kSoic, 28), "37", "24"))},
    {913, Unchecked(Socketed(Adapted(kSdip, 32), "40", "24"))},
    // Register-window flash disks on their adapter: VCC on socket pin 12, ground on 13.
    {978, Unchecked(Socketed(Adapted(kTsop, 48, "12", "13"), "12", "13"))},
    // Two-wire EEPROMs in the 14-pin SOIC on their adapter: the 8-pin signals
    // with no-connect pins between, VCC on 14 and ground on 7, seated as in
    // the bare socket.
    {1007, Unchecked(Socketed(Adapted(kSoic, 14, "14", "7"), "31", "24"))},
    // CMOS PROMs with configuration bytes, whose programming supply goes to
    // the pin that the programmer's VPP switch must reach (supplies of the
    // 44-pin 16-bit PROM's socket layout not checked).
    {311, Unchecked(Dip(44, "34", "12,22", "36", "14,24", 2))},
    {312, Unchecked(Dip(24, "24", "12", "36", "24", 20))},
    {313, Unchecked(Dip(28, "28", "14", "38", "24", 24))},
    {314, Unchecked(Dip(24, "24", "12", "36", "24", 19))},
    {315, Unchecked(Dip(28, "28", "14", "38", "24", 23))},
    {316, Unchecked(Dip(32, "32", "16", "40", "24", 25))},
    {317, Unchecked(Dip(32, "32", "16", "40", "24", 26))},
    {318, Unchecked(Dip(32, "32", "16", "40", "24", 2))},
    // The 80-pin adapter of the framed-link flash parts: the link lines on
    // socket pins 15 and 26-30, VDD on 40, VSS on 21 (socket side not checked).
    {319, Unchecked(Socketed(Adapted(kQfp, 80), "40", "21"))},
    // Clock-counted 256-byte parts: VCC, GND and VPP on the package pins their
    // pin roles leave free (not checked).
    {320, Unchecked(Dip(18, "14", "15", "29", "30", 16))},
    {321, Unchecked(Dip(20, "15", "6", "29", "20", 16))},
    // Electrically erasable PLDs programmed by cells: the 24-pin parts in
    // PLCC28 (pin n on socket pin n + 10, programming voltage on pin 2), the
    // 28-pin array with its supplies on pins 21 and 7, the 40-pin array in
    // DIP40 and PLCC44. Not checked.
    {322, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 28, "28", "14"), "38", "24"), 2, 12))},
    {323, Unchecked(Dip(28, "21", "7", "31", "17", 1))},
    {324, Unchecked(Dip(40, "40", "20", "44", "24", 1))},
    {325, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44, "44", "22"), "46", "24"), 2, 4))},
    {990, Unchecked(Socketed(Adapted(kQfp, 44), "3", "4"))},
    // 68HC705 loader and bootloader adapters: supply pins of the adapters, not
    // of the parts' packages (not checked).
    {896, Unchecked(Socketed(Adapted(kPlcc, 44), "44", "6"))},
    {897, Unchecked(Socketed(Adapted(kPlcc, 52), "44", "6"))},
    {898, Unchecked(Socketed(Adapted(kQfp, 64), "44", "6"))},
    {899, Unchecked(Dip(28, "28", "14", "38", "24", 2))},  // IRQ/VPP on pin 2
    {900, Unchecked(WithVpp(Socketed(Adapted(kSoic, 28), "40", "26"), 7, 17))},
    {901, Unchecked(WithVpp(Socketed(Adapted(kSdip, 40), "4", "46"), 8, 12))},
    {902, Unchecked(Adapted(kQfp, 64))},  // supply pins by the algorithm's rule
    {903, Unchecked(Socketed(Adapted(kSoic, 20), "38", "24"))},
    // ST62 parts in their DIPs, VPP on the TEST pin: DIP20 (VDD 1, VSS 20,
    // TEST 6), DIP16 (VDD 1, VSS 16, TEST 5), DIP28 with TEST on 10, 7 or 3
    // as the part's serial pins lie (not checked).
    // GMS87C1202 in DIP20 (VDD 1, VSS 20, VPP 7), the 87C196 parts on their
    // PLCC68 adapter (supplies led to socket pins 44 and 43), COP8 OTP parts in
    // DIP20 and DIP28 (VPP on pin 3) and GMS34xx parts in DIP16, DIP20 and
    // DIP24. Their pinouts could not be checked against a data sheet.
    {260, Unchecked(Dip(20, "1", "20", "15", "34", 7))},
    {261, Unchecked(Socketed(Adapted(kPlcc, 68), "44", "43"))},
    // The twelve-lane EPLD on its PLCC68 adapters: supplies led to socket
    // pins 18 and 20 (not checked).
    {854, Unchecked(Socketed(Adapted(kPlcc, 68), "18", "20"))},
    // The 20-bit parallel array PLD test parts on adapter 24 (supplies led
    // to socket pins 38 and 24) and adapter 82 (46 and 24); the packages
    // behind the adapters were not checked.
    {811, Unchecked(Socketed(Adapted(kPlcc, 28), "38", "24"))},
    {812, Unchecked(Socketed(Adapted(kPlcc, 44), "46", "24"))},
    {262, Unchecked(Dip(20, "6", "10", "20", "24", 3))},
    {263, Unchecked(Dip(28, "6", "14", "16", "24", 3))},
    {264, Unchecked(Dip(16, "16", "2", "32", "18"))},
    {265, Unchecked(Dip(20, "20", "11", "34", "25"))},
    {266, Unchecked(Dip(24, "24", "12", "36", "24"))},
    {918, Unchecked(Dip(20, "1", "20", "15", "34", 6))},
    {919, Unchecked(Dip(16, "1", "16", "17", "32", 5))},
    {920, Unchecked(Dip(28, "1", "28", "11", "38", 10))},
    {921, Unchecked(Dip(28, "1", "28", "11", "38", 7))},
    {922, Unchecked(Dip(28, "1", "28", "11", "38", 3))},
    // PSD3xx in PLCC44 on its programming adapter: VCC to socket pin 46,
    // ground to 36 (the adapter's leads could not be checked).
    {555, Unchecked(Socketed(Adapted(kPlcc, 44), "46", "36"))},
    // The same adapter on the parallel-port model 0 takes VCC through the
    // relay of socket pin 48 (the records' supply levels count on the relay
    // path's extra volt); not checked either.
    {855, Unchecked(SocketedOnePin(Adapted(kPlcc, 44), "48", "36"))},
    // 1-Wire EEPROMs.
    {987, OneWire(kTo92, 3)},
    {988, OneWire(kSop, 6)},
    {989, OneWire(kSot23, 3)},
    // 16-bit NOR flash with BYTE# (29LV160 kind): VCC 37, VSS 27 and 46; its
    // adapter takes package pin n to socket pin n.
    {228, OneToOne(Adapted(kTsop, 48, "37", "27,46"))},
    // 16-bit NOR flash in SOP44, seated two pins down in the 48-pin socket
    // (package pin n on socket pin n + 2): VCC 23, VSS 13. The parts on this
    // row use socket pin 34 for an address line, so no supply goes there.
    {229, Unchecked(Socketed(Adapted(kSop, 44, "23", "13"), "25", "15"))},
    // 16-bit NOR flash with BYTE# in SO44 (Am29F400 kind) on its adapter,
    // package pin n on socket pin n + 2: VCC 23, VSS 13 and 32.
    {338, Unchecked(Socketed(Adapted(kSop, 44, "23", "13,32"), "25", "15,34"))},
    // 16-bit EPROM in SOP44 (27C160 kind), seated two pins down: the 42-pin
    // pinout with pins 1 and 23 unused, VCC 24, VSS 13 and 33, BYTE#/VPP 34.
    {861, Unchecked(WithVpp(Socketed(Adapted(kSop, 44, "24", "13,33"), "26", "15,35"), 34, 36))},
    // 16-bit EPROM in TSOP48 with VPP on OE# (pin 27) and BYTE# on pin 1, its
    // adapter leading pin n to socket pin n: VCC 37, VSS 12 and 36 (ours).
    {863, Unchecked(WithVpp(OneToOne(Adapted(kTsop, 48, "37", "12,36")), 27, 27))},
    // Burst-mode 16-bit NOR flash in TSOP56, whose adapter leads its lines
    // to the 48-pin flash's socket pins: VCC on 37, ground on 27 and 46.
    {230, Unchecked(Socketed(Adapted(kTsop, 56), "37", "27,46"))},
    // Word-wide Intel-command flash in TSOP56 on the adapter that leads its
    // lines to the same socket pins, VPP (package pin 11) to 13 (ours; the
    // adapter and the VPP pin could not be checked).
    {872, Unchecked(WithVpp(Socketed(Adapted(kTsop, 56), "37", "27,46"), 11, 13))},
    // Word-wide NOR flash in a 64-ball BGA on the adapter that leads its lines
    // to the same socket pins (ours; the adapter could not be checked).
    {864, Unchecked(Socketed(Adapted(kBga, 64), "37", "27,46"))},
    // Word-wide Intel-command flash in TSOP56 on the adapter that leads its
    // lines to the bus engine's pins (adapter 72): VCC on socket pin 44,
    // ground on 34, VPEN (package pin 11) on 5; the 64-ball package of the
    // largest parts on its own adapter (125) with the same socket side. The
    // package pin of VPEN and the adapters' leads could not be checked.
    {231, Unchecked(WithVpp(Socketed(Adapted(kTsop, 56), "44", "34"), 11, 5))},
    {232, Unchecked(WithVpp(Socketed(Adapted(kBga, 64), "44", "34"), 11, 5))},
    // Word-wide page-write flash on the bus-engine models in the two packages
    // its maps place: PLCC44 two pins down (VCC on socket pin 46, ground on
    // 14) and TSOP48 pin for pin (VCC 23, ground 37). The package pins could
    // not be checked.
    {894, Unchecked(Socketed(Adapted(kPlcc, 44, "44", "12"), "46", "14"))},
    {895, Unchecked(OneToOne(Adapted(kTsop, 48, "23", "37")))},
    // The boot-block flash's other package columns on the bus-engine models:
    // the FlashFile parts' TSOP40 (package pin n on socket pin n + 4) and
    // PSOP44 (n + 2) without their VPP, the 40-lead TSOP form of the 27C1024
    // pinout (n + 4; VCC 10, ground 21 and 40) and the SO44 of the 5 V
    // boot-sector parts (n + 2; VCC 23, ground 13 and 32). The package pins
    // could not be checked.
    {904, Unchecked(Socketed(Adapted(kTsop, 40, "10,31", "29,30"), "14,35", "33,34"))},
    {905, Unchecked(Socketed(Adapted(kSop, 44, "11,31", "12,22"), "13,33", "14,24"))},
    {906, Unchecked(Socketed(Adapted(kTsop, 40, "10", "21,40"), "14", "25,44"))},
    {907, Unchecked(Socketed(Adapted(kSop, 44, "23", "13,32"), "25", "15,34"))},
    // Byte-wide FlashFile parts: TSOP40 seated as the socket's middle (package
    // pin n on socket pin n + 4), VPP on pin 11; PSOP44 two pins down, VPP on
    // pin 1. Their VCC and ground pins could not be checked.
    {233, Unchecked(WithVpp(Socketed(Adapted(kTsop, 40, "10,31", "29,30"), "14,35", "33,34"), 11, 15))},
    // Byte-wide 12 V boot-block flash in TSOP40 on the adapter of the bus
    // engine's 40-pin flash map: VCC on socket pin 16, ground on 22, VPP
    // (taken to be package pin 11, as on the FlashFile parts' TSOP40) on 36.
    // The adapter's leads and the package pins could not be checked.
    {865, Unchecked(WithVpp(Socketed(Adapted(kTsop, 40), "16", "22"), 11, 36))},
    {234, Unchecked(WithVpp(Socketed(Adapted(kSop, 44, "11,31", "12,22"), "13,33", "14,24"), 1, 3))},
    // Boot-block flash on the bus-engine models: TSOP48 as the parts number
    // it (VPP 13, VCC 37, ground 27 and 46), SOP44 two pins down (VPP on
    // pin 1, VCC on socket pin 25, ground on 34) and TSOP40 on its adapter
    // (VPP 15, VCC 34, ground 27; its package pins could not be checked).
    {235, Unchecked(WithVpp(Socketed(Adapted(kTsop, 40), "34", "27"), 11, 15))},
    // Byte-wide 5 V JEDEC flash with RESET# in TSOP40 seated as the socket's
    // middle (package pin n on socket pin n + 4): VCC 10 and 31, VSS 29 and 30.
    {339, Unchecked(Socketed(Adapted(kTsop, 40, "10,31", "29,30"), "14,35", "33,34"))},
    {236, Unchecked(WithVpp(Socketed(Adapted(kSop, 44), "25", "34"), 1, 3))},
    {237, Unchecked(WithVpp(OneToOne(Adapted(kTsop, 48, "37", "27,46")), 13, 13))},
    // Byte-wide write-buffer NOR flash without BYTE# in TSOP40 and TSOP48, on
    // adapters that lead VCC and ground to socket pins 34/27 and 36/29.
    {239, Unchecked(Socketed(Adapted(kTsop, 40), "34", "27"))},
    // TSOP48 of the page-program flash whose pinout puts OE# on 27 and D15 on
    // 46 (MX29L3211 and MX29F1610B kind): VCC 37, ground 26 and 48, one to
    // one on the socket. Its supply pins could not be checked.
    // PLCC28 of the multiplexed-bus clock RAM, whose adapter takes VCC to
    // socket pin 38 and ground to 23 (socket pin 24 carries a data line).
    // The adapter's leads could not be checked.
    {867, Unchecked(Socketed(Adapted(kPlcc, 28), "38", "23"))},
    // Non-volatile SRAM in SOIC28 and TSOP32 on adapters that take VCC to
    // socket pin 40 and ground to 31 (SOIC28) or 24 (TSOP32). The adapters'
    // leads could not be checked.
    {868, Unchecked(Socketed(Adapted(kSoic, 28), "40", "31"))},
    {869, Unchecked(Socketed(Adapted(kTsop, 32), "40", "24"))},
    {866, Unchecked(OneToOne(Adapted(kTsop, 48, "37", "26,48")))},
    // Firmware-hub flash in its parallel programming mode: PLCC32 on its
    // adapter (VCC on socket pin 33, ground on 24; VPP, package pin 1, on
    // socket pin 9 for the parts that have one) and TSOP40 (VCC 14 or 15,
    // ground 33). The adapters' leads could not be checked.
    {241, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 32), "33", "24"), 1, 9))},
    {242, Unchecked(Socketed(Adapted(kTsop, 40), "14", "33"))},
    {243, Unchecked(Socketed(Adapted(kTsop, 40), "15", "33"))},
    {240, Unchecked(Socketed(Adapted(kTsop, 48), "36", "29"))},
    // Configuration PROMs behind JTAG on their adapters: the supply pins the
    // adapters take to the socket could not be checked.
    {881, Unchecked(Socketed(Adapted(kPlcc, 20), "34", "24"))},
    {882, Unchecked(Socketed(Adapted(kSoic, 20), "34", "24"))},
    {883, Unchecked(Socketed(Adapted(kTssop, 20), "34", "24"))},
    {884, Unchecked(Socketed(Adapted(kPlcc, 44), "40", "21"))},
    {885, Unchecked(Socketed(Adapted(kTqfp, 44), "40", "21"))},
    {886, Unchecked(Socketed(Adapted(kTsop, 48), "4,15,34", "10,23,35,47"))},
    {887, Unchecked(Socketed(Adapted(kPlcc, 20), "34", "24"))},
    // Two-wire configuration PROMs in PLCC on their adapters: ground 10 and
    // VCC 20 of the 20-pin package on socket pins 24 and 34, ground 22 and
    // VCC 44 of the 44-pin package on 24 and 46 (not checked).
    {870, Unchecked(Socketed(Adapted(kPlcc, 20, "20", "10"), "34", "24"))},
    {871, Unchecked(Socketed(Adapted(kPlcc, 44, "44", "22"), "46", "24"))},
    // CPLDs programmed through JTAG on their adapters. PLCC44 sits two pins
    // down (package pin n on socket pin n + 2); the supply pins the PLCC84
    // and TQFP100 adapters take to the socket could not be checked.
    {890, Unchecked(Socketed(Adapted(kPlcc, 44, "3,15,23,35", "10,22,30,42"), "5,17,25,37", "12,24,32,44"))},
    {891, Unchecked(Socketed(Adapted(kPlcc, 84), "3,27", "4,28"))},
    // The five-pin ISP PLDs on their ISP adapter: VCC to socket pin 37, ground
    // to 24 (not checked); the ISP lines are the adapter's own.
    {411, Unchecked(Socketed(Adapted(kPlcc, 44), "37", "24"))},
    {412, Unchecked(Socketed(Adapted(kPlcc, 84), "37", "24"))},
    {413, Unchecked(Socketed(Adapted(kQfp, 128), "37", "24"))},
    {892, Unchecked(Socketed(Adapted(kTqfp, 100), "3,27", "4,28"))},
    // TQFP44 of the JTAG CPLDs with a mode-entry sequence: the core supply on
    // socket pins 5 and 25; 17 and 37 take the I/O supply from a programming
    // channel (not checked).
    {459, Unchecked(Socketed(Adapted(kTqfp, 44), "5,25", "12,24,32,44"))},
    // The JTAG PLDs' 44-pin package on the eight-socket board's adapter: VCC
    // on socket pins 10 and 30, ground on 20 and 40 (not checked).
    {304, Unchecked(Socketed(Adapted(kPlcc, 44), "10,30", "20,40"))},
    // The parallel EPLDs with identity words: PLCC44 two pins down for the
    // pin-driven records (one supply layout a record) and PLCC84 on their
    // programming adapter. The supply pins are those of the adapters, which
    // could not be checked; they are odd, on channel 3, which the blank
    // check sets to 4.5 V on every model.
    {800, Unchecked(Socketed(Adapted(kPlcc, 44), "23,25", "7,29"))},
    {801, Unchecked(Socketed(Adapted(kPlcc, 44), "12,36", "14,26"))},
    {802, Unchecked(Socketed(Adapted(kPlcc, 84), "43,45", "24,42"))},
    // XC9500 and XC9500XL in parallel programming mode on their adapters:
    // PLCC44 two pins down, PLCC84 and TQFP100 (the XL maps drive 44 and 46,
    // so their TQFP100 takes the supplies where the PLCC44 does). The supply
    // pins could not be checked.
    {803, Unchecked(Socketed(Adapted(kPlcc, 44), "12,34", "7,8"))},
    {804, Unchecked(Socketed(Adapted(kPlcc, 84), "44,46", "24,42"))},
    {805, Unchecked(Socketed(Adapted(kTqfp, 100), "44,46", "24,42"))},
    {806, Unchecked(Socketed(Adapted(kTqfp, 100), "12,34", "7,8"))},
    // The eight-lane JTAG EPLDs in PLCC44 on their adapter: VCC on socket
    // pins 10 and 34, ground on 9 and 35 (not checked).
    {807, Unchecked(Socketed(Adapted(kPlcc, 44), "10,34", "9,35"))},
    // PLCC84 on the MAX 7000 programming adapters (supply pins not checked).
    {893, Unchecked(Socketed(Adapted(kPlcc, 84), "3,35", "19,43"))},
    // 28C16 EEPROM on its PLCC-32 and SOIC-24 adapters (supply pins not checked).
    {731, Unchecked(Socketed(Adapted(kPlcc, 32, "32", "16"), "40", "24"))},
    {220, Unchecked(Socketed(Adapted(kSoic, 24, "24", "12"), "36", "24"))},
    // NAND flash.
    {227, Adapted(kTsop, 48, "12,37", "13,36")},
    {376, Adapted(kBga, 63)},
    // The 64 x 32 fuse matrix in DIP40: its select and output lines on socket
    // pins 15-33, VCC on 44 and ground on 24 (not checked against a data sheet).
    {377, Unchecked(Dip(40, "40", "20", "44", "24"))},
    // ATF2500C type PLDs: DIP40 with VCC on pins 11 and 31, ground on 10 and
    // 30, and its PLCC44 on an adapter that seats pin n on socket pin n + 2
    // (VCC 12 and 34, ground 11 and 33). The supply pins were not checked.
    {451, Unchecked(Dip(40, "11,31", "10,30", "15,35", "14,34"))},
    {452, Unchecked(Socketed(Adapted(kPlcc, 44, "12,34", "11,33"), "14,36", "13,35"))},
    // A serial-frame flash on its 8-pin adapter (VCC on socket 27, ground on
    // 22), and a register-interface NAND in BGA63 on its adapter (VCC on 38
    // and 44, ground on 27): the sockets' supply pins could not be checked.
    {1001, Unchecked(Socketed(Adapted(kSoic, 8, "7", "2"), "27", "22"))},
    {1002, Unchecked(Socketed(Adapted(kBga, 63), "38,44", "27"))},
    // USB microcontrollers in SOIC16 on an adapter that keeps the DIP16
    // positions (supply pins not checked).
    {963, Unchecked(Socketed(Adapted(kSoic, 16, "16", "8"), "32", "24"))},
    // ACE1x0x microcontrollers in DIP8 (LOAD on pin 1, which takes the 12-V
    // entry pulse; VCC on 8, ground on 4): the supply pins were not checked.
    {347, Unchecked(Dip(8, "8", "4", "28", "24"))},
    // An 80-pin microcontroller on the adapter of the pulse-programmed
    // parallel mode: VCC to socket pin 40, ground to 24 (not checked).
    {348, Unchecked(Socketed(Adapted(kTqfp, 80), "40", "24"))},
    // JTAG CPLDs in TQFP44, TQFP48 and TQFP100 on their adapters: the socket
    // pins of the supplies were not checked.
    {349, Unchecked(Socketed(Adapted(kTqfp, 44), "5,17,25,37", "12,24,32,44"))},
    {350, Unchecked(Socketed(Adapted(kTqfp, 48), "6,30", "7,31"))},
    {351, Unchecked(Socketed(Adapted(kTqfp, 100), "3,27", "4,28"))},
    // One-hot-address JTAG PLDs in PLCC44 and TQFP44 on their adapters
    // (supply socket pins not checked).
    {352, Unchecked(Socketed(Adapted(kPlcc, 44), "3,27", "4,28"))},
    {353, Unchecked(Socketed(Adapted(kTqfp, 44), "3,27", "4,28"))},
    // Microcontrollers on the whole 48-pin socket whose supply pins lie
    // between their bus lines: no part of these kinds is named (unchecked).
    // High-drive GAL parts with their supply pins in the middle of the
    // package sides (not checked): 20-pin, 24-pin and the 24-pin die in a
    // PLCC28 on its adapter (pin n on socket pin n + 10).
    {357, Unchecked(Dip(20, "15", "5", "29", "19"))},
    {358, Unchecked(Dip(24, "18", "6", "30", "18"))},
    {359, Unchecked(Socketed(Adapted(kPlcc, 28, "21", "7", 3), "31", "17"))},
    {363, Unchecked(Dip(48, "34", "15", "34", "15"))},  // page-programmed, status polling
    {364, Unchecked(Dip(48, "30", "24", "30", "24"))},  // fixed command sequence
    {365, Unchecked(Dip(44, "44", "22", "46", "24"))},  // mode-line part, 44 pins
    // Zilog Z86E OTP parts. The 18-pin parts (Z86E04 kind: VCC 5, GND 14),
    // the 28- and 40-pin parts of the bus-addressed records with the port-0
    // data bus (VCC 9 and 11, GND 14 and 31), the 40-pin parts of the classic
    // Z8 pinout (VCC 1, GND 11) and their PLCC44 adapters, and the Z8F parts
    // on their debug-wire adapter (VDD to socket pin 44, VSS to 28): the
    // supply pins could not be checked against the data sheets.
    {244, Unchecked(Dip(18, "5", "14", "20", "29"))},
    {245, Unchecked(Dip(28, "9", "14", "19", "24"))},
    {246, Unchecked(Dip(40, "11", "31", "15", "35"))},
    {247, Unchecked(Dip(40, "1", "11", "5", "15"))},
    {248, Unchecked(Socketed(Adapted(kPlcc, 44), "13", "35"))},
    {249, Unchecked(Socketed(Adapted(kPlcc, 44), "4", "13"))},
    {250, Unchecked(Socketed(Adapted(kSoic, 8), "44", "28"))},
    // Parallel OTP microcontrollers without a named family: their socket
    // layouts fix the signal pins, the supply pins below are placed where the
    // layouts leave room and are not checked.
    {276, Unchecked(Dip(40, "36", "20", "40", "24", 1))},  // common layout (198, 185, 184)
    {277, Unchecked(Dip(40, "40", "13", "44", "17"))},     // 40-pin layout (190, 191)
    {278, Unchecked(Dip(40, "40", "35", "44", "39", 1))},  // package-dependent layout, 40 pins (158)
    {279, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 32), "44", "24"), 1, 40))},  // the same, 32 pins on adapter 112
    {280, Unchecked(Dip(28, "28", "14", "38", "24", 24))},  // latched address, 28 pins (172): VPP on pin 24
    // Classic EPROM-cell EPLDs: the 40-pin parts in DIP40 (VCC 40, GND 20)
    // and in PLCC44 on adapter 82, the 68-pin parts on their adapter. The
    // supply pins and the adapters' socket pins are placed where the
    // parts' programming layouts leave room; not checked.
    {832, Unchecked(Dip(40, "40", "20", "44", "24"))},
    {833, Unchecked(Socketed(Adapted(kPlcc, 44), "44", "24"))},
    {834, Unchecked(Socketed(Adapted(kPlcc, 68), "38", "24"))},
    // Key-entry parallel microcontrollers (422 to 424) on their adapters:
    // VCC on socket pin 48 and ground on 47, the two pins that every layout
    // of these records leaves free; not checked.
    {835, Unchecked(Socketed(Adapted(kSdip, 42), "48", "47"))},
    {836, Unchecked(Socketed(Adapted(kPlcc, 44), "48", "47"))},
    // Command-byte bus microcontrollers (177, 179) in DIP16 and DIP20, the
    // supplies where the bus leaves room; not checked.
    {837, Unchecked(Dip(16, "10", "5", "26", "21"))},
    {838, Unchecked(Dip(20, "15", "6", "29", "20"))},
    {281, Unchecked(Dip(40, "40", "31", "44", "35", 28))},  // latched address, 40 pins (172): VPP on pin 28
    {282, Unchecked(Dip(40, "40", "20", "44", "24"))},     // multiplexed bus, one strobe (109)
    {283, Unchecked(Dip(40, "40", "16", "44", "20"))},     // multiplexed bus, two strobes (124)
    {284, Unchecked(Dip(40, "32", "20", "36", "24", 5))},  // security-bit OTP, 40 pins (570)
    {285, Unchecked(WithVpp(Socketed(Adapted(kPlcc, 44), "38", "24"), 4, 8))},  // the same, 44 pins
    // Serial command OTP: record 156 takes its supply pins by SubAlgo, 157
    // by its package (VPP on the hold pin). The 40-pin row is the layout of
    // SubAlgo 0, VCC on pin 40 and ground on pin 20, which the contact test
    // measures against; the supply code still goes by SubAlgo.
    {286, Unchecked(SuppliedByRule(Dip(40, "40", "20", "44", "24", 1)))},
    {287, Unchecked(Dip(8, "8", "1", "28", "21", 4))},
    {470, Unchecked(Socketed(Adapted(kQfn, 11), "44", "28"))},  // C2 adapter: clock on 20, data on 21
    // CoolRunner-II CPLDs in PLCC44 on the adapter that seats package pin n
    // on socket pin n + 2 (JTAG on socket pins 17-19 and 32): core supply on
    // package pins 21, 32 and 41, ground on 10, 23 and 31 (not checked).
    {824, Unchecked(Socketed(Adapted(kPlcc, 44, "21,32,41", "10,23,31"), "23,34,43", "12,25,33"))},
    // XPLA3 CPLDs in PLCC44 (pin n on socket pin n + 2): VCC on package pins
    // 3, 15, 23 and 35; the adapter grounds 22, 30 and 42 and keeps socket pin
    // 12 for its enable line. In TQFP100 on adapter 362: VCC to socket pins 3
    // and 27, ground to 4 and 30. Not checked.
    {825, Unchecked(Socketed(Adapted(kPlcc, 44, "3,15,23,35", "22,30,42"), "5,17,25,37", "24,32,44"))},
    {826, Unchecked(Socketed(Adapted(kTqfp, 100), "3,27", "4,30"))},
    // The 44-pin JTAG PLD with a calibration row on its adapter (pin n on
    // socket pin n + 2): VCC on package pins 3 and 25, ground on 22 and 42
    // (not checked).
    {827, Unchecked(Socketed(Adapted(kPlcc, 44, "3,25", "22,42"), "5,27", "24,44"))},
    // Serial-row EPLD test part in 48 pins (VCC 48, GND 24); its port takes
    // socket pins 3 to 43 by SubAlgo.
    {862, Unchecked(Dip(48, "48", "24", "48", "24"))},
};

// Every known row lies inside the table and is given once.
constexpr bool KnownRowsValid() {
    for (std::size_t a = 0; a < std::size(kKnownRows); ++a) {
        const int i = kKnownRows[a].first;
        if (i < 0 || i >= kPinInfoRows) return false;
        for (std::size_t b = a + 1; b < std::size(kKnownRows); ++b)
            if (kKnownRows[b].first == i) return false;
    }
    return true;
}
static_assert(KnownRowsValid(), "a package row number is out of range or given twice");

constexpr std::array<PinInfoRow, kPinInfoRows> BuildTable() {
    std::array<PinInfoRow, kPinInfoRows> t{};
    for (const auto& [i, row] : kKnownRows) t[static_cast<std::size_t>(i)] = row;
    return t;
}

const PinInfoRow kEmptyRow{};

}  // namespace

const std::array<PinInfoRow, kPinInfoRows> PinInfoData = BuildTable();

const PinInfoRow& PinInfo(int i) {
    return i >= 0 && i < kPinInfoRows ? PinInfoData[static_cast<std::size_t>(i)] : kEmptyRow;
}

std::string_view PkgKindName(int kind) {
    return kind >= 0 && kind < kPkgKindCount ? PkgKindNames[static_cast<std::size_t>(kind)] : "";
}

std::string PackageName(int row) {
    const PinInfoRow& r = PinInfo(row);
    if (r.PinCount == 0) return {};
    return fmt::format("{}{}", PkgKindName(r.PkgKind), r.PinCount);
}

std::string PackageNameSpaced(int row) {
    const PinInfoRow& r = PinInfo(row);
    if (r.PinCount == 0) return {};
    return fmt::format("{} {}", PkgKindName(r.PkgKind), r.PinCount);
}

}  // namespace fennick
