// Parallel 8-bit NAND flash with large pages: command 0x00 with column and
// row cycles and 0x30 loads a page into the page register (busy tR), data
// cycles read it from the column on; 0x80, address, data and 0x10 program a
// page (only clearing bits), 0x60, row cycles and 0xD0 erase a block, 0x90
// with address 0x00 gives the identifier (0x20 the parameter-page signature), 0x70 the status (bit 0 fail, bit 6
// ready, bit 7 not protected), 0xFF resets. While WP# is low a program or
// an erase is ignored (status bit 7 clear). Factory-bad blocks carry 0x00 in the first spare byte
// of their first two pages; programming or erasing one destroys that mark,
// which the chip records as harm.
//
// Only pages that were written are stored (the array image holds them), so
// a 4 Gbit part costs what was programmed. A row gives the geometry, the
// identifier and the factory-bad blocks of each part.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/nand_bus_chip.h"
#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr int kMinMv = 2700, kMaxMv = 4100;
constexpr std::uint64_t kReadUs = 25, kProgramUs = 300, kEraseUs = 2000;
constexpr std::uint8_t kStatusFail = 0x01, kStatusReady = 0x40, kStatusWp = 0x80;

struct NandChipRow {
    int page, spare, pages, blocks, rowCycles;
    std::array<std::uint8_t, 4> id;
    std::vector<int> factoryBad;
};

// Pinouts the chip can sit on: TSOP-48 in the socket, and the 63-ball package
// on its adapter.
struct Pinout {
    NandWiring w;
    int wp, vcc, vss;
};
const Pinout kPinouts[] = {
    {{9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}}, 19, 37, 36},
    {{31, 25, 10, 14, 44, {32, 33, 34, 37, 39, 43, 42, 47}}, 11, 38, 27},
};

