// The configuration-word dialog of the classic 12- and 14-bit PICs: the
// configuration word as up to fourteen named choice lists, one a field,
// laid out from the device's row of the field table, and the four user-ID
// nibbles as a two-character customer ID beside its hexadecimal digits. OK
// writes the word and the IDs into the buffer; Read and Program run the
// row's configuration routines on the chip at once. It is the dialog of the
// show function ShowOptPic (the form FormOptPic).
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace fennick {

class IdHexTextPair;
struct OptPicDevRow;

// Working values of the dialog beside those of the algorithms: each field's
// value and the two customer-ID characters.
extern std::array<std::uint32_t, 14> PicCfgField;
extern std::array<std::uint8_t, 2> PicCustomerId;

// The fields and the customer ID from PicCfgWord and the ID nibbles.
void OptPicSplitCfg(const OptPicDevRow& row);
// PicCfgWord from the fields (bits of no field become 0), the ID nibbles
// from the customer ID, and both into the buffer.
void OptPicJoinCfg(const OptPicDevRow& row);

class PicCfgWordDialog : public QDialog {
public:
    explicit PicCfgWordDialog(QWidget* parent = nullptr);

    QComboBox* Field(int n) const { return lists_[static_cast<std::size_t>(n)]; }
    IdHexTextPair* CustomerId() const { return id_; }
    QLabel* WordLabel() const { return word_; }
    QPushButton* ReadButton() const { return read_; }
    QPushButton* ProgramButton() const { return program_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // OK: the shown choices into the working values and the buffer (the
    // button then closes the dialog).
    void BitBtnOkClick();
    // The row's read routine, then the lists refreshed from the word read.
    void ButtonReadClick();
    // OK's steps, then the row's program routine; the dialog stays open.
    void ButtonProgramClick();

private:
    void Show();
    const OptPicDevRow& row_;
    std::array<QLabel*, 14> labels_{};
    std::array<QComboBox*, 14> lists_{};
    IdHexTextPair* id_;
    QLabel* word_;
    QPushButton *read_, *program_, *ok_, *cancel_;
};

}  // namespace fennick
