// Set programming in gang mode: the buffer holds several images one after
// another, each as long as the device, and each of the first eight gang
// sockets programs the set assigned to it. The dialog switches the mode on or
// off and assigns a set, and with it a buffer start address, to each socket.
#pragma once

#include <QDialog>
#include <array>

#include "engine/op_state.h"

class QComboBox;
class QTableWidget;

namespace fennick {

class TFormGangSetProgram : public QDialog {
    Q_OBJECT

public:
    explicit TFormGangSetProgram(QWidget* parent = nullptr);

    QComboBox* Mode() const { return mode_; }
    QComboBox* SetBox(int socket) const { return sets_[static_cast<std::size_t>(socket)]; }
    QTableWidget* Grid() const { return grid_; }

    // OK: the mode, each socket's set and the start address its row shows;
    // false, and nothing stored, when a set would end past the buffer.
    bool BitBtnOkClick();

private:
    void SetChanged(int socket);

    QComboBox* mode_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::array<QComboBox*, kMaxSockets> sets_{};
};

// Opens the dialog modally, centred on the screen; true when OK stored it.
bool ShowFormGangSetProgram(QWidget* parent);

}  // namespace fennick
