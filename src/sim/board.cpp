#include "sim/board.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "platform/file_io.h"
#include "sim/timed_output_chip.h"

namespace fennick::sim {
namespace {

std::size_t ContentHash(const std::vector<std::uint8_t>& bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

const char* SwitchName(SwitchKind kind) {
    switch (kind) {
        case SwitchKind::Vcc:
            return "vcc";
        case SwitchKind::Vpp:
            return "vpp";
        case SwitchKind::Gnd:
            return "gnd";
        case SwitchKind::VccRelay:
            return "vcc relay";
        case SwitchKind::GndRelay:
            return "gnd relay";
        case SwitchKind::PicVpp:
            return "pic vpp";
    }
    return "?";
}

PinState Board::EffectiveWithFaults(int pin) const {
    PinState s = Pin(pin);
    if (faults_.deadDriverPin == pin) s.driven = false;
    if (faults_.deadSwitchPin == pin) {
        const auto dead = [&](SwitchKind k) { return ((faults_.deadSwitches >> static_cast<unsigned>(k)) & 1u) != 0; };
        s.vcc = s.vcc && !dead(SwitchKind::Vcc);
        s.vpp = s.vpp && !dead(SwitchKind::Vpp);
        s.gnd = s.gnd && !dead(SwitchKind::Gnd);
        s.vccRelay = s.vccRelay && !dead(SwitchKind::VccRelay);
        s.gndRelay = s.gndRelay && !dead(SwitchKind::GndRelay);
        s.picVpp = s.picVpp && !dead(SwitchKind::PicVpp);
    }
    return s;
}

void Board::SetDriver(int pin, bool on) {
    if (P(pin).driven == on) return;
    P(pin).driven = on;
    Note(TraceKind::Pin, pin, on ? P(pin).level : 2);
    Changed();
}

void Board::SetLevel(int pin, int level) {
    if (P(pin).level == level) return;
    P(pin).level = level;
    if (P(pin).driven) Note(TraceKind::Pin, pin, level);
    Changed();
}

void Board::SetClock(int pin, bool on) {
    P(pin).clock = on;
    Note(TraceKind::Register, 2, pin, on ? "clock on" : "clock off");
}

void Board::SetSwitch(int pin, SwitchKind kind, bool on) {
    PinState& s = P(pin);
    bool* sw = nullptr;
    switch (kind) {
        case SwitchKind::Vcc:
            sw = &s.vcc;
            break;
        case SwitchKind::Vpp:
            sw = &s.vpp;
            break;
        case SwitchKind::Gnd:
            sw = &s.gnd;
            break;
        case SwitchKind::VccRelay:
            sw = &s.vccRelay;
            break;
        case SwitchKind::GndRelay:
            sw = &s.gndRelay;
            break;
        case SwitchKind::PicVpp:
            sw = &s.picVpp;
            break;
    }
    if (*sw == on) return;
    *sw = on;
    Note(TraceKind::Switch, pin, on ? 1 : 0, SwitchName(kind));
    CheckShort(pin);
    Changed();
}

void Board::SetSupply(int channel, int millivolts) {
    // Channel 0, the pin-driver level, has no error of its own here.
    const SupplyError& e = supplyError_[static_cast<std::size_t>(channel)];
    if (channel > 0 && millivolts > 0)
        millivolts =
            std::max(0, static_cast<int>(static_cast<long long>(millivolts) * e.gainPermille / 1000) + e.offsetMv);
    if (supply_[static_cast<std::size_t>(channel)] == millivolts) return;
    supply_[static_cast<std::size_t>(channel)] = millivolts;
    Note(TraceKind::Supply, channel, millivolts);
    for (int p = 1; p <= kPins; ++p) CheckShort(p);
    Changed();
}

void Board::SetPull(int mode) {
    pullMode_ = mode;
    Note(TraceKind::Register, 20, mode, "pull mode");
    Changed();
}

void Board::SetLed(int led, bool on) {
    if (leds_[static_cast<std::size_t>(led)] == on) return;
    leds_[static_cast<std::size_t>(led)] = on;
    Note(TraceKind::Led, led, on ? 1 : 0, led ? "pass" : "fail");
}

void Board::SetSocketVcc(bool on) {
    if (socketVcc_ == on) return;
    socketVcc_ = on;
    Note(TraceKind::Switch, 0, on ? 1 : 0, "socket vcc");
    Changed();
}

void Board::SetSocketGnd(bool on) {
    if (socketGnd_ == on) return;
    socketGnd_ = on;
    Note(TraceKind::Switch, 0, on ? 1 : 0, "socket gnd");
    Changed();
}

void Board::AllOff() {
    socketVcc_ = socketGnd_ = false;
    pins_ = {};
    supply_ = {};
    pullMode_ = kNoPull;
    leds_ = {};
    Changed();
}

int Board::Millivolts(int pin) const {
    if (!ChipSees(pin)) return -1;
    if (const int line = SelectLineLevel(pin); line >= 0) return line ? supply_[0] : 0;
    return PinMillivolts(pin);
}

int Board::PinMillivolts(int pin) const {
    if (faults_.openPin == pin) return -1;
    const PinState s = Effective(pin);
    if (s.gnd || s.gndRelay) return 0;
    const std::uint64_t bit = std::uint64_t{1} << (pin - 1);
    if (socketGnd_ && (Cur().groundPins & bit)) return 0;
    // The PIC programming-voltage circuit carries channel 1 to pin 19 or 38.
    if (s.picVpp) return supply_[1];
    if (s.vpp) return supply_[pin % 2 ? 1 : 2];
    if (socketVcc_ && (Cur().supplyPins & bit)) return RelayMillivolts();
    if (s.vccRelay) return RelayMillivolts();
    if (s.vcc) return supply_[pin % 2 ? 3 : 4];
    if (s.driven) return s.level ? supply_[0] : 0;
    return -1;
}

void Board::Drive(int pin, int level) {
    if (pin < 1 || pin > kPins) return;
    Cur().chipDrive[static_cast<std::size_t>(pin - 1)] = level;
}

void Board::Damage(const std::string& what) {
    Cur().damage.push_back(what);
    Error("chip damaged: " + what);
}

int Board::ReadLevel(int pin) const {
    const PinState s = Effective(pin);
    if (faults_.shortPinA != 0 && (pin == faults_.shortPinA || pin == faults_.shortPinB)) {
        const PinState other = Effective(pin == faults_.shortPinA ? faults_.shortPinB : faults_.shortPinA);
        if (other.driven && (!s.driven || other.level < s.level)) return other.level;
    }
    // The connected sockets' outputs meet on the pin: a low one wins.
    int chip = -1;
    if (!faults_.emptySocket && faults_.openPin != pin)
        for (std::size_t n = 0; n < sockets_.size(); ++n) {
            const bool gated = ((sockets_[n].gatedPins >> (pin - 1)) & 1u) && !((selected_ >> n) & 1u);
            const bool live = sockets_[n].chip && Connected(static_cast<int>(n)) && ((outputs_ >> n) & 1u) && !gated;
            int d = live ? sockets_[n].chipDrive[static_cast<std::size_t>(pin - 1)] : -1;
            if (live)
                if (const TimedOutputChip* t = sockets_[n].chip->TimedOutputs())
                    if (const int timed = t->LevelAt(pin, NowUs()); timed >= 0) d = timed;
            if (d >= 0) chip = chip < 0 ? d : std::min(chip, d);
        }
    if (chip >= 0 && !s.driven) return chip;
    if (s.driven) return s.level;
    if (s.gnd || s.gndRelay) return 0;
    const int mv = PinMillivolts(pin);
    if (mv >= 0) return mv >= 1500 ? 1 : 0;
    // The weak pull loses against a chip pin that conducts to a pin held low.
    if (ConductsLow(pin)) return 0;
    return pullMode_ == kPullDown ? 0 : 1;
}

int Board::RelayMillivolts() const {
    const int mv = supply_[static_cast<std::size_t>(relayChannel_)];
    if (mv <= 0) return 0;
    return mv + (relayHighFromMv_ > 0 && mv >= relayHighFromMv_ ? relayOffsetHighMv_ : relayOffsetMv_);
}

bool Board::HeldLow(int pin) const {
    const PinState s = Effective(pin);
    if (s.gnd || s.gndRelay) return true;
    // A pin that a supply reaches is not pulled low by its data driver.
    const std::uint64_t bit = std::uint64_t{1} << (pin - 1);
    const bool supplied = s.vpp || s.picVpp || s.vcc || s.vccRelay || (socketVcc_ && (Cur().supplyPins & bit));
    return s.driven && s.level == 0 && !supplied;
}

// A seated chip conducts through its protection diodes: a ground pin is pulled
// low by any other pin held low, VCC pins by each other, and every other pin by
// a VCC pin held low. It shows against the pull-up resistors that the contact
// probes switch on; a pin without contact conducts nothing.
bool Board::ConductsLow(int pin) const {
    for (std::size_t n = 0; n < sockets_.size(); ++n)
        if (Connected(static_cast<int>(n)) && ConductsLowIn(sockets_[n], pin)) return true;
    return false;
}

bool Board::ConductsLowIn(const Socket& socket, int pin) const {
    if (pullMode_ != kPullUp) return false;
    if (!socket.chip || faults_.emptySocket || faults_.openPin == pin) return false;
    const ProbePins probe = socket.chip->Probe();
    if (probe.pinCount <= 0) return false;
    const int first = SocketPinOf(1, probe.pinCount), last = SocketPinOf(probe.pinCount, probe.pinCount);
    if (pin < first || pin > last) return false;
    auto role = [&](int socketPin) {
        const int devicePin = socketPin - first + 1;
        for (int g : probe.ground)
            if (g == devicePin) return 'G';
        for (int v : probe.supply)
            if (v == devicePin) return 'V';
        return 'I';
    };
    const char mine = role(pin);
    // Only a ground pin is pulled low through any pin; every other pin only
    // through a VCC pin, so those few are all that need a look.
    if (mine != 'G') {
        for (int v : probe.supply) {
            const int p = first + v - 1;
            if (p < first || p > last || p == pin || faults_.openPin == p || role(p) != 'V') continue;
            if (HeldLow(p)) return true;
        }
        return false;
    }
    for (int p = first; p <= last; ++p)
        if (p != pin && faults_.openPin != p && HeldLow(p)) return true;
    return false;
}

bool Board::AnySupplyOn() const {
    if (socketVcc_) return true;
    for (const auto& s : pins_)
        if (s.vcc || s.vpp || s.vccRelay || s.picVpp) return true;
    return false;
}

void Board::CheckShort(int pin) {
    const PinState& s = Pin(pin);
    const bool grounded = s.gnd || s.gndRelay;
    const int vpp = s.vpp ? supply_[pin % 2 ? 1 : 2] : 0;
    const int vcc = s.vcc ? supply_[pin % 2 ? 3 : 4] : 0;
    const int relay = s.vccRelay ? RelayMillivolts() : 0;
    if (grounded && (vpp > 0 || vcc > 0 || relay > 0))
        Error("short: pin " + std::to_string(pin) + " grounded while a supply is on it");
    if (s.vpp && s.vcc && vpp != vcc && vpp > 0 && vcc > 0)
        Error("short: pin " + std::to_string(pin) + " has VPP and VCC at once");
}

void Board::Notify(int socket) {
    Socket& s = sockets_[static_cast<std::size_t>(socket)];
    if (inChip_ || !s.chip || faults_.emptySocket) return;
    inChip_ = true;
    cur_ = socket;
    s.chip->PinsChanged(*this);
    cur_ = 0;
    inChip_ = false;
}

void Board::HoldChanges(bool hold) {
    hold_ = hold;
    if (!hold && heldChange_) {
        heldChange_ = false;
        Changed();
    }
}

void Board::Changed() {
    if (hold_) {
        heldChange_ = true;
        return;
    }
    for (int n = 0; n < SocketCount(); ++n)
        if (Connected(n)) Notify(n);
}

void Board::SetSocketCount(int n) {
    sockets_.resize(static_cast<std::size_t>(std::max(1, n)));
    SelectSockets(n > 1 ? (1u << n) - 1 : 1u);
}

void Board::SelectSockets(unsigned mask) {
    const unsigned before = selected_;
    selected_ = SocketCount() > 1 ? mask & ((1u << SocketCount()) - 1) : 1u;
    // A socket taken off the pins sees them go dead; one put on sees them now.
    for (int n = 0; n < SocketCount(); ++n)
        if (((before ^ selected_) >> n) & 1u) {
            if (!Connected(n)) sockets_[static_cast<std::size_t>(n)].chipDrive.fill(-1);
            Notify(n);
        }
}

void Board::InsertChip(const std::string& device, std::unique_ptr<ChipModel> chip, const std::string& imageFile,
                       int socket) {
    Socket& s = sockets_[static_cast<std::size_t>(socket)];
    s.device = device;
    s.chip = std::move(chip);
    s.imageFile = imageFile;
    s.chipDrive.fill(-1);
    s.damage.clear();
    s.supplyPins = s.groundPins = 0;
    s.selectPin = 0;
    s.gatedPins = 0;
    if (s.chip) {
        const ProbePins probe = s.chip->Probe();
        if (const int p = s.chip->GangSelectPin(); p >= 1 && p <= kPins) s.selectPin = p;
        s.gatedPins = s.chip->GangGatedOutputs();
        auto bits = [&probe](const std::vector<int>& pins) {
            std::uint64_t b = 0;
            for (int p : pins)
                if (int sp = SocketPinOf(p, probe.pinCount); sp >= 1 && sp <= kPins) b |= std::uint64_t{1} << (sp - 1);
            return b;
        };
        s.supplyPins = bits(probe.supply);
        s.groundPins = bits(probe.ground);
    }
    s.fileHash.reset();
    if (s.chip && !imageFile.empty() && s.chip->OwnImage()) {
        constexpr std::uint64_t kOwnImageLimit = std::uint64_t{1} << 31;
        if (auto data = ReadWholeFile(imageFile, kOwnImageLimit)) {
            s.chip->LoadImage(*data);
            s.fileHash = ContentHash(*data);
        }
    } else if (s.chip && !imageFile.empty()) {
        auto& array = s.chip->Array();
        if (auto data = ReadWholeFile(imageFile, array.size()); data && data->size() == array.size()) {
            array = *data;
            s.fileHash = ContentHash(array);
        }
    }
    if (s.chip) s.chip->SeatInSocket(socket, SocketCount());
    if (Connected(socket)) Notify(socket);
}

void Board::SaveChip() {
    for (Socket& s : sockets_) {
        if (!s.chip || s.imageFile.empty()) continue;
        std::vector<std::uint8_t> own;
        if (s.chip->OwnImage()) own = s.chip->SaveImage();
        const std::vector<std::uint8_t>& content = s.chip->OwnImage() ? own : s.chip->Array();
        const std::size_t hash = ContentHash(content);
        if (s.fileHash == hash && FileExists(s.imageFile)) continue;
        IoError err;
        if (!WriteFileAtomic(s.imageFile, content, &err)) {
            Error("chip image not saved: " + err.text);
            continue;
        }
        s.fileHash = hash;
    }
}

}  // namespace fennick::sim
