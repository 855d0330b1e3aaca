#include "options/forms/pic14_cfg_dialog.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "buffer/device_buffer.h"
#include "options/option_store.h"
#include "options/panels/masked_digit_edit.h"

namespace fennick {

std::string CfgBinText(std::uint32_t value, std::uint32_t mask) {
    std::string t;
    for (int b = 13; b >= 0; --b) t += (mask >> b) & 1 ? ((value >> b) & 1 ? '1' : '0') : '*';
    return t;
}

std::string CfgHexText(std::uint32_t value, std::uint32_t mask) {
    std::string t;
    for (int n = 3; n >= 0; --n) {
        const std::uint32_t m = (mask >> (4 * n)) & 0xF;
        t += m ? fmt::format("{:X}", ((value & mask) >> (4 * n)) & 0xF) : "*";
    }
    return t;
}

std::string IdAscText(std::uint16_t value) {
    std::string t;
    for (int shift : {8, 0}) {
        const int b = (value >> shift) & 0xFF;
        t += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    return t;
}

std::uint32_t CfgBinValue(const std::string& text) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < text.size() && i < 14; ++i)
        if (text[i] == '1') v |= 1u << (13 - i);
    return v;
}

std::uint32_t CfgHexValue(const std::string& text) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < text.size() && i < 4; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (d >= 0) v |= static_cast<std::uint32_t>(d) << (4 * (3 - i));
    }
    return v;
}

namespace {

std::uint16_t BufWord(std::uint32_t wordAddress) {
    return static_cast<std::uint16_t>(Store::Buffer(2 * wordAddress, 2).Get());
}
void SetBufWord(std::uint32_t wordAddress, std::uint16_t v) { Store::Buffer(2 * wordAddress, 2).Set(v); }

// The bit string and the hexadecimal digits of one word, kept in step.
void Couple(MaskedDigitEdit* bin, MaskedDigitEdit* hex) {
    QObject::connect(bin, &MaskedDigitEdit::ValueEdited, hex, [hex](std::uint32_t v) { hex->SetValue(v); });
    QObject::connect(hex, &MaskedDigitEdit::ValueEdited, bin, [bin](std::uint32_t v) { bin->SetValue(v); });
}

}  // namespace

Pic14CfgDialog::Pic14CfgDialog(const Pic14CfgRow& row, bool second193x, QWidget* parent)
    : QDialog(parent),
      row_(row),
      bin1_(new MaskedDigitEdit(2, 14, row.mask1)),
      hex1_(new MaskedDigitEdit(16, 4, row.mask1)),
      bin2_(new MaskedDigitEdit(2, 14, row.mask2)),
      hex2_(new MaskedDigitEdit(16, 4, row.mask2)),
      id_(new IdHexTextPair) {
    setWindowTitle("Option");
    auto* words = new QGroupBox("&Config Word");
    words->setObjectName("GroupBox1");
    auto* g = new QGridLayout(words);
    auto* label1 = new QLabel(QString::fromStdString(fmt::sprintf("&Config Word [%Xh]", row.addr1)));
    auto* label2 = new QLabel(second193x ? QString("C&onfig Word [8008h]")
                                         : QString::fromStdString(fmt::sprintf("&Config Word [%Xh]", row.addr2)));
    auto* hexLabel1 = new QLabel("&HEX");
    auto* hexLabel2 = new QLabel("H&EX");
    label1->setObjectName("LabelConfigWord1");
    label2->setObjectName("LabelConfigWord2");
    hexLabel1->setObjectName("LabelConfigWord1Hex");
    hexLabel2->setObjectName("LabelConfigWord2Hex");
    bin1_->setObjectName("MaskEditConfigWord1");
    bin2_->setObjectName("MaskEditConfigWord2");
    hex1_->setObjectName("MaskEditConfigWord1Hex");
    hex2_->setObjectName("MaskEditConfigWord2Hex");
    label1->setBuddy(bin1_);
    label2->setBuddy(bin2_);
    hexLabel1->setBuddy(hex1_);
    hexLabel2->setBuddy(hex2_);
    g->addWidget(label1, 0, 0);
    g->addWidget(bin1_, 0, 1);
    g->addWidget(hexLabel1, 0, 2);
    g->addWidget(hex1_, 0, 3);
    g->addWidget(label2, 1, 0);
    g->addWidget(bin2_, 1, 1);
    g->addWidget(hexLabel2, 1, 2);
    g->addWidget(hex2_, 1, 3);
    const bool two = row.mask2 != 0;
    for (QWidget* w : {static_cast<QWidget*>(label2), static_cast<QWidget*>(bin2_), static_cast<QWidget*>(hexLabel2),
                       static_cast<QWidget*>(hex2_)})
        w->setVisible(two);

    auto* ids = new QGroupBox("&ID");
    ids->setObjectName("GroupBox2");
    auto* h = new QHBoxLayout(ids);
    auto* idHex = new QLabel("HE&X[0..3]");
    auto* idAsc = new QLabel("&ASC");
    idHex->setObjectName("LabelIdHex");
    idAsc->setObjectName("LabelAsc");
    id_->Hex()->setObjectName("MaskEditIdHex");
    id_->Text()->setObjectName("MaskEditIdAsc");
    idHex->setBuddy(id_->Hex());
    idAsc->setBuddy(id_->Text());
    h->addWidget(idHex);
    h->addWidget(id_);
    if (auto* pair = qobject_cast<QHBoxLayout*>(id_->layout())) pair->insertWidget(1, idAsc);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(words);
    v->addWidget(ids);
    v->addWidget(buttons);

    Couple(bin1_, hex1_);
    Couple(bin2_, hex2_);
    const std::uint16_t w1 = BufWord(row.addr1), w2 = row.addr2 ? BufWord(row.addr2) : 0;
    bin1_->SetValue(w1);
    hex1_->SetValue(w1);
    bin2_->SetValue(w2);
    hex2_->SetValue(w2);
    std::uint16_t idv = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        idv = static_cast<std::uint16_t>(idv | (BufWord(row.idAddr + i) & 0xF) << (4 * (3 - i)));
    id_->SetValue(idv);
    WriteBackBufferWindow();
}

void Pic14CfgDialog::Store() {
    const std::uint16_t w1 = BufWord(row_.addr1);
    SetBufWord(row_.addr1, static_cast<std::uint16_t>((w1 & ~row_.mask1) | (hex1_->Value() & row_.mask1)));
    if (row_.addr2) {
        const std::uint16_t w2 = BufWord(row_.addr2);
        SetBufWord(row_.addr2, static_cast<std::uint16_t>((w2 & ~row_.mask2) | (hex2_->Value() & row_.mask2)));
    }
    const auto idv = static_cast<std::uint16_t>(id_->Value());
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint16_t w = BufWord(row_.idAddr + i);
        SetBufWord(row_.idAddr + i, static_cast<std::uint16_t>((w & 0xFFF0) | ((idv >> (4 * (3 - i))) & 0xF)));
    }
    WriteBackBufferWindow();
}

}  // namespace fennick
