#include "ui/editors/hex_entry.h"

#include <fmt/printf.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QValidator>
#include <Qt>

#include "buffer/device_buffer.h"

namespace fennick {

namespace {

class DigitValidator : public QValidator {
public:
    DigitValidator(int base, int maxDigits, QObject* parent) : QValidator(parent), base_(base), max_(maxDigits) {}
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        if (input.size() > max_) return Invalid;
        for (QChar c : input) {
            const bool dec = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool hex = c >= QLatin1Char('A') && c <= QLatin1Char('F');
            if (!dec && !(base_ == 16 && hex)) return Invalid;
        }
        return Acceptable;
    }

private:
    int base_, max_;
};

}  // namespace

void MakeHexEdit(QLineEdit* edit, int maxDigits) {
    edit->setMaxLength(maxDigits);
    edit->setValidator(new DigitValidator(16, maxDigits, edit));
}

void MakeDecEdit(QLineEdit* edit, int maxDigits) {
    edit->setMaxLength(maxDigits);
    edit->setValidator(new DigitValidator(10, maxDigits, edit));
}

std::uint32_t HexTextValue(const QString& text) {
    std::uint32_t v = 0;
    for (QChar c : text) {
        const int d = QString(c).toInt(nullptr, 16);
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

std::uint32_t DecTextValue(const QString& text) {
    std::uint64_t v = 0;
    for (QChar c : text)
        if (c.isDigit()) v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c.digitValue()), 0xFFFFFFFFu);
    return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> BufAddressOf(const QString& text, QWidget* parent) {
    const std::uint32_t a = HexTextValue(text);
    if (a < kBufAddressLimit) return a;
    QMessageBox::information(parent, QStringLiteral("Error"),
                             QString::fromStdString(fmt::sprintf("Address %Xh is beyond the 2 GB buffer.", a)));
    return std::nullopt;
}

bool MovesOrCloses(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

}  // namespace fennick
