#include "algo/cpld/cpld_families.h"

#include "algo/cpld/atf150x_jtag.h"
#include "algo/cpld/byte_lane_epld.h"
#include "algo/cpld/coolrunner2_jtag.h"
#include "algo/cpld/cycle_counter_epld.h"
#include "algo/cpld/hv_select_epld.h"
#include "algo/cpld/id_word_epld.h"
#include "algo/cpld/isp_param_row_pld.h"
#include "algo/cpld/jtag_array_pld.h"
#include "algo/cpld/jtag_calib_pld.h"
#include "algo/cpld/jtag_column_pld.h"
#include "algo/cpld/lc4000_jtag.h"
#include "algo/cpld/m4a_jtag.h"
#include "algo/cpld/max2_jtag.h"
#include "algo/cpld/max7000.h"
#include "algo/cpld/max7000s_jtag.h"
#include "algo/cpld/mode_entry_jtag.h"
#include "algo/cpld/mode_pin_epld.h"
#include "algo/cpld/onehot_cpld_jtag.h"
#include "algo/cpld/onehot_epld_jtag.h"
#include "algo/cpld/otp_bit_array.h"
#include "algo/cpld/otp_word_array.h"
#include "algo/cpld/parallel_array_pld.h"
#include "algo/cpld/parallel_word_epld.h"
#include "algo/cpld/row_array_pld.h"
#include "algo/cpld/serial_row_epld.h"
#include "algo/cpld/shift_array_pld.h"
#include "algo/cpld/text_signature_epld.h"
#include "algo/cpld/two_pass_epld.h"
#include "algo/cpld/wide_epld.h"
#include "algo/cpld/xc9500_parallel.h"
#include "algo/cpld/xpla3_jtag.h"

namespace fennick {

void RegisterCpldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterAtf150x();
    RegisterIdWordEpld();
    RegisterCoolRunner2();
    RegisterJtagColumnPld();
    RegisterJtagCalibPld();
    RegisterLc4000();
    RegisterM4a();
    RegisterMax2Jtag();
    RegisterMax7000();
    RegisterMax7000sJtag();
    RegisterModeEntryJtag();
    RegisterWideEpld();
    RegisterTwoPassEpld();
    RegisterOtpWordArrays();
    RegisterOtpBitArray();
    RegisterXc9500Parallel();
    RegisterSigEpld();
    RegisterHvEpld();
    RegisterModeEpld();
    RegisterOneHotCpldJtag();
    RegisterRowArrayPld();
    RegisterShiftArrayPld();
    RegisterJtagArrayPld();
    RegisterXpla3();
    RegisterCycleCounterEplds();
    RegisterSerialRowEplds();
    RegisterParallelWordEpld();
    RegisterParallelArrayPlds();
    RegisterIspParamRowPld();
    RegisterByteLaneEpld();
    RegisterOneHotEpld();
}

}  // namespace fennick
