// Parallel NAND flash, x8 and x16, with large and small pages.
//
// Large pages: command 0x00 with column and row cycles and 0x30 loads a page
// into the page register (busy tR), data cycles read it from the column on;
// 0x80, address, data and 0x10 program a page (only clearing bits), 0x60,
// row cycles and 0xD0 erase a block, 0x90 with address 0x00 gives the
// identifier (0x20 the parameter-page signature), 0x70 the status (bit 0
// fail, bit 6 ready, bit 7 not protected), 0xFF resets.
//
// Small pages (512 + 16 bytes, 256 + 8 and the early 32 + 1): one column
// cycle and two or three row cycles, and no confirm: the read starts with the
// last address cycle. The pointer command before the address picks the area
// the column counts in: 0x00 the first half (the whole page on parts of 256
// bytes or less), 0x01 the second half of a 512-byte x8 page, 0x50 the spare
// area. 0x01 holds for one operation, 0x00 and 0x50 until changed. Data
// cycles read on past the page end into the next page (busy tR again), in
// the same area. A program starts at the pointer's column as well. Once a
// read command is latched it need not be written again for the following
// page reads: while the chip stays in the read mode (from power-up, a reset
// or a read command until a program, erase, status or identifier command),
// an address alone starts the next read in the pointer's area.
//
// An x16 part counts columns in words and moves a word a data cycle; its
// page and spare sizes below are given in bytes.
//
// While WP# is low a program or an erase is ignored (status bit 7 clear).
// Factory-bad blocks carry a mark in the spare area of their first two pages:
// 0x00 in the first spare byte (word) of large-page and x16 parts, in the
// sixth spare byte of small-page x8 parts; programming or erasing one
// destroys that mark, which the chip records as harm. A block that has worn
// out (the test's failStatusBlock) takes no program or erase and reports
// status bit 0.
//
// Only pages that were written are stored (the array image holds them), so
// a 1 GiB part costs what was programmed. A row gives the geometry, the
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

constexpr std::uint64_t kReadUs = 25, kProgramUs = 300, kEraseUs = 2000;
constexpr std::uint8_t kStatusFail = 0x01, kStatusReady = 0x40, kStatusWp = 0x80;

struct NandChipRow {
    int page, spare, pages, blocks, rowCycles;  // page and spare in bytes
    std::array<std::uint8_t, 4> id;
    std::vector<int> factoryBad;
    bool wide = false;               // x16
    int minMv = 2700, maxMv = 4100;  // operating supply, up to the absolute maximum
    bool ballGrid = false;           // the 63-ball package: it sits on its adapters only
};
constexpr int kSmallPageMax = 512;  // up to this a page has one column cycle

// Pinouts the chip can sit on: TSOP-48 in the socket, and the 63-ball package
// on the adapter of the bus-engine family's pin map and on the adapter of
// the socket-scheme family (its balls routed as the logic's scheme 1 has them).
struct Pinout {
    NandWiring w;
    int wp, vcc, vss;
};
const Pinout kPinouts[] = {
    {{9, 8, 18, 17, 16, {29, 30, 31, 32, 41, 42, 43, 44}}, 19, 37, 36},
    {{31, 25, 10, 14, 44, {32, 33, 34, 37, 39, 43, 42, 47}}, 11, 38, 27},
    {{5, 9, 6, 3, 10, {26, 27, 28, 29, 30, 31, 32, 33}}, 2, 37, 36},
};
// x16 parts in TSOP-48: the same control pins, IO0..IO7 on the even pins
// from 26 and IO8..IO15 beside them on the odd ones.
const Pinout kPinouts16[] = {
    {{9, 8, 18, 17, 16, {26, 28, 30, 32, 40, 42, 44, 46}, 0, {27, 29, 31, 33, 41, 43, 45, 47}}, 19, 37, 36},
};

constexpr char kImageTag[8] = {'F', 'N', 'K', 'N', 'A', 'N', 'D', '1'};

