// The built program as a user runs it: started as its own process with a
// fresh home and program folder, driven by a command script.
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "algo/nand/nand_partition_page.h"
#include "core/sv_fields.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

// A bound for a run that hangs; the 16 MiB serial-flash runs take tens of
// seconds, the 64 and 128 MiB NAND runs (Auto with its verifies at both
// supply limits, then a read) a few minutes on a busy machine.
constexpr int kRunTimeoutMs = 600000;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A fresh home and program folder, the program copied into it, and a run of
// the program there with the simulator and a command script.
class ProgramRun {
public:
    ProgramRun() {
        const fs::path bin(FENNICK_TEST_BIN_DIR);
        program_ = fs::path(dir.path()) / "program";
        fs::create_directories(program_);
        // The program folder holds the executable and the data files beside it;
        // settings and swap files that a run by hand left in the build folder
        // stay behind (a shared swap file fails the next run's start).
        // Hard links, where the file system allows them: a copy of each edition's
        // executable for every run fills a small disk when runs go side by side.
        for (const auto& entry : fs::directory_iterator(bin)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".cfg" ||
                entry.path().filename().string().starts_with("FQSWAP"))
                continue;
            std::error_code ec;
            fs::create_hard_link(entry.path(), program_ / entry.path().filename(), ec);
            if (ec) fs::copy_file(entry.path(), program_ / entry.path().filename());
        }
        home_ = fs::path(dir.path()) / "home";
        runtime_ = fs::path(dir.path()) / "runtime";
        fs::create_directories(home_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }

    bool HasProgram() const { return fs::exists(program_ / "fennick"); }
    std::string SimFolder() const { return dir.File("sim"); }
    fs::path ProgramFolder() const { return program_; }

    // Runs the script; the program's output, with ok false when it did not
    // end normally with exit code 0. With a display (":<n>") the program
    // shows its windows there.
    std::string Run(const std::string& scriptText, bool* ok, const std::string& display = {}) {
        const std::string script = dir.File("script.txt");
        WriteText(script, scriptText);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display.empty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", QString::fromStdString(display));
        }
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("FENNICK_SIM", QString::fromStdString(SimFolder()));
        env.insert("FENNICK_SCRIPT", QString::fromStdString(script));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.path()));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromStdString((program_ / "fennick").string()), {});
        const bool finished = p.waitForFinished(kRunTimeoutMs);
        std::string output = p.readAll().toStdString();
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!finished) output += "\n(the program did not end)";
        return output;
    }

    test::TempDir dir;

private:
    fs::path program_, home_, runtime_;
};

// A virtual X display of its own for one run; none when Xvfb is missing.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // Xvfb writes the number of the display it took to the descriptor given.
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"});
        if (!xvfb_.waitForStarted(10000)) return;
        QByteArray number;
        while (!number.contains('\n') && xvfb_.waitForReadyRead(10000)) number += xvfb_.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return;
        name_ = ":" + number.trimmed().toStdString();
    }
    ~VirtualDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return name_; }

private:
    QProcess xvfb_;
    std::string name_;
};

