#include "options/panels/y3_nand_container.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <array>
#include <sstream>

#include "core/frontend.h"
#include "core/sv_fields.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

// Room the scan needs behind the limit and the reservoir start.
constexpr int kBlockMargin = 10;

QLineEdit* DecimalEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(6);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    return e;
}

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items, int index) {
    auto* c = new QComboBox(parent);
    for (const char* i : items) c->addItem(i);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
    return c;
}

class NandY3Container : public OptionContainer {
public:
    explicit NandY3Container(std::function<NandGeometryView()> geometry) : geometry_(std::move(geometry)) {
        box_ = new QGroupBox("NAND");
        auto* f = new QFormLayout(box_);
        algorithm_ =
            Combo(box_, {"Bad block skip", "Use reservoir block", "Physical address read"}, svNandAlgorithm.Get());
        spare_ = Combo(box_, {"Not use", "User data"}, svNandSpareUsage.Get());
        page_ = Combo(box_, {"First page", "First & second page"}, svNandBadBlockPage.Get());
        reservoir_ = DecimalEdit(box_);
        maxBad_ = DecimalEdit(box_);
        start_ = DecimalEdit(box_);
        end_ = DecimalEdit(box_);
        marks_ = new QLineEdit(box_);
        reservoir_->setText(QString::number(svNandReservoirStart.Get()));
        maxBad_->setText(QString::number(svNandMaxBadBlock.Get()));
        start_->setText(QString::number(svNandBlockStart.Get()));
        end_->setText(QString::number(svNandBlockEnd.Get()));
        std::string cols;
        for (std::uint32_t i = 0; i < svNandMarkOffset.count && svNandMarkOffset[i].Get() >= 0; ++i)
            cols += (i ? ", " : "") + std::to_string(svNandMarkOffset[i].Get());
        marks_->setText(QString::fromStdString(cols));
        const int last = geometry_().blocks - 1;
        f->addRow("Algorithm", algorithm_);
        f->addRow("Spare area", spare_);
        f->addRow("Bad block identifying page (default First page)", page_);
        f->addRow("Reservoir block start No. ", reservoir_);
        f->addRow("Max bad block count ", maxBad_);
        f->addRow("Start block No.(default 0) ", start_);
        f->addRow(QString("End block No.(default %1) ").arg(last), end_);
        f->addRow("Bad block mark offset ", marks_);
    }
    ~NandY3Container() override {
        if (box_ && !box_->parent()) delete box_;
    }

    QGroupBox* GbOption() override { return box_; }

    void Ok(std::uint8_t& valid) override {
        const NandGeometryView g = geometry_();
        auto num = [](QLineEdit* e) { return e->text().isEmpty() ? -1 : e->text().toInt(); };
        const int reservoir = num(reservoir_), maxBad = num(maxBad_), start = num(start_), end = num(end_);
        std::array<int, 5> cols{};
        bool good = reservoir >= 0 && reservoir <= g.blocks - kBlockMargin && maxBad >= 0 &&
                    maxBad <= g.blocks - kBlockMargin && start >= 0 && start < g.blocks && end >= start &&
                    end < g.blocks && ParseNandMarkColumns(marks_->text().toStdString(), cols);
        for (int c : cols)
            if (c >= g.pageSpare) good = false;
        if (!good) {
            Ui().ShowMessage("Wrong value", "Option", BoxIcon::Warning);
            valid = 0;
            return;
        }
        svNandAlgorithm.Set(static_cast<std::uint8_t>(algorithm_->currentIndex()));
        svNandSpareUsage.Set(static_cast<std::uint8_t>(spare_->currentIndex()));
        svNandBadBlockPage.Set(static_cast<std::uint8_t>(page_->currentIndex()));
        svNandReservoirStart.Set(reservoir);
        svNandMaxBadBlock.Set(maxBad);
        svNandBlockStart.Set(start);
        svNandBlockEnd.Set(end);
        for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(cols[i]);
    }

private:
    std::function<NandGeometryView()> geometry_;
    QGroupBox* box_;
    QComboBox *algorithm_, *spare_, *page_;
    QLineEdit *reservoir_, *maxBad_, *start_, *end_, *marks_;
};

}  // namespace

bool ParseNandMarkColumns(const std::string& text, std::array<int, 5>& columns) {
    columns.fill(-1);
    if (text.find_first_not_of(' ') == std::string::npos) return true;
    std::stringstream in(text);
    std::string item;
    std::size_t n = 0;
    while (std::getline(in, item, ',')) {
        const auto first = item.find_first_not_of(' ');
        if (first == std::string::npos) return false;
        const auto last = item.find_last_not_of(' ');
        const std::string digits = item.substr(first, last - first + 1);
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (n == columns.size()) return false;
        columns[n++] = std::stoi(digits);
    }
    return n > 0;
}

std::unique_ptr<OptionContainer> MakeNandY3Container(std::function<NandGeometryView()> geometry) {
    return std::make_unique<NandY3Container>(std::move(geometry));
}

void RegisterNandY3Family(int algo, std::function<void(int action)> init, std::function<NandGeometryView()> geometry) {
    RegisterY3Family(algo, Y3Family{Store{}, std::move(init), [geometry] { return MakeNandY3Container(geometry); }});
}

}  // namespace fennick
