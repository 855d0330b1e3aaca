// What programmer model 1's socket cannot serve, by package row.
#pragma once

#include <cstdint>

namespace fennick {

// Why programmer model 1 cannot serve an algorithm record in one of its
// package rows (a sentence without its subject), or null when it can: some
// records it serves in some packages only. A record it cannot serve in any
// package gives the reason of `Model1Refusal`.
const char* Model1Refusal(std::uint32_t algo, std::int32_t pinStyle);

}  // namespace fennick