enum class Mode { Idle, ReadAddr, ReadData, ProgAddr, ProgData, EraseAddr, Id, Status };

class ParallelNand : public ChipModel, public NandBusChip {
public:
    NandBusChip* NandBus() override { return this; }
    explicit ParallelNand(NandChipRow row) : row_(std::move(row)) {
        if (row_.wide) pinouts_ = kPinouts16;
        if (row_.ballGrid) pinouts_ = std::span<const Pinout>(kPinouts).subspan(1);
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
        const PinMillivolts48 mv = ReadPinMillivolts(s);
        for (std::size_t i = 0; i < pinouts_.size(); ++i) {
            powered_[i] = Powered(s, mv, pinouts_[i]);
            any = any || powered_[i];
        }
        if (!any) {
            mode_ = Mode::Idle;
            readMode_ = true;  // a power-up starts in the read mode at the first area
            pointer_ = Area::First;
        }
    }

    bool Reached(SocketPins& s, const NandWiring& w) override {
        for (std::size_t i = 0; i < pinouts_.size(); ++i) {
            const NandWiring& p = pinouts_[i].w;
            if (p.ce != w.ce || p.re != w.re || p.we != w.we || p.ale != w.ale || p.cle != w.cle || p.io != w.io)
                continue;
            // A 16-bit part needs its upper data lines led as well.
            if (row_.wide && p.ioHigh != w.ioHigh) continue;
            const int open = s.SocketFaults().openPin;
            if (open == w.ce || open == w.we || open == w.re) return false;
            wpHigh_ = ((w.heldHigh >> pinouts_[i].wp) & 1) != 0 && open != pinouts_[i].wp;
            return powered_[i];
        }
        return false;
    }

    void CommandCycle(SocketPins& s, std::uint8_t c) override {
        faults_ = &s.SocketFaults();
        // The read mode lasts from a read command or a reset until another
        // operation's command.
        if (c == 0x80 || c == 0x60 || c == 0x70 || c == 0x90) readMode_ = false;
        if (c == 0x00 || c == 0x01 || c == 0x50 || c == 0xFF) readMode_ = true;
        switch (c) {
            case 0x00:
                pointer_ = Area::First;
                mode_ = Mode::ReadAddr;
                addr_.clear();
                break;
            case 0x01:
            case 0x50:
                if (!Small() || (c == 0x01 && (row_.wide || row_.page != kSmallPageMax))) {
                    mode_ = Mode::Idle;
                    break;
                }
                pointer_ = c == 0x01 ? Area::Second : Area::Spare;
                mode_ = Mode::ReadAddr;
                addr_.clear();
                break;
            case 0x30:
                if (mode_ == Mode::ReadAddr && !Small()) {
                    StartRead(s);
                } else {
                    mode_ = Mode::Idle;
                }
                break;
            case 0x80:
                mode_ = Mode::ProgAddr;
                addr_.clear();
                std::fill(load_.begin(), load_.end(), 0xFF);
                break;
            case 0x10:
                if (mode_ == Mode::ProgAddr || mode_ == Mode::ProgData) Program(s);
                if (pointer_ == Area::Second) pointer_ = Area::First;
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
                pointer_ = Area::First;
                mode_ = Mode::Idle;
                status_ = kStatusReady | kStatusWp;
                busyUntil_ = s.NowUs() + 5;
                break;
            default:
                mode_ = Mode::Idle;
                break;
        }
    }

