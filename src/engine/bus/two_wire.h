// Two-wire (I2C-bus) serial EEPROMs of the 24 series, bit-banged one pin level
// at a time through the hardware vector. The part sits as an 8-pin package at
// the bottom of the socket. The acknowledge is never read: a part that does not
// answer shows up in verify.
//
// An operation: Init, SetRdAddr, the read loop with RdByte per cell (or the
// page loop with PgmPage per page), Stop, PowerOff. Where the vector queues its
// calls, RdByte only queues its samples and I2cRdByteCb decodes them once the
// queue has run; where it acts at once, RdByte leaves the byte in read_d.
#pragma once

#include <cstdint>

namespace fennick {

class CI2c {
public:
    // Socket pins of the 8-pin part and the wait after every pin change
    // (HwFunc.Delay units). Init sets them; a family may lower BitDelay after.
    std::uint8_t Scl = 26, Sda = 25, Wp = 27, A0 = 21, A1 = 22, A2 = 23, Vcc = 28, Gnd = 24;
    std::uint8_t Spare = 0;
    std::uint8_t BitDelay = 4;

    // Powers the part for the operation (1 program, any other a read type).
    // 1, or -1 when the supplies could not be switched (nothing is left on).
    int Init(int op);
    void PowerOff();

    // Level 0, 1, or 2 to release the pin.
    void SetPin(int pin, int level);
    void Clock();
    void Start();
    void Stop();
    void WrByte(int byte);
    // One byte in; last: no acknowledge, so the part ends its sequential read.
    void RdByte(bool last);

    // Points the part's address counter at the address and turns the bus
    // round for reading, by the device's sub-algorithm: 0 a one-byte address
    // in the command itself, 1 address bits 8-10 in the device byte, 2 to 4
    // two address bytes.
    void SetRdAddr(std::uint32_t address);
    // Writes the cells of the running page step (CurPageCells) from the buffer at Cur (stepping BuffInc) to the
    // address, then waits the write time pg.Tpwp. 1, or -1 after a transfer
    // failure.
    int PgmPage(std::uint32_t address);
};

extern CI2c i2c;

// The read-back decoder of the queued models: eight SDA samples, the first
// as bit 7.
std::uint32_t I2cRdByteCb();

}  // namespace fennick