std::string ReadText(const std::string& path) {
    auto bytes = ReadWholeFile(path, 1u << 30);  // the largest image of a window run is 528 MB
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST(WholeProgram, SelectsLoadsSavesAndExits) {
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;

    // A 32 KB image with no two neighbouring bytes alike, the size of the device.
    std::string image(0x8000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    const std::string in = dir.File("in.bin");
    const std::string out = dir.File("out.bin");
    const std::string hex = dir.File("out.hex");
    const std::string again = dir.File("again.bin");
    WriteText(in, image);
    WriteText(dir.File("blank.bin"), std::string(0x8000, '\xFF'));
    // A first run: the product is chosen before anything else. The image also
    // goes out as Intel hex (the second file type) and comes back from it.
    bool ok = false;
    const std::string output = run.Run("SmSelectProduct 8\nSmSelect AT27C256R\nSmLoad " + in + "\nSmSave " + out +
                                           "\nSmSave filter:2 " + hex + "\nSmLoad filter:1 " + dir.File("blank.bin") +
                                           "\nSmLoad filter:2 " + hex + "\nSmSave filter:1 " + again + "\nSmExit\n",
                                       &ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_TRUE(ReadText(out) == image) << output;
    EXPECT_TRUE(ReadText(again) == image) << output;
    // A normal end writes the settings back into the program folder.
    EXPECT_TRUE(fs::exists(run.ProgramFolder() / "fq.cfg"));
}

// As a new user would: choose the programmer, select the device, load a file,
// Auto, clear the buffer, Read, Save. The saved file and the simulator's chip
// image both equal the input.
struct UserRun {
    int model;
    const char* device;
    std::size_t size;
};

class WholeProgramRun : public ::testing::TestWithParam<UserRun> {};

TEST_P(WholeProgramRun, AutoThenReadGivesBackTheFile) {
    const UserRun u = GetParam();
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;
    std::string image(u.size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(((i * 37) ^ (i >> 9)) & 0xFF);
    const std::string in = dir.File("in.bin"), out = dir.File("out.bin"), blank = dir.File("blank.bin");
    WriteText(in, image);
    WriteText(blank, std::string(u.size, '\0'));
    bool ok = false;
    const std::string output =
        run.Run("SmSelectProduct " + std::to_string(u.model) + "\nSmSelect " + u.device + "\nSmLoad " + in +
                    "\nSmAuto\nSmLoad " + blank + "\nSmRead\nSmSave " + out + "\nSmExit\n",
                &ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_TRUE(ReadText(out) == image) << "the saved file differs from the input\n" << output;
    std::string chipFile = u.device;
    for (char& c : chipFile)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    EXPECT_TRUE(ReadText(run.SimFolder() + "/" + chipFile + ".bin") == image)
        << "the simulator's chip differs from the input\n"
        << output;
}

// The product dialog offers the USB models; the parallel-port models are
// covered by the round trip below the user interface.
constexpr UserRun kUserRuns[] = {
    {4, "AT27C256R", 0x8000},      {8, "AT27C256R", 0x8000}, {8, "W25Q128FV", 0x1000000},
    {8, "MX29LV160BTC", 0x200000}, {4, "M27C1024", 0x20000}, {4, "W29C020", 0x40000},
};

INSTANTIATE_TEST_SUITE_P(Simulated, WholeProgramRun, ::testing::ValuesIn(kUserRuns), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// One device of each parallel-memory family, run from the main window on a
// display of its own as a user would: select, load, Auto, clear the buffer,
// Read, save. Auto passes every step, and the saved file and the simulator's
// chip both equal the input. The product dialog offers the USB models only: a
// parallel-port model comes from the settings that an earlier run left.
struct FamilyRun {
    int model;
    const char* device;
    std::size_t size;  // bytes
    bool erasable;
    // Plain skip NAND: the blocks of its range, stored in the settings, and
    // the bytes at the end of the file that stay blank (the factory-bad
    // blocks of the range push them out). Its model keeps only the pages
    // written, so its file is not the array.
    std::uint32_t nandRange = 0;
    std::size_t blankTail = 0;
    // The NAND models keep only the pages written: their file is not the array.
    bool pagesOnly = false;
    // Auto steps the user has turned off for the device (bits of the
    // model's auto-step word), as its stored settings keep them.
    std::uint16_t autoOff = 0;
    // The chip keeps the complement of what the program reads back.
    bool storesComplement = false;
    // Every fourth byte is one the chip does not have (the 24-bit
    // instructions of four buffer bytes): the file holds 0 there. The
    // device takes Intel hex files; the data records of the saved one
    // below the device's size must equal the input.
    bool phantomFourth = false;
    // Words of fewer than 16 bits: the bits of each high byte a cell keeps.
    std::uint8_t highByteBits = 0;
    // Devices whose files are Intel hex with extra areas (the PICs): the
    // file holds the image, then the IDs and configuration words that a read
    // gives back (the program's own save of it is the input).
    bool intelHex = false;
    std::uint16_t hexCfg = 0;
    // The word the part keeps in its last program word (a calibration the
    // file carries as read from the part; 0: none).
    std::uint16_t lastWord = 0;
    // The device takes Intel hex files only: the image goes in as data
    // records, and the saved file (which adds the device's extra areas)
    // must hold the same bytes at the same addresses.
    bool hexData = false;
    // Parts whose address map has holes: a cell's fixed value in the file
    // (-1: the pattern), which the part neither programs nor reads back.
    int (*fixedCell)(std::size_t) = nullptr;
    // The chip's file holds only the first chipBytes of the image (0: all of
    // it): the part keeps an area after its main array (an AVR part's
    // EEPROM, a PSD's configuration cells) apart.
    std::size_t chipBytes = 0;
    // Cells the part holds apart from the file (-1: as the file), such as an
    // option byte that neither Auto nor Read touches.
    int (*chipCell)(std::size_t) = nullptr;
    // The device offers no blank check (a RAM): Auto has no such step.
    bool noBlankCheck = false;
    // Logic devices: the file is a JEDEC fuse map of this many fuses (fuse n
    // is bit n % 8 of image byte n / 8), and the chip model keeps its cells
    // in an order of its own, so its image is not the file.
    std::uint32_t jedecFuses = 0;
    // The part gives no bytes back (its Read is not available): the run is select, load, Auto, save; the saved file
    // is the loaded one, and the chip's cells are compared with it.
    bool noReadBack = false;
    // The device's Program verifies its words in the same pass: Auto has no
    // verify step of its own.
    bool noVerifyStep = false;
    // NAND whose range is a family setting: the blocks of its range, stored
    // in NAND family setting rangeSetting (0 blocks: the device selection's
    // preset).
    int rangeSetting = 0;
    std::uint32_t rangeBlocks = 0;
    // Cells whose value the part's Read puts in the buffer itself (template
    // pages): the file takes them from a read of the blank chip.
    bool (*readTemplate)(std::size_t) = nullptr;
    // Cells that the bad blocks push out of the range: blank in the file, so
    // Program passes them, and not given back by Read, so the saved file
    // keeps the 00h of the blank file read into.
    bool (*pushedOut)(std::size_t) = nullptr;
    // A 16-bit family setting that the row stores as the user's choice in
    // the device's option dialog would (0: none), with its value.
    std::uint32_t settingAt = 0;
    std::uint16_t settingValue = 0;
    // Clock RAM: its first clockRegs bytes are clock registers. Writes pass
    // them by and verify leaves them out, so Auto passes whatever the file
    // holds there; a Read gives what the registers hold. The simulated clock
    // counts hundredths, seconds and minutes since power-up in BCD in bytes
    // 0-2 and reads 0 in the others; the chip's array keeps its blank FFh.
    std::size_t clockRegs = 0;
};

// A JEDEC fuse map of the image's first bits.
std::string JedecOf(const std::string& image, std::uint32_t fuses) {
    std::string t = "\x02\nQF" + std::to_string(fuses) + "*\nG0*\nF0*\n";
    for (std::uint32_t row = 0; row < fuses; row += 32) {
        t += "L" + std::to_string(row) + " ";
        for (std::uint32_t n = row; n < std::min(row + 32, fuses); ++n)
            t += (static_cast<unsigned char>(image[n / 8]) >> (n % 8)) & 1 ? '1' : '0';
        t += "*\n";
    }
    return t + "\x03";
}
// The fuses of a JEDEC file in order, whatever its row length.
std::string JedecFuses(const std::string& text) {
    std::string fuses;
    std::size_t at = 0;
    while ((at = text.find('L', at)) != std::string::npos) {
        const std::size_t space = text.find(' ', at), star = text.find('*', at);
        if (space == std::string::npos || star == std::string::npos) break;
        for (std::size_t i = space; i < star; ++i)
            if (text[i] == '0' || text[i] == '1') fuses.push_back(text[i]);
        at = star;
    }
    return fuses;
}

// The 68HC711E9 holds its EEPROM at B600h and EPROM from D000h, and CONFIG
// at 103Fh, which stays erased; the 68HC705C8A its EPROM ranges (blank 00h).
int Hc711E9Cell(std::size_t a) {
    if (a == 0x103F) return 0xFF;
    return (a >= 0xB600 && a <= 0xB7FF) || a >= 0xD000 ? -1 : 0x00;
}
// The ST62T20 programs neither the cells below its code area (80h) nor its
// test area from FA0h on.
int St62T20Cell(std::size_t a) { return a < 0x80 || a >= 0xFA0 ? 0x00 : -1; }
// The ACE1202 has its data EEPROM at 40h-7Fh and code from 800h; the cells
// between are neither programmed nor read (IR1 at 0BBh, a register of its
// own, goes in as 00h with Security and comes back with Read). The part's
// file keeps them erased.
bool Ace1202Hole(std::size_t a) { return !((a >= 0x40 && a <= 0x7F) || a >= 0x800); }
int Ace1202Cell(std::size_t a) { return Ace1202Hole(a) ? 0x00 : -1; }
int Ace1202ChipCell(std::size_t a) { return Ace1202Hole(a) ? 0xFF : -1; }
// The Z8F's option bytes 0 and 1 are written by Security only.
int Z8fOptionCells(std::size_t a) { return a < 2 ? 0xFF : -1; }
// The C2 flash part's lock byte (3DFFh) and the reserved page above it stay
// erased: a lock byte written would hide the flash from the read-back.
int C2LockCells(std::size_t a) { return a >= 0x3DFF ? 0xFF : -1; }
// The PSD311 behind its EPROM: the PAD, ACR and PORT cells keep the bits
// their masks let through (ACR byte 0 as the device's SubAlgo 1 has it);
// the gaps between the areas are neither programmed nor read.
int Psd311Cell(std::size_t a) {
    if (a < 0x8000 || (a >= 0x81E0 && a <= 0x81E3)) return -1;
    const int v = static_cast<int>(((a * 37) ^ (a >> 9)) & 0xFF);  // the file's pattern
    static constexpr int kAcr[4] = {0x05, 0x07, 0x0B, 0x05};
    if (a >= 0x8040 && a <= 0x81BF) return v & ((a & 8) ? 0x03 : 0x07);
    if (a >= 0x81D0 && a <= 0x81D3) return v & kAcr[a - 0x81D0];
    if (a == 0x81E4) return v & 0x07;
    return 0x00;
}
int Hc705C8aCell(std::size_t a) {
    return (a >= 0x20 && a <= 0x4F) || (a >= 0x100 && a <= 0x1EFF) || a >= 0x1FF0 ? -1 : 0x00;
}
// The 68HC705JJ7 reads back its user bytes and option byte 2; option byte
// 1 (1FF0h) is Security's alone, the rest of its map blank 00h.
int Hc705Jj7Cell(std::size_t a) {
    return (a >= 0x0700 && a <= 0x1EFF) || a == 0x1FF1 || a >= 0x1FF2 ? -1 : 0x00;
}
// The 68HC705B16 through its resident routine: EPROM ranges and the EEPROM
// from 0101h; the option byte at 0100h stays erased in the part.
int Hc705B16Cell(std::size_t a) {
    return (a >= 0x20 && a <= 0x4F) || (a >= 0x101 && a <= 0x1FF) || (a >= 0x300 && a <= 0x3DFE) || a >= 0x3FF0
               ? -1
               : 0x00;
}
int Hc705B16Chip(std::size_t a) { return a == 0x100 ? 0xFF : -1; }

// The MC68HC908QB8 reads back only its flash regions (not the trim cells);
// its security bytes are 0 so that a read into a blank buffer passes them.
int Hc908Qb8Cell(std::size_t a) {
    const bool data = (a >= 0xDE00 && a <= 0xFDFF) || a == 0xFF7E || (a >= 0xFFDE && a <= 0xFFF5) || a >= 0xFFFE;
    return data ? -1 : 0x00;
}
// The ST72F264G2 holds its 8 KB of flash from E000h.
int St72F264G2Cell(std::size_t a) { return a >= 0xE000 ? -1 : 0x00; }

// One Intel hex record.
std::string HexRecord(int type, std::uint32_t offset, const std::string& data) {
    std::uint32_t sum = static_cast<std::uint32_t>(data.size()) + ((offset >> 8) & 0xFF) + (offset & 0xFF) +
                        static_cast<std::uint32_t>(type);
    std::string out = fmt::sprintf(":%02X%04X%02X", data.size(), offset & 0xFFFF, type);
    for (char c : data) {
        out += fmt::sprintf("%02X", static_cast<unsigned char>(c));
        sum += static_cast<unsigned char>(c);
    }
    return out + fmt::sprintf("%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

// An image as Intel hex: records of 16 bytes, an extended linear address
// record at each 64 KB.
std::string ToIntelHex(const std::string& image) {
    std::string out;
    for (std::size_t at = 0; at < image.size(); at += 16) {
        if (at % 0x10000 == 0)
            out += HexRecord(4, 0, std::string{static_cast<char>(at >> 24), static_cast<char>((at >> 16) & 0xFF)});
        out += HexRecord(0, static_cast<std::uint32_t>(at), image.substr(at, 16));
    }
    return out + HexRecord(1, 0, {});
}

// The bytes below `size` that the data records of an Intel hex text carry.
std::string FromIntelHex(const std::string& text, std::size_t size) {
    std::string image(size, '\xFF');
    std::uint32_t base = 0;
    for (const std::string& line : Lines(text)) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byte = [&line](std::size_t i) { return std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16); };
        const auto n = byte(0), type = byte(3);
        const auto offset = static_cast<std::uint32_t>(byte(1) << 8 | byte(2));
        if (type == 4) base = static_cast<std::uint32_t>(byte(4) << 24 | byte(5) << 16);
        if (type == 2) base = static_cast<std::uint32_t>(byte(4) << 12 | byte(5) << 4);
        if (type != 0) continue;
        for (std::size_t i = 0; i < n; ++i)
            if (base + offset + i < size) image[base + offset + i] = static_cast<char>(byte(4 + i));
    }
    return image;
}

// An Intel hex file of the image in 16-byte records, with two more records
// at the PIC configuration area (IDs of 000Fh, the configuration words).
std::string PicHexFile(const std::string& image, std::uint16_t cfg) {
    std::string out;
    for (std::size_t at = 0; at < image.size(); at += 16)
        out += HexRecord(0, static_cast<std::uint32_t>(at), image.substr(at, 16));
    out += HexRecord(0, 0x4000, std::string("\x0F\0\x0F\0\x0F\0\x0F\0", 8));
    const std::string w{static_cast<char>(cfg & 0xFF), static_cast<char>(cfg >> 8)};
    return out + HexRecord(0, 0x400E, w + w) + HexRecord(1, 0, {});
}

// Selects the device in a run of its own, clears the auto steps in the
// model's stored auto-step word and stores the row's family setting; the
// next run starts with the device restored and keeps them.
bool StoreAutoSteps(ProgramRun& run, const FamilyRun& f, bool parallelPort) {
    bool ok = false;
    run.Run((parallelPort ? std::string() : "SmSelectProduct " + std::to_string(f.model) + "\n") + "SmSelect " +
                f.device + "\nSmExit\n",
            &ok);
    const std::string cfg = (run.ProgramFolder() / "fq.cfg").string();
    std::fstream file(cfg, std::ios::in | std::ios::out | std::ios::binary);
    if (!ok || !file) return false;
    const std::uint32_t at = AutoMaskOffset(f.model);
    file.seekg(at);
    std::uint16_t word = static_cast<std::uint8_t>(file.get());
    word = static_cast<std::uint16_t>(word | static_cast<std::uint8_t>(file.get()) << 8);
    if (!file || !(word & 0x8000)) return false;  // the selection sets the word
    word = static_cast<std::uint16_t>(word & ~f.autoOff);
    file.seekp(at);
    file.put(static_cast<char>(word & 0xFF));
    file.put(static_cast<char>(word >> 8));
    if (f.settingAt) {
        file.seekp(f.settingAt);
        file.put(static_cast<char>(f.settingValue & 0xFF));
        file.put(static_cast<char>(f.settingValue >> 8));
    }
    return static_cast<bool>(file);
}

// Runs the program once to write its settings, then names the model in them
// (and the skip NAND's range when given).
bool StoreModel(ProgramRun& run, int model, std::uint32_t nandRange = 0, int rangeSetting = 0,
                std::uint32_t rangeBlocks = 0) {
    bool ok = false;
    run.Run("SmSelectProduct 8\nSmExit\n", &ok);
    const std::string cfg = (run.ProgramFolder() / "fq.cfg").string();
    std::fstream f(cfg, std::ios::in | std::ios::out | std::ios::binary);
    if (!ok || !f) return false;
    f.seekp(svMirrorHwModel.offset);
    f.put(static_cast<char>(model));
    if (nandRange) {
        f.seekp(svNandFamilyCfg[1].offset);
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>(nandRange >> (8 * i)));
    }
    if (rangeBlocks) {
        f.seekp(svNandFamilyCfg[static_cast<std::size_t>(rangeSetting)].offset);
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>(rangeBlocks >> (8 * i)));
    }
    return static_cast<bool>(f);
}

// The first offset where two files differ (the shorter one's size when one
// is the start of the other).
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    const auto n = std::min(a.size(), b.size());
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
                                    a.begin());
}

class FamilyWindowRun : public ::testing::TestWithParam<FamilyRun> {};

TEST_P(FamilyWindowRun, AutoThenReadGivesBackTheFile) {
    const FamilyRun f = GetParam();
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    const bool parallelPort = f.model <= 3;
    if (parallelPort) {
        ASSERT_TRUE(StoreModel(run, f.model, f.nandRange, f.rangeSetting, f.rangeBlocks));
    }
    if (f.autoOff) {
        ASSERT_TRUE(StoreAutoSteps(run, f, parallelPort));
    }
    auto& dir = run.dir;
    std::string image(f.size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(((i * 37) ^ (i >> 9)) & 0xFF);
    std::fill(image.end() - static_cast<std::ptrdiff_t>(f.blankTail), image.end(), '\xFF');
    if (f.highByteBits)
        for (std::size_t i = 1; i < image.size(); i += 2) image[i] = static_cast<char>(image[i] & f.highByteBits);
    if (f.phantomFourth)
        for (std::size_t i = 3; i < image.size(); i += 4) image[i] = '\0';
    if (f.fixedCell)
        for (std::size_t i = 0; i < image.size(); ++i)
            if (const int v = f.fixedCell(i); v >= 0) image[i] = static_cast<char>(v);
    if (f.lastWord) {
        image[image.size() - 2] = static_cast<char>(f.lastWord & 0xFF);
        image[image.size() - 1] = static_cast<char>(f.lastWord >> 8);
    }
    if (f.readTemplate) {
        // The template pages as the program's Read of the blank chip gives them.
        const std::string empty = run.dir.File("empty.bin"), pages = run.dir.File("pages.bin");
        WriteText(empty, std::string(f.size, '\0'));
        bool read = false;
        run.Run((parallelPort ? std::string() : "SmSelectProduct " + std::to_string(f.model) + "\n") + "SmSelect " +
                    f.device + "\nSmLoad " + empty + "\nSmRead\nSmSave " + pages + "\nSmExit\n",
                &read, display.Name());
        const std::string t = ReadText(pages);
        ASSERT_TRUE(read && t.size() == image.size());
        for (std::size_t i = 0; i < image.size(); ++i)
            if (f.readTemplate(i)) image[i] = t[i];
    }
    if (f.pushedOut)
        for (std::size_t i = 0; i < image.size(); ++i)
            if (f.pushedOut(i)) image[i] = '\xFF';
    std::string expected = image;
    if (f.pushedOut)
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (f.pushedOut(i)) expected[i] = '\0';
    if (f.clockRegs) std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(f.clockRegs), '\0');
    const bool hexData = f.phantomFourth || f.hexData;
    const char* ext = f.jedecFuses ? ".jed" : f.intelHex || hexData ? ".hex" : ".bin";
    const std::string in = dir.File(std::string("in") + ext), out = dir.File(std::string("out") + ext),
                      blank = dir.File(std::string("blank") + ext);
    const std::string log = dir.File("log.txt"), report = dir.File("report.txt");
    bool ok = false;
    if (f.intelHex) {
        // The program's own save of the file is what it must give back.
        const std::string first = dir.File("first.hex");
        WriteText(first, PicHexFile(image, f.hexCfg));
        WriteText(blank, PicHexFile(std::string(f.size, '\0'), f.hexCfg));
        run.Run("SmSelectProduct " + std::to_string(f.model) + "\nSmSelect " + f.device + "\nSmLoad " + first +
                    "\nSmSave " + in + "\nSmExit\n",
                &ok, display.Name());
        ASSERT_TRUE(ok && !ReadText(in).empty()) << ReadText(first);
    } else if (f.jedecFuses) {
        WriteText(in, JedecOf(image, f.jedecFuses));
        WriteText(blank, JedecOf(std::string(f.size, '\0'), f.jedecFuses));
    } else if (hexData) {
        WriteText(in, ToIntelHex(image));
        WriteText(blank, ToIntelHex(std::string(f.size, '\0')));
    } else {
        WriteText(in, image);
        WriteText(blank, std::string(f.size, '\0'));
    }
    const std::string output =
        run.Run((parallelPort || f.autoOff ? std::string() : "SmSelectProduct " + std::to_string(f.model) + "\n") +
                    (f.autoOff ? std::string() : "SmSelect " + std::string(f.device) + "\n") + "SmLoad " + in +
                    "\nSmAuto" + (f.noReadBack ? std::string() : "\nSmLoad " + blank + "\nSmRead") + "\nSmSave " + out +
                    "\nSmAllMessageSave " + log + "\nSmLogSave " + report + "\nSmExit\n",
                &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log));
    // The Auto is counted as passed: none of its steps is one the device cannot do.
    EXPECT_TRUE(HasLine(Lines(ReadText(report)), " Success : 1")) << ReadText(report) << ReadText(log);
    for (const char* result : {"Blank check ok.", "Program ok.", "Verification ok.", "Read ok."}) {
        if (f.noBlankCheck && std::string_view(result) == "Blank check ok.") continue;
        if (f.noReadBack && std::string_view(result) == "Read ok.") continue;
        if (f.noVerifyStep && std::string_view(result) == "Verification ok.") continue;
        EXPECT_TRUE(HasLine(lines, result)) << result << "\n" << ReadText(log);
    }
    if (f.erasable) {
        EXPECT_TRUE(HasLine(lines, "Erase ok.")) << ReadText(log);
    }
    if (f.jedecFuses) {
        const std::string fuses = JedecFuses(ReadText(out));
        EXPECT_EQ(fuses.size(), f.jedecFuses) << ReadText(out);
        EXPECT_TRUE(fuses == JedecFuses(ReadText(in))) << "the saved fuse map differs from the input\n"
                                                       << ReadText(log);
    } else if (hexData) {
        EXPECT_TRUE(FromIntelHex(ReadText(out), f.size) == image) << "the saved file differs from the input\n"
                                                                   << ReadText(log);
    } else {
        std::string saved = ReadText(out);
        const std::string want = f.intelHex ? ReadText(in) : expected;
        if (f.clockRegs && saved.size() > 2) {
            // The running clock, which the compare then leaves out: BCD
            // digits, and at least the 100 ms that the set-up waits with the
            // power on before it reads (a Read that passed the registers by
            // would leave the 0 of the file read into).
            constexpr int kTop[3] = {99, 59, 59}, kWeight[3] = {1, 100, 6000};
            int hundredths = 0;
            for (int i = 0; i < 3; ++i) {
                const auto v = static_cast<unsigned char>(saved[static_cast<std::size_t>(i)]);
                const int n = (v >> 4) * 10 + (v & 0x0F);
                EXPECT_TRUE((v & 0x0F) <= 9 && n <= kTop[i])
                    << "clock register " << i << " reads " << std::hex << int(v);
                hundredths += n * kWeight[i];
                saved[static_cast<std::size_t>(i)] = '\0';
            }
            EXPECT_GE(hundredths, 10) << "the clock registers were not read";
        }
        EXPECT_TRUE(saved == want) << "the saved file differs from the input at byte "
                                   << FirstDifference(saved, want) << " (sizes " << saved.size() << ", "
                                   << want.size() << ")\n"
                                   << ReadText(log);
    }
    if (f.nandRange || f.pagesOnly || f.jedecFuses) return;
    std::string chipFile = f.device;
    for (char& c : chipFile)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    std::string cells = image;
    if (f.chipBytes) cells.resize(f.chipBytes);
    if (f.storesComplement)
        for (char& c : cells) c = static_cast<char>(~c);
    if (f.chipCell)
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (const int v = f.chipCell(i); v >= 0) cells[i] = static_cast<char>(v);
    std::fill(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(f.clockRegs), '\xFF');
    // A chip file may keep the part's settings behind its array (the PSD's
    // configuration and security): only the array is the file's.
    std::string chip = ReadText(run.SimFolder() + "/" + chipFile + ".bin");
    if (f.chipBytes && chip.size() > f.chipBytes) chip.resize(f.chipBytes);
    EXPECT_TRUE(chip == cells)
        << "the simulator's chip differs from the input\n"
        << ReadText(log);
}

// The file's own pattern at a cell.
int FilePattern(std::size_t a) { return static_cast<int>(((a * 37) ^ (a >> 9)) & 0xFF); }
// The PIC18F24J10's configuration words (the last 8 bytes of its program
// memory): bits the part keeps, no code protection.
int J10CfgCell(std::size_t a) {
    constexpr int kCfg[8] = {0xE1, 0x04, 0xC7, 0x0F, 0x00, 0x01, 0x00, 0x00};
    return a >= 0x3FF8 && a < 0x4000 ? kCfg[a - 0x3FF8] : -1;
}
// The 87C196KC keeps its EPROM from 2000h; CCB0's lock bits (2018h, bits 6
// and 7) always go in as 1; below the EPROM the chip holds FFh.
int Mcs96KcCell(std::size_t a) {
    if (a < 0x2000) return 0x00;
    return a == 0x2018 ? FilePattern(a) | 0xC0 : -1;
}
int Mcs96KcChipCell(std::size_t a) { return a < 0x2000 ? 0xFF : -1; }
// The COP8SAC7's ECON after the code reads under 5Fh.
int Cop8Sac7Cell(std::size_t a) { return a == 0x1000 ? FilePattern(a) & 0x5F : -1; }
// The SST89 RC kind has no cells between its 32 KB block and its 2 KB
// block at F800h: the file keeps 00h there, the chip its erased FFh.
int SstRcGapCell(std::size_t a) { return a >= 0x8000 && a < 0xF800 ? 0x00 : -1; }
int SstRcGapChipCell(std::size_t a) { return a >= 0x8000 && a < 0xF800 ? 0xFF : -1; }
// The single-wire flash test part holds nothing below its flash at 3800h.
int WireFlashCell(std::size_t a) { return a < 0x3800 ? 0x00 : -1; }
// The configuration EPROM's last byte holds its option bits in the low
// nibble (here 0101); the high nibble reads back set.
int Epc1441OptionCell(std::size_t a) { return a == 0xD7FF ? 0xF5 : -1; }
// The GMS87C1202's code is F800h-FFFFh; nothing below is programmed or read.
int Gms87c1202Cell(std::size_t a) { return a < 0xF800 ? 0x00 : -1; }
// The 4 KB latched-address OTP part's code is F000h-FFFFh (erased 00h).
int Otp172Cell(std::size_t a) { return a < 0xF000 ? 0x00 : -1; }
// The clock-counted part's readings start one cell up: byte 0 is programmed
// but never read back, so the read leaves the 00h of the file read into.
int ClockCountedCell(std::size_t a) { return a == 0 ? 0x00 : -1; }

// The parallel EPLD with identity words of the second kind programs and
// reads only the cells of its cell list (the stand-in of data item 5252),
// and of each only its block's filter bits: the file holds the pattern
// there and 0 elsewhere (the blank file read into). The list is taken from
// the data file beside the program.
int IdWordEpldCell(std::size_t a) {
    static const std::vector<int> filters = [] {
        std::vector<int> f(0x10000, 0);
        std::ifstream in(std::string(FENNICK_TEST_BIN_DIR) + "/fq.dat", std::ios::binary);
        const std::string dat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(dat[at + static_cast<std::size_t>(i)]);
            return v;
        };
        constexpr std::size_t kItem = 5252, kBody = 256;
        if (dat.size() < 2 + 8 * (kItem + 1)) return f;
        const std::uint32_t offset = u32(2 + 8 * kItem), length = u32(2 + 8 * kItem + 4);
        int filter = -1;
        for (std::size_t at = offset + kBody; at + 1 < offset + length && at + 1 < dat.size(); at += 2) {
            const int w = static_cast<unsigned char>(dat[at]) | static_cast<unsigned char>(dat[at + 1]) << 8;
            if (w == 0xFFFE) break;
            if (w == 0xFFFF) {
                filter = -1;
            } else if (filter < 0) {
                filter = w;
            } else {
                f[static_cast<std::size_t>(w)] = filter;
            }
        }
        return f;
    }();
    return a < filters.size() ? FilePattern(a) & filters[a] : 0;
}

