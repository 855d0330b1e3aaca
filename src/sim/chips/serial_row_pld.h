// The serial-row PLD model: one model for the electrically erasable simple
// PLDs (and the ATF1500 CPLD in its parallel mode) programmed a row at a
// time through a shift register, its behaviour
// chosen by a row per kind (SerialRowKind): the pins, how the row address is
// taken, where the architecture row lives, the rows and the fuse of each of
// their bits, the electronic signature (coded bits or text) and the supplies
// and pulses the cells need.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/pld_logic.h"

namespace fennick::sim {

// How the part takes its row address: on six pins (eight where the kind
// has more), or shifted in through data in and clock after the row's data
// (the last six bits clocked in, the first of them bit 0; or bits 5 .. 1
// clocked in with bit 0 standing on data in), or from the register's own
// contents (SerialRowSelfAddress).
enum class SerialRowAddressing { Pins, ShiftedLsbFirst, ShiftedMsbFirstDataInLsb, RegisterContents };

// The register that addresses itself: position `flag` at 1 takes a row
// address from the `addressBits` positions after it (least significant
// first); at 0, a single 0 among the `columns` positions from `columnFirst`
// selects that array column, as row `columnRow` + its index. A load leaves
// the positions without a cell as they were, and a write takes each cell
// from its own position.
struct SerialRowSelfAddress {
    int flag = -1, addressBits = 0;
    int columnFirst = 0, columns = 0, columnRow = 0;
};

// Package pins of the programming functions (0: the part has none).
struct SerialRowPins {
    int pinCount;
    int vcc, gnd, edit;
    std::array<int, 6> row;  // address bits 0 .. 5 (the mode pins where archSelect is set)
    int clock, dataIn, strobe, dataOut, progVerify;
    int archSelect;  // high: the strobe reaches the architecture row, or the bulk erase with the mode pins at 58
};

// A run of consecutive fuses in a row.
struct SerialRowRun {
    int first, last;
};

// The rows and the fuse each of their bits reaches. Fuses are the numbers
// the image keeps; those past the JEDEC map (the used-terms row, a
// configuration cell the programs write and never read) follow it.
struct SerialRowMap {
    int columns;  // array rows, one an input column; bit j of row r is fuse r + columns * j
    int rowBits;  // bits of an array row (one a product term), of the user-signature row and of the signature
    int uesFuse, uesSkip;  // the user signature's first fuse in row `columns`, after uesSkip bits without one
    int archRow;           // the architecture row's address, -1 where archSelect reaches it
    std::span<const SerialRowRun> arch;  // bit j of the architecture row: the j-th fuse the runs list
    int configRow = -1, configFuse = -1;  // a one-bit row
    bool configByPulse = false;           // a pulse programs its cell, whatever was shifted
    int termRow = -1, termFuse = -1;      // the row of used product terms (rowBits bits)
    int fuses = 0;                        // cells the image keeps ahead of its security byte
    int securedBelow = 0;                 // a secured part reads fuses below this as 1
    // The long rows whose columns run in a fixed order give their rows as
    // functions instead (arch: the architecture select high); they replace
    // the fields above that place bits.
    int (*rowBitsOf)(int row, bool arch) = nullptr;
    int (*fuseOf)(int row, bool arch, int bit) = nullptr;
    int fuseSelect = 0, selectedFuse = -1;  // a pin picking a second cell of the one-bit row
    int statusRow = -1;  // reads 1s with 0 in its last bit on a secured part
};

// The electronic signature: text (last character first, least significant
// bit first, unless forward), or coded fields where text is null.
struct SerialRowSignature {
    const char* text = nullptr;
    bool forward = false;
    int bits = 64;  // bits the signature row loads (the text or the fields fill the first ones)
    int algorithm = 0, device = 0, maker = 0, verify = 0, erase = 0, program = 0, programVoltage = 0,
        readVoltage = 0;
    int eraseCount = 0;  // bits 0 .. 6 of the coded fields
};

struct SerialRowKind {
    const char* name;
    SerialRowPins pins;
    SerialRowMap map;
    SerialRowAddressing addressing;
    SerialRowSignature signature;
    PldLogicKind logic;  // the logic it works as, powered without the edit supply
    int vccMinMv;
    int editMinMv;                 // the edit mode needs this on the edit pin
    int programMinMv, eraseMinMv;  // a write or an erase needs this on the edit pin
    int editMaxMv;                 // above it the part is harmed
    const char* editPinName;       // in the damage report
    int programVccMinMv;           // a write or an erase needs this on VCC (3.3 V parts that program at 5 V)
    std::uint32_t pulseMinUs, eraseMinUs;
    bool commitOnDataIn;  // the security cell and the bulk erase take data in high
    // The long-row kinds: the address bits clocked in behind the data (one
    // more standing on data in where topBitOnDataIn), architecture rows
    // addressed like the others while the select is high, their own
    // signature and security rows, and the bulk erase by mode pins at a
    // value or by erase pins all high.
    int addressBits = 6;
    bool topBitOnDataIn = false;
    bool archRowsAddressed = false;
    int signatureRow = 58, securityRow = 61;
    std::array<int, 4> modePins{};
    int eraseMode = -1;
    std::array<int, 4> erasePins{};
    bool loadClears = false;       // a load clears the register first
    bool wrongIdFlipsBit = false;  // a wrong chip's text differs in bit 0 of its first character
    bool gangPins = true;          // data out and the select (or address bit 4) are its own lines on the eight-socket board
    // The shifted-address GAL kinds: the architecture select switches the
    // clock and strobe to an architecture register of its own; every address
    // loads a whole row, a bit without a cell reading 1; the user signature
    // may sit in a row of its own; the image may keep the security byte
    // ahead of the used-terms row.
    bool archOwnRegister = false;
    std::vector<int> archFuses;  // bit j of the architecture row (empty: the map's runs)
    bool securityHidesArch = false;
    bool fullRows = false;
    int uesRow = -1, uesBits = -1;  // -1: row `columns`, the rest of the row
    int securityByte = -1;          // -1: after the cells
    bool readsBehind = false;       // a load senses the row latched at the strobe before
    std::uint32_t archEraseMinUs = 0;  // an architecture strobe this long is the bulk erase (0: none)
    bool erasePinsNeedSelect = false;  // the erase pins count only on an architecture write
    bool eraseTakesDataIn = false;     // the bulk erase by row 63 takes data in high
    int gangOwnPin = -1;               // the own line on the eight-socket board (-1: the select or address bit 4)
    // The CPLD kind in its parallel programming mode: eight address pins,
    // several supply and ground pins, a register of its own length that a
    // write takes through the stages' inputs, the security cell among the
    // array's cells, and a secured part that reads zeros.
    std::array<int, 2> moreRowPins{};         // address bits 6 and 7 (0: none)
    std::array<int, 3> moreVcc{}, moreGnd{};  // further supply and ground pins (0: none)
    int highVoltagePin = 0;          // another pin held to the edit pin's limit (a high-voltage entry on it)
    int bulkEraseRow = 63;           // the row whose write is the bulk erase where there is no select
    int registerBits = 0;            // the register's stages (0: the longest row of any kind, 416)
    bool writesStageInputs = false;  // a write takes each stage's input: the next stage, the last from data in
    int securityFuse = -1;           // the security cell is this cell of the image (-1: a byte of its own)
    bool securedReadsZeros = false;  // a secured part loads every row but the signature as zeros
    char wrongIdFirst = '0';         // the first character of a wrong chip's text (unless wrongIdFlipsBit)
    // The self-addressing GAL kind (the GAL6001/6002): the addressing by the
    // register's contents, a fifth erase pin, and a coded signature the part
    // keeps in the image behind the security byte, shown from a register
    // position on, rewritten as a whole by a write to the signature row
    // (secured or not) and kept by the bulk erase.
    SerialRowSelfAddress selfAddress{};
    std::array<int, 2> moreErasePins{};  // further erase pins (0: none)
    int storedSignatureBits = 0;         // 0: the signature is fixed
    int signatureFirst = 0;              // the register position of a stored signature's bit 0
};

std::unique_ptr<ChipModel> MakeSerialRowPld(const SerialRowKind& kind);

}  // namespace fennick::sim
