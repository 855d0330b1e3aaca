// The ATF-type simple PLDs whose rows are long and whose row address is
// shifted in behind the row's data (the ATF750C and ATF2500C kinds): one
// serial-row model configured by the part's pins, rows, address length,
// signature text and its special rows. Tests take a part's row and change it
// to see how the programs treat other chips.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {

struct AtfLongRowChip {
    const char* name;
    int pinCount;
    int vcc, gnd, edit;  // package pins
    int pulseEnable, clock, dataIn, strobe, dataOut, archSelect;
    int fuseSelect;                // picks the second fuse of the one-bit row (0: none)
    std::array<int, 4> modePins;   // at eraseMode they make a write pulse the bulk erase (0: none)
    std::array<int, 4> erasePins;  // all high make a write pulse the bulk erase (0: none)
    int eraseMode;
    int clockedAddressBits;  // address bits clocked in behind the data, least significant first
    bool topBitOnDataIn;     // one more address bit stands on data in
    // Bits of a row (0: none), and the image fuse of one of its bits (-1: none).
    int (*rowBits)(int row, bool arch);
    int (*fuseOf)(int row, bool arch, int bit);
    int fuses;         // fuses the image keeps
    int securedBelow;  // a secured part reads fuses below this as 1
    int signatureRow, signatureBits;
    const char* signature;  // the text, its last character first, least significant bit first
    int securityRow;
    int statusRow;  // reads 1s with 0 in its last bit on a secured part (-1: none)
    int oneBitRow, oneBitFuse, selectedFuse;  // a row whose one cell a pulse programs; the selected one
    int vccMinMv, editMinMv, programMinMv, editMaxMv;
    std::uint32_t pulseMinUs, eraseMinUs;
};

// The row of a part by its device name; null when there is none.
const AtfLongRowChip* FindAtfLongRowChip(std::string_view name);
std::unique_ptr<ChipModel> MakeAtfLongRowChip(const AtfLongRowChip& row);

}  // namespace fennick::sim