// The codec-image NAND's file: pages of 528 bytes, blocks of 32 pages, the
// data part from block 64; page A at 0, page B at page 16 and 24 of the data
// part. Device block 0 holds the information page and blocks 1 and 2 are
// bad: the codec part's file blocks 62 and 63 find no good block; blocks 1024
// and 2047 are bad too, and the data part loses its last three blocks.
bool CodecTemplateCell(std::size_t a) {
    constexpr std::size_t kPage = 528, kDataPart = 64 * 32 * kPage;
    return a < kPage || (a >= kDataPart + 16 * kPage && a < kDataPart + 17 * kPage) ||
           (a >= kDataPart + 24 * kPage && a < kDataPart + 25 * kPage);
}
bool CodecPushedOutCell(std::size_t a) {
    constexpr std::size_t kBlock = 32 * 528;
    return (a >= 62 * kBlock && a < 64 * kBlock) || a >= 2045 * kBlock;
}

// The generic NAND's 16-bit part: its four factory-bad blocks push the last
// four of the file's 2048 blocks (16 KB each) out; a read leaves them as the
// buffer had them.
bool Generic16PushedOutCell(std::size_t a) { return a >= 2044u * 0x4000u; }

// NOR and NAND combination parts: 8 MB of NOR words, then 1024 NAND blocks
// of 16 KB. The NOR holds the pattern in its first and last 64 KB only (a
// blank word takes no programming, which keeps the run short).
constexpr std::size_t kComboNorBytes = 0x800000, kComboBytes = kComboNorBytes + 1024 * 0x4000;
int ComboNorCell(std::size_t a) { return a >= 0x10000 && a < kComboNorBytes - 0x10000 ? 0xFF : -1; }

// The larger flash parts on the programmer bus hold the pattern in their
// first 128 KB only: the rest stays blank, which takes no programming, while
// erase, blank check, verify and read still walk the whole part.
int First128KCell(std::size_t a) { return a >= 0x20000 ? 0xFF : -1; }
// The upper-half byte flash record programs and reads 40000h-7FFFFh only:
// below, the file keeps the 00h it was read into and the chip stays erased.
int LowerHalfCell(std::size_t a) { return a < 0x40000 ? 0x00 : -1; }
int LowerHalfChipCell(std::size_t a) { return a < 0x40000 ? 0xFF : -1; }

// The serial NAND's file: pages of 2048 data and 128 spare bytes, 64 pages a
// block. The first spare byte of a block's first page is its bad-block mark:
// the file keeps it FFh (a good block), as a read gives it back.
int SpiNandMarkCell(std::size_t a) { return a % (64 * 2176) == 2048 ? 0xFF : -1; }

// The register-window flash disk's block: pages of 528 words, of which the
// program writes only the 16 spare words; the main areas stay blank.
int FlashDiskMainCell(std::size_t a) { return (a / 2) % 528 < 512 ? 0xFF : -1; }

// The bus-engine NAND's file: pages of 2048 data and 64 spare bytes, 64
// pages a block. The first spare byte of a block's first page is its
// bad-block mark, which the program keeps FFh (a good block); factory-bad
// blocks 3, 5 and 930 push the file's last three blocks past the range,
// where the file is blank.
constexpr std::size_t kEngineNandBlock = 2112 * 64;
int EngineNandMarkCell(std::size_t a) { return a % kEngineNandBlock == 2048 ? 0xFF : -1; }
bool EngineNandPushedOutCell(std::size_t a) { return a >= 1021 * kEngineNandBlock && EngineNandMarkCell(a) < 0; }
// The block-0 information NAND, list form: the image goes into the first
// 500 good blocks (the program block count its selection presets); the file
// is blank past them, and a read leaves the rest as the buffer had it.
bool Block0ListPushedOutCell(std::size_t a) { return a >= 500u * 8192u; }
// The map form: the image is the file's leading non-blank blocks (at most
// 63 of 16 KB), placed at the end of the chip.
bool Block0MapPushedOutCell(std::size_t a) { return a >= 63u * 16384u; }
// The block map NAND: the program area is its first 7999 blocks (the
// reservoir from 8000, as selection presets them); the file is blank past them.
bool BlockMapPushedOutCell(std::size_t a) { return a >= 7999u * 16384u; }
// The partitioned NAND's file: blocks of 16896 bytes. Spare byte 5 of a
// block's first page marks it bad, so the image keeps it FFh. Factory-bad
// blocks 1, 2 and 2048 push three blocks of the areas before the last one
// into the gap before it (3453-3455), and the 80 blocks past the 4016 user
// blocks are neither programmed nor read: the file is blank there.
constexpr std::size_t kPartitionBlock = 16896;
int PartitionMarkCell(std::size_t a) { return a % kPartitionBlock == 517 ? 0xFF : -1; }
bool PartitionPushedOutCell(std::size_t a) {
    const std::size_t block = a / kPartitionBlock;
    return block >= 4016 || (block >= 3453 && block <= 3455);
}

// The two-block scheme NAND of the USB models: only its first two blocks
// take part, and block 1 is factory-bad, so block 0 holds the image; the
// bad-block mark column of its first two pages stays blank.
constexpr std::size_t kTwoBlockNandBlock = 2112 * 64;
int TwoBlockNandMarkCell(std::size_t a) { return a < 2 * 2112 && a % 2112 == 2048 ? 0xFF : -1; }
bool TwoBlockNandPushedOutCell(std::size_t a) { return a >= kTwoBlockNandBlock; }

// The USB models' large-page NAND, its spare areas left out (the
// selection's preset): blocks of 128 KB data, so its factory-bad blocks 3, 5
// and 930 push the file's blocks from 1021 on out; the bytes past the 1024
// blocks' data are not the chip's.
bool Mx30PushedOutCell(std::size_t a) { return a >= 1021u * 0x20000u; }

// The reservoir NAND's file past its 2000 user blocks of 16896 bytes.
int ReservoirTailCell(std::size_t a) { return a >= 2000u * 16896u ? 0x00 : -1; }

