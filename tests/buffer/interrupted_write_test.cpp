// The program killed while it saves: a child process writes one file over and
// over, two contents in turn, and is killed (SIGKILL) at many points of its
// writes. Whenever it dies, the file holds one of the two contents whole: the
// settings file, a project, the logic-IC library and the buffer saved as
// binary and as hex. A plain in-place write is caught by the same check, which
// shows that the kills land inside the writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "buffer/data_files.h"
#include "buffer/logic_library.h"
#include "buffer_fixture.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"

namespace fennick::test {
namespace {

// Kill points a writer: the delays before the kill run from 0 to kLongestUs
// in equal steps, so that they fall on every part of a write cycle (open,
// write, flush, rename) again and again.
constexpr int kKills = 60;
constexpr int kLongestUs = 6000;

struct Outcome {
    int whole = 0;   // kills after which the file held one content whole
    int broken = 0;  // kills after which it held anything else, or was gone
};

class InterruptedWrite : public BufferTest {
protected:
    // write(v) writes content v (0 or 1); contents[v] is what the file then
    // holds. The file holds contents[0] before the first kill.
    Outcome KillWhileWriting(const std::string& path, const std::function<void(int)>& write,
                             const std::vector<std::uint8_t> (&contents)[2]) {
        Outcome out;
        write(0);
        EXPECT_EQ(Bytes(path), contents[0]);
        for (int i = 0; i < kKills; ++i) {
            // The child says when it starts, so that the delays count from
            // its first write however slowly it comes up.
            int started[2];
            if (::pipe(started) != 0) {
                ADD_FAILURE() << "pipe failed";
                return out;
            }
            const pid_t child = ::fork();
            if (child < 0) {
                ADD_FAILURE() << "fork failed";
                return out;
            }
            if (child == 0) {
                (void)!::write(started[1], "s", 1);
                for (int v = 1;; v ^= 1) write(v);
            }
            char c = 0;
            (void)!::read(started[0], &c, 1);
            ::close(started[0]);
            ::close(started[1]);
            std::this_thread::sleep_for(std::chrono::microseconds(kLongestUs * i / (kKills - 1)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const auto now = ReadWholeFile(path, 1u << 24);
            if (now && (*now == contents[0] || *now == contents[1]))
                ++out.whole;
            else
                ++out.broken;
        }
        return out;
    }

    std::vector<std::uint8_t> Bytes(const std::string& path) {
        return ReadWholeFile(path, 1u << 24).value_or(std::vector<std::uint8_t>{});
    }

    // The contents a writer leaves, written once each to a file of their own.
    void Contents(const std::function<void(const std::string&, int)>& write, std::vector<std::uint8_t> (&contents)[2]) {
        for (int v = 0; v < 2; ++v) {
            const std::string once = dir.File("once" + std::to_string(v));
            write(once, v);
            contents[v] = Bytes(once);
            ASSERT_FALSE(contents[v].empty());
        }
        ASSERT_NE(contents[0], contents[1]);
    }
};

struct Writer {
    const char* name;
    const char* file;
    // Writes content v (0 or 1) to path.
    std::function<void(const std::string& path, int v)> write;
};

// A large buffer image with its first byte telling the two contents apart.
void Image(int v) {
    for (std::uint32_t a = 0; a < 0x30000; a += 0x1000) SetBufByte(a, static_cast<std::uint8_t>(a >> 12));
    SetBufByte(0, static_cast<std::uint8_t>(v ? 0xA5 : 0x5A));
}

std::string Library(int v) {
    std::string text;
    for (int e = 0; e < 400; ++e) text += ".IC" + std::to_string(e) + " 08\r\n0101HLGV\r\n1010LHGV\r\n";
    return text + (v ? ".ONE 08\r\n11111111\r\n" : ".TWO 08\r\n00000000\r\n");
}

const Writer kWriters[] = {
    {"settings", "fq.cfg",
     [](const std::string& path, int v) {
         AuthorText = v ? "one" : "two";
         SaveCfgFile(path, CfgKind::Settings);
     }},
    {"project", "a.prj",
     [](const std::string& path, int v) {
         DescText = v ? "first" : "second";
         SaveCfgFile(path, CfgKind::Project);
     }},
    {"logic_library", "lg.dat", [](const std::string& path, int v) { WriteLgLibrary(path, Library(v), nullptr); }},
    {"binary_image", "image.bin",
     [](const std::string& path, int v) {
         Image(v);
         SaveBinFile(path, 0, 0x2FFFF);
     }},
    {"hex_image", "image.hex",
     [](const std::string& path, int v) {
         Image(v);
         SaveBufHex(path, 0, 0x2FFFF, 1, {});
     }},
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

class InterruptedWriters : public InterruptedWrite, public ::testing::WithParamInterface<Writer> {};

TEST_P(InterruptedWriters, AKilledWriteLeavesTheOldFileOrTheNewOneWhole) {
    const Writer& w = GetParam();
    std::vector<std::uint8_t> contents[2];
    Contents(w.write, contents);
    const std::string path = dir.File(w.file);
    const Outcome o = KillWhileWriting(
        path, [&](int v) { w.write(path, v); }, contents);
    EXPECT_EQ(o.broken, 0) << "of " << kKills << " kills";
}

INSTANTIATE_TEST_SUITE_P(Files, InterruptedWriters, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

// The same kills on a writer that truncates the file and writes it in place.
TEST_F(InterruptedWrite, APlainInPlaceWriteIsCaught) {
    auto write = [](const std::string& path, int v) {
        const std::vector<std::uint8_t> data(1u << 20, static_cast<std::uint8_t>(v ? 0xA5 : 0x5A));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t at = 0; at < data.size(); at += 4096) (void)!::write(fd, data.data() + at, 4096);
        ::close(fd);
    };
    std::vector<std::uint8_t> contents[2];
    Contents(write, contents);
    const std::string path = dir.File("plain.bin");
    const Outcome o = KillWhileWriting(
        path, [&](int v) { write(path, v); }, contents);
    EXPECT_GT(o.broken, 0) << "no kill landed inside a write";
}

}  // namespace
}  // namespace fennick::test
