// Writes the stand-in images of the data file: firmware and logic images that
// Fennick does not have, each marked so that it never reaches real hardware.
// The list names one image a line:
//   <item number> <size in bytes> <what it stands for>
// and the tool writes each image into the output folder with an item list
// (items.txt) for the data-file packer.
//
//   standins data/standins.txt build/standins
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_io.h"
#include "platform/stand_in.h"

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "standins: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fennick;
    if (argc != 3) return Fail("usage: standins <list> <output folder>");
    std::ifstream list(argv[1]);
    if (!list) return Fail(std::string("cannot open ") + argv[1]);
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    std::string index = "# Stand-in images, written by standins.\n";
    std::string line;
    int lineNo = 0;
    while (std::getline(list, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int item = -1;
        std::size_t size = 0;
        std::string what;
        if (!(fields >> item >> size) || item < 0 || size < 64 || size > (16u << 20))
            return Fail(std::string(argv[1]) + ":" + std::to_string(lineNo) + ": expected <item> <size> <text>");
        std::getline(fields >> std::ws, what);
        if (what.empty()) return Fail(std::string(argv[1]) + ":" + std::to_string(lineNo) + ": no description");
        const std::string name = "standin_" + std::to_string(item) + ".bin";
        IoError err;
        if (!WriteFileAtomic((out / name).string(), MakeStandIn(item, what, size), &err)) return Fail(err.text);
        index += std::to_string(item) + " " + name + "\n";
    }
    const std::string listPath = (out / "items.txt").string();
    IoError err;
    if (!WriteFileAtomic(listPath, {reinterpret_cast<const std::uint8_t*>(index.data()), index.size()}, &err))
        return Fail(err.text);
    return 0;
}
