#include "algo/mcu/hcs08_bdm.h"

#include "hw/hw_func.h"

namespace fennick {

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
