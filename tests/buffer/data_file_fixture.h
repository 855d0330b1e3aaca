// Shared set-up of the data-file tests: files in a fresh folder, a recording
// frontend, and the built-in per-algorithm rows only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "buffer/algo_file_traits.h"
#include "core/program_state.h"
#include "support/recording_frontend.h"
#include "support/temp_dir.h"

namespace fennick::test {

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ResetFileTraits();
    }
    void TearDown() override { ResetFileTraits(); }

    std::string Write(const std::string& name, std::string_view content) {
        std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return lines;
    }
    int RedLines() const {
        int n = 0;
        for (LogStyle s : ui.logStyles) n += s == LogStyle::Red;
        return n;
    }

    RecordingFrontend ui;
    TempDir dir;
};

}  // namespace fennick::test
