// High-voltage serial programming of the small AVR parts: 12 V on RESET and
// four lines, the serial clock SCI from the host, serial data in SDI, serial
// instruction in SII and serial data out SDO (which also reads high when a
// write is done). Every exchange is an 11-clock frame: a start clock, eight
// data clocks carrying one data byte on SDI and one instruction byte on SII,
// most significant bit first, and two closing clocks; SDO shifts a byte out
// during the frame after a read instruction.
//
// The instruction byte drives the part's parallel programming lines: XA1:XA0
// in bits 6-5 (00 address, 01 data, 10 command, 11 none), BS1 in bit 4, WR
// (low active) in bit 3, OE (low active) in bit 2, BS2 in bit 1 and PAGEL in
// bit 0.
#pragma once

#include <cstdint>

namespace fennick {

class PinSampler;

struct HvspPins {
    std::uint8_t reset = 0, sci = 0, sdi = 0, sii = 0, sdo = 0;
};

// Instruction bytes on SII.
inline constexpr std::uint8_t kSiiLoadCommand = 0x4C, kSiiAddrLow = 0x0C, kSiiAddrHigh = 0x1C,
                              kSiiDataLow = 0x2C, kSiiDataHigh = 0x3C, kSiiIdle = 0x6C, kSiiIdleBs1 = 0x7C,
                              kSiiIdleBs2 = 0x6E, kSiiIdleBs1Bs2 = 0x7E, kSiiPagelLow = 0x6D, kSiiPagelHigh = 0x7D,
                              kSiiWriteLow = 0x64, kSiiWriteHigh = 0x74, kSiiWriteExt = 0x66, kSiiReadLow = 0x68,
                              kSiiReadHigh = 0x78, kSiiReadHighFuse = 0x7A, kSiiReadExtFuse = 0x6A;

// The frame engine. One SCI clock is `pulses` high-low pulses of the clock
// pin; with `delayed` each edge is followed by one HwFunc.Delay unit.
class AvrHvsp {
public:
    HvspPins pins;
    int pulses = 1;
    bool delayed = false;

    void Clock();
    void Clocks(int n);
    // The 11-clock frame.
    void SendFrame(std::uint8_t sdi, std::uint8_t sii);
    // The same frame, sampling SDO after the start clock and after each of
    // the first seven data clocks (eight readings, most significant first).
    void XferFrame(std::uint8_t sdi, std::uint8_t sii, PinSampler& samples);
    // Eight data clocks alone, without the start and closing clocks.
    void DataBits(std::uint8_t sdi, std::uint8_t sii);
    // Eight clocks, SDO sampled after each.
    void ReadBits(PinSampler& samples);
    // The next eight readings as a byte, the first one in bit 7.
    static std::uint8_t Byte(PinSampler& samples);

    // Steps of the instruction set.
    void LoadCommand(std::uint8_t c) { SendFrame(c, kSiiLoadCommand); }
    void LoadAddrLow(std::uint8_t v) { SendFrame(v, kSiiAddrLow); }
    void LoadAddrHigh(std::uint8_t v) { SendFrame(v, kSiiAddrHigh); }
    void LoadDataLow(std::uint8_t v) { SendFrame(v, kSiiDataLow); }
    void LoadDataHigh(std::uint8_t v) { SendFrame(v, kSiiDataHigh); }
    void NoOperation() { SendFrame(0, kSiiLoadCommand); }
    // Two frames: the strobe instruction, then its idle form.
    void Pair(std::uint8_t first, std::uint8_t second) {
        SendFrame(0, first);
        SendFrame(0, second);
    }
    // A read instruction, then the frame that shifts the byte out on SDO.
    void IssueRead(std::uint8_t readSii, std::uint8_t idleSii, PinSampler& samples) {
        SendFrame(0, readSii);
        XferFrame(0, idleSii, samples);
    }
    // SDO high within tries x delayUs (see PollPin).
    int WaitReady(std::uint32_t delayUs, int tries) const;
};

}  // namespace fennick
