// The hardware-vector routines of the USB programmers: socket pins (level,
// driver, clock), the switch latches that put the programming supply, VCC and
// ground onto pins, the supply DACs set from the calibration tables of the
// boot EEPROM, the pull setting and the reset. The second generation (models
// 4 to 7) and the third (models 8 and 9) differ in their latch maps, DAC
// channel order and reset; every routine only queues commands.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

// Last level written to each pin: 0 low, 1 high, 2 floating.
extern std::array<std::uint8_t, 48> UsbPinState;

int UsbRdPin(int pin);
int UsbGetPin(int pin);
void UsbSetPin(int pin, int level);
void UsbClkOut(int pin, int on);
// The programmer's clock of 24 MHz / (value + 1); below 1 MHz it runs at 1 MHz.
void UsbSetClk(int kHz);
int HasGndRelayUsb(int pin);
void SwLatch52Y2(int flag, int on);
// Raw DAC codes (calibration).
void VSoutCalY2(int channel, int code);
void VSoutCalDn3(int channel, int code);
// The fourth character of the programmer's hardware revision.
char UsbHwRevLetter();

// Puts the routines into the binding of models 4 to 9.
void RegisterUsbPrimitives();

}  // namespace fennick
