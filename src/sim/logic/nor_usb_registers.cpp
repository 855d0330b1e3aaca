// The parallel flash configuration of the second-generation USB models: the
// address counter in registers 8, 9, 10 and 7, the data byte in register 1
// (a write there is one bus write cycle: data on the lines, WE# pulsed low
// while CE# is low), CE# in bit 0 of register 3, the read mode (OE# low, data
// released) in bit 6 of register 4 and WE# in its bit 2, block reads of the
// device-memory stream from the address counter (each with its own OE# low), the polling commands of register 13 with
// the expected data in register 12, and the socket scheme in register 14.
//
// A polling command watches the chip for as long as the wait queued after it
// lasts; a chip that has not answered by then sets the error latch.
#include <array>

#include "sim/logic/eprom_bus.h"
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kControl3 = 3, kControl4 = 4, kSupplyCtl = 5, kAddr3 = 7, kAddr0 = 8,
              kAddr1 = 9, kAddr2 = 10, kWaveform = 11, kPollData = 12, kPollCmd = 13, kScheme = 14;
constexpr int kCeBit = 0x01, kWeBit = 0x04, kReadBit = 0x40;
// Register 4 = 37: OE# low with WE# high outside the read modes, the single
// read strobes that switch a part's software data protection.
constexpr int kReadStrobe = 37;
// Register 13: 0xC1 the data equal to register 12, 0xC2 DQ7 equal to bit 7
// of register 12, 0xC4 DQ6 no longer toggling, 0xC8 and 0xD0 plain waits,
// 0xE0 a wait with WE# low.
constexpr int kPollEqual = 0xC1, kPollDq7 = 0xC2, kPollToggle = 0xC4, kWaitC8 = 0xC8, kWaitD0 = 0xD0, kWaitE0 = 0xE0;
constexpr int kSchemeLatch = 0x40;  // register 14: the strobe of the high-address latch
constexpr int kSchemeSmall = 5;
constexpr std::uint32_t kPin1High = 1u << 18;  // A18's place in the DIP32

// Socket schemes of the flash packages: a 32-pin DIP placed with pin n on
// socket pin n + 8 (CE# 30, OE# 32, A9 34), WE# on its pin 31 (socket 39).
// Scheme 5 serves the parts below 512 KB, whose package pin 1 (socket pin 9)
// is no address line but RESET# or unused: it is held high.
constexpr EpromScheme kDip32{{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9}, 30, 32, 39};

// The byte-wide TSOPs of the write-buffer parts on their adapters: scheme 4
// the 40-pin (A0-A21, WE# 13, RESET# 14 held high, CE# 26, OE# 28), scheme 2
// the 48-pin (A22 on socket pin 2, WE# 11, RESET# 12 held high, CE# 28, OE# 30).
constexpr EpromScheme kTsop40x8{{25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42, 33},
                                26,
                                28,
                                13,
                                {29, 30, 31, 32, 36, 37, 38, 39},
                                {14, 0}};
constexpr EpromScheme kTsop48x8{{27, 22, 21, 20, 19, 18, 17, 16, 10, 9, 42, 8, 7, 6, 5, 4, 3, 46, 15, 43, 44, 35, 2},
                                28,
                                30,
                                11,
                                {31, 32, 33, 34, 38, 39, 40, 41},
                                {12, 0}};

const EpromScheme* FlashSchemeOf(int number) {
    switch (number) {
        case 2:
            return &kTsop48x8;
        case 4:
            return &kTsop40x8;
        case 3:
        case 5:
            return &kDip32;
        default:
            return nullptr;
    }
}

