// What the parallel-mode 8051 families share: the socket pin of every port
// line in the 40-pin DIP (package pin n on socket pin n + 4) and the 44-pin
// PLCC placement (n + 2, with the PLCC's unconnected pins in between), the
// read decoding of an encryption table, the table writer, and the lock steps
// that a protect level adds up.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

enum class M51 : std::uint8_t {
    P1_0,
    P1_1,
    P1_2,
    P1_3,
    P1_4,
    P1_5,
    P1_6,
    P1_7,
    Rst,
    P3_0,
    P3_1,
    P3_2,
    P3_3,
    P3_4,
    P3_5,
    P3_6,
    P3_7,
    Xtal2,
    Xtal1,
    P2_0,
    P2_1,
    P2_2,
    P2_3,
    P2_4,
    P2_5,
    P2_6,
    P2_7,
    Psen,
    Ale,
    Ea,
    P0_0,
    P0_1,
    P0_2,
    P0_3,
    P0_4,
    P0_5,
    P0_6,
    P0_7,
};

enum class M51Layout { Dip40, Plcc44 };

// The socket pin of a line in a layout.
int M51Pin(M51 line, M51Layout layout);

// The layout of a package by pin count: the DIP placement for the counts
// given, the PLCC one for the others (a module with no PLCC wiring passes
// none and gets no layout for them).
struct M51LayoutRule {
    std::span<const int> dipCounts;
    bool plccOtherwise;
};
bool M51LayoutOf(int pinCount, const M51LayoutRule& rule, M51Layout& layout);

// The 40-pin DIP or 44-pin PLCC placement of the device's package; any other
// is logged ("No pin assignment for 8051 socket (n pins)") and refused.
bool M51LayoutDipOrPlcc(M51Layout& layout);

// Defines pin group g as the lines in order (bit i of a group value drives
// line i).
void M51PinGroup(int g, std::span<const M51> lines, M51Layout layout);

// A code byte read from the chip as the program sees it when reads are
// decoded (svEncMode 1): NOT(raw XOR key), the key byte being the table's
// at address mod its size. Raw when decoding is off.
std::uint8_t M51DecodeRead(std::uint8_t raw, std::uint32_t address);

// A code read decoded by each cell's device address, on both kinds of
// programmer: setHigh(a) before the first cell and at every 256-byte block,
// issue(a) strobes one cell (a direct model leaves its byte in read_d),
// usbRaw() takes a queued byte back, decode(raw, a) gives the code byte.
int M51DecodedRead(const std::function<void(std::uint32_t)>& setHigh,
                   const std::function<void(std::uint32_t)>& issue, std::uint32_t (*usbRaw)(),
                   std::uint32_t (*decode)(std::uint32_t raw, std::uint32_t address), int type);
// A train of count pulses of pg.Tpwp on the PROG pin with channel 1 at the
// programming level (0.1 V), 10 us after each; channel 1 back at 5.0 V
// after it. The data lines are the caller's.
void M51PulseTrain(int prog, int vppLevel, int count);

// M51DecodeRead as a decode for M51DecodedRead.
std::uint32_t M51DecodeByte(std::uint32_t raw, std::uint32_t address);

// Writes the encryption table: at(index, byte) for every table byte (the
// records that address each one, blank or not), then write(index, byte) for
// every byte but 0xFF (a blank key byte is left unprogrammed). The number of
// bytes written.
int M51WriteEncTable(const std::function<void(int index, std::uint8_t key)>& write,
                     const std::function<void(int index, std::uint8_t key)>& at = {});

// The lock steps of a protect level: steps 0..level of the list, in order,
// each one through step(i); a step's result other than 1 ends the walk with
// it. A level past the list (the "None" item) runs no step.
int M51LockSteps(int level, int steps, const std::function<int(int step)>& step);

}  // namespace fennick
