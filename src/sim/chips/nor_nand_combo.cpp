// NOR and NAND combination parts: one package with one or two word-wide
// JEDEC NOR dies and a small-page NAND die, each die the model of its own
// part. The package's balls are led to socket pins by the wiring of the
// NAND latch logic (see sim/logic/nand_select_latch_bus.h, our own choice): the
// NOR dies share the address, data, OE# and WE# lines and have a CE# each;
// the NAND answers the logic's cycles on its own CE#. Each die sees the
// socket through a view that maps its own package pins onto the socket
// pins it is bonded to; a die pin bonded to nothing floats, and the NOR
// dies' WP#/ACC and the NAND's WP# are tied to VCC inside the package.
//
// The image holds the NOR arrays one after the other, then the NAND's own
// image.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/logic/nand_select_latch_bus.h"
#include "sim/nand_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr int kNone = 0, kTiedHigh = -1;
constexpr int kVccPin = 37;

// A die's look at the socket through its bonding.
class DieView : public SocketPins {
public:
    DieView() {
        map_.fill(kNone);
        drive_.fill(-1);
    }
    void Bond(int diePin, int socketPin) { map_[static_cast<std::size_t>(diePin)] = socketPin; }
    void Attach(SocketPins& s) { s_ = &s; }

    int Millivolts(int pin) const override {
        const int m = map_[static_cast<std::size_t>(pin)];
        if (m == kTiedHigh) return s_->Millivolts(kVccPin);
        return m > 0 ? s_->Millivolts(m) : -1;
    }
    int DrivenLevel(int pin) const override {
        const int m = map_[static_cast<std::size_t>(pin)];
        if (m == kTiedHigh) return s_->Millivolts(kVccPin) > 0 ? 1 : -1;
        return m > 0 ? s_->DrivenLevel(m) : -1;
    }
    // What the die drives is collected; the package merges its dies.
    void Drive(int pin, int level) override {
        const int m = map_[static_cast<std::size_t>(pin)];
        if (m > 0) drive_[static_cast<std::size_t>(m)] = level;
    }
    std::uint64_t NowUs() const override { return s_->NowUs(); }
    void Damage(const std::string& what) override { s_->Damage(what); }
    const Faults& SocketFaults() const override { return s_->SocketFaults(); }
    int Driven(int socketPin) const { return drive_[static_cast<std::size_t>(socketPin)]; }

private:
    SocketPins* s_ = nullptr;
    std::array<int, 49> map_{};
    std::array<int, 49> drive_{};
};

// The NOR die in the word-wide 48-pin TSOP positions; die 1 has its CE# on
// the second chip-select ball.
void BondNor(DieView& v, int ce) {
    for (int p = 1; p <= 48; ++p) v.Bond(p, p);
    v.Bond(26, ce);
    v.Bond(14, kTiedHigh);  // WP#/ACC
    v.Bond(15, kNone);      // RY/BY# is not led out
}

// The NAND die's own 48-pin TSOP pins onto the package's balls.
void BondNand(DieView& v, const NandWiring& own) {
    const NandWiring& ball = kComboNandWiring;
    v.Bond(own.ce, ball.ce);
    v.Bond(own.re, ball.re);
    v.Bond(own.we, ball.we);
    v.Bond(own.ale, ball.ale);
    v.Bond(own.cle, ball.cle);
    for (std::size_t i = 0; i < own.io.size(); ++i) v.Bond(own.io[i], ball.io[i]);
    v.Bond(19, kTiedHigh);  // WP#
    v.Bond(37, kVccPin);
    v.Bond(36, 27);  // VSS onto the package ground
}

constexpr char kTag[8] = {'F', 'N', 'K', 'C', 'O', 'M', 'B', '1'};

class NorNandCombo : public ChipModel, public NandBusChip {
public:
    NandBusChip* NandBus() override { return this; }
    NorNandCombo(std::vector<std::unique_ptr<ChipModel>> nor, std::unique_ptr<ChipModel> nand, bool wideNand)
        : nor_(std::move(nor)), nandModel_(std::move(nand)), own_(wideNand ? kLatchNandTsop48x16 : kLatchNandTsop48) {
        nand_ = dynamic_cast<NandBusChip*>(nandModel_.get());
        views_.resize(nor_.size());
        for (std::size_t i = 0; i < nor_.size(); ++i) BondNor(views_[i], i == 0 ? 26 : kComboNor1Ce);
        BondNand(nandView_, own_);
    }

    // The dies, for tests that look inside the package.
    ChipModel& Nor(int die) { return *nor_[static_cast<std::size_t>(die)]; }
    ChipModel& Nand() { return *nandModel_; }

