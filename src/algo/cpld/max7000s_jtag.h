// MAX 7000S EPLDs programmed through their JTAG port on a socket adapter: 95
// rows of fixed length, the first row chosen by a one-hot address register
// and the following ones reached by the chip's own address counter. A
// signature row gives the erase and program times; the translators of
// max7000s_xlat.h carry the JEDEC fuse map to and from the row image.
#pragma once

namespace fennick {

inline constexpr int kAlgoMax7kS = 297;

void RegisterMax7000sJtag();

}  // namespace fennick
