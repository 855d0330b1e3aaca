// 1-Wire EEPROMs of the scratchpad kind (DS2431, DS28E07, DS28EC20, DS2433),
// on an adapter that leads the data line to socket pin 23 and ground to 24.
// The part lives on the pulled-up data line: it is powered while grounded and
// once the line has been high. It times the master's low pulses: 240 us or
// more is a reset, which it answers with a presence pulse from 15 to 75 us
// after the line rose; a shorter one is a slot, a 1 when under 15 us. In a
// slot where it sends, a 0 holds the line low for 30 us from the falling edge.
//
// After a reset: read ROM (0x33), skip ROM (0xCC), match ROM (0x55); then
// write scratchpad (0x0F, TA1, TA2, data to the end of the scratchpad, then
// the inverted CRC-16 out), read scratchpad (0xAA: TA1, TA2, E/S, data,
// inverted CRC-16), copy scratchpad (0x55 with TA1, TA2, E/S as the
// authorisation; after 10 ms the part sends 0xAA bytes) and read memory (0xF0,
// TA1, TA2, then data to the end). A page whose protection byte (0x80 + page
// on the 1-Kbit parts) holds 0x55 or 0xAA is write-protected: its copy does
// not take place and the part sends 1s. Byte 0x85 is set at the factory.
// A line driven above the top of the part's operating range (5.25 V; the
// DS2433 6 V) leaves it unanswering.
#include <deque>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kIo = 23, kGnd = 24;
constexpr std::uint64_t kResetUs = 240, kOneUnderUs = 15;
constexpr std::uint64_t kPresenceFromUs = 15, kPresenceToUs = 75;
constexpr std::uint64_t kHoldUs = 30;
constexpr std::uint64_t kCopyUs = 10000;

struct Geometry {
    std::uint8_t family;
    std::uint32_t size;  // array and registers
    std::uint32_t pad;   // scratchpad bytes
    bool protectRegs;    // page protection bytes at 0x80
    int maxMv;           // top of the operating range of the line: above it the part does not answer
};

std::uint16_t Crc16(const std::vector<std::uint8_t>& d) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : d) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::uint8_t Crc8(const std::uint8_t* d, int n) {
    std::uint8_t crc = 0;
    for (int k = 0; k < n; ++k) {
        crc ^= d[k];
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
    }
    return crc;
}

class OneWireEeprom : public ChipModel {
public:
    explicit OneWireEeprom(Geometry g) : g_(g), array_(g.size, 0xFF), pad_(g.pad, 0xFF) {
        if (g_.protectRegs) array_[0x85] = 0x55;
        const std::uint8_t serial[6] = {0x5E, 0x31, 0x0A, 0x77, 0x00, 0x00};
        rom_[0] = g_.family;
        for (int i = 0; i < 6; ++i) rom_[1 + i] = serial[i];
        rom_[7] = Crc8(rom_, 7);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }

    void PinsChanged(SocketPins& s) override {
        const std::uint64_t now = s.NowUs();
        wrongId_ = s.SocketFaults().wrongId;
        if (s.Millivolts(kGnd) != 0) {
            charged_ = false;
            phase_ = Phase::Idle;
            s.Drive(kIo, -1);
            return;
        }
        const int mv = s.Millivolts(kIo);
        if (mv > g_.maxMv) {
            charged_ = false;
            phase_ = Phase::Idle;
            s.Drive(kIo, -1);
            return;
        }
        const bool low = mv == 0;  // released, the pull-up holds the line high
        if (!low) charged_ = true;
        if (!charged_) return;
        if (low && !lineLow_) Fall(s, now);
        if (!low && lineLow_) Rise(now);
        lineLow_ = low;
        const bool presence = now >= presenceFrom_ && now < presenceTo_;
        s.Drive(kIo, presence || now < holdTo_ ? 0 : -1);
    }

private:
    enum class Phase { Idle, Rom, MatchRom, Command, Address, WriteData, CopyAuth, Send };

    void Fall(SocketPins& s, std::uint64_t now) {
        fellAt_ = now;
        if (phase_ != Phase::Send) return;
        if (!NextBit(s, now)) holdTo_ = now + kHoldUs;
    }

    void Rise(std::uint64_t now) {
        const std::uint64_t low = now - fellAt_;
        if (low >= kResetUs) {
            phase_ = Phase::Rom;
            bits_ = 0;
            holdTo_ = 0;
            tx_.clear();
            presenceFrom_ = now + kPresenceFromUs;
            presenceTo_ = now + kPresenceToUs;
            return;
        }
        if (phase_ == Phase::Send || phase_ == Phase::Idle) return;
        shift_ = static_cast<std::uint8_t>((shift_ >> 1) | (low < kOneUnderUs ? 0x80 : 0));
        if (++bits_ == 8) {
            bits_ = 0;
            Byte(shift_, now);
        }
    }

    // The bit the part sends in this slot.
    bool NextBit(SocketPins& s, std::uint64_t now) {
        if (txBit_ == 0) {
            if (!tx_.empty()) {
                txByte_ = tx_.front();
                tx_.pop_front();
            } else if (copyAt_ && now >= copyAt_) {
                txByte_ = 0xAA;  // the copy has finished
            } else {
                txByte_ = 0xFF;
            }
            const auto& f = s.SocketFaults();
            if (sendingData_ && f.stuckBitMask && dataAddr_ == f.stuckBitAddr % g_.size) txByte_ |= f.stuckBitMask;
            if (sendingData_ && dataAddr_ < g_.size) ++dataAddr_;
        }
        const bool bit = (txByte_ >> txBit_) & 1;
        txBit_ = (txBit_ + 1) % 8;
        return bit;
    }

