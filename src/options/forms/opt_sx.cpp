#include "options/forms/opt_sx.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "algo/mcu/sx_parallel.h"
#include "core/log.h"
#include "engine/dev_names.h"
#include "options/forms/option_form.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

constexpr std::uint32_t kWords[2] = {kSxFuseWord, kSxFuseXWord};
constexpr const char* kNames[2] = {"FUSE", "FUSEX"};

bool IsHexDigitKey(int key) { return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_F); }

// The hex-key filter on a released key: hex digits and Backspace pass.
bool PassesHexFilter(int key) {
    char c = key == Qt::Key_Backspace ? '\b' : key > 0 && key < 0x7F ? static_cast<char>(key) : '\0';
    return c != '\0' && KeyHexOnly(c);
}

QString DigitsOf(std::uint16_t v) {
    static const char* hex = "0123456789ABCDEF";
    QString s;
    for (int k = 0; k < 3; ++k) s += QChar(hex[(v >> (8 - 4 * k)) & 0xF]);
    return s;
}

}  // namespace

std::uint16_t TFormOptSXxxAC::ValueOfDigits(const QString& digits) {
    std::uint16_t v = 0;
    for (int k = 0; k < 3; ++k) {
        const QChar c = k < digits.size() ? digits[k] : QChar('0');
        int d = 0;
        if (c >= '0' && c <= '9') d = c.unicode() - '0';
        else if (c >= 'A' && c <= 'F') d = c.unicode() - 'A' + 10;
        v = static_cast<std::uint16_t>(v | d << (4 * (2 - k)));
    }
    return v;
}

TFormOptSXxxAC::TFormOptSXxxAC(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Option");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        labels_[i] = new QLabel(kNames[i], this);
        labels_[i]->setObjectName(QString("Label") + kNames[i]);
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(QString("MaskEdit") + kNames[i]);
        // Three characters, upper case; KeyHexOnly lets only hex digits in.
        edits_[i]->setInputMask(">NNN;0");
        edits_[i]->setMaxLength(3);
        edits_[i]->setFixedWidth(edits_[i]->fontMetrics().horizontalAdvance("WWWWW"));
        edits_[i]->installEventFilter(this);
        labels_[i]->setBuddy(edits_[i]);
        grid->addWidget(labels_[i], i, 0);
        grid->addWidget(edits_[i], i, 1);
    }
    layout->addLayout(grid);
    read_ = new QPushButton("&Read Current Configuration Fuses", this);
    read_->setObjectName("ButtonRead");
    program_ = new QPushButton("&Program Configuration Fuses", this);
    program_->setObjectName("ButtonProgram");
    layout->addWidget(read_);
    layout->addWidget(program_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(read_, &QPushButton::clicked, this, [this] {
        OutsideAnOperation(RdFuseSX_462)();
        LoadFromBuffer();
    });
    connect(program_, &QPushButton::clicked, this, [] { OutsideAnOperation(PgmFuseSX_462)(); });
    LoadFromBuffer();
    labels_[0]->setEnabled(true);
    labels_[0]->setVisible(true);
}

void TFormOptSXxxAC::LoadFromBuffer() {
    for (int i = 0; i < 2; ++i) {
        values_[i] = SxBufferWord(kWords[i]);
        digits_[i] = DigitsOf(values_[i]);
        DbgPrintf("%c %c %c", digits_[i][0].toLatin1(), digits_[i][1].toLatin1(), digits_[i][2].toLatin1());
        edits_[i]->setText(digits_[i]);
    }
}

bool TFormOptSXxxAC::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != edits_[i]) continue;
        auto* key = static_cast<QKeyEvent*>(event);
        // KeyHexOnly: printable keys other than hex digits never reach the edit.
        if (event->type() == QEvent::KeyPress && !key->text().isEmpty() && key->text()[0].isPrint() &&
            !IsHexDigitKey(key->key()))
            return true;
        if (event->type() == QEvent::KeyRelease) KeyUp(i, key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void TFormOptSXxxAC::KeyUp(int which, int key) {
    if (PassesHexFilter(key)) digits_[which] = edits_[which]->displayText().left(3).toUpper();
    DbgPrintf("%sKeyUp", kNames[which]);
    values_[which] = ValueOfDigits(digits_[which]);
    DbgPrintf("%s : %Xh", kNames[which], values_[which]);
    SetSxBufferWord(kWords[which], values_[which]);
}

void RegisterSxOptions() {
    RegisterOptionDialog("ShowOptSXxxAC", [] { return std::make_unique<TFormOptSXxxAC>(); });
}

}  // namespace fennick
