#include "options/panels/masked_digit_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace fennick {

MaskedDigitEdit::MaskedDigitEdit(int radix, int positions, std::uint32_t mask, QWidget* parent)
    : QLineEdit(parent), radix_(radix), positions_(positions), mask_(mask) {
    setMaxLength(positions);
    QFont f = font();
    f.setFamily("monospace");
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    Render();
}

std::uint32_t MaskedDigitEdit::PositionMask(int i) const {
    const int shift = (positions_ - 1 - i) * (radix_ == 2 ? 1 : 4);
    return (radix_ == 2 ? 1u : 0xFu) << shift;
}

void MaskedDigitEdit::SetMask(std::uint32_t mask) {
    mask_ = mask;
    Render();
}

void MaskedDigitEdit::SetValue(std::uint32_t value) {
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
        const std::uint32_t digit = ((value_ & mask_) >> shift) & (radix_ == 2 ? 1u : 0xFu);
        t += QString::number(digit, radix_).toUpper();
    }
    const int at = cursorPosition();
    setText(t);
    setCursorPosition(std::min(at, positions_));
}

bool MaskedDigitEdit::TypeChar(QChar c) {
    bool ok = false;
    const std::uint32_t digit = QString(c).toUInt(&ok, radix_);
    if (!ok) return false;
    int at = cursorPosition();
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

void MaskedDigitEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            QLineEdit::keyPressEvent(e);
            return;
        case Qt::Key_Backspace:
            cursorBackward(false);
            return;
        default:
            break;
    }
    if (!e->text().isEmpty()) TypeChar(e->text().at(0));
}

IdHexTextPair::IdHexTextPair(QWidget* parent)
    : QWidget(parent), hex_(new MaskedDigitEdit(16, 4, 0xFFFF, this)), text_(new QLineEdit(this)) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(hex_);
    l->addWidget(text_);
    text_->setMaxLength(2);
    text_->installEventFilter(this);
    connect(hex_, &MaskedDigitEdit::ValueEdited, this, [this](std::uint32_t v) {
        value_ = static_cast<std::uint16_t>(v);
        RenderText();
        emit ValueEdited(value_);
    });
    RenderText();
}

void IdHexTextPair::SetValue(std::uint16_t v) {
    value_ = v;
    hex_->SetValue(v);
    RenderText();
}

void IdHexTextPair::RenderText() {
    QString t;
    for (int shift : {8, 0}) {
        const int b = (value_ >> shift) & 0xFF;
        t += b >= 0x20 && b < 0x7F ? QChar(b) : QChar('.');
    }
    const int at = text_->cursorPosition();
    text_->setText(t);
    text_->setCursorPosition(at);
}

bool IdHexTextPair::TypeText(QChar c) {
    const int code = c.unicode();
    if (code < 0x20 || code > 0xFF) return false;
    const int at = std::min(text_->cursorPosition(), 1);
    const int shift = at == 0 ? 8 : 0;
    value_ = static_cast<std::uint16_t>((value_ & ~(0xFF << shift)) | (code << shift));
    hex_->SetValue(value_);
    RenderText();
    text_->setCursorPosition(at + 1);
    emit ValueEdited(value_);
    return true;
}

bool IdHexTextPair::eventFilter(QObject* o, QEvent* e) {
    if (o != text_ || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        case Qt::Key_Backspace:
            text_->cursorBackward(false);
            return true;
        default:
            break;
    }
    if (!k->text().isEmpty()) TypeText(k->text().at(0));
    return true;  // the text edit never takes a key itself
}

}  // namespace fennick
