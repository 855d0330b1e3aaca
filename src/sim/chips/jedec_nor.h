// The JEDEC-command NOR flash model, for models that build packages of
// several of its dies.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// A word-wide die without BYTE# in the 48-pin TSOP positions: uniform 64 KB
// sectors, 2.7 V to 3.6 V, unlock bypass, each sector its own protection
// group. Its cells live in the storage given (die.bytes of them), which
// the package model owns.
struct JedecWordDie {
    const char* prefix;
    std::uint32_t bytes;
    std::uint16_t maker, device;
};
std::unique_ptr<ChipModel> MakeJedecWordDie(const JedecWordDie& die, std::span<std::uint8_t> storage);

}  // namespace fennick::sim