    void AddressCycle(SocketPins& s, std::uint8_t cycle) override {
        if (mode_ == Mode::Id) {
            idAddr_ = cycle;  // 0x00 the identifier, 0x20 the parameter-page signature
            column_ = 0;
            return;
        }
        if (Small() && readMode_ && (mode_ == Mode::Idle || mode_ == Mode::ReadData)) {
            if (pointer_ == Area::Second) pointer_ = Area::First;  // 0x01 held for one read only
            mode_ = Mode::ReadAddr;
            addr_.clear();
        }
        addr_.push_back(cycle);
        const auto full = static_cast<std::size_t>((Small() ? 1 : 2) + row_.rowCycles);
        if (mode_ == Mode::ProgAddr && addr_.size() == full) {
            TakeAddress(true);
            mode_ = Mode::ProgData;
        } else if (mode_ == Mode::ReadAddr && Small() && addr_.size() == full) {
            // A small page has no confirm: the last address cycle starts tR.
            StartRead(s);
        }
    }

    // The page of the address into the page register (busy tR), data from its column.
    void StartRead(SocketPins& s) {
        TakeAddress(true);
        const std::size_t column = column_;
        LoadPage(row_ip());
        column_ = column;
        busyUntil_ = s.NowUs() + kReadUs;
        mode_ = Mode::ReadData;
    }

