// Our device rows against the device data that other programs of the system
// carry: flashrom's chip list (serial-flash sizes and supply ranges),
// avrdude's configuration file (AVR signatures, flash and EEPROM sizes) and
// gputils' processor files (PIC program and data EEPROM sizes, the implemented
// bits of the configuration words). These are facts to check a row against,
// read from the programs' output and data files. A source that is not
// installed skips its test; a disagreement that is not ours to mend stands in
// the test's allow-list with its reason, so that any other one, in a new row
// too, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "algo/mcu/avr_mega.h"
#include "algo/pic/pic16f8xx.h"
#include "algo/pic/pic_midrange_flash.h"
#include "algo/pic/pic_tables.h"
#include "algo/pic/pic_third_gen.h"
#include "engine/bus/pic_icsp.h"
#include "hw/family_bench.h"

namespace fennick::test {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The standard output of a command, or none when it could not run.
std::optional<std::string> CommandOutput(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    if (pclose(p) != 0 && out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of our rows that a check compares, each with its entries (a
// part comes once a package).
std::map<std::string, std::vector<const DeviceEntry*>> RowsByName() {
    std::map<std::string, std::vector<const DeviceEntry*>> rows;
    for (const auto& e : DeviceList) rows[e.Name].push_back(&e);
    return rows;
}

// An allow-list entry: a row that deliberately differs from a source, or
// where the source is wrong.
struct Allowed {
    const char* name;
    const char* what;    // the compared field
    const char* reason;  // why it stays
};

bool IsAllowed(std::span<const Allowed> list, const std::string& name, const std::string& what) {
    return std::any_of(list.begin(), list.end(), [&](const Allowed& a) { return name == a.name && what == a.what; });
}

// ---- flashrom -------------------------------------------------------------------------

struct FlashromChip {
    std::string device;  // as listed
    std::regex pattern;  // the part numbers it stands for
    std::uint32_t bytes = 0;
    int minMv = 0, maxMv = 0;
};

// A listed name stands for several part numbers: "A/B" are two, a short
// alternative replaces the end of the one before it ("MX25U3235E/F"), a
// bracketed text is optional and may itself hold alternatives
// ("EN25Q32(A/B)"), and a dot is any one character ("N25Q064..3E").
std::string PatternOf(const std::string& device) {
    std::vector<std::string> alternatives;
    std::string cur;
    int depth = 0;
    for (char c : device) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '/' && depth == 0) {
            alternatives.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    alternatives.push_back(cur);
    std::vector<std::string> full;
    for (const std::string& a : alternatives) {
        if (a.empty()) continue;
        if (a.size() <= 2 && !full.empty() && full.back().size() > a.size())
            full.push_back(full.back().substr(0, full.back().size() - a.size()) + a);
        else
            full.push_back(a);
    }
    auto one = [](const std::string& a) {
        std::string re;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char c = a[i];
            if (c == '(') {
                const auto end = a.find(')', i);
                std::string inner = a.substr(i + 1, end - i - 1);
                std::replace(inner.begin(), inner.end(), '/', '|');
                re += "(?:" + inner + ")?";
                i = end;
            } else if (c == '.') {
                re += '.';
            } else if (std::isalnum(static_cast<unsigned char>(c))) {
                re += c;
            } else {
                re += std::string("\\") + c;
            }
        }
        return re;
    };
    std::string re;
    for (const std::string& a : full) re += (re.empty() ? "" : "|") + one(a);
    return "(?:" + re + ")";
}

// The serial-flash rows of `flashrom -V -L`: vendor and device in fixed
// columns, then test flags, size in kB, bus types and the supply range;
// a long name goes on in the same columns of the next lines.
std::vector<FlashromChip> ParseFlashrom(const std::string& text) {
    struct Raw {
        std::string device, types, range;
        std::uint32_t kb = 0;
    };
    std::vector<Raw> raws;
    std::istringstream in(text);
    std::string line;
    bool body = false;
    constexpr std::size_t kDeviceCol = 29, kRestCol = 66;
    while (std::getline(in, line)) {
        if (line.starts_with("(P = PROBE")) {
            body = true;
            continue;
        }
        if (body && line.starts_with("Supported ")) break;  // the chip list ends; boards and programmers follow
        if (!body || line.size() <= kDeviceCol) continue;
        const std::string device = Trim(line.substr(kDeviceCol, kRestCol - kDeviceCol));
        const std::string rest = line.size() > kRestCol ? line.substr(kRestCol) : "";
        std::string fields = rest;
        if (const auto at = fields.find("no info"); at != std::string::npos) fields.replace(at, 7, "-");
        std::istringstream words(fields);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        const bool sized = w.size() >= 3 && !w[w.size() - 3].empty() &&
                           std::all_of(w[w.size() - 3].begin(), w[w.size() - 3].end(), ::isdigit);
        if (sized) {
            Raw r;
            r.device = device;
            r.range = w[w.size() - 1];
            r.types = w[w.size() - 2];
            r.kb = static_cast<std::uint32_t>(std::stoul(w[w.size() - 3]));
            raws.push_back(r);
        } else if (!raws.empty() && !device.empty() && w.empty()) {
            raws.back().device += device;
        }
    }
    std::vector<FlashromChip> chips;
    for (const Raw& r : raws) {
        if (r.types.find("SPI") == std::string::npos) continue;
        FlashromChip c;
        c.device = r.device;
        c.pattern = std::regex(PatternOf(Upper(r.device)));
        c.bytes = r.kb * 1024;
        double lo = 0, hi = 0;
        if (std::sscanf(r.range.c_str(), "%lf;%lf", &lo, &hi) == 2) {  // else "no info"
            c.minMv = static_cast<int>(lo * 1000 + 0.5);
            c.maxMv = static_cast<int>(hi * 1000 + 0.5);
        }
        chips.push_back(std::move(c));
    }
    return chips;
}

// The listed chips that a row of ours is: the whole name, else the part
// number without the mode or package text after it ("W25Q64FV (QPI)",
// "W25Q128JV-IM/JM"), else a listed name that lacks only a revision suffix of
// one or two letters ("W25X10" for W25X10BV).
std::vector<const FlashromChip*> FlashromMatches(const std::vector<FlashromChip>& chips, const std::string& name) {
    std::vector<const FlashromChip*> matches;
    const std::string full = Upper(name);
    const std::string base = full.substr(0, full.find_first_of(" (-"));
    for (const std::string& n : {full, base}) {
        for (const auto& c : chips)
            if (std::regex_match(n, c.pattern)) matches.push_back(&c);
        if (!matches.empty()) return matches;
    }
    for (std::size_t cut = 1; cut <= 2 && cut < base.size(); ++cut) {
        const std::string stem = base.substr(0, base.size() - cut);
        const std::string suffix = base.substr(base.size() - cut);
        // M is no revision: it marks a capacity in megabits (GD25Q512MC is not GD25Q512).
        if (!std::all_of(suffix.begin(), suffix.end(), ::isalpha) || suffix.front() == 'M') break;
        for (const auto& c : chips)
            if (std::regex_match(stem, c.pattern)) matches.push_back(&c);
        if (!matches.empty()) return matches;
    }
    return matches;
}

// Serial-flash rows that differ from flashrom's list on purpose or where the
// list is wrong.
constexpr Allowed kFlashromAllowed[] = {
    {"AT45DB011D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB021D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB041D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB081D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB161D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB321D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"AT45DB642D", "size", "our size counts the 264-byte pages the part ships with; flashrom lists the 256-byte mode"},
    {"SST26VF016B(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
    {"SST26VF016BA(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
    {"SST26VF032B(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
    {"SST26VF032BA(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
    {"SST26VF064B(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
    {"SST26VF064BA(Quad_IO)", "supply", "the part runs from 2.3 V to 3.6 V; flashrom lists 2.7 V as the lowest"},
};

class DeviceSources : public FamilyBench {};

TEST_F(DeviceSources, SerialFlashSizesAndSuppliesAgreeWithFlashrom) {
    const auto out = CommandOutput("PATH=\"$PATH:/usr/sbin:/sbin\" flashrom -V -L 2>/dev/null");
    if (!out || out->find("Supported flash chips") == std::string::npos) GTEST_SKIP() << "flashrom is not installed";
    const auto chips = ParseFlashrom(*out);
    ASSERT_GT(chips.size(), 300u) << "flashrom's list did not parse";

    int compared = 0;
    for (const auto& [name, entries] : RowsByName()) {
        const DeviceEntry& e = *entries.front();
        if (e.DataWidth != 8 || !e.Vccp) continue;
        auto matches = FlashromMatches(chips, name);
        if (matches.empty()) continue;
        ++compared;
        std::erase_if(matches, [&](const FlashromChip* c) { return c->bytes != e.Size; });
        if (matches.empty()) {
            if (!IsAllowed(kFlashromAllowed, name, "size"))
                ADD_FAILURE() << name << ": size " << e.Size << " bytes differs from flashrom's";
            continue;
        }
        const int mv = e.Vccp * 10;
        const bool inRange = std::any_of(matches.begin(), matches.end(), [&](const FlashromChip* c) {
            return c->maxMv == 0 || (mv >= c->minMv && mv <= c->maxMv);
        });
        if (!inRange && !IsAllowed(kFlashromAllowed, name, "supply"))
            ADD_FAILURE() << name << ": supply " << mv << " mV outside flashrom's " << matches.front()->minMv << "-"
                          << matches.front()->maxMv << " mV (" << matches.front()->device << ")";
    }
    EXPECT_GT(compared, 300) << "too few of our serial-flash rows found in flashrom's list";
    std::printf("flashrom: %d serial-flash names compared\n", compared);
}

// ---- avrdude ---------------------------------------------------------------------------

struct AvrPart {
    std::string id, parent, desc;
    std::vector<int> signature;
    std::map<std::string, std::uint32_t> sizes;  // memory name -> bytes
};

// The parts of avrdude.conf: "part" or "part parent "id"" opens one, a ";"
// alone at the start of a line closes it; memory blocks give their sizes. A
// part takes from its parent what it does not set itself.
std::map<std::string, AvrPart> ParseAvrdude(const std::string& text) {
    std::map<std::string, AvrPart> parts;
    std::istringstream in(text);
    std::string line;
    std::optional<AvrPart> cur;
    std::string memory;
    auto quoted = [](const std::string& l) {
        const auto a = l.find('"'), b = l.rfind('"');
        return a == std::string::npos || b <= a ? std::string() : l.substr(a + 1, b - a - 1);
    };
    while (std::getline(in, line)) {
        if (line.starts_with("part")) {
            cur = AvrPart{};
            if (line.find("parent") != std::string::npos) cur->parent = quoted(line);
            memory.clear();
            continue;
        }
        if (!cur) continue;
        if (line == ";") {
            if (!cur->id.empty()) parts[cur->id] = *cur;
            cur.reset();
            continue;
        }
        const std::string t = Trim(line);
        if (t.starts_with("memory")) {
            memory = quoted(t);
        } else if (t == ";") {
            memory.clear();
        } else if (t.starts_with("id ") || t.starts_with("id=")) {
            cur->id = quoted(t);
        } else if (t.starts_with("desc")) {
            cur->desc = quoted(t);
        } else if (t.starts_with("signature")) {
            std::istringstream v(t.substr(t.find('=') + 1));
            for (std::string b; v >> b;) cur->signature.push_back(std::stoi(b, nullptr, 16));
        } else if (!memory.empty() && t.starts_with("size")) {
            cur->sizes[memory] = static_cast<std::uint32_t>(std::stoul(t.substr(t.find('=') + 1), nullptr, 0));
        }
    }
    // Inheritance, resolved in as many passes as the deepest chain.
    for (int pass = 0; pass < 8; ++pass)
        for (auto& [id, p] : parts) {
            const auto parent = parts.find(p.parent);
            if (parent == parts.end() || parent->first == id) continue;
            if (p.signature.empty()) p.signature = parent->second.signature;
            for (const auto& [m, size] : parent->second.sizes) p.sizes.try_emplace(m, size);
        }
    return parts;
}

// AVR rows that differ from avrdude.conf on purpose: none today.
constexpr std::array<Allowed, 0> kAvrdudeAllowed{};

TEST_F(DeviceSources, AvrSignaturesAndSizesAgreeWithAvrdude) {
    const auto text = FileText("/etc/avrdude.conf");
    if (!text) GTEST_SKIP() << "avrdude is not installed (no /etc/avrdude.conf)";
    const auto parts = ParseAvrdude(*text);
    ASSERT_GT(parts.size(), 100u) << "avrdude.conf did not parse";
    std::map<std::string, const AvrPart*> byDesc;
    for (const auto& [id, p] : parts)
        if (!p.desc.empty()) byDesc[Upper(p.desc)] = &p;

    int compared = 0;
    for (const auto& [name, entries] : RowsByName()) {
        const DeviceEntry& e = *entries.front();
        std::string key = Upper(name.substr(0, name.find('-')));
        auto it = byDesc.find(key);
        // A low-voltage grade (L, V) is the same part.
        if (it == byDesc.end() && (key.ends_with('L') || key.ends_with('V')))
            it = byDesc.find(key.substr(0, key.size() - 1));
        if (it == byDesc.end()) continue;
        const AvrPart& p = *it->second;
        ++compared;
        SCOPED_TRACE(name + " against " + p.desc);
        if (p.signature.size() == 3) {
            const int dev = e.DevId > 0xFF ? p.signature[1] << 8 | p.signature[2] : p.signature[1];
            if ((e.MfgId != p.signature[0] || e.DevId != dev) && !IsAllowed(kAvrdudeAllowed, name, "signature"))
                ADD_FAILURE() << name << ": identifier " << std::hex << e.MfgId << " " << e.DevId
                              << " differs from the signature " << p.signature[0] << " " << p.signature[1] << " "
                              << p.signature[2];
        }
        if (p.sizes.contains("flash") && e.Size != p.sizes.at("flash") && !IsAllowed(kAvrdudeAllowed, name, "flash"))
            ADD_FAILURE() << name << ": flash " << e.Size << " bytes, avrdude " << p.sizes.at("flash");
        std::optional<std::uint32_t> eeprom;
        SetCurDev(e, 0);
        if (e.Algo == kAlgoMega153) eeprom = MegaEepromBytes153();
        if (e.Algo == kAlgoMega577) eeprom = MegaEepromBytes577();
        const std::uint32_t theirs = p.sizes.contains("eeprom") ? p.sizes.at("eeprom") : 0;
        if (eeprom && *eeprom != theirs && !IsAllowed(kAvrdudeAllowed, name, "eeprom"))
            ADD_FAILURE() << name << ": EEPROM " << *eeprom << " bytes, avrdude " << theirs;
    }
    EXPECT_GT(compared, 20) << "too few of our AVR rows found in avrdude.conf";
    std::printf("avrdude: %d parts compared\n", compared);
}

// ---- gputils ---------------------------------------------------------------------------

struct GpPart {
    std::uint32_t words = 0;                       // program memory
    std::uint32_t dataBytes = 0;                   // data EEPROM
    std::map<std::uint32_t, std::uint16_t> masks;  // configuration word -> implemented bits
};

std::uint32_t Hex(const std::string& s) { return static_cast<std::uint32_t>(std::stoul(s, nullptr, 16)); }

// A 14-bit PIC from gputils' linker script (program pages, the data EEPROM)
// and processor header (each configuration word's address, and the bits
// that any of its named settings clears: the implemented ones).
std::optional<GpPart> GputilsPart(const std::filesystem::path& root, const std::string& name) {
    std::string low = name.substr(3);  // "PIC16F1933" -> "16f1933"
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto lkr = FileText(root / "lkr" / (low + "_g.lkr"));
    const auto inc = FileText(root / "header" / ("p" + low + ".inc"));
    if (!lkr || !inc) return std::nullopt;
    GpPart part;
    const std::regex page(R"(CODEPAGE\s+NAME=(\S+)\s+START=0x([0-9A-Fa-f]+)\s+END=0x([0-9A-Fa-f]+)(\s+PROTECTED)?)");
    for (std::sregex_iterator m(lkr->begin(), lkr->end(), page), end; m != end; ++m) {
        const std::string n = (*m)[1];
        const std::uint32_t first = Hex((*m)[2]), last = Hex((*m)[3]);
        // The data EEPROM: "eedata", or the page at F000h whatever its name.
        if (n == "eedata" || first == 0xF000) part.dataBytes = last - first + 1;
        if (!(*m)[4].matched) part.words = std::max(part.words, last + 1);
    }
    std::map<std::string, std::uint32_t> addr;
    const std::regex word(R"(^_(CONFIG\d*)\s+EQU\s+H'([0-9A-Fa-f]+)')");
    const std::regex section(R"(^;-+\s*(CONFIG\d*)\s+Options)");
    const std::regex setting(R"(^_\w+\s+EQU\s+H'([0-9A-Fa-f]+)')");
    std::istringstream in(*inc);
    std::string line, cur;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, word)) {
            addr[m[1]] = Hex(m[2]);
        } else if (std::regex_search(line, m, section)) {
            cur = m[1];
            part.masks[addr[cur]] |= 0;
        } else if (line.starts_with(";-----")) {
            cur.clear();
        } else if (!cur.empty() && std::regex_search(line, m, setting)) {
            part.masks[addr[cur]] |= static_cast<std::uint16_t>(~Hex(m[1]) & 0x3FFF);
        }
    }
    return part;
}

// Our side of a PIC: program words, data EEPROM bytes and the configuration
// masks its record programs, for the records whose tables say them.
struct OurPic {
    std::optional<std::uint32_t> dataBytes;
    std::map<std::uint32_t, std::uint16_t> masks;
    bool masksKnown = false;
};

OurPic OurPicOf(const DeviceEntry& e) {
    OurPic o;
    SetCurDev(e, 0);
    const int algo = static_cast<int>(e.Algo);
    if (IsThirdGenAlgo(algo)) {
        SetUpThirdGen(algo);
        o.dataBytes = pic.DataSize;
        for (std::size_t i = 0; i < pic.CfgMask.size(); ++i)
            if (pic.CfgMask[i]) o.masks[pic.CfgAddr[i]] = pic.CfgMask[i];
        o.masksKnown = true;
    } else if (algo == 121) {
        o.dataBytes = Pic16F8xxDataBytes();
        if (const auto m = Cfg121Mask(e.SubAlgo1)) {
            o.masks[0x2007] = *m;
            o.masksKnown = true;
        }
    } else if (const auto bytes = PicMidrangeDataBytes()) {
        o.dataBytes = bytes;
        if (const auto row = PicCfgLayoutRow(e.SubAlgo1)) {
            o.masks[row->addr1] = row->mask1;
            if (row->addr2) o.masks[row->addr2] = row->mask2;
            o.masksKnown = true;
        }
    }
    return o;
}

// PIC rows that differ from gputils' files on purpose. Configuration word 2
// of the PIC12F1822, PIC12(L)F1840, PIC16F1823/1827 and PIC16(L)F1847 has a
// reserved bit 4, to be kept at 1, that no setting of the headers names; our
// mask keeps it, so that it is programmed from the buffer, checked and
// summed like the others.
// (The PIC12F675's band-gap bits 13-12, which its erase keeps, are no setting
// of the header either, so both leave them out of the mask.)
constexpr const char* kReservedBit4 = "word 2 keeps its reserved bit 4";
constexpr std::array<Allowed, 7> kGputilsAllowed{{
    {"PIC12F1822", "config 8008", kReservedBit4},
    {"PIC12F1840", "config 8008", kReservedBit4},
    {"PIC12LF1840", "config 8008", kReservedBit4},
    {"PIC16F1823", "config 8008", kReservedBit4},
    {"PIC16F1827", "config 8008", kReservedBit4},
    {"PIC16F1847", "config 8008", kReservedBit4},
    {"PIC16LF1847", "config 8008", kReservedBit4},
}};

TEST_F(DeviceSources, PicSizesAndConfigurationMasksAgreeWithGputils) {
    const std::filesystem::path root = "/usr/share/gputils";
    if (!std::filesystem::is_directory(root / "header") || !std::filesystem::is_directory(root / "lkr"))
        GTEST_SKIP() << "gputils is not installed (no /usr/share/gputils/header and lkr)";
    int compared = 0, masks = 0;
    for (const auto& [name, entries] : RowsByName()) {
        if (!name.starts_with("PIC1") || entries.front()->DataWidth != 14) continue;
        const auto theirs = GputilsPart(root, name);
        if (!theirs) continue;
        const DeviceEntry& e = *entries.front();
        ++compared;
        SCOPED_TRACE(name);
        // A part with a calibration word leaves it out of its size.
        const bool sizeOk = e.Size == theirs->words || e.Size + 1 == theirs->words;
        if (!sizeOk && !IsAllowed(kGputilsAllowed, name, "program"))
            ADD_FAILURE() << name << ": program memory " << e.Size << " words, gputils " << theirs->words;
        const OurPic ours = OurPicOf(e);
        if (ours.dataBytes && *ours.dataBytes != theirs->dataBytes && !IsAllowed(kGputilsAllowed, name, "eeprom"))
            ADD_FAILURE() << name << ": data EEPROM " << *ours.dataBytes << " bytes, gputils " << theirs->dataBytes;
        if (!ours.masksKnown) continue;
        ++masks;
        for (const auto& [addr, mask] : theirs->masks) {
            const auto it = ours.masks.find(addr);
            const std::uint16_t mine = it == ours.masks.end() ? 0 : it->second;
            std::ostringstream what;
            what << "config " << std::hex << std::uppercase << addr;
            if (mine != mask && !IsAllowed(kGputilsAllowed, name, what.str()))
                ADD_FAILURE() << name << ": configuration word " << std::hex << std::uppercase << addr << "h under "
                              << mine << "h, gputils " << mask << "h";
        }
    }
    EXPECT_GT(compared, 20) << "too few of our PIC rows found in gputils' files";
    std::printf("gputils: %d parts compared, %d with configuration masks\n", compared, masks);
}

}  // namespace
}  // namespace fennick::test