class NorUsbRegisters : public LogicConfig {
public:
    explicit NorUsbRegisters(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Bus(host);
        switch (command) {
            case kScheme:
                if (value & kSchemeLatch) return true;  // the latch strobe: no latch on these schemes
                bus_->SetScheme(FlashSchemeOf(value));
                scheme_ = value;
                // The programmer's reset writes 0: no scheme until the next set-up.
                if (!bus_->HasScheme() && value != 0) host.board.Error("flash socket scheme " + std::to_string(value));
                return true;
            case kAddr0:
            case kAddr1:
            case kAddr2:
            case kAddr3:
                address_ = WithAddressByte(address_, command, value);
                bus_->Address(BusAddress(address_));
                return true;
            case kData:
                // A write cycle in any mode: OE# high for it, the mode's lines after.
                data_ = static_cast<std::uint8_t>(value);
                bus_->Oe(1);
                bus_->Data(data_);
                bus_->Pgm(0);
                bus_->Pgm(1);
                Lines();
                return true;
            case kDataHigh:
                host.board.Note(TraceKind::Register, command, value, "data high byte");
                return true;
            case kControl3:
                bus_->Ce(value & kCeBit);
                return true;
            case kControl4:
                host.board.Note(TraceKind::Register, command, value, "control lines");
                control4_ = value;
                Lines();
                return true;
            case kSupplyCtl:
            case kWaveform:
                host.board.Note(TraceKind::Register, command, value, "control");
                return true;
            case kPollData:
                pollData_ = static_cast<std::uint8_t>(value);
                return true;
            case kPollCmd:
                switch (value) {
                    case kPollEqual:
                    case kPollDq7:
                    case kPollToggle:
                        poll_ = value;
                        return true;
                    case kWaitC8:
                    case kWaitD0:
                        return true;
                    case kWaitE0:
                        bus_->Pgm(0);
                        pulse_ = true;
                        return true;
                    case 0:  // the programmer's reset
                        poll_ = 0;
                        return true;
                    default:
                        return false;
                }
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    void Waited(LogicHost& host, std::uint64_t) override {
        if (pulse_) {
            bus_->Pgm(1);
            pulse_ = false;
        }
        if (!poll_) return;
        const int kind = poll_;
        poll_ = 0;
        const std::uint8_t first = Sample();
        const std::uint8_t second = Sample();
        bool done = false;
        switch (kind) {
            case kPollEqual:
                done = second == pollData_;
                break;
            case kPollDq7:
                done = ((second ^ pollData_) & 0x80) == 0;
                break;
            default:
                done = ((first ^ second) & 0x40) == 0;
                break;
        }
        if (!done) {
            host.board.Note(TraceKind::Register, kPollCmd, kind, "polling timed out");
            host.errorLatch = true;
        }
    }

    void StreamMore(LogicHost& host, std::size_t bytes, std::vector<std::uint8_t>& out) override {
        Bus(host);
        // The block read makes its own read cycles, whatever mode register 4 holds.
        bus_->ReleaseData();
        bus_->Oe(0);
        for (std::size_t i = 0; i < bytes; i += 2) {
            bus_->Address(BusAddress(address_));
            out.push_back(bus_->SampleData());
            out.push_back(0);
            ++address_;
        }
        bus_->Address(BusAddress(address_));
        Lines();
    }

private:
    void Bus(LogicHost& host) {
        if (!bus_) bus_ = std::make_unique<EpromBusDriver>(host.board);
    }
    std::uint32_t BusAddress(std::uint32_t a) const { return scheme_ == kSchemeSmall ? a | kPin1High : a; }
    void Lines() {
        if ((control4_ & kReadBit) || control4_ == kReadStrobe) {
            bus_->ReleaseData();
            bus_->Oe(0);
        } else {
            bus_->Oe(1);
            bus_->Data(data_);
        }
        bus_->Pgm((control4_ & kWeBit) ? 1 : 0);
    }
    // One read cycle of the chip for the polling: OE# low, the data, OE# back.
    std::uint8_t Sample() {
        bus_->ReleaseData();
        bus_->Oe(1);
        bus_->Oe(0);
        const std::uint8_t v = bus_->SampleData();
        Lines();
        return v;
    }

    int number_;
    std::unique_ptr<EpromBusDriver> bus_;
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF, pollData_ = 0;
    int control4_ = 0;
    int scheme_ = 0;
    int poll_ = 0;
    bool pulse_ = false;
};

const LogicRegistrar kGen2(2, {74}, [](int n) { return std::make_unique<NorUsbRegisters>(n); });

}  // namespace
}  // namespace fennick::sim
