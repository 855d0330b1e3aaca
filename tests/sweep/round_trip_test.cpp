// The round trip: for each device with a chip model, on each model that runs
// it, erase, blank check, program, verify, read back into a cleared buffer,
// and compare both the buffer and the chip's own array with what was
// programmed; cells outside the range stay as they were. Each row also runs
// with a range that starts and ends inside a page, with a buffer start above
// 0 and (for byte-wide devices) with the even and the odd half of a split
// buffer. A stuck bit must fail the verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "engine/op_state.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

struct TripRow {
    const char* device;
    int model;
    std::uint32_t span;         // device cells walked from the first one (0: the whole device)
    std::int16_t package = 0;   // catalogue package row of the entry (0: the first entry of the name)
    std::uint32_t first = 0;    // device cell the walk starts at (ranges above 16 MB, die boundaries)
    int algo = -1;              // the entry of the name under this algorithm offered on the model (-1: any)
    std::uint8_t blank = 0xFF;  // what a fresh part without an erase holds
    // The record walks its blocks from the range start to their ends, so
    // only a range that ends where they do keeps the cells outside it.
    bool wholeBlocksOnly = false;
    // Settings the row's part needs before its first operation (a part
    // without known factory values takes its fuses from them).
    void (*prepare)() = nullptr;
    // A word-wide part read in byte mode: its model places a stuck bit in
    // the even byte of the word it names.
    bool byteModeWords = false;
    // The part has a security bit: once set, it no longer reads back.
    bool secures = false;
    // The adapter keeps the boot block locked: the erase refuses that block
    // ("Block Erase Error!", -1), and the trip runs on a fresh part.
    bool bootBlockLocked = false;
    // The record keeps each cell at the buffer position of its own address,
    // whatever the buffer start and split (the loader families).
    bool chipAddressed = false;
    // The cells of a fresh part without an erase that do not hold the
    // blank value.
    void (*fresh)(std::vector<std::uint8_t>& chip) = nullptr;
};

const DeviceEntry* RowDevice(const TripRow& row) {
    // The entry for the row's programmer model where the name has several.
    for (const auto& e : DeviceList)
        if (e.Name == row.device && (row.package == 0 || e.PinStyle == row.package) &&
            (e.Models & ModelBit(row.model)) && IsDevSupportedOn(e, row.model))
            return &e;
    for (const auto& e : DeviceList)
        if (e.Name == row.device && (row.package == 0 || e.PinStyle == row.package) &&
            (row.algo < 0 || (static_cast<int>(e.Algo) == row.algo && (e.Models & ModelBit(row.model)))))
            return &e;
    return nullptr;
}

// Record 380's stand-ins have no factory fuses: the ATtiny26 kind's, and no
// lock bits (a lock setting of 0 would be compared as chosen).
void Fuses380() {
    svAvrFuse28728.Set(0xF7E1);
    svAvrLockBits.Set(0xFF);
}

// The record programs the second option byte (1FF1h) from the buffer after
// every Program: kept blank, it leaves the part's options as they are.
// The mask-option byte of record 146's part is erased to 00h.
void MaskOptionBlank146(std::vector<std::uint8_t>& chip) { chip[0x0FFF] = 0x00; }

void Option2Blank136() {
    SetBufPage(0);
    Buffer8[0x1FF1] = 0x00;
}

