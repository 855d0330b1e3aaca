#include "algo/mcu/hcs08_bdm.h"

#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

int CollectSampledBits(int pin, int count, std::vector<std::uint8_t>& out) {
    if (UsbExecute() != 1) return -1;
    UsbRbIdx = 0;
    out.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count * 8; ++i) {
        auto& byte = out[static_cast<std::size_t>(i / 8)];
        byte = static_cast<std::uint8_t>((byte << 1) | (HwFunc.GetPin(pin) & 1));
    }
    return 1;
}

void BdmLink::WriteByte(std::uint8_t command, std::uint16_t address, std::uint8_t data) {
    bits_.Tx(command);
    bits_.Tx(static_cast<std::uint8_t>(address >> 8));
    bits_.Tx(static_cast<std::uint8_t>(address));
    bits_.Tx(data);
    HwFunc.Delay(10);
    bits_.EndWrite();
}

int BdmLink::ReadByte(std::uint8_t command, std::uint16_t address) {
    bits_.Tx(command);
    bits_.Tx(static_cast<std::uint8_t>(address >> 8));
    bits_.Tx(static_cast<std::uint8_t>(address));
    HwFunc.Delay(10);
    // A command with status answers the status byte first.
    const int n = (command & 1) + 1;
    std::vector<std::uint8_t> in;
    if (bits_.Rx(n, in) != 1) return -1;
    return in.back();
}

void BdmLink::Write16(std::uint8_t command, std::uint16_t value) {
    bits_.Tx(command);
    bits_.Tx(static_cast<std::uint8_t>(value >> 8));
    bits_.Tx(static_cast<std::uint8_t>(value));
    HwFunc.Delay(10);
    bits_.EndWrite();
}

int BdmLink::Read16(std::uint8_t command) {
    bits_.Tx(command);
    HwFunc.Delay(1);
    std::vector<std::uint8_t> in;
    if (bits_.Rx(2, in) != 1) return -1;
    return (in[0] << 8) | in[1];
}

void BdmLink::Go() {
    bits_.Tx(bdm::kGo);
    bits_.EndWrite();
}

}  // namespace fennick
