// Writes the stand-in images of the data file: firmware and logic images that
// Fennick does not have, each marked so that it never reaches real hardware.
// The list names one image a line:
//   <item number> <size in bytes> <what it stands for>
// and the tool writes each image into the output folder with an item list
// (items.txt) for the data-file packer.
//
//   standins data/standins.txt build/standins
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_io.h"
#include "platform/stand_in.h"
#include "platform/stand_in_table.h"

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "standins: %s\n", text.c_str());
    return 1;
}

struct CellBlock {
    unsigned filter = 0, count = 0, first = 0, last = 0;
};

// The words of a synthetic cell list, or empty when the blocks cannot be
// laid out (a count larger than its range has free cells).
std::vector<std::uint16_t> CellListWords(const std::vector<CellBlock>& blocks, const std::set<unsigned>& excluded,
                                         const std::set<unsigned>& included) {
    std::vector<std::uint16_t> words;
    std::set<unsigned> used;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const CellBlock& k = blocks[b];
        std::set<unsigned> cells{k.first, k.last};
        for (unsigned a : included)
            if (a >= k.first && a <= k.last && !used.count(a)) cells.insert(a);
        auto free = [&](unsigned a) { return !used.count(a) && !excluded.count(a) && !cells.count(a); };
        for (unsigned i = 0; cells.size() < k.count && i < k.count; ++i) {
            const unsigned target =
                k.count < 2 ? k.first : k.first + static_cast<unsigned>((std::uint64_t{i} * (k.last - k.first)) / (k.count - 1));
            unsigned up = target, down = target;
            while (up <= k.last && !free(up)) ++up;
            while (down > k.first && !free(down)) --down;
            if (up <= k.last)
                cells.insert(up);
            else if (free(down))
                cells.insert(down);
        }
        for (unsigned a = k.first; cells.size() < k.count && a <= k.last; ++a)
            if (free(a)) cells.insert(a);
        if (cells.size() != k.count) return {};
        words.push_back(static_cast<std::uint16_t>(k.filter));
        for (unsigned a : cells) {
            words.push_back(static_cast<std::uint16_t>(a));
            used.insert(a);
        }
        words.push_back(b + 1 < blocks.size() ? 0xFFFF : 0xFFFE);
    }
    return words;
}

// "<item> cells ..." after the item number: the image, or a reason.
bool CellListImage(int item, std::istringstream& fields, std::vector<std::uint8_t>& image, std::string& why) {
    std::vector<CellBlock> blocks;
    std::set<unsigned> excluded, included;
    std::string token;
    while (fields >> token && token != ";") {
        if (token[0] == '-' || token[0] == '+') {
            const unsigned a = static_cast<unsigned>(std::stoul(token.substr(1), nullptr, 16));
            (token[0] == '-' ? excluded : included).insert(a);
            continue;
        }
        CellBlock k;
        unsigned filter = 0, count = 0, first = 0, last = 0;
        if (std::sscanf(token.c_str(), "%x:%u:%x:%x", &filter, &count, &first, &last) != 4 || count == 0 ||
            first > last || last > 0xFFFD) {
            why = "bad block " + token;
            return false;
        }
        k = {filter, count, first, last};
        blocks.push_back(k);
    }
    std::string what;
    std::getline(fields >> std::ws, what);
    if (token != ";" || blocks.empty() || what.empty()) {
        why = "expected <blocks> ; <text>";
        return false;
    }
    const auto words = CellListWords(blocks, excluded, included);
    if (words.empty()) {
        why = "a block has more cells than its range";
        return false;
    }
    image = fennick::MakeStandIn(item, what, fennick::kStandInBody + 2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        image[fennick::kStandInBody + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        image[fennick::kStandInBody + 2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return true;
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
        if (line.find(" cells ") != std::string::npos) {
            std::string kind, why;
            std::vector<std::uint8_t> image;
            if (!(fields >> item >> kind) || kind != "cells" || !CellListImage(item, fields, image, why))
                return Fail(std::string(argv[1]) + ":" + std::to_string(lineNo) + ": " + why);
            const std::string name = "standin_" + std::to_string(item) + ".bin";
            IoError err;
            if (!WriteFileAtomic((out / name).string(), image, &err)) return Fail(err.text);
            index += std::to_string(item) + " " + name + "\n";
            continue;
        }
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
