// In-system-programmable PLDs programmed through five pins (mode, clock,
// data in, data out and an enable held at ground) with five-bit
// instructions, a one-hot row-select register and one or two data registers
// a row (algorithm 292). Thirty-two variants, chosen by the device's
// sub-algorithm, differ in rows, register length, identifier and the
// socket pins held low.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoIspRowSelect = 292;

// One variant: rows R, register bits B, registers a row N, the 8-bit
// identifier, the device code of the 40-bit identification (compared only
// for manufacturer 161), a value the algorithm does not use, and the socket
// pins held low (three 16-bit words, bit 15 of word w = pin 16w + 1 down to
// bit 0 = pin 16w + 16; a 0 bit is driven low).
struct IspVariant {
    std::uint32_t rows, bits, regs, id, deviceCode, unused;
    std::uint32_t mask[3];
};

inline constexpr int kIspVariantCount_292 = 32;

// The variant of a sub-algorithm; none outside the table.
std::optional<IspVariant> IspVariantOf_292(int subAlgo);
// The programming wait of a sub-algorithm, us.
std::uint32_t IspProgramWaitUs_292(int subAlgo);
// Fuse of row r, register k, bit j.
std::uint32_t IspFuse_292(const IspVariant& v, int row, int reg, int bit);

int RdIsp_292(int type);
int PgmIsp_292();
int EraIsp_292();
int SecIsp_292();

void RegisterIspRowSelect();

}  // namespace fennick
