// The small modal dialogs of fuse-map devices: the user signature editor, the
// E-field and U-field viewer, and the encryption-table editor with its raw
// .enc files.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/editors/encryption_file.h"

namespace fennick {

class CellGrid;

// Signature bytes of the current device: 8 for 64 bits, 2 for 16, else 4.
int UesBytes();
void ShowFormEditUes(QWidget* parent);

// Rows of the E-field (kind 0) or U-field (kind 1) as "bit number" and bits.
struct FieldRow {
    std::string number, bits;
};
std::vector<FieldRow> FieldRows(int kind, int subAlgo);
void ShowFormEditField(int kind, QWidget* parent);

// The encryption table, eight rows of sixteen bytes, overtyped digit by digit.
class EncTableWidget : public QWidget {
public:
    explicit EncTableWidget(QWidget* parent = nullptr);
    int EncRow() const;
    int EncPos() const;  // character position 0..46 of the row "XX XX ..."
    void SetCaret(int row, int pos);
    void Refresh();
    CellGrid* Grid() const { return grid_; }

private:
    bool EditHexKeyDown(class QKeyEvent* e);
    void EditHexKeyPress(const QString& text);
    // A click takes the row and the character position of the digit hit.
    void EditHexMouseUp(int row, int pos);
    CellGrid* grid_;
};

void ShowFormEditEnc(QWidget* parent);

}  // namespace fennick
