// The byte-wide EPROM configuration of the second-generation USB models: the
// address counter in registers 8, 9, 10 and 7, the data byte in register 1,
// the CE# line in bit 0 of register 3, the read mode (OE# low, data lines
// released, the device-memory stream from the address counter) in bit 6 of
// register 4 and PGM# in its bit 2, OE# handed over to the programming
// supply while bit 5 of register 5 is clear, and the socket scheme in
// register 14.
#include "sim/logic/eprom_bus.h"
#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

constexpr int kData = 1, kDataHigh = 2, kControl3 = 3, kControl4 = 4, kVppRoute = 5, kAddr3 = 7, kAddr0 = 8, kAddr1 = 9,
              kAddr2 = 10, kWaveform = 11, kScheme = 14;
constexpr int kCeBit = 0x01, kPgmBit = 0x04, kReadBit = 0x40, kOeDrivenBit = 0x20;

class EpromUsbRegisters : public LogicConfig {
public:
    explicit EpromUsbRegisters(int number) : number_(number) {}
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Bus(host);
        switch (command) {
            case kScheme:
                bus_->SetScheme(EpromSchemeOf(value));
                if (!bus_->HasScheme()) host.board.Error("EPROM socket scheme " + std::to_string(value));
                return true;
            case kAddr0:
            case kAddr1:
            case kAddr2:
            case kAddr3:
                address_ = WithAddressByte(address_, command, value);
                bus_->Address(address_);
                return true;
            case kData:
                data_ = static_cast<std::uint8_t>(value);
                if (!(control4_ & kReadBit)) bus_->Data(data_);
                return true;
            case kDataHigh:
                host.board.Note(TraceKind::Register, command, value, "data high byte");
                return true;
            case kControl3:
                host.board.Note(TraceKind::Register, command, value, "control lines");
                bus_->Ce(value & kCeBit);
                return true;
            case kControl4:
                host.board.Note(TraceKind::Register, command, value, "control lines");
                control4_ = value;
                if (value & kReadBit) {
                    bus_->ReleaseData();
                } else {
                    bus_->Data(data_);
                }
                bus_->Pgm((value & kPgmBit) ? 1 : 0);
                OeLine();
                return true;
            case kVppRoute:
                vppRoute_ = value;
                OeLine();
                return true;
            case kWaveform:
                host.board.Note(TraceKind::Register, command, value, "bus waveform");
                return true;
            default:
                // The programmer's reset clears every register of the image.
                if (command <= 15 && value == 0) return true;
                return false;
        }
    }

    void StreamMore(LogicHost& host, std::size_t bytes, std::vector<std::uint8_t>& out) override {
        Bus(host);
        if (!(control4_ & kReadBit)) return;
        for (std::size_t i = 0; i < bytes; i += 2) {
            bus_->Address(address_);
            out.push_back(bus_->SampleData());
            out.push_back(0);
            ++address_;
        }
    }

private:
    void Bus(LogicHost& host) {
        if (!bus_) bus_ = std::make_unique<EpromBusDriver>(host.board);
    }
    void OeLine() {
        if (!(vppRoute_ & kOeDrivenBit))
            bus_->ReleaseOe();
        else
            bus_->Oe((control4_ & kReadBit) ? 0 : 1);
    }

    int number_;
    std::unique_ptr<EpromBusDriver> bus_;
    std::uint32_t address_ = 0;
    std::uint8_t data_ = 0xFF;
    int control4_ = 0, vppRoute_ = kOeDrivenBit;
};

const LogicRegistrar kGen2(2, {4, 512}, [](int n) { return std::make_unique<EpromUsbRegisters>(n); });

}  // namespace
}  // namespace fennick::sim
