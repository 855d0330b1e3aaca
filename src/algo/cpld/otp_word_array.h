// One-time-programmable logic arrays that behave like a small PROM: a row
// and column address select a word of 8 or 10 fuses, read on data pins that
// go low for a programmed fuse; a word is pulsed on pin 25 until it reads
// back as wanted, then given one overprogram pulse. Security is a timed
// high-voltage sequence on a control pin.
#pragma once

#include <cstdint>

namespace fennick {

int RdOtpArray_276(int type);
int PgmOtpArray_276();
int SecOtpArray_276();
int RdOtpArray_277(int type);
int PgmOtpArray_277();
int SecOtpArray_277();
int RdOtpArray_278(int type);
int PgmOtpArray_278();
int SecOtpArray_278();

// Record 276's steps (the members use the same with their own table rows).
int PowerUpOtpArray_276(int op);
void PowerDownOtpArray_276();
int WordStepOtpArray_276(int row, int column, int type);
std::uint32_t RdWordOtpArray_276();
int PgmWordOtpArray_276();
void PgmPulseOtpArray_276(std::uint32_t us);

// The array of a record: rows x columns words of `lanes` fuses; the fuse of
// a lane of a word; the code on the record's address pins for the word
// (bit 0 the first address pin of the model's list: 276 pins 16-23, 277 pins
// 14-23, 278 pins 14-21); rows 0 for another record.
struct OtpArrayShape {
    int rows = 0, columns = 0, lanes = 0;
};
OtpArrayShape OtpArrayShapeOf(int algo);
std::uint32_t OtpArrayFuse(int algo, int row, int column, int lane);
std::uint32_t OtpArrayAddress(int algo, int row, int column);

void RegisterOtpWordArrays();

}  // namespace fennick
