#include "options/panels/block_protect_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::vector<std::string> kWf0 = {"[0.00] None", "[0.01] 1/4 Top",    "[0.10] 1/2 Top",    "[0.11] ALL",
                                       "[1.00] None", "[1.01] 1/4 Bottom", "[1.10] 1/2 Bottom", "[1.11] ALL"};
const std::vector<std::string> kWf1 = {"[0000] None", "[0001] 1/8 Top",    "[0010] 1/4 Top",    "[0011] 1/2 Top",
                                       "[0100] ALL",  "[0101] ALL",        "[0110] ALL",        "[0111] ALL",
                                       "[1000] None", "[1001] 1/8 Bottom", "[1010] 1/4 Bottom", "[1011] 1/2 Bottom",
                                       "[1100] ALL",  "[1101] ALL",        "[1110] ALL",        "[1111] ALL"};
const std::vector<std::string> kWf2 = {"[0000] None", "[0001] 1/16 Top",    "[0010] 1/8 Top",    "[0011] 1/4 Top",
                                       "[0100] 1/2 Top", "[0101] ALL",      "[0110] ALL",        "[0111] ALL",
                                       "[1000] None", "[1001] 1/16 Bottom", "[1010] 1/8 Bottom", "[1011] 1/4 Bottom",
                                       "[1100] 1/2 Bottom", "[1101] ALL",   "[1110] ALL",        "[1111] ALL"};

// Choices of consecutive bits from bit 2 up.
int Shifted(std::uint8_t s, std::uint8_t bits) { return (s & bits) >> 2; }
std::uint8_t Unshifted(std::uint8_t s, std::uint8_t bits, int i) {
    return static_cast<std::uint8_t>((s & ~bits) | ((i << 2) & bits));
}

}  // namespace

std::string StatusBitsText(std::uint8_t value, std::uint8_t mask) {
    std::string s;
    for (int b = 7; b >= 0; --b) s += (mask >> b & 1) == 0 ? 'x' : (value >> b & 1) ? '1' : '0';
    return s;
}

BlockProtectList SST25WFList() {
    BlockProtectList l;
    l.lockLabel = "Block Protection Lock-Down[7] BPL";
    l.live = Store::Settings(svS25WFStatus);
    int variant = -1;
    if (DevNameHas("SST25WF020A"))
        variant = 0;
    else if (DevNameHas("SST25WF040B") || DevNameHas("SST25PF040C"))
        variant = 1;
    else if (DevNameHas("SST25WF080B"))
        variant = 2;
    if (variant < 0) {
        DbgPrintf("__%s() Wrong device selection", "TFormY3S25WFx::FormCreate");
        l.indexOf = [](std::uint8_t) { return -1; };
        l.apply = [](std::uint8_t s, int) { return s; };
        return l;
    }
    if (variant == 0) {
        l.protLabel = "Block Protection[5,3:2] TP,BP[1:0]";
        l.displayMask = 0xAC;
        l.items = kWf0;
        l.indexOf = [](std::uint8_t s) { return ((s >> 5) & 1) << 2 | ((s >> 2) & 3); };
        l.apply = [](std::uint8_t s, int i) {
            return static_cast<std::uint8_t>((s & ~0x2C) | ((i >> 2) & 1) << 5 | (i & 3) << 2);
        };
    } else {
        l.protLabel = "Block Protection[5:2] TP,BP[2:0]";
        l.displayMask = 0xBC;
        l.items = variant == 1 ? kWf1 : kWf2;
        l.indexOf = [](std::uint8_t s) { return Shifted(s, 0x3C); };
        l.apply = [](std::uint8_t s, int i) { return Unshifted(s, 0x3C, i); };
    }
    return l;
}

