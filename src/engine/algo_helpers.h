// Small steps the device families share: masked compares of registers and
// option bytes against the buffer, bit fields, fuse-cell steps, byte swaps and
// the reflected CRCs. Types are those of the read-type operations: 0 blank
// check, 2 store, 3 compare.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// v = value & mask; 2 stores v; 3: -1 when v differs from the stored byte
// under the mask; 0: -1 when v is not the whole mask (all bits set); else 1.
int ChkData8(std::uint8_t& stored, std::uint32_t value, std::uint32_t mask, int type);
int RdModeReg16(std::uint16_t& stored, std::uint32_t value, std::uint32_t mask, int type);
int RdModeReg32(std::uint32_t& stored, std::uint32_t value, std::uint32_t mask, int type);

// 2 stores the device value; 3 compares under the mask and writes both values
// and the mask to the debug trace on a difference (-1); else 1.
int CmpReg8(std::uint8_t device, std::uint8_t& buffer, std::uint8_t mask, int type);
int CmpReg16(std::uint16_t device, std::uint16_t& buffer, std::uint16_t mask, int type);
int CmpReg32(std::uint32_t device, std::uint32_t& buffer, std::uint32_t mask, int type);
int CmpReg64(std::uint64_t device, std::uint64_t& buffer, std::uint64_t mask, int type);

// stored = (stored & ~mask) | (value << shift).
void SetBitField8(std::uint8_t& stored, std::uint8_t mask, std::uint32_t value, int shift);
void SetBitField16(std::uint16_t& stored, std::uint16_t mask, std::uint32_t value, int shift);
// Word 0 lowest.
std::uint64_t Words4ToU64(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2, std::uint16_t w3);
// True when every byte under the mask equals value.
bool AllBytesMasked(std::span<const std::uint8_t> block, std::uint8_t mask, std::uint8_t value);

// The fuse-map view: GetBufBit shifted left.
std::uint32_t GetBufBitShl(std::uint32_t fuse, int shift);
// The per-fuse data step of the simple logic devices on bit (word >> shift)
// & 1: blank (0), store into the fuse map (2), verify (3), the check after
// security (6); a data compare (4) writes one compare line for a fuse that
// differs from the buffer and goes on; other types 1. With FuseProgress 1 the
// fuse moves the progress display first, and a confirmed "Abort?" there
// gives 3. A failing fuse goes to FailAddr; 1, -1 or 3.
int PldFuseBit(std::uint32_t fuse, int shift, std::uint32_t word, int type);
// The compare-file line of one fuse: its number, the buffer's and the chip's bit.
void WriteFuseCmpLine(std::uint32_t fuse, int buffered, int read);
// Type 1: the fuse's part of a program word (progress and FailAddr kept);
// other types the per-fuse data step, ErrFlag set on a failing fuse; 0.
std::uint32_t BitCellStep(std::uint32_t fuse, int shift, std::uint32_t value, int type);
std::uint32_t BitCellStepB(std::uint32_t fuse, int shift, std::uint32_t value, int type);

void Swap16InPlace(std::uint32_t& v);
std::uint16_t Swap16(std::uint16_t v);
// pgm_d byte-swapped when the byte-swap option is on.
void SwapWrDataOpt();

// Reflected CRCs, least significant bit first.
std::uint16_t Crc16Lsb(std::span<const std::uint8_t> data, std::uint16_t poly, std::uint16_t start);
std::uint8_t Crc8Lsb(std::span<const std::uint8_t> data, std::uint8_t poly, std::uint8_t start);

}  // namespace fennick