    void PinsChanged(SocketPins& s) override {
        for (std::size_t i = 0; i < nor_.size(); ++i) {
            views_[i].Attach(s);
            nor_[i]->PinsChanged(views_[i]);
        }
        nandView_.Attach(s);
        nandModel_->PinsChanged(nandView_);
        // A line carries the level of whichever die drives it.
        for (int p = 1; p <= 48; ++p) {
            int level = -1;
            for (const DieView& v : views_)
                if (v.Driven(p) >= 0) level = v.Driven(p);
            if (level != out_[static_cast<std::size_t>(p)]) {
                out_[static_cast<std::size_t>(p)] = level;
                s.Drive(p, level);
            }
        }
    }
    std::vector<std::uint8_t>& Array() override { return none_; }
    ProbePins Probe() const override { return {48, {27, 46}, {37}}; }
    bool OwnImage() const override { return true; }

    std::vector<std::uint8_t> SaveImage() const override {
        std::vector<std::uint8_t> out(kTag, kTag + sizeof kTag);
        for (const auto& die : nor_) {
            const auto& a = die->Array();
            out.insert(out.end(), a.begin(), a.end());
        }
        const auto nand = nandModel_->OwnImage() ? nandModel_->SaveImage() : nandModel_->Array();
        out.insert(out.end(), nand.begin(), nand.end());
        return out;
    }
    void LoadImage(const std::vector<std::uint8_t>& image) override {
        if (image.size() < sizeof kTag || std::memcmp(image.data(), kTag, sizeof kTag) != 0) return;
        std::size_t at = sizeof kTag;
        for (const auto& die : nor_) {
            auto& a = die->Array();
            if (at + a.size() > image.size()) return;
            std::copy(image.begin() + static_cast<std::ptrdiff_t>(at),
                      image.begin() + static_cast<std::ptrdiff_t>(at + a.size()), a.begin());
            at += a.size();
        }
        std::vector<std::uint8_t> rest(image.begin() + static_cast<std::ptrdiff_t>(at), image.end());
        if (nandModel_->OwnImage())
            nandModel_->LoadImage(rest);
        else if (rest.size() == nandModel_->Array().size())
            nandModel_->Array() = rest;
    }

    bool Reached(SocketPins& s, const NandWiring& w) override {
        const NandWiring& ball = kComboNandWiring;
        if (!nand_ || w.ce != ball.ce || w.re != ball.re || w.we != ball.we || w.ale != ball.ale || w.cle != ball.cle ||
            w.io != ball.io)
            return false;
        nandView_.Attach(s);
        return nand_->Reached(nandView_, own_);
    }
    void CommandCycle(SocketPins& s, std::uint8_t c) override { nand_->CommandCycle(Attached(s), c); }
    void AddressCycle(SocketPins& s, std::uint8_t c) override { nand_->AddressCycle(Attached(s), c); }
    void DataIn(SocketPins& s, std::uint16_t u) override { nand_->DataIn(Attached(s), u); }
    std::uint16_t DataOut(SocketPins& s) override { return nand_->DataOut(Attached(s)); }
    void NextRow(SocketPins& s) override { nand_->NextRow(Attached(s)); }
    std::uint64_t BusyUntilUs() const override { return nand_->BusyUntilUs(); }
    int PageSpareBytes() const override { return nand_->PageSpareBytes(); }

private:
    SocketPins& Attached(SocketPins& s) {
        nandView_.Attach(s);
        return nandView_;
    }

    std::vector<std::unique_ptr<ChipModel>> nor_;
    std::unique_ptr<ChipModel> nandModel_;
    NandBusChip* nand_ = nullptr;
    NandWiring own_;  // the NAND die's own pins
    std::vector<DieView> views_;
    DieView nandView_;
    std::array<int, 49> out_ = [] {
        std::array<int, 49> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<std::uint8_t> none_;
};

// A package: its name, its NOR dies' part and count, its NAND die's part.
struct ComboRow {
    const char* name;
    const char* norPart;
    int norDies;
    const char* nandPart;
    bool wideNand;
};

std::unique_ptr<ChipModel> MakeCombo(const ComboRow& r) {
    std::vector<std::unique_ptr<ChipModel>> nor;
    for (int i = 0; i < r.norDies; ++i) {
        auto die = MakeChipModel(r.norPart);
        if (!die) return nullptr;
        nor.push_back(std::move(die));
    }
    auto nand = MakeChipModel(r.nandPart);
    if (!nand || !dynamic_cast<NandBusChip*>(nand.get())) return nullptr;
    return std::make_unique<NorNandCombo>(std::move(nor), std::move(nand), r.wideNand);
}

// The bottom-boot 64 Mbit NOR die with a 128 Mbit NAND die, 8 or 16 bits
// wide; the 16-bit one also with two NOR dies.
const ComboRow kCombos[] = {
    {"NOR64-NAND128X8", "MX29LV640B", 1, "K9F2808U0C", false},
    {"NOR64-NAND128X16", "MX29LV640B", 1, "K9F2816U0C", true},
    {"NOR128-NAND128X16", "MX29LV640B", 2, "K9F2816U0C", true},
};

const bool kRegistered = [] {
    for (const ComboRow& r : kCombos) RegisterChipModel(r.name, [&r] { return MakeCombo(r); });
    return true;
}();

}  // namespace
}  // namespace fennick::sim
