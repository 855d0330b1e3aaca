// The programmer's socket side: 48 pin drivers (level, driver on/off, clock),
// the supply switches of every pin, the supply channels, the pull setting, the
// LEDs and the START key, with the socket and the chip in it. The command
// decoders of the programmer generations change this state; the chip model
// sees it through SocketPins.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/faults.h"
#include "sim/trace.h"
#include "sim/virtual_clock.h"

namespace fennick::sim {

inline constexpr int kPins = 48;
inline constexpr int kChannels = 6;
inline constexpr int kPullDown = 0, kPullUp = 1,
                     kNoPull = 2;  // 0 pin-driver (pull) level, 1..2 programming, 3..4 device, 5 relay

// PicVpp: the on-board PIC programming-voltage circuit, which reaches pins
// 19 and 38 only.
enum class SwitchKind { Vcc, Vpp, Gnd, VccRelay, GndRelay, PicVpp };
const char* SwitchName(SwitchKind kind);

struct PinState {
    int level = 0;        // output level of the driver
    bool driven = false;  // driver on
    bool clock = false;   // clock generator on the pin
    bool vcc = false, vpp = false, gnd = false, vccRelay = false, gndRelay = false, picVpp = false;
};

class Socket {
public:
    std::string device;                // selected device's name; empty: no device
    std::unique_ptr<ChipModel> chip;   // null: empty socket
    std::string imageFile;             // where the chip's array persists; empty: not kept
    std::array<int, kPins> chipDrive;  // chip outputs, -1 released
    std::vector<std::string> damage;
    // The chip's own supply and ground pins (bit p - 1: socket pin p), which
    // a gang board's socket supplies reach.
    std::uint64_t supplyPins = 0, groundPins = 0;
    // What the image file holds, as a hash of the chip's content, when the
    // chip was read from it or last written to it: an unchanged chip is not
    // written back, so that a process that only looked at a chip never
    // overwrites what another process programmed into the same file.
    std::optional<std::size_t> fileHash;
    // The socket pin that the gang select line of this socket drives, and
    // the chip outputs it gates (both none: the line connects and
    // disconnects the socket instead).
    int selectPin = 0;
    std::uint64_t gatedPins = 0;

    Socket() { chipDrive.fill(-1); }
};

// How far a supply channel's output is off what its DAC code asks for: an
// uncalibrated programmer. Output = asked x gain / 1000 + offset (never
// below 0; a channel asked for 0 stays at 0).
struct SupplyError {
    int gainPermille = 1000;
    int offsetMv = 0;
};

class Board : public SocketPins {
public:
    Board(VirtualClock& clock, Trace& trace, Faults& faults) : clock_(clock), trace_(trace), faults_(faults) {}

    // The programmer's port entry points change the board only while they
    // hold this lock; an instrument that runs on a thread of its own (the
    // bench meter) holds it while it looks at the pins and supplies.
    std::mutex& Lock() const { return lock_; }

    // Programmer side.
    void SetDriver(int pin, bool on);
    void SetLevel(int pin, int level);
    void SetClock(int pin, bool on);
    void SetSwitch(int pin, SwitchKind kind, bool on);
    // The DAC of a channel asks for millivolts; the channel's SupplyError
    // decides what comes out.
    void SetSupply(int channel, int millivolts);
    void SetSupplyError(int channel, SupplyError e) { supplyError_[static_cast<std::size_t>(channel)] = e; }
    // Pull of the pin drivers on undriven pins: kPullDown, kPullUp, or
    // anything else for none (an open input reads high).
    void SetPull(int mode);
    // Where the VCC relays take their voltage: a supply channel and what the
    // relay path adds to it; from highFromMv on the channel the path adds
    // offsetHighMv instead.
    void SetRelaySource(int channel, int offsetMv, int offsetHighMv = 0, int highFromMv = 0) {
        relayChannel_ = channel;
        relayOffsetMv_ = offsetMv;
        relayOffsetHighMv_ = highFromMv > 0 ? offsetHighMv : offsetMv;
        relayHighFromMv_ = highFromMv;
    }
    void SetLed(int led, bool on);  // 0 fail, 1 pass
    // A gang board's socket supplies: VCC (from the relay source) and ground
    // wired by the board to each socket's supply and ground pins.
    void SetSocketVcc(bool on);
    void SetSocketGnd(bool on);
    bool SocketVcc() const { return socketVcc_; }
    void AllOff();  // power-on state
    // While held, pin changes reach the chip only once, at the release: a
    // bus engine changes a whole group of lines in one clock.
    void HoldChanges(bool hold);
    // Virtual time has passed: the chip may change its outputs.
    void TimePassed() { Changed(); }

    const PinState& Pin(int pin) const { return pins_[static_cast<std::size_t>(pin - 1)]; }
    int SupplyMillivolts(int channel) const { return supply_[static_cast<std::size_t>(channel)]; }
    int PullMode() const { return pullMode_; }
    bool Led(int led) const { return leds_[static_cast<std::size_t>(led)]; }
    // The level the programmer reads at a pin (0 or 1).
    int ReadLevel(int pin) const;
    // True when any supply switch of any pin is closed.
    bool AnySupplyOn() const;

