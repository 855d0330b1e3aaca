// What the serial-row PLD models share: the image of the cells (fuse n is
// bit n % 8 of byte n / 8) with its security byte, the stuck-cell fault, the
// package's pins in the socket and on the eight-socket board, and the logic
// a programmed part works as while it is powered without its edit supply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/pld_logic.h"

namespace fennick::sim {

class SerialRowPart : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    // On the eight-socket board the part's data out is its socket's line
    // 48 - s and one more pin of its own its line s + 1; the other pins are
    // shared.
    void SeatInSocket(int socket, int sockets) override { gangSocket_ = sockets > 1 ? socket : -1; }

protected:
    SerialRowPart(int pinCount, std::size_t imageBytes, std::size_t securityByte,
                  PldLogicKind logic = PldLogicKind::None)
        : array_(imageBytes, 0xFF), pinCount_(pinCount), securityByte_(securityByte), logic_(logic) {}

    // The pins that move on the eight-socket board (0: none).
    void SetGangPins(int dataOut, int own) { gangDataOut_ = dataOut, gangOwn_ = own; }

    int Sock(int pin) const {
        if (gangSocket_ >= 0 && pin != 0 && pin == gangDataOut_) return 48 - gangSocket_;
        if (gangSocket_ >= 0 && pin != 0 && pin == gangOwn_) return 1 + gangSocket_;
        return SocketPinOf(pin, pinCount_);
    }
    // The level on a package pin; an open input floats high, a pin the part
    // does not have (0) reads low.
    int Level(SocketPins& s, int pin) const {
        if (pin == 0) return 0;
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }

    bool Fuse(int n) const { return (array_[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1; }
    void Clear(int n) { array_[static_cast<std::size_t>(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8))); }
    bool Stuck(SocketPins& s, int fuse) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && static_cast<std::uint32_t>(fuse / 8) == f.stuckBitAddr &&
               ((f.stuckBitMask >> (fuse % 8)) & 1);
    }
    // Where the security cell is one of the image's cells rather than a
    // byte of its own.
    void SetSecurityFuse(int fuse) { securityFuse_ = fuse; }
    std::uint8_t& Security() { return array_[securityByte_]; }
    bool Secured() { return securityFuse_ >= 0 ? !Fuse(securityFuse_) : Security() != 0xFF; }

    // Works as logic when on (and the part has logic) and says whether it
    // does; otherwise releases the logic's outputs.
    bool Logic(SocketPins& s, bool on) {
        auto drive = [&](int pin, int level) { s.Drive(Sock(LogicPin(pin)), level); };
        if (on && logic_.Kind() != PldLogicKind::None) {
            logic_.Run([this](int n) { return Fuse(n); }, [&](int pin) { return s.DrivenLevel(Sock(LogicPin(pin))); },
                       drive);
            return true;
        }
        logic_.Stop(drive);
        return false;
    }

    std::vector<std::uint8_t> array_;

private:
    // A pin of the DIP pinout on this package: the 24-pin die in its 28-pin
    // carrier leaves pins 1, 8, 15 and 22 unused; the 26V12 and 26CV12 are
    // 28-pin dies.
    int LogicPin(int pin) const {
        if (pinCount_ != 28 || PldLogicPinCount(logic_.Kind()) == 28) return pin;
        return pin + 1 + (pin >= 7) + (pin >= 13) + (pin >= 19);
    }

    int pinCount_;
    std::size_t securityByte_;
    int securityFuse_ = -1;
    PldLogic logic_;
    int gangSocket_ = -1;  // the socket on the eight-socket board, -1 on a single socket
    int gangDataOut_ = 0, gangOwn_ = 0;
};

}  // namespace fennick::sim