BlockProtectList AT25List() {
    BlockProtectList l;
    l.live = Store::Settings(svS25LCStatus);
    const int sub = SubAlgo;
    if (sub != 0) l.lockLabel = DevNameHas("AT25F512B") ? "Block Protection Locked[7] BPL" : "Write Protection Enable[7] WPEN";
    struct Row {
        const char* label;
        std::uint8_t mask;
    };
    constexpr Row kRows[] = {{"Block Protection[3:2] BP[1:0]", 0x0C}, {"Block Protection[3:2] BP[1:0]", 0x8C},
                             {"Block Protection[2] BP[0]", 0x84},     {"Block Protection[4:2] BP[2:0]", 0x9C},
                             {"Block Protection[6:5,3:2] BP[4:3,1:0]", 0xEC}, {"Block Protection[6:2] BP[4:0]", 0xFC}};
    if (sub < 0 || sub > 5) {
        l.indexOf = [](std::uint8_t) { return -1; };
        l.apply = [](std::uint8_t s, int) { return s; };
        return l;
    }
    l.protLabel = kRows[sub].label;
    l.displayMask = kRows[sub].mask;
    const std::uint8_t bits = kRows[sub].mask & 0x7F;
    if (sub <= 1) {
        if (CurDevName == "AT25F512")
            l.items = {"[00] None", "[01] None", "[10] None", "[11] ALL"};
        else
            l.items = {"[00] None", "[01] 1/4 Upper", "[10] 1/2 Upper", "[11] ALL"};
    } else if (sub == 2) {
        l.items = {"[0] None", "[1] ALL"};
    } else if (sub == 3) {
        l.items = {"[000] None", "[001] 1/8 Upper", "[010] 1/4 Upper", "[011] 1/2 Upper",
                   "[100] ALL",  "[101] ALL",       "[110] ALL",       "[111] ALL"};
    } else if (sub == 4) {
        l.items = {"[0000] None", "[0001] 1/4", "[0010] 1/2", "[0011] All", "[0100] 1/32", "[0101] 1/4",
                   "[0110] 1/2",  "[0111] All", "[1000] 1/16", "[1001] 1/4", "[1010] 1/2", "[1011] All",
                   "[1100] 1/8",  "[1101] 1/4", "[1110] 1/2", "[1111] All"};
    } else {
        const char* sizes[8] = {"None", "1/8", "1/4", "1/2", "All", "All", "All", "All"};
        const char* high[4] = {nullptr, "1/64", "1/32", "1/16"};
        for (int i = 0; i < 32; ++i) {
            std::string bitsText;
            for (int b = 4; b >= 0; --b) bitsText += (i >> b & 1) ? '1' : '0';
            const char* name = (i & 7) == 0 && i >= 8 ? high[i >> 3] : sizes[i & 7];
            l.items.push_back("[" + bitsText + "] " + name);
        }
    }
    if (sub == 4) {
        l.indexOf = [bits](std::uint8_t s) {
            const int d = s & bits;
            return (d & 0x60) >> 3 | (d & 0x0C) >> 2;
        };
        l.apply = [bits](std::uint8_t s, int i) {
            return static_cast<std::uint8_t>((s & ~bits) | ((i >> 2) & 3) << 5 | (i & 3) << 2);
        };
    } else {
        l.indexOf = [bits](std::uint8_t s) { return Shifted(s, bits); };
        l.apply = [bits](std::uint8_t s, int i) { return Unshifted(s, bits, i); };
    }
    return l;
}

BlockProtectContainer::BlockProtectContainer(BlockProtectList list) : list_(std::move(list)) {
    value_ = static_cast<std::uint8_t>(list_.live.Get());
    box_ = new QGroupBox(" Options ");
    box_->setMinimumWidth(330);
    auto* grid = new QGridLayout(box_);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(" Status Register "), 0, 0);
    text_ = new QLineEdit;
    text_->setReadOnly(true);
    text_->setEnabled(false);
    text_->setMaxLength(8);
    grid->addWidget(text_, 1, 0);
    int row = 2;
    if (!list_.lockLabel.empty()) {
        grid->addWidget(new QLabel(Q(list_.lockLabel)), row++, 0);
        lock_ = new QComboBox;
        lock_->addItems({"[0] Disable", "[1] Enable"});
        grid->addWidget(lock_, row++, 0);
        QObject::connect(lock_, &QComboBox::activated, [this](int i) {
            value_ = static_cast<std::uint8_t>((value_ & 0x7F) | (i != 0 ? 0x80 : 0));
            Show();
        });
    }
    grid->addWidget(new QLabel(Q(list_.protLabel)), row++, 0);
    choices_ = new QComboBox;
    for (const auto& item : list_.items) choices_->addItem(Q(item));
    grid->addWidget(choices_, row++, 0);
    QObject::connect(choices_, &QComboBox::activated, [this](int i) {
        value_ = list_.apply(value_, i);
        Show();
    });
    grid->setRowStretch(row, 1);
    Show();
}

void BlockProtectContainer::Show() {
    if (lock_) lock_->setCurrentIndex(value_ >> 7);
    const int i = list_.indexOf(value_);
    if (i >= 0 && i < choices_->count()) choices_->setCurrentIndex(i);
    text_->setText(Q(StatusBitsText(value_, list_.displayMask)));
}

void BlockProtectContainer::Ok(std::uint8_t&) { list_.live.Set(value_); }

}  // namespace fennick
