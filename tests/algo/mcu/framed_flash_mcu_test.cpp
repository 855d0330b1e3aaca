// The framed-link flash parts on the simulated programmers: frames and sums,
// the block operations against the chip's own firmware, the status texts,
// the operations the link cannot do, and the package refused before any
// supply is switched.
#include "algo/mcu/framed_flash_mcu.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"

namespace fennick::test {
namespace {

constexpr int kClock = 28, kToDevice = 27, kReset = 15;

TEST(FramedFlashFrames, SumsAndLayouts) {
    EXPECT_EQ(CmdFrame_457(0x70), (std::vector<std::uint8_t>{0x01, 0x01, 0x70, 0x8F, 0x03}));
    // A 256-byte data frame: its sum counts LEN as 256, which is 0 mod 256.
    std::vector<std::uint8_t> data(256);
    unsigned total = 0;
    for (std::size_t i = 0; i < data.size(); ++i) total += data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(FrameSum_457(data), static_cast<std::uint8_t>(0u - total));
    EXPECT_EQ(AddrCmdFrame_457(0x22, 0x000400, 0x0007FF),
              (std::vector<std::uint8_t>{0x01, 0x07, 0x22, 0x00, 0x04, 0x00, 0x00, 0x07, 0xFF,
                                         static_cast<std::uint8_t>(0u - (7 + 0x22 + 4 + 7 + 0xFF)), 0x03, 0x03}));
    EXPECT_STREQ(StatusText_457(0x1B, false), "The specified block in the flash memory is not blank.");
    EXPECT_STREQ(StatusText_457(0x1C, true), "A write error has occurred.");
    EXPECT_EQ(StatusText_457(0x1C, false), nullptr);
}

class FramedFlash : public NamedPartBench {
protected:
    bool TraceHas(const std::string& text) {
        const std::lock_guard lock(ui.mutex);
        for (const auto& l : ui.trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string TraceText() {
        const std::lock_guard lock(ui.mutex);
        std::string s;
        for (const auto& l : ui.trace) s += l + "\n";
        return s;
    }
    void Fill(std::uint8_t seed) {
        SetBufPage(0);
        for (std::uint32_t a = 0; a < CurDev.Size; ++a) Buffer8[a] = static_cast<std::uint8_t>((a * 29 + seed) ^ (a >> 8));
    }
    // The frames the host sends, as the chip latches them (SI at each rising
    // clock): a frame starts with SOH or STX; the bytes clocked while the chip
    // answers and the extra ETX after a frame are left out.
    std::vector<std::vector<std::uint8_t>> SentFrames() {
        std::vector<std::uint8_t> bytes;
        int clock = 1, data = 0, bits = 0, byte = 0;
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin) continue;
            if (e.a == kReset && e.b == 1) bits = byte = 0;  // each entry starts on a byte
            if (e.a == kToDevice) data = e.b;
            if (e.a != kClock) continue;
            if (e.b == 1 && clock == 0) {
                byte = byte << 1 | data;
                if (++bits == 8) bytes.push_back(static_cast<std::uint8_t>(byte)), bits = byte = 0;
            }
            clock = e.b;
        }
        std::vector<std::vector<std::uint8_t>> frames;
        // Between the frames the line rests at its last level (00h or FFh).
        for (std::size_t i = 0; i + 1 < bytes.size();) {
            if (bytes[i] != kSoh && bytes[i] != kStx) {
                ++i;
                continue;
            }
            const std::size_t n = (bytes[i + 1] == 0 ? 256 : bytes[i + 1]) + 4;
            if (i + n > bytes.size()) break;
            frames.emplace_back(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + n));
            i += n;
        }
        return frames;
    }
};

// Erase, blank check, program and verify by the chip's firmware; the array
// then holds the buffer, and a programmed block is no longer blank.
TEST_P(FramedFlash, BlocksRoundTripThroughTheFirmware) {
    Use("FMCU457-32K");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    Fill(3);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = 0; a < CurDev.Size; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    EXPECT_EQ(Run(kCmdBlankCheck), -1);
    EXPECT_TRUE(TraceHas("The specified block in the flash memory is not blank.")) << TraceText();
    // The chip compares: a buffer byte that differs fails its frame's status.
    Buffer8[0x1234] ^= 0x40;
    EXPECT_EQ(Run(kCmdVerify), -1);
    EXPECT_TRUE(TraceHas("The verify has failed, or another error has occurred.")) << TraceText();
    EXPECT_THAT(trace->Errors(), ::testing::IsEmpty());
}

// A bit the chip cannot clear fails programming with the write error.
TEST_P(FramedFlash, AStuckBitIsAWriteError) {
    Use("FMCU457-32K");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + CurDev.Size, 0x00);
    faults->stuckBitAddr = 0x523;
    faults->stuckBitMask = 0x10;
    EXPECT_EQ(Run(kCmdProgram), -1);
    EXPECT_TRUE(TraceHas("A write error has occurred.")) << TraceText();
}

