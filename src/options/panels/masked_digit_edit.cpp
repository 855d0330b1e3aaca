#include "options/panels/masked_digit_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

#include "ui/editors/hex_entry.h"

namespace fennick {

MaskedDigitEdit::MaskedDigitEdit(int radix, int positions, std::uint64_t mask, QWidget* parent)
    : QLineEdit(parent), radix_(radix), positions_(positions), mask_(mask) {
    setMaxLength(positions);
    QFont f = font();
    f.setFamily("monospace");
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    Render();
}

std::uint64_t MaskedDigitEdit::PositionMask(int i) const {
    const int shift = (positions_ - 1 - i) * (radix_ == 2 ? 1 : 4);
    return std::uint64_t{radix_ == 2 ? 1u : 0xFu} << shift;
}

void MaskedDigitEdit::SetMask(std::uint64_t mask) {
    mask_ = mask;
    Render();
}

void MaskedDigitEdit::SetValue(std::uint64_t value) {
    value_ = value;
    Render();
}

void MaskedDigitEdit::Render() {
    QString t;
    for (int i = 0; i < positions_; ++i) {
        if (!Enabled(i)) {
            t += '*';
            continue;
        }
        const int shift = (positions_ - 1 - i) * (radix_ == 2 ? 1 : 4);
        const std::uint64_t digit = ((value_ & mask_) >> shift) & (radix_ == 2 ? 1u : 0xFu);
        t += QString::number(digit, radix_).toUpper();
    }
    const int at = cursorPosition();
    setText(t);
    setCursorPosition(std::min(at, positions_));
}

bool MaskedDigitEdit::TypeChar(QChar c) {
    bool ok = false;
    const std::uint64_t digit = QString(c).toUInt(&ok, radix_);
    if (!ok) return false;
    int at = hasSelectedText() ? selectionStart() : cursorPosition();
    while (at < positions_ && !Enabled(at)) ++at;
    if (at >= positions_) return false;
    const int shift = (positions_ - 1 - at) * (radix_ == 2 ? 1 : 4);
    value_ = (value_ & ~PositionMask(at)) | (digit << shift);
    Render();
    int next = at + 1;
    while (next < positions_ && !Enabled(next)) ++next;
    setCursorPosition(std::min(next, positions_));
    emit ValueEdited(Value());
    return true;
}

namespace {

std::uint64_t ByteMask(int bytes) { return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1u; }

}  // namespace

void MaskedDigitEdit::keyPressEvent(QKeyEvent* e) {
    if (MovesOrCloses(e->key())) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        cursorBackward(false);
        return;
    }
    if (!e->text().isEmpty()) TypeChar(e->text().at(0));
}

IdHexTextPair::IdHexTextPair(int bytes, bool labelled, QWidget* parent)
    : QWidget(parent),
      bytes_(std::clamp(bytes, 1, 8)),
      hex_(new MaskedDigitEdit(16, 2 * bytes_, ByteMask(bytes_), this)),
      text_(new QLineEdit(this)) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    hex_->setObjectName("IdHex");
    text_->setObjectName("IdText");
    l->addWidget(hex_);
    if (labelled) l->addWidget(new QLabel("hex", this));
    l->addWidget(text_);
    if (labelled) {
        l->addWidget(new QLabel("text", this));
        const QFontMetrics fm(hex_->font());
        hex_->setFixedWidth(fm.horizontalAdvance(QString(bytes_ * 2 + 1, 'D')) + 16);
        text_->setFixedWidth(fm.horizontalAdvance(QString(bytes_ + 1, 'W')) + 16);
        l->addStretch(1);
    }
    text_->setMaxLength(bytes_);
    text_->installEventFilter(this);
    connect(hex_, &MaskedDigitEdit::ValueEdited, this, [this](std::uint64_t v) {
        value_ = v;
        RenderText();
        emit ValueEdited(value_);
    });
    RenderText();
}

void IdHexTextPair::SetValue(std::uint64_t v) {
    value_ = v & ByteMask(bytes_);
    hex_->SetValue(value_);
    RenderText();
}

void IdHexTextPair::SetByte(int i, std::uint8_t b) {
    if (i < 0 || i >= bytes_) return;
    const int shift = 8 * (bytes_ - 1 - i);
    SetValue((value_ & ~(std::uint64_t{0xFF} << shift)) | std::uint64_t{b} << shift);
}

void IdHexTextPair::RenderText() {
    QString t;
    for (int i = 0; i < bytes_; ++i) {
        const auto b = static_cast<int>((value_ >> (8 * (bytes_ - 1 - i))) & 0xFF);
        t += b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.');
    }
    const int at = text_->cursorPosition();
    text_->setText(t);
    text_->setCursorPosition(at);
}

bool IdHexTextPair::TypeText(QChar c) {
    const int code = c.unicode();
    if (code < 0x20 || code > 0xFF) return false;
    const int at = std::min(text_->hasSelectedText() ? text_->selectionStart() : text_->cursorPosition(), bytes_ - 1);
    const int shift = 8 * (bytes_ - 1 - at);
    value_ = (value_ & ~(std::uint64_t{0xFF} << shift)) | (static_cast<std::uint64_t>(code) << shift);
    hex_->SetValue(value_);
    RenderText();
    text_->setCursorPosition(at + 1);
    emit ValueEdited(value_);
    return true;
}

bool IdHexTextPair::eventFilter(QObject* o, QEvent* e) {
    if (o != text_ || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (MovesOrCloses(k->key())) return false;
    if (k->key() == Qt::Key_Backspace) {
        text_->cursorBackward(false);
        return true;
    }
    if (!k->text().isEmpty()) TypeText(k->text().at(0));
    return true;  // the text edit never takes a key itself
}

}  // namespace fennick
