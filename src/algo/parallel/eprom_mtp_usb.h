// Multiple-time-programmable EPROMs of the MX26C1000 kind on the USB models,
// pin by pin.
#pragma once

namespace fennick {

// Adds the algorithm record.
void RegisterEpromMtpUsb();

// The record's operations.
int Id510();
int Rd510(int type);
int Pgm510();
int EraMX26C1000();

}  // namespace fennick
