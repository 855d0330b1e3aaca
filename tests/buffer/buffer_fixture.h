// A device buffer on a swap file in a fresh folder, with a recording frontend.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "buffer/swap_file.h"
#include "core/program_state.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick::test {

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        LibraryPath = dir.path();
        ASSERT_EQ(AllocBuffers(), 1);
    }
    void TearDown() override {
        FreeBuffers();
        BufHooks() = {};
        ResetProgramState();
    }

    // The swap file's bytes as stored, read past the window.
    std::vector<std::uint8_t> Stored(std::uint64_t address, std::uint32_t count) {
        std::vector<std::uint8_t> out(count);
        EXPECT_EQ(SwapFile->RawReadAt(out.data(), address, count), 1);
        return out;
    }

    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> ReadFile(const std::string& path);

    TempDir dir;
    RecordingFrontend ui;
};

// A full disk while the swap file grows or a file is saved: the kernel's file
// size limit makes every write past it fail, as a full file system would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace fennick::test
