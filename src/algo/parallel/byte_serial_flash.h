// Flash addressed by command frames through the programmer's byte-transfer
// register (catalogue algorithm 339): every command, address and data byte
// passes one at a time.
#pragma once

namespace fennick {

void RegisterByteSerialFlash();

}  // namespace fennick
