// The one-time-programmable and windowed-EPROM 14-bit PICs: the PIC16C6x/7x
// family (algorithm 111), the PIC12C67x (115), the PIC14000 (116) and the
// PIC16C7xx parts with their own option dialog (336). Every word is pulsed
// until it reads back right and then over-programmed; the configuration word
// gets a fixed burst of pulses. None of them erases electrically.
#pragma once

#include <cstdint>

namespace fennick {

void RegisterPicMidrangeOtp();

// The configuration-area routines, also the Read and Program buttons of the
// configuration dialog: the read stores the IDs and the configuration word in
// the working values and the buffer; Security programs them (1, or -1 when
// the configuration word or an ID does not read back).
void RdConfigPIC16C6x7x();
void RdConfigPIC12C67x();
void RdConfigPIC14000();
void RdConfig16C7xx();
int Sec16C6x7x();
int Sec12C67x();
int Sec14000();
int Sec16C7xx();

// The word Security of algorithm 111 burns for a configuration word, and the
// mask it compares under, by SubAlgo.
struct PicOtpCfgBurn {
    std::uint16_t word, mask;
};
PicOtpCfgBurn Sec16C6x7xWord(int subAlgo, std::uint32_t cfg);
PicOtpCfgBurn Sec12C67xWord(std::uint32_t cfg);
PicOtpCfgBurn Sec14000Word(std::uint32_t cfg);
PicOtpCfgBurn Sec16C7xxWord(std::uint32_t cfg);

}  // namespace fennick
