#include "support/device_list_fixture.h"

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

#include "core/data_file.h"
#include "core/program_state.h"

namespace fennick::test {

std::string DeviceLine(const FixtureDevice& d) {
    return fmt::format(
        "{{{}, 0x{:X}, 0, {}, \"{}\", {}, 99, {}, 0, {}, 0x{:X}, 31, 0x{:X}, {}, 0, {}, {}, 0x{:X}, {}, {}, 500, 0, "
        "100, 0, 0x{:X}, 0x{:X}, 50, 45, 55, 0x3FFFFFFC00, 0, 0, 0, \"{}\"}}",
        d.Kind, d.Models, d.Mfg, d.Name, d.Algo, d.AdtNo, d.DownNo, d.OpFlags, d.Option, d.SubAlgo, d.PollMode,
        d.PinStyle, d.Size, d.DataWidth, d.Page, d.MfgId, d.DevId, d.Note);
}

std::string DeviceListText(const std::vector<std::string>& lines) {
    std::string text = "// fixture\r\n// start\r\n";
    for (const auto& l : lines) text += l + "\r\n";
    return text + "// end\r\n";
}

std::string GeneratedDeviceList(int count) {
    static constexpr unsigned kMasks[] = {0x01, 0x02, 0x04, 0x08, 0x20, 0x40, 0x0F, 0x8F};
    std::string text = "// start\r\n";
    text.reserve(static_cast<std::size_t>(count) * 130 + 32);
    for (int i = 0; i < count; ++i) {
        FixtureDevice d;
        d.Kind = i % 5;
        d.Models = kMasks[i % 8];
        d.Mfg = i % 139;
        d.Name = fmt::format("DEV{:05d}", i);
        d.Algo = static_cast<unsigned>(i % 600);
        d.MfgId = static_cast<std::uint16_t>(i % 251);
        d.DevId = static_cast<std::uint16_t>(i % 241);
        d.Size = 0x100u << (i % 12);
        text += DeviceLine(d);
        text += "\r\n";
    }
    return text + "// end\r\n";
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string InstallDataFile(const std::string& folder, const std::map<int, std::vector<std::uint8_t>>& items) {
    const auto image = PackDataFile(items);
    const std::string path = folder + "/fixture.dat";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    LibraryPath = folder;
    DatFileName = "fixture.dat";
    return path;
}

}  // namespace fennick::test
