// The pin-map engine: a parallel memory or microcontroller whose address,
// data and control lines are plain socket pins, driven through the pin-group
// routines of the hardware vector. A family fills one PinBusMap per variant,
// powers the device with PinBusPowerOn and then writes addresses and data and
// samples the data pins cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

// Socket pin numbers, 0 = no pin.
struct PinBusMap {
    std::array<std::uint8_t, 16> Addr{};      // A0..A15
    std::array<std::uint8_t, 16> Data{};      // D0..D15
    std::array<std::uint8_t, 3> ActiveLow{};  // driven 0 while the bus is active, 1 when idle
    std::array<std::uint8_t, 4> ActiveHigh{};
    // The pin whose supply SetPinBusVpp raises (the programming voltage, or
    // VCC of parts programmed by a raised VCC); its parity selects supply
    // channel 3 (odd) or 4 (even).
    std::uint8_t Vpp = 0;
    std::uint8_t Gnd = 0;       // the ground pin, kept with the map; the engine switches nothing by it
    std::uint8_t AddrBits = 0;  // address bits in use
    std::uint8_t DataBits = 0;  // data bits in use
};

extern PinBusMap PinBus;

inline constexpr int kPinBusAddrGroup = 0;
inline constexpr int kPinBusDataGroup = 1;

// Every pin to no pin; the bit counts stay.
void ClearPinBusMap(PinBusMap& map);
// Power-up and bus set-up for an operation (1 program, else read). 1, or -1
// when the map holds a pin outside the socket or the queue fails; nothing is
// switched on then.
int PinBusPowerOn(const PinBusMap& map, int operation);
// Control pins idle, then VCC off.
void PinBusPowerOff(const PinBusMap& map);
void SetPinBusCtrl(const PinBusMap& map, bool active);
// The address; above 8 bits the high part goes first when the low byte is 0
// or the high part differs from the last one written (so always at the first
// cell after power-up), then the low byte.
void WrPinBusAddr(const PinBusMap& map, std::uint32_t address);
void WrPinBusAddrWide(const PinBusMap& map, std::uint32_t address);
void WrPinBusData(const PinBusMap& map, std::uint32_t value);
void FloatPinBusData(const PinBusMap& map);
// Samples the data pins; on the queued models after an execute. -1 when the
// execute fails, else the value (also in OpState.read_d).
std::int64_t RdPinBusData(const PinBusMap& map);
// The sampled data pins over CurDev.DataWidth bits into OpState.read_d; the
// queued models' read-back decoder.
std::uint32_t GetPinBusData();
void SetPinBusVpp(const PinBusMap& map, int level);

// Per-address loop from start to end. Mode 1 (program): the routine gets the
// buffer cell and its value and must return 1. Other modes: the routine drives
// the cycle and samples the data, then the data step of the mode judges it.
// 1, -1, or 3 on abort; the range walker keeps the buffer position.
using PinBusCell = std::function<int(int cur, std::uint32_t value)>;
int PinBusAddrLoop(std::uint32_t start, std::uint32_t end, const PinBusCell& routine, int mode);

// Back to start-up state (tests).
void ResetPinBus();

}  // namespace fennick