    // START key: pressed until the programmer has reported it once.
    void PressStart() { startKey_ = true; }
    bool TakeStartKey() {
        const bool k = startKey_;
        startKey_ = false;
        return k;
    }

    // The sockets the pins lead to. A gang board has several; the socket
    // select connects some of them (bit n: socket n) and the others see no
    // pin at all. A single-socket board keeps its one socket connected. A
    // socket whose chip takes the select line on one of its pins
    // (ChipModel::GangSelectPin) stays on the pins and sees the line there:
    // low while the socket is selected, high otherwise.
    void SetSocketCount(int n);
    int SocketCount() const { return static_cast<int>(sockets_.size()); }
    void SelectSockets(unsigned mask);
    unsigned SelectedSockets() const { return selected_; }
    // The sockets whose chip outputs reach the pins (a gang board's per-socket
    // chip enable; bit n: socket n). All of them unless a logic says otherwise.
    void SetOutputSockets(unsigned mask) { outputs_ = mask; }
    Socket& Sock(int n = 0) { return sockets_[static_cast<std::size_t>(n)]; }
    void InsertChip(const std::string& device, std::unique_ptr<ChipModel> chip, const std::string& imageFile,
                    int socket = 0);
    void SaveChip();  // every socket's chip
    // A logic that hands a chip its bus cycles itself (not through the pins)
    // speaks to one socket's chip at a time: while f runs, what that chip
    // asks of the socket (its pins, its damage) concerns socket n.
    template <class F>
    void ForSocket(int n, F&& f) {
        const int was = cur_;
        cur_ = n;
        f();
        cur_ = was;
    }

    // SocketPins, for the chip.
    int Millivolts(int pin) const override;
    int DrivenLevel(int pin) const override {
        if (!ChipSees(pin)) return -1;
        if (const int line = SelectLineLevel(pin); line >= 0) return line;
        const PinState s = Effective(pin);
        return s.driven ? s.level : -1;
    }
    bool GroundSwitched(int pin) const override {
        if (!ChipSees(pin)) return false;
        const PinState s = Effective(pin);
        return s.gnd || s.gndRelay;
    }
    void Drive(int pin, int level) override;
    std::uint64_t NowUs() const override { return clock_.NowUs(); }
    void Damage(const std::string& what) override;
    const Faults& SocketFaults() const override { return faults_; }

    void Note(TraceKind kind, int a, int b, std::string text = {}) {
        trace_.Add(clock_.NowUs(), kind, a, b, std::move(text));
    }
    void Error(const std::string& text) { Note(TraceKind::Error, 0, 0, text); }
    VirtualClock& Clock() { return clock_; }

private:
    PinState& P(int pin) { return pins_[static_cast<std::size_t>(pin - 1)]; }
    // What reaches the pin: the commanded state less the dead driver and
    // switches of the faults.
    PinState Effective(int pin) const {
        if (faults_.deadDriverPin != pin && faults_.deadSwitchPin != pin) return Pin(pin);
        return EffectiveWithFaults(pin);
    }
    PinState EffectiveWithFaults(int pin) const;
    void CheckShort(int pin);
    void Changed();
    bool ChipSees(int pin) const { return Connected(cur_) && faults_.openPin != pin; }
    int PinMillivolts(int pin) const;  // as the programmer sees it
    bool Connected(int socket) const {
        const Socket& s = sockets_[static_cast<std::size_t>(socket)];
        return ((selected_ >> socket) & 1u) || s.selectPin != 0 || s.gatedPins != 0;
    }
    // The select line's level on the current socket's select pin, -1 when the pin is not one.
    int SelectLineLevel(int pin) const {
        if (Cur().selectPin == 0 || Cur().selectPin != pin || SocketCount() < 2) return -1;
        return ((selected_ >> cur_) & 1u) ? 0 : 1;
    }
    Socket& Cur() { return sockets_[static_cast<std::size_t>(cur_)]; }
    const Socket& Cur() const { return sockets_[static_cast<std::size_t>(cur_)]; }
    bool ConductsLowIn(const Socket& socket, int pin) const;
    void Notify(int socket);
    bool HeldLow(int pin) const;
    bool ConductsLow(int pin) const;
    int RelayMillivolts() const;

    VirtualClock& clock_;
    Trace& trace_;
    Faults& faults_;
    std::array<PinState, kPins> pins_{};
    std::array<int, kChannels> supply_{};
    std::array<SupplyError, kChannels> supplyError_{};
    int pullMode_ = kNoPull;
    std::array<bool, 2> leds_{};
    bool startKey_ = false;
    std::vector<Socket> sockets_ = std::vector<Socket>(1);
    unsigned selected_ = 1;
    unsigned outputs_ = ~0u;
    int cur_ = 0;  // the socket whose chip is being told of a change
    bool inChip_ = false;
    bool hold_ = false, heldChange_ = false;
    int relayChannel_ = 5;
    int relayOffsetMv_ = 0, relayOffsetHighMv_ = 0, relayHighFromMv_ = 0;
    bool socketVcc_ = false, socketGnd_ = false;
    mutable std::mutex lock_;
};

}  // namespace fennick::sim
