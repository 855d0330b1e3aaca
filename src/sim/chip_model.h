// Chip models: a model behaves as its chip's data sheet says. It sees the
// socket only as pin voltages and the levels the programmer drives, drives its
// own outputs, and keeps its main array, which the socket persists as a raw
// image. A new family adds one file that registers its models by device name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/faults.h"

namespace fennick::sim {

// The socket as a chip sees it. Pins are socket pins 1 to 48; a package of n
// pins sits at the bottom: its pin k is socket pin k + 24 - n / 2.
class SocketPins {
public:
    virtual ~SocketPins() = default;
    // Voltage the programmer puts on the pin in millivolts; -1 when nothing does.
    virtual int Millivolts(int pin) const = 0;
    // The logic level the programmer drives on the pin; -1 when it does not drive it.
    virtual int DrivenLevel(int pin) const = 0;
    // The pin's ground switch is closed (it reads 0 V whatever its driver does).
    virtual bool GroundSwitched(int /*pin*/) const { return false; }
    // The chip drives one of its outputs (0, 1), or releases it (-1).
    virtual void Drive(int pin, int level) = 0;
    virtual std::uint64_t NowUs() const = 0;
    // Records harm done to the chip (over-voltage, a supply on an output).
    virtual void Damage(const std::string& what) = 0;
    virtual const Faults& SocketFaults() const = 0;
};

inline int SocketPinOf(int packagePin, int pinCount) { return packagePin + 24 - pinCount / 2; }

// A chip's pins as the contact probes see them: its package pin count and
// which package pins are ground and supply pins.
struct ProbePins {
    int pinCount = 0;  // 0: the chip conducts nothing the probes can see
    std::vector<int> ground;
    std::vector<int> supply;
};

class TimedOutputChip;
class NandBusChip;

class ChipModel {
public:
    virtual ~ChipModel() = default;
    // The chip as one whose outputs change by themselves as time passes
    // (asked at every read of a pin), or null.
    virtual const TimedOutputChip* TimedOutputs() const { return nullptr; }
    // The chip as a NAND part on a command/address/data bus, or null.
    virtual NandBusChip* NandBus() { return nullptr; }
    // Called after every change of the programmer's pins, switches or supplies.
    virtual void PinsChanged(SocketPins& socket) = 0;
    // The main array, as the socket stores it.
    virtual std::vector<std::uint8_t>& Array() = 0;
    // How the chip looks to the insertion test.
    virtual ProbePins Probe() const { return {}; }
    // The socket adapter the chip sits on (0: none), before anything else is
    // asked. A model whose pins an adapter leads to other socket pins takes
    // that wiring here; false when the chip does not fit the adapter, and
    // the socket then stays empty. Most adapters keep the positions the
    // package would have in the bare socket, which is what a model that
    // does not look at them assumes.
    virtual bool SeatOn(int adapter) {
        (void)adapter;
        return true;
    }
    // Whether the chip answers the loader record (algorithm number) of the
    // selected row. A name can have rows of several records on other
    // packages; a model that plays one record's target seats only on its
    // rows. Asked only when the row is known.
    virtual bool FitsRecord(int algo) {
        (void)algo;
        return true;
    }
    // The socket pin that the eight-socket board's select line of the
    // chip's socket reaches (the 8051 sockets lead it to P2.7, the read
    // enable of their programming mode). 0: the line takes the whole socket
    // on and off the pins, as a chip enable of the socket would.
    virtual int GangSelectPin() const { return 0; }
    // The socket pins whose chip outputs the eight-socket adapter passes
    // only while the socket's select line is low (bit p - 1: socket pin p):
    // the data lines of a part that has no pin for the line.
    virtual std::uint64_t GangGatedOutputs() const { return 0; }
    // A chip too large to hold whole keeps only what was written and stores
    // its image itself (Array() is then empty): the socket saves and loads
    // that image in its place.
    virtual bool OwnImage() const { return false; }
    virtual std::vector<std::uint8_t> SaveImage() const { return {}; }
    virtual void LoadImage(const std::vector<std::uint8_t>& /*image*/) {}
    // The socket the chip sits in, of how many the board has, before it is
    // first told of the pins: a gang board may lead some of each socket's
    // lines to socket pins of their own.
    virtual void SeatInSocket(int socket, int sockets) {
        (void)socket;
        (void)sockets;
    }
};

using ChipModelFactory = std::function<std::unique_ptr<ChipModel>()>;

// Registers a model for the devices whose name starts with the text.
void RegisterChipModel(const std::string& namePrefix, ChipModelFactory factory);
// The model of a device, or null: the socket then stays empty.
std::unique_ptr<ChipModel> MakeChipModel(const std::string& deviceName);
// Prefixes registered more than once (a fault: which model serves depends on
// the link order).
const std::vector<std::string>& RepeatedChipModelPrefixes();
// The model of a device seated on the adapter, or null when there is none or
// it does not fit that adapter or the row's record (algo 0: not known).
std::unique_ptr<ChipModel> MakeSeatedChip(const std::string& deviceName, int adapter, int algo = 0);

// Registers at load time, from the file of the family.
struct ChipModelRegistrar {
    ChipModelRegistrar(const std::string& namePrefix, ChipModelFactory factory) {
        RegisterChipModel(namePrefix, std::move(factory));
    }
};

}  // namespace fennick::sim
