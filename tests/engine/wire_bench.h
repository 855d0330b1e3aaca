// A chip of the bit-banged serial buses in the socket of a simulated
// Yorvane-III, and a recorder that decodes what a protocol class puts on the
// pins when the vector acts at once.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/link_state.h"
#include "hw/sim_bench.h"
#include "hw/usb/usb_queue.h"
#include "support/temp_dir.h"

namespace fennick::test {

class WireBench : public SimBench {
protected:
    void SetUp() override {
        SimBench::SetUp();
        SetAlgoTables({});  // no record of another test's tables is chosen at connection
        ResetCurrentDevice();
        ResetOpState();
        ClearLinkFailure();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
        pg.VccN = pg.VccL = pg.VccH = 50;
        OpState.VCCV = 50;
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        SimBench::TearDown();
        ClearLinkFailure();
        ResetCurrentDevice();
        ResetOpState();
    }

    // Plugs a model-8 programmer with the named chip in its socket.
    void Seat(const std::string& device) {
        prog = &Plug(8);
        port->SetImageFolder(chipDir.path());
        port->SelectDevice(device);
        ASSERT_EQ(Connect(8, kConnectStartup), 1) << ui.LogText();
        ClearLinkFailure();
    }
    std::vector<std::uint8_t>& Chip() { return prog->board().Sock().chip->Array(); }

    TempDir dir, chipDir;
    sim::UsbProgrammer* prog = nullptr;
};

// A device buffer of its own, in a folder of its own.
class BufferBench : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLinkFailure();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
    }
    void TearDown() override {
        OpState = OpStateData{};
        FreeBuffers();
        ClearLinkFailure();
    }
    TempDir dir;
};

// The pin levels a protocol class sets, in order, on a vector that acts at
// once; RdPin answers from a script of levels (1 when it runs out).
class PinRecorder {
public:
    struct Change {
        int pin, level;
    };
    PinRecorder() {
        ResetHwFunc();
        LptDirect = 1;
        HwFunc.SetPin = [this](int pin, int level) { changes.push_back({pin, level}); };
        HwFunc.RdPin = [this](int) {
            const int v = next < script.size() ? script[next] : 1;
            ++next;
            return v;
        };
    }
    ~PinRecorder() {
        ResetHwFunc();
        LptDirect = 0;
    }

    std::vector<Change> changes;
    std::vector<int> script;
    std::size_t next = 0;
};

// What a two-wire master put on SDA and SCL, as a listener decodes it: "S" a
// start, "P" a stop, and each byte in hex; with acks, the level SDA showed
// in the byte's ninth clock follows it ("a" low, "n" high or released).
inline std::string ListenTwoWire(const std::vector<PinRecorder::Change>& changes, int sdaPin, int sclPin,
                                 bool acks = false) {
    int scl = 1, sda = 1, bits = 0, byte = 0;
    std::string out;
    static const char* kHex = "0123456789ABCDEF";
    for (const auto& c : changes) {
        const int level = c.level == 2 ? 1 : c.level;
        if (c.pin == sdaPin) {
            if (scl == 1 && level != sda) {
                out += level == 0 ? "S " : "P ";
                bits = byte = 0;
            }
            sda = level;
        } else if (c.pin == sclPin) {
            if (level == 1 && scl == 0) {
                if (bits < 8) byte = (byte << 1) | sda;
                if (++bits == 9) {
                    out += kHex[(byte >> 4) & 0xF];
                    out += kHex[byte & 0xF];
                    if (acks) out += sda == 0 ? 'a' : 'n';
                    out += ' ';
                    bits = byte = 0;
                }
            }
            scl = level;
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace fennick::test
