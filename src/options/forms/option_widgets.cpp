#include "options/forms/option_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "core/log.h"

namespace fennick {
namespace {

QChar Shown(std::uint8_t b) { return b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.'); }

}  // namespace

IdPairEdit::IdPairEdit(int bytes, QWidget* parent) : QWidget(parent), bytes_(std::clamp(bytes, 1, 4)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    hex_ = new QLineEdit(this);
    hex_->setObjectName("IdHex");
    hex_->setMaxLength(bytes_ * 2);
    hex_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), hex_));
    text_ = new QLineEdit(this);
    text_->setObjectName("IdText");
    text_->setMaxLength(bytes_);
    QFontMetrics fm(hex_->font());
    hex_->setFixedWidth(fm.horizontalAdvance(QString(bytes_ * 2 + 1, 'D')) + 16);
    text_->setFixedWidth(fm.horizontalAdvance(QString(bytes_ + 1, 'W')) + 16);
    auto* hexLabel = new QLabel("hex", this);
    auto* textLabel = new QLabel("text", this);
    lay->addWidget(hex_);
    lay->addWidget(hexLabel);
    lay->addWidget(text_);
    lay->addWidget(textLabel);
    lay->addStretch(1);
    connect(hex_, &QLineEdit::textEdited, this, [this](const QString& t) {
        int pos = hex_->cursorPosition();
        hex_->setText(t.toUpper());
        hex_->setCursorPosition(pos);
        // Missing digits count as 0 at the low end, as the edit fills up.
        QString digits = t.leftJustified(bytes_ * 2, '0');
        value_ = digits.toUInt(nullptr, 16);
        ShowText();
    });
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& t) {
        for (int i = 0; i < bytes_ && i < t.size(); ++i) {
            if (i < shownText_.size() && t[i] == shownText_[i]) continue;
            int shift = 8 * (bytes_ - 1 - i);
            auto c = static_cast<std::uint32_t>(t[i].unicode() & 0xFF);
            value_ = (value_ & ~(0xFFu << shift)) | (c << shift);
        }
        shownText_ = t;
        ShowHex();
    });
    SetValue(0);
}

void IdPairEdit::SetValue(std::uint32_t v) {
    value_ = bytes_ == 4 ? v : (v & ((1u << (8 * bytes_)) - 1u));
    ShowHex();
    ShowText();
}

void IdPairEdit::ShowHex() { hex_->setText(QString::fromStdString(FormatTemp("%0*X", bytes_ * 2, value_))); }

void IdPairEdit::ShowText() {
    QString t;
    for (int i = 0; i < bytes_; ++i) t += Shown(static_cast<std::uint8_t>(value_ >> (8 * (bytes_ - 1 - i))));
    shownText_ = t;
    int pos = text_->cursorPosition();
    text_->setText(t);
    text_->setCursorPosition(pos);
}

std::string BitChoiceLabel(std::uint32_t value, int bits, const std::string& text) {
    std::string b;
    for (int i = bits - 1; i >= 0; --i) b += ((value >> i) & 1u) ? '1' : '0';
    return "[" + b + "] " + text;
}

std::vector<std::string> ProtectRangeLabels(int bits, int allLevel, const ProtectLabelStyle& style) {
    std::vector<std::string> out;
    int levels = 1 << std::clamp(bits, 0, 8);
    for (int level = 0; level < levels; ++level) {
        std::string text;
        if (level == 0) {
            text = style.none;
        } else if (level >= allLevel) {
            text = style.all;
        } else {
            std::string fraction = "1/" + std::to_string(1u << (allLevel - level));
            text = style.sideFirst ? std::string(style.side) + " " + fraction : fraction + " " + style.side;
        }
        out.push_back(style.withBits ? BitChoiceLabel(static_cast<std::uint32_t>(level), bits, text) : text);
    }
    return out;
}

}  // namespace fennick
