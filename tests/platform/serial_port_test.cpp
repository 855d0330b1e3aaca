#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sim/pty_line.h"

namespace fennick {
namespace {

using std::chrono::steady_clock;

std::string Text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

TEST(SerialPort, BytesTravelBothWaysUnchanged) {
    sim::PtyLine peer;
    ASSERT_TRUE(peer.Ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath(), 9600, SerialParity::Even));
    // Raw transfer: CR, LF, NUL and XON/XOFF pass untouched in both directions.
    const std::string bytes = std::string("a\r\nb\x11\x13", 7) + std::string(1, '\0') + "\xFF";
    ASSERT_TRUE(port.Write(bytes, 500));
    EXPECT_EQ(peer.ReadUntilQuiet(100), bytes);
    ASSERT_TRUE(peer.Write(bytes));
    std::uint8_t buf[64];
    std::string got;
    while (got.size() < bytes.size()) {
        const int n = port.Read(buf, 500);
        ASSERT_GT(n, 0);
        got += Text(std::span(buf, static_cast<std::size_t>(n)));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close());
}

TEST(SerialPort, LineSettings) {
    struct Case {
        int baud;
        SerialParity parity;
        speed_t speed;
        tcflag_t parityBits;
    } cases[] = {
        {9600, SerialParity::None, B9600, 0},
        {57600, SerialParity::Odd, B57600, PARENB | PARODD},
        {9600, SerialParity::Even, B9600, PARENB},
        {9600, SerialParity::Mark, B9600, PARENB | PARODD | CMSPAR},
        {9600, SerialParity::Space, B9600, PARENB | CMSPAR},
        // Any other rate keeps the line's current one.
        {19200, SerialParity::Even, B4800, PARENB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        termios t{};
        t.c_iflag = IXON | IXOFF | ICRNL;
        t.c_cflag = CSTOPB | CRTSCTS | CS7;
        cfsetospeed(&t, B4800);
        SerialLineSettings(t, c.baud, c.parity);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != SerialParity::None);
    }
    // The rate reaches the line itself.
    sim::PtyLine peer;
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath(), 57600, SerialParity::Even));
    port.Close();
    const int fd = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
}

TEST(SerialPort, SilentPeerTimesOutAndWakeEndsAWait) {
    sim::PtyLine peer;
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath(), 9600, SerialParity::None));
    std::uint8_t buf[8];
    auto t0 = steady_clock::now();
    EXPECT_EQ(port.Read(buf, 150), 0);
    EXPECT_GE(steady_clock::now() - t0, std::chrono::milliseconds(140));

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port.Wake();
    });
    t0 = steady_clock::now();
    EXPECT_EQ(port.Read(buf, 10000), 0);
    EXPECT_LT(steady_clock::now() - t0, std::chrono::seconds(2));
    waker.join();
}

TEST(SerialPort, MissingDeviceFailsWithItsError) {
    SerialPort port;
    EXPECT_FALSE(port.Open("/nonexistent/tty", 9600, SerialParity::None));
    EXPECT_NE(port.LastError(), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Open("", 9600, SerialParity::None));
    std::uint8_t b[1];
    EXPECT_EQ(port.Read(b, 10), -1);
    EXPECT_FALSE(port.Write("x", 10));
}

TEST(SerialPort, NumberedPorts) {
    ResetSerialPortPaths();
    EXPECT_EQ(SerialPortNumber("Com1"), 1);
    EXPECT_EQ(SerialPortNumber("Com4"), 4);
    for (const char* t : {"com1", "Com5", "Com0", "COM1", "Com1 ", ""}) EXPECT_EQ(SerialPortNumber(t), 0) << t;
    EXPECT_EQ(SerialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPortPath(0), "");
    SetSerialPortPath(2, "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortPath(2), "/dev/ttyUSB0");
    setenv("FENNICK_COM2", "/dev/pts/99", 1);
    EXPECT_EQ(SerialPortPath(2), "/dev/pts/99");
    unsetenv("FENNICK_COM2");
    ResetSerialPortPaths();
}

}  // namespace
}  // namespace fennick
