// Device-list texts and data files for tests: a generator of catalogue lines
// of any length (25,000 entries for the speed of the selection windows) and
// the installation of a data file where the reader looks for it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fennick::test {

// One device line with the given fields; the others take plain values of a
// 5 V byte-wide memory in DIP28 on every model.
struct FixtureDevice {
    int Kind = 0;
    unsigned Models = 0x7F;
    int Mfg = 62;
    std::string Name = "DEVICE";
    unsigned Algo = 0;
    unsigned AdtNo = 0;
    unsigned DownNo = 4;
    unsigned OpFlags = 0x41F;
    unsigned Option = 0;
    unsigned SubAlgo = 0;
    unsigned PollMode = 7;
    int PinStyle = 12;
    std::uint32_t Size = 0x8000;
    unsigned DataWidth = 8;
    unsigned Page = 64;
    std::uint16_t MfgId = 0;
    std::uint16_t DevId = 0;
    std::string Note;
};
std::string DeviceLine(const FixtureDevice& d);

// "// start", the lines, "// end".
std::string DeviceListText(const std::vector<std::string>& lines);
// A list of count generated devices: names "DEV00000" on, makers, kinds,
// model masks and identifiers varied over the tables.
std::string GeneratedDeviceList(int count);

// Packs the items into a data file in folder, and points LibraryPath and
// DatFileName at it. Returns the file's path.
std::string InstallDataFile(const std::string& folder, const std::map<int, std::vector<std::uint8_t>>& items);
std::vector<std::uint8_t> Bytes(const std::string& text);

}  // namespace fennick::test