// One program block on the wire: the address command, four data frames of
// 256 bytes (LEN 0, ETB, ETB, ETB, ETX), a status command after each, and
// one more for the internal verify.
TEST_P(FramedFlash, ProgramSendsFramesOfOneBlock) {
    Use("FMCU457-32K");
    ASSERT_EQ(Run(kCmdErase), 1) << ui.LogText();
    Fill(1);
    ChipStart = BufStart = 0x400;
    ChipEnd = BufEnd = 0x7FF;
    trace->Clear();
    ASSERT_EQ(Run(kCmdProgram), 1) << TraceText();
    const auto frames = SentFrames();
    auto command = AddrCmdFrame_457(0x40, 0x400, 0x7FF);
    command.pop_back();  // the extra ETX is no part of the frame
    const auto at = std::find(frames.begin(), frames.end(), command);
    ASSERT_NE(at, frames.end());
    const auto status = CmdFrame_457(0x70);
    std::vector<std::vector<std::uint8_t>> want{command, status};
    for (int f = 0; f < 4; ++f) {
        std::vector<std::uint8_t> frame{kStx, 0x00};
        frame.insert(frame.end(), Buffer8 + 0x400 + 256 * f, Buffer8 + 0x400 + 256 * (f + 1));
        const std::vector<std::uint8_t> data(frame.begin() + 2, frame.end());
        frame.push_back(FrameSum_457(data));
        frame.push_back(f == 3 ? kEtx : kEtb);
        want.push_back(frame);
        want.push_back(status);
    }
    want.push_back(status);
    ASSERT_GE(frames.end() - at, static_cast<long>(want.size()));
    const std::vector<std::vector<std::uint8_t>> got(at, at + static_cast<long>(want.size()));
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "frame " << i;
    for (std::uint32_t a = 0x400; a < 0x800; ++a) ASSERT_EQ(Chip()[a], Buffer8[a]) << a;
    EXPECT_EQ(Chip()[0x3FF], 0xFF);
}

// The link has no way to bring the flash out: Read and data compare say so
// and leave the buffer as it was.
TEST_P(FramedFlash, ReadAndCompareAreNotAvailable) {
    Use("FMCU457-32K");
    Fill(9);
    const std::vector<std::uint8_t> before(Buffer8, Buffer8 + 0x1000);
    for (int type : {kCmdRead, kCmdCompare}) {
        trace->Clear();
        EXPECT_EQ(Rd_457(type), -1) << type;
        EXPECT_TRUE(ui.LogHas("-This operation is not available.")) << ui.LogText();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Buffer8));
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

// The signature frame gives the identifier that the engine's check
// compares; an empty socket answers nothing and fails the entry.
TEST_P(FramedFlash, SignatureAndAnEmptySocket) {
    Use("FMCU457-32K");
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    EXPECT_EQ(IdRd, 0x10);
    EXPECT_EQ(IdRd2, 0x5720);
    EXPECT_TRUE(TraceHas("Sillicon Signature")) << TraceText();
    EXPECT_TRUE(TraceHas("Version Get")) << TraceText();
    faults->emptySocket = true;
    EXPECT_EQ(Run(kCmdErase), -1);
    EXPECT_TRUE(TraceHas("STX error!")) << TraceText();
}

TEST_P(FramedFlash, AnotherPackageIsRefusedUnpowered) {
    Use("FMCU457-32K");
    CurDev.PinStyle = 876;
    for (int command : {kCmdBlankCheck, kCmdProgram, kCmdErase, kCmdVerify}) {
        trace->Clear();
        EXPECT_EQ(Run(command), -1) << command;
        EXPECT_TRUE(ui.LogHas("Wrong setting!")) << ui.LogText();
        for (const auto& e : trace->Events())
            EXPECT_FALSE(e.kind == sim::TraceKind::Switch && e.b == 1) << "switched " << e.text << " on pin " << e.a;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FramedFlash, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace fennick::test
