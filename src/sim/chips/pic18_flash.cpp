// PIC18 flash microcontrollers on their serial programming interface, one
// model for every row of kParts, each of a kind (Pic18Kind) that holds what a
// family shares: configuration layout, bulk-erase keys, protection and the
// programming times.
//
// High-voltage program mode is entered with VDD up and MCLR raised to VIHH
// while PGC and PGD are low. Bits go least significant first and are taken
// on the falling PGC edge: a 4-bit command, then a 16-bit operand, or for the
// read commands 8 idle clocks and 8 clocks on whose rising edges the part
// drives TABLAT's bits. Command 0 executes the operand as a core instruction
// (MOVLW, MOVWF, MOVF, INCF, CLRF, BSF, BCF, NOP, GOTO): that is how the
// table pointer, TABLAT and EECON1/EEADR/EEDATA are set. The table writes
// fill the write buffer (program memory, user IDs) or, with CFGS set, one
// configuration byte; after command 15 the part programs while the fourth
// clock of the next command is held high, and the write is lost if the hold
// is shorter than the part's minimum. Programming only clears bits; a
// configuration byte takes its value, but code- and write-protect bits are
// set again only by an erase. Data EEPROM is written by setting WR with WREN:
// WR reads back set until the write has finished.
//
// Bulk erase: the key bytes written to 3C0005h and 3C0004h, then a NOP
// starts it; only the kind's listed keys erase. The PIC18FXX2/XX8 have only
// the 3C0004h key byte, and their erase starts with the command that follows
// its write; a write buffer of 8 bytes; the panel-write mode register at
// 3C0006h; data EEPROM writes need 55h and AAh written to EECON2 just before
// WR is set. The PIC18F6x20/8x20 program the same way, with up to eight
// 16 KB protection blocks, 1 KB of data EEPROM addressed through EEADRH and,
// on the 80-pin parts, CONFIG3L (WAIT, PM1:PM0). The PIC18FxxJ10 parts are low-voltage parts: program mode is
// entered with VDD up by pulsing MCLR high, clocking in the 32-bit key
// 4D434850h (most significant bit first, taken on the rising PGC edge) with
// MCLR low, and raising MCLR to the logic level; their configuration words
// are the last eight bytes of program memory, copied into the configuration
// registers (300000h-300007h) at each entry, and a clear CP0 (CONFIG1H bit
// 2) makes all of program memory read 0. A clear CPn, CPB or CPD bit
// makes the block (or the data EEPROM) read 0 and refuses writes to it; a
// clear WRTn, WRTB, WRTC or WRTD bit refuses writes. Nothing is read or
// written while an erase or write is running.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/icsp_key_entry.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIdAddr = 0x200000, kCfgAddr = 0x300000, kKeyLow = 0x3C0004, kKeyHigh = 0x3C0005,
                        kPanelMode = 0x3C0006;
constexpr std::uint32_t kJKey = 0x4D434850;
constexpr std::uint32_t kDevIdAddr = 0x3FFFFE;
constexpr int kCfgBytes = 14, kIdBytes = 8;

// Configuration byte positions.
constexpr int kCfg5L = 8, kCfg5H = 9, kCfg6L = 10, kCfg6H = 11;

// What a bulk-erase key erases.
enum EraseArea : std::uint16_t {
    kEraseBlock0 = 1 << 0,
    kEraseBlock1 = 1 << 1,
    kEraseBlock2 = 1 << 2,
    kEraseBlock3 = 1 << 3,
    kEraseBoot = 1 << 4,
    kEraseConfig = 1 << 5,
    kEraseData = 1 << 6,
    kEraseIds = 1 << 7,
    kEraseChip = 0xFF,
};

struct EraseKey {
    std::uint8_t high, low;  // bytes at 3C0005h and 3C0004h
    std::uint16_t areas;
};

struct Pic18Kind {
    std::array<std::uint8_t, kCfgBytes> cfgMask;    // implemented bits (others read 0)
    std::array<std::uint8_t, kCfgBytes> cfgErased;  // value after an erase
    std::span<const EraseKey> keys;
    bool needsWren;             // program-memory and configuration writes need EECON1.WREN
    std::uint32_t writeHoldUs;  // P9: minimum hold of a program-memory or ID write
    std::uint32_t cfgHoldUs;    // P9A: configuration write
    std::uint32_t eraseUs;      // P11: bulk erase
    std::uint32_t dataWriteUs;  // data EEPROM write
    // One-time-programmable parts: every table write latches one word (12
    // keeps the pointer, 13 and 14 step it by one, 15 steps it first), and
    // each held clock after a write is a program pulse on the latched word;
    // its cleared bits read back once the word has had otpPulses pulses.
    bool otp = false;
    int otpPulses = 0;
    bool eraseOnNextCommand = false;  // the 3C0004h key alone; the erase starts with the next command
    bool eepromUnlock = false;        // a data write needs 55h, AAh through EECON2 first
    bool keyEntry = false;            // low-voltage key entry; configuration at the end of program memory
};

// PIC18F2x/4xK20 and PIC18(L)F2x/4xK22 programming documents: chip
// erase 0F8Fh, data EEPROM 0084h, boot block 0081h, configuration 0082h,
// blocks 0180h, 0280h, 0480h, 0880h.
constexpr EraseKey kK2xKeys[] = {
    {0x0F, 0x8F, kEraseChip},   {0x00, 0x84, kEraseData},   {0x00, 0x81, kEraseBoot},   {0x00, 0x82, kEraseConfig},
    {0x01, 0x80, kEraseBlock0}, {0x02, 0x80, kEraseBlock1}, {0x04, 0x80, kEraseBlock2}, {0x08, 0x80, kEraseBlock3},
};

