// MAX 7000 EPLDs programmed through their parallel interface on a socket
// adapter: two records with a one-hot row register (one of them for the
// 8-LAB device alone) and one with a row address bus.
#pragma once

namespace fennick {

inline constexpr int kAlgoMax7k295 = 295, kAlgoMax7k296 = 296, kAlgoMax7k299 = 299;

void RegisterMax7000();

}  // namespace fennick