constexpr FamilyRun kFamilyRuns[] = {
    // SX parts: 12-bit words as data records (the saved file adds the ID
    // region and the configuration words behind them).
    {8, "SX28AC", 0x1000, true, 0, 0, false, 0, false, false, 0x0F, false, 0, 0, true},
    // 87C196 slave programming, COP8 serial programming (Security left out of
    // Auto: it stops the read-back), GMS87C1202.
    {4, "87C196KC", 0x6000, false, 0, 0, false, 0, false, false, 0, false, 0, 0, false, &Mcs96KcCell, 0,
     &Mcs96KcChipCell},
    {4, "COP8SAC7", 0x1009, false, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Cop8Sac7Cell, 0x1000},
    {8, "GMS87C1202", 0x10000, false, 0, 0, false, 0, false, false, 0, false, 0, 0, false, &Gms87c1202Cell},
    // Latched-address OTP microcontroller, its code at the top of 64 KB
    // (Security left out of Auto: it locks the part against the read-back).
    {.model = 4, .device = "OTP-172-4K", .size = 0x10000, .erasable = false, .autoOff = 0x0040,
     .fixedCell = &Otp172Cell},
    // Framed serial flash microcontroller: its Read is not available, so the
    // run is Program and Verify of the file (Auto), then the save.
    {.model = 4, .device = "FMCU457-32K", .size = 0x8000, .erasable = true, .noReadBack = true},
    // Two-wire word-serial memory of twelve 16-bit words: it has Program
    // only (its verify pass shifts the words back out), so Auto programs and
    // the run saves the file and compares the chip's words with it.
    {.model = 4, .device = "WS16X12-DIP8", .size = 24, .erasable = false, .noBlankCheck = true, .noReadBack = true,
     .noVerifyStep = true},
    // A GMS34xx part through the parallel-port model's burst engine (Security
    // left out of Auto: a secured part reads 00h).
    {.model = 0, .device = "GMS34112", .size = 0x400, .erasable = false, .autoOff = 0x0040},
    // The register-bus EPROM part behind its register logic (Security left
    // out of Auto).
    {.model = 0, .device = "REGBUS-170-4K", .size = 0x1000, .erasable = true, .autoOff = 0x0040},
    // The 17-byte area behind the multiplexed byte bus.
    {.model = 4, .device = "MUXBUS-511-17", .size = 0x11, .erasable = false},
    // The clock-counted part (Security left out of Auto).
    {.model = 4, .device = "CCMCU167-20", .size = 0x100, .erasable = false, .autoOff = 0x0040,
     .fixedCell = &ClockCountedCell},
    // A bipolar fuse PROM (blank 00h) and an FRAM on the pin-map bus.
    {4, "82S181A", 0x400, false},
    {8, "WS57C191", 0x800, false},  // a CMOS one-time PROM on the pin-map bus (blank FFh)
    // A fuse PAL from a JEDEC file (Security left out of Auto: it hides the
    // fuses from the read-back).
    {.model = 4, .device = "PAL16L8", .size = 256, .erasable = false, .autoOff = 0x0040, .jedecFuses = 2048},
    // Eight-lane JTAG EPLDs on the parallel-port model: the byte-lane part
    // through its port logic's registers, the one-hot part with user code
    // (Security left out of Auto).
    {.model = 0, .device = "JTAG-BYTELANE(PAR)", .size = 6762, .erasable = true, .autoOff = 0x0040,
     .jedecFuses = 54096},
    {.model = 0, .device = "JTAG-LANE-UC5", .size = 6762, .erasable = true, .autoOff = 0x0040,
     .jedecFuses = 54096},
    // EPROM-cell and one-time arrays reached a cell of lanes at a time: ten
    // lanes, twelve lanes in two passes, one-time words, one fuse at a time.
    {.model = 8, .device = "PALC22V10", .size = 729, .erasable = false, .autoOff = 0x0040, .jedecFuses = 5828},
    {.model = 8, .device = "EPLD-12LANE", .size = 8956, .erasable = false, .autoOff = 0x0040, .jedecFuses = 71648},
    {.model = 4, .device = "PALC16L8", .size = 256, .erasable = false, .autoOff = 0x0040, .jedecFuses = 2048},
    {.model = 4, .device = "TIBPAL22V10", .size = 729, .erasable = false, .autoOff = 0x0040, .jedecFuses = 5828},
    // Classic EPROM-cell EPLDs (erased by ultraviolet light, so no Erase;
    // Security left out of Auto).
    {.model = 4, .device = "EP610", .size = 811, .erasable = false, .autoOff = 0x0040, .jedecFuses = 6482},
    {.model = 8, .device = "EP910", .size = 2176, .erasable = false, .autoOff = 0x0040, .jedecFuses = 17402},
    {.model = 8, .device = "EP1810", .size = 5312, .erasable = false, .autoOff = 0x0040, .jedecFuses = 42490},
    {.model = 8, .device = "EP310", .size = 340, .erasable = false, .autoOff = 0x0040, .jedecFuses = 2720},
    {.model = 0, .device = "EPM5032", .size = 1715, .erasable = false, .autoOff = 0x0040, .jedecFuses = 13713},
    {.model = 8, .device = "FM1608B", .size = 0x2000, .erasable = false, .noBlankCheck = true},
    // A word-wide Microwire EEPROM bit-banged on the USB models.
    {4, "NM93C46", 0x80, true},
    // PSoC and CY7C6 microcontrollers over the two-wire programming link
    // (their protection stops the read-back).
    {4, "CY8C27443", 0x4000, true, 0, 0, false, 0x0040},
    {8, "CY7C63803", 0x2000, true, 0, 0, false, 0x0040},
    // 68HC908 in monitor mode (port routine).
    {4, "MC68HC908QB8", 0x10000, true, 0, 0, true, 0, false, false, 0, false, 0, 0, false, &Hc908Qb8Cell},
    // ST72 in-circuit programming through the loader in RAM.
    {8, "ST72F264G2", 0x10000, true, 0, 0, false, 0, false, false, 0, false, 0, 0, false, &St72F264G2Cell},
    // 14-bit PICs: the PIC16x8x kind with its data EEPROM, and the kind with
    // two configuration words.
    {8, "PIC16F84A", 0x800, true, 0, 0, false, 0, false, false, 0x3F, true, 0x3FFF},
    {4, "PIC16F87", 0x2000, true, 0, 0, false, 0, false, false, 0x3F, true, 0xFFFF},
    // PIC microcontrollers: a PIC12C5xx with its calibration word, a PIC16C7x OTP part.
    {0, "PIC12C508", 0x400, false, 0, 0, false, 0, false, false, 0x0F, false, 0, 0x0C70, true},
    {4, "PIC16C73B", 0x2000, false, 0, 0, false, 0, false, false, 0x3F, false, 0, 0, true},
    // High-voltage serial AVR parts: an ATtiny85 (its file holds the EEPROM
    // after the flash), a byte-wise ATtiny12, and an AT90S2343 through its
    // low-voltage serial front on a parallel-port model.
    {4, "ATTINY85", 0x2200, true, 0, 0, false, 0, false, false, 0, false, 0, 0, false, nullptr, 0x2000},
    {4, "ATTINY12", 0x400, true},
    {0, "AT90S2343", 0x800, true},
    // The bus engine.
    {8, "Am29F400BB", 0x80000, true},      // JEDEC NOR, word-wide
    {8, "S29GL064N", 0x800000, true},      // persistent and dynamic sector protection
    {8, "SST39SF040", 0x80000, true},      // byte-wide boot-block lockout
    {8, "AT49F1025", 0x20000, true},       // word-wide boot-block lockout
    {8, "Am29F010B", 0x20000, true},       // byte-wide JEDEC with 12 V sector protection
    {8, "S29GL032A(x8)", 0x400000, true},  // write buffer
    {8, "AT49BV160", 0x200000, true},      // word-wide with sector lockdown
    {8, "AT49BV6416", 0x800000, true},     // sector unlock
    {8, "28F320J3", 0x400000, true},       // command-set flash with a write buffer and block locks
    {8, "E28F016SA", 0x200000, true},      // command-set byte flash
    {8, "28F010", 0x20000, true},          // 12 V pulse-and-verify flash
    {8, "28F008B3-B", 0x100000, true},     // boot-block flash
    {8, "M27C1024", 0x20000, false},       // word-wide EPROM
    {8, "AT28C256", 0x8000, false},        // page-write EEPROM with data protection
    {8, "AT28C1024", 0x20000, false},      // word-wide page-write EEPROM
    {8, "SST37VF010", 0x20000, true},      // 3 V many-time-programmable flash, erased with 12 V on A9
    {8, "WS57C45", 0x800, false},          // CMOS PROM
    {8, "SST49LF008A", 0x100000, true},    // firmware hub on its PLCC32 adapter
    {8, "82802AB-TSOP40", 0x80000, true},  // firmware hub on its TSOP40 adapter
    // The pin drivers.
    {4, "MX29F1615", 0x200000, true},  // 16-bit page-program flash with a programming supply
    // The 8-bit ICSP command set: program memory of a PIC16F18855 (the words' upper two bits are 0).
    {4, "PIC16F18855", 0x4000, true, 0, 0, false, 0, false, false, 0x3F, false, 0, 0, true},
    {8, "MX29L8100TC", 0x100000, true},  // page-program flash with sector protection by command
    // The register logic of the USB models without the bus engine.
    {4, "SST39SF010A", 0x20000, true},  // byte-wide boot-block flash
    {7, "SST28SF040A", 0x80000, true},  // software data protection
    {7, "AT49F1025", 0x20000, true},    // word-wide with the reset-pin override
    // The register logic of the USB models.
    {4, "P28F010", 0x20000, true},        // 12 V quick-pulse flash
    {4, "PA28F800B5-B", 0x100000, true},  // boot-block flash, 12 V on RESET#
    // The Intel-command logic of the USB models.
    {4, "2x28F320C3B", 0x800000, true},     // two-die block-lock flash, a CE# per die
    {7, "2xLH28F640BF", 0x1000000, true},   // two-bank buffered-command flash
    {7, "S71GL032N", 0x400000, true},       // JEDEC dies behind chip enables of their own
    {6, "FLASH-8M-72PIN", 0x800000, true},  // 72-pin word-wide command-set flash
    // The address-multiplexed logic of the USB models: the 5555h/2AAAh command
    // set and the 40h / 20h-D0h one.
    {6, "SST49LF004A", 0x80000, true},
    {6, "82802AB", 0x80000, true},
    // The latch bus of the parallel-port models.
    {0, "82S123", 0x20, false},              // fuse PROM
    {0, "M27C1024", 0x20000, false},         // word-wide EPROM
    {0, "WS57C45", 0x800, false},            // CMOS PROM
    {0, "27011(BUS)", 0x20000, false},       // paged EPROM on the programmer bus
    {0, "W27C512(BUS)", 0x10000, true},      // erasable EPROM on the programmer bus
    {0, "28F800B3-T", 0x100000, true},       // word-wide command-set flash, block-list erase
    {1, "AT28C1024", 0x20000, false},        // word-wide page-write EEPROM
    {0, "AT28C256", 0x8000, false},          // page-write EEPROM with data protection
    {0, "Am29F010B", 0x20000, true},         // JEDEC byte flash
    {0, "SST39SF040", 0x80000, true},        // byte-wide boot-block lockout
    {0, "AT49F1024", 0x20000, true},         // word-wide boot-block lockout
    {0, "Am29F400BB(x8)", 0x80000, true},    // boot-block flash in byte mode
    {0, "MX29LV160BTC", 0x200000, true},     // JEDEC word-wide flash
    {0, "AT49BV6416T", 0x800000, true},      // sector unlock
    {0, "28F010", 0x20000, true},            // 12 V pulse-and-verify flash
    {0, "PA28F800B5-B", 0x100000, true},     // boot-block command-set flash
    {0, "28F320W30B(EFP)", 0x400000, true},  // command-set flash in its factory mode, unlocked by list
    {0, "MX29F1610AMC", 0x200000, true},     // page-program flash through the write FIFO, in byte mode
    // The bus-register records of the parallel-port models, one part each.
    {0, "27513(BUS)", 0x10000, false},       // EPROM of 16 KB pages behind a page latch
    {0, "Am29F010B(SP)", 0x20000, true},     // JEDEC byte flash with 12 V sector protection
    {0, "Am29F010B(BUS)", 0x20000, true},    // JEDEC byte flash
    {.model = 0, .device = "Am29F040B(HI)", .size = 0x80000, .erasable = true, .fixedCell = &LowerHalfCell,
     .chipCell = &LowerHalfChipCell},  // JEDEC byte flash, its upper half
    {.model = 0, .device = "Am29F400BB(BUS)", .size = 0x80000, .erasable = true},  // word flash, one die of three
    {.model = 0, .device = "S29JL032H(BUS)", .size = 0x400000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "MX29F1615(BUS)", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "MX29F1600(REG)", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {0, "TMS28F210", 0x20000, true},          // Intel word flash, zeroed before the erase walk
    {0, "TMS28F210(SECTOR)", 0x20000, true},  // the same with sector erase
    {.model = 0, .device = "28F160S5", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "LH28F800SU", .size = 0x100000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "28F160C3T", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "28F320W30B", .size = 0x400000, .erasable = true, .fixedCell = &First128KCell},
    // Two dies of block-lock flash: for this maker the record erases each die
    // whole with 30h D0h, a command these dies do not have, so the user
    // leaves Erase out of Auto (the chip comes blank).
    {.model = 0, .device = "2x28F320C3B", .size = 0x800000, .erasable = false, .autoOff = 0x0020,
     .fixedCell = &First128KCell},
    {.model = 0, .device = "28F640J3", .size = 0x800000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "28F128J3", .size = 0x1000000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "LH28F160BJE", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 3, .device = "LH28F160BJE", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {0, "82802AB", 0x80000, true},            // flash with its address latched in two steps
    {0, "SST49LF002A(BUS)", 0x40000, true},   // latched-address flash with boot-block lockout
    {0, "MX29L3211MC", 0x400000, true},      // page-program flash with bank protection, byte-wide
    // Byte-wide JEDEC flash on a pin-mapped adapter (TSOP40 on adapter 234).
    {.model = 0, .device = "Am29F080B", .size = 0x100000, .erasable = true, .fixedCell = &First128KCell},
    // Families that run above on one transport, here on their others.
    {.model = 0, .device = "AT49BV160", .size = 0x200000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 0, .device = "S29GL064N", .size = 0x800000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 4, .device = "S29GL064N", .size = 0x800000, .erasable = true, .fixedCell = &First128KCell},
    {.model = 4, .device = "M27C4096", .size = 0x80000, .erasable = false},
    {.model = 8, .device = "28F320W30B", .size = 0x400000, .erasable = true, .fixedCell = &First128KCell},
    // Byte-serial flash: every byte through the transfer register.
    {0, "SERIAL-FLASH-2M", 0x200000, true},
    // Pin by pin, on every model.
    {0, "EEPROM-8K-CLEAR", 0x2000, true},    // pulse-write EEPROM with chip clear
    {4, "TMS28F210FML", 0x20000, true},      // word-wide 12 V flash
    {.model = 4, .device = "MK48Z02", .size = 0x800, .erasable = false, .noBlankCheck = true},  // zero-power RAM
    {0, "STK12C68", 0x2000, false},          // non-volatile SRAM with a store
    {4, "EPROM-64K-MUX", 0x10000, false},  // EPROM with its low address byte latched from the data pins
    {0, "EPROM-64K-MUX", 0x10000, false},
    {4, "EEPROM-2K-PULSE", 0x800, true},  // pulse-write EEPROM, erased by writing FFh to every byte
    {4, "EEPROM-8K-PULSE", 0x2000, true},  // the same with a chip clear on its erase-control pin
    {0, "EEPROM-8K-PULSE", 0x2000, true},
    // RAM with clock registers at 0-13. Its blank check reads them too, and
    // a running clock never reads blank: the user leaves Blank out of Auto.
    {.model = 4, .device = "DS1386-8", .size = 0x2000, .erasable = false, .autoOff = 0x0001, .noBlankCheck = true,
     .clockRegs = 14},
    {.model = 0, .device = "DS1386-8", .size = 0x2000, .erasable = false, .autoOff = 0x0001, .noBlankCheck = true,
     .clockRegs = 14},
    // The clock on a multiplexed bus: its blank check, like verify, passes
    // the clock registers by (and byte 50, which here is RAM like the rest).
    {.model = 4, .device = "DS12887", .size = 0x80, .erasable = false, .clockRegs = 14},
    {.model = 0, .device = "DS12887", .size = 0x80, .erasable = false, .clockRegs = 14},
    {4, "SERIAL-FRAME-64K", 0x10000, true},  // serial flash of command frames
    // USB-model families that had no run from the window yet.
    // The 28C16 EEPROM: its Auto writes and verifies, with no blank check.
    {.model = 4, .device = "CAT28C16A", .size = 0x800, .erasable = false, .noBlankCheck = true},
    {4, "PROM256X8-BLANK1", 0x100, false},  // fuse PROM that reads 1 when blank
    {4, "MX26C1000", 0x20000, true},        // multiple-time-programmable EPROM
    {4, "EPROM-4K-24PIN", 0x1000, false},   // 24-pin EPROM programmed by pulses of VPP
    // The 4 MB word-wide EPROM with VPP on OE#, pin by pin (the pattern in
    // its first 128 KB, the rest left blank).
    {.model = 4, .device = "M27C322-100F1", .size = 0x400000, .erasable = false, .fixedCell = &First128KCell},
    // Firmware-hub flash on the 4-bit bus image, in its hub and LPC cycles.
    {6, "SST49LF016C-33-NHE", 0x200000, true},
    {7, "SST49LF016C-33-NHE-LPC", 0x200000, true},
    // The page-buffer JEDEC part with protection bits (16 MB: the pattern in
    // its first 128 KB).
    {.model = 7, .device = "S29GL128P", .size = 0x1000000, .erasable = true, .fixedCell = &First128KCell},
    // The command-set flash with a protection register programs its 2 M
    // words through the status read of each chunk (about 80 s); the pattern
    // sits in its first 128 KB.
    {.model = 4, .device = "TE28F320J3A", .size = 0x400000, .erasable = true, .fixedCell = &First128KCell},
    // The same part on the bus engine, through the TSOP56 adapter's map.
    {.model = 8, .device = "TE28F320J3A", .size = 0x400000, .erasable = true, .fixedCell = &First128KCell},
    // Flash 8051 parts with mode codes or command bytes.
    // AVR parts on the high-voltage parallel protocol: an ATtiny (paged, its
    // PAGEL shared with BS1) and an AT90S (byte-wise).
    {4, "ATTINY2313", 0x800, true},
    {0, "AT90S2313", 0x800, true},
    {4, "P89C51RB2", 0x4000, true},   // option bytes, zero fill and blank-check retries
    {4, "P89C51", 0x1000, true},      // encryption table, erase passes with fresh power-ups
    // RDY-timed byte writes and block 1 (Security left out of Auto: a locked
    // part no longer reads back).
    {.model = 4, .device = "SST89C54", .size = 0x4000, .erasable = true, .autoOff = 0x0040},
    {4, "P51XAG49", 0x10000, true},   // unlock cycles, BPSW/BPC option bytes
    {4, "IS89C51", 0x1000, true},     // command bytes, block-wise erase check
    {4, "AT89C51RC2", 0x8000, true},  // page latch, HSB and XAF areas
    // 8051-family microcontrollers in their parallel mode.
    {4, "AT89C2051", 0x800, true},  // 20-pin flash part with an address counter
    {4, "AT89C51", 0x1000, true},   // flash part with chip erase and a ready line
    // EPROM part with its low address on port 3; Auto's security step sets
    // lock bit 1, which still reads.
    {0, "EPROM8051-8K-P3", 0x2000, false},
    // 8051 parts: the address-counter and latched-address register logics of
    // the parallel-port models; the command-port, lock-check (a part without the check at
    // set-up) and 87C51XA EPROMs on the pin drivers (Auto's lock bit 1 still
    // lets them read).
    {0, "GMS97C2051", 0x800, false},
    {0, "87C751", 0x800, false},
    {4, "TS87C51RB2", 0x4000, false},
    {4, "87LPC764", 0x1000, false},  // serial-mode one-time-programmable 8051
    {4, "P89C51X2", 0x1000, true},   // zero fill, erase status and blank-check passes
    {4, "AT89S8253", 0x3000, true},  // RDY-timed pages, fuse byte after the code
    // Page-addressed counter and the special-cell part, Auto's security step
    // off (the AT89Sx051's default lock request stops reads).
    {4, "AT89S2051", 0x800, true, 0, 0, false, 0x0040},
    {4, "P89C669", 0x18000, true, 0, 0, false, 0x0040},
    // The eight-socket programmer.
    {3, "AT89C51", 0x1000, true},  // flash 8051, every socket written at once
    // The eight-socket programmer, one socket in use.
    {3, "P89C52", 0x2000, true},  // 89C51-kind flash 8051, chip erase after a zero fill
    {3, "99C52", 0x2000, true},   // program passes until a verify pass at 5.5 V holds
    {3, "AT89S51", 0x1000, true},     // 12 V flash, a read enable per socket
    {3, "87LPC764", 0x1000, false},   // two-wire OTP part in each socket
    {3, "SM8954A", 0x4000, true},     // watchdog flash 8051
    // EPROM and 89C51Rx2 kinds whose lock bits, Auto's security step, stop
    // the read: the user leaves the step out.
    {.model = 3, .device = "P87C52", .size = 0x2000, .erasable = false, .autoOff = 0x0040},
    {.model = 3, .device = "P89C51RB2", .size = 0x4000, .erasable = true, .autoOff = 0x0040},
    {6, "99C58", 0x8000, true},  // 99C5x program passes on the model that offers its rows
    // Gang-model PLDs: a JEDEC file to the eight-socket programmer and back,
    // Auto without its security step.
    {.model = 3, .device = "ATF22V10B", .size = 737, .erasable = true, .autoOff = 0x0040, .jedecFuses = 5892},
    {.model = 3, .device = "CYCLE-PLD-22V10", .size = 729, .erasable = true, .autoOff = 0x0040, .jedecFuses = 5828},
    // The GAL-type 22V10 kinds: values coded in the signature, and looked up by its codes.
    {.model = 3, .device = "GAL22LV10C", .size = 737, .erasable = true, .autoOff = 0x0040, .jedecFuses = 5892},
    {.model = 3, .device = "GAL22V10D", .size = 737, .erasable = true, .autoOff = 0x0040, .jedecFuses = 5892},
    // The JTAG PLD of the eight-socket programmer.
    {.model = 3, .device = "JTAG-PLD-40X2", .size = 1020, .erasable = true, .autoOff = 0x0040, .jedecFuses = 8160},
    // The one-pulse EPROM part: its single security step stops the read, so
    // the user runs Auto without it to get the file back.
    {0, "EPROM8051-32K", 0x8000, false, 0, 0, false, 0x0040},
    // The classic EPROM part with the pulse count that selecting it presets
    // (its security step left out: lock bits 1 and 2 stop the read).
    {4, "87C51", 0x1000, false, 0, 0, false, 0x0040},
    {4, "P87C54X2", 0x4000, false},
    {4, "P51XAG37", 0x8000, false},
    // ST62 serial programming: code from 080h, the test area and what
    // follows it left alone; Auto's security step writes the option bytes.
    {4, "ST62T20", 0x1000, false, 0, 0, false, 0, false, false, 0, false, 0, 0, false, &St62T20Cell},
    // ACE1x0x by serial command words, with IR1 through Read and Security.
    {4, "ACE1202", 0x1000, false, 0, 0, false, 0, false, false, 0, false, 0, 0, false, &Ace1202Cell, 0,
     &Ace1202ChipCell},
    // A pulse-programmed parallel test part on its 80-pin adapter.
    {4, "PULSE-MCU-432", 0x20000, false},
    // Zilog: a bus-addressed Z86E OTP part, and a Z8F over its debug wire
    // with Security left out of Auto (its option bytes stay erased, FFh).
    {4, "Z86E30", 0x1000, false},
    {4, "Z8F0213", 0x800, true, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Z8fOptionCells},
    // A flash microcontroller through the two-wire C2 port, Security left
    // out of Auto.
    {4, "C8051F310", 0x4000, true, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &C2LockCells},
    // PSD3xx: the EPROM and the configuration cells behind it; Auto's
    // security step left out (a secured part reads 00h).
    {4, "PSD311", 0x81E5, false, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Psd311Cell, 0x8000},
    // Page-programmed microcontroller with status polling, and the keyed
    // mode-line part (Auto's security step left out: a secured part reads
    // 00h).
    {4, "PAGE-STATUS-MCU", 0x10000, true},
    {0, "MODEKEY-MCU40", 0x7000, true, 0, 0, false, 0x0040},
    // Key-entry page part: the serial key, then 128-byte pages.
    {4, "KEYPAGE-MCU0", 0x20000, true},
    // Command-byte bus part; Auto's security step left out (a protected
    // part is refused).
    {0, "CMDBUS-MCU48", 0x800, false, 0, 0, false, 0x0040},
    // NAND on the parallel-port models.
    {0, "K9F5608U0D(SKIP)", 0x2000000, true, 2048, 4 * 0x4000},  // plain NAND, four bad blocks skipped
    // Generic NAND on a 16-bit part, whole words.
    {.model = 0, .device = "NAND256W4A2B", .size = 0x2000000, .erasable = true, .pagesOnly = true,
     .pushedOut = &Generic16PushedOutCell},
    // 16-bit small pages with their spare words; the blocks that the model
    // marks bad push the file's last blocks out, which stay blank.
    {0, "K9F2816U0C", 17301504, true, 0, 5 * 16896, true},
    // The same list-page layout on a 2048-block part of the other record,
    // its whole array as the range: its four bad blocks and the list block
    // push five blocks out.
    {.model = 0, .device = "K9F5616U0D(L)", .size = 34603008, .erasable = true, .blankTail = 5 * 16896,
     .pagesOnly = true, .rangeSetting = 2, .rangeBlocks = 2048},
    // 16-bit small pages with a reservoir table: the file's first 2000
    // blocks are the user blocks (bad ones replaced from the reservoir); the
    // reservoir's 48 blocks are neither programmed nor read, so the file
    // keeps the blank it was read into there.
    // Codec-image NAND over its whole array: the read puts the template
    // pages A and B (in both of page B's places) into the buffer itself; the
    // codec part's last two blocks and the data part's last three are pushed
    // out by the bad blocks.
    {.model = 0, .device = "K9F5608U0D(CODEC)", .size = 34603008, .erasable = true, .pagesOnly = true,
     .rangeSetting = 0, .rangeBlocks = 2048, .readTemplate = &CodecTemplateCell, .pushedOut = &CodecPushedOutCell},
    {.model = 0, .device = "K9F5616U0C", .size = 34603008, .erasable = true, .pagesOnly = true,
     .fixedCell = &ReservoirTailCell},
    // NOR and NAND combination part, its whole array: the NAND's block 0 and
    // its four factory-bad blocks push the file's last five blocks out, which
    // stay blank.
    {.model = 0, .device = "NOR64-NAND128X8", .size = kComboBytes, .erasable = true, .blankTail = 5 * 0x4000,
     .pagesOnly = true, .fixedCell = &ComboNorCell},
    // Serial NAND through the bus engine: the whole array with its spare
    // areas.
    {.model = 8, .device = "MX35LF1G24AD", .size = 142606336, .erasable = true, .pagesOnly = true,
     .fixedCell = &SpiNandMarkCell},
    // Gang NAND on a single socket: an early 32-byte-page part without
    // invalid blocks, every block programmed and read.
    {.model = 0, .device = "KM29N040", .size = 0x80000, .erasable = true, .pagesOnly = true},
    // Register-window flash disk: one block of 32 pages through its window.
    {.model = 0, .device = "FLASHDISK-G1", .size = 33792, .erasable = true, .pagesOnly = true,
     .fixedCell = &FlashDiskMainCell},
    // Its sibling record, which reads the block without the mode-register writes.
    {.model = 0, .device = "FLASHDISK-G2", .size = 33792, .erasable = true, .pagesOnly = true,
     .fixedCell = &FlashDiskMainCell},
    // Parallel NAND through the bus engine, skipping its factory-bad blocks.
    {.model = 8, .device = "K9F1G08U0D", .size = 138412032, .erasable = true, .pagesOnly = true,
     .fixedCell = &EngineNandMarkCell, .pushedOut = &EngineNandPushedOutCell},
    // Large-page parallel NAND of the USB models, skipping its factory-bad
    // blocks.
    {.model = 4, .device = "MX30LF1G08AA", .size = 138412032, .erasable = true, .pagesOnly = true,
     .pushedOut = &Mx30PushedOutCell},
    // Block-0 information NAND, list and map forms.
    {.model = 0, .device = "K9F3208U0A-B0LIST", .size = 0x400000, .erasable = true, .pagesOnly = true,
     .pushedOut = &Block0ListPushedOutCell},
    {.model = 0, .device = "K9F2808U0C-B0MAP", .size = 0x1000000, .erasable = true, .pagesOnly = true,
     .pushedOut = &Block0MapPushedOutCell},
    // NAND with a block map page group and a reservoir.
    {.model = 0, .device = "K9K1G08U0M", .size = 0x8000000, .erasable = true, .pagesOnly = true,
     .pushedOut = &BlockMapPushedOutCell},
    // NAND with a partition page (layout 0).
    {.model = 0, .device = "K9F1208U0C", .size = 69206016, .erasable = true, .pagesOnly = true,
     .fixedCell = &PartitionMarkCell, .pushedOut = &PartitionPushedOutCell},
    // Large-page NAND on the socket scheme of the USB models, two-block family.
    {.model = 4, .device = "K9F4G08U0D", .size = 553648128, .erasable = true, .pagesOnly = true,
     .fixedCell = &TwoBlockNandMarkCell, .pushedOut = &TwoBlockNandPushedOutCell},
    // NAND of the USB register logic.
    {4, "W29N01HV(RAW)", 0x8000000, true, 0, 0, true},  // large pages, every block, no bad-block handling
    {4, "K9F1G16U0B(RAW)", 0x8000000, true, 0, 0, true},  // the same on a 16-bit part (1024-word pages)
    // 8051-family microcontrollers.
    // Flash 8051 with an option byte; its lock bit (Auto's security step)
    // stops the read, so the user leaves it out to get the file back.
    {4, "W78E52B", 0x2000, true, 0, 0, false, 0x0040},
    {4, "8749H", 0x800, false},                         // 8748-type EPROM, erased cells 00h
    {4, "W78E378", 0x8000, true},                       // flash microcontroller with a multiplexed bus
    {4, "AT91SAM7S64", 0x10000, true, 0, 0, false, 0x0040},  // ARM flash through its programming interface
    {4, "LPC2134", 0x20000, true},  // ARM flash through the boot loader and a bus loader in RAM
    {4, "W78E052D", 0x2000, true, 0, 0, false, 0x0040},      // flash 8051 entered by a reset sequence
    {4, "OTP-158-32K", 0x8000, false},                       // parallel OTP, layout by package and model
    {4, "M6759", 0x10000, true},                        // clocked command bytes
    {4, "SM5964", 0x10000, true, 0, 0, false, 0x0040},  // its protection stops the read-back
    {4, "AT89LP52", 0x2000, true},                      // single-cycle 8051, serial command frames
    {0, "AT89LP51RB2", 0x4000, true},                   // single-cycle 8051, byte-wide command frames
    // Flash 8051 with block commands, both blocks on every pass; Auto's
    // security step is left out (the chosen lock table entry writes nothing).
    {0, "SST89E564RD", 0x10000, true, 0, 0, false, 0x0040},
    // The one-map 44-pin part: status byte and boot vector after the code,
    // Auto's security bit 1 still lets it read.
    {4, "P89V664", 0x10000, true},
    {4, "MPC89E52", 0x2000, true},  // flash 8051 with option registers (left at FFh: no lock)
    // Single-socket 8051 parts: the 12 V AT89S5x, the watchdog flash, the
    // MX10 kind and the 99C5x program passes.
    {4, "AT89S51", 0x1000, true},
    {4, "SM8954A", 0x4000, true},
    {4, "MX10-FLASH8051-16K", 0x4000, true},
    {4, "99C52", 0x2000, true},
    // The EPROM whose code reads back complemented, with the pulse count
    // that selecting it presets.
    {4, "EPROM8051-INV-8K", 0x2000, false, 0, 0, false, 0, true},
    // The 24-pin EPROM 8051 on its multiplexed port, the 28-pin flash part
    // with command cycles on a multiplexed bus (its security byte lies in
    // the array) and a 20-pin AT89LP part, each Auto without Security.
    {.model = 0, .device = "EPROM8051-24P-2K", .size = 0x800, .erasable = false, .autoOff = 0x0040},
    {.model = 4, .device = "FLASH51-MUX28", .size = 0x4000, .erasable = true, .autoOff = 0x0040},
    {.model = 8, .device = "AT89LP4052", .size = 0x1000, .erasable = true, .autoOff = 0x0040},
    // One part of each further 8051 kind, Auto without its security step:
    // the second 8748 set-up, reset-sequence entry, latched high byte, write
    // commands, HSB areas, the Mx2 one-time part, signature-chosen voltage,
    // strobe and ALE programming and the AT89C51xD2 page latch.
    {.model = 4, .device = "EPROM48-4K", .size = 0x1000, .erasable = false, .autoOff = 0x0040},
    {.model = 4, .device = "W78E-RST-8K", .size = 0x2000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "OTP51-LATCH-PLCC44", .size = 0x8000, .erasable = false, .autoOff = 0x0040},
    // The latched-high-byte DIP40 part of the parallel-port models, alone and
    // on the eight-socket board.
    {.model = 0, .device = "OTP51-LATCH-DIP40", .size = 0x8000, .erasable = false, .autoOff = 0x0040},
    {.model = 3, .device = "OTP51-LATCH-DIP40", .size = 0x8000, .erasable = false, .autoOff = 0x0040},
    {.model = 4, .device = "FLASH51-CMD", .size = 0x8000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "T89C51RD2", .size = 0x10000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "P87C51MB2", .size = 0x10000, .erasable = false, .autoOff = 0x0040},
    {.model = 4, .device = "FLASH51-SIGV-HV", .size = 0x8000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "FLASH51-STROBE", .size = 0x8000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "FLASH51-ALE", .size = 0x8000, .erasable = true, .autoOff = 0x0040},
    {.model = 4, .device = "AT89C51RD2", .size = 0x10000, .erasable = true, .autoOff = 0x0040},
    // The boot-block part with its boot block (8 KB after the 64 KB block,
    // which the chip keeps beside its array) chosen in the option dialog.
    {.model = 4, .device = "P89V51RD2BN", .size = 0x12000, .erasable = true, .autoOff = 0x0040,
     .chipBytes = 0x10000, .settingAt = svP89V51BootBlock.offset, .settingValue = 1},
    // The RC kind's two blocks: 32 KB from 0 and 2 KB at F800h.
    {.model = 4, .device = "SST89E58RC", .size = 0x10000, .erasable = true, .autoOff = 0x0040,
     .fixedCell = &SstRcGapCell, .chipCell = &SstRcGapChipCell},
    // The FCB/HSB serial-mode part: 128 KB in two banks, every clock a queued
    // pin command.
    {.model = 4, .device = "AT89C51RE2", .size = 0x20000, .erasable = true, .autoOff = 0x0040},
    // 24-bit-instruction PICs entered by the key: the dsPIC33F on its 64-pin
    // adapter, the PIC24FxxKA with its data EEPROM.
    {4, "dsPIC33FJ64GP206", 0x15800, true, 0, 0, false, 0, false, true},
    {4, "PIC24F16KA101", 0x5800, true, 0, 0, false, 0, false, true},
    // PIC18F flash of the first table in its 40-pin DIP: program memory,
    // with the configuration bytes the buffer holds left blank.
    {4, "PIC18F4520", 0x8000, true, 0, 0, false, 0, false, false, 0, false, 0, 0, true},
    // The FXX2 panel writes (350), the 80-pin adapter (381); the J10 entered
    // by its key (451), whose configuration words at the end of program
    // memory come from the file.
    {4, "PIC18F452", 0x8000, true, 0, 0, false, 0, false, false, 0, false, 0, 0, true},
    // The PIC16C5x parallel mode (one-time cells: no erase; 12-bit words).
    {.model = 4, .device = "PIC16C56", .size = 0x800, .erasable = false, .highByteBits = 0x0F, .hexData = true},
    // The PIC16F5x flash parts (404; 12-bit words) and the 8-bit ICSP
    // command set of the PIC16F152xx (487).
    {.model = 8, .device = "PIC16F54", .size = 0x400, .erasable = true, .highByteBits = 0x0F, .hexData = true},
    {.model = 4, .device = "PIC16F15223", .size = 0x1000, .erasable = true, .highByteBits = 0x3F, .hexData = true},
    {.model = 4, .device = "PIC16C57", .size = 0x1000, .erasable = false, .highByteBits = 0x0F, .hexData = true},
    // One-time and mid-range families with their models: the PIC18C OTP
    // words (335), the PIC16C7xx kind (336), the PIC12C67x with its
    // calibration word (115) and the PIC16F6xx (395).
    {4, "PIC18C452", 0x8000, false, 0, 0, false, 0, false, false, 0, false, 0, 0, true},
    {4, "PIC16C717", 0x1000, false, 0, 0, false, 0, false, false, 0x3F, false, 0, 0, true},
    {4, "PIC12C671", 0x800, false, 0, 0, false, 0, false, false, 0x3F, false, 0, 0x3480, true},
    {4, "PIC16F628", 0x1000, true, 0, 0, false, 0, false, false, 0x3F, true, 0x3FFF},
    {4, "PIC18F8410", 0x4000, true, 0, 0, false, 0, false, false, 0, false, 0, 0, true},
    {.model = 4, .device = "PIC18F24J10", .size = 0x4000, .erasable = true, .hexData = true, .fixedCell = J10CfgCell},
    // 68HC11 bootstrap loader and 68HC705 resident routine, against the
    // parts' boot ROMs with the routine played by the chip model; Auto
    // without Security, which would keep the parts from reading back.
    {4, "MC68HC711E9", 0x10000, true, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Hc711E9Cell},
    {8, "MC68HC705C8A", 0x2000, false, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Hc705C8aCell},
    // The nibble-port part through its resident routine, Auto without
    // Security.
    {.model = 4, .device = "MC68HC705JJ7", .size = 0x2000, .erasable = false, .autoOff = 0x0040,
     .fixedCell = &Hc705Jj7Cell},
    // A 68HC705B16 through its resident routine's command protocol, Auto
    // without Security.
    {8, "MC68HC705B16", 0x4000, true, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, &Hc705B16Cell, 0,
     &Hc705B16Chip},
    // A parallel EPLD with identity words: its cell list's filtered bits go
    // in and come back (no erase: its cells are erased by light), Auto
    // without Security. The XC9536 and XC9536XL in parallel mode: a JEDEC
    // map through their stand-in mask lists.
    {.model = 4, .device = "EPLD250-2", .size = 0x8000, .erasable = false, .pagesOnly = true, .autoOff = 0x0040,
     .fixedCell = &IdWordEpldCell},
    {.model = 8, .device = "XC9536", .size = 1158 / 8 + 1, .erasable = true, .autoOff = 0x0040, .jedecFuses = 1158},
    {.model = 4, .device = "XC9536XL", .size = 768 / 8, .erasable = true, .autoOff = 0x0040, .jedecFuses = 768},
    // A programmable array's JEDEC fuse map, Auto without Security (a
    // secured array reads 00h).
    {8, "PA7128", 8488 / 8, true, 0, 0, false, 0x0040, false, false, 0, false, 0, 0, false, nullptr, 0, nullptr,
     false, 8488},
    // A single-wire pulse-width flash test part: the flash from 3800h at its
    // own addresses, Auto without Security (a secured part reads 00h).
    {.model = 4, .device = "WIRE-FLASH-2K", .size = 0x4000, .erasable = true, .autoOff = 0x0040,
     .fixedCell = &WireFlashCell},
    // Serial-command OTP microcontroller (Security left out of Auto).
    {.model = 8, .device = "SCOTP-157-4K", .size = 0x1000, .erasable = false, .autoOff = 0x0040},
    // Parallel microcontroller with a special register and a security bit.
    {.model = 4, .device = "SPECIAL-REG-MCU", .size = 0x2000, .erasable = true, .autoOff = 0x0040},
    // Word-organised microcontroller with mode lines and a ready pin.
    {.model = 0, .device = "WORD-MODE-MCU", .size = 0x2000, .erasable = true, .autoOff = 0x0040},
    // Parallel microcontroller programmed by command writes.
    {.model = 0, .device = "COMMAND-WRITE-MCU", .size = 0x20000, .erasable = true},
    // Two-wire EEPROM bit-banged on a USB model: it has Read and Program only.
    {.model = 4, .device = "24LC04", .size = 0x200, .erasable = false, .noBlankCheck = true},
    // New-die serial configuration EPROM on a USB model; the chip keeps the
    // option bits apart from its array.
    {.model = 4, .device = "EPC1441(NEW)", .size = 0xD800, .erasable = false, .fixedCell = &Epc1441OptionCell,
     .chipBytes = 0xD7FF},
    // Nonvolatile SRAM: Program stores, Read recalls; a RAM has no blank check.
    {.model = 4, .device = "CY14B256LA", .size = 0x8000, .erasable = false, .noBlankCheck = true},
    // Fuse matrix: a JEDEC fuse map, the cells in the matrix's own order.
    {.model = 4, .device = "FUSE-MATRIX-320", .size = 320 / 8, .erasable = false, .autoOff = 0x0040,
     .jedecFuses = 320},
    // The FXX2 panel writes (350) on the CAN part PIC18F248 and on the
    // 64-pin PIC18F6520 on its adapter.
    {.model = 4, .device = "PIC18F248", .size = 0x4000, .erasable = true, .hexData = true},
    {.model = 4, .device = "PIC18F6520", .size = 0x8000, .erasable = true, .hexData = true},
};

// Intel hex as a map of byte addresses (extended linear address records).
std::map<std::uint32_t, std::uint8_t> HexBytes(const std::string& text) {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::uint32_t base = 0;
    for (const std::string& line : Lines(text)) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto at = [&line](std::size_t i) {
            return static_cast<std::uint8_t>(std::stoi(line.substr(1 + 2 * i, 2), nullptr, 16));
        };
        const int n = at(0), type = at(3);
        const std::uint32_t offset = static_cast<std::uint32_t>(at(1) << 8 | at(2));
        if (type == 4) base = static_cast<std::uint32_t>(at(4) << 8 | at(5)) << 16;
        if (type == 0)
            for (int i = 0; i < n; ++i)
                bytes[base + offset + static_cast<std::uint32_t>(i)] = at(4 + static_cast<std::size_t>(i));
    }
    return bytes;
}

// A PIC18 program of our own (built by gputils, tests/fixtures/pic) from the
// main window: select, load, Auto with every area, load a file of zeros,
// Read, save. The saved file holds every byte of the loaded one.
TEST(PicWindowRun, AnAssembledPic18ProgramComesBackFromTheChip) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    const std::string program =
        ":020000040000FA\n:0C000000936A8A6A8A2A200E7BD8FCD7FB\n:08010000106E102EFED7000C5A\n"
        ":020000040020DA\n:080000000102030405060708D4\n:020000040030CA\n:0300010028183C80\n"
        ":02000500BD81BB\n:060008000FC00FE00F40E5\n:0200000400F00A\n:040000001122334452\n:00000001FF\n";
    auto& dir = run.dir;
    const std::string in = dir.File("in.hex"), zeros = dir.File("zeros.hex"), out = dir.File("out.hex");
    const std::string log = dir.File("log.txt"), report = dir.File("report.txt");
    WriteText(in, program);
    // Zeros over the first program bytes, the user IDs, the configuration
    // bytes and the first EEPROM bytes: what the read brings back replaces them.
    WriteText(zeros,
              ":1000000000000000000000000000000000000000F0\n:020000040020DA\n:080000000000000000000000F8\n"
              ":020000040030CA\n:0E0000000000000000000000000000000000F2\n:0200000400F00A\n:0400000000000000FC\n"
              ":00000001FF\n");
    bool ok = false;
    run.Run("SmSelectProduct 4\nSmSelect PIC18F25K22\nSmExit\n", &ok);
    ASSERT_TRUE(ok);
    {
        // Flash, data EEPROM and user IDs, as the option dialog would store them.
        std::fstream cfg((run.ProgramFolder() / "fq.cfg").string(), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(cfg);
        cfg.seekp(svAreaMask485.offset);
        cfg.put(7);
        cfg.put(0);
    }
    const std::string output = run.Run("SmLoad " + in + "\nSmAuto\nSmLoad " + zeros + "\nSmRead\nSmSave " + out +
                                           "\nSmAllMessageSave " + log + "\nSmLogSave " + report + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output << ReadText(log);
    const auto lines = Lines(ReadText(log));
    EXPECT_TRUE(HasLine(Lines(ReadText(report)), " Success : 1")) << ReadText(report) << ReadText(log);
    for (const char* result : {"Erase ok.", "Blank check ok.", "Program ok.", "Verification ok.", "Read ok."})
        EXPECT_TRUE(HasLine(lines, result)) << result << "\n" << ReadText(log);
    const auto want = HexBytes(program), got = HexBytes(ReadText(out));
    for (const auto& [address, value] : want) {
        const auto it = got.find(address);
        ASSERT_TRUE(it != got.end()) << std::hex << address << " is not in the saved file";
        EXPECT_EQ(it->second, value) << std::hex << address;
    }
    EXPECT_EQ(got.at(0x7FFE), 0xFF) << "blank program memory reads back blank";
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyWindowRun, ::testing::ValuesIn(kFamilyRuns), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Read-only parts: nothing to program, so the run is select, Read, save, and
// the saved file is what the part holds.
TEST(ReadOnlyWindowRun, ReadGivesWhatThePartHolds) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    for (const auto& [device, size] : {std::pair<const char*, std::size_t>{"ROM-128K-28", 0x20000},
                                       std::pair<const char*, std::size_t>{"ROM-512K-32", 0x80000}}) {
        SCOPED_TRACE(device);
        ProgramRun run;
        ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
        std::string rom(size, '\0');
        for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<char>(FilePattern(i));
        fs::create_directories(run.SimFolder());
        WriteText(run.SimFolder() + "/" + device + ".bin", rom);
        const std::string out = run.dir.File("out.bin"), log = run.dir.File("log.txt");
        bool ok = false;
        const std::string output = run.Run("SmSelectProduct 4\nSmSelect " + std::string(device) + "\nSmRead\nSmSave " +
                                               out + "\nSmAllMessageSave " + log + "\nSmExit\n",
                                           &ok, display.Name());
        ASSERT_TRUE(ok) << output;
        EXPECT_TRUE(HasLine(Lines(ReadText(log)), "Read ok.")) << ReadText(log);
        const std::string saved = ReadText(out);
        EXPECT_TRUE(saved == rom) << "the saved file differs from the part at byte " << FirstDifference(saved, rom)
                                  << " (sizes " << saved.size() << ", " << rom.size() << ")\n"
                                  << ReadText(log);
    }
}

// The eight-socket programmer with a chip in socket 4 that is not blank: the
// blank check fails that socket alone and passes the other seven; the failed
// step ends the Auto run, which counts every socket as failed.
TEST(EightSocketWindowRun, ABadChipFailsItsOwnSocketInTheStepAndEndsTheRun) {
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    ASSERT_TRUE(StoreModel(run, 3));
    {
        std::fstream cfg((run.ProgramFolder() / "fq.cfg").string(), std::ios::in | std::ios::out | std::ios::binary);
        cfg.seekp(svMirrorGangIdx.offset);
        cfg.put(7);  // eight sockets
        ASSERT_TRUE(cfg);
    }
    fs::create_directories(run.SimFolder());
    std::string notBlank(0x1000, '\xFF');
    notBlank[0x40] = '\0';
    WriteText((fs::path(run.SimFolder()) / "87C51.3.bin").string(), notBlank);
    std::string image(0x1000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 37 + 5) & 0xFF);
    const std::string in = run.dir.File("in.bin"), log = run.dir.File("log.txt"), report = run.dir.File("report.txt");
    WriteText(in, image);
    bool ok = false;
    const std::string output = run.Run("SmSelect 87C51\nSmLoad " + in + "\nSmAuto\nSmAllMessageSave " + log +
                                           "\nSmLogSave " + report + "\nSmExit\n",
                                       &ok);
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log)), counters = Lines(ReadText(report));
    EXPECT_TRUE(HasLine(lines, "Socket4 Blank check error.")) << ReadText(log);
    for (int socket : {1, 2, 3, 5, 6, 7, 8})
        EXPECT_TRUE(HasLine(lines, "Socket" + std::to_string(socket) + " Blank check ok.")) << socket;
    EXPECT_FALSE(HasLine(lines, "Socket4 Blank check ok.")) << ReadText(log);
    EXPECT_TRUE(HasLine(counters, " Success : 0")) << ReadText(report);
    EXPECT_TRUE(HasLine(counters, " Failure : 8")) << ReadText(report);
    EXPECT_TRUE(HasLine(counters, " Total   : 8")) << ReadText(report);
}

