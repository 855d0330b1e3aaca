#include "catalogue/adapters.h"

#include <fmt/format.h>

#include <array>

namespace fennick {
namespace {

template <std::size_t N>
std::array<std::string, N> Numbered(const char* format, int none) {
    std::array<std::string, N> t;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<int>(i) != none) t[i] = fmt::format(fmt::runtime(format), i);
    return t;
}

const std::array<std::string, kAdapterCount>& Table() {
    static const auto t = Numbered<kAdapterCount>("Adapter #{}", kNoAdapter);
    return t;
}

const std::array<std::string, kAdapter3Count>& Table3() {
    static const auto t = Numbered<kAdapter3Count>("Gang adapter #{}", kNoAdapter3);
    return t;
}

const std::string kNone;

}  // namespace

const std::string& AdapterName(int n) {
    return n >= 0 && n < kAdapterCount ? Table()[static_cast<std::size_t>(n)] : kNone;
}

const std::string& Adapter3Name(int n) {
    return n >= 0 && n < kAdapter3Count ? Table3()[static_cast<std::size_t>(n)] : kNone;
}

bool AdapterNameConfirmed(int n) { return n == kNoAdapter; }

}  // namespace fennick
