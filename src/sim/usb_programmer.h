// One simulated USB programmer (models 4 to 9) as the host sees it over the
// bus: its USB identity, the controller with its RAM and CPU control, the boot
// EEPROM with identity text and calibration tables, the FPGA with its logic
// configuration, and the command stream that drives the board. It decodes
// bytes only, from the command and latch tables of the programmer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/usb_port.h"
#include "sim/board.h"
#include "sim/faults.h"
#include "sim/logic_config.h"
#include "sim/onboard_pic.h"
#include "sim/trace.h"
#include "sim/usb_tables.h"
#include "sim/virtual_clock.h"

namespace fennick::sim {

struct UsbProgrammerSetup {
    int model = 8;
    std::uint16_t vendor = 0;
    std::string makerTag = "FNCK";
    std::uint8_t eepromUnlock = 0xA5;
    std::string serial = "Y3-00001";
    std::string hwRev = "1.0A";  // a fourth character 'B' takes DAC words without update words
    int maxPacket = 512;         // 512 high speed, 64 full speed
};

const char* ModelNameOf(int model);

class UsbProgrammer {
public:
    UsbProgrammer(const UsbProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock, std::string location);

    // Bus side.
    bool Plugged() const { return plugged_; }
    UsbDeviceInfo Info() const;
    int Epoch() const { return epoch_; }  // grows with every re-enumeration
    std::vector<UsbEndpoint> Endpoints() const;
    UsbTransfer Control(int epoch, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, std::span<std::uint8_t> data);
    UsbTransfer BulkOut(int epoch, std::uint8_t endpoint, std::span<const std::uint8_t> data);
    UsbTransfer BulkIn(int epoch, std::uint8_t endpoint, std::span<std::uint8_t> data);

    // Test side.
    const UsbProgrammerSetup& Setup() const { return setup_; }
    Board& board() { return board_; }
    Trace& trace() { return trace_; }
    Faults& faults() { return faults_; }
    // The on-board controller (models 8 and 9), else null.
    OnboardPic* controller() { return controller_.get(); }
    std::array<std::uint8_t, 8192>& Eeprom() { return eeprom_; }
    bool FirmwareRunning() const { return running_; }
    int LogicNumber() const { return logic_ ? logic_->Number() : -1; }
    bool EepromUnlocked() const { return eepromUnlocked_; }
    int Transfers() const { return transfers_; }
    int TimeBase() const { return timeBase_; }
    // Plugs the programmer in again after a pulled cable (firmware lost).
    void Replug();
    // Cuts the power: RAM and FPGA forget, the board goes to rest.
    void PowerCycle();

private:
    enum class Mode { Command, LogicLoad, Status, EepromRead };

    UsbStatus Gate(int epoch, bool* shortOne);
    void Renumerate();
    void FinishLogicLoad();
    void Decode(int command, int value);
    std::size_t DecodeRun(std::size_t at, std::size_t& runEnd);
    bool BoardCommand(int command, int value);
    void IndexLatch(int latch, int value);
    int PicVppPin(int latch, int index) const;  // 0: not the PIC programming-voltage circuit
    void ApplyPull();
    void MaskLatch(int latch, int value);
    void DacPort(int value);
    void DacWord(std::uint16_t word);
    void ApplyDac(int channel, int code);
    void TimedWait(std::uint32_t queued);
    void EndOfBatch();
    void StartRomRead();
    void CommandRead(int reg);
    void EepromPacket(std::span<const std::uint8_t> packet);
    void DefaultEeprom();
    std::uint8_t StatusByte() const;
    LogicHost Host();

    UsbProgrammerSetup setup_;
    std::shared_ptr<VirtualClock> clock_;
    std::string location_;
    const UsbGeneration& gen_;
    Trace trace_;
    Faults faults_;
    Board board_;

    bool plugged_ = true;
    int epoch_ = 0;
    int transfers_ = 0;
    bool cpuHeld_ = false;
    bool running_ = false;
    bool ramWritten_ = false;  // RAM written since the controller was held
    bool ramValid_ = true;     // the RAM holds firmware that runs
    std::array<std::uint8_t, 8192> ram_{};
    std::array<std::uint8_t, 8192> eeprom_{};
    bool eepromUnlocked_ = false;
    Mode mode_ = Mode::Command;
    std::size_t eepromReadAt_ = 0;
    std::size_t eepromDiscard_ = 0;
    std::vector<std::uint8_t> logicStream_;
    std::unique_ptr<LogicConfig> logic_;
    std::unique_ptr<OnboardPic> controller_;  // models 8 and 9

    // Command stream state.
    std::vector<std::uint8_t> pendingOut_;  // an odd byte waiting for its pair
    std::array<std::uint8_t, 128> latches_{};
    int timeBase_ = 47;
    std::uint64_t fineTicks_ = 0;  // 1/48 us left over by fine time-base waits
    int waitHigh_ = 0;
    bool window_ = false;
    bool errorLatch_ = false;
    bool pullOn_ = false;
    int pullMode_ = 0;
    int dacShadow_ = 0;
    std::uint32_t dacBits_ = 0;
    int dacCount_ = 0;
    std::array<int, kChannels> dacPending_{};
    std::vector<std::uint8_t> readBack_;  // words collected since the last batch end
    std::vector<std::uint8_t> romStream_;
    std::vector<std::uint8_t> inData_;  // what endpoint 0x86 delivers next
    std::size_t inAt_ = 0;
    bool inEndless_ = false;  // a ROM read: zeros after the stream
};

}  // namespace fennick::sim
