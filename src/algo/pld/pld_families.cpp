#include "algo/pld/pld_families.h"

#include "algo/pld/atf1500_parallel.h"
#include "algo/pld/atf16v8.h"
#include "algo/pld/atf22v10.h"
#include "algo/pld/atf2500c.h"
#include "algo/pld/atf750c.h"
#include "algo/pld/ee20_pld.h"
#include "algo/pld/ee_row_column_pld.h"
#include "algo/pld/fpla_287.h"
#include "algo/pld/gal_16v8.h"
#include "algo/pld/gal_20ra10.h"
#include "algo/pld/gal_6001.h"
#include "algo/pld/gal_coded_rows.h"
#include "algo/pld/gal_coded_shifted.h"
#include "algo/pld/gal_shifted_row.h"
#include "algo/pld/gang_atf_spld.h"
#include "algo/pld/gang_cycle_counter.h"
#include "algo/pld/gang_gal_pes.h"
#include "algo/pld/gang_jtag_pld.h"
#include "algo/pld/isp_four_wire.h"
#include "algo/pld/isp_row_select.h"
#include "algo/pld/otp_pal_groups.h"
#include "algo/pld/otp_pal_outputs.h"
#include "algo/pld/otp_pal_single.h"
#include "algo/pld/otp_pal_vihh.h"
#include "algo/pld/output_block_rows.h"
#include "algo/pld/pa_arrays.h"
#include "algo/pld/row64_pld.h"
#include "algo/pld/strobed_row.h"

namespace fennick {

void RegisterPldFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterGal16V8();
    RegisterOtpPalGroups();
    RegisterOtpPalOutputs();
    RegisterOtpPalSingle();
    RegisterOtpPalVihh();
    RegisterFpla287();
    RegisterGalShiftedRow();
    RegisterGal20RA10();
    RegisterStrobedRowPld();
    RegisterGangCycleCounter();
    RegisterGangJtagPld();
    RegisterGangAtfSpld();
    RegisterGangGalPes();
    RegisterEeRowColumnPlds();
    RegisterPaArrays();
    RegisterAtf16V8();
    RegisterAtf22V10();
    RegisterAtf750C();
    RegisterAtf2500C();
    RegisterGalCodedRows();
    RegisterIspFourWire();
    RegisterRow64Plds();
    RegisterGal6001();
    RegisterOutputBlockRows();
    RegisterGalCodedShifted();
    RegisterIspRowSelect();
    RegisterEe20Pld();
    RegisterAtf1500();
}

}  // namespace fennick
