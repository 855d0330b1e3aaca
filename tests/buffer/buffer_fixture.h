// A device buffer on a swap file in a fresh folder, with a recording frontend.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace fennick::test