// The eight-socket programmer with all eight sockets filled, from the main
// window: select, load, Auto (erase, blank check, program, verify and the
// security step, every socket at once, the checks reported per socket),
// Read, save:
// the saved file is the loaded one and every socket's chip holds it.
TEST(EightSocketWindowRun, AllEightSocketsTakeTheFileAndItReadsBack) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    ASSERT_TRUE(StoreModel(run, 3));
    {
        std::fstream cfg((run.ProgramFolder() / "fq.cfg").string(), std::ios::in | std::ios::out | std::ios::binary);
        cfg.seekp(svMirrorGangIdx.offset);
        cfg.put(7);  // eight sockets
        ASSERT_TRUE(cfg);
    }
    std::string image(0x1000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(FilePattern(i));
    const std::string in = run.dir.File("in.bin"), blank = run.dir.File("blank.bin"), out = run.dir.File("out.bin"),
                      log = run.dir.File("log.txt"), report = run.dir.File("report.txt");
    WriteText(in, image);
    WriteText(blank, std::string(image.size(), '\0'));
    bool ok = false;
    const std::string output = run.Run("SmSelect AT89C51\nSmLoad " + in + "\nSmAuto\nSmLoad " + blank +
                                           "\nSmRead\nSmSave " + out + "\nSmAllMessageSave " + log + "\nSmLogSave " +
                                           report + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log)), counters = Lines(ReadText(report));
    // Erase and Program write every socket at once; the checks name each socket.
    for (const char* step : {"Erase ok.", "Program ok.", "Protect ok.", "Read ok."})
        EXPECT_TRUE(HasLine(lines, step)) << step << "\n" << ReadText(log);
    for (int socket = 1; socket <= 8; ++socket)
        for (const char* step : {"Blank check ok.", "Verification ok."})
            EXPECT_TRUE(HasLine(lines, "Socket" + std::to_string(socket) + " " + step))
                << socket << " " << step << "\n" << ReadText(log);
    EXPECT_TRUE(HasLine(counters, " Success : 8")) << ReadText(report);
    const std::string saved = ReadText(out);
    EXPECT_TRUE(saved == image) << "the saved file differs at byte " << FirstDifference(saved, image) << "\n"
                                << ReadText(log);
    for (int socket = 0; socket < 8; ++socket) {
        const std::string name = socket ? "AT89C51." + std::to_string(socket) + ".bin" : "AT89C51.bin";
        std::string chip = ReadText(run.SimFolder() + "/" + name);
        if (chip.size() > image.size()) chip.resize(image.size());
        EXPECT_TRUE(chip == image) << "socket " << socket + 1 << "'s chip differs at byte "
                                   << FirstDifference(chip, image);
    }
}

