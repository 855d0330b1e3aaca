// The supply on/off sequences behind the hardware vector's VccOnOff, GndOnOff
// and VppOnOff: which socket pins of the current package get VCC, ground and
// the programming supply, and in what order switches close and levels ramp.
// The package row gives the pins where it can; otherwise rules by adapter and
// algorithm decide. A package for which no rule gives a pin is refused with a
// message before anything is switched on, and the running step fails.
#pragma once

#include <string_view>
#include <vector>

namespace fennick {

// Socket pin of a pin of the current package (centred at the bottom of the
// socket; two PLCC adapters fold their numbering).
int ZifPinOfDevPin(int devicePin);
// A comma-separated list of pin numbers; empty when a part is not a number.
std::vector<int> ParsePinList(std::string_view text);

// Added to a channel-4 VCC level on the parallel-port models, whose VCC
// reaches the pins through about a volt.
constexpr int kCh4LevelOffset = -11;
// That offset for the programmer in use: model 1 feeds VCC straight from its
// converter and takes none.
int Ch4LevelOffset();

// Channel 1 or 2: the programming-supply switch, else the VCC switch, with the
// channel's level set before opening and after closing.
void SupplyPinSwitch(int channel, int pin, int on, int level);
// The VCC switch of every socket pin in a list, with channels 3 and 4 ramped
// together (down before opening, up after closing).
void VccPinListOnOff(int on, int level, std::string_view pins);
// Kind 0: socket pins 13 and 38; kind 1: pins 24 and 25.
void VccPairOnOff(int on, int level, int kind);
// Every VCC pin of the package.
void VccPkgOnOff(int on, int level);

// The sequences of models 0 and 4 to 9.
void VccOnOffYv(int on, int level);
void GndOnOffYv(int on);
void VppOnOffYv(int on, int level);

// Puts the sequences into the binding of every model that has them.
void RegisterSupplySequences();

}  // namespace fennick