    void DataIn(SocketPins&, std::uint16_t unit) override {
        if (mode_ != Mode::ProgData) return;
        if (column_ < Units()) {
            if (row_.wide) {
                load_[2 * column_] = static_cast<std::uint8_t>(unit);
                load_[2 * column_ + 1] = static_cast<std::uint8_t>(unit >> 8);
            } else {
                load_[column_] = static_cast<std::uint8_t>(unit);
            }
        }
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
            case Mode::ReadData: {
                if (column_ >= Units()) return 0xFF;
                const std::uint16_t v = UnitAt(column_++);
                if (column_ >= Units() && Small() && row_ip() + 1 < Rows()) {
                    // Sequential read: the last unit out loads the next page (busy
                    // tR), which reads on in the same area.
                    LoadPage(row_ip() + 1);
                    column_ = AreaStart();
                    busyUntil_ = s.NowUs() + kReadUs;
                }
                return v;
            }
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
    enum class Area { First, Second, Spare };

    std::size_t PageBytes() const { return static_cast<std::size_t>(row_.page + row_.spare); }
    std::size_t UnitBytes() const { return row_.wide ? 2 : 1; }
    std::size_t Units() const { return PageBytes() / UnitBytes(); }
    bool Small() const { return row_.page <= kSmallPageMax; }
    std::uint16_t UnitAt(std::size_t c) const {
        if (!row_.wide) return page_[c];
        return static_cast<std::uint16_t>(page_[2 * c] | (page_[2 * c + 1] << 8));
    }
    // The first column of the pointer's area (small pages).
    std::size_t AreaStart() const {
        switch (pointer_) {
            case Area::Second:
                return 256;
            case Area::Spare:
                return static_cast<std::size_t>(row_.page) / UnitBytes();
            default:
                return 0;
        }
    }
    // Bits of the first address cycle that count the column in a small page:
    // eight, or fewer on pages of less than 256 units (the rest is row).
    int SmallColumnBits() const {
        int bits = 0;
        while (bits < 8 && (std::size_t{1} << bits) < static_cast<std::size_t>(row_.page) / UnitBytes()) ++bits;
        return bits;
    }
    // Where the factory mark sits in the page with its spare.
    std::size_t MarkByte() const {
        const std::size_t spare = static_cast<std::size_t>(row_.page);
        if (!Small() || row_.wide) return spare;
        return spare + std::min<std::size_t>(5, static_cast<std::size_t>(row_.spare) - 1);
    }
    bool WornOut(int block) const { return faults_ && faults_->failStatusBlock == block; }
    std::uint32_t Rows() const { return static_cast<std::uint32_t>(row_.pages * row_.blocks); }
    std::uint32_t row_ip() const { return rowAddr_; }
    bool FactoryBad(int block) const {
        // A test's bad block counts as one more factory-bad block.
        if (faults_ && faults_->badBlock == block) return true;
        return std::find(row_.factoryBad.begin(), row_.factoryBad.end(), block) != row_.factoryBad.end();
    }

    // The supply must be on the chip's own VCC pin and ground on its VSS pin
    // (in the socket; behind the adapter any supplied pin stands for them).
    bool Powered(SocketPins& s, const PinMillivolts48& mv, const Pinout& p) {
        const NandWiring& w = p.w;
        std::array<int, 14> signals{w.ce, w.re, w.we, w.ale, w.cle, p.wp};
        std::copy(w.io.begin(), w.io.end(), signals.begin() + 6);
        const bool any = BusChipPower(s, mv, signals, row_.minMv, row_.maxMv, "NAND flash", damaged_);
        if (p.vcc == 0) return any;
        return any && mv[static_cast<std::size_t>(p.vcc)] >= row_.minMv && mv[static_cast<std::size_t>(p.vss)] == 0;
    }

    // Column from the first two cycles (one on small pages, when given), row
    // from the others.
    void TakeAddress(bool withColumn) {
        if (Small()) return TakeSmallAddress(withColumn);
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
    // Small pages: the cycles form one number whose low bits are the column
    // within the pointer's area and the rest the row; an erase gives the
    // cycles from the second on.
    void TakeSmallAddress(bool withColumn) {
        std::uint64_t n = 0;
        const std::size_t first = withColumn ? 0 : 1;
        for (std::size_t k = 0; k < addr_.size(); ++k) n |= static_cast<std::uint64_t>(addr_[k]) << (8 * (k + first));
        const int bits = SmallColumnBits();
        column_ = withColumn ? AreaStart() + static_cast<std::size_t>(n & ((1u << bits) - 1)) : 0;
        rowAddr_ = static_cast<std::uint32_t>((n >> bits) % std::max<std::uint32_t>(Rows(), 1));
    }

    void LoadPage(std::uint32_t r) {
        rowAddr_ = r;
        column_ = 0;
        if (auto it = pages_.find(r); it != pages_.end())
            page_ = it->second;
        else
            std::fill(page_.begin(), page_.end(), 0xFF);
        const int block = static_cast<int>(r / static_cast<std::uint32_t>(row_.pages));
        if (FactoryBad(block) && r % static_cast<std::uint32_t>(row_.pages) < 2) {
            page_[MarkByte()] = 0x00;
            if (row_.wide) page_[MarkByte() + 1] = 0x00;
        }
        if (faults_ && faults_->stuckBitMask) {
            // The fault's address counts bytes of pages with their spare.
            const std::uint64_t base = static_cast<std::uint64_t>(r) * PageBytes();
            if (faults_->stuckBitAddr >= base && faults_->stuckBitAddr < base + PageBytes())
                page_[faults_->stuckBitAddr - base] |= faults_->stuckBitMask;
        }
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
        if (WornOut(block)) {
            status_ = kStatusReady | kStatusWp | kStatusFail;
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
        if (WornOut(block)) {
            status_ = kStatusReady | kStatusWp | kStatusFail;
            return;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(block) * pages;
        pages_.erase(pages_.lower_bound(first), pages_.lower_bound(first + pages));
        status_ = kStatusReady | kStatusWp;
    }

    NandChipRow row_;
    std::span<const Pinout> pinouts_{kPinouts};
    const Faults* faults_ = nullptr;
    Area pointer_ = Area::First;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages_;
    std::vector<std::uint8_t> page_, load_, none_;
    std::vector<std::uint8_t> addr_;
    std::uint32_t rowAddr_ = 0;
    std::size_t column_ = 0;
    Mode mode_ = Mode::Idle;
    std::uint8_t status_ = kStatusReady | kStatusWp;
    std::uint64_t busyUntil_ = 0;
    std::array<bool, std::size(kPinouts)> powered_{};
    bool damaged_ = false;
    bool wpHigh_ = false;
    bool readMode_ = true;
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
// A 1 Gbit large-page part of another maker, with a run of two bad blocks
// at the start, one in the middle and the last block.
const NandChipRow kSt1G = {2048, 64, 64, 1024, 2, {0x20, 0xF1, 0x80, 0x1D}, {1, 2, 512, 1023}};
const ChipModelRegistrar kRSt1G("NAND01GW3B", [] { return std::make_unique<ParallelNand>(kSt1G); });

// Small-page parts. Factory-bad blocks: a run of two near the start, one in
// the middle and the last block, so that each way of stepping over them is
// seen (block 0 is good on every part, as the data sheets promise).
// Geometry and identifiers of the 512-byte-page parts are the data sheets';
// the 3 V range 2.7 V to 3.6 V with 4.6 V absolute maximum.
constexpr int k3vMin = 2700, k3vMax = 4600, k5vMin = 4500, k5vMax = 6000;
NandChipRow Small(int page, int spare, int pages, int blocks, int rowCycles, std::uint8_t maker, std::uint8_t device,
                  bool wide = false, int minMv = k3vMin, int maxMv = k3vMax) {
    // The early parts of pages below 512 bytes have no spare room for a mark
    // and come without invalid blocks.
    std::vector<int> bad;
    if (page >= 512) bad = {1, 2, blocks / 2, blocks - 1};
    return {page, spare, pages, blocks, rowCycles, {maker, device, 0x00, 0x00}, bad, wide, minMv, maxMv};
}
struct SmallPart {
    const char* prefix;
    int page, spare, pages, blocks, rowCycles;
    std::uint8_t maker, device;
    bool wide;
    int minMv, maxMv;
};
const SmallPart kSmallParts[] = {
    {"K9F5608", 512, 16, 32, 2048, 2, 0xEC, 0x75, false, k3vMin, k3vMax},  // 32 MB x8
    {"K9F5616", 512, 16, 32, 2048, 2, 0xEC, 0x55, true, k3vMin, k3vMax},   // 32 MB x16 (256 + 8 words)
    {"K9F1208", 512, 16, 32, 4096, 3, 0xEC, 0x76, false, k3vMin, k3vMax},  // 64 MB x8, four address cycles
    {"K9K1G08", 512, 16, 32, 8192, 3, 0xEC, 0x79, false, k3vMin, k3vMax},  // 128 MB x8, four address cycles
    {"K9F1216", 512, 16, 32, 4096, 3, 0xEC, 0x56, true, k3vMin, k3vMax},   // 64 MB x16, four address cycles
    {"K9F2808", 512, 16, 32, 1024, 2, 0xEC, 0x73, false, k3vMin, k3vMax},  // 16 MB x8
    {"K9F6408", 512, 16, 16, 1024, 2, 0xEC, 0xE6, false, k3vMin, k3vMax},  // 8 MB x8
    {"NAND128W3A", 512, 16, 32, 1024, 2, 0x20, 0x73, false, k3vMin, k3vMax},
    {"NAND256W3A", 512, 16, 32, 2048, 2, 0x20, 0x75, false, k3vMin, k3vMax},
    {"NAND256W4A", 512, 16, 32, 2048, 2, 0x20, 0x55, true, k3vMin, k3vMax},  // 32 MB x16 (256 + 8 words)
    {"NAND512W3A", 512, 16, 32, 4096, 3, 0x20, 0x76, false, k3vMin, k3vMax},
    {"NAND01GW3A", 512, 16, 32, 8192, 3, 0x20, 0x79, false, k3vMin, k3vMax},  // 128 MB x8
    // Unconfirmed: identifier and supply of the 4 MB part, and the whole row
    // of the early 256 + 8 and 32 + 1 byte-page parts, are not checked
    // against a data sheet.
    {"K9F3208", 512, 16, 16, 512, 2, 0xEC, 0xE3, false, k3vMin, k3vMax},
    {"K9F1608", 256, 8, 16, 512, 2, 0xEC, 0xEA, false, k3vMin, k3vMax},
    {"KM29N16000", 256, 8, 16, 512, 2, 0xEC, 0x64, false, k5vMin, k5vMax},
    {"KM29N040", 32, 1, 128, 128, 2, 0xEC, 0xA4, false, k5vMin, k5vMax},
    // Unconfirmed: the 16 MB x16 part (geometry by its x8 sibling,
    // identifier not checked).
    {"K9F2816", 512, 16, 32, 1024, 2, 0xEC, 0x53, true, k3vMin, k3vMax},
};
struct SmallRegistrars {
    SmallRegistrars() {
        for (const SmallPart& p : kSmallParts)
            RegisterChipModel(p.prefix, [p] {
                return std::make_unique<ParallelNand>(Small(p.page, p.spare, p.pages, p.blocks, p.rowCycles, p.maker,
                                                            p.device, p.wide, p.minMv, p.maxMv));
            });
    }
} const kSmallRegistrars;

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
// A 16 Gbit MLC part of 8 KB pages with 436 spare bytes, 128 pages a block
// and 2076 blocks. Unconfirmed: the third and fourth identifier bytes.
const NandChipRow kK9GAG = {8192, 436, 128, 2076, 3, {0xEC, 0xD5, 0x84, 0x72}, {3, 5, 2000}};
const ChipModelRegistrar kRK9GAG("K9GAG08U0E", [] { return std::make_unique<ParallelNand>(kK9GAG); });
// The whole-part family's other variants: a 512 Mbit x8 part of 512 blocks,
// and 16-bit parts of 1024-word pages with 32 spare words (1 and 2 Gbit).
// Unconfirmed: the third and fourth identifier bytes. No factory-bad blocks,
// as the family does not handle them.
const NandChipRow kMX30LF1208 = {2048, 64, 64, 512, 2, {0xC2, 0xF0, 0x80, 0x1D}, {}};
const NandChipRow kK9F1G16 = {2048, 64, 64, 1024, 2, {0xEC, 0xC1, 0x80, 0x55}, {}, true};
const NandChipRow kMT29F2G16 = {2048, 64, 64, 2048, 3, {0x2C, 0xCA, 0x90, 0xD5}, {}, true};
const ChipModelRegistrar kRMX30LF1208("MX30LF1208", [] { return std::make_unique<ParallelNand>(kMX30LF1208); });
const ChipModelRegistrar kRK9F1G16("K9F1G16U0", [] { return std::make_unique<ParallelNand>(kK9F1G16); });
const ChipModelRegistrar kRMT29F2G16("MT29F2G16AB", [] { return std::make_unique<ParallelNand>(kMT29F2G16); });
// The generic 512-block 16-bit test part (no identifier).
const NandChipRow kGeneric512x16 = {2048, 64, 64, 512, 2, {0x00, 0x00, 0x00, 0x00}, {}, true};
const ChipModelRegistrar kRGeneric512x16("NAND512X16-2K",
                                         [] { return std::make_unique<ParallelNand>(kGeneric512x16); });
// 4 Gbit parts in the 63-ball package, with factory-bad blocks among the
// first two blocks and near the end.
const NandChipRow kMT29F4G08 = {2048, 64, 64, 4096, 3, {0x2C, 0xDC, 0x90, 0x95}, {1, 5, 3800}, false, 2700, 4100, true};
const NandChipRow kS34ML04G1 = {2048, 64, 64, 4096, 3, {0x01, 0xDC, 0x90, 0x95}, {1, 7, 4000}, false, 2700, 4100, true};
const ChipModelRegistrar kRMT29F4G08("MT29F4G08ABADAH4", [] { return std::make_unique<ParallelNand>(kMT29F4G08); });
const ChipModelRegistrar kRS34ML04G1("S34ML04G100BHI", [] { return std::make_unique<ParallelNand>(kS34ML04G1); });

}  // namespace
}  // namespace fennick::sim