// A RAM from the main window: select it and run the RAM test, which writes
// and reads back its patterns and logs the verdict (there is nothing to read
// into the buffer or save).
// The static RAM and a x1 dynamic RAM whose row is the address above its
// nine column bits, each on its own USB model.
class RamTestWindowRun : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(RamTestWindowRun, TheRamTestReportsAGoodMemory) {
    const auto [device, model] = GetParam();
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    const std::string log = run.dir.File("log.txt");
    bool ok = false;
    const std::string output = run.Run("SmSelectProduct " + std::to_string(model) + "\nSmSelect " + device +
                                           "\nSmRamTest\nSmAllMessageSave " + log + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log));
    EXPECT_TRUE(HasLine(lines, "Good Memory.")) << ReadText(log);
    EXPECT_FALSE(HasLine(lines, "Defective Memory.")) << ReadText(log);
}
INSTANTIATE_TEST_SUITE_P(Memories, RamTestWindowRun,
                         ::testing::Values(std::pair{"62256", 4}, std::pair{"41256", 8}),
                         [](const auto& info) { return std::string(info.param.first); });

// The fixed-sequence device from the main window (on the parallel-port
// model, the only one that has it): select, load, Auto (which has no step
// for it), Read, save. Its Read sends the set-up sequence and fills the
// device's memory; nothing comes back, so the saved file is the loaded one,
// and the memory holds the fill.
TEST(FixedSequenceWindowRun, ReadFillsTheDeviceAndKeepsTheFile) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    ASSERT_TRUE(StoreModel(run, 0));
    std::string image(0x1000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(FilePattern(i));
    const std::string in = run.dir.File("in.bin"), out = run.dir.File("out.bin"), log = run.dir.File("log.txt");
    WriteText(in, image);
    bool ok = false;
    const std::string output = run.Run("SmSelect FIXED-SEQUENCE-DEV\nSmLoad " + in + "\nSmAuto\nSmRead\nSmSave " + out +
                                           "\nSmAllMessageSave " + log + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log));
    EXPECT_TRUE(HasLine(lines, "Read ok.")) << ReadText(log);
    EXPECT_TRUE(ReadText(out) == image) << "the saved file differs from the input\n" << ReadText(log);
    const std::string memory = ReadText(run.SimFolder() + "/FIXED-SEQUENCE-DEV.bin");
    ASSERT_EQ(memory.size(), 0x2000u) << ReadText(log);
    EXPECT_EQ(static_cast<unsigned char>(memory[32]), 0xAA);
    EXPECT_EQ(static_cast<unsigned char>(memory[0x1403]), 0x13);
    EXPECT_EQ(static_cast<unsigned char>(memory[0x1000]), 0x00);
}

