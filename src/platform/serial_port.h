// An RS-232 line on a termios device: raw 8-bit transfer, one stop bit, the
// parity the caller asks for, no flow control of any kind. Reads and writes
// take a time limit, so a peer that stays silent or never stops talking
// cannot hold the caller; a blocked read can also be woken from another
// thread. The numbered ports of the service windows ("Com1" to "Com4") lead
// to device paths that a setting or the environment may change.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct termios;

namespace fennick {

enum class SerialParity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

// The device of numbered port n (1 to 4): FENNICK_COM<n> from the environment
// when set, else what SetSerialPortPath gave, else /dev/ttyS<n-1>. Empty for
// any other number.
std::string SerialPortPath(int port);
void SetSerialPortPath(int port, const std::string& path);
void ResetSerialPortPaths();

// The port number of a text "Com1" to "Com4" (exactly these), else 0.
int SerialPortNumber(const std::string& text);

// The line settings that Open applies, on top of what the line had.
void SerialLineSettings(termios& t, int baud, SerialParity parity);

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, exclusively, and sets the
    // line. Baud 9600 and 57600 are set; any other value keeps the line's
    // current rate. Both directions are purged before and after. False, with
    // LastError() set and nothing left open, when the device cannot be opened
    // or refuses the settings.
    bool Open(const std::string& path, int baud, SerialParity parity);
    // Drops DTR, purges both directions and closes. False when not open.
    bool Close();
    bool IsOpen() const;

    // Writes all bytes within the time limit; false on an error or time-out.
    bool Write(std::span<const std::uint8_t> bytes, int timeoutMs);
    bool Write(const std::string& text, int timeoutMs);
    // Waits up to timeoutMs for input, then reads what is queued (at most
    // buffer.size()). Returns the count, 0 on time-out or wake-up, -1 on an
    // error or a line that has gone.
    int Read(std::span<std::uint8_t> buffer, int timeoutMs);
    // Makes a Read that blocks in another thread return at once.
    void Wake();
    void Purge();

    // errno of the last failure.
    int LastError() const { return lastError_; }
    const std::string& Path() const { return path_; }

private:
    // Open and Close run only while no other thread reads or writes the port.
    int fd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    int lastError_ = 0;
    std::string path_;
};

}  // namespace fennick
