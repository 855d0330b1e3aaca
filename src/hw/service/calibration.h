// Supply calibration and identity writing, the work of the calibration window
// without its widgets. For each supply channel the channel is hooked to fixed
// socket pins, its DAC code raised step by step while a DC voltmeter on a
// serial line measures the output, and the code that first reaches each
// target voltage is stored: on the parallel models in the 128-byte identity
// record, on the USB models in 256-byte blocks of the boot EEPROM. A verify
// run applies the stored codes again and checks the readings. The same
// service writes the serial number and hardware revision, dumps the identity
// data and runs three bench tests (oscilloscope sweep, logic toggle, LEDs).
//
// Every failure is reported: a meter that does not answer, or answers
// something that is no reading, fails the channel at once; a write to the
// programmer's memory that fails, or reads back different, fails the run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "hw/service/meter_link.h"

namespace fennick {

// The USB calibration blocks in the boot EEPROM image.
inline constexpr int kCalBlockV1 = 6144;  // + 256 per channel: V1, V2, V3, V4, VCC relay
inline constexpr int kSerialInfoBlock = 7936;
inline constexpr int kCalBlockBytes = 256;

// The meter's answer to "VAL1?" as a reading in 10 mV units: the digits from
// the second character up to the first '+' after it. False when it holds no
// digit or too many to be a reading.
bool ParseMeterReading(const std::string& answer, int& reading);

class Calibration {
public:
    Calibration();
    ~Calibration();

    // Link settings of the meter: port 1-4, baud 9600 or 57600, parity 0-4.
    int Port = 1;
    int Baud = 9600;
    int Parity = 0;

    // Lines for the window's log.
    std::function<void(const std::string&)> OnLog;
    // The identity fields to show (hardware revision, serial number).
    std::function<void(const std::string& hwRev, const std::string& serial)> OnIdentity;

    // ESC, Close and the window's end set it; every procedure reads it
    // before each measurement.
    std::atomic<bool> BreakFlag{false};

    // The instructions shown when the window opens.
    void Instructions();

    // One exchange with the meter; a "VAL1" command sets CalReading. False
    // when the meter did not answer or the answer was no reading.
    bool MeterCommand(const std::string& command);
    int CalReading = 0;  // 10 mV units

    // A calibrate or verify run: link, programmer, the model's procedure.
    // 1 when every channel passed, -1 otherwise (each failure is logged).
    int CalRun(bool verify);
    int CalibrateY2(bool verify);   // models 4 to 7
    int CalibrateY3(bool verify);   // models 8, 9, 10
    int CalibrateLpt(bool verify);  // models 0 and 1

    int SerialNoRead();
    int SerialNoWrite(const std::string& hwRev, const std::string& serial);
    int OscTest();
    int LogicTest();
    int LedTest();

    // Shows the identity fields of IdBuf (parallel record or EEPROM image).
    void ShowIdentity();

    CComm1& Meter() { return meter_; }

    // One supply channel of a USB model's calibration (a table row).
    struct UsbChannel;

private:
    void Log(const std::string& text);
    bool Broken();
    bool MeterReading();
    int CalibrateUsbChannel(const UsbChannel& ch, bool verify, std::array<std::uint16_t, 128>& table);
    int WriteChannelTable(const UsbChannel& ch, const std::array<std::uint16_t, 128>& table);
    void HookUsb(const UsbChannel& ch, bool on);
    void WriteDac(int channel, int code);
    int SupplyCheckY3();
    void HookLpt(int channel, bool on);
    void SetCalDacLpt(int a, int code);
    void SetCalDacDn(int a, int code);
    void RecordDump();
    void UsbDump(int from, int count);
    double ElapsedSeconds() const;

    CComm1 meter_;
    std::array<std::uint8_t, 128> calRecord_{};
    std::uint64_t startMs_ = 0;
};

}  // namespace fennick
