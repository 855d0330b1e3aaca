// What the 89C51 routines share on the single-socket and the eight-socket
// programmers: the levels of the four mode lines (P2.6, P2.7, P3.6, P3.7),
// the port lines of the address and data groups, the pulse counts and
// widths, the lock bits, and the erase, which programs every cell to 0
// before it pulses until the array reads blank.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "algo/mcs51/mcs51_socket.h"

namespace fennick::p89c51 {

inline constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
inline constexpr int kAddrGroup = 0, kDataGroup = 1;
inline constexpr int kRestLevel = 50;
inline constexpr int kProgramPull = 30;  // pin-driver level while programming
inline constexpr int kLockPulses = 10, kEncPulses = 10;
inline constexpr std::uint32_t kEraseUs = 80000, kFinalEraseUs = 240000;
inline constexpr int kErasePasses = 50;
inline constexpr std::uint32_t kZeroFillEnd = 0x1FFF;  // the pre-programming covers 8 KB whatever the part's size
inline constexpr std::uint32_t kEncAreaBytes = 32;

// Levels of P2.6, P2.7 (the read enable), P3.6 and P3.7.
struct Levels {
    int p26, p27, p36, p37;
};
inline constexpr Levels kCodeProgram{0, 1, 1, 1}, kCodeRead{0, 1, 1, 1}, kSignature{0, 1, 0, 0}, kEncTable{0, 1, 0, 1},
    kChipErase{1, 0, 0, 0};
inline constexpr std::array<Levels, 3> kLockBits{{{1, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}}};

inline constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4,
                                                M51::P1_5, M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1,
                                                M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
inline constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                               M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
inline constexpr std::array<int, 1> kDipCounts{40};

// How a programmer drives the steps: its mode lines, its power cycle, the
// PROG line (ALE), one read of a code cell during the erase's blank passes,
// and its own erase pulse (which runs ErasePulse with its socket).
struct Socket {
    void (*setLevels)(const Levels&);
    void (*off)();
    int (*init)(int kind);
    int (*prog)();
    void (*blankRead)();
    void (*erasePulse)(std::uint32_t widthUs);
    bool gang;  // the eight-socket board: pgm_d and the data lines are set again around the fill, logged
};

// The programming level of channel 1 during pulses (0.1 V); every set-up
// takes pg.Vpp again.
extern int vppLevel;

void AddrHigh(std::uint32_t a);
void AddrLow(std::uint32_t a);

// count PROG pulses of pg.Tpwp at the programming level; the data lines are
// driven by the caller.
void Pulses(const Socket& s, int count);
// One erase pulse of the given width in the chip-erase mode.
void ErasePulse(const Socket& s, std::uint32_t widthUs);
// Lock bit 1, then 2 for a level other than 0, then 3 for level 2, each
// with kLockPulses pulses and the data lines high.
void LockBits(const Socket& s, int level);
// The whole erase after the caller's power-up in program mode: a pulse,
// every cell up to 8 KB, the table and the lock bits to 0, a pulse, then
// passes of a pulse, a power cycle and a blank read from the first byte
// still charged, and a closing pulse.
int Erase(const Socket& s);

}  // namespace fennick::p89c51