    void Send(std::vector<std::uint8_t> bytes) {
        tx_.insert(tx_.end(), bytes.begin(), bytes.end());
        phase_ = Phase::Send;
        txBit_ = 0;
    }

    void Byte(std::uint8_t b, std::uint64_t now) {
        switch (phase_) {
            case Phase::Rom:
                sendingData_ = false;
                copyAt_ = 0;
                if (b == 0x33) {
                    // Another identifier: the family code misread, its CRC
                    // left as it was.
                    std::vector<std::uint8_t> rom(rom_, rom_ + 8);
                    if (wrongId_) rom[0] ^= 0xFF;
                    return Send(rom);
                }
                if (b == 0xCC) {
                    phase_ = Phase::Command;
                    return;
                }
                if (b == 0x55) {
                    phase_ = Phase::MatchRom;
                    got_.clear();
                    return;
                }
                phase_ = Phase::Idle;
                return;
            case Phase::MatchRom:
                got_.push_back(b);
                if (got_.size() < 8) return;
                phase_ = std::equal(got_.begin(), got_.end(), rom_) ? Phase::Command : Phase::Idle;
                return;
            case Phase::Command:
                command_ = b;
                got_ = {b};
                phase_ = (b == 0x0F || b == 0x55 || b == 0xF0) ? Phase::Address : Phase::Idle;
                if (b == 0xAA) {
                    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(ta_), static_cast<std::uint8_t>(ta_ >> 8),
                                                  es_};
                    for (std::uint32_t i = ta_ % g_.pad; i <= (es_ & 0x1Fu) && i < g_.pad; ++i) out.push_back(pad_[i]);
                    std::vector<std::uint8_t> crcIn{b};
                    crcIn.insert(crcIn.end(), out.begin(), out.end());
                    const std::uint16_t crc = static_cast<std::uint16_t>(~Crc16(crcIn));
                    out.push_back(static_cast<std::uint8_t>(crc));
                    out.push_back(static_cast<std::uint8_t>(crc >> 8));
                    Send(out);
                }
                return;
            case Phase::Address:
                got_.push_back(b);
                if (got_.size() < 3) return;
                addr_ = static_cast<std::uint32_t>(got_[1] | (got_[2] << 8));
                if (command_ == 0x0F) {
                    ta_ = addr_;
                    es_ = static_cast<std::uint8_t>((ta_ % g_.pad) | 0x20);  // partial until the row is full
                    offset_ = ta_ % g_.pad;
                    phase_ = Phase::WriteData;
                } else if (command_ == 0x55) {
                    phase_ = Phase::CopyAuth;
                } else {
                    dataAddr_ = addr_;
                    std::vector<std::uint8_t> out;
                    for (std::uint32_t a = addr_; a < g_.size; ++a) out.push_back(array_[a]);
                    sendingData_ = true;
                    Send(out);
                }
                return;
            case Phase::WriteData:
                got_.push_back(b);
                pad_[offset_] = b;
                es_ = static_cast<std::uint8_t>(offset_ | (offset_ + 1 == g_.pad ? 0 : 0x20));
                if (++offset_ < g_.pad) return;
                {
                    const std::uint16_t crc = static_cast<std::uint16_t>(~Crc16(got_));
                    Send({static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)});
                }
                return;
            case Phase::CopyAuth:
                got_.push_back(b);
                if (got_.size() < 4) return;
                if (got_[1] == (ta_ & 0xFF) && got_[2] == (ta_ >> 8) && got_[3] == es_ && !(es_ & 0x20) &&
                    !Protected(ta_)) {
                    const std::uint32_t row = ta_ - ta_ % g_.pad;
                    for (std::uint32_t i = 0; i < g_.pad && row + i < g_.size; ++i)
                        if (!(g_.protectRegs && row + i == 0x85)) array_[row + i] = pad_[i];
                    es_ = static_cast<std::uint8_t>(es_ | 0x80);
                    copyAt_ = now + kCopyUs;
                }
                Send({});
                return;
            default:
                return;
        }
    }

    bool Protected(std::uint32_t address) const {
        if (!g_.protectRegs || address >= 0x80) return false;
        const std::uint8_t p = array_[0x80 + address / 32];
        return p == 0x55 || p == 0xAA;
    }

    Geometry g_;
    std::vector<std::uint8_t> array_, pad_;
    std::uint8_t rom_[8]{};
    bool wrongId_ = false;
    Phase phase_ = Phase::Idle;
    bool charged_ = false, lineLow_ = false;
    std::uint64_t fellAt_ = 0, holdTo_ = 0, presenceFrom_ = 0, presenceTo_ = 0, copyAt_ = 0;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    std::deque<std::uint8_t> tx_;
    std::uint8_t txByte_ = 0xFF;
    int txBit_ = 0;
    std::uint8_t command_ = 0;
    std::vector<std::uint8_t> got_;
    std::uint32_t addr_ = 0, ta_ = 0, offset_ = 0, dataAddr_ = 0;
    std::uint8_t es_ = 0;
    bool sendingData_ = false;
};

ChipModelFactory Make(Geometry g) {
    return [g] { return std::make_unique<OneWireEeprom>(g); };
}

const ChipModelRegistrar kDs2431("DS2431", Make({0x2D, 0x88, 8, true, 5250}));
const ChipModelRegistrar kDs28e07("DS28E07", Make({0x2D, 0x88, 8, true, 5250}));
const ChipModelRegistrar kDs2433("DS2433", Make({0x23, 512, 32, false, 6000}));
const ChipModelRegistrar kDs28ec20("DS28EC20", Make({0x43, 2560, 32, false, 5250}));

}  // namespace
}  // namespace fennick::sim
