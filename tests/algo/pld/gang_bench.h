// The eight-socket programmer with a fuse-map device selected and a chip in
// each socket in use: the device set up for a gang run, a socket's chip
// swapped for another (a stuck cell, say), and the run every gang record
// takes: one map to all sockets and back, security and the erase that frees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "algo/pld/pld_bench.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/op_inputs.h"
#include "core/sv_fields.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "support/trace_digest.h"

namespace fennick::test {

class GangPldBench : public PldBench {
protected:
    static constexpr int kGangModel = 3;
    static constexpr int kGangSockets = 8;

    // The device's row of the eight-socket model, with a chip in each socket in use.
    void AttachGang(const char* device, int sockets = kGangSockets) {
        const DeviceEntry* dev = FindDeviceOn(device, kGangModel);
        ASSERT_NE(dev, nullptr) << device;
        ASSERT_TRUE(Use(*dev, kGangModel)) << ui.LogText();
        GangIdx = sockets - 1;
        svBlankBeforePgm.Set(0);
        for (int n = 0; n < sockets; ++n) ASSERT_NE(board->Sock(n).chip, nullptr) << n;
    }
    // Another chip in the socket.
    void Seat(std::unique_ptr<sim::ChipModel> chip, int socket = 0) {
        auto& s = board->Sock(socket);
        board->InsertChip(s.device, std::move(chip), "", socket);
    }
    void Stick(int socket, std::uint32_t fuse) {
        Seat(std::make_unique<StuckCellChip>(std::move(board->Sock(socket).chip), fuse), socket);
    }

    // Erase, blank check and program on every socket: all chips take the
    // same array, each socket passes; a read over the inverted map brings
    // `pattern` back; security hides the array until an erase frees it.
    // `programmed` looks at the chip of socket 0 once it is programmed.
    void ExpectEverySocketRoundTrips(int (*pattern)(std::uint32_t), const std::function<void()>& programmed = {}) {
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, pattern(f));
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        const auto erased = board->Sock(0).chip->Array();
        ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        const auto written = board->Sock(0).chip->Array();
        EXPECT_NE(written, erased);
        if (programmed) programmed();
        for (int n = 0; n < kGangSockets; ++n) {
            EXPECT_EQ(board->Sock(n).chip->Array(), written) << "socket " << n;
            EXPECT_EQ(OpState.OpResult[static_cast<std::size_t>(n)], 1) << n;
        }
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) SetBufBit(f, 1 - pattern(f));
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t f = 0; f < CurDev.Size; ++f) ASSERT_EQ(GetBufBit(f), pattern(f)) << f;
        ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdVerify), -1) << "a secured part reads its array as ones";
        ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
        EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
        EXPECT_TRUE(trace->Errors().empty()) << trace->Errors().front();
    }

    // A gang record's four entries, called as the sequencer calls them for
    // socket 0 alone; each trace holds the entry's own steps only.
    struct RecordEntries {
        int (*read)(int type);
        int (*program)(), (*erase)(), (*security)();
    };
    OperationDigests DigestEntries(const RecordEntries& e) {
        return DigestOperations(*trace, *board, [&](int cmd) {
            InitOpState();
            OpState.VCCV = 50;
            OpState.SocketNo = 0;
            trace->Clear();
            if (cmd == kCmdRead) return e.read(3);  // the verify
            return cmd == kCmdErase ? e.erase() : cmd == kCmdProgram ? e.program() : e.security();
        });
    }
};

}  // namespace fennick::test
