// Nonvolatile SRAM with software STORE and RECALL (the 32K x 8 part in
// SSOP48, seated on its adapter; the pins below are the socket pins the
// adapter leads them to). The part is a static RAM backed by a nonvolatile
// array of the same size:
//   - at power-up the array is recalled into the SRAM;
//   - six read cycles at 0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F and then
//     0x0FC0 copy the SRAM into the array (STORE, up to 8 ms busy), or with
//     0x0C63 last the array into the SRAM (RECALL, up to 200 us busy); any
//     other read or a write in between starts the sequence over;
//   - while busy the part ignores its inputs and drives nothing;
//   - at power-down the SRAM is lost. The socket has no storage capacitor, so
//     the automatic store on power loss does not happen: only a software
//     STORE keeps what was written.
// The socket's image is the nonvolatile array. The part runs from 2.7 to
// 3.6 V; more than 4.1 V on VCC damages it.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chips/parallel_memory.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 48;
constexpr std::array<int, 15> kAddr = {20, 19, 18, 17, 9, 7, 6, 5, 43, 42, 31, 40, 4, 44, 3};
constexpr std::array<int, 8> kData = {16, 21, 22, 26, 27, 28, 33, 29};
constexpr int kCe = 30, kOe = 32, kWe = 45, kVcc = 25, kGnd = 24;
constexpr int kVccMinMv = 2700, kVccMaxMv = 4100;
constexpr std::uint32_t kSize = 0x8000;
// The five read addresses that open both sequences, then the one that ends each.
constexpr std::array<std::uint32_t, 5> kOpening = {0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F};
constexpr std::uint32_t kStore = 0x0FC0, kRecall = 0x0C63;
constexpr std::uint64_t kStoreUs = 8000, kRecallUs = 200;

ParallelMemoryKind Kind() {
    ParallelMemoryKind k;
    k.name = "CY14B256LA";
    k.probe = {kPins, {kGnd}, {kVcc}};
    k.address.assign(kAddr.begin(), kAddr.end());
    k.data.assign(kData.begin(), kData.end());
    k.vcc = kVcc;
    k.ground = {kGnd};
    k.vccMinMv = kVccMinMv;
    k.resetWhenUnpowered = true;
    k.limits = {{{kVcc}, kVccMaxMv, "nvSRAM VCC above 4.1 V"}};
    k.cells = kSize;
    k.cellKind = PmCells::NvRam;
    k.chipEnables = {{kCe, 0}};
    k.outputEnables = {{kOe, 0}};
    // A write takes its data at the rising edge of WE# or CE#.
    k.write = PmWrite::Trailing;
    k.strobe = {kWe, 0};
    k.writeHoldsOutputsOff = true;
    k.store = {{kOpening.begin(), kOpening.end()}, kStore, kRecall, kStoreUs, kRecallUs};
    return k;
}

const ParallelMemoryKind kKind = Kind();
const struct Registrar {
    Registrar() { RegisterParallelMemory(kKind); }
} kRegistrar;

}  // namespace
}  // namespace fennick::sim