// The partition-template record has no data operation: from the main
// window its Read puts the partition-information template at the start of
// the buffer and fails; the saved file is the loaded one with the template
// over its first bytes, and the chip is never written.
TEST(PartitionTemplateWindowRun, ReadPutsTheTemplateIntoTheBufferAndFails) {
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    ASSERT_TRUE(StoreModel(run, 0));
    std::string image(69206016, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(FilePattern(i));
    const std::string in = run.dir.File("in.bin"), out = run.dir.File("out.bin"), log = run.dir.File("log.txt");
    WriteText(in, image);
    bool ok = false;
    const std::string output = run.Run("SmSelect K9F1208U0C(TEMPLATE)\nSmLoad " + in + "\nSmRead\nSmSave " + out +
                                           "\nSmAllMessageSave " + log + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    EXPECT_TRUE(HasLine(Lines(ReadText(log)), "Read error.")) << ReadText(log);
    const std::vector<std::uint8_t> tmpl = PartitionTemplate();
    std::string expected = image;
    std::copy(tmpl.begin(), tmpl.end(), expected.begin());
    const std::string saved = ReadText(out);
    EXPECT_TRUE(saved == expected) << "the saved file differs at byte " << FirstDifference(saved, expected) << "\n"
                                   << ReadText(log);
    EXPECT_FALSE(fs::exists(run.SimFolder() + "/K9F1208U0C_TEMPLATE_.bin") &&
                 ReadText(run.SimFolder() + "/K9F1208U0C_TEMPLATE_.bin").size() > 8)
        << "the chip was written";
}

// A part whose code never reads back: from the main window, Auto programs it
// and its verify passes by the chip's signatures; a file that differs from
// the chip in one byte then fails the verify, and Read with the file
// loaded again shows equal signatures. (These parts have no row in the
// family table: their Read gives no bytes to save.)
class SignatureWindowRun : public ::testing::TestWithParam<const char*> {};

TEST_P(SignatureWindowRun, AutoPassesAndAChangedByteFailsTheVerify) {
    const std::string device = GetParam();
    constexpr std::size_t kSize = 0x2000;
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;
    std::string image(kSize, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(((i * 37) ^ (i >> 9)) & 0xFF);
    std::string changed = image;
    changed[0x1234] = static_cast<char>(image[0x1234] ^ 0x04);
    const std::string in = dir.File("in.bin"), other = dir.File("changed.bin"), log = dir.File("log.txt");
    WriteText(in, image);
    WriteText(other, changed);
    bool ok = false;
    const std::string output =
        run.Run("SmSelectProduct 4\nSmSelect " + device + "\nSmLoad " + in + "\nSmAuto\nSmLoad " + other +
                    "\nSmVerify\nSmLoad " + in + "\nSmRead\nSmAllMessageSave " + log + "\nSmExit\n",
                &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log));
    for (const char* result : {"Erase ok.", "Blank check ok.", "Program ok.", "Verification ok.", "Read ok."})
        EXPECT_TRUE(HasLine(lines, result)) << result << "\n" << ReadText(log);
    // Read fills no buffer bytes: it shows the chip's signature of the whole
    // flash beside the buffer's, and with the file loaded again they agree.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("   Global CRC: ") && l.ends_with(" =");
    })) << ReadText(log);
    const auto ok_at = std::find(lines.begin(), lines.end(), "Verification ok.");
    const auto error_at = std::find(lines.begin(), lines.end(), "Verification error.");
    EXPECT_TRUE(error_at != lines.end() && ok_at < error_at) << ReadText(log);
    std::string chipFile = device;
    for (char& c : chipFile)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    EXPECT_TRUE(ReadText(run.SimFolder() + "/" + chipFile + ".bin") == image)
        << "the simulator's chip differs from the input\n"
        << ReadText(log);
}

