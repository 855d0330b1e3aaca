#include "algo/parallel/usb_nor_families.h"

#include "algo/parallel/jedec_boot_usb.h"
#include "algo/parallel/jedec_buffer_flash.h"
#include "algo/parallel/jedec_byte_flash.h"
#include "algo/parallel/jedec_ppb_usb.h"
#include "algo/parallel/jedec_word_flash.h"
#include "algo/parallel/jedec_word_usb.h"
#include "algo/parallel/multi_die_usb.h"
#include "algo/parallel/page_buffer_nor.h"
#include "algo/parallel/two_bank_buffer_flash.h"

namespace fennick {

void RegisterUsbNorFamilies() {
    // One line a family module: its records, then its device registrations.
    RegisterJedecByteFlash();
    RegisterJedecPpbUsb();
    RegisterJedecWordFlash();
    RegisterJedecBufferFlash();
    RegisterPageBufferNor();
    RegisterTwoBankBufferFlash();
    RegisterJedecBootUsb();
    RegisterJedecWordUsb();
    RegisterMultiDieUsb();
}

}  // namespace fennick
