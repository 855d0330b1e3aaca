// Packs an edition data file from item lists. Each list names one item a line:
//   <item number> <file>
// with the file taken relative to the list's folder; '#' starts a comment.
//
//   datpack -o fq.dat data/items.txt build/pictures/items.txt
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "platform/file_io.h"

namespace {

constexpr std::uint64_t kItemMax = 64ull << 20;  // no item of a data file comes near this

int Fail(const std::string& text) {
    std::fprintf(stderr, "datpack: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fennick;
    std::string out;
    std::vector<std::string> lists;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else
            lists.push_back(a);
    }
    if (out.empty() || lists.empty()) return Fail("usage: datpack -o <data file> <item list>...");

    std::map<int, std::vector<std::uint8_t>> items;
    for (const std::string& list : lists) {
        IoError err;
        auto text = ReadWholeFile(list, 1 << 20, &err);
        if (!text) return Fail(err.text);
        const std::filesystem::path folder = std::filesystem::path(list).parent_path();
        std::istringstream in(std::string(text->begin(), text->end()));
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream fields(line);
            long long number = -1;
            std::string file;
            if (!(fields >> number)) continue;
            if (!(fields >> file) || number < 0 || number > 32767)
                return Fail(list + ":" + std::to_string(lineNo) + ": expected <item number 0..32767> <file>");
            if (items.count(static_cast<int>(number)))
                return Fail(list + ":" + std::to_string(lineNo) + ": item " + std::to_string(number) + " given twice");
            const std::string path = (folder / file).string();
            auto bytes = ReadWholeFile(path, kItemMax, &err);
            if (!bytes) return Fail(err.text);
            items[static_cast<int>(number)] = std::move(*bytes);
        }
    }
    const std::vector<std::uint8_t> image = PackDataFile(items);
    if (image.empty()) return Fail("the items do not fit a data file");
    IoError err;
    if (!WriteFileAtomic(out, image, &err)) return Fail(err.text);
    return 0;
}