INSTANTIATE_TEST_SUITE_P(Simulated, SignatureWindowRun, ::testing::Values("P89LPC932", "P89LPC932(ICP)", "P89V52X2BN"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// A search that several makers answer lists the first maker's devices; a
// device of the same name stem under a later maker is still selectable.
TEST(WholeProgramSelect, FindsADeviceUnderTheSecondMakerOfTheSearch) {
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    bool ok = false;
    const std::string output = run.Run("SmSelectProduct 8\nSmSelect GAL16V8\nSmExit\n", &ok);
    EXPECT_TRUE(ok) << output;
}

// Every operation from the main window in turn, as a user would run them one
// by one, with the log and the counter report saved at the end.
struct OperationsRun {
    const char* device;
    std::size_t size;
    bool erasable;
};

class WholeProgramOperations : public ::testing::TestWithParam<OperationsRun> {};

// Lines at or after `from` that start with the prefix.
std::size_t CountFrom(const std::vector<std::string>& lines, std::size_t from, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t i = from; i < lines.size(); ++i) n += lines[i].rfind(prefix, 0) == 0;
    return n;
}

TEST_P(WholeProgramOperations, EachOperationLogsItsResult) {
    const OperationsRun u = GetParam();
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    auto& dir = run.dir;
    std::string image(u.size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(((i * 13) ^ (i >> 8)) & 0xFF);
    // Two cells differ from the chip after programming: one near the start,
    // the last one of the device.
    std::string changed = image;
    changed[0x10] = static_cast<char>(image[0x10] ^ 0x5A);
    changed[u.size - 1] = static_cast<char>(image[u.size - 1] ^ 0xFF);
    const std::string in = dir.File("in.bin"), other = dir.File("changed.bin"), out = dir.File("out.bin");
    const std::string log = dir.File("log.txt"), report = dir.File("report.txt");
    WriteText(in, image);
    WriteText(other, changed);

    std::string script = "SmSelectProduct 8\nSmSelect " + std::string(u.device) + "\nSmLoad " + in + "\n";
    if (u.erasable) script += "SmErase\n";
    script += "SmBlankCheck\nSmProgram\nSmVerify\nSmLoad " + other + "\nSmDataCompare\nSmRead\nSmSave " + out +
              "\nSmLoad " + in + "\n";
    // Auto on a programmed chip: an erasable part is erased again and passes;
    // a one-time part fails its blank check.
    script += "SmAuto\nSmAllMessageSave " + log + "\nSmLogSave " + report + "\nSmExit\n";
    bool ok = false;
    const std::string output = run.Run(script, &ok);
    ASSERT_TRUE(ok) << output;

    EXPECT_TRUE(ReadText(out) == image) << "the read gave other data\n" << output;
    const auto lines = Lines(ReadText(log));
    ASSERT_FALSE(lines.empty()) << output;
    for (const char* result : {"Blank check ok.", "Program ok.", "Verification ok.", "Read ok."})
        EXPECT_TRUE(HasLine(lines, result)) << result << "\n" << ReadText(log);
    if (u.erasable) {
        EXPECT_TRUE(HasLine(lines, "Erase ok.")) << ReadText(log);
    }
    EXPECT_TRUE(HasLine(lines, "-See file name COMPARE.TXT.")) << ReadText(log);
    // Every operation that ran ends with its time.
    const std::size_t operations = u.erasable ? 7 : 6;
    EXPECT_EQ(CountFrom(lines, 0, "--------------------------------> "), operations) << ReadText(log);

    // The compare report lists exactly the two changed cells, buffer then chip.
    const auto compare = Lines(ReadText((run.ProgramFolder() / "COMPARE.TXT").string()));
    const auto cell = [&](std::size_t at) {
        return fmt::sprintf("%08lXh:(%02X)-(%02X)", static_cast<unsigned long>(at), changed[at] & 0xFF,
                            image[at] & 0xFF);
    };
    const std::vector<std::string> wantCompare = {"Compare file", "Address : (Buffer data)-(Chip data)", cell(0x10),
                                                  cell(u.size - 1)};
    EXPECT_EQ(compare, wantCompare);

    // Program and Auto are counted: one program that passed, and the Auto.
    const auto counters = Lines(ReadText(report));
    EXPECT_TRUE(HasLine(counters, " Total   : 2")) << ReadText(report);
    EXPECT_TRUE(HasLine(counters, u.erasable ? " Success : 2" : " Success : 1")) << ReadText(report);
    EXPECT_TRUE(HasLine(counters, u.erasable ? " Failure : 0" : " Failure : 1")) << ReadText(report);
}

constexpr OperationsRun kOperationsRuns[] = {
    {"AT27C256R", 0x8000, false},
    {"W27C512", 0x10000, true},
    {"W25Q128FV", 0x1000000, true},
};

INSTANTIATE_TEST_SUITE_P(Simulated, WholeProgramOperations, ::testing::ValuesIn(kOperationsRuns), [](const auto& info) {
    std::string n = info.param.device;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Fuse-map devices from the main window: select, load a JEDEC file, Auto
// (without Security, which would keep the array from reading back), load a
// map of zeros, Read, save; the saved fuse map is the loaded one.
struct JedecRun {
    int model;
    const char* device;
    int fuses;
    int pins;
    // Runs of fuses [first, end) that the part has no cell for: the file
    // keeps them 0, as a read leaves them.
    std::array<std::pair<int, int>, 3> unheld{};
    // Fuses without a cell that recur in every block of `period` fuses, at
    // [first, end) of the block.
    struct Every {
        int period = 0, first = 0, end = 0;
    } every{};
    // The user signature [first, first + count) also goes in a U field, as a
    // saved file of the part gives it (without one the reader fills it with 1).
    std::pair<int, int> userField{};
    // A run of fuses [first, end) that the file holds 1 in both maps (cells
    // that would secure the part at 0).
    std::pair<int, int> ones{};
    bool erases = true;  // false: a one-time part, whose Auto has no erase step
};

std::string JedecText(const JedecRun& j, bool zeros) {
    auto held = [&j](int k) {
        for (const auto& [first, end] : j.unheld)
            if (k >= first && k < end) return false;
        if (j.every.period > 0 && k % j.every.period >= j.every.first && k % j.every.period < j.every.end)
            return false;
        return true;
    };
    auto fuse = [&](int k) {
        if (k >= j.ones.first && k < j.ones.second) return '1';
        return !zeros && held(k) && (k * 7 + 3) % 5 < 2 ? '1' : '0';
    };
    std::string t = "\x02\nQP" + std::to_string(j.pins) + "*\nQF" + std::to_string(j.fuses) + "*\nG0*\nF0*\n";
    for (int row = 0; row < j.fuses; row += 32) {
        t += "L" + std::to_string(row) + " ";
        for (int k = row; k < std::min(row + 32, j.fuses); ++k) t += fuse(k);
        t += "*\n";
    }
    if (j.userField.second > 0) {
        t += "U";
        for (int k = j.userField.first; k < j.userField.first + j.userField.second; ++k) t += fuse(k);
        t += "*\n";
    }
    return t + "\x03";
}

class JedecWindowRun : public ::testing::TestWithParam<JedecRun> {};

TEST_P(JedecWindowRun, AutoThenReadGivesBackTheFuseMap) {
    const JedecRun j = GetParam();
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    ProgramRun run;
    ASSERT_TRUE(run.HasProgram()) << "build the fennick target first";
    const FamilyRun f{j.model, j.device, 0, true, 0, 0, false, 0x0040};
    ASSERT_TRUE(StoreAutoSteps(run, f, false));
    auto& dir = run.dir;
    const std::string in = dir.File("in.jed"), zeros = dir.File("zeros.jed"), out = dir.File("out.jed");
    const std::string log = dir.File("log.txt"), report = dir.File("report.txt");
    WriteText(in, JedecText(j, false));
    WriteText(zeros, JedecText(j, true));
    bool ok = false;
    const std::string output = run.Run("SmLoad " + in + "\nSmAuto\nSmLoad " + zeros + "\nSmRead\nSmSave " + out +
                                           "\nSmAllMessageSave " + log + "\nSmLogSave " + report + "\nSmExit\n",
                                       &ok, display.Name());
    ASSERT_TRUE(ok) << output;
    const auto lines = Lines(ReadText(log));
    EXPECT_TRUE(HasLine(Lines(ReadText(report)), " Success : 1")) << ReadText(report) << ReadText(log);
    for (const char* result : {"Erase ok.", "Blank check ok.", "Program ok.", "Verification ok.", "Read ok."})
        if (j.erases || std::string(result) != "Erase ok.") {
            EXPECT_TRUE(HasLine(lines, result)) << result << "\n" << ReadText(log);
        }
    EXPECT_EQ(JedecFuses(ReadText(out)), JedecFuses(ReadText(in))) << ReadText(log);
}

constexpr JedecRun kJedecRuns[] = {
    {8, "GAL16VP8B", 2202, 20},    // signature-coded GAL, parallel row address
    {4, "ispGAL22V10", 5892, 28},  // four-wire ISP, 22V10 kind
    {8, "ispGDS18", 219, 24},      // four-wire ISP, switch matrix
    {8, "PALCE610", 6482, 24},     // strobed row address
    {8, "GAL22V10D", 5892, 24},    // GAL with a shifted row address
    {8, "ATF16V8B", 2194, 20},     // ATF, signature text, parallel row address
    {8, "ATF22V10C", 5893, 24},    // ATF, shifted row address
    {8, "PALCE16V8", 2194, 20},    // 64-bit rows under a mode group
    {8, "GAL6001", 8294, 24},      // GAL with the 119-position register
    {8, "PALCE29M16", 10460, 24},  // serial rows read through output blocks (no user signature)
    {8, "ATF2500C", 71810, 40},    // ATF, long rows behind an eight-bit address
    {8, "GAL26V12", 7912, 28},     // signature-coded GAL, shifted row address
    {8, "ispLSI1016", 15360, 44},  // five-pin ISP, row-select register
    {8, "GAL20XV10", 1671, 24},    // GAL that reads one row behind its address
    {8, "PEEL16CV8", 2194, 20},    // EE cells, a 16V8 map translated (registered mode)
    // JTAG CPLD with a mode-entry sequence and a fuse-position map
    {8, "ATF1502BE", 16806, 44, {{{15792, 15840}, {16272, 16320}, {16782, 16783}}}},
    {8, "ATF1500", 24993, 44},  // CPLD in its parallel programming mode
    {8, "ATF750C", 14501, 24, {{{14394, 14395}}}},  // ATF, 171-bit rows with the architecture rows apart
    {8, "LC4032V", 17232, 44, {}, {}, {17200, 32}},  // JTAG CPLD with device and identifier tables
    {8, "M4A3-32/32", 16160, 44, {}, {80, 66, 80}},  // one-hot JTAG PLD: 14 positions of each 80 have no cell
    {8, "EPM7032S", 15106, 44},  // MAX 7000S by JTAG, fuse-map translator
    // MAX II by JTAG: word 0 keeps its security bits 3 and 4 at 1 and reads
    // its done mark (bit 5) as 0
    {8, "EPM570", 118784, 100, {{{5, 6}}}, {}, {}, {3, 5}},
    {8, "JTAG-ONEHOT-A", 41771, 48},  // JTAG CPLD with one-hot rows, done bit and user code
    {8, "ROWARRAY20-2378", 2378, 20},  // row-array PLD: cells by row and column, pulse-read
    {8, "SHIFTARRAY-15136", 15136, 40},  // shift-register array PLD with a signature row
    {8, "JTAGARRAY-36992", 36992, 40},   // the same array family by JTAG
    {8, "XC2C32A", 12278, 44},  // JTAG CPLD with a DONE row and a map table
    {8, "XCR3032XL", 11753, 44},  // JTAG CPLD with a special row and a fuse table
    {8, "ispGAL22LV10", 5892, 28},  // JTAG PLD with a column-select register
    {8, "JTAG-PLD44-S0", 15034, 44},  // JTAG PLD with a calibration row and a program counter
    {8, "ISPROW-102X80A", 8160, 44},  // four-wire ISP PLD with an identifier and a parameter row
    // EEPLDs with a signature row and a cycle counter (16V8, 20V8, 22V10 maps)
    {8, "CYCLE-EPLD-16V8", 2194, 20},
    {8, "CYCLE-EPLD-20V8", 2706, 24},
    {8, "CYCLE-EPLD-22V10", 5828, 24},
    // Serial-row EPLDs with their fuse maps from the data file (stand-in tables)
    {8, "SROW46-EPLD", 5848, 24},
    {8, "SROW84-EPLD", 21085, 48},
    {8, "PWORD-EPLD-22V10", 5828, 24, {}, {}, {}, {}, false},  // one-time EPLD, parallel 10-bit cells, pulse and verify
    // Parallel array PLDs: the one-time array of 4-bit cells, and the erasable
    // one of 20-bit cells on adapter 24 (stand-in product-term tables)
    {8, "PARRAY4-2689", 2689, 24, {}, {}, {}, {}, false},
    {8, "PARRAY20-6504", 6504, 28},
    {8, "JTAG-BYTELANE", 54096, 44},  // byte-lane JTAG EPLD, its port driven by pins
    {8, "PALCE20RA10", 3274, 24},     // 20RA10 map on parallel rows, fixed programming values
    {8, "PEEL22CV10A", 5873, 24},     // EE cells on one address group, deep configuration
    {8, "PA7024", 14088, 24},         // programmable array of EE cells
    // Fuse PALs, one-time: by VIHH input selection, one fuse at a time with
    // switched VCC, blown through the outputs, and the AND/OR logic array
    {4, "PAL12L10", 480, 24, {}, {}, {}, {}, false},
    {4, "82S153", 1842, 20, {}, {}, {}, {}, false},
    {4, "DMPAL16L8", 2048, 20, {}, {}, {}, {}, false},
    {4, "82S100", 1928, 28, {}, {}, {}, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Pld, JedecWindowRun, ::testing::ValuesIn(kJedecRuns), [](const auto& info) {
    std::string n = std::string(info.param.device) + "_model" + std::to_string(info.param.model);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
}  // namespace fennick
