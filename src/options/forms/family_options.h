// The option dialogs and option routines of the microcontroller, NAND, NOR
// and logic-device families, registered by name at start-up.
#pragma once

namespace fennick {

void RegisterUsbNorOptions();  // JEDEC NOR flash of the USB models
void RegisterLatchFlashOptions();  // JEDEC flash of the parallel-port models
void RegisterLatchBootOptions();  // boot-block and lockdown flash of the parallel-port models
void RegisterIntelFlashOptions();  // Intel-command flash of the bus-engine and USB models
void RegisterNandOptions();  // NAND flash
void RegisterMcs51Options();  // 8051-family microcontrollers
void RegisterPicOptions();  // PIC microcontrollers
void RegisterAvrOptions();  // AVR microcontrollers
void RegisterAt91Options();  // AT91SAM7S ARM microcontrollers
void RegisterLpc2xxxOptions();  // LPC2xxx ARM microcontrollers
void RegisterStm8Options();  // STM8 and HCS08 microcontrollers
void RegisterSt6St7Options();  // ST62 and ST7 microcontrollers
void RegisterSxOptions();  // SX microcontrollers
void RegisterAce1x0xOptions();  // ACE1x0x microcontrollers
void RegisterZilogOptions();  // Zilog Z86E and Z8F microcontrollers
void RegisterGms87c1202Options();  // GMS87C1202 microcontrollers
void RegisterPldOptions();  // simple PLDs
void RegisterCpldOptions();  // CPLDs
void RegisterProtectOptions();  // page-write memories with software data protection
struct OptionFormDesc;
OptionFormDesc DescribeProtectOptions();  // the "Data Protection Mode" dialog

}  // namespace fennick
