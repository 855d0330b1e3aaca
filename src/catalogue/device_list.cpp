// Reading the device-list text of the data file into the catalogue.
#include "catalogue/device_list.h"

#include <array>
#include <cctype>

#include "catalogue/adapters.h"
#include "catalogue/device_setup.h"
#include "catalogue/makers.h"
#include "catalogue/packages.h"
#include "core/data_file.h"
#include "core/log.h"

namespace fennick {

std::vector<DeviceEntry> DeviceList;
cSelDevSetup SelDevSetup;

namespace {

constexpr int kStartSearchLines = 200;
constexpr std::size_t kDevLineFields = 34;
constexpr int kPollModeCount = 19;  // programming-method names

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

std::uint64_t StrToUll(std::string_view text, std::size_t* end, int base) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const auto hexPrefix = [&] {
        return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    };
    if (base == 0) {
        if (hexPrefix() && i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hexPrefix() && i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
        i += 2;
    }
    std::uint64_t v = 0;
    const std::size_t first = i;
    while (i < text.size() && base >= 2 && base <= 36 && DigitValue(text[i]) < base) {
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(text[i]));
        ++i;
    }
    if (end) *end = i > first ? i : 0;
    return v;
}

const DeviceEntry* DeviceAt(int i) {
    return i >= 0 && static_cast<std::size_t>(i) < DeviceList.size() ? &DeviceList[static_cast<std::size_t>(i)]
                                                                     : nullptr;
}

bool IsUnconfirmedDevice(const DeviceEntry& e) { return e.Note.starts_with(kUnconfirmedMark); }

void ResetDeviceList() {
    DeviceList.clear();
    DeviceList.shrink_to_fit();
    SelDevSetup.Reset();
}

void cSelDevSetup::Reset() { *this = cSelDevSetup{}; }

int cSelDevSetup::Count() const { return static_cast<int>(DeviceList.size()); }

void cSelDevSetup::Append(DeviceEntry e) {
    if (DeviceList.capacity() == 0) DeviceList.reserve(4096);
    DeviceList.push_back(std::move(e));
}

void cSelDevSetup::ReadLine() {
    // One line up to and including its LF; both CR LF and LF alone end a line.
    line_.clear();
    cursor_ = 0;
    while (readPos_ < itemLen_) {
        const char c = static_cast<char>(GetDatByte(readPos_++));
        if (c == '\n') break;
        line_.push_back(c);
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
}

bool cSelDevSetup::NextToken() {
    token_.clear();
    if (cursor_ >= line_.size()) return false;
    while (cursor_ < line_.size()) {
        const char c = line_[cursor_++];
        if (c == '{' || c == ' ' || c == '"') continue;
        if (c == ',' || c == '}') break;
        token_.push_back(c);
    }
    return true;
}

std::uint64_t cSelDevSetup::NextValue() {
    NextToken();
    return StrToUll(token_);
}

bool cSelDevSetup::ParseDevLine(DeviceEntry& e, std::string* reason) {
    cursor_ = 0;
    std::vector<std::string> f;
    while (NextToken()) f.push_back(token_);
    // Fields beyond the 34th are tolerated only when empty (a trailing comma).
    if (f.size() < kDevLineFields) {
        if (reason) *reason = fmt::sprintf("%d fields instead of 34", static_cast<int>(f.size()));
        return false;
    }
    for (std::size_t i = kDevLineFields; i < f.size(); ++i) {
        if (!f[i].empty()) {
            if (reason) *reason = fmt::sprintf("%d fields instead of 34", static_cast<int>(f.size()));
            return false;
        }
    }
    std::array<std::uint64_t, kDevLineFields> v{};
    for (std::size_t i = 0; i < kDevLineFields; ++i) v[i] = StrToUll(f[i]);
    auto fail = [&](const char* what, std::uint64_t value) {
        if (reason) *reason = fmt::sprintf("%s %u out of range", what, static_cast<unsigned long long>(value));
        return false;
    };
    // Values that index the program's tables are checked before they are kept.
    if (f[4].empty()) {
        if (reason) *reason = "no device name";
        return false;
    }
    // A kind that reads as the end mark would end every scan of the catalogue
    // at this entry and hide the devices after it.
    if (static_cast<std::int16_t>(v[0]) < 0) return fail("kind", v[0]);
    if (v[3] >= kMfgCount) return fail("manufacturer", v[3]);
    if (v[6] >= kAdapter3Count) return fail("model-3 adapter", v[6]);
    if (v[7] >= kAdapterCount) return fail("adapter", v[7]);
    if (v[15] >= kPollModeCount) return fail("programming method", v[15]);
    if (v[16] >= kPinInfoRows) return fail("package", v[16]);

    e = DeviceEntry{};
    e.Kind = static_cast<std::int16_t>(v[0]);
    e.Models = static_cast<std::uint16_t>(v[1]);
    e.NeedsBusEngine = static_cast<std::int32_t>(v[2]);
    e.Mfg = static_cast<std::uint8_t>(v[3]);
    e.Name = f[4];
    e.Algo = static_cast<std::uint16_t>(v[5]);
    e.Adt3No = static_cast<std::uint8_t>(v[6]);
    e.AdtNo = static_cast<std::uint16_t>(v[7]);
    e.Spare = static_cast<std::uint16_t>(v[8]);
    e.DownNo = static_cast<std::uint16_t>(v[9]);
    e.OpFlags = static_cast<std::uint16_t>(v[10]);
    e.FileType = static_cast<std::uint8_t>(v[11]);
    e.Option = static_cast<std::uint16_t>(v[12]);
    e.SubAlgo = static_cast<std::uint8_t>(v[13]);
    e.SubAlgo1 = static_cast<std::uint8_t>(v[14]);
    e.PollMode = static_cast<std::uint8_t>(v[15]);
    e.PinStyle = static_cast<std::int16_t>(v[16]);
    e.Size = static_cast<std::uint32_t>(v[17]);
    e.DataWidth = static_cast<std::uint8_t>(v[18]);
    e.Page = static_cast<std::uint16_t>(v[19]);
    e.Vccp = static_cast<std::uint16_t>(v[20]);
    e.Vpp = static_cast<std::uint16_t>(v[21]);
    e.Tpwp = static_cast<std::uint16_t>(v[22]);
    e.Topwp = static_cast<std::uint32_t>(v[23]);
    e.MfgId = static_cast<std::uint16_t>(v[24]);
    e.DevId = static_cast<std::uint16_t>(v[25]);
    e.VccN = static_cast<std::uint8_t>(v[26]);
    e.VccL = static_cast<std::uint8_t>(v[27]);
    e.VccH = static_cast<std::uint8_t>(v[28]);
    e.TestInsData = v[29];
    e.FuseRowLen = static_cast<std::int16_t>(v[30]);
    e.UesAddr = static_cast<std::uint32_t>(v[31]);
    e.UesLen = static_cast<std::int16_t>(v[32]);
    e.Note = f[33];
    return true;
}

int cSelDevSetup::LoadDevList() {
    Reset();
    DeviceList.clear();
    const int len = OpenDatItem(kDatItemDeviceList);
    if (len <= 0) {
        // A missing device list leaves the catalogue to the families' rows.
        // A data file that cannot be read or is damaged is worth a line.
        if (LastDatStatus() == DatStatus::NoFile || LastDatStatus() == DatStatus::Damaged)
            LogPrintfRed("-%s", DatFileError());
        return -1;
    }
    itemLen_ = static_cast<std::uint32_t>(len);
    readPos_ = 0;
    const auto atEnd = [&] { return std::uint64_t{readPos_} + 2 >= itemLen_; };

    for (int i = 0; i < kStartSearchLines; ++i) {
        ReadLine();
        if (line_ == "// start") break;
    }
    int lineNo = 0;
    int firstBadLine = 0;
    std::string firstReason;
    while (true) {
        ReadLine();
        ++lineNo;
        // The last line of the item is never examined: the text ends with a
        // line of its own ("// end" or an empty line).
        if (atEnd()) break;
        if (line_.empty()) continue;
        if (line_.starts_with("//")) {
            if (line_ == "// end") break;
            continue;
        }
        DeviceEntry e;
        std::string reason;
        if (!ParseDevLine(e, &reason)) {
            ++skipped_;
            if (skipped_ == 1) {
                firstBadLine = lineNo;
                firstReason = reason;
            }
            TraceLine(fmt::sprintf("Device list: line %d after the start skipped: %s", lineNo, reason));
            continue;
        }
        Append(std::move(e));
    }
    if (skipped_ > 0)
        LogPrintfRed("-Device list: %d line(s) skipped (line %d after the start: %s).", skipped_, firstBadLine,
                     firstReason);
    return 1;
}

}  // namespace fennick
