// In-system-programmable PLDs on a four-wire serial port (MODE, SDI, SCLK,
// SDO, and an enable held low) whose rows are selected one-hot and moved
// through a data register in one or two segments (algorithm 293). Every
// operation checks the part's 32-bit identifier and reads its parameter row,
// which an erase writes back. The port is the one of the gang model's JTAG
// PLD (algo/pld/row_tap_port.h); the routines below are its steps here.
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoIspParamRow = 293;

// One row of the sub-algorithm table.
struct IspParamRowVariant {
    int rows, bits, powerDownInstr, segments;
    std::uint32_t id;
};
inline constexpr int kIspParamRowVariants = 5;
std::optional<IspParamRowVariant> IspParamRowVariantOf(int subAlgo);
// JEDEC fuse of bit b of segment s of row r.
std::uint32_t IspParamRowFuse(const IspParamRowVariant& v, int row, int segment, int bit);

// The parameter row's fields and the values the debug trace shows for them
// (0 for a code past its table).
struct IspParamFields {
    int algoOverlay, ispPrgm, verifyId, eraseId, programId, viepVoltageId, vievVoltageId;
};
IspParamFields IspParamFieldsAt(std::uint32_t first);
std::uint32_t IspVerifyUs_293(int code);
std::uint32_t IspEraseUs_293(int code);
std::uint32_t IspProgramUs_293(int code);
int IspVoltageTenths_293(int code);

// The port's steps (MODE = TMS, SDI = TDI, SCLK = TCK, SDO = TDO).
void IspClk_293(int mode, int sdi);
void IspClkSlow_293(int mode, int sdi);
void ShiftInsIsp_293(int ins);
void InsIsp_293(int ins);
void InsIsp2_293(int ins);
void InsRunIsp_293(int ins);
void ShiftInIsp_293(std::uint32_t bitAddress, int n);
int ShiftOutIsp_293(std::uint32_t bitAddress, int n);
void WaitIsp_293(std::uint32_t us);
void LoadAddrIsp_293(int row);
int RowBitIsp_293(std::uint32_t fuse, std::uint32_t position, int type);
int RowBitsIsp_293(int row, int type);
int RowIsp_293(int row, int type);
int PowerUpIsp_293();

int RdIsp_293(int type);
int PgmIsp_293();
int EraIsp_293();
int SecIsp_293();

void RegisterIspParamRowPld();

}  // namespace fennick
