#include "algo/mcs51/mcs51_families.h"

#include "algo/mcs51/at89_gang.h"
#include "algo/mcs51/at89lp5x_serial.h"
#include "algo/mcs51/at89lp_bytewide.h"
#include "algo/mcs51/at89c5x_12v.h"
#include "algo/mcs51/at89c5x_flash.h"
#include "algo/mcs51/at89cx051_flash.h"
#include "algo/mcs51/flash89c51_gang.h"
#include "algo/mcs51/flash99c5x.h"
#include "algo/mcs51/flash99c5x_gang.h"
#include "algo/mcs51/i8748.h"
#include "algo/mcs51/icp_crc.h"
#include "algo/mcs51/is89c5x_flash.h"
#include "algo/mcs51/lpc76x_gang.h"
#include "algo/mcs51/lpc76x_serial.h"
#include "algo/mcs51/mcs51_classic.h"
#include "algo/mcs51/mcs51_cmd_flash.h"
#include "algo/mcs51/mcs51_command_port.h"
#include "algo/mcs51/mcs51_counter_otp.h"
#include "algo/mcs51/mcs51_counter_port.h"
#include "algo/mcs51/mcs51_enc_eprom.h"
#include "algo/mcs51/mcs51_gang_eprom.h"
#include "algo/mcs51/mcs51_latch.h"
#include "algo/mcs51/mcs51_latched_usb.h"
#include "algo/mcs51/mcs51_lock_check_eprom.h"
#include "algo/mcs51/mcs51_sequenced_eprom.h"
#include "algo/mcs51/mcs51_variants.h"
#include "algo/mcs51/mcs51_wdt_register_usb.h"
#include "algo/mcs51/mx10_flash.h"
#include "algo/mcs51/p89c51_flash.h"
#include "algo/mcs51/p89c51rx_flash.h"
#include "algo/mcs51/p89lpc9xx.h"
#include "algo/mcs51/re2_serial.h"
#include "algo/mcs51/rx2_gang.h"
#include "algo/mcs51/hsb_flash.h"
#include "algo/mcs51/strobe_flash.h"
#include "algo/mcs51/sm59xx.h"
#include "algo/mcs51/flash_sig_vpp.h"
#include "algo/mcs51/p87c51mx2.h"
#include "algo/mcs51/m6759_clocked.h"
#include "algo/mcs51/sst89_boot.h"
#include "algo/mcs51/p89v66x.h"
#include "algo/mcs51/sst89_rc.h"
#include "algo/mcs51/mux_cmd_flash.h"
#include "algo/mcs51/mpc89x51.h"
#include "algo/mcs51/hw_byte_serial.h"
#include "algo/mcs51/sst89_flash.h"
#include "algo/mcs51/w78e052.h"
#include "algo/mcs51/w78e378.h"
#include "algo/mcs51/w78e_flash.h"
#include "algo/mcs51/watchdog_flash.h"
#include "algo/mcs51/watchdog_gang.h"
#include "algo/mcs51/xa_eprom.h"
#include "algo/mcs51/xa_flash.h"
#include "algo/mcs51/at89s8253_parallel.h"
#include "algo/mcs51/p89c5xx2_flash.h"
#include "algo/mcs51/at89sx051_parallel.h"
#include "algo/mcs51/t87c5111.h"
#include "algo/mcs51/p89c669_flash.h"

namespace fennick {

void RegisterMcs51Families() {
    // One line a family module: its records, then its device registrations.
    RegisterMcs51Classic();
    RegisterAt89c5xFlash();
    Register89C51RxFlash();
    Register89C51Flash();
    RegisterSst89Flash();
    Register89C51XaFlash();
    RegisterIs89C5xFlash();
    RegisterMcs51SequencedEprom();
    RegisterMcs51LatchedUsb();
    RegisterMcs51WdtRegisterUsb();
    RegisterMcs51CommandPort();
    RegisterMcs51CounterOtp();
    RegisterMcs51CounterPort();
    RegisterMcs51LockCheckEprom();
    RegisterXaEprom();
    RegisterMcs51GangEprom();
    RegisterAt89Gang();
    RegisterWatchdogGang();
    Register8748();
    RegisterW78eFlash();
    RegisterW78e378();
    RegisterW78E052();
    Register8051Latch();
    Register8051CmdFlash();
    RegisterAt89cx051Flash();
    RegisterMcs51Variants();
    Register87LPC76x();
    Register87LPC76xGang();
    RegisterP89LPC9xx();
    RegisterRe2Serial();
    RegisterRx2Gang();
    Register89c51Gang();
    Register99c5xGang();
    RegisterHsbFlash();
    RegisterStrobeFlash();
    RegisterSM59xx();
    RegisterFlashSigVpp();
    RegisterP87C51Mx2();
    RegisterM6759();
    RegisterAT89LP5xSerial();
    RegisterAT89LPByteWide();
    RegisterSst89Boot();
    RegisterP89v66x();
    RegisterSst89Rc();
    RegisterMuxCmdFlash();
    RegisterMpc89x51();
    RegisterHwByteSerial();
    RegisterMcs51EncEprom();
    RegisterAt89c5x12V();
    RegisterMx10Flash();
    Register99c5xFlash();
    RegisterWatchdogFlash();
    RegisterAt89s8253Parallel();
    RegisterP89c5xX2Flash();
    RegisterAt89sx051Parallel();
    RegisterT87c5111();
    RegisterP89c669Flash();
    RegisterIcpCrc();
}

}  // namespace fennick
