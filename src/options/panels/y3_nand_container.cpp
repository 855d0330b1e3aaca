#include "options/panels/y3_nand_container.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <array>
#include <sstream>

#include "core/frontend.h"
#include "core/log.h"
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

// Enter in an edit checks the values instead of closing the dialog.
class EnterChecks : public QObject {
public:
    EnterChecks(std::function<void()> check, QObject* parent) : QObject(parent), check_(std::move(check)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                check_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> check_;
};

class NandY3Container : public OptionContainer {
public:
    explicit NandY3Container(std::function<NandGeometryView()> geometry) : geometry_(std::move(geometry)) {
        box_ = new QGroupBox(" Options ");
        box_->setObjectName("GbOption");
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
        marks_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9,]*"), marks_));
        reservoir_->setText(QString::number(svNandReservoirStart.Get()));
        maxBad_->setText(QString::number(svNandMaxBadBlock.Get()));
        start_->setText(QString::number(svNandBlockStart.Get()));
        end_->setText(QString::number(svNandBlockEnd.Get()));
        // At most the five stored offsets, up to the first -1.
        std::string cols;
        for (std::uint32_t i = 0; i < svNandMarkOffset.count && svNandMarkOffset[i].Get() >= 0; ++i)
            cols += std::to_string(svNandMarkOffset[i].Get()) + ",";
        if (!cols.empty()) cols.pop_back();
        marks_->setText(QString::fromStdString(cols));
        algorithm_->setObjectName("ComboBoxAlgorithm");
        spare_->setObjectName("ComboBoxSpareUsage");
        page_->setObjectName("ComboBoxBadBlockPage");
        reservoir_->setObjectName("LabeledEditReservoirBlockStartNo");
        maxBad_->setObjectName("LabeledEditMaxBadBlockCount");
        start_->setObjectName("LabeledEditDeviceStart");
        end_->setObjectName("LabeledEditDeviceEnd");
        marks_->setObjectName("LabeledEditBBMPageOffset");
        const NandGeometryView g = geometry_();
        f->addRow("Algorithm", algorithm_);
        f->addRow("Spare area", spare_);
        f->addRow("Bad block identifying page (default First page)", page_);
        f->addRow("Reservoir block start No. ", reservoir_);
        f->addRow("Max bad block count ", maxBad_);
        f->addRow("Start block No.(default 0) ", start_);
        f->addRow("End block No.(default 1023) ", end_);
        f->addRow(QString("Bad block identifying page offset (0-%1) ").arg(g.pageSpare - 1), marks_);
        QObject::connect(algorithm_, &QComboBox::currentIndexChanged, box_, [this] { AlgorithmChanged(); });
        AlgorithmChanged();
        auto* enter = new EnterChecks([this] { Validate(); }, box_);
        for (QLineEdit* e : {reservoir_, maxBad_, start_, end_, marks_}) e->installEventFilter(enter);
    }
    ~NandY3Container() override {
        if (box_ && !box_->parent()) delete box_;
    }

    QGroupBox* GbOption() override { return box_; }

    void Ok(std::uint8_t& valid) override {
        std::array<int, 5> cols{};
        if (Validate(&cols) != 1) {
            valid = 0;
            return;
        }
        valid = 1;
        svNandAlgorithm.Set(static_cast<std::uint8_t>(algorithm_->currentIndex()));
        svNandSpareUsage.Set(static_cast<std::uint8_t>(spare_->currentIndex()));
        svNandBadBlockPage.Set(static_cast<std::uint8_t>(page_->currentIndex()));
        svNandReservoirStart.Set(Num(reservoir_));
        svNandMaxBadBlock.Set(Num(maxBad_));
        svNandBlockStart.Set(Num(start_));
        svNandBlockEnd.Set(Num(end_));
        for (std::uint32_t i = 0; i < svNandMarkOffset.count; ++i) svNandMarkOffset[i].Set(cols[i]);
    }

private:
    // A text that is no number reads 0.
    static int Num(const QLineEdit* e) { return e->text().toInt(); }

    void AlgorithmChanged() { reservoir_->setEnabled(algorithm_->currentIndex() == 1); }

    // 1, or -1 after "Wrong value" with the focus on the edit of the last error.
    int Validate(std::array<int, 5>* parsed = nullptr) {
        const NandGeometryView g = geometry_();
        const int blocks = g.blocks;
        const int maxBad = Num(maxBad_), reservoir = Num(reservoir_), start = Num(start_), end = Num(end_);
        QLineEdit* last = nullptr;
        if (maxBad > blocks - kBlockMargin) last = maxBad_;
        if (reservoir > blocks - kBlockMargin) last = reservoir_;
        if (start >= blocks || end < start) last = start_;
        if (end >= blocks || end < start) last = end_;
        std::array<int, 5> cols{};
        const bool parsedOk = ParseNandMarkColumns(marks_->text().toStdString(), cols);
        for (std::size_t i = 0; i < cols.size() && cols[i] >= 0; ++i)
            DbgPrintf("*(BBMPageOffset+%d):%d", static_cast<int>(i), cols[i]);
        bool colBad = !parsedOk;
        for (int c : cols)
            if (c >= g.pageSpare) colBad = true;
        if (colBad) last = marks_;
        if (last) {
            Ui().ShowMessage("Wrong value", "Option", BoxIcon::Warning);
            last->setFocus();
            return -1;
        }
        if (parsed) *parsed = cols;
        return 1;
    }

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
        if (n == columns.size()) break;  // offsets past the fifth are ignored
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
