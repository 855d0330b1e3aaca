#include "core/op_inputs.h"

namespace fennick {
namespace {

constexpr std::uint32_t kZero32 = 0;
constexpr std::int32_t kZeroInt = 0;

constexpr OpInputs kUnbound{&kZero32, &kZero32, &kZero32, &kZero32, &kZero32, &kZeroInt, &kZeroInt};
OpInputs inputs = kUnbound;

}  // namespace

OpInputs& OpIn() { return inputs; }
void ResetOpInputs() { inputs = kUnbound; }

}  // namespace fennick
