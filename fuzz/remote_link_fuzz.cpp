// The serial links: lines from the automatic handler of the remote-control
// panel, cut from chunks as the port delivers them and taken by the panel on
// its own thread, and the answers of the calibration meter.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "hw/service/calibration.h"
#include "hw/service/remote_link.h"
#include "platform/serial_port.h"

using namespace fennick;

namespace {

int master = -1;
RemoteControl* remote = nullptr;

void Drain() {
    char buf[4096];
    while (::read(master, buf, sizeof buf) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A pseudo-terminal stands in for the handler's line.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    SetSerialPortPath(1, ::ptsname(master));
    remote = new RemoteControl;
    if (!remote->Connect("Com1", "9600")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    // Chunks of the sizes the port may deliver (at most 20 bytes a read).
    const std::uint8_t split = static_cast<std::uint8_t>(in.Byte() % 20 + 1);
    std::string_view text = in.RestText();
    while (!text.empty()) {
        const std::string_view chunk = text.substr(0, split);
        text.remove_prefix(chunk.size());
        CutSerialLines(chunk, [](const std::string& line) {
            remote->Port().OnLine(line);
            int reading = 0;
            (void)ParseMeterReading(line, reading);
        });
    }
    remote->ProcessInbox();
    remote->TimerTick();
    Drain();
    return 0;
}