constexpr Pic18Kind kK20{
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x8F, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x8B, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    kK2xKeys,
    true,
    1000,
    5000,
    5000,
    4000,
};
constexpr Pic18Kind kK22{
    {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x25, 0x1F, 0x3F, 0x00, 0xBF, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    kK2xKeys,
    true,
    1000,
    5000,
    5000,
    4000,
};

// PIC18F2420-4620 and PIC18F2455-4550 programming document: chip
// erase 0F87h; writes need no WREN; configuration bytes take 5 ms.
constexpr EraseKey kF2xxxKeys[] = {
    {0x0F, 0x87, kEraseChip},   {0x00, 0x84, kEraseData},   {0x00, 0x81, kEraseBoot},
    {0x00, 0x82, kEraseConfig}, {0x01, 0x80, kEraseBlock0}, {0x02, 0x80, kEraseBlock1},
    {0x04, 0x80, kEraseBlock2}, {0x08, 0x80, kEraseBlock3},
};
constexpr Pic18Kind kF4520{
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    kF2xxxKeys,
    false,
    1000,
    5000,
    5000,
    4000,
};
// The 16 KB parts of that document: CP0-CP1, WRT0-WRT1, EBTR0-EBTR1.
constexpr Pic18Kind kF4420{
    {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    kF2xxxKeys,
    false,
    1000,
    5000,
    5000,
    4000,
};
constexpr Pic18Kind kF4550{
    {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    {0x00, 0x05, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
    kF2xxxKeys,
    false,
    1000,
    5000,
    5000,
    4000,
};

// The 8 and 16 KB K22 parts have only blocks 0 and 1: CONFIG5L, CONFIG6L and
// CONFIG7L implement bits 0-1 and read 0 above them.
constexpr Pic18Kind kK22Small{
    {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    {0x00, 0x25, 0x1F, 0x3F, 0x00, 0xBF, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
    kK2xKeys,
    true,
    1000,
    5000,
    5000,
    4000,
};

// PIC18Cxx2: no erase; configuration words are cleared bit by bit like
// program memory. Program pulses of at least 100 us; this model's cells need
// two before they read back programmed (the parts allow up to 25).
constexpr Pic18Kind kC452{
    {0xFF, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {},
    false,
    100,
    100,
    0,
    0,
    true,
    2,
};

// PIC18FXX2 programming document: the chip erase key 80h at 3C0004h; no
// WREN for program memory. The kinds differ only in their implemented
// configuration bits, which an erase sets (masks checked against gputils'
// processor data).
constexpr EraseKey kFxx2Keys[] = {{0x00, 0x80, kEraseChip}};
using CfgBytes = std::array<std::uint8_t, kCfgBytes>;
constexpr Pic18Kind Fxx2Kind(CfgBytes mask) {
    return {mask, mask, kFxx2Keys, false, 1000, 1000, 5000, 4000, false, 0, true, true};
}
// PIC18F242/442 (CP0-CP1) and PIC18F252/452 (CP0-CP3); CONFIG3H CCP2MX.
constexpr Pic18Kind kFxx2Small =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40});
constexpr Pic18Kind kFxx2 =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40});
// The CAN parts PIC18F248/448 and PIC18F258/458: no CONFIG3H.
constexpr Pic18Kind kFxx8Small =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40});
constexpr Pic18Kind kFxx8 =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40});
// PIC18F6520/6620 take the PIC18F452's bits; the 80-pin PIC18F8520/8620 add
// CONFIG3L; the 128 KB PIC18F6720/8720 have CP0-CP7.
constexpr Pic18Kind kF8x20 =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x83, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40});
constexpr Pic18Kind kF6720 =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40});
constexpr Pic18Kind kF8720 =
    Fxx2Kind({0x00, 0x27, 0x0F, 0x0F, 0x83, 0x01, 0x85, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40});