constexpr char kImageTag[8] = {'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};

enum class Mode { Idle, ReadAddr, ReadData, ProgAddr, ProgData, EraseAddr, Id, Status };

class ParallelNand : public ChipModel, public NandBusChip {
public:
    explicit ParallelNand(NandChipRow row) : row_(std::move(row)) {
        page_.assign(PageBytes(), 0xFF);
        load_.assign(PageBytes(), 0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return none_; }
    ProbePins Probe() const override { return {48, {13, 36}, {12, 37}}; }
    bool OwnImage() const override { return true; }

    std::vector<std::uint8_t> SaveImage() const override {
        std::vector<std::uint8_t> out(kImageTag, kImageTag + sizeof kImageTag);
        for (const auto& [r, data] : pages_) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(r >> (8 * i)));
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }
    void LoadImage(const std::vector<std::uint8_t>& image) override {
        pages_.clear();
        if (image.size() < sizeof kImageTag || std::memcmp(image.data(), kImageTag, sizeof kImageTag) != 0) return;
        const std::size_t rec = 4 + PageBytes();
        for (std::size_t at = sizeof kImageTag; at + rec <= image.size(); at += rec) {
            const std::uint32_t r = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
                                    (static_cast<std::uint32_t>(image[at + 3]) << 24);
            if (r < Rows())
                pages_[r].assign(image.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 image.begin() + static_cast<std::ptrdiff_t>(at + rec));
        }
    }

    // The supply is judged on every change of the pins, once for each pinout
    // (a data cycle then costs no look at the socket).
    void PinsChanged(SocketPins& s) override {
        bool any = false;
        for (std::size_t i = 0; i < std::size(kPinouts); ++i) {
            powered_[i] = Powered(s, kPinouts[i]);
            any = any || powered_[i];
        }
        if (!any) mode_ = Mode::Idle;
    }

    bool Reached(SocketPins& s, const NandWiring& w) override {
        for (std::size_t i = 0; i < std::size(kPinouts); ++i) {
            const NandWiring& p = kPinouts[i].w;
            if (p.ce != w.ce || p.re != w.re || p.we != w.we || p.ale != w.ale || p.cle != w.cle || p.io != w.io)
                continue;
            const int open = s.SocketFaults().openPin;
            if (open == w.ce || open == w.we || open == w.re) return false;
            wpHigh_ = ((w.heldHigh >> kPinouts[i].wp) & 1) != 0 && open != kPinouts[i].wp;
            return powered_[i];
        }
        return false;
    }

    void CommandCycle(SocketPins& s, std::uint8_t c) override {
        switch (c) {
            case 0x00:
                mode_ = Mode::ReadAddr;
                addr_.clear();
                break;
            case 0x30:
                if (mode_ == Mode::ReadAddr) {
                    TakeAddress(true);
                    {
                        // Data out starts at the column of the address cycles.
                        const std::size_t column = column_;
                        LoadPage(row_ip());
                        column_ = column;
                    }
                    busyUntil_ = s.NowUs() + kReadUs;
                    mode_ = Mode::ReadData;
                }
                break;
            case 0x80:
                mode_ = Mode::ProgAddr;
                addr_.clear();
                std::fill(load_.begin(), load_.end(), 0xFF);
                break;
            case 0x10:
                if (mode_ == Mode::ProgAddr || mode_ == Mode::ProgData) Program(s);
                mode_ = Mode::Idle;
                break;
            case 0x60:
                mode_ = Mode::EraseAddr;
                addr_.clear();
                break;
            case 0xD0:
                if (mode_ == Mode::EraseAddr) Erase(s);
                mode_ = Mode::Idle;
                break;
            case 0x90:
                mode_ = Mode::Id;
                column_ = 0;
                idAddr_ = -1;
                break;
            case 0x70:
                mode_ = Mode::Status;
                break;
            case 0xFF:
                mode_ = Mode::Idle;
                status_ = kStatusReady | kStatusWp;
                busyUntil_ = s.NowUs() + 5;
                break;
            default:
                mode_ = Mode::Idle;
                break;
        }
    }

    void AddressCycle(SocketPins&, std::uint8_t cycle) override {
        if (mode_ == Mode::Id) {
            idAddr_ = cycle;  // 0x00 the identifier, 0x20 the parameter-page signature
            column_ = 0;
            return;
        }
        addr_.push_back(cycle);
        if (mode_ == Mode::ProgAddr && addr_.size() == static_cast<std::size_t>(2 + row_.rowCycles)) {
            TakeAddress(true);
            mode_ = Mode::ProgData;
        }
    }

    void DataIn(SocketPins&, std::uint16_t unit) override {
        if (mode_ != Mode::ProgData) return;
        if (column_ < PageBytes()) load_[column_] = static_cast<std::uint8_t>(unit);
        ++column_;
    }

    std::uint16_t DataOut(SocketPins& s) override {
        if (s.NowUs() < busyUntil_) return 0xFF;  // data are not valid while busy
        switch (mode_) {
            case Mode::Id:
                if (idAddr_ == 0x20) return column_ < 4 ? "ONFI"[column_++] : 0x00;
                if (idAddr_ != 0x00) return 0xFF;  // no address cycle yet: nothing is driven
                return column_ < row_.id.size() ? row_.id[column_++] : 0x00;
            case Mode::Status:
                return status_;
            case Mode::ReadData:
                return column_ < PageBytes() ? page_[column_++] : 0xFF;
            default:
                return 0xFF;
        }
    }

    void NextRow(SocketPins& s) override {
        if (row_ip() + 1 >= Rows()) return;
        LoadPage(row_ip() + 1);
        busyUntil_ = s.NowUs() + kReadUs;
    }

    std::uint64_t BusyUntilUs() const override { return busyUntil_; }
    int PageSpareBytes() const override { return static_cast<int>(PageBytes()); }

private:
    std::size_t PageBytes() const { return static_cast<std::size_t>(row_.page + row_.spare); }
    std::uint32_t Rows() const { return static_cast<std::uint32_t>(row_.pages * row_.blocks); }
    std::uint32_t row_ip() const { return rowAddr_; }
    bool FactoryBad(int block) const {
        return std::find(row_.factoryBad.begin(), row_.factoryBad.end(), block) != row_.factoryBad.end();
    }

    // The supply must be on the chip's own VCC pin and ground on its VSS pin
    // (in the socket; behind the adapter any supplied pin stands for them).
    bool Powered(SocketPins& s, const Pinout& p) {
        const NandWiring& w = p.w;
        std::array<int, 14> signals{w.ce, w.re, w.we, w.ale, w.cle, p.wp};
        std::copy(w.io.begin(), w.io.end(), signals.begin() + 6);
        const bool any = BusChipPower(s, signals, kMinMv, kMaxMv, "NAND flash", damaged_);
        if (p.vcc == 0) return any;
        return any && s.Millivolts(p.vcc) >= kMinMv && s.Millivolts(p.vss) == 0;
    }

    // Column from the first two cycles (when given), row from the others.
    void TakeAddress(bool withColumn) {
        std::size_t i = 0;
        if (withColumn) {
            column_ = addr_.size() > 0 ? addr_[0] : 0;
            if (addr_.size() > 1) column_ |= static_cast<std::size_t>(addr_[1]) << 8;
            i = 2;
        }
        std::uint32_t r = 0;
        for (int k = 0; k < row_.rowCycles && i < addr_.size(); ++k, ++i)
            r |= static_cast<std::uint32_t>(addr_[i]) << (8 * k);
        rowAddr_ = r % std::max<std::uint32_t>(Rows(), 1);
    }

    void LoadPage(std::uint32_t r) {
        rowAddr_ = r;
        column_ = 0;
        if (auto it = pages_.find(r); it != pages_.end())
            page_ = it->second;
        else
            std::fill(page_.begin(), page_.end(), 0xFF);
        const int block = static_cast<int>(r / static_cast<std::uint32_t>(row_.pages));
        if (FactoryBad(block) && r % static_cast<std::uint32_t>(row_.pages) < 2)
            page_[static_cast<std::size_t>(row_.page)] = 0x00;
    }

    void Program(SocketPins& s) {
        if (!wpHigh_) {
            status_ = kStatusReady;  // write-protected: nothing happens
            return;
        }
        busyUntil_ = s.NowUs() + kProgramUs;
        const int block = static_cast<int>(rowAddr_ / static_cast<std::uint32_t>(row_.pages));
        if (FactoryBad(block)) {
            status_ = kStatusReady | kStatusWp | kStatusFail;
            s.Damage("NAND flash: program of factory-bad block " + std::to_string(block));
            return;
        }
        const bool blank = std::all_of(load_.begin(), load_.end(), [](std::uint8_t v) { return v == 0xFF; });
        if (blank) return;
        auto [it, fresh] = pages_.try_emplace(rowAddr_);
        if (fresh) it->second.assign(PageBytes(), 0xFF);
        for (std::size_t i = 0; i < PageBytes(); ++i) it->second[i] &= load_[i];
        // A stuck bit (array byte address, spare areas counted) stays 1.
        const Faults& f = s.SocketFaults();
        const std::uint64_t base = static_cast<std::uint64_t>(rowAddr_) * PageBytes();
        if (f.stuckBitMask && f.stuckBitAddr >= base && f.stuckBitAddr < base + PageBytes())
            it->second[f.stuckBitAddr - base] |= f.stuckBitMask;
        status_ = kStatusReady | kStatusWp;
    }

    void Erase(SocketPins& s) {
        TakeAddress(false);
        if (!wpHigh_) {
            status_ = kStatusReady;
            return;
        }
        busyUntil_ = s.NowUs() + kEraseUs;
        const auto pages = static_cast<std::uint32_t>(row_.pages);
        const int block = static_cast<int>(rowAddr_ / pages);
        if (FactoryBad(block)) {
            status_ = kStatusReady | kStatusWp | kStatusFail;
            s.Damage("NAND flash: erase of factory-bad block " + std::to_string(block));
            return;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(block) * pages;
        pages_.erase(pages_.lower_bound(first), pages_.lower_bound(first + pages));
        status_ = kStatusReady | kStatusWp;
    }

    NandChipRow row_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages_;
    std::vector<std::uint8_t> page_, load_, none_;
    std::vector<std::uint8_t> addr_;
    std::uint32_t rowAddr_ = 0;
    std::size_t column_ = 0;
    Mode mode_ = Mode::Idle;
    std::uint8_t status_ = kStatusReady | kStatusWp;
    std::uint64_t busyUntil_ = 0;
    std::array<bool, 2> powered_{};
    bool damaged_ = false;
    bool wpHigh_ = false;
    int idAddr_ = -1;
};

// Three factory-bad blocks: two inside the first blocks of the array and one
// inside the reservoir at the end (1024-block parts from block 921 on).
const NandChipRow k1G = {2048, 64, 64, 1024, 2, {0xC2, 0xF1, 0x80, 0x95}, {3, 5, 930}};
const NandChipRow k2G = {2048, 64, 64, 2048, 3, {0xC2, 0xDA, 0x90, 0x95}, {3, 5, 1900}};
const NandChipRow k4G = {2048, 64, 64, 4096, 3, {0xC2, 0xDC, 0x90, 0x95}, {3, 5, 3800}};

const ChipModelRegistrar kR1("MX30LF1G", [] { return std::make_unique<ParallelNand>(k1G); });
const ChipModelRegistrar kR2("MX30LF2G", [] { return std::make_unique<ParallelNand>(k2G); });
const ChipModelRegistrar kR4("MX30LF4G", [] { return std::make_unique<ParallelNand>(k4G); });

// 1 and 2 Gbit x8 parts of other makers on the same large-page layout.
const NandChipRow kK9F1G = {2048, 64, 64, 1024, 2, {0xEC, 0xF1, 0x00, 0x95}, {3, 5, 930}};
const NandChipRow kK9F2G = {2048, 64, 64, 2048, 3, {0xEC, 0xDA, 0x10, 0x95}, {3, 5, 1900}};
const NandChipRow kS34ML01G = {2048, 64, 64, 1024, 2, {0x01, 0xF1, 0x00, 0x1D}, {3, 5, 930}};
// Rows without factory-bad blocks, for the family that has no bad-block handling.
const NandChipRow kW29N01 = {2048, 64, 64, 1024, 2, {0xEF, 0xF1, 0x00, 0x95}, {}};
const ChipModelRegistrar kRK9F1G("K9F1G08U0D", [] { return std::make_unique<ParallelNand>(kK9F1G); });
const ChipModelRegistrar kRK9F2G("K9F2G08U0C", [] { return std::make_unique<ParallelNand>(kK9F2G); });
const ChipModelRegistrar kRS34ML01G("S34ML01G", [] { return std::make_unique<ParallelNand>(kS34ML01G); });
const NandChipRow kW29N02 = {2048, 64, 64, 2048, 3, {0xEF, 0xDA, 0x90, 0x95}, {}};
const ChipModelRegistrar kRW29N01("W29N01HV", [] { return std::make_unique<ParallelNand>(kW29N01); });
// 4 Gbit with a factory-bad block among the first two, and an 8 Gbit part
// with 4 KB pages.
const NandChipRow kK9F4G = {2048, 64, 64, 4096, 3, {0xEC, 0xDC, 0x10, 0x95}, {1, 5, 3800}};
const NandChipRow kK9F8G = {4096, 128, 64, 4096, 3, {0xEC, 0xD3, 0x51, 0x95}, {3, 5, 3800}};
const ChipModelRegistrar kRK9F4G("K9F4G08U0D", [] { return std::make_unique<ParallelNand>(kK9F4G); });
const ChipModelRegistrar kRK9F8G("K9F8G08U0M", [] { return std::make_unique<ParallelNand>(kK9F8G); });
const ChipModelRegistrar kRW29N02("W29N02GV", [] { return std::make_unique<ParallelNand>(kW29N02); });

}  // namespace
}  // namespace fennick::sim