// One row a device family with a chip model and a programmer model that runs it.
constexpr TripRow kRows[] = {
    {"AT27C256R", 0, 0},
    {"AT27C256R", 4, 0},
    {"AT27C256R", 8, 0},
    // OE# shared with VPP, erased electrically first (the parallel-port erase
    // pulses are too short for this part).
    {"W27C512", 4, 0x2000},
    {"W27C512", 8, 0x2000},
    {"W27C512", 5, 0x2000},  // the supply set inside each pulse
    {"M27C1024", 0, 0x2000},
    // Word-wide EPROMs on the register logic of the USB models without the
    // bus engine: CE# pulses with A17 on the former PGM# pin, VPP on BYTE#/VPP.
    {"M27C4096", 5, 0x2000},
    {"M27C160", 4, 0x2000},
    // The PLCC44 schemes and the second 42-pin configuration.
    {"AT27C1024(PLCC44)", 4, 0x2000},
    {"M27C4096(PLCC44)", 5, 0x2000},
    {"EPROM16-DIP42-98", 4, 0x2000},
    {"M27C160(SO44)", 5, 0x2000},
    {"EPROM16-TSOP48-309", 6, 0x2000, 0, 0x1FE000},
    {"AT27C1024(PLCC44)", 8, 0x2000},
    {"M27C4096(PLCC44)", 8, 0x2000},
    {"EPROM16-DIP42-98", 8, 0x2000},
    {"M27C160(SO44)", 8, 0x2000},
    // Page-write EEPROM and flash through pin groups on those models.
    {"AT28C256", 4, 0},
    {"W29C020", 5, 0x800},
    {"W25Q128FV", 8, 0x40000},
    {"W25Q64FV-IQ (Quad)", 8, 0x20000},
    {"W25Q256JV-IQ/JQ", 8, 0x20000},
    {"W25Q64FV", 4, 0x4000},
    // A small part: its chip erase must end within the algorithm's limit.
    {"W25Q80DV", 8, 0x4000},
    {"MX29LV160BTC", 8, 0x20000},
    // JEDEC NOR flash through the write buffer (byte-wide, both packages)
    // and with sector lockdown (word-wide).
    {"S29GL032A(x8)", 8, 0x20000},
    {"S29GL064A(x8)", 8, 0x20000, 0, 0x7E0000},
    {"AT49BV160", 8, 0x20000},
    {"S29GL064N", 8, 0x20000},
    // The same part on the register logic of the USB models without the bus
    // engine, and its kind with the secured silicon sector after the array.
    {"S29GL064N", 4, 0x20000},
    {"S29GL064N", 6, 0x20000},
    {"S29GL064S", 5, 0x10080, 0, 0x3F0000},
    // Packages of several dies: a walk across the boundary of the two dies.
    {"S71PL129J", 5, 0x20000, 0, 0x3F0000},
    {"S71GL064N", 6, 0x10000},
    // Byte-wide JEDEC flash on the bus engine in DIP32, TSOP40 and TSOP48.
    {"Am29F040B", 8, 0x8000},
    {"Am29F040B", 0, 0x11000},  // the latch bus of the parallel-port models
    {"Am29LV017D", 8, 0x8000},
    {"Am29LV065D", 8, 0x8000, 0, 0x7F0000},
    {"W29EE011", 8, 0x8000},  // its identifiers after the six-cycle entry
    // 3 V many-time-programmable flash: WE# strobes, erased with A9 at 12 V.
    {"SST37VF010", 8, 0},
    {"SST37VF040", 8, 0x8000, 0, 0x70000},
    // Boot-block flash on the bus engine.
    {"SST39SF040", 8, 0x8000},
    {"SST39SF020A", 9, 0x8000, 0, 0x38000},  // the second bus-engine model, to the top
    {"AT49F002T", 8, 0x10000, 0, 0x30000},  // up to the boot block at the top
    {"W39L040", 8, 0x8000},
    {"FLASH8-BP040", 8, 0x8000},  // the stand-in with the end-block protection
    {"AT49F1025", 8, 0},
    {"FLASH16-BB41-J44", 8, 0},  // the 44-pin PLCC map
    {"FLASH16-BB41-T40", 8, 0},                // the 40-pin map
    {"FLASH16-BB41-S44", 9, 0x8000, 0, 0x38000},  // "44 pins, other kinds", to the top
    {"AT49BV6416", 8, 0x20000},
    // Word-wide JEDEC flash on the parallel-port latch bus: the ACC-pin
    // family, the lockdown family and the buffered page family.
    {"MX29LV160BTC", 0, 0x20000, 0, 0, 46},
    {"MX29LV160BTC", 3, 0x8000, 0, 0, 46},
    {"M29F400BB", 0, 0x8000},
    {"AT49BV160", 0, 0x20000, 0, 0, 78},
    {"S29GL064N", 0, 0x20000, 0, 0, 396},
    // Boot-block and lockdown flash on the parallel-port models' latch bus.
    {"SST39SF040", 0, 0x8000},
    {"AT49F002T", 0, 0x10000, 0, 0x30000},
    {"SST28SF040A", 0, 0x4000},
    {"W39L040", 3, 0x8000, 0, 0x8000},
    {"AT49F1024", 0, 0},
    {"Am29F200BT", 0, 0x8000, 0, 0x10000},
    {"AT49BV6416T", 0, 0x20000},
    // On the eight-socket model: every socket read in turn after each word.
    {"AT49F1024", 3, 0x2000},
    {"AT49BV6416T", 3, 0x4000},
    // Block-programmed Intel-command flash on the latch bus, word by word and
    // as a stream per block in the factory mode, and the multiplexed-address
    // firmware-hub part (register 3 carries its latch sequence, not socket
    // selects, so it works one socket).
    {"28F640W30T", 0, 0x10000, 0, 0x3F0000, 349},
    {"28F320W30B(EFP)", 0, 0x10000, 0, 0, 349},
    {"28F640W30T", 3, 0x4000, 0, 0, 349},
    {"82802AB", 0, 0x8000, 0, 0x70000, 82},
    // Page-program flash through the write FIFO, in byte mode.
    {"MX29F1610AMC", 0, 0x8000, 0, 0x1F0000, 42},
    {"MX29L3211MC", 0, 0x8000, 0, 0, 73},
    {"MX29F1610AMC", 3, 0x2000, 0, 0, 42},
    {"AT49LL040", 0, 0x4000, 0, 0, 82},
    {"82802AB", 3, 0x8000, 0, 0x70000, 82},  // the eight-socket model
    {"AT49LL040", 3, 0x4000, 0, 0, 82},
    // Intel-command flash with write buffer and block locks on the bus engine.
    {"28F320J3", 8, 0x20000},
    {"28F640J3", 8, 0x20000, 0, 0x3E0000},
    {"28F320J5", 8, 0x20000},
    {"28F256J3", 8, 0x20000, 0, 0xFF0000},
    {"28F128J3", 8, 0x20000},
    // Intel-command flash in its factory modes (single words, 32-word buffers).
    {"28F320W30B", 8, 0x10000},
    {"28F640W30T", 8, 0x10000, 0, 0x3F0000},
    // The W30 word mode on the USB models.
    {"28F320W30B", 4, 0x10000},
    {"28F128W30T", 4, 0x10000, 0, 0x7F0000},
    {"28F320W30B", 5, 0x10000},
    {"28F640W30T", 6, 0x4000, 0, 0x3F6000},  // into the top parameter blocks
    {"28F128W30B", 7, 0x10000},
    {"28F128W30T", 8, 0x10000, 0, 0x7F0000},
    {"28F640P30B", 8, 0x20000},
    {"28F128P30T", 8, 0x20000, 0, 0x7E0000},
    {"28F256P30B", 8, 0x20000},
    {"28F256P30T", 8, 0x20000, 0, 0xFE0000},
    {"28F128K3", 8, 0x20000},
    // Firmware-hub flash in its parallel mode, both command sets and packages.
    {"SST49LF008A", 8, 0x8000},
    {"SST49LF008A-TSOP40", 8, 0x8000, 0, 0xF0000},
    {"SST49LF004A", 8, 0x8000},
    {"82802AB", 8, 0x8000},
    {"82802AB-TSOP40", 8, 0x8000, 0, 0x70000},
    {"AT49LL040", 8, 0, 0, 0x6C000},  // the small blocks at the top
    // The same in its multiplexed mode through the hub image of models 5 to 7.
    {"SST49LF008A", 5, 0x8000},
    {"SST49LF008A-TSOP40", 7, 0x8000, 0, 0xF0000},
    {"SST49LF004A", 6, 0x8000},
    {"82802AB", 6, 0x8000},
    {"82802AB-TSOP40", 7, 0x8000, 0, 0x70000},
    // Intel-command boot-block flash.
    {"28F160C3B", 8, 0x20000},
    {"28F160C3T", 8, 0x20000, 0, 0xE0000},
    {"28F320C3B", 8, 0x10000},
    {"28F160F3B", 8, 0x10000},
    {"FLASH16-NVPROT-B", 8, 0x10000},  // the stand-in with non-volatile block protection
    {"28F800B5-B", 8, 0x10000},
    {"28F800B5-T", 8, 0x10000, 0, 0x70000},
    {"28F008B3-B", 8, 0x20000},
    {"28F008B3-T", 8, 0x20000, 0, 0xE0000},
    {"28F400B3-B", 8, 0x10000},
    {"28F400B3-T", 8, 0x10000, 0, 0x30000},
    {"28F320C3T", 8, 0x10000, 0, 0x1F0000},
    // The 135-block boot flash with a status register on the latch bus, by
    // words and by pages.
    {"28F640C3B", 0, 0x10000},
    {"LH28F640BF", 0, 0x1000, 0, 0x3F8000},
    // 12 V byte-wide flash, pulse-programmed or with block erase.
    {"28F010", 8, 0x2000},
    {"28F512", 8, 0x2000},
    {"28F001BX-B", 8, 0x2000},
    {"28F001BX-T", 8, 0x2000, 0, 0x1E000},
    {"FLASH8-12V-SUB4", 8, 0x2000},
    // Byte-wide Intel-command flash with 12 V on VPP.
    {"E28F016SA", 8, 0x20000},
    {"DD28F032SA", 8, 0x20000, 0, 0x1F0000},  // across the second die's start
    {"DD28F032SA", 8, 0x8000, 0, 0x208000},   // inside the second die from the first address
    {"E28F008SA", 8, 0x20000},
    {"PA28F008SA", 8, 0x20000, 0, 0xE0000},
    // Two-wire and pin-level serial EEPROMs (the 16-bit Microwire parts hold
    // fewer cells than the stuck-bit case needs: their family tests cover them).
    {"BR24C04", 8, 0},
    {"CAT24C256", 4, 0x2000},
    // 25-series serial flash on the bit-banged serial registers.
    {"MX25L8005", 4, 0x4000},
    {"MX25L3233F", 4, 0x4000},
    {"MX25L4005", 0, 0x4000},
    {"AT26F004", 0, 0x4000},
    // S25HS quad flash and S26HS in SPI mode.
    {"S25HS256T", 8, 0x20000},
    {"S25HS256T", 4, 0x2000},
    {"S25HL512T(QPI)", 8, 0x10000},
    {"S26HL256TxxBxx01x(SPI)", 8, 0x10000},
    // S25FL A/D/P and K generations.
    {"S25FL001D", 4, 0},
    {"S25FL064P", 8, 0x10000},
    {"S25FL116K", 4, 0x4000},
    {"S25FL064K(Quad_IO)", 8, 0x10000},
    // ==== S25FL-S serial flash ====
    {"S25FL512S", 8, 0x20000},
    {"S25FL128S", 8, 0x10000},
    {"S25FL256S(Quad_IO)", 8, 0x10000},
    {"S25FL512S", 8, 0x20000, 0, 0x2FF0000},  // across the third bank boundary
    {"S25FL256L(Quad_IO)", 8, 0x20000, 0, 0xFF8000},
    // ==== S25FL-L serial flash ====
    {"S25FL128L", 8, 0x10000},
    {"S25FL256L(Quad_IO)", 8, 0x10000},
    {"S25FL064L", 4, 0x4000},
    // Small 25-series flash with one or two status registers.
    {"M25P80", 8, 0x20000},
    {"M25P80", 4, 0x4000},
    {"Pm25LV040", 8, 0x20000},
    {"A25L016", 8, 0x20000},
    {"A25LQ080", 8, 0x20000},
    {"AT25FS010", 8, 0x8000},
    {"SST25WF080B", 8, 0x8000},
    {"SST25VF020B", 8, 0x2000},
    {"SST25VF020B", 4, 0x2000},
    {"SST26VF040A", 8, 0x20000},
    {"SST26VF040A(QUAD I/O)", 8, 0x20000},
    // N25Q and MT25Q, single and stacked dies.
    {"N25Q128Ax3E", 8, 0x20000},
    {"N25Q064Ax3E(Quad_IO)", 8, 0x20000},
    {"N25Q032Ax3E", 4, 0x4000},
    {"N25Q00AAx3G", 8, 0x20000},
    // The byte- and word-wide EPROMs on the eight-socket model.
    {"AT27C256R", 3, 0},
    {"M27C1024", 3, 0x2000},
    // MX25 serial flash
    {"MX25L5121E", 8, 0},
    {"MX25L6433F", 8, 0x20000},
    {"MX25L6433F", 4, 0x4000},
    {"MX25L12835F (QPI)", 8, 0x20000},
    {"MX25U25645G", 8, 0x20000},
    {"MX25L25735F", 8, 0x20000},
    {"MX25L51245G (QPI)", 8, 0x20000},
    {"MX25V20066 (Dual I/O)", 8, 0x10000},
    {"MX77L6450F (Quad I/O)", 8, 0x20000},
    // GD25 serial flash
    {"GD25D05B", 8, 0},
    {"GD25Q16E", 8, 0x20000},
    {"GD25Q64C", 4, 0x4000},
    {"GD25B64C (Quad)", 8, 0x20000},
    {"GD25B256D", 8, 0x20000},
    {"GD25LB256E", 8, 0x20000},
    {"MX25L6473F", 8, 0x20000},
    // IS25 serial flash
    {"IS25LP032", 8, 0x20000},
    {"IS25LP032(QPI)", 8, 0x20000},
    {"IS25LQ040B", 4, 0x4000},
    {"IS25WP032D", 8, 0x20000},
    {"IS25LP128F (QPI)", 8, 0x20000},
    {"IS25WP256D", 8, 0x20000},
    // Octal MX25
    {"MX25UW6345G (Octa I/O / DTR)", 8, 0x20000},
    {"MX25LM51245G (Octa I/O / STR)", 8, 0x20000},
    {"MX25UM25345G (SPI)", 8, 0x10000},
    // ==== S28HS octal flash ====
    {"S28HS256T (Octal I/O / DDR)", 8, 0x20000},
    {"S28HL512T (Octal I/O / SDR)", 8, 0x20000},
    {"S28HS01GT (SPI)", 8, 0x10000},
    {"S28HS256T (Octal I/O / DDR)", 8, 0x20000, 0, 0xFF0000},  // across 16 MB
    {"S28HL256T (SPI)", 8, 0x10000, 0, 0x1FF0000},
    // JTAG configuration PROMs: fixed waits, status polling.
    {"XC18V01", 0, 0x2000},
    {"XC18V04", 8, 0x2000},
    {"XCF01S", 8, 0x2000},
    {"XCF32P", 8, 0x2000},
    {"XCF08P", 0, 0x2000},
    {"AT45DB041B", 0, 0x4200},
    {"AT45DB161D", 0, 0x4200},
    // 25L-type quad flash.
    {"MX25L25635E(Quad_I/O)", 8, 0x10000},
    {"MX25L25735E(Quad_I/O)", 8, 0x10000},
    {"MX25L51245G(Quad_I/O)", 8, 0x10000},
    // SST26VF and SST26WF, locked at power-up.
    {"SST26VF016B", 8, 0x20000},
    {"SST26VF032B(Quad_IO)", 8, 0x20000},
    {"SST26WF080B", 4, 0x4000},
    // AT25DF and AT26DF, sectors protected at power-up.
    {"AT25DF041A", 8, 0x20000},
    {"AT25DF161", 4, 0x4000},
    {"AT26DF081", 8, 0x20000},
    // EN25 and XM25 with OTP sectors.
    {"EN25Q16", 8, 0x20000},
    {"EN25QH256", 8, 0x20000},
    {"EN25QH256 (QPI)", 8, 0x20000},
    {"XM25QH128A", 4, 0x4000},
    {"EN25Q80B", 4, 0x4000},
    {"EN25Q80B (Dual I/O)", 8, 0x20000},
    {"EN25QX128A(2V) (QPI)", 8, 0x20000},
    {"EN25QX256A(2SC)", 8, 0x20000},
    {"AT24C16A", 0, 0},
    {"AT93C66(x8)", 8, 0},
    // 1-Wire EEPROMs (the smaller parts' register pages hold protection bytes:
    // their family test covers them).
    {"DS2433", 8, 0},
    {"DS28EC20", 5, 0x400},
    // Serial configuration PROMs, clocked and pulsed.
    {"XC1765E", 8, 0},
    {"37LV65", 8, 0},
    // SPI EEPROM and FRAM: one-byte parts with address bit 8 in the
    // instruction, two- and three-byte parts, FRAM without write time.
    {"CAT25040", 8, 0},
    {"CAT25C256", 4, 0x2000},
    {"M95040-W", 4, 0},
    {"M95M02-DR", 8, 0x10000},
    {"MB85RS4MT", 8, 0x20000},
    {"X25160", 8, 0},
    // AT17-type configuration PROMs: one die with two and three address
    // bytes, and the two-die part (its die boundary is in the family test: a
    // whole 256 KB walk takes some 40 s).
    {"AT17C65", 8, 0},
    {"AT17LV512", 8, 0x4000},
    {"AT17C002", 8, 0x4000},
    {"AT17F040", 8, 0x4000},
    // ==== Serial and two-wire configuration PROMs ====
    // The same parts on the parallel-port models' engines, and the AT17
    // parts in PLCC on the USB models.
    {"XC1765E", 0, 0},
    {"37LV65", 0, 0},
    {"AT17C65", 0, 0x2000},
    {"AT17LV512", 0, 0x4000},
    {"AT17C002", 0, 0x4000},
    {"AT17F040", 0, 0x4000},
    {"AT17LV010(PLCC20)", 8, 0x4000},
    {"AT17LV002(PLCC44)", 8, 0x4000},
    {"EPC1", 0, 0x4000},  // the old die, pin by pin
    {"EPC1", 8, 0x4000},  // the same, queued
    // ==== USB DataFlash ====
    {"AT45DB161D", 4, 0x4200, 980},
    {"AT45DB321D", 8, 0x4200, 980},
    {"AT45DB041E", 4, 0x4200, 980},
    {"AT45DB642D", 8, 0x8400},
    {"AT45DB641E", 8, 0x4200},
    // ==== Password-protected secure serial memories ====
    // The X76F640 across its two arrays; the X76F041 with its erase. The
    // 112-byte X76F100 holds fewer cells than the stuck-bit case needs: its
    // family test covers it.
    {"X76F640", 4, 0},
    {"X76F041", 0, 0},
    {"X76F041", 8, 0},
    // The AT25-type record's EEPROM, with address bit 8 in the instruction.
    {"AT25040", 8, 0},
    {"SST26VF016", 4, 0x20000},
    {"SST26VF016", 5, 0x20000},
    {"SST26VF016", 8, 0x20000},
    // The M45PE, erased block by block.
    {"M45PE80", 8, 0x20000},
    {"M45PE80", 4, 0x4000},
    // ==== Multiplexed-bus EEPROMs and nonvolatile SRAMs ====
    // Page writes behind software data protection on both bus kinds; the
    // SRAMs byte- and word-wide, the TimeKeeper parts below their clock
    // registers (which count by themselves).
    {"X88C64", 0, 0},
    {"X88C64(ALE)", 5, 0},
    {"M48T08", 0, 0x1FF8},
    {"M48T02", 5, 0x7F8},
    {"DS1245Y", 0, 0x4000},
    {"DS1250Y", 5, 0x4000},
    {"DS1258Y", 0, 0x2000},
    {"DS1258Y", 5, 0x2000},
    // Bipolar fuse PROMs on the pin-map bus (blank 0), FRAM and zero-power
    // RAMs driven as static RAMs on the USB models.
    {"82S191", 4, 0, 0, 0, 586, 0x00},
    {"82S147", 8, 0, 0, 0, 586, 0x00},
    {"HM-7648", 4, 0, 0, 0, 585},  // blank all ones
    // The USB TBP28L22 record on a part that reads 1 when fresh.
    {"PROM256X8-BLANK1", 4, 0},
    {"PROM256X8-BLANK1", 5, 0},
    {"PROM256X8-BLANK1", 6, 0},
    {"PROM256X8-BLANK1", 8, 0},
    {"WS57C43", 4, 0, 629, 0, 589},  // CMOS one-time PROMs in the bipolar pinouts (blank FFh)
    {"WS57C49", 8, 0, 631, 0, 589},
    {"CY7C276", 0, 0x1000, 311, 0, 301, 0x00},  // 16-bit CMOS PROM with its configuration word
    {"CY7C276", 8, 0x1000, 311, 0, 301, 0x00},
    {"FM1608B", 4, 0x2000, 12, 0, 576, 0x00},
    {"FM1808", 8, 0x2000, 508, 0, 576, 0x00},
    {"M48Z08", 4, 0, 640, 0, 584, 0x00},
    {"NM93C86A", 8, 0, 584, 0, 591},
    {"NM93C86A", 4, 0, 1, 0, 591},
    {"CY14B256LA", 4, 0, 0, 0, 593},  // software-store nvSRAM: program stores, read recalls
    {"CY14B256LA", 9, 0x2000, 0, 0x5000, 593},
    // Two-wire EEPROMs bit-banged on the USB models.
    {"24LC04", 4, 0, 0, 0, 594},
    {"24LC16B", 8, 0, 0, 0, 11},
    {"34AA04", 9, 0, 0, 0, 11},
    {"24LC1025", 9, 0x1000, 0, 0xF800, 11},
    // Ranges that start inside a page and a bank of the upper address lines.
    {"X88C64", 5, 0x180, 0, 0x1E05},
    {"DS1250Y", 0, 0x800, 0, 0x6F0F3},
    {"DS1258Y", 5, 0x400, 0, 0x1A3C1},
    // ==== JEDEC NOR flash of the USB models ====
    {"Am29F040B", 4, 0x4000},
    {"Am29F010B", 6, 0x4000},
    {"Am29F040", 5, 0x4000},
    // Word-wide JEDEC flash on the USB register logic (a 5 V part on model 7).
    {"MX29LV160BTC", 6, 0x20000},
    {"M29F400BB", 7, 0x8000},
    // Byte-wide write-buffer flash there, in both packages.
    {"S29GL032A(x8)", 6, 0x20000},
    {"S29GL064A(x8)", 5, 0x20000, 0, 0x7E0000},
    // The page-buffer part with protection bits, through the high-address
    // latch and across A22.
    {"S29GL128P", 7, 0x20000, 0, 0x3F0000},
    // The buffered command-set part on the register logic without the bus engine.
    {"TE28F320J3C", 4, 0x20000},
    // With its protection register, flash step only; the second row's chunks
    // end a 64 KB stretch, where the status read after each chunk runs on.
    {"TE28F320J3A", 4, 0x20000},
    {"TE28F320J3A", 4, 0x100, 0, 0xFD00},
    // The same row on the bus engine, which takes the TSOP56 through its
    // adapter's map: across the first 64K-word boundary, the chunks below
    // it, and the top block (the highest address lines); the other USB
    // models of the row through their top block.
    {"TE28F320J3A", 8, 0x20000},
    {"TE28F320J3A", 9, 0x100, 0, 0xFD00},
    {"TE28F320J3A", 8, 0x100, 0, 0x1FFF00},
    {"TE28F320J3A", 5, 0x100, 0, 0x1FFF00},
    {"TE28F320J3A", 6, 0x100, 0, 0x1FFF00},
    {"TE28F320J3A", 7, 0x100, 0, 0x1FFF00},
    // The two-bank part across its bank boundary.
    {"2xLH28F640BF", 5, 0x8000, 0, 0x3FC000},
    {"2xLH28F640BF", 6, 0x4000, 0, 0x7F0000},
    // The 72-pin word-wide part across its parameter blocks.
    {"FLASH-8M-72PIN", 5, 0x2000, 0, 0x7000},
    // Boot-block and word-wide flash on the register logic of the USB models.
    {"SST39SF010A", 4, 0x8000},
    {"SST39SF020A", 5, 0x8000, 0, 0x30000},
    {"SST39SF040", 6, 0x8000},
    {"SST39SF040", 7, 0x8000, 0, 0x70000},
    {"SST28SF040A", 4, 0x4000},
    {"AT49F002T", 4, 0x10000, 0, 0x30000},
    {"W39L040", 5, 0x8000},
    {"AT49BV008A", 8, 0x8000, 0, 0xF0000},  // the 40-pin TSOP
    {"FLASH8-BB40-T48", 9, 0x8000, 0, 0xF0000},  // the 48-pin map
    {"FLASH8-BB40-S2", 8, 0x4000},              // the AAAh/555h unlock
    {"FLASH8-BB40-T40", 8, 0x8000, 0, 0xF0000},  // the "other" 40-pin map
    {"FLASH8-BB40-S44", 9, 0x8000, 0, 0xF0000},  // the 44-pin map
    {"AT49F1025", 5, 0},
    {"AT49BV6416T", 5, 0x20000, 0, 0x3E0000},
    {"SST38VF6401", 4, 0x20000},
    // ==== JEDEC flash on the bus-register frame of the parallel-port models ====
    {"Am29F040B(SP)", 0, 0x11000},
    {"Am29F010B(SP)", 0, 0x4000},
    {"Am29F010B(BUS)", 0, 0x4000},
    {"Am29F040B(BUS)", 0, 0x11000},
    {"Am29F400BB(BUS)", 0, 0x800},
    {"S29JL032H(BUS)", 0, 0x800},
    // The programmer bus's paged-EPROM and page-write configurations: the
    // paged parts across their 16 KB pages, the erasable part, the 16-bit
    // page-write flash.
    {"27513(BUS)", 0, 0},
    {"27513(BUS)", 3, 0x4080},
    {"W27C512(BUS)", 3, 0x1000},
    {"27011(BUS)", 0, 0x8800},
    {"27011(BUS)", 3, 0x4080},  // every gang socket read after each pulse
    {"W27C512(BUS)", 0, 0x2000},
    {"MX29F1615(BUS)", 0, 0x1000},
    {"SST49LF002A(BUS)", 0, 0x2000},  // the latched-address set
    //
    //
    // ==== MX29F16 family and the MX29F1615 on the pin drivers ====
    {"MX29F1615", 5, 0x1000},
    {"MX29F1610AMC", 4, 0x1000, 0, 0x7FF00},
    {"MX29L8100TC", 8, 0x1000},
    {"MX29L3211TC", 6, 0x1000},  // the TSOP48 with OE# on pin 27
    {"MX29F1610BTC", 7, 0x1000},
    {"MX29F1610ATC", 5, 0x1000},  // the other 48-pin map: CE2 on 25, pin 1 floated, 48 held high
    {"PAGEFLASH42-TSOP40", 4, 0x1000},  // byte-wide, eight data lines
    //
    // ==== NAND flash ====
    // The MX30LF parts (bad-block skip, reservoir and physical read over
    // factory-bad blocks; the chip keeps only written pages) have their family test,
    // as have the small-page parts of the parallel-port models (gang sockets,
    // the block-0 list and map) and the serial NAND parts (MX35LF1G24AD,
    // MT29F1G01AAADD: every policy over factory-bad blocks at the range's start
    // and end and in runs).
    //
    // ==== 8051-family microcontrollers ====
    {"87C51", 0, 0},
    {"87C51", 4, 0},
    {"AT89C51", 0, 0},
    {"AT89C51", 4, 0},
    {"AT89C51", 8, 0},
    // Flash parts with mode codes or command bytes: erase by zero fill and
    // blank-check retries (the models need several erase pulses).
    {"P89C51RB2", 0, 0x800},
    {"P89C51RB2", 4, 0x800},
    {"P89C51RD2", 4, 0x800, 56},
    {"P89C51", 0, 0},
    {"P89C51", 4, 0},
    {"P89C52", 8, 0x800, 56},
    {"SST89C54", 0, 0x800},
    {"SST89C54", 4, 0x800},
    {"SST89C58", 4, 0x800, 56},
    {"P51XAG49", 0, 0x800},
    {"P51XAG49", 4, 0x800},
    {"IS89C51", 0, 0},
    {"IS89C51", 4, 0},
    // Page-latch flash 8051 with HSB and XAF: the parallel-port and the USB
    // records of 388, 128, and 375 in DIP40 and on the PLCC44 adapter.
    {"T89C51RC2", 0, 0x800},
    {"AT89C51RC2", 4, 0x800},
    {"AT89C51RC2", 0, 0x800, 56},
    {"T89C51RD2", 0, 0x800},
    {"T89C51RD2", 4, 0x800},
    {"T89C51CC01", 0, 0x800},
    {"T89C51CC01", 4, 0x800},
    {"AT89C51ED2", 0, 0x800},
    {"AT89C51ED2", 4, 0x200, 0, 0x1F80},  // from inside a 256-byte block
    {"AT89C51RD2", 4, 0x800, 56},
    {"IS89C52", 8, 0x800, 56},
    // Block commands: the main block after 55h (and for the block-by-block
    // record the second block after A5h, from the buffer past the range).
    {"P89V51RD2BN", 0, 0x800},
    {"P89V51RD2BN", 4, 0x800},
    {"SST89E516RD2", 8, 0x800, 56},
    {"SST89E564RD", 0, 0x800, 56},
    {"SST89E564RD", 1, 0x800, 21},
    {"SST89E564RD", 0, 0x200, 56, 0x1F80},  // from inside a 256-byte block
    // The target byte on A8..A15 (status, boot vector) beside the code.
    {"P89V664", 0, 0x800},
    {"P89V664", 4, 0x800},
    // The stand-in of the 12x-first option form.
    {"FLASH51-V66X-12X", 0, 0x800},
    {"FLASH51-V66X-12X", 4, 0x800},
    // Block 0 is walked from the range start to 7FFFh whatever the range's
    // end, so the range starts at 0 and the buffer past it stays blank.
    {"SST89E58RC", 0, 0x800, 0, 0, -1, 0xFF, true},
    {"SST89E58RC", 4, 0x800, 0, 0, -1, 0xFF, true},
    {"SST89E58RC", 4, 0x6080, 0, 0x1F80, -1, 0xFF, true},  // inside a 256-byte block to 7FFFh
    {"AT89C2051", 0, 0},
    {"AT89C2051", 4, 0},
    {"AT89C2051", 8, 0},
    {"AT89C4051", 4, 0},
    {"EPROM8051-32K", 0, 0},
    {"EPROM8051-32K", 4, 0},
    {"EPROM8051-32K", 8, 0},
    {"EPROM8051-8K-P3", 0, 0, 21},
    {"EPROM8051-8K-P3", 4, 0, 21},
    {"EPROM8051-8K-P3", 8, 0, 56},
    {"EPROM8051-8K-P3B", 0, 0},
    {"EPROM8051-8K-P3B", 4, 0},
    // Through the register logic of the parallel-port models: a latched
    // address, and the chip's own address counter.
    {"87C751", 0, 0},
    {"87C752", 1, 0},
    {"GMS97C2051", 0, 0},
    {"GMS97C2051", 3, 0},
    {"GMS97C2051", 4, 0},  // driven pin by pin on the USB models
    {"GMS97C1051", 8, 0x200, 0, 0x155},
    // Command port, lock-bit check, the 87C51XA pins.
    {"TS87C51RB2", 0, 0},
    {"TS87C51RB2", 4, 0},
    {"TS87C51RB2(PLCC44)", 8, 0x2000},
    {"TS87C51RD2", 4, 0x2000},
    {"P87C52", 0, 0},
    {"P87C52", 4, 0},
    {"P87C58(PLCC44)", 8, 0x2000},
    {"P87C51RD2", 4, 0x2000},
    {"P51XAG37", 0, 0x2000},
    {"P51XAG37", 4, 0x2000},
    // 87LPC76x in their serial programming mode, one-time cells.
    {"87LPC764", 0, 0},
    {"87LPC764", 4, 0},
    {"87LPC764", 3, 0x400},  // the eight-socket record, socket 0
    // The eight-socket records, one part each.
    {"87C51", 3, 0},
    {"P87C51X2", 3, 0},
    {"8751BH", 3, 0},
    {"AT89S51", 3, 0},
    {"AT89C51", 3, 0},
    {"AT89C2051", 3, 0},
    {"SM8954A", 3, 0x1000},
    {"P89C52", 3, 0},
    {"P89C51RD2", 3, 0x4000},
    {"99C52", 3, 0},
    {"99C52(CLK)", 3, 0x1000},
    {"99C58", 3, 0},
    {"99C58(SEC)", 3, 0x4000},
    {"AT89C55", 3, 0x1000, 0, 0x3800},  // across A14; an alias would change 0000h..07FFh
    // The 8748 kind (erased cells 00h), the W78E kinds, the W78E378 with its
    // multiplexed bus, the OTP parts with a latched high byte and the
    // command-written flash.
    {"8748H", 0, 0, 0, 0, -1, 0x00},
    {"8749H", 4, 0, 0, 0, -1, 0x00},
    {"8748", 8, 0, 0, 0, -1, 0x00},
    {"EPROM48-4K", 0, 0, 0, 0, -1, 0x00},
    {"EPROM48-4K", 4, 0, 0, 0, -1, 0x00},
    {"W78E52B", 0, 0, 21},
    {"W78E52B", 4, 0, 21},
    {"W78E52BP", 0, 0},
    {"W78E52BP", 4, 0},
    {"MPC89E51", 0, 0, 21},
    {"MPC89E51", 4, 0, 21},
    {"MPC89E52", 8, 0, 21},
    {"MPC89E58", 4, 0x2000, 56},
    {"W78E58B", 8, 0x2000},
    {"W78E-RST-8K", 0, 0},
    {"W78E-RST-8K", 4, 0},
    {"W78E-RST-16K", 8, 0},
    {"W78E378", 0, 0x2000},
    {"W78E378", 4, 0x2000},
    {"OTP51-LATCH-PLCC44", 0, 0x2000},
    {"OTP51-LATCH-PLCC44", 4, 0x2000},
    {"OTP51-LATCH-DIP40", 0, 0x2000},
    {"FLASH51-CMD", 0, 0x2000, 21},
    // The clocked-command part, the P87C51Mx2 across its 64 KB boundary, the
    // signature-selected voltage kinds, SM59xx and the strobe-line kinds.
    {"M6759", 0, 0x1000},
    {"M6759", 4, 0x1000},
    {"P87C51MC2", 0, 0x200, 0, 0xFF80},
    {"P87C51MC2", 4, 0x200, 0, 0xFF80},
    {"P87C51MB2", 8, 0x1000},
    {"FLASH51-SIGV-HV", 0, 0x1000},
    {"FLASH51-SIGV-HV-PLCC44", 4, 0x1000},
    {"FLASH51-SIGV-5V", 0, 0x1000},
    {"FLASH51-SIGV-5V", 4, 0x1000},
    {"SM5964", 0, 0x1000},
    {"SM5964", 4, 0x1000},
    {"SM59-LOCK1FF", 8, 0x1000},
    {"FLASH51-STROBE", 0, 0x1000},
    {"FLASH51-STROBE-PLCC44", 4, 0x1000},
    {"FLASH51-ALE", 0, 0x1000},
    {"FLASH51-ALE-PLCC44", 4, 0x1000},
    {"FLASH51-CMD", 4, 0x2000, 21},
    {"FLASH51-CMD-PLCC44", 0, 0x2000},
    {"FLASH51-CMD-PLCC44", 4, 0x2000},
    // AT89LP command parts: serial on the USB models, byte-wide on both kinds.
    {"AT89LP52", 4, 0},
    // The FCB/HSB serial part in its second bank, and across the boundary
    // of its two 64 KB banks (a read from inside bank 0 steps there from the
    // bank's start, about 16 s).
    {"AT89C51RE2", 4, 0x200, 0, 0x10000},
    {"AT89C51RE2", 4, 0x200, 0, 0xFF00},
    {"AT89LP51", 5, 0x800},
    {"AT89LP51RD2", 0, 0x2000, 21},
    {"AT89LP51RD2", 4, 0x2000, 21},
    {"AT89LP51RC2", 4, 0x2000, 56},
    {"AT89LP51ED2", 4, 0x2000, 21},
    // The 20-pin parts: 12 V on RST, the busy line, one page of user row.
    {"AT89LP2052", 0, 0},
    {"AT89LP4052", 4, 0},
    {"AT89LP4052", 8, 0},
    // The 24-pin EPROM 8051 whose mode is taken as its programming pin
    // rises, the address multiplexed on one port; the 28-pin flash part on
    // its multiplexed command bus.
    {"EPROM8051-24P-2K", 0, 0},
    {"EPROM8051-24P-2K", 4, 0},
    {"EPROM8051-24P-2K", 8, 0},
    {"FLASH51-MUX28", 0, 0x1000},
    {"FLASH51-MUX28", 1, 0x1000},
    {"FLASH51-MUX28", 4, 0x1000},
    {"FLASH51-MUX28", 5, 0x1000},
    // Single-socket parts: the 12 V AT89S5x, the watchdog flash, the 99C5x
    // parts and the MX10 kind. The EPROM whose code reads back complemented
    // (blank 00h as the program sees it) has its stuck bit in its family test.
    {"AT89S51", 0, 0},
    {"AT89S52", 4, 0},
    {"SM8954A", 0, 0x1000},
    {"SM8954A", 4, 0x1000},
    {"99C52", 0, 0},
    {"99C52", 4, 0},
    {"99C58", 0, 0x2000},
    {"99C58(SEC)", 4, 0x2000},
    {"MX10-FLASH8051-16K", 0, 0x2000},
    {"MX10-FLASH8051-16K", 4, 0x2000},
    // The AT89S8253 (code; its EEPROM is in the family test), the P89C5xX2
    // erase by status and blank check, the AT89Sx051 page counter, the
    // P89C669 code below its special area.
    {"AT89S8253", 0, 0x800, 21},
    {"AT89S8253", 4, 0x800, 21},
    {"AT89S8253", 8, 0x800, 56},
    {"AT89S8253", 4, 0x200, 21, 0x1F80},  // from inside a 256-byte block
    {"P89C51X2", 0, 0, 21},
    {"P89C51X2", 4, 0, 21},
    {"P89C52X2", 8, 0x800, 56},
    {"AT89S2051", 0, 0},
    {"AT89S2051", 4, 0},
    {"AT89S2051", 8, 0},
    {"AT89S4051", 4, 0},
    {"P89C669", 0, 0x800},
    {"P89C669", 4, 0x800},
    //
    //
    // ==== PIC microcontrollers, classic and mid-range ====
    // Program memory of the PIC16F88x kind; the configuration area and the
    // data EEPROM are in the family test.
    {"PIC16F886", 4, 0},
    {"PIC16F886", 0, 0x800},
    // The first flash generation: rows with chip erase, and single words
    // with the calibration word kept behind the program area.
    {"PIC16F877A", 4, 0x800},
    {"PIC12F675", 0, 0},
    {"PIC16F1827", 4, 0},
    {"PIC16F88", 4, 0x800},
    {"PIC16F722", 0, 0},
    {"PIC16F1933", 4, 0x800},
    {"PIC12F1822", 8, 0},
    // One word a write beside a data EEPROM, two words a write (a range
    // inside the pairs), and two configuration words with Chip Erase.
    {"PIC16F84A", 0, 0},
    {"PIC16F84A", 4, 0},
    {"PIC16F628", 8, 0},
    {"PIC16F77", 4, 0x800},
    {"PIC16F77", 0, 0x800},
    {"PIC16F87", 4, 0x800},
    {"PIC16F819", 0, 0},
    // Pulse-programmed OTP words (no erase: a fresh part each variant), and
    // the baseline flash PIC16F5x with its pointer starting at the
    // configuration word. The PIC12C5xx parts program and read their whole
    // array whatever the range, and the PIC12C67x never programs its last
    // word (the calibration): they go through their family test.
    {"PIC16C73B", 0, 0x800},
    {"PIC16C73B", 4, 0x800},
    {"PIC16C622A", 8, 0},
    {"PIC16C717", 4, 0},
    {"PIC16C770", 0, 0},
    {"PIC16C771", 4, 0x800},
    // Stand-in rows of the other configuration rules of the same algorithm.
    {"PIC111-S0", 0, 0},
    {"PIC111-S2", 4, 0},
    {"PIC111-S3", 8, 0},
    {"PIC111-S4", 4, 0},
    {"PIC16F54", 0, 0},
    // The PIC16C5x parallel mode, on the parallel port and a USB model.
    {"PIC16C56", 0, 0},
    {"PIC16C56", 4, 0},
    {"PIC16C57", 0, 0},  // 28 pins: MCLR on socket pin 38
    {"PIC16C57", 4, 0},
    {"PIC16F54", 8, 0},
    //
    // ==== PIC microcontrollers, third generation and dsPIC ====
    // The PIC16F1704 (14-bit cells, configuration and user IDs) and the
    // dsPIC30F (an unprogrammed fourth byte an instruction, EEPROM, unit ID)
    // go through their round trips in their family tests.
    // So do the dsPIC33F and PIC24FxxKA parts (the same fourth byte, the
    // PIC24FxxKA's data EEPROM, a range across a table page).
    // The 8-bit ICSP command set: a PIC16F18855 and a PIC16F15223; and a
    // PIC16F1704 of the 6-bit set, whose buffer start counts alike.
    {"PIC16F18855", 4, 0},
    {"PIC16F15223", 4, 0},
    {"PIC16F1704", 4, 0},
    //
    // PIC18 flash through table writes of whole write buffers: a K22 part
    // in its 28-pin DIP and a 64 KB K20 part in its 40-pin DIP.
    {"PIC18F25K22", 4, 0},
    {"PIC18F46K20", 8, 0x2000, 22},
    // The first-table PIC18F parts with data EEPROM (algorithm 421): a
    // 28-pin part, and a 40-pin USB part from inside its program memory.
    {"PIC18F2520", 4, 0},
    {"PIC18F4550", 0, 0x800},
    {"PIC18F4420", 8, 0x800},
    // The FXX2 parts (algorithm 350): 8-byte panel writes, the whole 28-pin
    // part on a USB model and the 40-pin one on the parallel port; and a
    // J10 part (451) entered by its key without VPP, short of the
    // configuration words that end its program memory.
    {"PIC18F252", 4, 0},
    {"PIC18F452", 0, 0x800},
    {"PIC18F24J10", 4, 0x1000},
    {"PIC18F44J10", 0, 0x800},
    // The 80-pin parts without data EEPROM (381) on their adapter.
    {"PIC18F8410", 4, 0},
    {"PIC18F8310", 0, 0x800},
    // PIC18C OTP words pulsed until they read back (parallel port) or with
    // fixed pulses (USB).
    {"PIC18C452", 0, 0x800},
    {"PIC18C242", 4, 0x800},
    //
    // ==== AVR microcontrollers ====
    // The USB record's ATmega328P in its DIP (fuse, lock and EEPROM areas
    // also go through their family test).
    {"ATmega328P", 4, 0x2000, 992},
    {"ATMEGA8", 4, 0},
    {"ATMEGA8", 0, 0x800},
    // AT91SAM7S flash through its fast programming interface (lock, NVM and
    // security bits in the family test), direct and queued.
    {"AT91SAM7S64", 0, 0x1000},
    {"AT91SAM7S64", 4, 0x1000},
    {"AT91SAM7S256", 8, 0x2000},
    // W78E052-kind flash 8051 entered by its reset sequence.
    {"W78E052D", 4, 0},
    {"W78E058D", 8, 0x2000},
    // The ATtiny, AT90 and AT90S parallel records: an ATtiny2313 and an
    // ATtiny26 (380), an ATtiny461 (455), an AT90CAN128 (456), an AT90S2313
    // and an AT90S8515 (117) and an AT90S4433 (125).
    {"ATTINY2313", 4, 0},
    {"ATTINY2313", 0, 0x400},
    {"ATTINY26-16PU", 8, 0x400},
    {"ATTINY461", 4, 0x800},
    {"AT90CAN128", 4, 0x2000},
    {"AT90PWM3B", 0, 0x800},
    {"AT90S2313", 4, 0},
    {"AT90S2313", 0, 0x400},
    {"AT90S8515", 8, 0x800},
    {"AT90S4433", 4, 0x800},
    // The same records on their other package maps: the AT90S8535 kind's
    // DIP40, the AT90S8515 in PLCC44, the AT90S4433 in TQFP32.
    {"AT90S8535", 4, 0x800},
    {"AT90S4434", 0, 0x400},
    {"AT90S8515-8JC", 8, 0x800},
    {"AT90S4433-8AC", 0, 0x800},
    // The stand-ins of the part groups and maps no named part is known to
    // use: 380's groups 2-5 and 455's groups 1 and 2 in 20 and 32 pins,
    // 117's 28-pin map and its 44-pin map with VCC beside RESET.
    {.device = "AVR380-20P-S2", .model = 4, .span = 0x400, .prepare = Fuses380},
    {.device = "AVR380-20P-S3", .model = 0, .span = 0x400, .prepare = Fuses380},
    {.device = "AVR380-32P-S4", .model = 8, .span = 0x400, .prepare = Fuses380},
    {.device = "AVR380-32P-S5", .model = 4, .span = 0x400, .prepare = Fuses380},
    {"AVR455-20P-S1", 4, 0x400},
    {.device = "AVR455-32P-S2", .model = 0, .span = 0x800, .prepare = [] { svArTiny2xFuse.Set(0xFFDF62); }},
    {"AVR117-28P", 4, 0x400},
    {"AVR117-44P-B", 0, 0x800},
    // The high-voltage serial parts: paged ATtiny2x in 8 and 14 pins, the
    // byte-wise ATtiny1x, the ATtiny13, and the AT90S 8-pin parts through
    // their low-voltage serial front.
    {"ATTINY85", 4, 0x400},
    {"ATTINY85", 0, 0x400},
    {"ATTINY84", 4, 0x400},
    {"ATTINY12", 4, 0x400},
    {"ATTINY15", 0, 0x400},
    {"AVR154-8P-C1", 8, 0x400},  // the clock variant's stand-in
    {"ATTINY13", 4, 0},
    {"ATTINY13", 0, 0x400},
    {"AT90S2343", 4, 0x400},
    {"AT90S2323", 0, 0x400},
    //
    //
    // ==== HCS08 and STM8 microcontrollers ====
    //
    //
    // ==== ST62 and PSD3xx ====
    // ST62: the 4 KB code area from 080h, below the test area at FA0h;
    // erased cells hold 00h. PSD3xx: the EPROM (the areas behind it have
    // their family test).
    {"ST62T20", 4, 0xF00, 0, 0x080, -1, 0x00},
    {"ST62T20", 0, 0xF00, 0, 0x080, -1, 0x00},
    // Zilog Z86E OTP parts (counter- and bus-addressed) and a Z8F over its
    // debug wire.
    {"Z86E04", 0, 0},
    {"Z86E04", 4, 0},
    {"Z86E44", 4, 0x800},
    {"Z86E40", 0, 0},
    {"Z86E40", 4, 0},
    {"Z86E63", 4, 0x800},
    {"Z86E21", 4, 0x800},
    {"Z86E30", 0, 0},
    {"ST62E20", 8, 0x400, 0, 0x080, -1, 0x00},
    // Parallel OTP microcontrollers without a named family (the OTP-nnn
    // and SCOTP rows): every record on the models that run it; OTP-198
    // across its 128 KB boundary, OTP-172 in the top 4 KB, erased 00h.
    {"OTP-198-256K", 0, 0x400, 0, 0x1FE00},
    {"OTP-185-32K", 4, 0x1000},
    {"OTP-185-32K", 0, 0x800},
    {"OTP-184-8K", 0, 0x800},
    {"OTP-190-8K", 0, 0x800},
    {.device = "OTP-191-8K", .model = 0, .span = 0x800, .secures = true},
    {"OTP-158-32K", 4, 0x1000},
    {"OTP-158-32K", 0, 0x800},
    {"OTP-158-32K/P32", 8, 0x800},
    {.device = "OTP-172-4K", .model = 4, .span = 0x1000, .first = 0xF000, .blank = 0x00, .secures = true},
    {.device = "OTP-172-32K", .model = 0, .span = 0x800, .first = 0x8000, .blank = 0x00, .secures = true},
    {"OTP-109-2K", 0, 0},
    {"OTP-109-2K", 4, 0},
    {"OTP-124-8K", 8, 0x900},
    {"OTP-124-8K", 0, 0x800},
    {.device = "OTP-570-8K", .model = 4, .span = 0x1000, .secures = true},
    {.device = "OTP-570-8K/L44", .model = 8, .span = 0x800, .secures = true},
    {"SCOTP-156-4K", 4, 0},
    {"SCOTP-156-4K", 0, 0x400},
    {"SCOTP-157-4K", 8, 0},
    {"PSD311", 4, 0x8000},
    {"PSD302", 8, 0x10000},
    {"PSD311", 0, 0x8000},
    {"PSD302", 0, 0x10000},
    // SX parts in the parallel programming mode: 12-bit words, erased FFFh.
    {"SX28AC", 4, 0},
    {"SX28AC", 8, 0x400},
    {"SX18AC", 0, 0x400},
    // ==== PSoC and CY7C6 microcontrollers over the two-wire programming link
    // (erased 00h; the records refuse a range that starts inside a block) ====
    {"CY8C27443", 4, 0, 0, 0, 389, 0x00, true},
    {"CY8C27443", 0, 0x1000, 0, 0, 389, 0x00, true},
    {"CY8C21512", 8, 0, 0, 0, 579, 0x00, true},
    {"CY8C21512", 4, 0, 0, 0, 579, 0x00, true},
    {"CY8C24794", 8, 0, 0, 0, 592, 0x00, true},
    {"CY7C63803", 4, 0, 0, 0, 515, 0x00, true},
    // 515's other groups: stand-ins in the 16-pin SOIC.
    {"CY515-16P-S1", 8, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S2", 4, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S3", 8, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S4", 4, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S6", 8, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S9", 4, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S10", 8, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S11", 4, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S12", 8, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S13", 4, 0, 0, 0, 515, 0x00, true},
    {"CY515-16P-S14", 8, 0, 0, 0, 515, 0x00, true},
    {"CY7C63813", 8, 0, 220, 0, 580, 0x00, true},
    //
    // ==== GAL-type PLDs ====
    // The GAL parts hold fuse maps, not cells: their family test takes a
    // JEDEC file to each of them and back (tests/algo/pld).
    // So does the strobed-row-address PLD (PALCE610, strobed_row_test.cpp).
    // And the 64-bit-row PLDs, on the eight-socket model too (row64_pld_test.cpp).
    // The ATF types likewise, with their serial-row model.
    // The MAX 7000S parts by JTAG likewise, every size and fuse-map variant
    // (tests/algo/cpld/max7000s_test.cpp).
    //
    // ==== High-drive GALs and four-wire ISP PLDs ====
    // Fuse maps too: tests/algo/pld takes a JEDEC file to each part and back.
    //
    // ==== Signature-coded 26V12 GALs and five-pin ISP PLDs [sig2] ====
    // Fuse maps too: gal_coded_shifted_test.cpp and isp_row_select_test.cpp
    // take a JEDEC file to each record's parts and back on both transports.
    //
    //
    // ==== Electrically erasable PLDs programmed by cells ====
    // Their cells hold fuse maps: the family test takes a JEDEC file to each
    // of them and back, on a parallel-port and a USB model (tests/algo/pld).
    //
    // ==== Electrically erasable 20-pin PLD (own map and 16V8 layout) ====
    // Fuse maps too: ee20_pld_test.cpp takes a JEDEC file of each map, and of
    // each mode of the 16V8 layout, to the chip and back on both kinds of
    // model, and compares every fuse with the cell that holds it.
    //
    // ==== Gang-model PLDs ====
    // The cycle-counter 22V10 part and the JTAG PLD of the eight-socket
    // model hold fuse maps too: their family tests take a map and a JEDEC
    // file to all eight sockets and back (tests/algo/pld).
    // So do the ATF- and GAL-type serial-row parts of the eight-socket model
    // (gang_serial_row_test.cpp) and the GAL-type 22V10 kinds there
    // (gang_gal_pes_22v10_test.cpp).
    //
    // ==== Four-wire ISP PLDs with an identifier and a parameter row [isp-param-row] ====
    // Fuse maps too: isp_param_row_pld_test.cpp takes a JEDEC file to each
    // variant's part and back on a USB and a parallel-port model, with the
    // parameter row the erase keeps, security and a stuck cell.
    //
    // ==== EEPLDs with a signature row and a cycle counter [cycle-epld] ====
    // Fuse maps too: cycle_counter_epld_test.cpp takes a JEDEC file to each
    // part, in each package, and back on a parallel-port and a USB model.
    //
    // ==== Serial-row EPLDs with fuse maps from the data file [serial-row-epld] ====
    // Fuse maps too: serial_row_epld_test.cpp takes a JEDEC file to each part
    // and variant and back on a parallel-port and a USB model.
    //
    // ==== One-time EPLD with a parallel 10-bit cell port [pword-epld] ====
    // Fuse map too: parallel_word_epld_test.cpp takes a JEDEC file to the
    // part and back on both kinds of model.
    //
    // ==== One-time-programmable PALs and logic arrays ====
    // Fuse maps too: their family test takes a JEDEC file to each of them
    // and back, with the fuse that needs several pulses and the one that
    // never opens (tests/algo/pld).
    //
    // ==== Classic EPROM-cell EPLDs ====
    // Fuse maps too: their family tests take a JEDEC file of each record
    // (text signatures, high-voltage selects, mode pins) to the chip and
    // back, with a stuck cell and security (tests/algo/cpld).
    //
    // ==== JTAG CPLDs with a mode-entry sequence ====
    // Fuse maps through a fuse-position map: their family test takes a
    // JEDEC file to each part and back (tests/algo/cpld).
    //
    // ==== Eight-lane JTAG EPLDs [lane-epld] ====
    // Fuse maps too: lane_epld_test.cpp takes a JEDEC file to the byte-lane
    // part in both forms (model 0's register logic, models 4 and 8 by pins)
    // and to both one-hot parts, E and U fields included, and back.
    //
    // ==== EPROM-cell EPLDs and one-time arrays by cells of lanes ====
    // Fuse maps too: the ten-lane, twelve-lane and one-time word and bit
    // arrays' family tests (tests/algo/cpld) take a JEDEC file to each part
    // and back, with a lane that needs several pulses and one that never
    // programs.
    // ==== CoolRunner-II and XPLA3 by JTAG, JTAG PLDs with a column-select
    // register or a calibration row ====
    // Fuse maps through map tables: their family tests take a JEDEC file to
    // each part and back on both transports (tests/algo/cpld).
    //
    // ==== Parallel array PLDs ====
    // Fuse maps too: parallel_array_pld_test.cpp takes a JEDEC file to each
    // record (and each adapter of record 211) and back on both kinds of
    // model and compares every fuse with the cell that holds it.
    //
    // ==== Fuse matrices of 64 rows by 32 columns ====
    // Their cells are a fuse map too: the family test programs, verifies and
    // reads back every map (tests/algo/mcu).
    //
    // ==== Parallel EPLDs with identity words ====
    // Only the cells of their block tables are programmed and read, and only
    // the filter's bits of each: the family test (id_word_epld_test.cpp)
    // compares those with the chip on a parallel-port and a USB model.
    //
    // ==== CPLDs (JTAG and MAX 7000 kinds) ====
    // The row-array PLDs hold fuse maps in 8-bit cells: row_array_pld_test.cpp
    // takes a JEDEC file of each array size to the chip and back on both
    // transports, with security, the erase that frees it and a stuck bit.
    // So does the shift-register array family (shift_array_pld_test.cpp),
    // each of its nine geometries.
    // And its JTAG versions with the TAP model (jtag_array_pld_test.cpp).
    //
    //
    // ==== Model-1 memory bus: page-write EEPROM and boot-block flash ====
    {"AT28C256", 1, 0},
    {"AT28C010", 1, 0x800},
    {"AT29C010A", 1, 0x800},
    {"AT28C1024", 1, 0x800},
    {"FLASH16-PW5-P44", 8, 0x800},
    {"FLASH16-PW5-T48", 9, 0x800},
    {"28F200BX-B", 1, 0x800},
    {"28F200BX-T", 1, 0x800},
    //
    // ==== Models 0 and 3: page-write memories through the write FIFO, 12 V command flash ====
    {"AT28C256", 0, 0},
    {"W29C020", 0, 0x800},
    {"AT29C010A", 3, 0x800},
    {"AT28C1024", 0, 0x800},
    {"28F010", 0, 0x800},
    {"28F256A", 0, 0},  // the second record of the 12 V family, the whole part
    {"28F020", 3, 0x800},
    {"28F001BX-B", 0, 0x800},
    {"FLASH8-12V-SUB4", 3, 0x800},
    // Boot-block flash with status polling in byte mode: the block table rows.
    {.device = "PA28F200BX-B", .model = 0, .span = 0x800, .byteModeWords = true},
    {.device = "PA28F200BX-T", .model = 3, .span = 0x800, .first = 0x3F000, .byteModeWords = true},
    {.device = "PA28F400BX-B", .model = 3, .span = 0x800, .byteModeWords = true},
    {.device = "PA28F400BX-T", .model = 0, .span = 0x800, .first = 0x7F000, .byteModeWords = true},
    {.device = "FLASH-BLK21-ROW6", .model = 0, .span = 0x800, .first = 0xF0000, .byteModeWords = true},
    {.device = "FLASH-BLK21-ROW8", .model = 3, .span = 0x800, .byteModeWords = true},
    //
    // ==== Pin-by-pin memories of the USB models: 28C16, word-wide
    // data-protection EEPROM, paged, word-wide and MTP EPROMs (the 4-bit fuse
    // PROMs have their own round trip in their family test) ====
    {"CAT28C16A", 4, 0, 6},
    {"CAT28C16A", 8, 0x400, 6},
    {"AT28C1024", 5, 0x800},
    {"27513", 4, 0x5000},
    {"27011", 5, 0x5000, 0, 0x1A000},
    {"M27C322-100F1", 4, 0x2000, 0, 0x1FE000},
    {"MX26C1000", 4, 0x2000},
    {"TMS28F210FML", 4, 0x800},
    {"TMS28F210FML", 5, 0x400, 0, 0x7F00},
    {"EPROM-4K-24PIN", 4, 0},
    {"EPROM-4K-24PIN", 5, 0x400, 0, 0x3F0},  // from inside a 256-byte step, across 400h
    {"W27C512(EE)", 5, 0x2000},
    {"W27C512(EE)", 6, 0x2000},
    {"MX26C1000", 5, 0x400, 0, 0x17F80},  // from inside a 256-byte block, A16 high, across 18000h
    // ==== Pin by pin on every model: EPROMs, EEPROMs, NV RAMs, bus flash ====
    // (The 00h-blank PROM and the register-interface NAND, which works on its
    // first page whatever the range, have round trips of their own.)
    {"EEPROM-8K-CLEAR", 5, 0x800},
    {"EPROM-8K-RAMP", 0, 0x800},
    {"EPROM-8K-VPP", 4, 0x800},
    {"EPROM-64K-MUX", 1, 0x800},
    {"EEPROM-8K-PULSE", 0, 0x800},
    {"DS1230Y", 6, 0x800},
    {"STK10C48", 4, 0},
    {"NVSRAM371-SOFTSTORE", 0, 0},
    {"NVSRAM371-TSOP32", 5, 0},
    {"NVSRAM371-SOIC28", 4, 0},
    {"NVSRAM371-PLCC32", 6, 0},
    {"SERIAL-FRAME-64K", 8, 0x800},
    {"SST49LF016C-33-NHE", 0, 0x800, 0, 0x1F0000},
    {"SST49LF016C-33-NHE-LPC", 5, 0x800, 0, 0x1F0000},
    // GMS87C1202: its code at F800h-FFFFh (erased 00h). The 87C196 parts
    // (a fixed EPROM range) and the COP8 parts (ECON and registers after the
    // code, read under a mask) have their own tests.
    {"GMS87C1202", 0, 0x800, 0, 0xF800, -1, 0x00},
    {"GMS87C1202", 4, 0x800, 0, 0xF800, -1, 0x00},
    // GMS34xx: the burst engine on the parallel-port models, pin by pin on
    // the USB models; both algorithms, all three packages.
    {"GMS34004", 8, 0},
    {"GMS34112", 0, 0x200},
    {"GMS34112", 4, 0x200},
    {"GMS34120", 0, 0},
    {"GMS34120", 5, 0},
    // The register-bus EPROM part behind its register logic (erased by two
    // erase pulses).
    {"REGBUS-170-4K", 0, 0x800},
    {"REGBUS-170-4K", 1, 0x800, 0, 0x800},
    //
    // ==== ACE1x0x microcontrollers ====
    // The code area of each kind (the data EEPROM and IR1 have their family
    // test).
    {"ACE1202", 4, 0x800, 0, 0x800},
    {"ACE1202", 0, 0x800, 0, 0x800},
    {"ACE1101", 5, 0x400, 0, 0xC00},
    // ==== Pulse-programmed parallel microcontrollers (test parts) ====
    {"PULSE-MCU-183", 0, 0x800},
    {"PULSE-MCU-183", 4, 0x800},
    {"PULSE-MCU-183B", 8, 0x800, 0, 0x7800},
    {"PULSE-MCU-432", 4, 0x800, 0, 0x1F800},
    {"PULSE-MCU-432M", 0, 0x800},
    {"SPECIAL-REG-MCU", 4, 0x800, 0, 0x1700},
    {"SPECIAL-REG-MCU", 0, 0x800},
    // ==== Page-programmed, command-write and mode-line microcontrollers ====
    {"PAGE-STATUS-MCU", 0, 0x800},
    {"PAGE-STATUS-MCU", 4, 0x800},
    {"COMMAND-WRITE-MCU", 0, 0x800},
    {"COMMAND-WRITE-MCU", 0, 0x800, 0, 0x10000},  // the second bank
    {"MODE3-MCU", 0, 0x800},
    {"MODEKEY-MCU40", 0, 0x800},
    {"MODEKEY-MCU40", 4, 0x800},
    {"MODEKEY-MCU44", 4, 0x800},
    {"MODEKEY-MCU40-8K", 4, 0},  // the smallest erase mask, the whole part
    {"WORD-MODE-MCU", 0, 0x800},
    // C2 flash parts on the USB models, in whole 256-byte blocks; the walk
    // stops below the lock byte's block, which would secure the part.
    {"C8051F310", 4, 0x3D00, 0, 0, -1, 0xFF, true},
    {"C8051F310", 8, 0x3D00, 0, 0, -1, 0xFF, true},
    // ==== Key-entry parallel microcontrollers ====
    {"KEYNIB-MCU42", 0, 0x800},
    {"KEYNIB-MCU44", 4, 0x800},
    {"KEYPAGE-MCU0", 0, 0x800},
    {"KEYPAGE-MCU1", 4, 0x800},
    // The 4 KB parts program and read on to 4095 whatever the range's end.
    {"KEYDUAL-MCU0", 4, 0, 0, 0, -1, 0xFF, true},
    {"KEYDUAL-MCU1", 0, 0, 0, 0, -1, 0xFF, true},
    // ==== Command-byte bus microcontrollers ====
    {"CMDBUS-MCU40", 0, 0},
    {"CMDBUS-MCU48", 4, 0},
    {"CMDBUS-MCU24", 0, 0x400},
    {"CMDBUS-MCU16", 4, 0x400},
    {"CMDBUS-MCU18", 0, 0x400},
    {"CMDBUS2-MCU20", 4, 0x800},
    {"CMDBUS2-MCU24", 0, 0x800},
    // ==== 1.8 V word-wide JEDEC flash with 10 V protection methods ====
    {"Am29SL160CB", 0, 0x8000, 0, 0, 46},
    {"Am29SL160CB", 6, 0x8000},
    // ==== 5 V byte-wide JEDEC flash with the command forms of the protection ====
    {"MX29F040", 0, 0x11000},
    // The protection-procedure stand-ins on the models of the parts whose
    // rule they follow (the latch bus, and the bus engine for one of them).
    {"FLASH8-SP72-P0", 0, 0x4000},
    {"FLASH8-SP72-P1", 0, 0x4000, 0, 0x3C000},
    {"FLASH8-SP72-P2", 0, 0x4000},
    {"FLASH8-SP72-P3", 0, 0x4000, 0, 0x7C000},
    {"FLASH8-SP72-P5", 0, 0x4000},
    {"FLASH8-SP72-P6", 3, 0x4000},
    {"FLASH8-SP72-P7", 0, 0x4000},
    {"FLASH8-SP72-P5", 8, 0x4000},
    {"FLASH8-SP27-P0", 5, 0x4000},
    {"FLASH8-SP27-P1", 9, 0x4000, 0, 0x7C000},
    {"FLASH8-SP27-P2", 8, 0x4000},
    {"FLASH16-BB41-S1", 0, 0x2000},
    {"FLASH16-BB41-S2", 0, 0x2000},  // the erase a fixed wait
    {"FLASH16-SP46-P2", 0, 0x2000, 0, 0, 46},
    {"FLASH16-SP46-P4", 3, 0x2000, 0, 0, 46},
    {"FLASH16-SP46-P5", 0, 0x2000, 0, 0, 46},
    // The same records' parts in SO44 on adapter 80: the ACC-pin family
    // word-wide, the A9 families (20 and its bypass program, 22) in byte mode.
    {"Am29F400BB(SO44)", 0, 0x8000},
    {"Am29F400BT(SO44)", 3, 0x8000, 0, 0x38000},
    // The stand-ins of the ACC-pin family's other adapters.
    {"FLASH16-ADT92", 0, 0x2000},
    {"FLASH16-ADT92", 3, 0x2000, 0, 0xFE000},
    {"FLASH16-ADT150", 0, 0x2000, 0, 0xFE000},
    {"FLASH16-ADT150", 3, 0x2000},
    {"FLASH16-ADT107", 0, 0x2000},
    {"FLASH16-ADT107", 3, 0x2000, 0, 0xFE000},
    {"FLASH16-ADT162", 0, 0x2000, 0, 0xFE000},
    {"FLASH16-ADT162", 3, 0x2000},
    {"FLASH16-ADT92-A120", 0, 0x2000},
    {"FLASH16-ADT92-A140", 0, 0x2000},
    {"FLASH16-ADT150-A151", 0, 0x2000},
    {"FLASH16-ADT150-A198", 0, 0x2000},
    {"FLASH16-ADT162-A197", 0, 0x2000},
    {"FLASH16-ADT81-A99", 0, 0x2000},
    {"FLASH16-ADT81-A178", 0, 0x2000},
    {"FLASH16-ADT81-A182", 0, 0x2000},
    {"FLASH16-ADT81-A185", 0, 0x2000},
    {"FLASH16-ADT81-A216", 0, 0x2000},
    {"FLASH16-ADT81-A225", 0, 0x2000},
    {"FLASH16-ADT81-A239", 0, 0x2000},
    {"FLASH16-ADT81-A265", 0, 0x2000},
    {.device = "Am29F400BB(SO44-x8)", .model = 0, .span = 0x8000, .byteModeWords = true},
    {.device = "Am29F400BB(SO44-x8)", .model = 3, .span = 0x8000, .byteModeWords = true},
    {.device = "Am29F400BT(SO44-x8)", .model = 0, .span = 0x8000, .first = 0x70000, .byteModeWords = true},
    {.device = "Am29F400BT(SO44-x8)", .model = 3, .span = 0x8000, .byteModeWords = true},
    // The adapter family (27) on the TSOP40 of adapters 234 and 81.
    {"Am29F080B", 0, 0x8000},
    {"Am29F080B", 3, 0x8000, 0, 0xF8000},
    {"FLASH8-ADT81-T40", 0, 0x8000, 0, 0x78000},
    {"FLASH8-ADT81-T48", 0, 0x8000},
    {"FLASH8-ADT81-T48", 3, 0x8000, 0, 0xF8000},
    {"FLASH8-ADT80-SO44", 0, 0x8000},
    {"FLASH8-ADT80-SO44", 3, 0x8000, 0, 0xF8000},
    {"MX29F040", 4, 0x4000},
    // The 12 V boot-block lockout part, through its top boot block.
    {"V29C51400T", 0, 0x11000, 0, 0x6F000},
    // ==== Package, adapter and sub-algorithm variants of the parallel records ====
    // The page-buffer flash's other packages on their adapters' socket schemes
    // (the 64-ball part across A22).
    {"S29GL128P(TSOP56)", 5, 0x20000},
    {"S29GL128P(FBGA64)", 6, 0x20000, 0, 0x3F0000},
    {"S29GL128PxxTxxR2", 8, 0x20000},
    {"FLASH16-PG396-B64", 9, 0x20000, 0, 0x3F0000},
    // The word-wide EPROM with its supply switched for each pulse, and the
    // adapter that forces the 32 Mbit 42-pin scheme.
    {"M27C800", 5, 0x2000},
    {"M27C800", 8, 0x2000},
    {"EPROM16-ADT80", 6, 0x2000, 0, 0x1FE000},
    // Block-erase flash with status polling on its other adapters, the
    // 16 Mbit row of the block table and the erase a 64 KB block at a time.
    {"E28F008SA", 0, 0x800, 0, 0, 21},
    {"E28F016SA", 3, 0x800, 0, 0x1FF000, 36},
    {"FLASH-BLK21-SUB99", 0, 0x800},
    {"FLASH-BLK21-SUB100", 0, 0x800, 0, 0x1FF000},
    {.device = "E28F800B5-B", .model = 3, .span = 0x800, .algo = 21, .byteModeWords = true},
    {"E28F002BX-T", 0, 0x800, 0, 0x3F000, 36},
    // The 12 V byte-wide flash of the bus engine in its 40-pin map.
    {"E28F002BX-T", 8, 0x2000},
    // Boot-block flash on the bus engine: the 64 Mbit block-table rows on
    // the 64-pin map, the stand-ins on the two 56-pin maps.
    {"28F640C3B", 8, 0x10000},
    {"28F640C3T", 9, 0x10000, 0, 0x3F0000},
    {"28F640C3B(BGA64)", 8, 0x10000, 0, 0x3F0000},
    {"FLASH16-BOOT56-A54", 8, 0x10000},
    {"FLASH16-BOOT56", 9, 0x10000, 0, 0x3F0000},
    // ==== Multi-die word flash: the one-die PL parts with the short unlock
    // pair and socket scheme 1 ====
    {"S71PL127NB0", 5, 0x10000},
    {"S71PL127NC0", 6, 0x10000},
    // 12 V flash with embedded program and erase, on the USB registers and the latch bus.
    {"AM28F020A", 8, 0x2000},
    {"AM28F020A", 0, 0x800},
    // ==== Block-erase flash with status polling on the USB models: the
    // SOP44 boot-block parts word-wide, their boot block left locked ====
    {.device = "PA28F200BX-T(X16)", .model = 4, .span = 0x400, .algo = 21, .bootBlockLocked = true},
    {.device = "PA28F200BX-B(X16)", .model = 5, .span = 0x400, .first = 0x10000, .algo = 21, .bootBlockLocked = true},
    // The FXX2 panel writes (350) on the CAN part PIC18F258 and on the
    // 128 KB PIC18F8720 on its 80-pin adapter, past its first 64 K words.
    {"PIC18F258", 4, 0},
    {"PIC18F8720", 0, 0x800, 0, 0xF800},
    // The same parts in byte mode, and the byte-wide TSOP40 parts, whose
    // boot block RP# at 12 V frees.
    {.device = "PA28F200BX-B",
     .model = 4,
     .span = 0x800,
     .first = 0x20000,
     .algo = 21,
     .byteModeWords = true,
     .bootBlockLocked = true},
    {.device = "PA28F200BX-T", .model = 5, .span = 0x800, .algo = 21, .byteModeWords = true, .bootBlockLocked = true},
    {.device = "PA28F400BX-B",
     .model = 6,
     .span = 0x800,
     .first = 0x20000,
     .algo = 21,
     .byteModeWords = true,
     .bootBlockLocked = true},
    {.device = "PA28F400BX-T", .model = 4, .span = 0x800, .algo = 21, .byteModeWords = true, .bootBlockLocked = true},
    {.device = "PA28F800BV-B",
     .model = 5,
     .span = 0x800,
     .first = 0x20000,
     .algo = 21,
     .byteModeWords = true,
     .bootBlockLocked = true},
    {.device = "PA28F800BV-T",
     .model = 6,
     .span = 0x800,
     .first = 0xE0000,
     .algo = 21,
     .byteModeWords = true,
     .bootBlockLocked = true},
    {.device = "E28F002BX-B", .model = 4, .span = 0x800, .algo = 21},
    {.device = "E28F004BX-B", .model = 5, .span = 0x800, .algo = 21},
    {.device = "E28F004BX-T", .model = 6, .span = 0x800, .first = 0x7F000, .algo = 21},
    // Word-wide in TSOP56, a 64 KB block at a time, across a block's end.
    {.device = "E28F016SA(X16)", .model = 5, .span = 0x800, .first = 0x17C00, .algo = 21},
    {.device = "E28F016SV", .model = 6, .span = 0x800, .first = 0xFFC00, .algo = 21},
    // The multi-die word flash on the third-generation models.
    {"S71PL127NB0", 8, 0x10000},
    {"S71PL127NC0", 9, 0x10000},
    // ==== 68HC705 resident routines, played by the part's model: the 8 KB
    // stepping part through its first EPROM range, the C8A through its main
    // range (each cell at the buffer position of its address), and through
    // the first KB of it behind logic 712 on the parallel port ====
    {.device = "HC138-28P", .model = 0, .span = 0x1001, .first = 0xF00, .blank = 0x00, .chipAddressed = true},
    {.device = "HC138-28P", .model = 3, .span = 0x1001, .first = 0xF00, .blank = 0x00, .chipAddressed = true},
    {.device = "MC68HC705C8A", .model = 8, .span = 0x1E00, .first = 0x100, .blank = 0x00, .chipAddressed = true},
    {.device = "MC68HC705C8A",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .chipAddressed = true},
    // The rest of the group, DIP40 and the PLCC44 and QFP44 adapters, pin by
    // pin on a USB model and through logic 712, 713 or 714 on the parallel
    // port; the parts with an option byte are secured at the end. Not the
    // MC68HC705C8AFB: the record puts its programming supply on socket pin 7,
    // not on the IRQ/VPP pin of the QFP44 map (6), so no cell programs.
    {.device = "MC68HC705C4A",
     .model = 4,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C8",
     .model = 5,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C9A", .model = 6, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C9",
     .model = 9,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C12A", .model = 8, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C12",
     .model = 4,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C8AFN",
     .model = 8,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .chipAddressed = true},
    {.device = "MC68HC705C9AFN", .model = 6, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C9AFB",
     .model = 4,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .chipAddressed = true},
    {.device = "MC68HC705C4A",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C8",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C9A", .model = 0, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C9",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C12A", .model = 0, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C12",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705C8AFN",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .chipAddressed = true},
    {.device = "MC68HC705C9AFN", .model = 0, .span = 0x400, .first = 0x100, .algo = 130, .chipAddressed = true},
    {.device = "MC68HC705C9AFB",
     .model = 0,
     .span = 0x400,
     .first = 0x100,
     .algo = 130,
     .blank = 0x00,
     .chipAddressed = true},
    // The mask-option part on its PLCC44 adapter through the first KB of
    // its EPROM (erased FFh), pin by pin on a USB model and through logic
    // 709 on the parallel port; the DIP40 stand-in on the record's 40-pin
    // map, pin by pin and through logic 715.
    {.device = "MC68HC705C5FN",
     .model = 4,
     .span = 0x400,
     .first = 0x1000,
     .secures = true,
     .chipAddressed = true,
     .fresh = MaskOptionBlank146},
    {.device = "MC68HC705C5FN",
     .model = 0,
     .span = 0x400,
     .first = 0x1000,
     .secures = true,
     .chipAddressed = true,
     .fresh = MaskOptionBlank146},
    {.device = "HC146-40P",
     .model = 4,
     .span = 0x400,
     .first = 0x1000,
     .secures = true,
     .chipAddressed = true,
     .fresh = MaskOptionBlank146},
    {.device = "HC146-40P",
     .model = 0,
     .span = 0x400,
     .first = 0x1000,
     .secures = true,
     .chipAddressed = true,
     .fresh = MaskOptionBlank146},
    // The parts with two option bytes and a nibble answer port in DIP20 and
    // DIP28, through the start of their user EPROM (erased 00h), on a USB
    // model and through logic 710 or 711 on the parallel port.
    {.device = "MC68HC705JJ7",
     .model = 4,
     .span = 0x400,
     .first = 0x700,
     .blank = 0x00,
     .prepare = Option2Blank136,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705JJ7",
     .model = 0,
     .span = 0x400,
     .first = 0x700,
     .blank = 0x00,
     .prepare = Option2Blank136,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705JP7",
     .model = 4,
     .span = 0x400,
     .first = 0x700,
     .blank = 0x00,
     .prepare = Option2Blank136,
     .secures = true,
     .chipAddressed = true},
    {.device = "MC68HC705JP7",
     .model = 0,
     .span = 0x400,
     .first = 0x700,
     .blank = 0x00,
     .prepare = Option2Blank136,
     .secures = true,
     .chipAddressed = true},
    // The DIP OTP part with a latched high byte on the eight-socket board,
    // where its read strobe (P2.7) is the socket-select line.
    {"OTP51-LATCH-DIP40", 3, 0x2000},
    // The 8 KB flash part of the eight-socket flash record, across A12.
    {"AT89C52", 3, 0x1000, 0, 0x800},
    // Firmware-hub and LPC flash on the bus engine's 4-bit cycles: the
    // nibble-stream page write and the LPC byte reads.
    {"SST49LF016C", 8, 0x800, 0, 0x1F0000},
    {"SST49LF016C-LPC", 9, 0x800, 0, 0x1F0000},
    // The page-mode flash of the A9 families on the latch bus, whole pages
    // (a page goes out whole), across a 64 KB bank.
    {.device = "FLASH8-PAGE41-A9", .model = 0, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-ADT", .model = 3, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-T40", .model = 0, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-T40", .model = 3, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-S80", .model = 0, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-S80", .model = 3, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-A81-T40", .model = 0, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-A81-T40", .model = 3, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-A81-T48", .model = 0, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-A81-T48", .model = 3, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-S44", .model = 0, .span = 0x11000, .wholeBlocksOnly = true},
    {.device = "FLASH8-PAGE41-S44", .model = 3, .span = 0x2000, .first = 0xF000, .wholeBlocksOnly = true},
    // ==== Word-wide flash on the programmer bus: the address-register set
    // (9 V on BYTE#, a walk across a 64K-word bank) ====
    {"MX29F1600(REG)", 0, 0x800, 0, 0xEFC00},
    // The page-write part with block locks, from the first main block.
    {"LH28F160BJE", 0, 0x800, 0, 0x8000},
    {"LH28F160BJE", 3, 0x800, 0, 0x8000},
    // Its two-die package, across the dies' boundary.
    {"2xLH28F160BJE", 0, 0x800, 0, 0xFFC00},
    {"2xLH28F160BJE", 3, 0x800, 0, 0xFFC00},
    {"FLASH74-3DIE", 0, 0x800, 0, 0x1FFC00},  // from the second die into the third
    {"FLASH74-3DIE", 3, 0x800, 0, 0xFFC00},
    // Record 79's sector kind: the unprotect reads, 10h words, 128-word
    // sectors, across a 64K-word bank.
    {"FLASH79-SECTOR16", 0, 0x800, 0, 0xFC00},
    {"FLASH79-SECTOR16", 3, 0x800, 0, 0xFC00},
    // Record 91's die pairs on the USB models, across the die boundary.
    {"2x28F320C3B", 4, 0x8000, 0, 0x1FC000},
    {"2x28F640C3BT", 6, 0x8000, 0, 0x3FC000},
    {"MX29F1600(REG)", 3, 0x800},
    // The word-wide FlashFile parts in byte mode on the latch bus: words as
    // two bytes after the two-byte write, and through the page buffer.
    {"28F016SA", 0, 0x800, 0, 0, 25},
    // The two-die stand-in across the boundary of its dies.
    {"FLASH-FF25-2DIE", 0, 0x800, 0, 0xFFC00, 25},
    {"28F016SV", 3, 0x800, 0, 0xF8000, 54},
    //
};

enum class Variant { Whole, InsidePages, BufferStartAbove0, SplitEven, SplitOdd };
const char* VariantName(Variant v) {
    switch (v) {
        case Variant::Whole:
            return "whole range";
        case Variant::InsidePages:
            return "range inside pages";
        case Variant::BufferStartAbove0:
            return "buffer start above 0";
        case Variant::SplitEven:
            return "even split";
        case Variant::SplitOdd:
            return "odd split";
    }
    return "?";
}

class RoundTrip : public FamilyBench, public ::testing::WithParamInterface<TripRow> {
protected:
    bool Attach(const TripRow& row, const DeviceEntry& dev) {
        chipAddressed_ = row.chipAddressed;
        if (!Use(dev, row.model)) return false;
        svIdCheck.Set(1);
        if (row.prepare) row.prepare();
        return board->Sock().chip != nullptr;
    }

    // The bytes of one device cell as the buffer holds them.
    int CellBytes() const { return CurDev.DataWidth > 8 ? 2 : 1; }

    // Sets the range of a variant; returns false when the variant does not
    // apply to the device.
    bool Range(Variant v, std::uint32_t span, std::uint32_t first = 0) {
        const std::uint32_t page = std::max<std::uint32_t>(pg.Page, 16);
        SplitMode = 0;
        if (v == Variant::SplitEven || v == Variant::SplitOdd) {
            if (CellBytes() != 1) return false;
            SplitMode = v == Variant::SplitEven ? 1 : 2;
        }
        SetDevRange();
        const std::uint32_t room = CurDev.Size > first ? CurDev.Size - first : 1;
        const std::uint32_t last = span ? std::min<std::uint32_t>(room, span) - 1 : room - 1;
        ChipStart = 0;
        ChipEnd = last;
        BufStart = 0;
        if (v == Variant::InsidePages) {
            ChipStart = std::min<std::uint32_t>(page / 2 + 3, last);
            ChipEnd = last > page ? last - page / 2 - 5 : last;
            BufStart = ChipStart * static_cast<std::uint32_t>(CellBytes());
        }
        if (v == Variant::BufferStartAbove0) {
            ChipEnd = std::min<std::uint32_t>(last, ChipStart + 2 * page + 7);
            BufStart = 0x100;
        }
        const std::uint32_t lanes = SplitMode ? 2 : 1;
        BufEnd = BufStart + (ChipEnd - ChipStart + 1) * static_cast<std::uint32_t>(CellBytes()) * lanes - 1;
        // A walk further up the device: the same buffer, the chip range moved.
        ChipStart += first;
        ChipEnd += first;
        return true;
    }

    // Buffer offset of byte b of device cell a.
    std::uint32_t BufOf(std::uint32_t a, int b) const {
        if (chipAddressed_) return a * static_cast<std::uint32_t>(CellBytes()) + static_cast<std::uint32_t>(b);
        const std::uint32_t lanes = SplitMode ? 2 : 1;
        const std::uint32_t lane = SplitMode == 2 ? 1 : 0;
        return BufStart +
               ((a - ChipStart) * static_cast<std::uint32_t>(CellBytes()) + static_cast<std::uint32_t>(b)) * lanes +
               lane;
    }

    // The last buffer byte the range's cells take.
    std::uint32_t LastBufByte() const {
        return chipAddressed_ ? std::max(BufEnd, BufOf(ChipEnd, CellBytes() - 1)) : BufEnd;
    }

    void Fill(std::uint32_t seed) {
        for (std::uint32_t i = 0; i <= LastBufByte(); ++i)
            SetBufByte(i, static_cast<std::uint8_t>((i * 37 + seed) ^ (i >> 8)));
        // Cells narrower than their two buffer bytes (14-bit words) hold
        // only their data bits.
        if (CellBytes() == 2 && CurDev.DataWidth < 16) {
            const auto high = static_cast<std::uint8_t>(DataMaskFor(CurDev.DataWidth) >> 8);
            for (std::uint32_t i = BufStart + 1; i <= LastBufByte(); i += 2)
                SetBufByte(i, static_cast<std::uint8_t>(GetBufByte(i) & high));
        }
    }

    bool chipAddressed_ = false;
};

TEST_P(RoundTrip, ProgramsReadsAndComparesEveryVariant) {
    const TripRow row = GetParam();
    const DeviceEntry* dev = RowDevice(row);
    ASSERT_NE(dev, nullptr) << row.device << " is not in the catalogue";
    for (Variant v :
         {Variant::Whole, Variant::InsidePages, Variant::BufferStartAbove0, Variant::SplitEven, Variant::SplitOdd}) {
        if (row.wholeBlocksOnly && v != Variant::Whole) continue;
        SCOPED_TRACE(std::string(row.device) + " on model " + std::to_string(row.model) + ", " + VariantName(v));
        ASSERT_TRUE(Attach(row, *dev)) << "no simulated chip:\n" << ui.LogText();
        if (!Range(v, row.span, row.first)) continue;
        auto& chip = board->Sock().chip->Array();
        const std::vector<std::uint8_t> before = chip;

        if (row.bootBlockLocked) {
            ASSERT_EQ(Run(kCmdErase), -1) << ui.LogText();
            ASSERT_NE(ui.LogText().find("Block Erase Error!"), std::string::npos) << ui.LogText();
            std::fill(chip.begin(), chip.end(), row.blank);
        } else if (CurDev.OpFlags & kOpErase) {
            ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        } else {
            std::fill(chip.begin(), chip.end(), row.blank);  // a fresh part
            if (row.fresh) row.fresh(chip);
        }
        const std::vector<std::uint8_t> blank = chip;
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        Fill(static_cast<std::uint32_t>(v) * 11 + 5);
        std::vector<std::uint8_t> image(LastBufByte() + 1);
        for (std::uint32_t i = 0; i <= LastBufByte(); ++i) image[i] = GetBufByte(i);
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();

        const int cb = CellBytes();
        for (std::uint32_t a = 0; a < CurDev.Size; ++a)
            for (int b = 0; b < cb; ++b) {
                const std::size_t at =
                    static_cast<std::size_t>(a) * static_cast<std::size_t>(cb) + static_cast<std::size_t>(b);
                if (at >= chip.size()) break;
                const std::uint8_t want = a >= ChipStart && a <= ChipEnd ? image[BufOf(a, b)] : blank[at];
                if (chip[at] != want) {
                    ADD_FAILURE() << "chip cell " << a << " byte " << b << " is " << int(chip[at]) << ", not "
                                  << int(want);
                    a = CurDev.Size;
                    break;
                }
            }

        for (std::uint32_t i = 0; i <= LastBufByte(); ++i) SetBufByte(i, 0);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            for (int b = 0; b < cb; ++b)
                if (GetBufByte(BufOf(a, b)) != image[BufOf(a, b)]) {
                    ADD_FAILURE() << "read back cell " << a << " differs";
                    a = ChipEnd;
                    break;
                }
        if (row.secures) {
            ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
            EXPECT_NE(Run(kCmdVerify), 1) << "a secured part verified:\n" << ui.LogText();
            for (std::uint32_t i = 0; i <= LastBufByte(); ++i) SetBufByte(i, 0);
            const int read = Run(kCmdRead);
            bool readBack = read == 1;
            for (std::uint32_t a = ChipStart; readBack && a <= ChipEnd; ++a)
                for (int b = 0; b < cb; ++b) readBack = readBack && GetBufByte(BufOf(a, b)) == image[BufOf(a, b)];
            EXPECT_FALSE(readBack) << "a secured part read back";
        }
        (void)before;
    }
}

TEST_P(RoundTrip, AStuckBitFailsTheVerifyWithItsAddress) {
    const TripRow row = GetParam();
    const DeviceEntry* dev = RowDevice(row);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Attach(row, *dev)) << ui.LogText();
    ASSERT_TRUE(Range(Variant::Whole, row.span ? row.span : 0x1000, row.first));
    ChipEnd = std::min<std::uint32_t>(ChipEnd, ChipStart + 0xFFF);
    BufEnd = std::min<std::uint32_t>(BufEnd, (ChipEnd - ChipStart + 1) * static_cast<std::uint32_t>(CellBytes()) - 1);
    if (row.bootBlockLocked) {
        EXPECT_EQ(Run(kCmdErase), -1) << ui.LogText();
        auto& chip = board->Sock().chip->Array();
        std::fill(chip.begin(), chip.end(), row.blank);
    } else if (CurDev.OpFlags & kOpErase) {
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    }
    for (std::uint32_t i = 0; i <= LastBufByte(); ++i) SetBufByte(i, 0x00);
    // Parts smaller than 0x124 cells take the stuck bit further down.
    const std::uint32_t off = ChipEnd - ChipStart >= 0x124 ? 0x123 : 0x23;
    const std::uint32_t stuck = row.byteModeWords ? (ChipStart + off + 1) & ~1u : ChipStart + off;
    faults->stuckBitAddr = row.byteModeWords ? stuck / 2 : stuck;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    char where[32];
    std::snprintf(where, sizeof where, "Chip addr:%07Xh", static_cast<unsigned>(stuck));
    EXPECT_TRUE(ui.LogHas(where)) << ui.LogText();
}

INSTANTIATE_TEST_SUITE_P(Devices, RoundTrip, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    if (info.param.first) {
        char from[16];
        std::snprintf(from, sizeof from, "_from%X", static_cast<unsigned>(info.param.first));
        n += from;
    }
    if (info.param.algo >= 0) n += "_algo" + std::to_string(info.param.algo);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace fennick::test