// PIC18FxxJ10: chip erase 0180h; writes need WREN. The erase time is this
// model's own, inside the 450 ms the programmer waits.
constexpr EraseKey kJ10Keys[] = {{0x01, 0x80, kEraseChip}};
constexpr Pic18Kind kJ10{
    {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    kJ10Keys, true, 1000, 1000, 400000, 0, false, 0, false, false, true,
};

// PIC18F8310/8410 (80 pins, no data EEPROM, so no EEPGD either): one code
// protection bit, CP0, for all of program memory; 16-byte writes and the
// chip erase key 018Ah as the programmer sends them (this model's own: not
// confirmed from the programming document).
constexpr EraseKey k8x10Keys[] = {{0x01, 0x8A, kEraseChip}};
constexpr Pic18Kind k8x10{
    {0x00, 0xCF, 0x1F, 0x1F, 0xC3, 0x85, 0xC1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00},
    {0x00, 0xCF, 0x1F, 0x1F, 0xC3, 0x85, 0xC1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00},
    k8x10Keys, false, 1000, 1000, 5000, 0,
};

// Program-memory protection blocks: the boot block ends at bootEnd, block n
// at blockEnd[n] (0: no such block). Byte addresses, exclusive.
constexpr int kMaxBlocks = 8;
struct Blocks {
    std::uint32_t bootEnd;
    std::array<std::uint32_t, kMaxBlocks> blockEnd;
};
constexpr Blocks k8K{0x200, {0x1000, 0x2000, 0, 0}};
constexpr Blocks k16K{0x800, {0x2000, 0x4000, 0, 0}};
constexpr Blocks k32K{0x800, {0x2000, 0x4000, 0x6000, 0x8000}};
constexpr Blocks k64K{0x800, {0x4000, 0x8000, 0xC000, 0x10000}};
constexpr Blocks kFxx2Blocks16K{0x200, {0x2000, 0x4000, 0, 0}};
constexpr Blocks kFxx2Blocks32K{0x200, {0x2000, 0x4000, 0x6000, 0x8000}};
constexpr Blocks kJ10Blocks16K{0, {0x4000, 0, 0, 0}};  // one area, CP0
constexpr Blocks k8x10Blocks8K{0, {0x2000, 0, 0, 0}};
constexpr Blocks k8x10Blocks16K{0, {0x4000, 0, 0, 0}};
constexpr Blocks kJ10Blocks32K{0, {0x8000, 0, 0, 0}};
// PIC18F6520/8520: a 2 KB boot block and 8 KB blocks; the 64 and 128 KB
// parts: a 512-byte boot block and 16 KB blocks.
constexpr Blocks kXx20Blocks32K{0x800, {0x2000, 0x4000, 0x6000, 0x8000}};
constexpr Blocks kXx20Blocks64K{0x200, {0x4000, 0x8000, 0xC000, 0x10000}};
constexpr Blocks kXx20Blocks128K{0x200, {0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000, 0x1C000, 0x20000}};

struct Pins {
    int count;
    int mclr, pgc, pgd;
    std::vector<int> vdd, vss;
};
const Pins kDip28{28, 1, 27, 28, {20}, {8, 19}};
const Pins kDip40{40, 1, 39, 40, {11, 32}, {12, 31}};
// The 64- and 80-pin parts on their adapters, as socket pins (MCLR/VPP,
// package pin 7 or 9, is led to socket pin 46; the package rows say so).
const Pins kAdapter{48, 46, 26, 25, {40}, {21}};

struct Pic18Part {
    const char* name;
    const Pic18Kind& kind;
    const Pins& pins;
    std::uint32_t flashBytes;
    std::uint32_t eepromBytes;
    std::uint16_t writeBuffer;  // bytes
    std::uint16_t devId;        // DEVID2:DEVID1 with revision 0
    const Blocks& blocks;
    int vddMinMv, vddMaxMv;    // programming range; above the top is damage
    int vihhMinMv, vihhMaxMv;  // MCLR level of program mode
    int mclrMaxMv;             // MCLR absolute maximum
};

constexpr int kLfMax = 4000, kFMax = 6500;
// The J10 parts: VDD 2.0-3.6 V (above 4.0 V is damage); MCLR at the logic
// level, damaged above 5.5 V (this model's own limit).
constexpr int kJMin = 2000, kJMax = 4000, kJMclrMax = 5500;

const Pic18Part kParts[] = {
    {"PIC18F23K20", kK20, kDip28, 0x2000, 256, 16, 0x20E0, k8K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F24K20", kK20, kDip28, 0x4000, 256, 32, 0x20A0, k16K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F25K20", kK20, kDip28, 0x8000, 256, 32, 0x2060, k32K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F26K20", kK20, kDip28, 0x10000, 1024, 64, 0x2020, k64K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F43K20", kK20, kDip40, 0x2000, 256, 16, 0x20C0, k8K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F44K20", kK20, kDip40, 0x4000, 256, 32, 0x2080, k16K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F45K20", kK20, kDip40, 0x8000, 256, 32, 0x2040, k32K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F46K20", kK20, kDip40, 0x10000, 1024, 64, 0x2000, k64K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18F23K22", kK22Small, kDip28, 0x2000, 256, 64, 0x5740, k8K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F24K22", kK22Small, kDip28, 0x4000, 256, 64, 0x5640, k16K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F25K22", kK22, kDip28, 0x8000, 256, 64, 0x5540, k32K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F26K22", kK22, kDip28, 0x10000, 1024, 64, 0x5440, k64K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F43K22", kK22Small, kDip40, 0x2000, 256, 64, 0x5700, k8K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F44K22", kK22Small, kDip40, 0x4000, 256, 64, 0x5600, k16K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F45K22", kK22, kDip40, 0x8000, 256, 64, 0x5500, k32K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18F46K22", kK22, kDip40, 0x10000, 1024, 64, 0x5400, k64K, 2300, kFMax, 8000, 9000, 11000},
    {"PIC18LF23K22", kK22Small, kDip28, 0x2000, 256, 64, 0x5760, k8K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF24K22", kK22Small, kDip28, 0x4000, 256, 64, 0x5660, k16K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF25K22", kK22, kDip28, 0x8000, 256, 64, 0x5560, k32K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF26K22", kK22, kDip28, 0x10000, 1024, 64, 0x5460, k64K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF43K22", kK22Small, kDip40, 0x2000, 256, 64, 0x5720, k8K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF44K22", kK22Small, kDip40, 0x4000, 256, 64, 0x5620, k16K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF45K22", kK22, kDip40, 0x8000, 256, 64, 0x5520, k32K, 1800, kLfMax, 8000, 9000, 11000},
    {"PIC18LF46K22", kK22, kDip40, 0x10000, 1024, 64, 0x5420, k64K, 1800, kLfMax, 8000, 9000, 11000},
    // PIC18F2520/4520 and PIC18F4550: 4.2-5.5 V, VIHH up to 12.5 V.
    // Also the 16 KB PIC18F2420/4420 (their names begin with those of the
    // PIC18F242/442, which have models of their own below).
    {"PIC18F2420", kF4420, kDip28, 0x4000, 256, 32, 0x1140, k16K, 4200, kFMax, 9000, 12500, 13250},
    {"PIC18F4420", kF4420, kDip40, 0x4000, 256, 32, 0x10C0, k16K, 4200, kFMax, 9000, 12500, 13250},
    {"PIC18F2520", kF4520, kDip28, 0x8000, 256, 32, 0x1100, k32K, 4200, kFMax, 9000, 12500, 13250},
    {"PIC18F4520", kF4520, kDip40, 0x8000, 256, 32, 0x1080, k32K, 4200, kFMax, 9000, 12500, 13250},
    {"PIC18F4550", kF4550, kDip40, 0x8000, 256, 32, 0x1200, k32K, 4200, kFMax, 9000, 12500, 13250},
    // PIC18Cxx2 OTP parts (device IDs unconfirmed).
    {"PIC18C242", kC452, kDip28, 0x4000, 0, 2, 0x0480, k16K, 4750, 7500, 12750, 13250, 14000},
    {"PIC18C252", kC452, kDip28, 0x8000, 0, 2, 0x0440, k32K, 4750, 7500, 12750, 13250, 14000},
    {"PIC18C442", kC452, kDip40, 0x4000, 0, 2, 0x0420, k16K, 4750, 7500, 12750, 13250, 14000},
    {"PIC18C452", kC452, kDip40, 0x8000, 0, 2, 0x0400, k32K, 4750, 7500, 12750, 13250, 14000},
    // PIC18FXX2: 4.2-5.5 V, VIHH 9-13.25 V (device IDs unconfirmed).
    {"PIC18F242", kFxx2Small, kDip28, 0x4000, 256, 8, 0x0480, kFxx2Blocks16K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F252", kFxx2, kDip28, 0x8000, 256, 8, 0x0400, kFxx2Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F442", kFxx2Small, kDip40, 0x4000, 256, 8, 0x04A0, kFxx2Blocks16K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F452", kFxx2, kDip40, 0x8000, 256, 8, 0x0420, kFxx2Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    // PIC18FXX8 and PIC18F6x20/8x20: the PIC18FXX2's ranges (device IDs
    // unconfirmed).
    {"PIC18F248", kFxx8Small, kDip28, 0x4000, 256, 8, 0x0800, kFxx2Blocks16K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F258", kFxx8, kDip28, 0x8000, 256, 8, 0x0840, kFxx2Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F448", kFxx8Small, kDip40, 0x4000, 256, 8, 0x0820, kFxx2Blocks16K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F458", kFxx8, kDip40, 0x8000, 256, 8, 0x0860, kFxx2Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F6520", kFxx2, kAdapter, 0x8000, 1024, 8, 0x0B20, kXx20Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F6620", kFxx2, kAdapter, 0x10000, 1024, 8, 0x0660, kXx20Blocks64K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F6720", kF6720, kAdapter, 0x20000, 1024, 8, 0x0620, kXx20Blocks128K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F8520", kF8x20, kAdapter, 0x8000, 1024, 8, 0x0B00, kXx20Blocks32K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F8620", kF8x20, kAdapter, 0x10000, 1024, 8, 0x0640, kXx20Blocks64K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F8720", kF8720, kAdapter, 0x20000, 1024, 8, 0x0600, kXx20Blocks128K, 4200, kFMax, 9000, 13250, 13250},
    // PIC18F8310/8410: 4.2-5.5 V, VIHH 9-13.25 V (device IDs unconfirmed).
    {"PIC18F8310", k8x10, kAdapter, 0x2000, 0, 16, 0x0CC0, k8x10Blocks8K, 4200, kFMax, 9000, 13250, 13250},
    {"PIC18F8410", k8x10, kAdapter, 0x4000, 0, 16, 0x0C00, k8x10Blocks16K, 4200, kFMax, 9000, 13250, 13250},
    // PIC18FxxJ10, 64-byte writes (device IDs unconfirmed); VIHH is not used.
    {"PIC18F24J10", kJ10, kDip28, 0x4000, 0, 64, 0x1D00, kJ10Blocks16K, kJMin, kJMax, 0, 0, kJMclrMax},
    {"PIC18F25J10", kJ10, kDip28, 0x8000, 0, 64, 0x1C00, kJ10Blocks32K, kJMin, kJMax, 0, 0, kJMclrMax},
    {"PIC18F44J10", kJ10, kDip40, 0x4000, 0, 64, 0x1D20, kJ10Blocks16K, kJMin, kJMax, 0, 0, kJMclrMax},
    {"PIC18F45J10", kJ10, kDip40, 0x8000, 0, 64, 0x1C20, kJ10Blocks32K, kJMin, kJMax, 0, 0, kJMclrMax},
};

// SFRs of the access bank the flows use (addresses F80h + low byte).
constexpr std::uint8_t kTblptrU = 0xF8, kTblptrH = 0xF7, kTblptrL = 0xF6, kTablat = 0xF5, kEecon1 = 0xA6,
                       kEecon2 = 0xA7, kEedata = 0xA8, kEeadr = 0xA9, kEeadrh = 0xAA;
constexpr std::uint8_t kRd = 1 << 0, kWr = 1 << 1, kWren = 1 << 2, kCfgs = 1 << 6, kEepgd = 1 << 7;

class Pic18Flash : public ChipModel {
public:
    explicit Pic18Flash(const Pic18Part& p)
        : p_(p), array_(p.flashBytes, 0xFF), data_(p.eepromBytes, 0xFF), latch_(p.writeBuffer, 0xFF) {
        config_ = p.kind.cfgErased;
        ids_.fill(0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {p_.pins.count, p_.pins.vss, p_.pins.vdd}; }
    bool SeatOn(int adapter) override { return adapter == 0; }

    void PinsChanged(SocketPins& s) override {
        socket_ = &s;
        int vdd = 0;
        for (int pin : p_.pins.vdd) vdd = std::max(vdd, s.Millivolts(Sock(pin)));
        const int mclr = s.Millivolts(Sock(p_.pins.mclr));
        if ((vdd > p_.vddMaxMv || mclr > p_.mclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(p_.name) + ": VDD above " + Volts(p_.vddMaxMv) + " or MCLR above " +
                     Volts(p_.mclrMaxMv));
        }
        bool grounded = true;
        for (int pin : p_.pins.vss) grounded = grounded && s.Millivolts(Sock(pin)) == 0;
        const int pgc = Level(s, p_.pins.pgc), pgd = Level(s, p_.pins.pgd);
        const bool mode = p_.kind.keyEntry ? KeyMode(s, grounded && vdd >= p_.vddMinMv, vdd, pgc, pgd)
                                           : grounded && vdd >= p_.vddMinMv && mclr >= p_.vihhMinMv &&
                                                 mclr <= p_.vihhMaxMv;
        Finish(s.NowUs());
        if (mode && !inMode_) Enter(pgc == 0 && pgd == 0);
        inMode_ = mode;
        if (!mode || !entered_) {
            s.Drive(Sock(p_.pins.pgd), -1);
            lastPgc_ = pgc;
            return;
        }
        if (pgc != lastPgc_) {
            if (pgc)
                Rise(s);
            else
                Fall(s, pgd);
        }
        lastPgc_ = pgc;
    }

private:
    enum class Phase { Command, Operand, Idle, Out };

    static std::string Volts(int mv) {
        return std::to_string(mv / 1000) + "." + std::to_string(mv % 1000 / 100) + " V";
    }
    int Sock(int pin) const { return SocketPinOf(pin, p_.pins.count); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    // Low-voltage entry by the key; the mode holds while MCLR stays high.
    bool KeyMode(SocketPins& s, bool powered, int vdd, int pgc, int pgd) {
        const int mclrPin = Sock(p_.pins.mclr);
        const bool high = powered && (s.Millivolts(mclrPin) >= vdd * 8 / 10 || s.DrivenLevel(mclrPin) == 1);
        switch (entry_.Step(powered, high, pgc, pgd, kJKey)) {
            case IcspKeyEntry::Event::Left:
                return false;
            case IcspKeyEntry::Event::Entered:
                return true;
            case IcspKeyEntry::Event::None:
                break;
        }
        return inMode_;
    }

    void Enter(bool clean) {
        entered_ = clean;
        keyPending_ = false;
        unlock_ = 0;
        // The configuration registers take the words at the end of program memory.
        if (p_.kind.keyEntry)
            for (int i = 0; i < 8; ++i)
                config_[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(array_[p_.flashBytes - 8 + static_cast<std::uint32_t>(i)] &
                                              p_.kind.cfgMask[static_cast<std::size_t>(i)]);
        phase_ = Phase::Command;
        bits_ = 0;
        shift_ = 0;
        armed_ = false;
        holding_ = false;
        keyArmed_ = false;
        otpAt_ = ~0u;
        otpPulsesHad_ = 0;
        // The registers come out of reset with MCLR.
        eecon1_ = w_ = tablat_ = eedata_ = eeadr_ = eeadrh_ = 0;
        SetTblptr(0);
        std::fill(latch_.begin(), latch_.end(), 0xFF);
    }

    // ---- The serial frames ----

    void Rise(SocketPins& s) {
        if (phase_ == Phase::Out) {
            s.Drive(Sock(p_.pins.pgd), (out_ >> bits_) & 1);
            return;
        }
        // The fourth clock of the command after a start-programming write
        // programs for as long as it is held.
        if (phase_ == Phase::Command && bits_ == 3 && armed_) {
            holding_ = true;
            holdFrom_ = s.NowUs();
        }
    }

    void Fall(SocketPins& s, int pgd) {
        switch (phase_) {
            case Phase::Command:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 4) return;
                if (keyPending_) {
                    keyPending_ = false;
                    for (const EraseKey& k : p_.kind.keys)
                        if (k.low == keyLow_) Erase(k.areas, s.NowUs());
                }
                if (holding_) {
                    holding_ = false;
                    if (p_.kind.otp) {
                        OtpPulse(s.NowUs() - holdFrom_);
                    } else {
                        armed_ = false;
                        EndWrite(s.NowUs() - holdFrom_, s.NowUs());
                    }
                }
                cmd_ = static_cast<int>(shift_);
                Next((cmd_ >= 8 && cmd_ <= 11) || cmd_ == 2 ? Phase::Idle : Phase::Operand);
                return;
            case Phase::Operand:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 16) return;
                Operand(s, static_cast<std::uint16_t>(shift_));
                Next(Phase::Command);
                return;
            case Phase::Idle:
                if (++bits_ < 8) return;
                out_ = ReadCommand(s.NowUs());
                Next(Phase::Out);
                return;
            case Phase::Out:
                if (++bits_ < 8) return;
                s.Drive(Sock(p_.pins.pgd), -1);
                Next(Phase::Command);
                return;
        }
    }

    void Next(Phase p) {
        phase_ = p;
        bits_ = 0;
        shift_ = 0;
    }

    // ---- Memory ----

    std::uint32_t Tblptr() const {
        return (static_cast<std::uint32_t>(tblptrU_ & 0x3F) << 16) | (tblptrH_ << 8) | tblptrL_;
    }
    void SetTblptr(std::uint32_t a) {
        tblptrU_ = static_cast<std::uint8_t>((a >> 16) & 0x3F);
        tblptrH_ = static_cast<std::uint8_t>(a >> 8);
        tblptrL_ = static_cast<std::uint8_t>(a);
    }

    // 0 boot, 1..8 blocks 0..7, -1 outside program memory.
    int BlockOf(std::uint32_t a) const {
        if (a >= p_.flashBytes) return -1;
        if (a < p_.blocks.bootEnd) return 0;
        for (int n = 0; n < kMaxBlocks; ++n)
            if (p_.blocks.blockEnd[static_cast<std::size_t>(n)] && a < p_.blocks.blockEnd[static_cast<std::size_t>(n)])
                return n + 1;
        return -1;
    }
    // A protection bit the part implements and that is clear.
    bool Clear(int byte, int bit) const {
        const auto b = static_cast<std::size_t>(byte);
        return (p_.kind.cfgMask[b] & bit) && !(config_[b] & bit);
    }
    bool ReadProtected(int block) const {
        // The OTP parts: any clear CP bit of CONFIG1L protects the whole memory.
        if (p_.kind.otp) return config_[0] != 0xFF;
        if (p_.kind.keyEntry) return Clear(1, 0x04);
        return block == 0 ? Clear(kCfg5H, 0x40) : Clear(kCfg5L, 1 << (block - 1));
    }
    bool WriteProtected(int block) const {
        if (ReadProtected(block)) return true;
        if (p_.kind.otp) return false;
        return block == 0 ? Clear(kCfg6H, 0x40) : Clear(kCfg6L, 1 << (block - 1));
    }
    bool DataProtected() const { return Clear(kCfg5H, 0x80); }
    bool DataWriteProtected() const { return DataProtected() || Clear(kCfg6H, 0x80); }
    bool ConfigWriteProtected() const { return Clear(kCfg6H, 0x20); }

    std::uint8_t ReadAt(std::uint32_t a, std::uint64_t now, SocketPins& s) const {
        if (now < busyUntil_) return 0;
        const int block = BlockOf(a);
        if (block >= 0) {
            if (ReadProtected(block)) return 0;
            std::uint8_t v = array_[a];
            const auto& f = s.SocketFaults();
            // The fault names a program word; its low byte keeps the bits.
            if (f.stuckBitMask && !(a & 1) && a / 2 == f.stuckBitAddr)
                v = static_cast<std::uint8_t>(v | f.stuckBitMask);
            return v;
        }
        if (a >= kIdAddr && a < kIdAddr + kIdBytes) return ids_[a - kIdAddr];
        if (a >= kCfgAddr && a < kCfgAddr + kCfgBytes) return config_[a - kCfgAddr];
        if (a == kDevIdAddr) return static_cast<std::uint8_t>(p_.devId);
        if (a == kDevIdAddr + 1) return static_cast<std::uint8_t>(p_.devId >> 8);
        return 0;
    }

    std::uint8_t ReadCommand(std::uint64_t now) {
        if (cmd_ == 2) return tablat_;
        std::uint32_t a = Tblptr();
        if (cmd_ == 11) a = (a + 1) & 0x3FFFFF;
        tablat_ = ReadAt(a, now, *socket_);
        if (cmd_ == 9) ++a;
        if (cmd_ == 10) --a;
        SetTblptr(a & 0x3FFFFF);
        return tablat_;
    }

    void Operand(SocketPins& s, std::uint16_t op) {
        if (cmd_ == 0) return Core(op, s.NowUs());
        if (cmd_ < 12) return;  // not a command of these parts
        if (p_.kind.otp) return OtpWrite(op);
        TableWrite(op, s.NowUs());
        std::uint32_t a = Tblptr();
        if (cmd_ == 13) a += 2;
        if (cmd_ == 14) a -= 2;
        SetTblptr(a & 0x3FFFFF);
        if (cmd_ == 15) {
            armed_ = true;
            writeFrom_ = Tblptr();
        }
    }

    void OtpWrite(std::uint16_t op) {
        std::uint32_t a = Tblptr();
        if (cmd_ == 15) a = (a + 1) & 0x3FFFFF;
        if ((a & ~1u) != otpAt_) otpPulsesHad_ = 0;
        otpAt_ = a & ~1u;
        otpWord_ = op;
        if (cmd_ == 13) ++a;
        if (cmd_ == 14) --a;
        SetTblptr(a & 0x3FFFFF);
        armed_ = true;
    }

    void OtpPulse(std::uint64_t held) {
        if (held < p_.kind.writeHoldUs || ++otpPulsesHad_ < p_.kind.otpPulses) return;
        for (std::uint32_t i = 0; i < 2; ++i) {
            const std::uint32_t at = otpAt_ + i;
            const auto v = static_cast<std::uint8_t>(otpWord_ >> (8 * i));
            const int block = BlockOf(at);
            if (block >= 0) {
                if (!WriteProtected(block)) array_[at] &= v;
            } else if (at >= kIdAddr && at < kIdAddr + kIdBytes) {
                ids_[at - kIdAddr] &= v;
            } else if (at >= kCfgAddr && at < kCfgAddr + kCfgBytes) {
                const std::size_t c = at - kCfgAddr;
                config_[c] &= static_cast<std::uint8_t>(v | ~p_.kind.cfgMask[c]);
            }
        }
    }

    void TableWrite(std::uint16_t op, std::uint64_t now) {
        if (now < busyUntil_) return;
        const std::uint32_t a = Tblptr();
        const auto byte = static_cast<std::uint8_t>(a & 1 ? op >> 8 : op);
        if (a == kKeyHigh) {
            keyHigh_ = byte;
            return;
        }
        if (a == kKeyLow) {
            keyLow_ = byte;
            keyArmed_ = !p_.kind.eraseOnNextCommand;
            keyPending_ = p_.kind.eraseOnNextCommand;
            return;
        }
        if (a == kPanelMode) {
            panelMode_ = byte;  // single- or multi-panel writes (only single-panel is modelled)
            return;
        }
        if (eecon1_ & kCfgs) {
            cfgByte_ = byte;
            return;
        }
        // Program memory and the user IDs share the write buffer.
        const std::uint32_t i = (a & ~1u) % p_.writeBuffer;
        latch_[i] = static_cast<std::uint8_t>(op);
        latch_[i + 1] = static_cast<std::uint8_t>(op >> 8);
    }

    void EndWrite(std::uint64_t held, std::uint64_t now) {
        const bool enabled = !p_.kind.needsWren || (eecon1_ & kWren);
        const std::uint32_t a = writeFrom_;
        if (eecon1_ & kCfgs) {
            if (enabled && held >= p_.kind.cfgHoldUs && a >= kCfgAddr && a < kCfgAddr + kCfgBytes &&
                !ConfigWriteProtected()) {
                const std::size_t i = a - kCfgAddr;
                auto v = static_cast<std::uint8_t>(cfgByte_ & p_.kind.cfgMask[i]);
                // Protection bits come back only through an erase.
                if (i == kCfg5L || i == kCfg5H || i == kCfg6L || i == kCfg6H) v &= config_[i];
                config_[i] = v;
            }
            busyUntil_ = now;
            return;
        }
        // Parts without data EEPROM have no EEPGD: table writes go to program memory.
        if (enabled && held >= p_.kind.writeHoldUs && ((eecon1_ & kEepgd) || !p_.eepromBytes)) {
            const std::uint32_t row = a / p_.writeBuffer * p_.writeBuffer;
            for (std::uint32_t i = 0; i < p_.writeBuffer; ++i) {
                const std::uint32_t at = row + i;
                const int block = BlockOf(at);
                if (block >= 0 && !WriteProtected(block))
                    array_[at] &= latch_[i];
                else if (at >= kIdAddr && at < kIdAddr + kIdBytes)
                    ids_[at - kIdAddr] &= latch_[i];
            }
        }
        std::fill(latch_.begin(), latch_.end(), 0xFF);
    }

    // The block keys name blocks 0-3; blocks 4-7 go only with the chip.
    static bool ErasesBlock(std::uint16_t areas, int block) {
        if (areas == kEraseChip) return true;
        return block == 0 ? (areas & kEraseBoot) != 0 : block <= 4 && (areas & (1 << (block - 1)));
    }

    void Erase(std::uint16_t areas, std::uint64_t now) {
        for (std::uint32_t a = 0; a < p_.flashBytes; ++a) {
            const int block = BlockOf(a);
            if (block >= 0 && ErasesBlock(areas, block)) array_[a] = 0xFF;
        }
        if (areas & kEraseData) std::fill(data_.begin(), data_.end(), 0xFF);
        if (areas & kEraseIds) ids_.fill(0xFF);
        if (areas & kEraseConfig) {
            config_ = p_.kind.cfgErased;
        } else {
            // An erased block is no longer protected.
            for (int n = 0; n < 4; ++n)
                if (areas & (1 << n)) {
                    config_[kCfg5L] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg5L] & (1 << n));
                    config_[kCfg6L] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg6L] & (1 << n));
                }
            if (areas & kEraseBoot) {
                config_[kCfg5H] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg5H] & 0x40);
                config_[kCfg6H] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg6H] & 0x40);
            }
            if (areas & kEraseData) {
                config_[kCfg5H] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg5H] & 0x80);
                config_[kCfg6H] |= static_cast<std::uint8_t>(p_.kind.cfgErased[kCfg6H] & 0x80);
            }
        }
        busyUntil_ = now + p_.kind.eraseUs;
    }

    // ---- The core ----

    std::uint8_t& Sfr(std::uint8_t f) {
        switch (f) {
            case kTblptrU:
                return tblptrU_;
            case kTblptrH:
                return tblptrH_;
            case kTblptrL:
                return tblptrL_;
            case kTablat:
                return tablat_;
            case kEecon1:
                return eecon1_;
            case kEedata:
                return eedata_;
            case kEeadr:
                return eeadr_;
            case kEeadrh:
                return eeadrh_;
            default:
                return scratch_;  // other registers and the EECON2 unlock
        }
    }

    std::uint8_t ReadEecon1(std::uint64_t now) const {
        return static_cast<std::uint8_t>((eecon1_ & ~kWr) | (now < dataBusyUntil_ ? kWr : 0));
    }

    void Core(std::uint16_t op, std::uint64_t now) {
        if (keyArmed_ && op == 0x0000) {
            keyArmed_ = false;
            for (const EraseKey& k : p_.kind.keys)
                if (k.high == keyHigh_ && k.low == keyLow_) Erase(k.areas, now);
            return;
        }
        const auto f = static_cast<std::uint8_t>(op);
        const bool access = !(op & 0x0100);  // a = 0: the access bank
        switch (op >> 8) {
            case 0x0E:
                w_ = f;
                return;  // MOVLW
            case 0x6E:
                if (f == kEecon2) unlock_ = w_ == 0x55 ? 1 : w_ == 0xAA && unlock_ == 1 ? 2 : 0;
                Sfr(f) = w_;
                return;  // MOVWF
            case 0x6A:
                Sfr(f) = 0;
                return;  // CLRF
            case 0x50:
                w_ = f == kEecon1 ? ReadEecon1(now) : Sfr(f);
                return;  // MOVF f,W
            case 0x2A:
                ++Sfr(f);
                return;  // INCF f,F
            default:
                break;
        }
        const int top = op >> 12;
        if ((top == 8 || top == 9) && access) {
            const auto bit = static_cast<std::uint8_t>(1 << ((op >> 9) & 7));
            if (top == 9) {
                Sfr(f) &= static_cast<std::uint8_t>(~bit);
                return;
            }
            Sfr(f) |= bit;
            if (f == kEecon1) Started(bit, now);
        }
        // NOP, the second word of GOTO and anything else: no effect here.
    }

    void Started(std::uint8_t bit, std::uint64_t now) {
        eecon1_ &= static_cast<std::uint8_t>(~(kRd | kWr));
        const bool data = !(eecon1_ & (kEepgd | kCfgs));
        const std::uint32_t a =
            ((static_cast<std::uint32_t>(eeadrh_) << 8) | eeadr_) % std::max<std::uint32_t>(p_.eepromBytes, 1);
        if (!data || !p_.eepromBytes) return;
        if (bit == kRd) eedata_ = DataProtected() ? 0 : data_[a];
        const bool unlocked = !p_.kind.eepromUnlock || unlock_ == 2;
        if (bit == kWr) unlock_ = 0;
        if (bit == kWr && unlocked && (eecon1_ & kWren) && now >= dataBusyUntil_) {
            dataBusyUntil_ = socket_->SocketFaults().chipNeverReady ? ~std::uint64_t{0} : now + p_.kind.dataWriteUs;
            if (!DataWriteProtected()) pendingData_ = {true, a, eedata_};
        }
    }

    // Completes a data write whose time has passed.
    void Finish(std::uint64_t now) {
        if (pendingData_.on && now >= dataBusyUntil_) {
            data_[pendingData_.addr] = pendingData_.value;
            pendingData_.on = false;
        }
    }

    const Pic18Part& p_;
    std::vector<std::uint8_t> array_, data_, latch_;
    std::array<std::uint8_t, kCfgBytes> config_{};
    std::array<std::uint8_t, kIdBytes> ids_{};
    SocketPins* socket_ = nullptr;
    bool damaged_ = false, inMode_ = false, entered_ = false;
    int lastPgc_ = 0;
    Phase phase_ = Phase::Command;
    int bits_ = 0, cmd_ = 0;
    std::uint32_t shift_ = 0;
    std::uint8_t out_ = 0;
    std::uint8_t w_ = 0, tblptrU_ = 0, tblptrH_ = 0, tblptrL_ = 0, tablat_ = 0, eecon1_ = 0, eedata_ = 0, eeadr_ = 0,
                 eeadrh_ = 0, scratch_ = 0;
    bool armed_ = false, holding_ = false, keyArmed_ = false, keyPending_ = false;
    int unlock_ = 0;  // steps of the EECON2 sequence seen
    std::uint8_t panelMode_ = 0;
    IcspKeyEntry entry_;
    std::uint64_t holdFrom_ = 0, busyUntil_ = 0, dataBusyUntil_ = 0;
    std::uint32_t writeFrom_ = 0;
    std::uint8_t cfgByte_ = 0xFF, keyHigh_ = 0, keyLow_ = 0;
    std::uint32_t otpAt_ = ~0u;
    std::uint16_t otpWord_ = 0xFFFF;
    int otpPulsesHad_ = 0;
    struct {
        bool on = false;
        std::uint32_t addr = 0;
        std::uint8_t value = 0;
    } pendingData_;
};

struct Registrar {
    Registrar() {
        for (const Pic18Part& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<Pic18Flash>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
