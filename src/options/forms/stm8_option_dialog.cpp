#include "options/forms/stm8_option_dialog.h"

#include <fmt/format.h>

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "algo/mcu/stm8.h"
#include "buffer/device_buffer.h"
#include "options/forms/option_form.h"

namespace fennick {
namespace {

constexpr Stm8OptionRow kRowsS[] = {
    {"OPT0", 0, 0xFF}, {"OPT1", 1, 0xFF}, {"OPT2", 3, 0xFF}, {"OPT3", 5, 0x1F}, {"OPT4", 7, 0x1F}, {"OPT5", 9, 0xFF},
};
constexpr Stm8OptionRow kRowsL[] = {
    {"OPT0", 0, 0xFF},  {"OPT1", 2, 0xFF},    {"OPT3", 8, 0x1F},    {"OPT4", 9, 0x1F},
    {"OPT5", 10, 0x1F}, {"OPTL_H", 11, 0xFF}, {"OPTL_L", 12, 0xFF},
};

std::uint16_t OptionWord(int word) {
    SetBufPage(kStm8OptionPage);
    const std::uint16_t v = Buffer16[word];
    SetBufPage(0);
    return v;
}

}  // namespace

std::span<const Stm8OptionRow> Stm8SOptionRows() { return kRowsS; }
std::span<const Stm8OptionRow> Stm8LOptionRows() { return kRowsL; }

std::string Stm8BitText(std::uint8_t value, std::uint16_t mask) {
    std::string t;
    for (int b = 7; b >= 0; --b) {
        t += (mask >> b) & 1 ? ((value >> b) & 1 ? '1' : '0') : 'x';
        if (b == 4) t += ' ';
    }
    return t;
}

std::string Stm8BitMask(std::uint16_t mask) {
    std::string m;
    for (int b = 7; b >= 0; --b) {
        m += (mask >> b) & 1 ? "9" : "\\x";
        if (b == 4) m += ' ';
    }
    return m + ";_";
}

std::uint8_t Stm8BitValue(const std::string& text) {
    // Characters 1-4 and 6-9 are bits 7 to 0; the fifth is the blank.
    static constexpr int kPos[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    std::uint8_t v = 0;
    for (int i = 0; i < 8; ++i)
        if (static_cast<std::size_t>(kPos[i]) < text.size() && text[static_cast<std::size_t>(kPos[i])] == '1')
            v = static_cast<std::uint8_t>(v | (0x80 >> i));
    return v;
}

Stm8OptionDialog::Stm8OptionDialog(std::span<const Stm8OptionRow> rows, QWidget* parent)
    : QDialog(parent), rows_(rows.begin(), rows.end()) {
    setWindowTitle("Option");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("&CONFIGURATION BITS", this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("MSB", group), 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("LSB", group), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel("Value", group), 0, 2);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Stm8OptionRow& r = rows_[i];
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString("MaskEdit%1").arg(i));
        edit->setFont(fixed);
        edit->setInputMask(QString::fromStdString(Stm8BitMask(r.mask)));
        edit->setText(QString::fromStdString(Stm8BitText(static_cast<std::uint8_t>(OptionWord(r.word)), r.mask)));
        edit->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(11, QChar('0'))));
        edit->installEventFilter(this);
        auto* value = new QLabel(group);
        value->setObjectName(QString("LabelCfgValue%1").arg(i));
        connect(edit, &QLineEdit::textChanged, this, [this, i] { MaskEditChange(i); });
        auto* label = new QLabel(r.label, group);
        label->setBuddy(edit);
        grid->addWidget(label, static_cast<int>(i) + 1, 0);
        grid->addWidget(edit, static_cast<int>(i) + 1, 1);
        grid->addWidget(value, static_cast<int>(i) + 1, 2);
        edits_.push_back(edit);
        values_.push_back(value);
        MaskEditChange(i);
    }
    layout->addWidget(group);
    layout->addWidget(new QLabel("Refer to ST's data sheet for detail information.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void Stm8OptionDialog::MaskEditChange(std::size_t row) {
    values_[row]->setText(
        QString::fromStdString(fmt::format("{:04X}h", Stm8BitValue(edits_[row]->text().toStdString()))));
}

bool Stm8OptionDialog::MaskEditKeyPress(const QKeyEvent& key) {
    const QString text = key.text();
    // Only the digits 0 and 1 reach an edit; moving the cursor is allowed.
    const bool digit = text == "0" || text == "1";
    const bool move = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Home ||
                      key.key() == Qt::Key_End || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    const bool dialogKey = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape ||
                           (key.modifiers() & Qt::AltModifier);
    return digit || move || dialogKey;
}

bool Stm8OptionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !MaskEditKeyPress(*static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

void Stm8OptionDialog::Store() {
    SetBufPage(kStm8OptionPage);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        Buffer16[rows_[i].word] = Stm8BitValue(edits_[i]->text().toStdString());
    SetBufPage(0);
}

void RegisterStm8OptionDialogs() {
    RegisterOptionDialog("ShowOptSTM8Sxxxx", [] { return std::make_unique<TFormSTM8Sxxxx>(); });
    RegisterOptionDialog("ShowOptSTM8Lxxxx", [] { return std::make_unique<TFormSTM8Lxxxx>(); });
}

}  // namespace fennick
