// HCS08 parts through background debug commands alone: the trim-byte and
// security record (algorithm 513) and the small-part programmer (516).
#pragma once

namespace fennick {

inline constexpr int kAlgoHcs08Trim = 513;
inline constexpr int kAlgoHcs08Small = 516;

int Hcs08DirectReadId(int algo);
int Hcs08DirectRead(int algo, int type);
int Hcs08DirectProgram(int algo);
int Hcs08DirectErase(int algo);
int Hcs08DirectSecurity(int algo);

void RegisterHcs08Direct();

}  // namespace fennick
