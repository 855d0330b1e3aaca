// Results that every operation, step and look-up of Fennick returns.
#pragma once

namespace fennick {

inline constexpr int kSuccess = 1;
inline constexpr int kFailure = -1;      // the failure has already been logged
inline constexpr int kUserBreak = 3;     // the user answered "Abort?" with Yes
inline constexpr int kNotAvailable = 0;  // the algorithm record has no such operation
inline constexpr int kBusy = -10;        // another operation is running

}  // namespace fennick
