// Faults that tests inject into a simulated programmer and its socket.
#pragma once

#include <cstdint>

namespace fennick::sim {

struct Faults {
    // Transport: transfers are counted from 1 on each programmer (control
    // requests and bulk transfers alike). The n-th one fails, comes back short,
    // or pulls the cable (every later one fails and the programmer leaves the
    // bus until it is plugged in again). 0 = no such fault. On a parallel-port
    // programmer every port access (data or control write, status read) is a
    // transfer, and only failTransferAt applies: the n-th access does not reach
    // the programmer and the host's port reports an I/O error.
    int failTransferAt = 0;
    int shortTransferAt = 0;
    int pullCableAt = 0;
    bool neverReady = false;  // the status never shows the batch done

    // Socket and chip.
    bool emptySocket = false;
    int openPin = 0;       // a socket pin without contact, 0 none
    bool wrongId = false;  // the chip answers another identifier
    std::uint32_t stuckBitAddr = 0;
    std::uint8_t stuckBitMask = 0;  // bits that stay 1 at stuckBitAddr
    bool chipNeverReady = false;
    // A program at or above this array byte address never finishes (the
    // chip stays busy from then on); -1 none. Earlier cells program as usual.
    std::int64_t chipNeverReadyFrom = -1;
    int badBlock = -1;
    // A parallel NAND block that has worn out: a program or an erase in it
    // changes nothing and reports failure in the status (bit 0); -1 none.
    // On a status-register NOR flash the block of that index keeps its cells
    // on an erase and reports the erase error (bit 5).
    int failStatusBlock = -1;

    // Programmer side, below the drivers. A pin whose driver never reaches
    // the pin (the pin follows the pull as if released), and the switches of
    // one pin that never close (bit n: the switch kind n of sim/board.h:
    // 0 VCC, 1 VPP, 2 ground, 3 VCC relay, 4 ground relay, 5 PIC VPP). 0 none.
    int deadDriverPin = 0;
    int deadSwitchPin = 0;
    unsigned deadSwitches = 0;
    // A logic register whose bits stay set (a byte transfer or a bus cycle
    // that never ends): every read of register stuckRegister, queued or
    // direct, has stuckRegisterBits set in what it answers. -1 none.
    int stuckRegister = -1;
    std::uint8_t stuckRegisterBits = 0;
    // Two socket pins shorted together (a solder bridge, a bent contact): a
    // pin that is not driven reads what the other one is driven to, and of
    // two driven pins the low one wins. 0 none.
    int shortPinA = 0, shortPinB = 0;

    // A coupling fault in a RAM: a write that leaves the bits coupleFromBits
    // set in the cell at coupleFromAddr forces the bits coupleToBits to 1 in
    // the cell at coupleToAddr. With both addresses equal it couples
    // neighbouring bits of one word (a bridge between two cells of a row).
    // coupleFromBits 0 = no such fault.
    std::uint32_t coupleFromAddr = 0, coupleToAddr = 0;
    std::uint8_t coupleFromBits = 0, coupleToBits = 0;
};

}  // namespace fennick::sim
